/*
 * Builds a stop event and a counting semaphore on eventfd descriptors, so that one poll call can
 * wait for both.
 */
#include "posix/Signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace keltone {

StopEvent::StopEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
  if (fd_ >= 0) close(fd_);
}

// The counter is never read, so the event stays readable.
void StopEvent::Set() { eventfd_write(fd_, 1); }

// EFD_SEMAPHORE makes a read take a single count instead of the whole counter: ten releases allow
// ten takes.
BlockSemaphore::BlockSemaphore() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {}

BlockSemaphore::~BlockSemaphore() {
  if (fd_ >= 0) close(fd_);
}

void BlockSemaphore::Release() { eventfd_write(fd_, 1); }

bool BlockSemaphore::TakeUnless(const StopEvent& stop) {
  for (;;) {
    pollfd waits[2] = {{stop.fd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (waits[0].revents != 0) return false;
    if ((waits[1].revents & POLLIN) == 0) return false;
    eventfd_t taken = 0;
    if (eventfd_read(fd_, &taken) == 0) return true;
    // EAGAIN means the count was gone before the read, so the wait starts again.
    if (errno != EAGAIN) return false;
  }
}

}  // namespace keltone
