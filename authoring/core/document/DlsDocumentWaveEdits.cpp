// Wave edits: a copy of a sample range, cutting a range out (with every loop
// over the wave fixed up), the effects over a range, and the change between
// 16 and 8 bits. Ranges are resolved against the wave's length first; a
// sample is bits per sample / 8 bytes, as the mirror counts them.
#include <sonakit/cDls.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cWav.h>
#include <sonakit/cWavConv.h>
#include <sonakit/cWavEffect.h>

#include <cstring>
#include <optional>

#include "document/DlsDocument.h"
#include "document/PoolWave.h"
#include "document/WaveRanges.h"

namespace {

using Selector = DlsDocument::WaveSettingSelector;

constexpr u32 kDataId = C_FOURCC('d', 'a', 't', 'a');

// The loop of a wave setting after a cut, read and written through the
// document's wave-setting access of a wave or of a region.
template <typename Get, typename Set>
void FixLoop(const SampleRange& cut, Get get, Set set) {
  bool looped = false;
  int start = 0, length = 0;
  if (!get(Selector::WAVE_SETTING_LOOPED, &looped)) return;
  get(Selector::WAVE_SETTING_LOOP_START, &start);
  get(Selector::WAVE_SETTING_LOOP_LENGTH, &length);
  const std::optional<WaveLoop> fixed = LoopAfterCut({start, length}, cut);
  if (!fixed) {
    looped = false;
    set(Selector::WAVE_SETTING_LOOPED, &looped);
    return;
  }
  start = static_cast<int>(fixed->start);
  length = static_cast<int>(fixed->length);
  set(Selector::WAVE_SETTING_LOOP_START, &start);
  set(Selector::WAVE_SETTING_LOOP_LENGTH, &length);
}

// A WAV handle whose sample data are the given bytes of a wave, not a copy,
// for sonakit's effects, which work in place: a range is processed where it
// lies. The bytes are taken out of the handle again before it goes.
class BorrowedWav {
 public:
  BorrowedWav(const cWavFormat& format, u8* bytes, u32 size) : wav_(AdoptWav(cWav_New())) {
    if (!wav_ || !cWav_SetInfo(wav_.get(), &format)) return;
    data_ = cWav_AddChunk(&wav_->chunks, &wav_->chunkCount);
    if (data_ == nullptr) return;
    data_->id = kDataId;
    data_->data = bytes;
    data_->size = size;
    data_->sizeWithHeader = size + 8;
  }
  ~BorrowedWav() {
    if (data_ == nullptr) return;
    data_->data = nullptr;
    data_->size = 0;
  }
  BorrowedWav(const BorrowedWav&) = delete;
  BorrowedWav& operator=(const BorrowedWav&) = delete;

  // Null when the handle could not be made.
  cDlsRoot* Get() const { return data_ != nullptr ? wav_.get() : nullptr; }

 private:
  WavHandle wav_;
  cDlsChunk* data_ = nullptr;
};

}  // namespace

cDlsList* DlsDocument::EditedWaveList(int coll, int wave) const {
  return coll < 0 || FindWaveRecord(wave) == nullptr ? nullptr
                                                     : cDls_GetWaveList(m_collection.get(), wave);
}

bool DlsDocument::RangeBytes(int coll, int wave, int first, int last, uint8** bytes, uint32* size,
                             cWavFormat* format) const {
  cDlsList* list = EditedWaveList(coll, wave);
  const WaveRecord* record = FindWaveRecord(wave);
  u8* data = nullptr;
  u32 dataSize = 0;
  if (list == nullptr || record->channels <= 0 || record->bitsPerSample < 8 ||
      !cDlsWav_GetData(list, &data, &dataSize)) {
    return false;
  }
  const u32 bytesPerSample = static_cast<u32>(record->bitsPerSample) / 8;
  const std::optional<SampleRange> range = ResolveEditRange(first, last, dataSize / bytesPerSample);
  if (!range) return false;
  *bytes = data + range->first * bytesPerSample;
  *size = range->count * bytesPerSample;
  *format = {1,
             static_cast<u16>(record->channels),
             static_cast<u32>(record->sampleRate),
             static_cast<u32>(record->sampleRate) * static_cast<u32>(record->blockAlign),
             static_cast<u16>(record->blockAlign),
             static_cast<u16>(record->bitsPerSample)};
  return true;
}

cDlsRoot* DlsDocument::ExtractWave(int coll, int wave, int first, int last) {
  u8* bytes = nullptr;
  u32 size = 0;
  cWavFormat format{};
  if (!RangeBytes(coll, wave, first, last, &bytes, &size, &format)) return nullptr;
  WavHandle wav = AdoptWav(cWav_New());
  if (!wav || !cWav_SetInfo(wav.get(), &format) || !cWav_SetData(wav.get(), bytes, size)) {
    return nullptr;
  }
  return wav.release();
}

bool DlsDocument::EditWaveRange(int coll, int wave, int first, int last,
                                cBool (*effect)(cDlsRoot*)) {
  u8* bytes = nullptr;
  u32 size = 0;
  cWavFormat format{};
  if (!RangeBytes(coll, wave, first, last, &bytes, &size, &format)) return false;
  const BorrowedWav range(format, bytes, size);
  if (range.Get() == nullptr || !effect(range.Get())) return false;
  Edited();
  return true;
}

bool DlsDocument::CutSamples(int coll, int wave, int first, int last) {
  cDlsList* list = EditedWaveList(coll, wave);
  if (list == nullptr) return false;
  const WaveRecord* record = FindWaveRecord(wave);
  const auto samples = static_cast<uint32_t>(record->sampleCount);
  const std::optional<SampleRange> cut = ResolveEditRange(first, last, samples);
  // A wave keeps at least one sample.
  if (!cut || cut->count == samples) return false;
  // The samples after the cut move down inside the wave's own block, which
  // keeps its room: no copy of the wave is made.
  cDlsChunk* data = cDls_GetChunk(list, kDataId);
  const u32 bytesPerSample = static_cast<u32>(record->bitsPerSample) / 8;
  const u32 cutFrom = cut->first * bytesPerSample;
  const u32 keepFrom = cutFrom + cut->count * bytesPerSample;
  if (data == nullptr || keepFrom > data->size) return false;
  std::memmove(data->data + cutFrom, data->data + keepFrom, data->size - keepFrom);
  data->size -= keepFrom - cutFrom;
  data->sizeWithHeader = data->size + 8;
  data->padded = 0;
  Edited();

  FixLoop(
      *cut, [&](int selector, void* out) { return GetWaveParam(coll, wave, selector, out); },
      [&](int selector, const void* value) { SetWaveParam(coll, wave, selector, value); });
  // Regions on the wave with a loop of their own.
  for (size_t i = 0; i < m_tree->instruments.size(); ++i) {
    for (size_t r = 0; r < m_tree->instruments[i].regions.size(); ++r) {
      const int ins = static_cast<int>(i), rgn = static_cast<int>(r);
      u32 index = 0;
      if (!cDlsRgn_GetWaveIndex(RegionList(ins, rgn), &index) || index != static_cast<u32>(wave)) {
        continue;
      }
      FixLoop(
          *cut,
          [&](int selector, void* out) {
            return GetWaveSampleParam(coll, ins, rgn, selector, out);
          },
          [&](int selector, const void* value) {
            SetWaveSampleParam(coll, ins, rgn, selector, value);
          });
    }
  }
  return true;
}

bool DlsDocument::SwitchWaveBits(int coll, int wave) {
  WavHandle whole = AdoptWav(ExtractWave(coll, wave, -1, -1));
  if (!whole) return false;
  const bool converted = FindWaveRecord(wave)->bitsPerSample == 16
                             ? cWavConv_16To8Bits(whole.get())
                             : cWavConv_8To16Bits(whole.get());
  WavFormatRecord format = FormatOf(whole.get());
  if (!converted || !format) return false;
  cDlsList* list = EditedWaveList(coll, wave);
  const bool stored =
      cDlsWav_SetData(list, cWav_GetData(whole.get()), cWav_GetDataSize(whole.get())) &&
      cDlsWav_SetBitsPerSample(list, format->bitsPerSample) &&
      cDlsWav_SetBlockAlign(list, format->blockAlign) &&
      cDlsWav_SetAvgBytesPerSec(list, format->avgBytesPerSec);
  Edited();
  return stored;
}

bool CutWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->CutSamples(coll, wave, first, last);
}

bool NormalizeWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->EditWaveRange(coll, wave, first, last, cWavEffect_Normalize);
}

bool ReverseWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->EditWaveRange(coll, wave, first, last, cWavEffect_Reverse);
}

bool FadeInWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->EditWaveRange(coll, wave, first, last, cWavEffect_FadeIn);
}

bool FadeOutWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->EditWaveRange(coll, wave, first, last, cWavEffect_FadeOut);
}

bool MuteWave(DlsDocument* document, int coll, int wave, int first, int last) {
  return document->EditWaveRange(coll, wave, first, last, cWavEffect_Mute);
}

bool ConvertWaveBits(DlsDocument* document, int coll, int wave) {
  return document->SwitchWaveBits(coll, wave);
}
