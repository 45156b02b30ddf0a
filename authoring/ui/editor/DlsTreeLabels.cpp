/*
 * Composes translated formats and fallback words with the caller's values, and maps one flag to a
 * colour. No state is kept between calls, so the tree calls again whenever a name, count or index
 * changes.
 */
#include "editor/DlsTreeLabels.h"

#include <wx/gdicmn.h>
#include <wx/intl.h>

#include "document/DlsTree.h"

wxString CollectionNodeLabel(const wxString& name, int type) {
  wxString label = name.empty() ? _("Collection") : name;
  if (type == DLS_BASIC) label += _(" (Basic)");
  if (type == DLS_OPTIONAL) label += _(" (Optional)");
  return label;
}

wxString InstrumentNodeLabel(const wxString& name, int bankMsb, int bankLsb, int program) {
  const wxString shown = name.empty() ? _("Instrument") : name;
  return shown + wxString::Format(_(" (%d, %d, %d)"), bankMsb, bankLsb, program);
}

wxString RegionNodeLabel(int keyLow, int keyHigh, const wxString& regionName,
                         const wxString& waveName) {
  // Keys 36 and 60 give " 36 ->  60 / ". The name is joined on outside Format, so a percent sign
  // in it stays plain text. With both names empty the label ends after the slash.
  return wxString::Format(_("%3d -> %3d / "), keyLow, keyHigh) +
         (regionName.empty() ? waveName : regionName);
}

wxString WaveNodeLabel(const wxString& name) { return name.empty() ? _("Wave") : name; }

wxString InstrumentsFolderLabel() { return _("Instruments List"); }
wxString InstrumentsFolderLabel(int count) {
  return wxString::Format(_("Instrument List (%d)"), count);
}
wxString RegionFolderLabel() { return _("Region List"); }
wxString RegionFolderLabel(int count) { return wxString::Format(_("Region List (%d)"), count); }
wxString WavesFolderLabel() { return _("Waves List"); }
wxString WavesFolderLabel(int count) { return wxString::Format(_("Wave List (%d)"), count); }

wxColour TeskNodeColour(bool tooLong) { return tooLong ? *wxRED : *wxBLACK; }
