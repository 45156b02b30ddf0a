// The synthesizer object and its engine adapter against a fake engine that
// records every call: opening, version choice, MIDI dispatch and bank codes,
// DLS hand-over, and the render thread's start, stop and output.
#include <gtest/gtest.h>

#include "DlsBuilder.h"
#include "HostSynthesizer.h"
#include "KeltoneTestSupport.h"

using dlstest::Bytes;
using dlstest::Chunk;
using dlstest::List;
using dlstest::Put32;
using keltone::HostSynthesizer;
using keltone::SynthEngine;
using keltone_test::CallsAfter;
using keltone_test::FakeEngineTest;
using keltone_test::Logged;
using keltone_test::WaitFor;
using Calls = std::vector<std::string>;

namespace {

// A collection whose instruments have the given (bank MSB, LSB, program).
Bytes CollectionOf(const std::vector<std::array<uint32_t, 3>>& instruments) {
  std::vector<Bytes> lists;
  for (const auto& [msb, lsb, program] : instruments) {
    Bytes header;
    Put32(header, 0);
    Put32(header, msb << 8 | lsb);
    Put32(header, program);
    lists.push_back(List("ins ", {Chunk("insh", header)}));
  }
  return dlstest::Riff({List("lins", lists), List("wvpl", {})});
}

// The full trace of a plain Open: the class is created, the engine reset, and bank code 0 set on
// all 16 channels. It is compared exactly, so an extra call fails the test.
Calls OpeningCalls(const std::string& classId) {
  Calls calls = {"Create(" + classId + ")", "Reset"};
  for (int channel = 0; channel < 16; ++channel) {
    calls.push_back("SetBank(" + std::to_string(channel) + ",0)");
  }
  return calls;
}

Calls WithoutRender(Calls calls) {
  // When the first block is rendered depends on the thread, so its entry can stand anywhere among
  // the MIDI calls; taking it out makes traces comparable.
  std::erase_if(calls, [](const std::string& call) { return call.rfind("Render", 0) == 0; });
  return calls;
}

}  // namespace

// Drives one synthesizer against the fake engine. synth_ belongs to the derived class, so it is
// destroyed before the base's environment variables and folder.
class EngineAdapter : public FakeEngineTest {
 protected:
  // Opens with `image` loaded, starts, sends with `send`, and stops once all
  // it sent reached the engine; gives the engine calls that were made.
  Calls PlayWith(const Bytes& image, const std::function<void()>& send, const std::string& name) {
    // LoadDls renumbers instrument headers in place, while the caller's image is const and shared
    // between cases.
    Bytes copy = image;
    EXPECT_TRUE(synth_.Open());
    EXPECT_TRUE(synth_.LoadDls(copy.data(), static_cast<unsigned>(copy.size())));
    EXPECT_TRUE(synth_.Start());
    send();
    // A marker after the messages shows they were all applied.
    const uint32_t marker = 0x8F7F0000;
    // 0x8F7F0000 is a note off on channel 15, key 127, which no case uses itself. Since order is
    // kept, its arrival means everything before it has been handled.
    synth_.SendMidiMessages(&marker, 1);
    EXPECT_TRUE(WaitFor([] { return Logged("NoteOff(15,127)"); })) << name;
    synth_.Stop();
    // Read after Stop, when the render thread adds no more entries, and before Close, which would
    // add Destroyed. What follows the load entry is the messages' calls, with the marker last.
    Calls calls = WithoutRender(CallsAfter("LoadDls(" + std::to_string(copy.size()) + ")"));
    EXPECT_FALSE(calls.empty());
    if (!calls.empty()) calls.pop_back();
    synth_.Close();
    return calls;
  }

  Calls Play(const Bytes& image, const std::vector<uint32_t>& words, const std::string& name) {
    return PlayWith(
        image, [&] { synth_.SendMidiMessages(words.data(), static_cast<unsigned>(words.size())); },
        name);
  }

  HostSynthesizer synth_;
};

TEST_F(EngineAdapter, OpenSetsUpTheEngineAndCloseReleasesIt) {
  ASSERT_TRUE(synth_.Open());
  EXPECT_EQ(fake_engine::Calls(), OpeningCalls("EAA28F32"));
  EXPECT_EQ(synth_.engine()->state(), SynthEngine::kCreated);
  synth_.Close();
  EXPECT_EQ(synth_.engine(), nullptr);
  EXPECT_EQ(fake_engine::LiveObjects(), 0);
  EXPECT_EQ(fake_engine::Calls().back(), "Destroyed");
  synth_.Close();  // nothing left to close
  // Open on an open synthesizer replaces the engine.
  ASSERT_TRUE(synth_.Open());
  ASSERT_TRUE(synth_.Open());
  EXPECT_EQ(fake_engine::LiveObjects(), 1);
}

TEST_F(EngineAdapter, VersionChoosesTheEngineClassForTheNextOpen) {
  struct Case {
    short major, minor;
    bool accepted;
    const char* created;  // the class the next Open creates
  };
  // The rows build on each other: a refused version keeps the class of the row before, so 4.2
  // still creates the class of 4.1, and 5.0 that of 4.4. Reordering them changes what is expected.
  const Case cases[] = {{2, 0, true, "8A606DC1"},  {3, 0, true, "8203EB38"},
                        {4, 0, true, "FFAA7C37"},  {4, 1, true, "B108E529"},
                        {4, 2, false, "B108E529"}, {4, 4, true, "EAA28F32"},
                        {5, 0, false, "EAA28F32"}};
  for (const Case& c : cases) {
    fake_engine::Reset();
    EXPECT_EQ(synth_.SetVersion(c.major, c.minor), c.accepted) << c.major << "." << c.minor;
    ASSERT_TRUE(synth_.Open());
    EXPECT_EQ(fake_engine::Calls().front(), std::string("Create(") + c.created + ")")
        << c.major << "." << c.minor;
    synth_.Close();
  }
}

TEST_F(EngineAdapter, EngineWithoutChannelInterfaceDoesNotOpen) {
  // The engine copies its options when it is made, so they are set before Open. It then answers
  // E_NOINTERFACE for the channel interface, and Open has to let go of the engine it already made.
  fake_engine::Reset({.channel = false});
  EXPECT_FALSE(synth_.Open());
  EXPECT_EQ(synth_.engine(), nullptr);
  EXPECT_EQ(fake_engine::LiveObjects(), 0);
  // Every operation that needs an engine refuses.
  const uint32_t note = 0x903C4000;
  Bytes image = CollectionOf({});
  EXPECT_FALSE(synth_.Start());
  EXPECT_FALSE(synth_.LoadDls(image.data(), static_cast<unsigned>(image.size())));
  EXPECT_FALSE(synth_.SetControlValue(1));
  EXPECT_EQ(synth_.SendMidiMessages(&note, 1), 0);
  synth_.Stop();
}

TEST_F(EngineAdapter, ControlValueRangeAndInterface) {
  EXPECT_FALSE(synth_.SetControlValue(1)) << "no engine";
  ASSERT_TRUE(synth_.Open());
  for (short value : {short{-1}, short{8}}) EXPECT_FALSE(synth_.SetControlValue(value)) << value;
  for (short value : {short{0}, short{7}}) {
    EXPECT_TRUE(synth_.SetControlValue(value));
    EXPECT_TRUE(Logged("SetValue(" + std::to_string(value) + ")"));
  }
  // The engine already open keeps its control interface; the one made by the next Open lacks it.
  fake_engine::Reset({.control = false});
  ASSERT_TRUE(synth_.Open());
  EXPECT_FALSE(synth_.SetControlValue(1));
  EXPECT_EQ(synth_.engine()->SetControlValue(1), E_NOINTERFACE);
}

TEST_F(EngineAdapter, MessagesReachTheEngineAsChannelCalls) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    Calls expected;
  };
  // A word holds the status in bits 24-31, then two data bytes: 0x903C7F00 is 90 3C 7F. Velocity,
  // volume and pan arrive halved and rounded down, so 127 becomes 63 and 100 becomes 50.
  const Case cases[] = {
      {"note on halves the velocity", {0x903C7F00}, {"NoteOn(0,60,63)"}},
      {"note on of velocity 0 stays a note on", {0x913C0000}, {"NoteOn(1,60,0)"}},
      {"note off", {0x82400000}, {"NoteOff(2,64)"}},
      {"volume and pan halved", {0xB3076400, 0xB30A7F00}, {"SetVolume(3,50)", "SetPan(3,63)"}},
      {"sustain, pitch bend, pressure dropped",
       {0xB0404000, 0xE0004000, 0xD0400000, 0xA03C1000},
       {}},
      {"order kept",
       {0x903C4000, 0x803C0000, 0x903E4000},
       {"NoteOn(0,60,32)", "NoteOff(0,60)", "NoteOn(0,62,32)"}},
  };
  for (const Case& c : cases) {
    // The cases load images of the same size and share one marker, so an entry left from the case
    // before would end the wait at once and mark the wrong start.
    fake_engine::Reset();
    EXPECT_EQ(Play(CollectionOf({}), c.words, c.name), c.expected) << c.name;
  }
}

TEST_F(EngineAdapter, ProgramChangeChoosesTheBankCode) {
  // Instruments of the image, by position: the third is (5, 0, 10); the one at
  // position 64 is (121, 0, 3).
  std::vector<std::array<uint32_t, 3>> instruments = {{1, 0, 0}, {2, 0, 0}, {5, 0, 10}};
  while (instruments.size() < 64) instruments.push_back({7, 7, 7});
  // The fillers occupy positions 3 to 63, so this one lands at 64.
  instruments.push_back({121, 0, 3});
  const Bytes image = CollectionOf(instruments);
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    Calls expected;
  };
  // A match on MSB, LSB and program gives the position: (5, 0, 10) is at 2, hence code 6 and
  // program 2. Without a match the MSB decides: 120 gives code 62, and 121 gives 4 for program 10
  // but 5 for program 70. The match at position 64 has to win over the plain MSB 121 rule, which
  // would give code 4 and program 3.
  const Case cases[] = {
      {"a loaded instrument by its position",
       {0xB3000500, 0xB3200000, 0xC30A0000},
       {"SetBank(3,6)", "SetProgram(3,2)"}},
      {"MSB 120 without a loaded instrument",
       {0xB0007800, 0xC0050000},
       {"SetBank(0,62)", "SetProgram(0,5)"}},
      {"MSB 121, programs 0-63", {0xB0007900, 0xC00A0000}, {"SetBank(0,4)", "SetProgram(0,10)"}},
      {"MSB 121, programs 64-127", {0xB0007900, 0xC0460000}, {"SetBank(0,5)", "SetProgram(0,70)"}},
      {"MSB 121 matching a loaded instrument above position 63",
       {0xB0007900, 0xC0030000},
       {"SetBank(0,5)", "SetProgram(0,64)"}},
      {"MSB 0 without a loaded instrument", {0xC0050000}, {}},
      {"LSB must match as well", {0xB3000500, 0xB3200100, 0xC30A0000}, {}},
  };
  for (const Case& c : cases) {
    fake_engine::Reset();
    EXPECT_EQ(Play(image, c.words, c.name), c.expected) << c.name;
  }
}

TEST_F(EngineAdapter, DlsHandOverRenumbersAndLoads) {
  ASSERT_TRUE(synth_.Open());
  Bytes image = CollectionOf({{0x80 | 3, 4, 5}});
  const Bytes original = image;
  EXPECT_TRUE(synth_.LoadDls(image.data(), static_cast<unsigned>(image.size())));
  EXPECT_TRUE(Logged("LoadDls(" + std::to_string(image.size()) + ")"));
  EXPECT_NE(image, original) << "the instrument header is renumbered in place";

  // While running: refused with the positive wrong-state code, nothing changes.
  ASSERT_TRUE(synth_.Start());
  Bytes second = CollectionOf({{1, 2, 3}});
  const Bytes secondOriginal = second;
  // Clears the log while the engine runs, so the last check sees just what the refused loads
  // caused.
  fake_engine::Reset();
  EXPECT_EQ(synth_.engine()->LoadDls(second.data(), static_cast<unsigned>(second.size())),
            keltone::kWrongState);
  // The wrong-state code counts as success at this level, so true does not mean the image was
  // taken over; the unchanged bytes show that it was not.
  EXPECT_TRUE(synth_.LoadDls(second.data(), static_cast<unsigned>(second.size())));
  EXPECT_EQ(second, secondOriginal);
  synth_.Stop();
  EXPECT_EQ(WithoutRender(fake_engine::Calls()), Calls{});
}

TEST_F(EngineAdapter, DlsHandOverFailures) {
  struct Case {
    const char* name;
    fake_engine::Options options;
    Bytes image;
    HRESULT result;
    bool reachesEngine;
  };
  // 32750 bytes of 16-bit mono are 16375 frames, one over the limit.
  Bytes tooLong = dlstest::Riff(
      {List("wvpl", {List("wave", {dlstest::Fmt(1, 22050, 16), Chunk("data", Bytes(32750))})})});
  const Case cases[] = {
      {"no DLS interface", {.dls = false}, CollectionOf({{1, 2, 3}}), E_NOINTERFACE, false},
      {"check fails", {}, tooLong, E_FAIL, false},
      {"engine refuses", {.loadResult = E_FAIL}, CollectionOf({{1, 2, 3}}), E_FAIL, true},
  };
  for (const Case& c : cases) {
    fake_engine::Reset(c.options);
    ASSERT_TRUE(synth_.Open());
    Bytes image = c.image;
    EXPECT_EQ(synth_.engine()->LoadDls(image.data(), static_cast<unsigned>(image.size())), c.result)
        << c.name;
    // Checked before the second LoadDls below, which would add an entry of the same text where the
    // engine is reached.
    EXPECT_EQ(Logged("LoadDls(" + std::to_string(image.size()) + ")"), c.reachesEngine) << c.name;
    if (!c.reachesEngine) {
      EXPECT_EQ(image, c.image) << c.name;
    }
    EXPECT_FALSE(synth_.LoadDls(image.data(), static_cast<unsigned>(image.size()))) << c.name;
  }
}

TEST_F(EngineAdapter, StartAndStopStates) {
  ASSERT_TRUE(synth_.Open());
  SynthEngine& engine = *synth_.engine();
  // Stop without a thread only leaves the engine created.
  EXPECT_EQ(engine.StopThread(), S_OK);
  EXPECT_EQ(engine.state(), SynthEngine::kCreated);
  EXPECT_EQ(engine.StartThread(), S_OK);
  EXPECT_EQ(engine.StartThread(), keltone::kWrongState);
  EXPECT_TRUE(synth_.Start()) << "the wrong-state code is not a failure";
  EXPECT_EQ(engine.state(), SynthEngine::kRunning);
  EXPECT_TRUE(WaitFor([] { return fake_engine::RenderCount() > 0; }));
  synth_.Stop();
  EXPECT_EQ(engine.state(), SynthEngine::kCreated);
  // The thread has ended: no block is rendered after the stop.
  const int rendered = fake_engine::RenderCount();
  // A block of 128 frames lasts about 2.9 ms at 44100 Hz, so a thread still rendering in real time
  // would add about six blocks in 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fake_engine::RenderCount(), rendered);
  // Starting again works; events sent while stopped were dropped.
  const uint32_t note = 0x903C4000;
  // Returns 1 although the note is never played: the count says what was taken, not what reached
  // the engine.
  EXPECT_EQ(synth_.SendMidiMessages(&note, 1), 1);
  ASSERT_TRUE(synth_.Start());
  const uint32_t marker = 0x8F7F0000;
  synth_.SendMidiMessages(&marker, 1);
  ASSERT_TRUE(WaitFor([] { return Logged("NoteOff(15,127)"); }));
  // The marker was sent later and has arrived, so the missing note was dropped and is not just
  // late.
  EXPECT_FALSE(Logged("NoteOn(0,60,32)"));
}

TEST_F(EngineAdapter, DestroyingARunningSynthesizerStopsAndReleasesTheEngine) {
  {
    HostSynthesizer running;
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Start());
    ASSERT_TRUE(WaitFor([] { return fake_engine::RenderCount() > 0; }));
  }
  EXPECT_EQ(fake_engine::LiveObjects(), 0);
  EXPECT_EQ(fake_engine::Calls().back(), "Destroyed");
}

// The render thread's output, recorded: four silent blocks first, then every
// mix value turned into a 16-bit sample.
class RenderedOutput : public FakeEngineTest {
 protected:
  // Constructed after the base has set the same variable to silent, so the recording device
  // replaces it; folder_ exists by then as well.
  keltone_test::ScopedVariable record_{melwave::kDeviceVariable,
                                       "record:" + folder_.File("out.wav")};
};

TEST_F(RenderedOutput, MixValuesBecomeClippedSamples) {
  struct Case {
    int32_t mix;
    int16_t sample;
  };
  // The rows fit a division by 32 with clipping to 16 bits: 0x3E0 is 992 and gives 31; 0x100000
  // gives 32768, one too many, and becomes 32767; -0x100000 gives exactly -32768.
  const Case cases[] = {{0x100000, 32767},   {0xFFFFF, 32767},    {0x3E0, 31},
                        {-0x100000, -32768}, {-0x100001, -32768}, {-0x3E0, -31}};
  for (const Case& c : cases) {
    fake_engine::Reset();
    fake_engine::SetMixValue(c.mix);
    HostSynthesizer synth;
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.Start());
    // More than 14 rendered blocks leave a margin over the size check below, which asks for just
    // over 8 blocks, the four silent ones included.
    ASSERT_TRUE(WaitFor([] { return fake_engine::RenderCount() > 14; }));
    synth.Stop();
    // synth is still open here, so Stop alone has to leave a complete file: ReadRecording compares
    // the lengths in the header with the file size.
    const keltone_test::Recording recording = keltone_test::ReadRecording(folder_.File("out.wav"));
    EXPECT_EQ(recording.channels, 2);
    EXPECT_EQ(recording.bits, 16);
    EXPECT_EQ(recording.rate, 44100u);
    const size_t prefill = 4 * 128 * 2;
    ASSERT_GT(recording.samples.size(), prefill + 4 * 128 * 2) << c.mix;
    for (size_t i = 0; i < recording.samples.size(); ++i) {
      ASSERT_EQ(recording.samples[i], i < prefill ? 0 : c.sample) << c.mix << " at " << i;
    }
  }
}

TEST_F(EngineAdapter, ByteStreamsAreParsedIntoTheMessagesTheEngineTakes) {
  struct Case {
    const char* name;
    Bytes bytes;
    int queued;
    Calls expected;
  };
  // queued counts messages taken, not engine calls: the program change of the first row is queued,
  // but with bank 0 and no loaded instrument it makes no call. A message that is not queued must
  // still be stepped over by its right length, or the note off after it would be misread.
  const Case cases[] = {
      {"note on and program change", {0x90, 0x40, 0x3C, 0xC0, 0x05}, 2, {"NoteOn(0,64,30)"}},
      {"a stray data byte first", {0x40, 0x90, 0x3C, 0x64}, 1, {"NoteOn(0,60,50)"}},
      {"system bytes skipped", {0xF8, 0x90, 0x3C, 0x64, 0xFE}, 1, {"NoteOn(0,60,50)"}},
      {"channel pressure steps two bytes", {0xD0, 0x40, 0x80, 0x3C, 0x00}, 1, {"NoteOff(0,60)"}},
      {"pitch bend steps three bytes", {0xE0, 0x00, 0x40, 0x80, 0x3C, 0x00}, 1, {"NoteOff(0,60)"}},
      {"controller 64 dropped, 7 queued",
       {0xB0, 0x40, 0x7F, 0xB0, 0x07, 0x7F},
       1,
       {"SetVolume(0,63)"}},
      {"a message cut by the end", {0x90, 0x3C, 0x64, 0x90, 0x3E}, 1, {"NoteOn(0,60,50)"}},
      {"a program change cut by the end", {0xC0}, 0, {}},
  };
  for (const Case& c : cases) {
    fake_engine::Reset();
    // -1 is no valid count, so a callback that did not run cannot pass for a result of 0.
    int queued = -1;
    const Calls calls = PlayWith(
        CollectionOf({}),
        [&] {
          queued = synth_.SendMidiBytes(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), 0);
        },
        c.name);
    EXPECT_EQ(queued, c.queued) << c.name;
    EXPECT_EQ(calls, c.expected) << c.name;
  }
}

TEST_F(EngineAdapter, WordsBecomeTwoOrThreeBytesByStatus) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    int queued;
    Calls expected;
  };
  // The low byte of a word is not data: 0x903C40FF plays like 0x903C4000, with velocity 64 halved
  // to 32. Words with a status below 0x80 or from 0xF0 up are passed over and not counted.
  const Case cases[] = {
      // A program change or pressure of three bytes would swallow the note.
      {"program change is two bytes", {0xC0050000, 0x903C4000}, 2, {"NoteOn(0,60,32)"}},
      {"channel pressure is two bytes", {0xD0050000, 0x903C4000}, 1, {"NoteOn(0,60,32)"}},
      {"pitch bend converted, not queued", {0xE0004000}, 0, {}},
      {"no status bit, system status: skipped", {0x103C4000, 0xF0010200, 0xFF000000}, 0, {}},
      {"bits 0-7 ignored", {0x903C40FF}, 1, {"NoteOn(0,60,32)"}},
  };
  for (const Case& c : cases) {
    fake_engine::Reset();
    int queued = -1;
    const Calls calls = PlayWith(
        CollectionOf({}),
        [&] {
          queued = synth_.SendMidiMessages(c.words.data(), static_cast<unsigned>(c.words.size()));
        },
        c.name);
    EXPECT_EQ(queued, c.queued) << c.name;
    EXPECT_EQ(calls, c.expected) << c.name;
  }
  EXPECT_EQ(synth_.SendMidiMessages(nullptr, 3), 0);
  EXPECT_EQ(synth_.SendMidiBytes(nullptr, 3, 1), 0);
}
