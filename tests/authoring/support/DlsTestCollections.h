// Collections built by the tests through sonakit and written to files, and
// a listener that records the view messages a document broadcasts.
#ifndef MELVANE_TESTS_DLSTESTCOLLECTIONS_H
#define MELVANE_TESTS_DLSTESTCOLLECTIONS_H

#include <gtest/gtest.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hub/ListenerHub.h"

namespace dlstest {

using Bytes = std::vector<u8>;

// Builds a collection item by item; Image() serialises it.
class CollectionBuilder {
 public:
  CollectionBuilder() {
    m_root->type = C_FOURCC('D', 'L', 'S', ' ');
    cDls_SetInsCount(m_root, 0);
  }
  ~CollectionBuilder() { cDls_Delete(m_root); }
  CollectionBuilder(const CollectionBuilder&) = delete;
  CollectionBuilder& operator=(const CollectionBuilder&) = delete;

  cDlsRoot* Root() { return m_root; }

  // A wave of `frames` sample frames; format tag 1 is PCM.
  cDlsList* AddWave(u32 frames, u16 channels = 1, u16 bits = 16, u16 formatTag = 1) {
    cDlsList* wave = cDls_AddWave(m_root);
    const u16 blockAlign = static_cast<u16>(channels * bits / 8);
    cDlsWav_SetChannels(wave, channels);
    cDlsWav_SetBitsPerSample(wave, bits);
    cDlsWav_SetSamplesPerSec(wave, 22050);
    cDlsWav_SetBlockAlign(wave, blockAlign);
    cDlsWav_SetAvgBytesPerSec(wave, 22050u * blockAlign);
    Bytes samples(static_cast<size_t>(frames) * blockAlign);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i * 7);
    cDlsWav_SetData(wave, samples.data(), static_cast<u32>(samples.size()));
    cDls_GetChunk(wave, C_FOURCC('f', 'm', 't', ' '))->data[0] = static_cast<u8>(formatTag);
    return wave;
  }

  cDlsList* AddInstrument(u8 bankMsb = 0, u8 program = 0, u8 drum = 0) {
    cDlsList* instrument = cDls_AddIns(m_root);
    cDlsIns_SetMidiLocale(instrument, bankMsb, 0, program, drum);
    return instrument;
  }

  // A region over keys low..high on `wave`; a "rgn2" for `level2`.
  cDlsList* AddRegion(cDlsList* instrument, u32 wave, u16 low = 0, u16 high = 127,
                      bool level2 = false) {
    cDlsList* region = level2 ? cDlsIns_AddRgn2List(instrument) : cDlsIns_AddRgnList(instrument);
    cDlsRgn_SetRangeKey(region, low, high);
    cDlsRgn_SetRangeVelocity(region, 0, 127);
    cDlsRgn_SetWaveIndex(region, wave);
    return region;
  }

  // One articulation block of template `id` in the owner's level 1 ("lart")
  // or level 2 ("lar2") list, created when missing.
  static void AddArticulation(cDlsList* owner, bool level2, u32 id, s32 scale, bool region) {
    cDlsList* list = region ? (level2 ? cDlsRgn_AddLar2List(owner) : cDlsRgn_AddLartList(owner))
                            : (level2 ? cDlsIns_AddLar2List(owner) : cDlsIns_AddLartList(owner));
    if (level2) {
      cDlsArt_SetArt2(list, scale, id);
    } else {
      cDlsArt_SetArt(list, scale, id);
    }
  }

  Bytes Image() {
    u8* buffer = nullptr;
    u32 size = 0;
    EXPECT_TRUE(cDls_GetFile(m_root, &buffer, &size, nullptr));
    Bytes image(buffer, buffer + size);
    cMem_Free(buffer);
    return image;
  }

 private:
  cDlsRoot* m_root = cDls_New();
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Registers itself with a hub and records the `what` of every message.
class MessageLog {
 public:
  explicit MessageLog(ListenerHub& hub) { hub.AddListener(this, OnMessage); }
  std::vector<uint32> Take() {
    std::vector<uint32> taken;
    taken.swap(m_whats);
    return taken;
  }

 private:
  static void OnMessage(void* object, kxMessage* message) {
    static_cast<MessageLog*>(object)->m_whats.push_back(message->what);
  }
  std::vector<uint32> m_whats;
};

}  // namespace dlstest

#endif  // MELVANE_TESTS_DLSTESTCOLLECTIONS_H
