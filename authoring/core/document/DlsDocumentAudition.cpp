// Auditioning: the DLS image of what the user is looking at, handed to the
// synthesizer, and single waves played through the synthesizer as a
// one-region instrument or, when too long for the handset player, from
// memory through the sound player.
#include <melsound/SoundPlayer.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>

#include <algorithm>

#include "document/DlsDocument.h"
#include "document/PoolWave.h"
#include "document/WaveRanges.h"
#include "document/WorkingFile.h"
#include "synth/SynthesizerLibrary.h"

namespace {

constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

constexpr int kHighestKey = 127;

u16 Key(int key) { return static_cast<u16>(std::clamp(key, 0, kHighestKey)); }

// A collection of one instrument (bank 0, program 0, "playWave") with one
// region over every key and velocity on its one wave, a copy of `part`,
// looped forward over `loop` when given; its image in `bytes`.
bool WaveInstrumentImage(cDlsRoot* part, const SampleRange* loop, u8** bytes, u32* size) {
  std::unique_ptr<cDlsRoot, decltype(&cDls_Delete)> collection(cDls_New(), cDls_Delete);
  WavFormatRecord format = FormatOf(part);
  cDlsList* wave = collection ? cDls_AddWave(collection.get()) : nullptr;
  if (!format || wave == nullptr || !FillPoolWave(wave, part, *format, "Wave")) return false;
  if (loop != nullptr) {
    cDlsWav_SetLoopType(wave, 0);
    cDlsWav_SetLoopStart(wave, loop->first);
    cDlsWav_SetLoopLenght(wave, loop->count);
  }
  cDlsList* instrument = cDls_AddIns(collection.get());
  cDlsList* region = instrument != nullptr ? cDlsIns_AddRgnList(instrument) : nullptr;
  if (region == nullptr) return false;
  cDls_SetMidiLocale(collection.get(), 0, 0, 0, 0, 0);
  cDlsIns_SetInfo(instrument, kInam, "playWave");
  cDlsRgn_SetWaveIndex(region, 0);
  cDlsRgn_SetRangeVelocity(region, 0, 127);
  cDlsRgn_SetRangeKey(region, 0, 127);
  return cDls_GetFileIns(collection.get(), 0, bytes, size, nullptr);
}

}  // namespace

void DlsDocument::SoundPlayerDelete::operator()(melsound::SoundPlayer* player) const {
  delete player;
}

void DlsDocument::WorkingFileDelete::operator()(WorkingFile* file) const { delete file; }

DlsDocument::SizedImage DlsDocument::WavImage(int wave, const SampleRange& range) {
  SizedImage image;
  WavHandle wav =
      AdoptWav(ExtractWave(0, wave, static_cast<int>(range.first), static_cast<int>(range.Last())));
  u8* bytes = nullptr;
  if (wav && cWav_GetFile(wav.get(), &bytes, &image.size, nullptr)) image.bytes.reset(bytes);
  return image;
}

void DlsDocument::LoadIntoSynth(int coll, int ins, int keyLow, int keyHigh) {
  // Without a synthesizer there is no one to build an image for.
  if (m_synthesizer == nullptr || !m_synthesizer->IsLoaded()) return;
  HandOver(AuditionImage(coll, ins, keyLow, keyHigh));
}

DlsDocument::SizedImage DlsDocument::AuditionImage(int coll, int ins, int keyLow, int keyHigh) {
  SizedImage image;
  if (!m_tree || m_tree->waves.empty() || coll < 0) return image;
  u8* bytes = nullptr;
  bool built = false;
  if (ins < 0) {
    built = cDls_GetFile(m_collection.get(), &bytes, &image.size, nullptr);
  } else if (FindInstrumentNode(ins) != nullptr && ins <= UINT16_MAX) {
    built = cDls_GetFileKey(m_collection.get(), static_cast<u16>(ins), Key(keyLow), Key(keyHigh),
                            &bytes, &image.size, nullptr);
  }
  if (built) image.bytes.reset(bytes);
  return image;
}

void DlsDocument::HandOver(SizedImage image) {
  if (m_synthesizer != nullptr) m_synthesizer->LoadDlsImage(image.bytes.get(), image.size);
  // The synthesizer may read the image until the next hand-over has closed
  // it, so each image is kept until the one after next replaces it.
  LibraryBlock& slot = m_nextSlotA ? m_auditionImageA : m_auditionImageB;
  slot = std::move(image.bytes);
  m_nextSlotA = !m_nextSlotA;
}

bool DlsDocument::PlayWave(int wave, bool loop, bool fromStart, int start, int count) {
  if (wave == -1) {
    if (m_soundPlayer) m_soundPlayer->Stop();
    return true;
  }
  const WaveRecord* record = FindWaveRecord(wave);
  const std::optional<SampleRange> range =
      record != nullptr ? ResolvePlayRange(start, count, static_cast<uint32_t>(record->sampleCount))
                        : std::nullopt;
  if (!range) return true;
  // Longer waves do not fit the handset player and are played from memory.
  if (record->sampleCount > cDLSTESK_MAX_FRAMES) {
    PlayFromMemory(wave, *range, loop, fromStart);
  } else {
    AuditionWave(wave, *range, loop, fromStart);
  }
  return true;
}

void DlsDocument::PlayFromMemory(int wave, const SampleRange& range, bool loop, bool fromStart) {
  SizedImage image = WavImage(wave, range);
  if (!image.bytes) return;
  const SizedImage leadIn =
      fromStart && range.first > 0 ? WavImage(wave, {0, range.first}) : SizedImage();
  if (!m_soundPlayer) m_soundPlayer.reset(new melsound::SoundPlayer);
  // The player plays from a copy of its own; the image is kept only as the
  // one last played.
  m_soundPlayer->PlayAfterLeadIn(leadIn.bytes.get(), leadIn.size, image.bytes.get(), image.size,
                                 loop);
  m_playbackImage = std::move(image.bytes);
}

void DlsDocument::AuditionWave(int wave, const SampleRange& range, bool loop, bool fromStart) {
  // From the wave's start the loop lies where the range does; else the
  // range alone is played, looped whole.
  const SampleRange part = fromStart ? SampleRange{0, range.first + range.count} : range;
  const SampleRange looped{fromStart ? range.first : 0, range.count};
  WavHandle extract =
      AdoptWav(ExtractWave(0, wave, static_cast<int>(part.first), static_cast<int>(part.Last())));
  if (!extract) return;
  SizedImage image;
  u8* bytes = nullptr;
  if (!WaveInstrumentImage(extract.get(), loop ? &looped : nullptr, &bytes, &image.size)) return;
  image.bytes.reset(bytes);
  if (!m_auditionFile) m_auditionFile.reset(new WorkingFile("Playdls", ".dls"));
  m_auditionFile->Write(image.bytes.get(), image.size);
  HandOver(std::move(image));
}
