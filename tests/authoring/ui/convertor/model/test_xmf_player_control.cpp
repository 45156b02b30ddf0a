// The convertor's player control without a window: reports made on the
// player's thread reach the owner on the thread that runs the event loop,
// and none arrives once a stop, a new file or the control's end has made it
// stale. Runs on the toolkit's console application, so it also runs under
// ThreadSanitizer.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WaitUntil.h"
#include "convertor/model/XmfPlayerControl.h"
#include "convertor/model/XmfPlayerOwner.h"

namespace {

using namespace std::chrono_literals;

class RecordingOwner final : public XmfPlayerOwner {
 public:
  void ShowPosition(uint64_t positionMs) override {
    EXPECT_EQ(std::this_thread::get_id(), m_loopThread);
    positions.push_back(positionMs);
  }
  void OnPlayerEnded() override {
    EXPECT_EQ(std::this_thread::get_id(), m_loopThread);
    ++ends;
  }
  std::vector<uint64_t> positions;
  int ends = 0;

 private:
  std::thread::id m_loopThread = std::this_thread::get_id();
};

class PlayerControl : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("MELVANE_WAVE_OUTPUT", "silent", 1);
    wxApp::SetInstance(new wxAppConsole);
    int argc = 0;
    ASSERT_TRUE(wxEntryStart(argc, static_cast<wxChar**>(nullptr)));
  }
  static void TearDownTestSuite() { wxEntryCleanup(); }

  // A song of `notes` notes of half a second each.
  wxString Song(size_t notes) {
    fixtures::Part part{0, 0, {}, 96};
    for (size_t i = 0; i < notes; ++i) part.keys.push_back(uint8_t(60 + i % 12));
    fixtures::WriteFile(m_folder.File("song.mid"), fixtures::SongFile({part}));
    return wxString::FromUTF8(m_folder.File("song.mid"));
  }
  // Delivers what the player's thread queued, until `done` or `seconds`.
  static bool Pump(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      wxAppConsole::GetInstance()->ProcessPendingEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // Whether the player's thread has queued a report for the loop thread (the
  // control is the only handler that queues any).
  static bool ReportWaits() { return wxAppConsole::GetInstance()->HasPendingEvents(); }
  static bool AwaitReport() { return WaitUntil(ReportWaits, 5s); }

  TempFolder m_folder;
  RecordingOwner m_owner;
};

TEST_F(PlayerControl, PositionsReachTheOwnerOnTheLoopThreadInOrder) {
  XmfPlayerControl player(m_owner);
  ASSERT_EQ(player.SetFileName(Song(20)), melplayer::Result::kOk);
  EXPECT_EQ(player.GetDuration(), 10000);
  ASSERT_EQ(player.Play(), melplayer::Result::kOk);
  EXPECT_TRUE(player.IsPlaying());
  ASSERT_TRUE(Pump([&] { return m_owner.positions.size() >= 3; }, 5.0));
  EXPECT_TRUE(std::is_sorted(m_owner.positions.begin(), m_owner.positions.end()));
  EXPECT_EQ(m_owner.ends, 0);
}

TEST_F(PlayerControl, NothingArrivesAfterAStopOrANewFile) {
  XmfPlayerControl player(m_owner);
  ASSERT_EQ(player.SetFileName(Song(20)), melplayer::Result::kOk);
  player.Play();
  ASSERT_TRUE(Pump([&] { return !m_owner.positions.empty(); }, 5.0));
  // Reports the thread queued before the stop are dropped when delivered.
  ASSERT_TRUE(AwaitReport());
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
  const size_t seen = m_owner.positions.size();
  Pump([] { return false; }, 0.4);
  EXPECT_EQ(m_owner.positions.size(), seen);

  player.Play();
  ASSERT_TRUE(AwaitReport());
  ASSERT_EQ(player.SetFileName(Song(4)), melplayer::Result::kOk);
  EXPECT_FALSE(player.IsPlaying());
  Pump([] { return false; }, 0.4);
  EXPECT_EQ(m_owner.positions.size(), seen);
}

TEST_F(PlayerControl, TheEndIsReportedOnceAndStopsThePlayer) {
  XmfPlayerControl player(m_owner);
  ASSERT_EQ(player.SetFileName(Song(1)), melplayer::Result::kOk);
  player.Play();
  ASSERT_TRUE(Pump([&] { return m_owner.ends > 0; }, 10.0));
  EXPECT_FALSE(player.IsPlaying());
  Pump([] { return false; }, 0.3);
  EXPECT_EQ(m_owner.ends, 1);
}

TEST_F(PlayerControl, AnEndMadeBeforeANewPlayDoesNotEndIt) {
  XmfPlayerControl player(m_owner);
  ASSERT_EQ(player.SetFileName(Song(1)), melplayer::Result::kOk);
  player.Play();
  // The song ends on the player's thread, whose report is not delivered: the
  // position moves on, then goes back to the start at the end.
  ASSERT_TRUE(WaitUntil([&] { return player.Position() > 0; }, 5s));
  ASSERT_TRUE(WaitUntil([&] { return player.Position() == 0; }, 10s));
  ASSERT_TRUE(ReportWaits());
  ASSERT_EQ(player.Play(), melplayer::Result::kOk);
  Pump([] { return false; }, 0.2);
  EXPECT_EQ(m_owner.ends, 0);
  EXPECT_TRUE(player.IsPlaying());
}

TEST_F(PlayerControl, DestroyingThePlayingControlDeliversNothingMore) {
  {
    XmfPlayerControl player(m_owner);
    ASSERT_EQ(player.SetFileName(Song(20)), melplayer::Result::kOk);
    player.Play();
    ASSERT_TRUE(AwaitReport());
  }
  Pump([] { return false; }, 0.3);
  EXPECT_TRUE(m_owner.positions.empty());
}

TEST_F(PlayerControl, AFileThatIsNoSongIsRefused) {
  XmfPlayerControl player(m_owner);
  fixtures::WriteFile(m_folder.File("text.mid"), {'t', 'e', 'x', 't'});
  EXPECT_EQ(player.SetFileName(wxString::FromUTF8(m_folder.File("text.mid"))),
            melplayer::Result::kBadSong);
  EXPECT_EQ(player.Play(), melplayer::Result::kNoSong);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetDuration(), 0);
}

}  // namespace
