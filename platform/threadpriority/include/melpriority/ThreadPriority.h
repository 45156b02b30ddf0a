// A thread that feeds a sound device must not wait behind a busy machine's
// other work: it asks for real-time round-robin scheduling at a modest
// priority, and where the system refuses that, for a lower nice value; where
// both are refused it runs as before. A refusal is never reported.
//
// At real-time priority nothing of ordinary priority runs on the thread's
// processor while it works, so the thread must block on its device between
// bounded pieces of work (a block rendered, a block played).
#ifndef MELPRIORITY_THREAD_PRIORITY_H
#define MELPRIORITY_THREAD_PRIORITY_H

namespace melpriority {

// Low among real-time priorities (1-99): above every ordinary thread, below
// the system's own real-time work.
inline constexpr int kRealTimePriority = 5;
// The nice value asked for when real time is refused (ordinary work runs at 0).
inline constexpr int kRaisedNice = -10;

enum class Priority {
  kRealTime,  // round-robin real-time scheduling
  kRaised,    // ordinary scheduling at kRaisedNice
  kNormal,    // both refused: as before
};

// What the system is asked for the calling thread; each returns 0 or the
// error number of the refusal.
struct PriorityRequests {
  int (*realTime)(int priority);
  int (*nice)(int value);
};

// The system's own requests.
const PriorityRequests& SystemRequests();

// Raises the calling thread as far as the system allows.
Priority RaiseCallingThread(const PriorityRequests& requests = SystemRequests());

}  // namespace melpriority

#endif
