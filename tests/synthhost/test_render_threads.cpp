// The three threads that meet in the host: the caller sending MIDI, the
// render thread, and the device thread completing blocks. Run under
// ThreadSanitizer by the CI.
#include <gtest/gtest.h>

#include "HostSynthesizer.h"
#include "KeltoneTestSupport.h"

using keltone::HostSynthesizer;
using keltone_test::ScopedVariable;

TEST(RenderThreads, MidiFromAnotherThreadWhilePlayingThenStop) {
  ScopedVariable device(melwave::kDeviceVariable, "silent");
  HostSynthesizer synth;
  ASSERT_TRUE(synth.Open());
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(synth.Start());
    std::thread sender([&synth] {
      for (int i = 0; i < 200; ++i) {
        const auto key = static_cast<uint32_t>(36 + i % 48);
        const uint32_t words[] = {0xB0000000 | 121u << 8, 0xC0000000 | (key % 128) << 16,
                                  0x90000000 | key << 16 | 100u << 8, 0x80000000 | key << 16};
        EXPECT_EQ(synth.SendMidiMessages(words, 4), 4);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    sender.join();
    synth.Stop();
    EXPECT_EQ(synth.engine()->state(), keltone::SynthEngine::kCreated);
  }
  synth.Close();
}

TEST(RenderThreads, StopRightAfterStartAndCloseWhileRunning) {
  ScopedVariable device(melwave::kDeviceVariable, "silent");
  HostSynthesizer synth;
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(synth.Open());
    ASSERT_TRUE(synth.Start());
    if (round % 2 == 0) synth.Stop();
    synth.Close();  // stops a running thread before the engine goes
    EXPECT_EQ(synth.engine(), nullptr);
  }
}
