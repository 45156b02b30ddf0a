// The texts and colours of the collection tree's nodes, as plain functions of
// the values the tree reads from the document.
#ifndef MELVANE_UI_EDITOR_DLSTREELABELS_H
#define MELVANE_UI_EDITOR_DLSTREELABELS_H

#include <wx/colour.h>
#include <wx/string.h>

// The collection's name ("Collection" when empty) and its type: " (Basic)"
// for 0, " (Optional)" for 1, nothing for another.
wxString CollectionNodeLabel(const wxString& name, int type);
// The instrument's name ("Instrument" when empty) and " (msb, lsb, program)".
wxString InstrumentNodeLabel(const wxString& name, int bankMsb, int bankLsb, int program);
// "%3d -> %3d / " and the region's name, else its wave's: the keys are
// right-aligned in three places, so that the labels sort by key range.
wxString RegionNodeLabel(int keyLow, int keyHigh, const wxString& regionName,
                         const wxString& waveName);
// The wave's name, "Wave" when empty.
wxString WaveNodeLabel(const wxString& name);

// Folder labels: the first form while nothing was added or removed, then the
// counted one.
wxString InstrumentsFolderLabel();
wxString InstrumentsFolderLabel(int count);
wxString RegionFolderLabel();
wxString RegionFolderLabel(int count);
wxString WavesFolderLabel();
wxString WavesFolderLabel(int count);

// Red for a node the Tesk 4.4 player cannot take, else black.
wxColour TeskNodeColour(bool tooLong);

#endif  // MELVANE_UI_EDITOR_DLSTREELABELS_H
