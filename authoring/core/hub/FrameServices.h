// What the views ask of the main frame, and nothing else: the Tesk 4.4 display
// flag, a refresh of the menu state, and the switch to the DLS editor.
#ifndef MELVANE_CORE_HUB_FRAMESERVICES_H
#define MELVANE_CORE_HUB_FRAMESERVICES_H

class FrameServices {
 public:
  virtual ~FrameServices() = default;
  // True: values the Tesk 4.4 player cannot play unchanged are shown in red.
  virtual bool IsTeskDisplayOn() const = 0;
  // Refreshes the File menu's Save labels and the enabling that depends on the
  // collection type and the wave view's selection.
  virtual void UpdateSaveLabels() = 0;
  // Shows the DLS editor (the view-switch command with id 0).
  virtual void SwitchToEditor() = 0;
};

#endif  // MELVANE_CORE_HUB_FRAMESERVICES_H
