// The render thread's waits: a manual-reset event and a counting semaphore
// that one call waits for together.
#ifndef KELTONE_POSIX_SIGNALS_H
#define KELTONE_POSIX_SIGNALS_H

namespace keltone {

// Signalled once, stays signalled.
class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;

  bool Valid() const { return fd_ >= 0; }
  void Set();

 private:
  friend class BlockSemaphore;
  int fd_;
};

class BlockSemaphore {
 public:
  BlockSemaphore();
  ~BlockSemaphore();
  BlockSemaphore(const BlockSemaphore&) = delete;
  BlockSemaphore& operator=(const BlockSemaphore&) = delete;

  bool Valid() const { return fd_ >= 0; }
  void Release();
  // Waits without time-out until a count can be taken (true) or the event is
  // signalled or the wait fails (false). The event wins when both are ready.
  bool TakeUnless(const StopEvent& stop);

 private:
  int fd_;
};

}  // namespace keltone

#endif
