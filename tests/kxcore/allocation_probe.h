// Watches and fails heap allocations made through operator new, by the test
// program and by the library alike (the test program's replacement operators
// serve both).
#ifndef TESTS_KXCORE_ALLOCATION_PROBE_H
#define TESTS_KXCORE_ALLOCATION_PROBE_H

#include <cstddef>
#include <vector>

// While alive, records the size of every allocation of this thread.
class AllocationLog {
 public:
  AllocationLog();
  ~AllocationLog();
  AllocationLog(const AllocationLog&) = delete;
  AllocationLog& operator=(const AllocationLog&) = delete;

  const std::vector<size_t>& Sizes() const { return m_sizes; }
  void Record(size_t size) { m_sizes.push_back(size); }

 private:
  std::vector<size_t> m_sizes;
  AllocationLog* m_outer;
};

// While alive, every allocation of this thread fails: the nothrow forms give
// null, the others throw std::bad_alloc.
class AllocationFailure {
 public:
  AllocationFailure();
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;

 private:
  bool m_outer;
};

#endif  // TESTS_KXCORE_ALLOCATION_PROBE_H
