#include "frame/model/ProgramEnvironment.h"

namespace {

bool HasSessionBus(const EnvironmentFacts& facts) {
  const bool addressGiven = facts.sessionBusAddress && !facts.sessionBusAddress->empty();
  return addressGiven || facts.userBusSocket;
}

}  // namespace

std::vector<EnvironmentSetting> ProgramEnvironmentSettings(const EnvironmentFacts& facts) {
  std::vector<EnvironmentSetting> settings;
  if (!facts.gdkGl) settings.push_back({"GDK_GL", "disable"});
  if (!facts.gsettingsBackend && !HasSessionBus(facts)) {
    settings.push_back({"GSETTINGS_BACKEND", "memory"});
  }
  return settings;
}
