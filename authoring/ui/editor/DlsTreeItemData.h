// The record every node of the collection tree carries: the kind of item it
// shows and the indexes that address it in the document, -1 for none. A
// folder carries the kind of the nodes below it and -1 in the index that
// would pick one of them. The tree control owns the record and deletes it
// with its node; the node's item id is the record's GetId(). A node may
// leave its children to be made when they are first shown or looked into.
#ifndef MELVANE_UI_EDITOR_DLSTREEITEMDATA_H
#define MELVANE_UI_EDITOR_DLSTREEITEMDATA_H

#include <wx/treebase.h>

#include "document/DlsTree.h"
#include "hub/ViewSelection.h"

class DlsTreeItemData : public wxTreeItemData {
 public:
  DlsTreeItemData(DlsItemKind kind, int collection, int instrument, int region, int articulation,
                  int wave)
      : kind(kind),
        collection(collection),
        instrument(instrument),
        region(region),
        articulation(articulation),
        wave(wave) {}

  // The instruments folder, a region folder or the waves folder.
  bool IsFolder() const {
    return (kind == DLS_INSTRUMENT && instrument == -1) || (kind == DLS_REGION && region == -1) ||
           (kind == DLS_WAVE && wave == -1);
  }
  // The `what` of the view message that announces the node:
  // VM_SELECT_COLLECTION plus the kind, except articulation
  // (VM_SELECT_ARTICULATION) and wave setting (VM_SELECT_WAVE_SETTING).
  int SelectionCode() const;
  // The selection that announces the node: its code and indexes, except
  // that a wave setting names wave 0.
  ViewSelection Selection() const;

  DlsItemKind kind;
  int collection;
  int instrument;
  int region;
  int articulation;
  int wave;
  bool childrenToMake = false;  // the node has children that are not made yet
};

#endif  // MELVANE_UI_EDITOR_DLSTREEITEMDATA_H
