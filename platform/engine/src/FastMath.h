// Quick approximations for the per-step work of every voice. They avoid the
// library's floor, fmin and fmax, which are calls on the baseline x86-64.
#ifndef SYNTHENGINE_FAST_MATH_H
#define SYNTHENGINE_FAST_MATH_H

#include <cstdint>
#include <cstring>

namespace synth {

// The largest whole number not above x, for |x| < 2^62.
inline double Floor(double x) {
  const double truncated = static_cast<double>(static_cast<int64_t>(x));
  return truncated > x ? truncated - 1 : truncated;
}

// 2^x, relative error below 2e-6; x is held within +-1000.
inline double FastExp2(double x) {
  x = x < -1000.0 ? -1000.0 : (x > 1000.0 ? 1000.0 : x);
  const double whole = Floor(x);
  const double f = x - whole;
  // Taylor polynomial of e^(f ln 2) on [0, 1).
  const double p = 1.0 + f * (0.6931471805599453 +
                              f * (0.2402265069591007 +
                                   f * (0.0555041086648216 +
                                        f * (0.0096181291076285 +
                                             f * (0.0013333558146428 +
                                                  f * (0.0001540353039338 + f * 0.0000152527))))));
  const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(whole) + 1023) << 52;
  double scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}

inline double DbToAmplitude(double db) { return FastExp2(db * 0.16609640474436813); }

// sin(2 pi t) for t in [-0.25, 0.25], absolute error below 1e-6.
inline double SinQuarterTurns(double t) {
  const double x = t * 6.283185307179586;
  const double x2 = x * x;
  constexpr double k3 = 1.0 / 6, k5 = 1.0 / 20, k7 = 1.0 / 42, k9 = 1.0 / 72, k11 = 1.0 / 110;
  return x * (1 - x2 * k3 * (1 - x2 * k5 * (1 - x2 * k7 * (1 - x2 * k9 * (1 - x2 * k11)))));
}

// sin(2 pi phase) for any phase.
inline double SinTurns(double phase) {
  phase -= Floor(phase + 0.5);  // now in [-0.5, 0.5)
  if (phase > 0.25) phase = 0.5 - phase;
  if (phase < -0.25) phase = -0.5 - phase;
  return SinQuarterTurns(phase);
}

inline double CosTurns(double phase) { return SinTurns(phase + 0.25); }

}  // namespace synth

#endif
