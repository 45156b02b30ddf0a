#include "frame/model/FramePlacement.h"

#include <algorithm>

namespace {

// Three quarters of `available`, at least `minimum` where it fits.
int RestoredLength(int available, int minimum) {
  return std::clamp(available * 3 / 4, std::min(minimum, available), std::max(available, 0));
}

}  // namespace

ScreenRect RestoredFrameRect(const ScreenRect& workArea) {
  const int width = RestoredLength(workArea.width, kRestoredMinimumWidth);
  const int height = RestoredLength(workArea.height, kRestoredConvertorHeight);
  return {workArea.x + (workArea.width - width) / 2, workArea.y + (workArea.height - height) / 2,
          width, height};
}

ScreenRect PlaceAfterRestore(const ScreenRect& given, const ScreenRect& workArea) {
  const bool usable = given.width >= std::min(kRestoredMinimumWidth, workArea.width) &&
                      given.height >= std::min(kRestoredMinimumHeight, workArea.height);
  const bool smaller = given.width < workArea.width || given.height < workArea.height;
  return usable && smaller ? given : RestoredFrameRect(workArea);
}
