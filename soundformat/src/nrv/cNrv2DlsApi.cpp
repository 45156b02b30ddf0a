/*
 * Turns a batch of small sampled-voice files into one DLS collection image. cNrv2DlsApi_Convert
 * checks the request, has ParseAll turn each file into a Voice, lets BuildCollection add an
 * instrument, region, articulation and wave for each accepted voice, and then asks for the
 * finished file. A refused file is skipped and does not stop the batch, while a failed build step
 * ends the conversion. Results travel as error words: ParseAll stores one per file in the shared
 * error word, and a later build result replaces it. Parsing must come first, because the build
 * reads only Voice records and the request's names.
 */
#include "sonakit/cNrv2DlsApi.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dls/cDlsModel.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cError.h"

namespace {

// File layout sizes.
constexpr u32 kHeaderBytes = 13;
// Marker, loop start and loop end take two bytes each, and the tuning value takes the last four.
constexpr u32 kLoopBytes = 10;
constexpr u32 kParameterBytes = 32;
constexpr u32 kParameterCount = 25;
constexpr u16 kLoopMarker = 0x8000;

// Error words.
constexpr u32 kParseOk = C_ERROR(cMODULE_NRV0, cKIND_SUCCESS);
constexpr u32 kParseNoMemory = C_ERROR(cMODULE_NRV0, cKIND_NO_MEMORY);
constexpr u32 kParseUnusable = C_ERROR(cMODULE_NRV0, cKIND_BAD_ARGUMENT);
// NRV1 words report on building the collection. The NRV0 words above report on a single file, and
// the NRV2 words below on the request as a whole.
constexpr u32 kBuildOk = C_ERROR(cMODULE_NRV1, cKIND_SUCCESS);
constexpr u32 kBuildNoMemory = C_ERROR(cMODULE_NRV1, cKIND_NO_MEMORY);
constexpr u32 kBuildNoVoice = C_ERROR(cMODULE_NRV1, 0x80);
constexpr u32 kBuildNoCollection = C_ERROR(cMODULE_NRV1, 0x81);
constexpr u32 kBuildNoHeader = C_ERROR(cMODULE_NRV1, 0x84);
constexpr u32 kBuildNoPoolTable = C_ERROR(cMODULE_NRV1, 0x88);
constexpr u32 kBuildInstrument = C_ERROR(cMODULE_NRV1, 0x100);
constexpr u32 kBuildRegion = C_ERROR(cMODULE_NRV1, 0x101);
constexpr u32 kBuildWave = C_ERROR(cMODULE_NRV1, 0x102);
constexpr u32 kBuildArticulation = C_ERROR(cMODULE_NRV1, 0x104);
constexpr u32 kBuildDefaults = C_ERROR(cMODULE_NRV1, 0x108);
constexpr u32 kRequestStart = C_ERROR(cMODULE_NRV2, cKIND_SUCCESS);
constexpr u32 kRequestBad = C_ERROR(cMODULE_NRV2, cKIND_BAD_ARGUMENT);

// Template ids of the articulation the voice gets.
enum : u32 {
  kModLfoFrequency = 1,
  kModLfoDelay = 2,
  kVolAttack = 6,
  kVolDecay = 8,
  kVolSustain = 9,
  kVolRelease = 10,
  kModAttack = 16,
  kModDecay = 18,
  kModSustain = 19,
  kModRelease = 20,
  kModLfoToGain = 35,
  kTuning = 41,
  kModLfoToPitch = 48,
  kModEgToPitch = 51
};

// Parameter numbers of the values used.
enum : u32 {
  // These index Voice::parameters, not the raw block in the file, whose offsets differ: P18 is
  // read from block byte 25.
  P0 = 0,
  P1 = 1,
  P2 = 2,
  P3 = 3,
  P5 = 5,
  P6 = 6,
  P8 = 8,
  P9 = 9,
  P11 = 11,
  P18 = 18,
  P19 = 19,
  P20 = 20,
  P22 = 22,
  P23 = 23
};

// One accepted file. The samples buffer belongs to the voice: ParseAll frees it when the file is
// refused, FreeVoices otherwise.
struct Voice {
  u32 fileIndex;  // names the instrument
  u16 channels;
  u32 sampleRate;
  u16 bitsPerSample;
  u16 sampleBytes;
  u8* samples;
  u16 loopStart;
  u16 loopEnd;
  u32 tuning;
  u8 unityNote;
  int8_t fineTune;
  // P0, P1 and P11 hold two's complement values and are cast to int8_t where their sign counts.
  u8 parameters[kParameterCount];
};

u16 Be16(const u8* p) { return (u16)((p[0] << 8) | p[1]); }
// The top byte is widened to u32 before the shift, so a value above 0x7F does not reach the sign
// bit of an int.
u32 Be32(const u8* p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3]; }

// Reads the file front to back; every read is checked against the size.
struct Reader {
  const u8* bytes;
  u32 size;
  u32 at;
  // Subtracting avoids the overflow that at + count could have. It needs at <= size, which holds
  // because ParseFile advances only over bytes it has already checked.
  bool Has(u32 count) const { return count <= size - at; }
};

// Unity note and fine tune from the tuning value and the sample rate; both
// are known to be non-zero here.
void SetPitch(Voice* voice) {
  // A rate of 22050 with tuning 1048576 gives ratio 2, so 1200 cents and a distance of 11700:
  // unity note 117, fine tune 0.
  const double ratio = (double)voice->tuning * 44100.0 / ((double)voice->sampleRate * 1048576.0);
  const s32 cents = (s32)(std::log2(ratio) * 1200.0 + 0.5);
  const s32 distance = 12900 - cents;
  // Rounds to the nearest note and leaves the rest as a signed fine tune, so that note * 100 +
  // fine gives the distance back. A distance of 6930 becomes note 69 and +30; 6960 becomes note 70
  // and -40.
  voice->unityNote = (u8)((distance + 50) / 100);
  voice->fineTune = (int8_t)(((distance - 50) % 100) - 50);
}

// Read as a signed byte, this accepts -64 to 63, the range the fine tune scaling in
// ComputeArticulation relies on.
bool IsTuneByte(u8 value) { return value < 0x40 || value > 0xBF; }

// The parameter block: checks its marks and keeps P0 to P24.
bool ReadParameters(const u8* block, u8* p) {
  if (block[0] != 0xFF || block[1] != 0xC0 || block[2] >= 0x80 || !IsTuneByte(block[3]) ||
      !IsTuneByte(block[4])) {
    return false;
  }
  // Clearing first matters for P21, which no line below fills. Block bytes 15, 16, 23, 24 and 28
  // are not read.
  std::memset(p, 0, kParameterCount);
  p[0] = block[3];
  p[1] = block[4];
  for (u32 i = 0; i < 8; ++i) p[2 + i] = block[5 + i] & 0x7F;
  p[10] = block[13];
  // Moves a value centred on 0x80 to two's complement: 0x80 becomes 0, 0x90 becomes 16 and 0x70
  // becomes -16.
  p[11] = (u8)(block[14] - 0x80);
  for (u32 i = 0; i < 4; ++i) p[12 + i] = block[17 + i] & 0x7F;
  p[16] = block[21];
  p[17] = (u8)(block[22] - 0x80);
  for (u32 i = 0; i < 3; ++i) p[18 + i] = block[25 + i] & 0x7F;
  p[22] = block[29] & 0x7F;
  p[23] = block[30] & 0x7F;
  p[24] = block[31];
  return true;
}

// Parses one file into the voice; gives the error word.
u32 ParseFile(const u8* file, u32 size, Voice* voice) {
  // A failure after the samples are allocated returns without freeing them; ParseAll does that for
  // every result but kParseOk.
  if (file == nullptr) return kParseUnusable;
  Reader in = {file, size, 0};
  if (!in.Has(kHeaderBytes)) return kParseUnusable;
  const u8* header = file;
  voice->channels = Be16(header + 3);
  voice->sampleRate = Be32(header + 5);
  voice->bitsPerSample = Be16(header + 9);
  voice->sampleBytes = Be16(header + 11);
  // Only 8-bit voices are built; a rate or tuning of 0 gives no pitch.
  if (header[0] != 0 || header[1] != 0 || header[2] != 0 || voice->channels != 1 ||
      voice->bitsPerSample != 8 || voice->sampleRate == 0) {
    return kParseUnusable;
  }
  in.at = kHeaderBytes;
  const u32 count = voice->sampleBytes;
  // The sample count comes from the file, so it is checked against the bytes left before anything
  // is allocated or copied.
  if (!in.Has(count)) return kParseUnusable;
  voice->samples = (u8*)cMem_Alloc(count != 0 ? count : 1);
  if (voice->samples == nullptr) return kParseNoMemory;
  if (count != 0) std::memcpy(voice->samples, file + in.at, count);
  in.at += count;

  if (!in.Has(kLoopBytes) || Be16(file + in.at) != kLoopMarker) return kParseUnusable;
  const u8* loop = file + in.at;
  const s32 start = Be16(loop + 2);
  s32 end = Be16(loop + 4);
  // The end is capped two below the sample count. With 100 samples, an end of 200 becomes 98; a
  // start of 95 then gives 4 and passes, while 96 gives 3 and is refused.
  if (end > (s32)count - 2) end = (s32)count - 2;
  if ((s16)(end - start + 1) <= 3) return kParseUnusable;
  voice->loopStart = (u16)start;
  voice->loopEnd = (u16)end;
  // Two big-endian halves, the low half first.
  voice->tuning = (u32)Be16(loop + 6) | ((u32)Be16(loop + 8) << 16);
  if (voice->tuning == 0) return kParseUnusable;
  SetPitch(voice);
  in.at += kLoopBytes;

  if (!in.Has(kParameterBytes) || !ReadParameters(file + in.at, voice->parameters)) {
    return kParseUnusable;
  }
  return kParseOk;
}

// Value curves.
constexpr double kRateFactor = 0.05152248956669587;
constexpr double kLevelFactor = 17.391304347826086;
constexpr double kFloor = 0.000015848931924611134;  // -96 dB
constexpr double kTick = 0.0029024943310657597;

// Indexed by a 7-bit parameter, so it needs all 128 entries.
constexpr u8 kPitchDepth[128] = {
    0,  1,  1,  2,  2,  2,  3,  4,  4,  5,  5,  6,  6,  7,  8,  8,  9,  9,  10, 11, 11, 12,
    12, 13, 14, 14, 15, 15, 16, 17, 17, 18, 18, 19, 19, 20, 21, 21, 22, 22, 23, 23, 24, 25,
    25, 26, 27, 27, 28, 28, 29, 29, 30, 31, 31, 32, 32, 33, 33, 34, 35, 35, 36, 37, 37, 38,
    38, 39, 39, 40, 40, 41, 42, 42, 43, 44, 44, 45, 45, 46, 46, 47, 48, 48, 49, 49, 50, 51,
    51, 52, 52, 53, 53, 54, 55, 55, 56, 56, 57, 57, 58, 59, 59, 60, 60, 61, 62, 62, 63, 63,
    64, 65, 65, 66, 66, 67, 67, 68, 69, 69, 70, 70, 71, 72, 72, 73, 73, 74};

double LfoFrequency(u8 v) { return 1.0 + v * 20.0 / 127.0; }
double GainDepth(u8 v) { return v * 0.09407337723424271; }
// In milliseconds; 0 means no delay and bypasses the curve, which would otherwise give a small
// positive time.
double DelayTime(u8 v) { return v == 0 ? 0.0 : 1000.0 * std::exp((v - 51.954) * kRateFactor); }
double RateTime(u8 v) { return v == 0 ? 0.0 : std::exp((v + 48.696) * kRateFactor); }

// Time of a fall over the whole range, given the time `rate` of a fall from
// `level` to the floor. A level at or below the floor has no fall to scale,
// so the time is taken as it stands.
double EnvelopeTime(double rate, double level) {
  // A level of 1.0 has logarithm 0 and leaves the rate unscaled; 0.5 stretches it by about 1.07.
  // The test against the floor also keeps a level of 0 out of the logarithm and a level equal to
  // the floor from dividing by zero.
  const double whole = std::log(kFloor);
  const double scale = level > kFloor ? whole / (whole - std::log(level)) : 1.0;
  return rate * scale * kTick;
}

// Zero is handled apart because its logarithm is not finite. 127 gives -3 and 64 about -14.9.
double LevelToGain(u8 v) { return v == 0 ? -96.0 : std::log(v / 127.0) * kLevelFactor - 3.0; }
double LevelToPercent(u8 v) {
  // The same curve as a share of a 96 dB range: 127 gives 100 percent, 64 about 87.6, and 0 is set
  // directly.
  return v == 0 ? 0.0 : (1.0 + std::log(v / 127.0) * kLevelFactor / 96.0) * 100.0;
}
// Integer division drops the fraction: 32 gives 50 and 63 gives 100.
s32 KeyScale(u8 v) { return (v & 0x80) != 0 ? 0 : v * 100 / 63; }

double DelaySeconds(u8 v) {
  const double ms = DelayTime(v);
  // The cap of 40 seconds takes effect from 124 upwards; 123 still gives about 38.9.
  return (ms < 40000.0 ? ms : 40000.0) / 1000.0;
}

struct ArtValue {
  u32 id;
  double value;
};

// Must match the number of entries listed in ComputeArticulation. A shorter list would still
// compile and leave entries with id 0 for AddVoice to store.
constexpr u32 kArtValues = 14;

// The region's articulation, in the order it is stored.
void ComputeArticulation(const u8* p, ArtValue* out) {
  s32 coarse = (int8_t)p[P1];
  if (coarse > 11) coarse = 11;
  if (coarse < -11) coarse = -11;
  const s32 fine = (int8_t)p[P0];
  // The fine part has 64 steps below zero and 63 above, so each side gets its own divisor and both
  // ends reach 100. Coarse 2 with fine -32 gives 200 - 50 = 150.
  const double tuning = coarse * 100.0 + fine * 100.0 / (fine <= 0 ? 64.0 : 63.0);
  const double lfo = LfoFrequency(p[P2]);
  // A P11 of 0 gives 0.64 and 16 gives 0.89; any negative value gives 0.63. The level scales both
  // the attack and the release of the modulation envelope.
  const double modLevel = ((p[P11] & 0x80) == 0 ? KeyScale(p[P11]) + 64 : 63) / 100.0;
  const double modAttack = EnvelopeTime(RateTime(p[P8]), modLevel);
  // A percentage for the stored sustain; the volume release divides it by 100 to use it as a
  // level. A sustain of 0 thus takes the unscaled branch of EnvelopeTime.
  const double sustain = LevelToPercent(p[P22]);
  const ArtValue values[kArtValues] = {
      {kTuning, tuning},
      {kModLfoFrequency, lfo > 0.1 ? lfo : 0.1},
      {kModLfoToPitch, (double)kPitchDepth[p[P3] & 0x7F]},
      {kModLfoToGain, GainDepth(p[P5])},
      {kModLfoDelay, DelaySeconds(p[P6])},
      {kModAttack, modAttack < 40.0 ? modAttack : 40.0},
      {kModSustain, 100.0},
      {kModEgToPitch, (int8_t)p[P11] * 18.75 * 0.5},
      {kModDecay, 0.0},
      {kModRelease, EnvelopeTime(RateTime(p[P9]), modLevel) * 0.5},
      {kVolAttack, DelaySeconds(p[P18])},
      {kVolSustain, sustain},
      {kVolDecay, DelaySeconds(p[P19])},
      {kVolRelease, EnvelopeTime(RateTime(p[P20]), sustain / 100.0)},
  };
  std::memcpy(out, values, sizeof(values));
}

bool SetupRegion(cDlsList* region, const Voice& voice, u32 index) {
  cDlsChunk* rgnh = cDls_GetChunk(region, cID_RGNH);
  cDlsChunk* wlnk = cDls_GetChunk(region, cID_WLNK);
  // Both chunks are written directly below, so they must exist and be large enough before they are
  // cleared.
  if (!cDlsModel_HasBytes(rgnh, 12) || !cDlsModel_HasBytes(wlnk, 12)) return false;
  std::memset(rgnh->data, 0, rgnh->size);
  std::memset(wlnk->data, 0, wlnk->size);
  cLe_Put32(wlnk->data, 4, 1);  // channel
  const s32 gain = cDlsArt_InvRelativeGain(LevelToGain(voice.parameters[P23]));
  return cDlsRgn_SetRangeKey(region, 0, 127) && cDlsRgn_SetRangeVelocity(region, 0, 127) &&
         cDlsRgn_SetOrigin(region, voice.unityNote) &&
         cDlsRgn_SetFineTune(region, voice.fineTune) && cDlsRgn_SetGain(region, gain) &&
         cDlsRgn_SetLoopType(region, 0) && cDlsRgn_SetLoopStart(region, voice.loopStart) &&
         cDlsRgn_SetLoopLenght(region, (u32)voice.loopEnd - voice.loopStart) &&
         cDlsRgn_SetWaveIndex(region, index);
}

// The voice's samples, made unsigned, as a new wave.
bool AddWave(cDlsRoot* root, const Voice& voice) {
  cDlsList* wave = cDls_AddWave(root);
  if (wave == nullptr) return false;
  const u32 count = voice.sampleBytes;
  u8* unsignedSamples = (u8*)cMem_Alloc(count != 0 ? count : 1);
  if (unsignedSamples == nullptr) return false;
  // Shifts signed samples to unsigned ones with silence at 0x80: -128 becomes 0, 0 becomes 128 and
  // 127 becomes 255.
  for (u32 i = 0; i < count; ++i) unsignedSamples[i] = (u8)(voice.samples[i] - 128);
  // ParseFile accepts only one channel of 8 bits, so a sample frame is one byte and the byte rate
  // equals the sample rate.
  const bool stored = cDlsWav_SetChannels(wave, voice.channels) &&
                      cDlsWav_SetSamplesPerSec(wave, voice.sampleRate) &&
                      cDlsWav_SetAvgBytesPerSec(wave, voice.sampleRate) &&
                      cDlsWav_SetBlockAlign(wave, 1) &&
                      cDlsWav_SetBitsPerSample(wave, voice.bitsPerSample) &&
                      cDlsWav_SetData(wave, unsignedSamples, count);
  cMem_Free(unsignedSamples);
  return stored;
}

// One instrument, region and wave for voice `index`; gives the error word
// of the first failing step, or kBuildOk.
u32 AddVoice(cDlsRoot* root, const Voice& voice, u32 index, const char* name,
             cDlsList** lastRegion) {
  // Each call adds exactly one wave, in voice order, so the same index serves as the instrument's
  // number and as the region's wave index. Skipping or reordering a wave would link regions to the
  // wrong samples.
  cDlsList* instrument = cDls_AddIns(root);
  if (instrument == nullptr || !cDlsIns_SetInfo(instrument, cID_INAM, name) ||
      !cDlsIns_SetMidiLocale(instrument, 127, 0, (u8)index, 0)) {
    return kBuildInstrument;
  }
  cDlsList* region = cDlsIns_AddRgnList(instrument);
  if (region == nullptr || !SetupRegion(region, voice, index)) return kBuildRegion;
  cDlsList* lart = cDlsRgn_AddLartList(region);
  // The art1 chunk is created before the loop below stores the values in the list.
  if (lart == nullptr || cDlsArt_CreateArt1Chunk(lart) == nullptr) return kBuildArticulation;
  if (!AddWave(root, voice)) return kBuildWave;
  ArtValue values[kArtValues];
  ComputeArticulation(voice.parameters, values);
  for (const ArtValue& art : values) {
    if (!cDlsArt_SetArt(lart, cDlsArt_GetScale(art.value, art.id), art.id)) {
      return kBuildArticulation;
    }
  }
  *lastRegion = region;
  return kBuildOk;
}

// On failure the root keeps whatever was added so far; the caller deletes it.
u32 BuildCollection(cDlsRoot* root, const Voice* voices, u32 count, const char* const* names) {
  if (voices == nullptr || count == 0) return kBuildNoVoice;
  if (root == nullptr) return kBuildNoCollection;
  root->type = cID_DLS;
  if (cDls_CreateColh(root) == nullptr) return kBuildNoHeader;
  constexpr u8 kEmptyPoolTable[12] = {};
  if (cDlsModel_AppendChunk(root, cID_PTBL, kEmptyPoolTable, 12) == nullptr) {
    return kBuildNoPoolTable;
  }
  cDlsList* lastRegion = nullptr;
  for (u32 i = 0; i < count; ++i) {
    // Names are looked up by the file's place in the request, not by voice index, since refused
    // files leave the two out of step.
    const u32 result = AddVoice(root, voices[i], i, names[voices[i].fileIndex], &lastRegion);
    if (result != kBuildOk) return result;
  }
  // A region has been set by now: count is not 0 and every AddVoice succeeded.
  return cDlsArt_RemoveDefaultArt(lastRegion) ? kBuildOk : kBuildDefaults;
}

// The three arrays may be null only when the request lists no files.
bool IsUsableRequest(const cNrv2DlsRequest* request) {
  return request != nullptr && request->fileCount <= cNRV2DLS_MAX_FILES &&
         (request->fileCount == 0 ||
          (request->names != nullptr && request->files != nullptr && request->sizes != nullptr));
}

// The count is that of accepted voices. Slots beyond it own no samples, because ParseAll frees
// those of a refused file.
void FreeVoices(Voice* voices, u32 count) {
  if (voices == nullptr) return;
  for (u32 i = 0; i < count; ++i) cMem_Free(voices[i].samples);
  cMem_Free(voices);
}

// Parses every file; gives the accepted voices in request order, their
// count in *accepted, and the last parse result in the error word.
Voice* ParseAll(const cNrv2DlsRequest& request, u32* accepted) {
  *accepted = 0;
  Voice* voices =
      (Voice*)cMem_Calloc(request.fileCount != 0 ? request.fileCount : 1, sizeof(Voice));
  if (voices == nullptr) return nullptr;
  for (u32 i = 0; i < request.fileCount; ++i) {
    // A refused file's slot is used again for the next one. If file 0 is refused and file 1
    // accepted, voices[0] has fileIndex 1. Clearing the slot first leaves samples null, so the
    // free below is harmless when parsing stops before the allocation.
    Voice* voice = &voices[*accepted];
    std::memset(voice, 0, sizeof(Voice));
    voice->fileIndex = i;
    const u32 result = ParseFile(request.files[i], request.sizes[i], voice);
    cError_SetError(result);
    if (result == kParseOk) {
      ++*accepted;
    } else {
      cMem_Free(voice->samples);
      voice->samples = nullptr;
    }
  }
  return voices;
}

}  // namespace

SONAKIT_API u32 cNrv2DlsApi_Convert(cNrv2DlsRequest* request, void* /*unused*/, u8** image,
                                    u32* imageSize) {
  cError_SetError(kRequestStart);
  if (!IsUsableRequest(request) || image == nullptr || imageSize == nullptr) {
    return cError_SetError(kRequestBad);
  }
  // From here on, the root and the voices are released on every path before returning.
  cDlsRoot* root = cDls_New();
  u32 accepted = 0;
  Voice* voices = root != nullptr ? ParseAll(*request, &accepted) : nullptr;
  if (voices == nullptr) {
    cDls_Delete(root);
    return cError_SetError(kBuildNoMemory);
  }
  // The caller gets the number of accepted voices back in its request. The names array is not
  // compacted, so fileIndex can exceed this new count.
  request->fileCount = accepted;
  if (accepted > cNRV2DLS_MAX_VOICES) {
    cError_SetError(kRequestBad);
  } else if (accepted != 0) {
    const u32 result = BuildCollection(root, voices, accepted, request->names);
    cError_SetError(result);
    if (result == kBuildOk && !cDls_GetFile(root, image, imageSize, nullptr)) {
      cError_SetError(kBuildNoMemory);
    }
  }
  FreeVoices(voices, accepted);
  cDls_Delete(root);
  return cError_GetLastError();
}
