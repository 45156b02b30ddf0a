// Uncontended lock and unlock of the kernel-style locks against std::mutex.
//
// Every figure is taken in a process that has started a thread, as any
// process that needs a lock has: while a process has only ever had one thread
// the C library lets std::mutex skip its atomic operations, which would
// compare the locks against a mutex doing nothing.
#include <benchmark/benchmark.h>

#include <mutex>
#include <thread>

#include "kxcore/kxKernel.h"
#include "kxcore/kxLocker.h"

namespace {

void BM_StdMutexLockUnlock(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
  }
}
BENCHMARK(BM_StdMutexLockUnlock);

void BM_LockerLockUnlock(benchmark::State& state) {
  _InitRoot();
  kxLocker locker;
  for (auto _ : state) {
    locker.Lock();
    locker.Unlock();
  }
}
BENCHMARK(BM_LockerLockUnlock);

void BM_AcquireReleaseSem(benchmark::State& state) {
  _InitRoot();
  const int32 sem = create_sem(1, "bench");
  for (auto _ : state) {
    acquire_sem(sem);
    release_sem(sem);
  }
  delete_sem(sem);
}
BENCHMARK(BM_AcquireReleaseSem);

}  // namespace

int main(int argc, char** argv) {
  std::thread([] {}).join();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
