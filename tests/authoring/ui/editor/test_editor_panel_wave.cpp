// The editor pane's wave page: the selection made with the mouse, the eight
// wave commands on a small wave whose result is known sample by sample,
// and, through the real synthesizer host and the recording wave device,
// the on-screen keyboard's notes and the playback of a long wave.
#include <gtest/gtest.h>
#include <sonakit/cDlsWav.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "DocumentFixture.h"
#include "EditorPaneHarness.h"
#include "Screenshot.h"
#include "ShownMenuEntry.h"
#include "controls/KeyboardEvent.h"
#include "controls/WaveEvent.h"
#include "editor/CommandTable.h"
#include "editor/model/TeskLimits.h"
#include "synth/SynthesizerLibrary.h"

namespace {

using pane_harness::EnvironmentValue;
using pane_harness::Heard;

constexpr int kSmallFrames = 20;

// Frame i of the small wave holds (i + 1) x 100.
std::vector<int16_t> SmallWave() {
  std::vector<int16_t> samples;
  for (int i = 0; i < kSmallFrames; ++i) samples.push_back(static_cast<int16_t>((i + 1) * 100));
  return samples;
}

// Wave 0: the small 16-bit wave; wave 1: an 8-bit wave; instrument 0 has
// one region on wave 0.
std::vector<uint8_t> SmallWaveImage() {
  auto collection = dls_fixtures::NewCollection();
  dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(SmallWave()));
  dls_fixtures::AddWave(collection.get(), std::vector<uint8_t>(50, 128), 8);
  dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
  return dls_fixtures::ImageOf(collection.get());
}

class WavePage : public pane_harness::EditorPaneHarness {
 protected:
  void SetUp() override {
    EditorPaneHarness::SetUp();
    Open(SmallWaveImage());
    ShowFrame();
    SelectWave(0);
    TakeHeard();
  }
  void Select(int firstFrame, int endFrame) {
    DragAcrossView(XOfFrame(firstFrame), XOfFrame(endFrame));
  }
  wxString SelectionLine() { return Get<wxStaticText>(kSelectionText)->GetLabel(); }
  bool Looped(int wave) {
    int unused = 0;
    return Document().GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOPED, &unused);
  }
  LoopPoints Loop(int wave) {
    LoopPoints loop{-1, -1};
    Document().GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_START, &loop.start);
    Document().GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &loop.length);
    return loop;
  }
};

// The pop-up's entries show their rows' labels and no key, in the
// toolkit's own widgets too.
TEST_F(WavePage, TheWaveViewsMenuShowsItsCommandsLabelsAndNothingElse) {
  const auto rowOf = [](int paneId) -> const CommandRow* {
    for (const CommandRow& row : EditorCommandRows()) {
      if (row.paneId == paneId) return &row;
    }
    return nullptr;
  };
  for (const wxMenuItem* item : pane_->WaveMenu()->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    SCOPED_TRACE(item->GetItemLabel().ToStdString());
    EXPECT_FALSE(item->GetId() >= wxID_LOWEST && item->GetId() <= wxID_HIGHEST) << "a stock id";
    const CommandRow* row = rowOf(item->GetId());
    ASSERT_NE(row, nullptr);
    const shown_menu::Entry shown = shown_menu::Shown(*item);
    EXPECT_EQ(shown.label, PaneLabel(*row).ToStdString());
    EXPECT_EQ(shown.key, "");
    EXPECT_FALSE(shown.stockIcon);
  }
}

TEST_F(WavePage, ADraggedSelectionIsShownAndEnablesSetLoopAndCut) {
  wxMenu* menu = pane_->WaveMenu();
  EXPECT_FALSE(pane_->HasWaveSelection());
  EXPECT_FALSE(menu->IsEnabled(kCutId));
  const int refreshes = services_.menuRefreshes;
  Select(5, 10);
  EXPECT_EQ(View()->GetSelectionStart(), 5);
  EXPECT_EQ(View()->GetSelectionEnd(), 10);
  EXPECT_EQ(SelectionLine(), "Selection : 5 to 9 (5)");
  EXPECT_TRUE(pane_->HasWaveSelection());
  EXPECT_TRUE(menu->IsEnabled(kSetLoopId));
  EXPECT_TRUE(menu->IsEnabled(kCutId));
  EXPECT_GT(services_.menuRefreshes, refreshes) << "the frame refreshes its Effect menu";
  const wxRect line = Get<wxStaticText>(kSelectionText)->GetRect();
  EXPECT_EQ(line.GetRight() + 1, View()->GetSize().x - pane_->Scale().X(5));
}

TEST_F(WavePage, ASelectionDraggedPastTheRightEdgeEndsAtTheWavesEnd) {
  DragAcrossView(XOfFrame(15), View()->GetSize().x + 40);
  EXPECT_EQ(View()->GetSelectionEnd(), kSmallFrames);
  EXPECT_EQ(SelectionLine(), "Selection : 15 to 19 (5)");
  MenuCommand(kSetLoopId);
  EXPECT_TRUE(Looped(0));
  EXPECT_EQ(Loop(0), (LoopPoints{15, 5})) << "the loop ends on the last frame";
  EXPECT_EQ(View()->GetLoopEnd(), 19);
}

TEST_F(WavePage, SetLoopTakesTheSelectionsEndFrameAndRemovesTheLoopWithoutOne) {
  Select(5, 10);
  MenuCommand(kSetLoopId);
  EXPECT_EQ(Loop(0), (LoopPoints{5, 6}));
  EXPECT_EQ(View()->GetLoopStart(), 5);
  EXPECT_EQ(View()->GetLoopEnd(), 10);
  EXPECT_TRUE(pane_->HasWaveSelection()) << "the selection stays";
  Mouse(wxEVT_LEFT_DOWN, XOfFrame(2), true);
  Mouse(wxEVT_LEFT_UP, XOfFrame(2), false);
  ASSERT_FALSE(pane_->HasWaveSelection()) << "a click clears it";
  EXPECT_EQ(SelectionLine(), "");
  wxCommandEvent fromTheFrame(wxEVT_MENU, kSetLoopId);
  pane_->OnSetLoop(fromTheFrame);
  EXPECT_FALSE(Looped(0));
  EXPECT_EQ(View()->GetLoopStart(), -1);
}

// ---- The range commands ----

struct EditCase {
  std::string name;
  int command;
  int first, end;  // the selection, end excluded
  std::function<std::vector<int16_t>(std::vector<int16_t>)> expected;
};
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

std::vector<int16_t> Apply(std::vector<int16_t> samples, int first, int last,
                           const std::function<int16_t(int16_t, int, int)>& map) {
  const int count = last - first + 1;
  for (int i = 0; i < count; ++i) {
    auto& sample = samples[static_cast<size_t>(first + i)];
    sample = map(sample, i, count);
  }
  return samples;
}

std::vector<EditCase> EditCases() {
  auto normalize = [](int first, int last) {
    return [=](std::vector<int16_t> s) {
      const int peak = s[static_cast<size_t>(last)];
      return Apply(s, first, last,
                   [peak](int16_t v, int, int) { return static_cast<int16_t>(v * 32767 / peak); });
    };
  };
  auto fadeIn = [](int first, int last) {
    return [=](std::vector<int16_t> s) {
      return Apply(s, first, last, [](int16_t v, int i, int n) {
        return static_cast<int16_t>(static_cast<double>(v) * i / (n - 1));
      });
    };
  };
  return {
      {"CutMiddle", kCutId, 5, 10,
       [](std::vector<int16_t> s) {
         s.erase(s.begin() + 5, s.begin() + 10);
         return s;
       }},
      {"CutToTheEnd", kCutId, 15, 20,
       [](std::vector<int16_t> s) {
         s.resize(15);
         return s;
       }},
      {"NormalizeMiddle", kNormalizeId, 5, 10, normalize(5, 9)},
      {"NormalizeToTheEnd", kNormalizeId, 15, 20, normalize(15, 19)},
      {"ReverseMiddle", kReverseId, 5, 10,
       [](std::vector<int16_t> s) {
         std::reverse(s.begin() + 5, s.begin() + 10);
         return s;
       }},
      {"FadeInMiddle", kFadeInId, 5, 10, fadeIn(5, 9)},
      {"FadeOutToTheEnd", kFadeOutId, 15, 20,
       [](std::vector<int16_t> s) {
         return Apply(s, 15, 19, [](int16_t v, int i, int n) {
           return static_cast<int16_t>(static_cast<double>(v) * (n - 1 - i) / (n - 1));
         });
       }},
      {"MuteMiddle", kMuteId, 5, 10,
       [](std::vector<int16_t> s) {
         return Apply(s, 5, 9, [](int16_t, int, int) { return int16_t{0}; });
       }},
      {"ReverseWholeWithoutSelection", kReverseId, -1, -1,
       [](std::vector<int16_t> s) {
         std::reverse(s.begin(), s.end());
         return s;
       }},
  };
}

class WaveEdits : public WavePage, public testing::WithParamInterface<EditCase> {};

TEST_P(WaveEdits, ChangeExactlyTheSelectedFrames) {
  const EditCase& c = GetParam();
  if (c.first >= 0) {
    const int endX = c.end == kSmallFrames ? View()->GetSize().x + 40 : XOfFrame(c.end);
    DragAcrossView(XOfFrame(c.first), endX);
    ASSERT_EQ(View()->GetSelectionEnd(), c.end);
  }
  MenuCommand(c.command);
  const std::vector<int16_t> expected = c.expected(SmallWave());
  EXPECT_EQ(WaveSamples(0), expected);
  EXPECT_EQ(View()->Model().FrameCount(), static_cast<int>(expected.size())) << "shown again";
  EXPECT_TRUE(Document().IsModified());
  const std::vector<Heard> heard = TakeHeard();
  if (c.command == kCutId) {
    EXPECT_EQ(heard, (std::vector<Heard>{{VM_WAVE_CHANGED, {0, 0}}}));
    EXPECT_FALSE(pane_->HasWaveSelection()) << "the cut selection goes";
  } else {
    EXPECT_TRUE(heard.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, WaveEdits, testing::ValuesIn(EditCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(WavePage, CutNeverRemovesEverySample) {
  Mouse(wxEVT_LEFT_DCLICK, XOfFrame(3), false);
  ASSERT_EQ(View()->GetSelectionEnd(), kSmallFrames);
  MenuCommand(kCutId);
  ASSERT_EQ(prompts_.Questions().size(), 1u);
  EXPECT_EQ(prompts_.Questions()[0].message, "Could not cut all the samples");
  EXPECT_EQ(prompts_.Questions()[0].caption, "Wave Cut Warning");
  EXPECT_EQ(WaveSamples(0), SmallWave());
  EXPECT_FALSE(Document().IsModified());
}

TEST_F(WavePage, CuttingFixesTheLoopShown) {
  Select(12, 16);
  MenuCommand(kSetLoopId);  // loop 12..16
  Select(2, 7);
  MenuCommand(kCutId);
  EXPECT_EQ(Loop(0), (LoopPoints{7, 5}));
  EXPECT_EQ(View()->GetLoopStart(), 7);
  EXPECT_EQ(View()->GetLoopEnd(), 11);
  EXPECT_EQ(Get<wxTextCtrl>(kLoopStartField)->GetValue(), "7");
}

TEST_F(WavePage, SixteenToEightBitsIsOfferedFor16BitWavesOnly) {
  wxMenu* menu = pane_->WaveMenu();
  EXPECT_TRUE(menu->IsEnabled(kSixteenToEightBitsId));
  MenuCommand(kSixteenToEightBitsId);
  EXPECT_EQ(Document().GetTree()->waves[0].bitsPerSample, 8);
  EXPECT_EQ(View()->Model().BitsPerSample(), 8);
  EXPECT_FALSE(menu->IsEnabled(kSixteenToEightBitsId));
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_EDIT_STATE_CHANGED, {}}}));
  SelectWave(1);
  EXPECT_FALSE(menu->IsEnabled(kSixteenToEightBitsId));
}

TEST_F(WavePage, TheInformationLineDescribesTheWave) {
  EXPECT_EQ(Get<wxStaticText>(kWaveInfoText)->GetLabel(),
            "Wave 0 : 44100 Hz - 16 Bits - 20 Samples - Mono - 40 Bytes (0.04 Kb)");
  SelectWave(1);
  EXPECT_EQ(Get<wxStaticText>(kWaveInfoText)->GetLabel(),
            "Wave 1 : 44100 Hz - 8 Bits - 50 Samples - Mono - 50 Bytes (0.05 Kb)");
}

TEST_F(WavePage, DraggedLoopMarkersAreStored) {
  Select(5, 15);
  MenuCommand(kSetLoopId);  // loop 5..15
  WaveEvent start(kWaveViewId, 2, 3);
  Deliver(start);
  EXPECT_EQ(Loop(0), (LoopPoints{3, 13}));
  WaveEvent end(kWaveViewId, 3, 18);
  Deliver(end);
  EXPECT_EQ(Loop(0), (LoopPoints{3, 16}));
  EXPECT_EQ(Get<wxTextCtrl>(kLoopEndField)->GetValue(), "18");
}

// The wave page with a selection and loop markers, for a person to look at.
TEST_F(WavePage, Screenshot) {
  Open(dls_fixtures::FixtureCollectionImage());
  ShowFrame();
  SelectWave(1);  // looped 20 for 40
  DragAcrossView(XOfFrame(65), XOfFrame(85));
  EXPECT_EQ(SelectionLine(), "Selection : 65 to 84 (20)");
  EXPECT_EQ(View()->GetLoopStart(), 20);
  EXPECT_EQ(View()->GetLoopEnd(), 59);
  EXPECT_FALSE(SaveScreenshot(frame_, "editor_wave_page_selection").empty());
}

// ---- Sound: the real synthesizer host and the recording wave device ----

void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// One instrument over every key on wave 0: a sine of 100 samples (441 Hz at
// 44100 Hz) at unity note 60, `samples` long, looped over its last period
// when short.
std::vector<uint8_t> ToneImage(int samples, bool looped) {
  auto collection = dls_fixtures::NewCollection();
  cDlsList* wave = dls_fixtures::AddWave(collection.get(),
                                         dls_fixtures::Bytes16(dls_fixtures::Sine(100, samples)));
  EXPECT_TRUE(cDlsWav_SetOrigin(wave, 60));
  if (looped) {
    EXPECT_TRUE(cDlsWav_SetLoopType(wave, 0));
    EXPECT_TRUE(cDlsWav_SetLoopStart(wave, static_cast<u32>(samples - 100)));
    EXPECT_TRUE(cDlsWav_SetLoopLenght(wave, 100));
  }
  dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
  return dls_fixtures::ImageOf(collection.get());
}

class PaneSound : public pane_harness::EditorPaneHarness {
 protected:
  PaneSound() : device_("MELVANE_WAVE_OUTPUT", "record:" + recorded_) {}
  void TearDown() override {
    if (Synthesizer() != nullptr) Synthesizer()->Unload();
    EditorPaneHarness::TearDown();
  }
  SynthesizerLibrary* Synthesizer() { return wxGetApp().GetSynthesizer(); }
  dls_fixtures::Recording Recorded() { return dls_fixtures::ReadRecording(recorded_); }

  TempFolder recordings_;
  std::string recorded_ = recordings_.File("played.wav");
  EnvironmentValue device_;
};

// The region's wave setting is edited through the pane (root key 62, fine
// tune -0.30 semitones), which hands the region to the synthesizer; key 69
// then sounds 7 semitones above the root, 30 cents flat:
// 441 Hz x 2^((700 - 30) / 1200).
TEST_F(PaneSound, AKeyOfTheKeyboardSoundsAtThePitchOfTheRegionsRootAndTuning) {
  ASSERT_TRUE(Synthesizer()->Load()) << "Keltone beside the test program";
  ASSERT_TRUE(Synthesizer()->IsLoaded());
  Open(ToneImage(1000, true));
  SelectRegion(0, 0);
  Press(kWaveModeButton);
  ASSERT_FALSE(pane_->IsParamMode());
  Choose(kRootChoice, 62);
  Type(kFineField, "-0.30");
  int cents = 0;
  Document().GetWaveParam(0, 0, DlsDocument::WAVE_SETTING_FINE_TUNE, &cents);
  ASSERT_EQ(cents, -30);
  KeyboardEvent pressed(kKeyboardId, KeyboardEvent::kNoteOn, 69);
  Deliver(pressed);
  EXPECT_EQ(Get<wxStaticText>(kKeyText)->GetLabel(), "69");
  Sleep(400);
  KeyboardEvent released(kKeyboardId, KeyboardEvent::kNoteOff, 69);
  Deliver(released);
  Synthesizer()->Unload();
  const double expected = 441.0 * std::pow(2.0, (700.0 - 30.0) / 1200.0);
  const double heard = dls_fixtures::ToneFrequency(Recorded());
  ASSERT_GT(heard, 0) << "a tone was recorded";
  EXPECT_NEAR(1200 * std::log2(heard / expected), 0.0, 5.0) << heard << " Hz";
}

TEST_F(PaneSound, AKeyNoRegionCoversSendsNothingAndSelectsNothing) {
  ASSERT_TRUE(Synthesizer()->Load());
  auto collection = dls_fixtures::NewCollection();
  dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(100, 1000)));
  dls_fixtures::AddInstrument(collection.get(), {{0, 40, 0}, {50, 60, 0}, {55, 70, 0}});
  Open(dls_fixtures::ImageOf(collection.get()));
  SelectRegion(0, 0);
  TakeHeard();
  KeyboardEvent uncovered(kKeyboardId, KeyboardEvent::kNoteOn, 45);
  Deliver(uncovered);
  EXPECT_TRUE(TakeHeard().empty());
  EXPECT_EQ(Get<wxStaticText>(kKeyText)->GetLabel(), "---");
  KeyboardEvent layered(kKeyboardId, KeyboardEvent::kNoteOn, 57);
  Deliver(layered);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_SELECT_REGION, {0, 0, 2}}}))
      << "the later of two regions";
}

// A wave longer than the handset player takes plays from memory through the
// sound player, sample for sample.
TEST_F(PaneSound, PlayOfALongWaveRecordsItsSamplesThroughTheSoundPlayer) {
  const int frames = TeskWaveFrameLimit + 3626;  // 20000
  Open(ToneImage(frames, false));
  SelectWave(0);
  ASSERT_TRUE(Get<wxWindow>(kPlayButton)->IsEnabled());
  Press(kPlayButton);
  EXPECT_TRUE(pane_->IsPlaying());
  Sleep(700);
  Press(kStopButton);
  EXPECT_FALSE(pane_->IsPlaying());
  const dls_fixtures::Recording recording = Recorded();
  ASSERT_EQ(recording.channels, 1);
  ASSERT_GE(recording.samples.size(), static_cast<size_t>(frames));
  const std::vector<int16_t> wave = dls_fixtures::Sine(100, frames);
  for (size_t i = 0; i < static_cast<size_t>(frames); ++i) {
    ASSERT_EQ(recording.samples[i], wave[i]) << "frame " << i;
  }
}

// The span of the recording's first channel that sounds: from the first
// to the last frame louder than `threshold`, in seconds.
double SoundingSeconds(const dls_fixtures::Recording& recording, int threshold = 500) {
  const size_t channels = static_cast<size_t>(std::max(recording.channels, 1));
  const size_t frames = recording.samples.size() / channels;
  size_t first = frames;
  size_t last = 0;
  for (size_t frame = 0; frame < frames; ++frame) {
    if (std::abs(recording.samples[frame * channels]) <= threshold) continue;
    first = std::min(first, frame);
    last = frame;
  }
  return first < frames ? static_cast<double>(last + 1 - first) / recording.rate : 0.0;
}

// 16000 frames at 22050 Hz at unity note 60: 0.726 s of a 441 Hz sine,
// looped over its last 100 frames when `looped`.
std::vector<uint8_t> HalfRateToneImage(bool looped) {
  auto collection = dls_fixtures::NewCollection();
  cDlsList* wave = dls_fixtures::AddWave(
      collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(50, 16000)), 16, 22050);
  EXPECT_TRUE(cDlsWav_SetOrigin(wave, 60));
  if (looped) {
    EXPECT_TRUE(cDlsWav_SetLoopType(wave, 0));
    EXPECT_TRUE(cDlsWav_SetLoopStart(wave, 15900));
    EXPECT_TRUE(cDlsWav_SetLoopLenght(wave, 100));
  }
  dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
  return dls_fixtures::ImageOf(collection.get());
}

class WavePlayedOnce : public PaneSound, public testing::WithParamInterface<bool> {};

// Without Loop Mode, Play sounds the whole wave once, at its own rate, and
// stops by itself; a loop stored with the wave changes nothing of that.
TEST_P(WavePlayedOnce, PlayWithoutLoopModeSoundsTheWholeWaveThenSilence) {
  ASSERT_TRUE(Synthesizer()->Load()) << "Keltone beside the test program";
  Open(HalfRateToneImage(GetParam()));
  SelectWave(0);
  ASSERT_FALSE(Get<wxCheckBox>(kLoopModeCheck)->GetValue());
  Press(kPlayButton);
  Sleep(1300);
  Synthesizer()->Unload();
  const dls_fixtures::Recording recording = Recorded();
  ASSERT_GT(recording.rate, 0) << "a recording was made";
  const double seconds = SoundingSeconds(recording);
  EXPECT_NEAR(seconds, 16000.0 / 22050.0, 0.03) << "then silence";
  EXPECT_NEAR(dls_fixtures::ToneFrequency(recording), 441.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(StoredLoop, WavePlayedOnce, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Looped" : "Unlooped";
                         });

}  // namespace
