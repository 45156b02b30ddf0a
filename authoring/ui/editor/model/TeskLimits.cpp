/*
 * Decides whether articulation values and wave lengths fit the player. One list supplies both the
 * colouring order and the membership test, while the switch in IsWithinTeskLimits holds the ids
 * whose accepted value is not simply zero. A limited id therefore belongs in the list, and needs a
 * case too unless zero is its only accepted value.
 */
#include "editor/model/TeskLimits.h"

#include <algorithm>
#include <cmath>

namespace {

const std::vector<int> kMarkOrder = {5,  7,  11, 14, 15, 17, 23, 30, 48, 49, 50, 43, 35,
                                     36, 37, 38, 3,  4,  45, 46, 47, 26, 27, 28, 29, 31,
                                     32, 33, 25, 44, 41, 52, 53, 54, 55, 56, 57};

}  // namespace

// A wave of exactly the limit still fits.
bool IsTeskWaveTooLong(int sampleFrames) { return sampleFrames > TeskWaveFrameLimit; }

const std::vector<int>& TeskLimitedArticulations() { return kMarkOrder; }

bool IsTeskLimited(int artId) {
  return std::find(kMarkOrder.begin(), kMarkOrder.end(), artId) != kMarkOrder.end();
}

// 2.5 gives 2 and 2.6 gives 3. Down means towards minus infinity, so -2.5 gives -3.
double NearestHalfDown(double x) {
  const double whole = std::floor(x);
  return x - whole > 0.5 ? whole + 1 : whole;
}

// Scaling before rounding sets the tolerance: id 3 accepts values above 4.995 up to 5.005, since
// 500.5 still rounds down to 500.
bool IsWithinTeskLimits(int artId, double v) {
  switch (artId) {
    case 3:
      return NearestHalfDown(v * 100) == 500;
    case 4:
      return NearestHalfDown(v * 1000) == 10;
    case 11:
      return NearestHalfDown(v * 1000) == 15;
    case 25:
      return NearestHalfDown(v) == 6400;
    case 26:
      // Accepts any fraction above the whole number: 11283.9 passes, 11284 does not.
      return std::trunc(v) == 11283;
    case 35:
    case 36:
      return v <= 6;
    case 38:
      return v == -96;
    case 43:
      return v == 12800;
    case 44:
      return NearestHalfDown(v) == 100;
    case 46:
      return v == 0 || v == 1200;
    case 48:
      return v >= 0;
    case 53:
      return NearestHalfDown(v * 10) == 508;
    case 54:
    case 56:
      return v == 100;
    default:
      break;
  }
  // Reached only by ids without a case: id 5 is in the list and must be 0, while an id outside the
  // list passes with any value.
  return !IsTeskLimited(artId) || v == 0;
}
