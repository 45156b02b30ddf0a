// What the toolkit's GTK side shows of a menu entry, read from its widgets:
// the label, the key beside it and whether a stock icon was put in, and
// where the entry is on the screen. The toolkit adds a stock item's key and
// icon below what wxMenuItem reports, so only the widgets tell. The GTK
// functions are looked up in the running program, which the toolkit has
// linked with GTK; the tests need no GTK headers.
#ifndef MELVANE_TESTS_SHOWNMENUENTRY_H
#define MELVANE_TESTS_SHOWNMENUENTRY_H

#include <dlfcn.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <string>
#include <vector>

namespace shown_menu {

template <typename Function>
Function Gtk(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

struct AccelKey {
  unsigned key;
  unsigned modifiers;
  unsigned flags;
};

struct Allocation {
  int x, y, width, height;
};

// The key an accelerator label shows: the one its closure has in its group,
// as GTK writes it ("Shift+Ctrl+S"); empty for none.
inline wxString AccelLabelKey(void* accelLabel) {
  void* closure = nullptr;
  Gtk<void (*)(void*, const char*, ...)>("g_object_get")(accelLabel, "accel-closure", &closure,
                                                         nullptr);
  if (closure == nullptr) return {};
  wxString text;
  void* group = Gtk<void* (*)(void*)>("gtk_accel_group_from_accel_closure")(closure);
  using Match = int (*)(AccelKey*, void*, void*);
  const Match same = [](AccelKey*, void* candidate, void* wanted) {
    return candidate == wanted ? 1 : 0;
  };
  const AccelKey* key =
      group == nullptr
          ? nullptr
          : Gtk<AccelKey* (*)(void*, Match, void*)>("gtk_accel_group_find")(group, same, closure);
  if (key != nullptr && key->key != 0) {
    char* label =
        Gtk<char* (*)(unsigned, unsigned)>("gtk_accelerator_get_label")(key->key, key->modifiers);
    text = wxString::FromUTF8(label);
    Gtk<void (*)(void*)>("g_free")(label);
  }
  Gtk<void (*)(void*)>("g_closure_unref")(closure);
  return text;
}

struct Entry {
  std::string label;  // without mnemonics
  std::string key;    // as GTK writes it; empty for none
  bool stockIcon = false;
};

inline Entry Shown(const wxMenuItem& item) {
  void* widget = item.GetMenuItem();
  void* child = Gtk<void* (*)(void*)>("gtk_bin_get_child")(widget);
  const auto typeName = Gtk<const char* (*)(void*)>("g_type_name_from_instance");
  Entry entry;
  entry.label = Gtk<const char* (*)(void*)>("gtk_label_get_text")(child);
  entry.key = AccelLabelKey(child).ToStdString();
  entry.stockIcon = wxString(typeName(widget)) == "GtkImageMenuItem";
  return entry;
}

// A key written as "Ctrl+Shift+S" or "Shift+Ctrl+S", in one spelling: its
// modifiers in order, then the key.
inline std::string SameKey(const wxString& key) {
  std::vector<wxString> parts;
  wxStringTokenizer tokens(key, "+");
  while (tokens.HasMoreTokens()) parts.push_back(tokens.GetNextToken());
  if (parts.empty()) return {};
  std::sort(parts.begin(), parts.end() - 1);
  wxString joined;
  for (const wxString& part : parts) joined += (joined.empty() ? "" : "+") + part;
  return joined.ToStdString();
}

// The key a wxMenuItem's label asks for, as SameKey writes it.
inline std::string LabelKey(const wxMenuItem& item) {
  const wxString label = item.GetItemLabel();
  return label.Contains("\t") ? SameKey(label.AfterFirst('\t')) : std::string();
}

// Where a shown entry is on the screen; empty while it is not shown.
inline wxRect ScreenRect(const wxMenuItem& item) {
  void* widget = item.GetMenuItem();
  if (Gtk<int (*)(void*)>("gtk_widget_get_mapped")(widget) == 0) return {};
  void* window = Gtk<void* (*)(void*)>("gtk_widget_get_window")(widget);
  int x = 0;
  int y = 0;
  Gtk<int (*)(void*, int*, int*)>("gdk_window_get_origin")(window, &x, &y);
  Allocation place{};
  Gtk<void (*)(void*, Allocation*)>("gtk_widget_get_allocation")(widget, &place);
  return wxRect(x + place.x, y + place.y, place.width, place.height);
}

}  // namespace shown_menu

#endif  // MELVANE_TESTS_SHOWNMENUENTRY_H
