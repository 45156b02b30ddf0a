// The convertor's player: the play and stop buttons, the position display
// and slider following the song, dragging the slider while playing and while
// stopped, the end of a song, and the player living only while the panel is
// shown. The wave output is silent and paced in real time.
#include <wx/button.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "ConvertorBench.h"
#include "Screenshot.h"
#include "convertor/model/ConvertorRules.h"
#include "convertor/model/XmfPlayerControl.h"

namespace {

using Panel = XmfConvertorPanel;

// Drives the panel of ConvertorBench through its own buttons and slider. One slider step stands
// for 10 ms of the song: at 600 the display reads 00'06''0 and the player stands at 6000 ms. The
// player is asked for anew on each use, because it is null while the panel is hidden.
class ConvertorPlayer : public ConvertorBench {
 protected:
  // One row with `song` and, converted from it, its XMF file.
  void AddConvertedSong(const std::string& song, size_t notes) {
    Write(song, Song(notes));
    m_panel->AddFiles(wxFileName(Path(song)));
    // The row just added is the last one, index count - 1, and Convert works on the selection.
    // After a second song, row 1 is the one left selected.
    SelectRows(m_panel->FileList(), {m_panel->FileList()->GetItemCount() - 1});
    m_prompts.Answer(wxOK);  // no DLS
    Click(Button(Panel::ID_CONVERT));
    // ASSERT_TRUE returns from the function it stands in, so this helper must stay void, and a
    // failure ends the helper but not the test that called it.
    ASSERT_TRUE(m_panel->Entries().back().HasXmf());
  }
  wxString Display() const { return m_panel->PositionDisplay()->GetLabel(); }
  wxString Label(int id) const { return Button(id)->GetLabel(); }
  XmfPlayerControl* Player() const { return m_panel->Player(); }
  void Slide(wxEventType type, int value) {
    // SetValue sends no scroll event by itself, so one is built by hand with the same value.
    // ProcessEvent runs the handler before it returns, which lets a test check the result on its
    // next line.
    m_panel->PositionSlider()->SetValue(value);
    wxScrollEvent event(type, Panel::ID_POSITION_SLIDER, value, wxHORIZONTAL);
    event.SetEventObject(m_panel->PositionSlider());
    m_panel->PositionSlider()->GetEventHandler()->ProcessEvent(event);
  }
  bool PlaysPast(uint64_t positionMs) {
    return WaitFor([&] { return Player()->IsPlaying() && Player()->Position() > positionMs; });
  }
};

TEST_F(ConvertorPlayer, TheDisplayReadsMinutesSecondsAndTenthsUpToAnHour) {
  // 125300 ms is 2 minutes (120000), 5 seconds (5000) and 300 ms, hence the 3. At 3599999 ms the
  // tenths are cut off at 9 and not rounded up. 3600000 ms, one more, no longer reads as a time
  // and gives the fixed text.
  m_panel->ShowPosition(125300);
  EXPECT_EQ(Display(), "02'05''3");
  m_panel->ShowPosition(3599999);
  EXPECT_EQ(Display(), "59'59''9");
  m_panel->ShowPosition(3600000);
  EXPECT_EQ(Display(), "99'99''999");
}

TEST_F(ConvertorPlayer, PlaySmfPlaysAndFollowsThePositionAndStopSmfStops) {
  AddConvertedSong("song.mid", 20);
  Click(Button(Panel::ID_PLAY_SMF));
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Stop SMF");
  EXPECT_EQ(Label(Panel::ID_PLAY_XMF), "Play XMF");
  ASSERT_TRUE(Player()->IsPlaying());
  // 20 notes last 10000 ms, so the stop further down comes from the button and not from the end of
  // the song.
  EXPECT_EQ(Player()->GetDuration(), 10000);
  ASSERT_TRUE(WaitFor([&] { return m_panel->PositionSlider()->GetValue() > 0; }));
  EXPECT_NE(Display(), kPositionResetText);

  SaveScreenshot(m_frame, "convertor_panel_playing");
  Click(Button(Panel::ID_PLAY_SMF));
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
  EXPECT_EQ(Display(), kPositionResetText);
  EXPECT_EQ(m_panel->PositionSlider()->GetValue(), 0);
  Settle(0.3);  // a report queued before the stop changes nothing
  EXPECT_EQ(Display(), kPositionResetText);
}

TEST_F(ConvertorPlayer, PlayXmfWhileTheSongPlaysSwitchesToTheXmfFile) {
  AddConvertedSong("song.mid", 20);
  Click(Button(Panel::ID_PLAY_SMF));
  Click(Button(Panel::ID_PLAY_XMF));
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
  EXPECT_EQ(Label(Panel::ID_PLAY_XMF), "Stop XMF");
  EXPECT_TRUE(Player()->IsPlaying());
  ASSERT_TRUE(PlaysPast(0));

  Click(Button(Panel::ID_PLAY_XMF));
  EXPECT_EQ(Label(Panel::ID_PLAY_XMF), "Play XMF");
  EXPECT_FALSE(Player()->IsPlaying());
}

TEST_F(ConvertorPlayer, DraggingDuringPlaybackStopsFollowsTheSliderAndResumesThere) {
  AddConvertedSong("song.mid", 20);
  Click(Button(Panel::ID_PLAY_SMF));
  // Gives the player time to send position reports before the drag; those are the late ones that
  // must not move the display afterwards.
  ASSERT_TRUE(PlaysPast(200));

  Slide(wxEVT_SCROLL_THUMBTRACK, 400);
  Slide(wxEVT_SCROLL_THUMBTRACK, 600);
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Display(), "00'06''0");
  Settle(0.3);  // reports made before the drag do not move the display
  EXPECT_EQ(Display(), "00'06''0");
  EXPECT_EQ(m_panel->PositionSlider()->GetValue(), 600);

  // The end of a drag arrives as a release followed by a change. The song has to resume at 600 *
  // 10 = 6000 ms and still be playing after the second event.
  Slide(wxEVT_SCROLL_THUMBRELEASE, 600);
  Slide(wxEVT_SCROLL_CHANGED, 600);
  EXPECT_TRUE(Player()->IsPlaying());
  EXPECT_GE(Player()->Position(), 6000u);
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Stop SMF");
  // Comparing the texts works because the digits have a fixed width: 00'06''1 sorts after
  // 00'06''0.
  ASSERT_TRUE(WaitFor([&] { return Display() > "00'06''0"; }));
  EXPECT_GE(m_panel->PositionSlider()->GetValue(), 600);
}

TEST_F(ConvertorPlayer, DraggingWhileStoppedSeeksWithoutPlaying) {
  AddConvertedSong("song.mid", 20);
  Click(Button(Panel::ID_PLAY_SMF));
  Click(Button(Panel::ID_PLAY_SMF));  // stop
  ASSERT_FALSE(Player()->IsPlaying());

  Slide(wxEVT_SCROLL_THUMBTRACK, 250);
  EXPECT_EQ(Display(), "00'02''5");
  Slide(wxEVT_SCROLL_CHANGED, 250);
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Player()->Position(), 2500u);
  Settle(0.2);
  EXPECT_FALSE(Player()->IsPlaying());
}

TEST_F(ConvertorPlayer, TheEndOfTheSongResetsButtonsDisplayAndSlider) {
  AddConvertedSong("short.mid", 1);
  Click(Button(Panel::ID_PLAY_SMF));
  ASSERT_TRUE(Player()->IsPlaying());
  // The label shows that the panel has dealt with the end of the song, so the display and slider
  // are checked after it. The 10 seconds are a limit, not the length of the song.
  ASSERT_TRUE(WaitFor([&] { return Label(Panel::ID_PLAY_SMF) == "Play SMF"; }, 10.0));
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Display(), kPositionResetText);
  EXPECT_EQ(m_panel->PositionSlider()->GetValue(), 0);
  // It plays again from the start.
  Click(Button(Panel::ID_PLAY_SMF));
  EXPECT_TRUE(Player()->IsPlaying());
  EXPECT_LT(Player()->Position(), 400u);
}

TEST_F(ConvertorPlayer, AFileThatVanishedPlaysNothingAndKeepsTheLabels) {
  AddConvertedSong("song.mid", 4);
  wxRemoveFile(Path("song.mid"));
  Click(Button(Panel::ID_PLAY_SMF));
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
  EXPECT_FALSE(Player()->IsPlaying());
}

TEST_F(ConvertorPlayer, AFileThatIsNoSongIsReportedInTheLog) {
  AddConvertedSong("song.mid", 4);
  Write("song.mid", {'n', 'o', ' ', 's', 'o', 'n', 'g'});
  Click(Button(Panel::ID_PLAY_SMF));
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
  EXPECT_NE(LogText().Find("Can not play song.mid: "), wxNOT_FOUND);
}

TEST_F(ConvertorPlayer, ASelectionChangeStopsThePlayback) {
  AddConvertedSong("one.mid", 20);
  AddConvertedSong("two.mid", 20);
  // Adding two.mid left its row selected, so row 0 has to be selected again before playing.
  SelectRows(m_panel->FileList(), {0});
  Click(Button(Panel::ID_PLAY_SMF));
  ASSERT_TRUE(Player()->IsPlaying());
  SelectRows(m_panel->FileList(), {1});
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
  SelectRows(m_panel->FileList(), {0, 1});
  EXPECT_FALSE(Button(Panel::ID_PLAY_SMF)->IsEnabled());
}

TEST_F(ConvertorPlayer, HidingThePanelStopsAndDropsThePlayer) {
  AddConvertedSong("song.mid", 20);
  Click(Button(Panel::ID_PLAY_SMF));
  ASSERT_TRUE(PlaysPast(100));
  m_panel->Hide();
  EXPECT_EQ(Player(), nullptr);
  // Lets reports queued by the dropped player arrive; they must leave the reset display alone.
  Settle(0.3);
  m_panel->Show();
  ASSERT_NE(Player(), nullptr);
  EXPECT_FALSE(Player()->IsPlaying());
  EXPECT_EQ(Display(), kPositionResetText);
  EXPECT_EQ(Label(Panel::ID_PLAY_SMF), "Play SMF");
}

}  // namespace
