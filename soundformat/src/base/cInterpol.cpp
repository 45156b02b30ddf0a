#include "sonakit/cInterpol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cInternal.h"
#include "sonakit/cMem.h"

// The linear procedures keep their place as an index into the window (history
// values, then the block) and a fraction in 1/65536 steps; the step is held in
// the same units, so advancing is exact integer arithmetic. Values before the
// index are dropped from the window after every call, so the stored float
// position stays small and exact, and the output depends only on the stream.

namespace {

constexpr u32 kHistoryBytes = 512;
constexpr u32 kFractionBits = 16;
constexpr u32 kFractionMask = (1u << kFractionBits) - 1;
constexpr float kFractionUnit = 1.0f / (1u << kFractionBits);
// A rate may fall at most this many times, so that a place carried past a
// block (up to two steps of a stereo frame) stays exact in the float position.
constexpr double kLargestStep = 64.0;

struct Place {
  u32 index;     // into the window
  u32 fraction;  // in 1/65536
};

Place placeOf(float position) {
  const u32 index = static_cast<u32>(position);
  return {index, static_cast<u32>((position - static_cast<float>(index)) * (1u << kFractionBits))};
}

float positionOf(Place place) {
  return static_cast<float>(place.index) + static_cast<float>(place.fraction) * kFractionUnit;
}

u32 stepUnits(float step) { return static_cast<u32>(step * (1u << kFractionBits)); }

// Moves forward by `step` units; `stride` values per whole step (2 for
// stereo frames).
void advance(Place* place, u32 step, u32 stride) {
  const u32 sum = place->fraction + (step & kFractionMask);
  place->index += stride * ((step >> kFractionBits) + (sum >> kFractionBits));
  place->fraction = sum & kFractionMask;
}

u32 windowSize(const cInterpolState& s) { return s.historyCount + s.inputCount; }

s32 valueAt(const cInterpolState& s, u32 index) {
  return index < s.historyCount ? s.history[index] : s.input[index - s.historyCount];
}

s16 between(s32 first, s32 second, u32 fraction) {
  const float f = static_cast<float>(fraction) * kFractionUnit;
  return static_cast<s16>((1.0f - f) * static_cast<float>(first) + f * static_cast<float>(second));
}

// Drops the window's values before the place, which no later output needs,
// but keeps the last `frame` values for a place that stepped past the window.
// History and frames are dropped whole.
void dropConsumed(cInterpolState* s, Place* place, u32 frame) {
  const u32 drop = std::min(place->index, windowSize(*s) - frame);
  if (drop == 0 || drop < s->historyCount) return;
  const u32 fromInput = drop - s->historyCount;
  s->input += fromInput;
  s->inputCount -= fromInput;
  s->historyCount = 0;
  place->index -= drop;
}

// The window ran out: its last `frame` values become the history and the
// place moves with them, keeping any part of a step that reached past the
// block.
cBool runOut(cInterpolState* s, Place place, u32 frame, u32 produced, u32* count) {
  const u32 firstKept = windowSize(*s) - frame;
  s16 kept[2];
  for (u32 i = 0; i < frame; ++i) kept[i] = static_cast<s16>(valueAt(*s, firstKept + i));
  std::memcpy(s->history, kept, frame * sizeof(s16));
  s->historyCount = frame;
  s->input = nullptr;
  s->inputCount = 0;
  place.index -= firstKept;
  s->position = positionOf(place);
  s->needsInput = 1;
  *count = produced;
  return 0;
}

cBool copyProc(cInterpolState* s, s16* output, u32* count) {
  const u32 at = static_cast<u32>(s->position);
  const u32 left = s->inputCount - at;
  if (*count < left) {
    std::memcpy(output, s->input + at, *count * sizeof(s16));
    s->position += static_cast<float>(*count);
    return 1;
  }
  std::memcpy(output, s->input + at, left * sizeof(s16));
  *count = left;
  s->position = 0.0f;
  s->needsInput = 1;
  return 0;
}

cBool monoLinearProc(cInterpolState* s, s16* output, u32* count) {
  if (*count == 0) return 0;
  Place place = placeOf(s->position);
  const u32 step = stepUnits(s->step);
  for (u32 n = 0; n < *count; ++n) {
    if (place.index + 1 >= windowSize(*s)) return runOut(s, place, 1, n, count);
    output[n] = between(valueAt(*s, place.index), valueAt(*s, place.index + 1), place.fraction);
    advance(&place, step, 1);
  }
  dropConsumed(s, &place, 1);
  s->position = positionOf(place);
  return 1;
}

cBool stereoLinearProc(cInterpolState* s, s16* output, u32* count) {
  if (*count < 2 || (*count & 1u) != 0) {
    *count = 0;
    return 0;
  }
  Place place = placeOf(s->position);
  const u32 step = stepUnits(s->step);
  for (u32 n = 0; n < *count; n += 2) {
    if (place.index + 3 >= windowSize(*s)) return runOut(s, place, 2, n, count);
    const u32 k = place.index;
    output[n] = between(valueAt(*s, k), valueAt(*s, k + 2), place.fraction);
    output[n + 1] = between(valueAt(*s, k + 1), valueAt(*s, k + 3), place.fraction);
    advance(&place, step, 2);
  }
  dropConsumed(s, &place, 2);
  s->position = positionOf(place);
  return 1;
}

}  // namespace

SONAKIT_API cInterpolState* cInterpol_init(float inputRate, float outputRate, u32 mode) {
  if (mode != cINTERPOL_MONO && mode != cINTERPOL_STEREO) return nullptr;
  if (!(inputRate > 0.0f) || !(outputRate > 0.0f)) return nullptr;
  const double ratio = static_cast<double>(inputRate) / outputRate;
  // The step is held in 1/65536 units of an input frame.
  const double units = std::round(ratio * (1u << kFractionBits));
  if (units < 1.0 || ratio >= kLargestStep) return nullptr;

  auto* state = static_cast<cInterpolState*>(cMem_Calloc(1, sizeof(cInterpolState)));
  if (state == nullptr) return nullptr;
  state->history = static_cast<s16*>(cMem_Calloc(1, kHistoryBytes));
  if (state->history == nullptr) {
    cMem_Free(state);
    return nullptr;
  }
  state->mode = mode;
  state->inputRate = inputRate;
  state->outputRate = outputRate;
  state->step = static_cast<float>(units * kFractionUnit);
  if (inputRate == outputRate) {
    state->proc = copyProc;
  } else {
    state->proc = mode == cINTERPOL_MONO ? monoLinearProc : stereoLinearProc;
  }
  state->needsInput = 1;
  return state;
}

SONAKIT_API cBool cInterpol_close(cInterpolState* state) {
  if (state == nullptr) return 0;
  cMem_Free(state->history);
  cMem_Free(state);
  return 1;
}

SONAKIT_API cBool cInterpol_proc_read(cInterpolState* state, const s16* input, u32 count) {
  if (state == nullptr || input == nullptr || count == 0 || !state->needsInput ||
      count > cINTERPOL_MAX_BLOCK) {
    return 0;
  }
  if (state->mode == cINTERPOL_STEREO && (count & 1u) != 0) return 0;
  state->input = input;
  state->inputCount = count;
  state->needsInput = 0;
  return 1;
}

SONAKIT_API cBool cInterpol_proc_write(cInterpolState* state, s16* output, u32* count) {
  if (state == nullptr || output == nullptr || count == nullptr) return 0;
  if (state->needsInput) {
    *count = 0;
    return 0;
  }
  return state->proc(state, output, count);
}
