/*
 * Runs the linear-interpolating rate converter through its C interface: a state is opened for two
 * rates, handed one block by cInterpol_proc_read and drained by cInterpol_proc_write until that
 * returns false, when the next block may follow. The resample helper drives this loop over a whole
 * stream. The ramp tests compare its output with values worked out directly, while the noise test
 * compares differently cut runs with each other. The remaining tests look at single calls: the
 * sample kept between blocks, the plain copy at equal rates, and the arguments refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sonakit/cInterpol.h"

namespace {

struct StateCloser {
  // unique_ptr skips its deleter for null, so a refused cInterpol_init never reaches
  // cInterpol_close from here.
  void operator()(cInterpolState* state) const { cInterpol_close(state); }
};
using State = std::unique_ptr<cInterpolState, StateCloser>;

State open(float inputRate, float outputRate, u32 mode) {
  return State(cInterpol_init(inputRate, outputRate, mode));
}

// Feeds the stream in blocks of `block` values and asks for `request` values
// at a time, as a caller does; returns everything produced.
std::vector<s16> resample(float inputRate, float outputRate, u32 mode,
                          const std::vector<s16>& stream, size_t block, u32 request) {
  State state = open(inputRate, outputRate, mode);
  // ASSERT_NE returns without a value and so cannot be used in a function that returns a vector;
  // the check is recorded here and the next line leaves by hand.
  EXPECT_NE(state, nullptr);
  if (state == nullptr) return {};
  std::vector<s16> produced;
  std::vector<s16> buffer(request);
  for (size_t at = 0; at < stream.size(); at += block) {
    // The last block may be short: 1000 values in blocks of 7 end with one of 6.
    const u32 n = static_cast<u32>(std::min(block, stream.size() - at));
    EXPECT_TRUE(cInterpol_proc_read(state.get(), stream.data() + at, n));
    for (;;) {
      // The count goes in as the room in the buffer and comes out as the number of values written,
      // so it must be set again on each pass.
      u32 count = request;
      const bool full = cInterpol_proc_write(state.get(), buffer.data(), &count);
      // Values are taken before the result is looked at, because the call that returns false may
      // still have written some.
      produced.insert(produced.end(), buffer.begin(), buffer.begin() + count);
      if (!full) break;
    }
  }
  return produced;
}

std::vector<s16> ramp(size_t values, s16 slope) {
  std::vector<s16> r(values);
  for (size_t i = 0; i < values; ++i) r[i] = static_cast<s16>(slope * static_cast<int>(i));
  return r;
}

std::vector<s16> stereoRamp(size_t frames) {
  std::vector<s16> r;
  for (size_t i = 0; i < frames; ++i) {
    r.push_back(static_cast<s16>(10 * i));
    // The right channel is the left one negated, so swapped or mixed channels show up as wrong
    // values.
    r.push_back(static_cast<s16>(-10 * static_cast<int>(i)));
  }
  return r;
}

TEST(Interpol, UpsamplingCarriesTheLastSampleIntoTheNextBlock) {
  State state = open(22050.0f, 44100.0f, cINTERPOL_MONO);
  ASSERT_NE(state, nullptr);
  const s16 first[] = {0, 100};
  ASSERT_TRUE(cInterpol_proc_read(state.get(), first, 2));
  s16 out[4] = {};
  u32 count = 4;
  EXPECT_FALSE(cInterpol_proc_write(state.get(), out, &count));
  // At step 0.5 the outputs lie at 0 and 0.5; the one at position 1 waits, since its right
  // neighbour has not arrived.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 50);
  EXPECT_EQ(state->historyCount, 1u);
  EXPECT_EQ(state->history[0], 100);
  EXPECT_TRUE(state->needsInput);

  const s16 second[] = {200};
  ASSERT_TRUE(cInterpol_proc_read(state.get(), second, 1));
  count = 4;
  EXPECT_FALSE(cInterpol_proc_write(state.get(), out, &count));
  // The kept 100 is now the left neighbour of 200, which gives 100 and the midpoint 150.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[1], 150);
}

// Linear interpolation of a ramp is exact, so output n of a ramp with the
// given slope is slope x n x step for every output whose two neighbours exist.
std::vector<s16> expectedRamp(size_t values, double step, int slope) {
  std::vector<s16> expected;
  for (size_t n = 0;; ++n) {
    const double position = static_cast<double>(n) * step;
    // The right neighbour must exist: with 1000 values and step 2 the last position is 998, which
    // makes 500 outputs.
    if (static_cast<size_t>(position) + 1 >= values) break;
    // The cast cuts towards zero: position 0.75 at slope 10 is 7.5 and becomes 7.
    expected.push_back(static_cast<s16>(slope * position));
  }
  return expected;
}

struct Rates {
  float in;
  float out;
};

TEST(Interpol, MonoRampIsTheSameForAnyBlockAndRequestSize) {
  const std::vector<s16> stream = ramp(1000, 10);
  // Steps 0.5, 2, 2.5 (past a block by more than one sample) and 0.75.
  const Rates rates[] = {{22050, 44100}, {44100, 22050}, {44100, 17640}, {33075, 44100}};
  for (const Rates& r : rates) {
    const std::vector<s16> expected = expectedRamp(stream.size(), r.in / r.out, 10);
    for (size_t block : {1, 2, 3, 7, 64, 999, 1000}) {
      for (u32 request : {1u, 5u, 256u}) {
        EXPECT_EQ(resample(r.in, r.out, cINTERPOL_MONO, stream, block, request), expected)
            << r.in << " to " << r.out << ", blocks of " << block << ", requests of " << request;
      }
    }
  }
}

TEST(Interpol, StereoRampIsTheSameForAnyBlockAndRequestSize) {
  const std::vector<s16> stream = stereoRamp(500);
  const Rates rates[] = {{22050, 44100}, {44100, 22050}, {44100, 17640}, {33075, 44100}};
  for (const Rates& r : rates) {
    std::vector<s16> expected;
    for (s16 left : expectedRamp(500, r.in / r.out, 10)) {
      expected.push_back(left);
      // Cutting towards zero is symmetric, so negating the finished left value is exact: -7.5
      // becomes -7.
      expected.push_back(static_cast<s16>(-left));
    }
    // Sizes count values, not frames, and stay even because a block with half a frame is refused.
    for (size_t block : {2, 4, 6, 14, 128, 1000}) {
      for (u32 request : {2u, 6u, 256u}) {
        EXPECT_EQ(resample(r.in, r.out, cINTERPOL_STEREO, stream, block, request), expected)
            << r.in << " to " << r.out << ", blocks of " << block << ", requests of " << request;
      }
    }
  }
}

TEST(Interpol, OddRatiosDoNotDependOnBlockCutting) {
  std::vector<s16> noise(5000);
  u32 seed = 12345;
  for (s16& v : noise) {
    seed = seed * 1103515245u + 12345u;
    // The generator wraps modulo 2^32; its upper half is used because the low bits repeat after
    // short periods.
    v = static_cast<s16>(seed >> 16);
  }
  const Rates rates[] = {{44100, 48000}, {48000, 44100}, {44100, 8000}, {8000, 44100}};
  for (const Rates& r : rates) {
    for (u32 mode : {u32{cINTERPOL_MONO}, u32{cINTERPOL_STEREO}}) {
      const std::vector<s16> whole = resample(r.in, r.out, mode, noise, noise.size(), 4096);
      // Two runs that produce nothing would compare equal and prove nothing.
      ASSERT_FALSE(whole.empty());
      for (size_t block : {2, 6, 100, 1234}) {
        EXPECT_EQ(resample(r.in, r.out, mode, noise, block, 10), whole)
            << r.in << " to " << r.out << " mode " << mode << ", blocks of " << block;
      }
    }
  }
}

TEST(Interpol, EqualRatesCopyTheBlock) {
  State state = open(44100.0f, 44100.0f, cINTERPOL_STEREO);
  ASSERT_NE(state, nullptr);
  const s16 block[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(cInterpol_proc_read(state.get(), block, 6));
  s16 out[8] = {};
  u32 count = 4;
  EXPECT_TRUE(cInterpol_proc_write(state.get(), out, &count));
  EXPECT_EQ(std::vector<s16>(out, out + 4), (std::vector<s16>{1, 2, 3, 4}));
  count = 8;
  EXPECT_FALSE(cInterpol_proc_write(state.get(), out, &count));
  // Unlike the upsampling case, the last frame comes out at once and is not held back for a
  // neighbour.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 6);
  EXPECT_TRUE(state->needsInput);
}

TEST(Interpol, RefusesBadArguments) {
  EXPECT_EQ(cInterpol_init(44100, 22050, 2), nullptr);
  EXPECT_EQ(cInterpol_init(0, 22050, cINTERPOL_MONO), nullptr);
  EXPECT_EQ(cInterpol_init(44100, -1, cINTERPOL_MONO), nullptr);
  // A ratio of 64 is refused, while 44100 to 8000, about 5.5, is accepted above.
  EXPECT_EQ(cInterpol_init(44100 * 64, 44100, cINTERPOL_MONO), nullptr);
  EXPECT_FALSE(cInterpol_close(nullptr));

  State mono = open(22050, 44100, cINTERPOL_MONO);
  const s16 block[] = {1, 2, 3};
  s16 out[4];
  u32 count = 4;
  EXPECT_FALSE(cInterpol_proc_write(mono.get(), out, &count));  // needs input first
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(cInterpol_proc_read(nullptr, block, 3));
  EXPECT_FALSE(cInterpol_proc_read(mono.get(), block, 0));
  ASSERT_TRUE(cInterpol_proc_read(mono.get(), block, 3));
  EXPECT_FALSE(cInterpol_proc_read(mono.get(), block, 3));  // still has input
  count = 0;
  // Input is waiting here, so it is the request for zero values that is refused.
  EXPECT_FALSE(cInterpol_proc_write(mono.get(), out, &count));

  State stereo = open(22050, 44100, cINTERPOL_STEREO);
  EXPECT_FALSE(cInterpol_proc_read(stereo.get(), block, 3));  // half a frame
  const s16 frames[] = {1, 2, 3, 4};
  ASSERT_TRUE(cInterpol_proc_read(stereo.get(), frames, 4));
  count = 3;
  EXPECT_FALSE(cInterpol_proc_write(stereo.get(), out, &count));
  // The refused request for 3 values took nothing: this one still starts at the first frame.
  count = 2;
  EXPECT_TRUE(cInterpol_proc_write(stereo.get(), out, &count));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
}

}  // namespace
