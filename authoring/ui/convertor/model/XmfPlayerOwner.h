// What the player control tells the view that plays through it: the
// position played and the end of the song. Called on the GUI thread.
#ifndef MELVANE_UI_CONVERTOR_MODEL_XMFPLAYEROWNER_H
#define MELVANE_UI_CONVERTOR_MODEL_XMFPLAYEROWNER_H

#include <cstdint>

class XmfPlayerOwner {
 public:
  virtual void ShowPosition(uint64_t positionMs) = 0;
  // The song played to its end; the player has stopped and gone back to 0.
  virtual void OnPlayerEnded() = 0;

 protected:
  ~XmfPlayerOwner() = default;
};

#endif  // MELVANE_UI_CONVERTOR_MODEL_XMFPLAYEROWNER_H
