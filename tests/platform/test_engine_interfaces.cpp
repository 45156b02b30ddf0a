// The engine's classes, interfaces and result convention as a user of the
// object layer meets them.
#include <gtest/gtest.h>

#include <vector>

#include "EngineHarness.h"

using namespace dlstest;

namespace {

// Tests the engine as an outside caller meets it: the classes and their interfaces, the result
// codes for bad arguments, and the states in which calls are accepted. The tests reach the engine
// through EngineHarness, and those about its state load an image, select the instrument, play a
// note and render, in that order. The image built here holds a constant wave looped over its whole
// length. A held note therefore gives a steady level, and the last rendered sample is enough to
// tell whether it still sounds.
Bytes DcCollection() {
  const LoopSpec loop{0, 0, 10};
  return Collection({Instrument({Region(RegionSpec{})})},
                    {Wave16(Constant(10, 0.5), 22050, {Wsmp(60, 0, 0, &loop)})});
}

}  // namespace

TEST(EngineClasses, EveryVersionCreatesAnEngineWithAllFourInterfaces) {
  for (const GUID& classId :
       {CLSID_Engine20, CLSID_Engine30, CLSID_Engine40, CLSID_Engine41, CLSID_Engine44}) {
    EngineHarness engine(classId);
    ASSERT_EQ(engine.created, S_OK);
    EXPECT_NE(engine.channel, nullptr);
    EXPECT_NE(engine.control, nullptr);
    EXPECT_NE(engine.dls, nullptr);
  }
}

TEST(EngineClasses, InterfacesShareOneObject) {
  EngineHarness engine;
  IUnknown* fromMain = nullptr;
  IUnknown* fromDls = nullptr;
  ASSERT_EQ(engine.main->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromMain)), S_OK);
  ASSERT_EQ(engine.dls->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromDls)), S_OK);
  // COM identifies an object by its IUnknown pointer, which must be the same from each of its
  // interfaces. The other interface pointers may differ. Both queries added a reference, hence the
  // two releases.
  EXPECT_EQ(fromMain, fromDls);
  fromMain->Release();
  fromDls->Release();
  // Starting from a value other than null shows that the failed query itself clears the pointer.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(engine.main->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST(EngineClasses, UnusedSlotsAnswerNotImplemented) {
  EngineHarness engine;
  EXPECT_EQ(engine.main->Reserved1(), E_NOTIMPL);
  EXPECT_EQ(engine.main->Reserved4(), E_NOTIMPL);
  for (HRESULT result :
       {engine.channel->Reserved1(), engine.channel->Reserved2(), engine.channel->Reserved3(),
        engine.channel->Reserved8(), engine.channel->Reserved9(), engine.channel->Reserved10()}) {
    EXPECT_EQ(result, E_NOTIMPL);
  }
}

TEST(EngineTiming, TenBlocksStayWithinThirtyMilliseconds) {
  EngineHarness engine;
  int rate = 0, frames = 0;
  ASSERT_EQ(engine.main->GetSampleRate(&rate), S_OK);
  ASSERT_EQ(engine.main->GetBlockFrames(&frames), S_OK);
  EXPECT_GT(rate, 0);
  EXPECT_GT(frames, 0);
  // The 10.0 keeps the division in floating point. At 44100 Hz the largest block that passes is
  // 132 frames: 1320 / 44100 is 0.0299 s, while 133 frames give 0.0302 s.
  EXPECT_LE(10.0 * frames / rate, 0.030);
  EXPECT_EQ(engine.main->GetSampleRate(nullptr), E_POINTER);
  EXPECT_EQ(engine.main->GetBlockFrames(nullptr), E_POINTER);
}

TEST(EngineArguments, ValuesOutsideTheirRangesAreRefused) {
  EngineHarness engine;
  EngineChannelInterface& ch = *engine.channel;
  struct Case {
    const char* call;
    HRESULT result;
    HRESULT expected;
  };
  // The calls run in order on one engine while the array is filled, and the results are compared
  // afterwards. Where a limit is tested, the accepted value mostly lies right at the edge, such as
  // channel 15 and program 127.
  const Case cases[] = {
      {"program ok", ch.SetProgram(15, 127), S_OK},
      {"program channel", ch.SetProgram(16, 0), E_INVALIDARG},
      {"program value", ch.SetProgram(0, 128), E_INVALIDARG},
      {"bank dls", ch.SetBank(0, 6), S_OK},
      {"bank drums", ch.SetBank(0, 62), S_OK},
      {"bank unknown", ch.SetBank(0, 7), E_INVALIDARG},
      {"bank channel", ch.SetBank(-1, 0), E_INVALIDARG},
      {"volume ok", ch.SetVolume(0, 63), S_OK},
      {"volume high", ch.SetVolume(0, 64), E_INVALIDARG},
      {"pan ok", ch.SetPan(0, 0), S_OK},
      {"pan negative", ch.SetPan(0, -1), E_INVALIDARG},
      {"note ok", ch.NoteOn(0, 127, 63), S_OK},
      {"note key", ch.NoteOn(0, 128, 1), E_INVALIDARG},
      {"note velocity", ch.NoteOn(0, 60, 64), E_INVALIDARG},
      {"note off ok", ch.NoteOff(0, 127), S_OK},
      {"note off key", ch.NoteOff(0, -1), E_INVALIDARG},
      {"control ok", engine.control->SetValue(7), S_OK},
      {"control high", engine.control->SetValue(8), E_INVALIDARG},
      {"control negative", engine.control->SetValue(-1), E_INVALIDARG},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
  std::vector<int32_t> mix(4);
  EXPECT_EQ(engine.main->Render(nullptr, 4), E_POINTER);
  // Three samples are not a whole number of stereo frames, and an empty request is refused as
  // well.
  EXPECT_EQ(engine.main->Render(mix.data(), 3), E_INVALIDARG);
  EXPECT_EQ(engine.main->Render(mix.data(), 0), E_INVALIDARG);
  EXPECT_EQ(engine.dls->LoadDls(10, nullptr), E_POINTER);
}

TEST(EngineState, DlsLoadsOnlyBeforeRenderingUntilAReset) {
  EngineHarness engine;
  const Bytes image = DcCollection();
  EXPECT_EQ(engine.Load(image), S_OK);
  // Rendering is what closes the engine to further images; the first Load was still accepted.
  engine.Render(128);
  EXPECT_EQ(engine.Load(image), ENGINE_S_WRONG_STATE);
  // The code is positive and so counts as a success in the HRESULT convention. A caller that tests
  // only for failure will not notice that the image was not taken.
  EXPECT_GT(ENGINE_S_WRONG_STATE, 0);
  EXPECT_EQ(engine.main->Reset(), S_OK);
  EXPECT_EQ(engine.Load(image), S_OK);
}

TEST(EngineState, ResetSilencesAndRestoresTheChannels) {
  EngineHarness engine;
  ASSERT_EQ(engine.Load(DcCollection()), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 60, 63);
  EXPECT_NE(engine.Render(256).left.back(), 0.0);
  engine.main->Reset();
  EXPECT_EQ(engine.Render(256).left.back(), 0.0);
  // Bank code 0 again: the built-in melodic sounds, not the DLS instrument.
  engine.channel->NoteOn(0, 60, 63);
  // The whole signal is compared, because a single sample of a sound that is not constant may
  // happen to be zero.
  EXPECT_NE(engine.Render(4096).left, std::vector<double>(4096, 0.0));
}

TEST(EngineState, ARefusedImageKeepsTheSoundsLoadedBefore) {
  EngineHarness engine;
  ASSERT_EQ(engine.Load(DcCollection()), S_OK);
  Bytes broken = DcCollection();
  // This is the lowest byte of the little-endian size. The content has an even length, so the byte
  // was below 0xFF and the stated size grows by at least one.
  broken[4] = 0xFF;  // the RIFF size now runs past the image
  EXPECT_EQ(engine.Load(broken), E_FAIL);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 60, 63);
  // The note still plays from the first image, so the failed load did not clear it.
  EXPECT_NE(engine.Render(256).left.back(), 0.0);
}

TEST(EngineState, VelocityZeroEndsTheNote) {
  EngineHarness engine;
  ASSERT_EQ(engine.Load(DcCollection()), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 60, 63);
  // Lets the note start sounding, so that the silence checked below comes from its end.
  engine.Render(256);
  EXPECT_EQ(engine.channel->NoteOn(0, 60, 0), S_OK);
  // The image has no articulation, so the default release of zero applies and the note is gone by
  // the end of these 256 frames.
  EXPECT_EQ(engine.Render(256).left.back(), 0.0);
}
