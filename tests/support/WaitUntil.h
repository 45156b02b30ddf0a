// Waiting for what another thread does, with a bound: a test that awaits an
// event fails when it does not come instead of going on without it.
#ifndef MELVANE_TESTS_SUPPORT_WAITUNTIL_H
#define MELVANE_TESTS_SUPPORT_WAITUNTIL_H

#include <chrono>
#include <functional>

// Asks `done` every few milliseconds until it answers true (then true) or
// `bound` has passed (then what it answers last).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

#endif  // MELVANE_TESTS_SUPPORT_WAITUNTIL_H
