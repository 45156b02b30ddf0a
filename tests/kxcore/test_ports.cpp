// Ports: bounded queues with time-outs, closing and deleting, master-port
// linking, the kxPort object, and a stress of several writers and readers.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "WaitUntil.h"
#include "kernel_fixture.h"
#include "kxcore/kxPort.h"
#include "kxcore/kxThread.h"
#include "log_capture.h"

namespace {

using namespace std::chrono_literals;

// Groups the port tests on the shared kernel fixture. The start-up test further down uses a plain
// TEST instead, since it calls _InitRoot and _DestroyRoot itself.
class PortTest : public KernelTest {};

// Whether the thread `task` of this process sleeps in the kernel, as one
// does while it waits on a port (its state in /proc, after the name).
bool Sleeps(pid_t task) {
  std::ifstream stat("/proc/self/task/" + std::to_string(task) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
  // The thread name stands in parentheses and may itself contain a ')', so the search runs from
  // the end: in "12 (a) b) S 1" only the last one is followed by the state. If the thread has
  // already gone, the file cannot be read, the text is empty and the answer is false.
  const size_t nameEnd = text.rfind(')');
  return nameEnd != std::string::npos && text.compare(nameEnd, 3, ") S") == 0;
}

// Reads one message without data; its code, or the failure status.
int32 ReadCode(int32 port, int64 timeout = KX_INFINITE_TIMEOUT, int32* target = nullptr) {
  int32 code = 0;
  const int32 status = read_port_etc(port, &code, nullptr, 0, 0, timeout, target);
  // A status of zero or more is the data size and is dropped in favour of the code. Codes written
  // by these tests must therefore not be negative, or they would look like a failure.
  return status < 0 ? status : code;
}

TEST_F(PortTest, CreationRefusesBadArgumentsAndNamesAreFound) {
  EXPECT_EQ(create_port(0, "zero"), KX_BAD_VALUE);
  EXPECT_EQ(create_port(2, nullptr), KX_BAD_VALUE);
  EXPECT_EQ(create_port(1000000, "too long"), KX_NO_MEMORY);  // ring larger than the heap
  // The plain function returns its refusal as a status, while the constructor has no result to
  // return and raises the same status with a text.
  EXPECT_RAISES(kxPort(0, "zero"), KX_BAD_VALUE,
                "kxPort : Queue length have to be positive, and name can't be NULL.");
  kxPort port(3, "a port whose name is longer than thirty-one characters");
  // The name is cut after 31 characters, in the middle of "than", and the lookup below uses the
  // shortened form.
  EXPECT_EQ(std::string(port.Name()), "a port whose name is longer tha");
  EXPECT_EQ(port.Capacity(), 3);
  EXPECT_EQ(port.Owner(), kx_get_team_id());
  EXPECT_EQ(find_port("a port whose name is longer tha"), port.ID());
  EXPECT_EQ(find_port("no such port"), -1);
  EXPECT_EQ(kxPort::Find(nullptr), -1);
}

TEST_F(PortTest, FullQueueMakesWritersWaitUntilAReadFreesAPlace) {
  kxPort port(2, "bounded");
  EXPECT_EQ(write_port(port.ID(), 1, nullptr, 0), KX_OK);
  EXPECT_EQ(write_port(port.ID(), 2, nullptr, 0), KX_OK);
  const int64 start = system_time();
  // Both places are taken, so this write can only wait until its time-out. The elapsed time is
  // checked from below only, because a busy machine may add any delay.
  EXPECT_EQ(write_port_etc(port.ID(), 3, nullptr, 0, 0, 1000), KX_TIMED_OUT);
  EXPECT_GE(system_time() - start, 1000);
  EXPECT_EQ(port.CountMessages(), 2);
  EXPECT_EQ(ReadCode(port.ID()), 1);
  // Reading message 1 freed one place, so the same write now succeeds. Message 3 must then come
  // out after 2, which also shows that the write that timed out left nothing behind.
  EXPECT_EQ(write_port_etc(port.ID(), 3, nullptr, 0, 0, 1000), KX_OK);
  EXPECT_EQ(ReadCode(port.ID()), 2);
  EXPECT_EQ(ReadCode(port.ID()), 3);
  EXPECT_EQ(ReadCode(port.ID(), 1000), KX_TIMED_OUT);
  // A time-out of zero does not wait at all, yet an empty port still answers with KX_TIMED_OUT and
  // not with a status of its own.
  EXPECT_EQ(port.ReadEx(nullptr, nullptr, 0, 0, 0), KX_TIMED_OUT);
}

TEST_F(PortTest, ReadGivesTheFullSizeAndCopiesWhatFits) {
  kxPort port(4, "sizes");
  const char text[] = "0123456789";
  port.Write(10, text, 10);
  port.Write(11, nullptr, 0);
  // Asking for the size only looks at the next message; the Read below still gets it.
  EXPECT_EQ(port.BufferSize(), 10);
  std::array<char, 4> small{};
  int32 code = 0;
  // The result is the size of the whole message, 10, although only 4 bytes fit. A caller must
  // compare it with its buffer size to notice the cut; the other 6 bytes are gone, as the next
  // message in line is already code 11.
  EXPECT_EQ(port.Read(&code, small.data(), small.size()), 10);
  EXPECT_EQ(code, 10);
  EXPECT_EQ(std::string(small.data(), small.size()), "0123");
  // Zero is a proper size here, that of the message without data. An empty port is told apart by
  // the negative KX_TIMED_OUT, as the last check shows.
  EXPECT_EQ(port.BufferSizeEx(0, 0), 0);
  EXPECT_EQ(port.Read(&code, small.data(), small.size()), 0);
  EXPECT_EQ(code, 11);
  EXPECT_EQ(port.CountMessages(), 0);
  EXPECT_EQ(port.BufferSizeEx(0, 1000), KX_TIMED_OUT);
}

TEST_F(PortTest, DataThatDoesNotFitTheMessageHeapIsRefusedWithoutQueueing) {
  kxPort port(2, "heap");
  std::vector<char> huge(200000, 'x');
  // The port has free places, so the refusal comes from the data size alone. With a time-out of
  // zero the call cannot be waiting for memory either.
  EXPECT_EQ(write_port_etc(port.ID(), 1, huge.data(), static_cast<uint32>(huge.size()), 0, 0),
            KX_NO_MEMORY);
  // A null buffer is accepted only together with a size of zero; five bytes from nowhere are a bad
  // value.
  EXPECT_EQ(write_port_etc(port.ID(), 1, nullptr, 5, 0, 0), KX_BAD_VALUE);
  EXPECT_EQ(port.CountMessages(), 0);
  EXPECT_EQ(write_port(port.ID(), 2, huge.data(), 100), KX_OK);  // the heap is intact
  EXPECT_EQ(ReadCode(port.ID()), 2);
}

TEST_F(PortTest, ClosingWakesReadersAndLeavesQueuedMessagesReadable) {
  kxPort port(4, "closing");
  std::atomic<int32> blockedRead{0};
  std::atomic<pid_t> readerTask{0};
  std::thread reader([&] {
    // Sleeps looks the thread up under /proc/self/task, which needs the kernel's thread id and not
    // the std::thread handle. It is stored before the blocking read, so a non-zero value means the
    // reader is about to wait.
    readerTask = static_cast<pid_t>(syscall(SYS_gettid));
    blockedRead = ReadCode(port.ID());
  });
  // Closed only once the reader waits on the empty port.
  EXPECT_TRUE(WaitUntil([&] { return readerTask != 0 && Sleeps(readerTask); }, 5s))
      << "the reader never waited on the port";
  port.Close();
  // The join comes before the check, so that the reader has stored its result by then.
  reader.join();
  EXPECT_EQ(blockedRead, KX_PORT_CLOSED);

  kxPort second(4, "closing with messages");
  second.Write(5, nullptr, 0);
  EXPECT_EQ(close_port(second.ID()), KX_OK);
  // Closing a port that is already closed succeeds as well, as long as the port has not been
  // deleted.
  EXPECT_EQ(close_port(second.ID()), KX_OK);
  EXPECT_EQ(write_port(second.ID(), 6, nullptr, 0), KX_PORT_CLOSED);
  // Closing stops new writes at once, but message 5 was queued before and is still delivered. Only
  // when the queue is empty do reads and size queries report KX_PORT_CLOSED.
  EXPECT_EQ(ReadCode(second.ID()), 5);
  EXPECT_EQ(ReadCode(second.ID()), KX_PORT_CLOSED);
  EXPECT_EQ(port_buffer_size(second.ID()), KX_PORT_CLOSED);
  EXPECT_RAISES(second.Write(7, nullptr, 0), KX_PORT_CLOSED, "kxPort : Unknown error.");
}

TEST_F(PortTest, DeletingWakesBlockedWritersAndFreesQueuedData) {
  const char data[64] = {};
  int32 port = -1;
  // Starting with the status that means "try again" lets the loop run its first round.
  int32 blockedWrite = KX_BAD_PORT_ID;
  // On a busy machine the writer may only come after the deletion and meet a
  // port that is gone; the round is then tried again.
  for (int round = 0; round < 20 && blockedWrite == KX_BAD_PORT_ID; ++round) {
    port = create_port(1, "deleting");
    // The port has a single place and this message takes it, so the second write has to block.
    ASSERT_EQ(write_port(port, 1, data, sizeof(data)), KX_OK);
    std::atomic<int32> written{0};
    std::thread writer([&] { written = write_port(port, 2, data, sizeof(data)); });
    // The pause makes it likely, but not certain, that the writer is blocked before the deletion.
    // A late writer gets KX_BAD_PORT_ID, which is what repeats the round.
    snooze(10000);
    EXPECT_EQ(delete_port(port), KX_OK);
    writer.join();
    blockedWrite = written;
  }
  // A writer that was already waiting learns that the port closed, whereas calls made after the
  // deletion, like those below, find no such id.
  EXPECT_EQ(blockedWrite, KX_PORT_CLOSED);
  EXPECT_EQ(delete_port(port), KX_BAD_PORT_ID);
  // The three functions share one signature, so a list of function pointers runs the same check on
  // each.
  for (int32 (*call)(int32) : {port_count, close_port, port_buffer_size}) {
    EXPECT_EQ(call(port), KX_BAD_PORT_ID);
  }
  EXPECT_EQ(write_port(port, 1, nullptr, 0), KX_BAD_PORT_ID);
  EXPECT_EQ(ReadCode(port), KX_BAD_PORT_ID);
}

TEST_F(PortTest, LinkedPortWritesIntoItsMastersQueueTaggedWithItsId) {
  kxPort master(4, "master");
  kxPort linked(4, "linked");
  ASSERT_TRUE(linked.LinkToMasterPort(master));
  EXPECT_FALSE(linked.IsMasterPort());
  EXPECT_TRUE(master.IsMasterPort());
  EXPECT_EQ(linked.GetMasterPortId(), master.ID());
  EXPECT_TRUE(linked.HasSameMasterPort(master));
  EXPECT_TRUE(kxPort::HaveSameMasterPort(linked.ID(), master.ID()));
  EXPECT_TRUE(master.CanConflictWith(linked.ID()));

  linked.Write(21, nullptr, 0);
  EXPECT_EQ(master.CountMessages(), 1);
  // A linked port has no queue to read from, so reading it raises instead of returning a status.
  // The message has to be fetched through the master.
  EXPECT_RAISES(ReadCode(linked.ID()), KX_NOT_ALLOWED, "[read_port_etc] Linked port !");
  // ReadCode passes no target by default. Since the first message carries the id of a linked port,
  // the read is refused rather than losing that id silently.
  EXPECT_RAISES(ReadCode(master.ID()), KX_NOT_ALLOWED,
                "read_port_etc : attempt to read a message desined to linked port without "
                "taking care of this.");
  EXPECT_EQ(master.CountMessages(), 1);  // the refused read took nothing
  int32 target = 0;
  EXPECT_EQ(ReadCode(master.ID(), KX_INFINITE_TIMEOUT, &target), 21);
  EXPECT_EQ(target, linked.ID());
  // A message written to the master directly carries no tag. The target still holds the linked
  // port's id from the last read, so the -1 below proves that the read overwrites it.
  master.Write(22, nullptr, 0);
  EXPECT_EQ(ReadCode(master.ID(), KX_INFINITE_TIMEOUT, &target), 22);
  EXPECT_EQ(target, -1);
}

TEST_F(PortTest, LinkingMovesQueuedMessagesAndUnlinkingGivesThemBack) {
  kxPort master(8, "master");
  kxPort port(3, "moving");
  port.Write(1, "ab", 2);
  port.Write(2, nullptr, 0);
  master.Write(9, nullptr, 0);
  ASSERT_TRUE(port.LinkToMasterPort(master));
  EXPECT_EQ(port_count(port.ID()), 0);
  // The master's own message plus the two moved ones make 3, while the linked port counts none of
  // its own.
  EXPECT_EQ(master.CountMessages(), 3);
  // Unlinking picks out just the messages tagged with this port, so 1 and 2 return in their old
  // order and the master keeps its 9.
  EXPECT_EQ(unlink_port(port.ID()), KX_OK);
  EXPECT_TRUE(port.IsMasterPort());
  EXPECT_EQ(port.CountMessages(), 2);
  std::array<char, 2> data{};
  int32 code = 0;
  EXPECT_EQ(port.Read(&code, data.data(), data.size()), 2);  // readable as its own again
  EXPECT_EQ(code, 1);
  EXPECT_EQ(std::string(data.data(), 2), "ab");
  EXPECT_EQ(ReadCode(port.ID()), 2);
  EXPECT_EQ(ReadCode(master.ID()), 9);
  // The first unlink already made the port independent, so a second one has no link to undo and
  // says so.
  EXPECT_EQ(unlink_port(port.ID()), KX_NOT_LINKED);
}

TEST_F(PortTest, LinkingIntoAFullQueueMovesNothingAndLosesNothing) {
  kxPort master(2, "full master");
  kxPort port(3, "source");
  master.Write(1, nullptr, 0);
  port.Write(2, "xyz", 3);
  port.Write(3, "xyz", 3);
  // The master has 2 places and 1 message, so only one of the two waiting messages would fit.
  // Linking is all or nothing: it moves neither and leaves the port unlinked. After one read from
  // the port, 1 + 1 fills the master exactly and the link succeeds.
  EXPECT_EQ(link_port(port.ID(), master.ID()), KX_NO_MEMORY);
  EXPECT_TRUE(port.IsMasterPort());
  EXPECT_EQ(port.CountMessages(), 2);
  EXPECT_EQ(master.CountMessages(), 1);
  EXPECT_EQ(ReadCode(port.ID()), 2);
  ASSERT_EQ(link_port(port.ID(), master.ID()), KX_OK);  // now it fits
  int32 target = 0;
  // The master's own message stays ahead of the moved one, because linked messages join at the end
  // of the queue.
  EXPECT_EQ(ReadCode(master.ID(), 0, &target), 1);
  EXPECT_EQ(ReadCode(master.ID(), 0, &target), 3);
  EXPECT_EQ(target, port.ID());
}

TEST_F(PortTest, MessagesKeepTheLinkedPortTheyWereAddressedTo) {
  kxPort top(8, "top");
  kxPort middle(8, "middle");
  kxPort leaf(8, "leaf");
  ASSERT_TRUE(leaf.LinkToMasterPort(middle));
  leaf.Write(1, nullptr, 0);
  // This link moves what middle holds, including the message that leaf wrote earlier, and leaf's
  // master becomes top as well.
  ASSERT_TRUE(middle.LinkToMasterPort(top));
  EXPECT_EQ(leaf.GetMasterPortId(), top.ID());
  int32 target = 0;
  EXPECT_EQ(ReadCode(top.ID(), 0, &target), 1);
  // The tag names the port that was written to, not middle, through which the message passed on
  // its way to top.
  EXPECT_EQ(target, leaf.ID());
}

TEST_F(PortTest, LinkRefusesCyclesAndBadPorts) {
  kxPort master(2, "master");
  kxPort port(2, "port");
  LogCapture log;
  EXPECT_EQ(link_port(master.ID(), master.ID()), -1);
  ASSERT_EQ(link_port(port.ID(), master.ID()), KX_OK);
  EXPECT_EQ(link_port(master.ID(), port.ID()), -1);  // the master would become its own master
  EXPECT_NE(log.Take().find("[link_port] Trying to link a master port with itself !"),
            std::string::npos);
  // An unknown port id raises here, unlike the refusals above, which log a line or just return -1.
  EXPECT_RAISES(link_port(0x7FFFFFF0, master.ID()), KX_ERROR, "[link_port] TODO");
  EXPECT_RAISES(kxPort::GetMasterPortId(0x7FFFFFF0), KX_ERROR, "Attempt to use an invalid port id");
  const int32 orphan = create_port(2, "orphan");
  kxPort gone(2, "gone master");
  ASSERT_EQ(link_port(orphan, gone.ID()), KX_OK);
  // The port is deleted by id while the object gone still lives, so the object's destructor later
  // meets an id that no longer exists.
  EXPECT_EQ(delete_port(gone.ID()), KX_OK);
  // The orphan itself still exists, but its writes go to the master's id, which is gone. Unlinking
  // fails for the same reason, and deleting the orphan is the way left to get rid of it.
  EXPECT_EQ(write_port(orphan, 1, nullptr, 0), KX_BAD_PORT_ID);
  EXPECT_EQ(unlink_port(orphan), KX_BAD_PORT_ID);
  EXPECT_EQ(delete_port(orphan), KX_OK);
}

TEST_F(PortTest, ObjectsOwnOrAttachAndCannotBeCopied) {
  static_assert(!std::is_copy_constructible_v<kxPort>);
  static_assert(!std::is_copy_assignable_v<kxPort>);
  int32 id = -1;
  {
    kxPort owner(2, "owned");
    id = owner.ID();
    {
      // Constructing from an id attaches to an existing port without taking ownership, so the end
      // of this inner block must leave the port and its message in place.
      kxPort attached(id);
      EXPECT_EQ(std::string(attached.Name()), "owned");
      attached.Write(4, nullptr, 0);
    }
    EXPECT_EQ(owner.CountMessages(), 1);  // the attached object left the port alone
  }
  // The owner's destructor deleted the port at the end of the block. The id was copied out
  // beforehand to show this, and attaching to it now raises.
  EXPECT_EQ(port_count(id), KX_BAD_PORT_ID);
  EXPECT_RAISES(kxPort{id}, KX_BAD_PORT_ID, "kxPort : Bad port ID.");
}

TEST_F(PortTest, InformationRecordsAndOwnerChanges) {
  kxPort port(5, "info");
  port_info info{};
  ASSERT_EQ(get_port_info(port.ID(), &info, sizeof(info)), KX_OK);
  EXPECT_EQ(info.port, port.ID());
  EXPECT_EQ(info.capacity, 5);
  EXPECT_EQ(set_port_owner(port.ID(), 77), KX_OK);
  // The record is a snapshot, so it has to be fetched again to show the new owner.
  ASSERT_EQ(get_port_info(port.ID(), &info, sizeof(info)), KX_OK);
  EXPECT_EQ(info.team, 77);
  bool found = false;
  // The loop moves position on by itself after each record, and a status other than KX_OK ends it.
  // A position beyond the last port gives KX_BAD_VALUE, as checked below.
  for (int32 position = 0; get_next_port_info(&position, &info, sizeof(info)) == KX_OK;
       ++position) {
    found = found || info.port == port.ID();
  }
  EXPECT_TRUE(found);
  int32 past = 100000;
  EXPECT_EQ(get_next_port_info(&past, &info, sizeof(info)), KX_BAD_VALUE);
  EXPECT_EQ(get_port_info(0x7FFFFFF0, &info, sizeof(info)), KX_BAD_PORT_ID);
  EXPECT_EQ(set_port_owner(0x7FFFFFF0, 1), KX_BAD_PORT_ID);
}

TEST_F(PortTest, SchedulingHelpers) {
  struct Case {
    uint32 task;
    int32 priority;
  };
  // Several tasks share a priority, 8, 16 and 32 for instance all give 100, so a failed check
  // prints the task to show which entry broke.
  for (const Case c : {Case{0, 20}, Case{4, 20}, Case{8, 100}, Case{16, 100}, Case{32, 100},
                       Case{64, 110}, Case{128, 120}, Case{256, 120}, Case{512, 20}, Case{2048, 20},
                       Case{1024, 10}, Case{3, 10}}) {
    EXPECT_EQ(kx_suggest_thread_priority(c.task), c.priority) << c.task;
  }
  EXPECT_GE(kx_estimate_max_scheduling_latency(), 0);
  EXPECT_EQ(find_port("scheduling test"), -1);
}

TEST(PortStartup, PortsAreAbsentBeforeStartUpAndReportedAtShutDown) {
  _InitRoot();
  const int32 left = create_port(2, "left port");
  ASSERT_GE(left, 0);
  // The capture must start before _DestroyRoot, which writes the warnings about whatever is still
  // left.
  LogCapture log;
  _DestroyRoot();
  const std::string logged = log.Take();
  EXPECT_NE(logged.find("WARNING : Port [left port] wasn't deleted !"), std::string::npos);
  // A port brings along a semaphore of the same name, so a forgotten port is reported twice.
  EXPECT_NE(logged.find("WARNING : Semaphore [left port] wasn't deleted !"), std::string::npos);
  EXPECT_EQ(find_port("left port"), -1);
  // With the kernel layer shut down, port calls must still return plain error values.
  EXPECT_EQ(write_port(left, 1, nullptr, 0), KX_BAD_PORT_ID);
  EXPECT_EQ(ReadCode(left), KX_BAD_PORT_ID);
  // A second start-up must not bring the old port back, and it sets up the message area before a
  // port is created.
  _InitRoot();
  EXPECT_EQ(find_port("left port"), -1);
  EXPECT_EQ(find_area("__Quarl_Ports_Messages__") >= 0, true);
}

// Several writers with time-outs against readers; the port is closed while
// writers are blocked. Every message written is read exactly once, and each
// writer's messages arrive in the order written.
TEST_F(PortTest, StressEveryMessageIsAccountedFor) {
  constexpr int32 kWriters = 4;
  constexpr int32 kReaders = 2;
  constexpr int32 kPerWriter = 3000;
  const int32 port = create_port(8, "stress");
  ASSERT_GE(port, 0);
  std::array<std::atomic<int32>, kWriters> written{};
  std::array<std::atomic<int32>, kWriters> timeouts{};
  std::atomic<int32> writersDone{0};
  std::vector<std::thread> writers;
  for (int32 w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int32 seq = 0; seq < kPerWriter; ++seq) {
        const int32 payload[2] = {w, seq};
        int32 status = KX_TIMED_OUT;
        while (status == KX_TIMED_OUT) {
          // A write that timed out must not have queued anything, because the same sequence number
          // is sent again. If it had, the final count would show duplicates.
          status = write_port_etc(port, w, payload, sizeof(payload), 0, 200);
          if (status == KX_TIMED_OUT) ++timeouts[w];
        }
        if (status != KX_OK) break;  // closed meanwhile
        // Counted only after KX_OK, so when the writer stops, its accepted messages are exactly
        // the numbers 0 to written[w] - 1.
        ++written[w];
      }
      ++writersDone;
    });
  }
  // One list per pair of reader and writer: reader 1 and writer 2 use slot 1 * 4 + 2 = 6. No two
  // readers touch the same list, so no lock is needed.
  std::array<std::vector<int32>, kReaders * kWriters> seen;
  std::vector<std::thread> readers;
  std::atomic<int32> total{0};
  std::atomic<bool> closed{false};
  constexpr int32 kHalf = kWriters * kPerWriter / 2;
  for (int32 r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      for (;;) {
        int32 code = -1;
        int32 payload[2] = {-1, -1};
        const int32 size = read_port_etc(port, &code, payload, sizeof(payload), 0, 300, nullptr);
        if (size == KX_TIMED_OUT) continue;
        if (size < 0) return;  // closed and drained
        ASSERT_EQ(size, static_cast<int32>(sizeof(payload)));
        ASSERT_EQ(code, payload[0]);
        seen[r * kWriters + code].push_back(payload[1]);
        // From 4 * 3000 / 2 = 6000 messages on, each reader stops after its current message until
        // the port is closed. That lets the writers fill the queue and block.
        if (++total >= kHalf) {
          while (!closed) snooze(1000);  // writers block on the full queue meanwhile
        }
      }
    });
  }
  while (total < kHalf) snooze(1000);
  snooze(10000);
  // With both readers paused and about half the messages still to come, the writers must have
  // filled all 8 places.
  EXPECT_EQ(port_count(port), 8);
  EXPECT_EQ(close_port(port), KX_OK);
  // Set only after the close, so the readers resume on a port that accepts nothing more and drain
  // just what was queued.
  closed = true;
  for (std::thread& t : writers) t.join();
  for (std::thread& t : readers) t.join();
  for (int32 w = 0; w < kWriters; ++w) {
    std::vector<int32> received;
    for (int32 r = 0; r < kReaders; ++r) {
      const std::vector<int32>& part = seen[r * kWriters + w];
      // Order can be checked only within one reader's list, since two readers may store their
      // messages in either order. The lists are then merged and sorted to look for gaps and
      // duplicates.
      for (size_t i = 1; i < part.size(); ++i) EXPECT_LT(part[i - 1], part[i]);
      received.insert(received.end(), part.begin(), part.end());
    }
    std::sort(received.begin(), received.end());
    ASSERT_EQ(static_cast<int32>(received.size()), written[w].load()) << "writer " << w;
    for (int32 i = 0; i < written[w]; ++i) ASSERT_EQ(received[i], i);
  }
  // A closed port can still be counted, and zero shows that the readers emptied it.
  EXPECT_EQ(port_count(port), 0);
  EXPECT_EQ(delete_port(port), KX_OK);
}

TEST_F(PortTest, FindPortWorksOnAThreadTheLibraryDidNotMake) {
  kxPort port(1, "seen from afar");
  int32 found = -1;
  // The join comes straight after the start, so found is written before it is compared.
  std::thread([&] { found = find_port("seen from afar"); }).join();
  EXPECT_EQ(found, port.ID());
}

}  // namespace
