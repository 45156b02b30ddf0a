// The variables the program sets in its own environment before the toolkit
// starts, chosen from what the environment already holds; a variable the
// user set is never replaced. No window needed.
#ifndef MELVANE_UI_FRAME_MODEL_PROGRAMENVIRONMENT_H
#define MELVANE_UI_FRAME_MODEL_PROGRAMENVIRONMENT_H

#include <optional>
#include <string>
#include <vector>

// What the choices depend on: the variables as set (unset: no value), and
// whether the user's session bus listens at $XDG_RUNTIME_DIR/bus, where the
// toolkit looks for it when no address is set.
struct EnvironmentFacts {
  std::optional<std::string> gdkGl = std::nullopt;
  std::optional<std::string> gsettingsBackend = std::nullopt;
  std::optional<std::string> sessionBusAddress = std::nullopt;
  bool userBusSocket = false;
};

struct EnvironmentSetting {
  std::string name;
  std::string value;

  bool operator==(const EnvironmentSetting&) const = default;
};

// The variables to set, in order:
// - GDK_GL=disable: the windows are drawn without OpenGL, and the display is
//   then opened without its OpenGL check, which loads the system's GL
//   drivers and costs a good part of the start-up.
// - GSETTINGS_BACKEND=memory without a session bus: the toolkit's settings
//   (the file dialog keeps its own) would go to dconf, which reaches its
//   service only through the bus and warns on the terminal at every change.
std::vector<EnvironmentSetting> ProgramEnvironmentSettings(const EnvironmentFacts& facts);

#endif  // MELVANE_UI_FRAME_MODEL_PROGRAMENVIRONMENT_H
