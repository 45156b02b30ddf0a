// The document's values by selector: an instrument's MIDI locale, a region's
// ranges and options, the wave settings of a region or a wave, articulation
// values and INFO texts, converted between the stored scales and the units
// the user sees. Every index is checked: a missing item reads as sonakit's
// defaults and is never written.
#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>
#include <wx/intl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"

namespace {

using WaveSetting = DlsDocument::WaveSettingSelector;

constexpr u32 kWsmp = C_FOURCC('w', 's', 'm', 'p');

// A fine tune is stored in 16 bits; up to 1200 it reads as stored, above as
// a negative number of cents.
constexpr int32 kFineTuneLimit = 1200;

int FineTuneCents(int32 stored) { return stored <= kFineTuneLimit ? stored : stored - 65536; }

s16 StoredFineTune(int cents) {
  return static_cast<s16>(static_cast<u16>(cents < 0 ? cents + 65536 : cents));
}

// One stored value through a sonakit getter, whatever its integer type.
template <typename T>
bool ReadStored(cBool (*get)(cDlsList*, T*), cDlsList* list, int32* value) {
  T stored{};
  const bool found = get(list, &stored) != 0;
  *value = static_cast<int32>(stored);
  return found;
}

// One field of a region's own "wsmp" or of a wave's, as stored. Reading
// WAVE_SETTING_LOOPED answers whether there is a loop; writing it drops the
// loop records.
bool ReadRegionField(cDlsList* region, int selector, int32* value) {
  switch (selector) {
    case WaveSetting::WAVE_SETTING_UNITY_NOTE:
      return ReadStored(cDlsRgn_GetOrigin, region, value);
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      return ReadStored(cDlsRgn_GetFineTune, region, value);
    case WaveSetting::WAVE_SETTING_GAIN:
      return ReadStored(cDlsRgn_GetGain, region, value);
    case WaveSetting::WAVE_SETTING_LOOPED:
    case WaveSetting::WAVE_SETTING_LOOP_TYPE:
      return ReadStored(cDlsRgn_GetLoopType, region, value);
    case WaveSetting::WAVE_SETTING_LOOP_START:
      return ReadStored(cDlsRgn_GetLoopStart, region, value);
    case WaveSetting::WAVE_SETTING_LOOP_LENGTH:
      return ReadStored(cDlsRgn_GetLoopLenght, region, value);
    default:
      return false;
  }
}

bool ReadWaveField(cDlsList* wave, int selector, int32* value) {
  switch (selector) {
    case WaveSetting::WAVE_SETTING_UNITY_NOTE:
      return ReadStored(cDlsWav_GetOrigin, wave, value);
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      return ReadStored(cDlsWav_GetFineTune, wave, value);
    case WaveSetting::WAVE_SETTING_GAIN:
      return ReadStored(cDlsWav_GetGain, wave, value);
    case WaveSetting::WAVE_SETTING_LOOPED:
    case WaveSetting::WAVE_SETTING_LOOP_TYPE:
      return ReadStored(cDlsWav_GetLoopType, wave, value);
    case WaveSetting::WAVE_SETTING_LOOP_START:
      return ReadStored(cDlsWav_GetLoopStart, wave, value);
    case WaveSetting::WAVE_SETTING_LOOP_LENGTH:
      return ReadStored(cDlsWav_GetLoopLenght, wave, value);
    default:
      return false;
  }
}

bool WriteRegionField(cDlsList* region, int selector, int32 value) {
  switch (selector) {
    case WaveSetting::WAVE_SETTING_UNITY_NOTE:
      return cDlsRgn_SetOrigin(region, static_cast<s16>(value));
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      return cDlsRgn_SetFineTune(region, static_cast<s16>(value));
    case WaveSetting::WAVE_SETTING_GAIN:
      return cDlsRgn_SetGain(region, value);
    case WaveSetting::WAVE_SETTING_LOOPED:
      return cDlsRgn_SetDefaultLoop(region);
    case WaveSetting::WAVE_SETTING_LOOP_TYPE:
      return cDlsRgn_SetLoopType(region, static_cast<u32>(value));
    case WaveSetting::WAVE_SETTING_LOOP_START:
      return cDlsRgn_SetLoopStart(region, static_cast<u32>(value));
    case WaveSetting::WAVE_SETTING_LOOP_LENGTH:
      return cDlsRgn_SetLoopLenght(region, static_cast<u32>(value));
    default:
      return false;
  }
}

bool WriteWaveField(cDlsList* wave, int selector, int32 value) {
  switch (selector) {
    case WaveSetting::WAVE_SETTING_UNITY_NOTE:
      return cDlsWav_SetOrigin(wave, static_cast<s16>(value));
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      return cDlsWav_SetFineTune(wave, static_cast<s16>(value));
    case WaveSetting::WAVE_SETTING_GAIN:
      return cDlsWav_SetGain(wave, value);
    case WaveSetting::WAVE_SETTING_LOOPED:
      return cDlsWav_SetDefaultLoop(wave);
    case WaveSetting::WAVE_SETTING_LOOP_TYPE:
      return cDlsWav_SetLoopType(wave, static_cast<u32>(value));
    case WaveSetting::WAVE_SETTING_LOOP_START:
      return cDlsWav_SetLoopStart(wave, static_cast<u32>(value));
    case WaveSetting::WAVE_SETTING_LOOP_LENGTH:
      return cDlsWav_SetLoopLenght(wave, static_cast<u32>(value));
    default:
      return false;
  }
}

using ReadField = bool (*)(cDlsList*, int, int32*);
using WriteField = bool (*)(cDlsList*, int, int32);

// Reads a wave setting in the user's units. A region's loop values fall back
// to its wave's (`regionWave`) when the region has no loop of its own; the
// result stays the owner's, except that the loop length, and a wave's loop
// start, always answer true.
bool ReadWaveSetting(ReadField read, cDlsList* owner, bool isRegion, cDlsList* regionWave,
                     int selector, void* out) {
  int32 stored = 0;
  const bool own = read(owner, selector, &stored);
  switch (selector) {
    case WaveSetting::WAVE_SETTING_UNITY_NOTE:
      *static_cast<int*>(out) = stored;
      return own;
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      *static_cast<int*>(out) = FineTuneCents(stored);
      return own;
    case WaveSetting::WAVE_SETTING_GAIN:
      *static_cast<double*>(out) = cDlsArt_RelativeGain(stored);
      return own;
    case WaveSetting::WAVE_SETTING_LOOPED:
      return own;
    case WaveSetting::WAVE_SETTING_LOOP_TYPE:
    case WaveSetting::WAVE_SETTING_LOOP_START:
    case WaveSetting::WAVE_SETTING_LOOP_LENGTH:
      if (!own && isRegion && regionWave != nullptr) ReadWaveField(regionWave, selector, &stored);
      *static_cast<int*>(out) = stored;
      if (selector == WaveSetting::WAVE_SETTING_LOOP_LENGTH) return true;
      if (selector == WaveSetting::WAVE_SETTING_LOOP_START && !isRegion) return true;
      return own;
    default:
      return false;
  }
}

// Writes a wave setting given in the user's units. Looped on makes a forward
// loop over the whole wave (`wholeLength` sample frames); off drops the loop.
void WriteWaveSetting(WriteField write, cDlsList* owner, int selector, const void* value,
                      int32 wholeLength) {
  switch (selector) {
    case WaveSetting::WAVE_SETTING_FINE_TUNE:
      write(owner, selector, StoredFineTune(*static_cast<const int*>(value)));
      break;
    case WaveSetting::WAVE_SETTING_GAIN:
      write(owner, selector, cDlsArt_InvRelativeGain(*static_cast<const double*>(value)));
      break;
    case WaveSetting::WAVE_SETTING_LOOPED:
      if (!*static_cast<const bool*>(value)) {
        write(owner, selector, 0);
        break;
      }
      write(owner, WaveSetting::WAVE_SETTING_LOOP_TYPE, 0);
      write(owner, WaveSetting::WAVE_SETTING_LOOP_START, 0);
      write(owner, WaveSetting::WAVE_SETTING_LOOP_LENGTH, wholeLength);
      break;
    default:
      write(owner, selector, *static_cast<const int*>(value));
      break;
  }
}

// Sample frames of a whole wave.
int32 WholeLoopLength(const WaveRecord* record) {
  if (record == nullptr) return 0;
  return record->channels > 0 ? record->sampleCount / record->channels : record->sampleCount;
}

// Articulation units and their conversions between scale and value.
enum class ArtUnit { Hertz, Seconds, Percent, TimeCents, Cents, Decibels };

struct ArtUnitRange {
  int first, last;
  ArtUnit unit;
};

constexpr ArtUnitRange kArtUnits[] = {
    {1, 1, ArtUnit::Hertz},        // Mod LFO Frequency
    {2, 2, ArtUnit::Seconds},      // Mod LFO Start Delay
    {3, 3, ArtUnit::Hertz},        // Vib LFO Frequency
    {4, 8, ArtUnit::Seconds},      // Vib LFO Start Delay; Vol EG Delay, Attack, Hold, Decay
    {9, 9, ArtUnit::Percent},      // Vol EG Sustain Level
    {10, 11, ArtUnit::Seconds},    // Vol EG Release, Shutdown
    {12, 14, ArtUnit::TimeCents},  // Vol EG Velocity to Attack, Key to Decay, Key to Hold
    {15, 18, ArtUnit::Seconds},    // Mod EG Delay, Attack, Hold, Decay
    {19, 19, ArtUnit::Percent},    // Mod EG Sustain Level
    {20, 20, ArtUnit::Seconds},    // Mod EG Release
    {21, 23, ArtUnit::TimeCents},  // Mod EG Velocity to Attack, Key to Decay, Key to Hold
    {24, 26, ArtUnit::Cents},      // MIDI Note to Key, RPN2 to Key, Initial Fc
    {27, 27, ArtUnit::Decibels},   // Initial Q
    {28, 33, ArtUnit::Cents},      // ... to Fc
    {34, 40, ArtUnit::Decibels},   // ... to Gain
    {41, 51, ArtUnit::Cents},      // Tuning, ... to Pitch
    {52, 57, ArtUnit::Percent},    // pan, reverb and chorus sends
};

// The filter switch turns these on and off together.
constexpr u32 kFilterGroup[] = {26, 27, 28, 29, 31, 32, 33};

constexpr double kPercentScale = 655360.0;

double PercentValue(s32 scale) { return scale / kPercentScale; }

// value * 655360 truncated toward zero; out of range saturates, NaN gives 0.
s32 PercentScale(double value) {
  const double scale = std::trunc(value * kPercentScale);
  if (std::isnan(scale)) return 0;
  if (scale >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (scale <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<s32>(scale);
}

struct ArtConversion {
  double (*value)(s32 scale);
  s32 (*scale)(double value);
};

ArtConversion ConversionOf(ArtUnit unit) {
  switch (unit) {
    case ArtUnit::Hertz:
      return {cDlsArt_AbsolutePitch, cDlsArt_InvAbsolutePitch};
    case ArtUnit::Seconds:
      return {cDlsArt_AbsoluteTime, cDlsArt_InvAbsoluteTime};
    case ArtUnit::Percent:
      return {PercentValue, PercentScale};
    case ArtUnit::TimeCents:
      return {cDlsArt_RelativeTimeCents, cDlsArt_InvRelativeTimeCents};
    case ArtUnit::Cents:
      return {cDlsArt_RelativePitch, cDlsArt_InvRelativePitch};
    case ArtUnit::Decibels:
      break;
  }
  return {cDlsArt_RelativeGain, cDlsArt_InvRelativeGain};
}

// The conversion of a template id 1..57; false for any other id.
bool FindConversion(int artId, ArtConversion* conversion) {
  for (const ArtUnitRange& range : kArtUnits) {
    if (artId >= range.first && artId <= range.last) {
      *conversion = ConversionOf(range.unit);
      return true;
    }
  }
  return false;
}

// The RIFF INFO chunk of each text index.
constexpr u32 kInfoIds[] = {
    C_FOURCC('I', 'A', 'R', 'T'), C_FOURCC('I', 'C', 'M', 'S'), C_FOURCC('I', 'C', 'M', 'T'),
    C_FOURCC('I', 'C', 'O', 'P'), C_FOURCC('I', 'C', 'R', 'D'), C_FOURCC('I', 'E', 'N', 'G'),
    C_FOURCC('I', 'K', 'E', 'Y'), C_FOURCC('I', 'M', 'E', 'D'), C_FOURCC('I', 'N', 'A', 'M'),
    C_FOURCC('I', 'P', 'R', 'D'), C_FOURCC('I', 'S', 'B', 'J'), C_FOURCC('I', 'S', 'F', 'T'),
    C_FOURCC('I', 'S', 'R', 'C'), C_FOURCC('I', 'S', 'R', 'F'), C_FOURCC('I', 'T', 'C', 'H'),
};
constexpr int kInfoCount = sizeof kInfoIds / sizeof kInfoIds[0];

// A stored text up to its terminating zero byte, if any.
kxString StoredText(const u8* bytes, s32 length) {
  if (bytes == nullptr || length <= 0) return kxString();
  const void* end = std::memchr(bytes, 0, static_cast<size_t>(length));
  const size_t used = end != nullptr ? static_cast<size_t>(static_cast<const u8*>(end) - bytes)
                                     : static_cast<size_t>(length);
  return kxString(reinterpret_cast<const char*>(bytes), static_cast<uint32>(used));
}

}  // namespace

cDlsList* DlsDocument::RegionList(int ins, int rgn) const {
  return cDls_GetRegionList(m_collection.get(), ins, rgn);
}

cDlsList* DlsDocument::RegionWaveList(cDlsList* region) const {
  u32 wave = 0;
  if (!cDlsRgn_GetWaveIndex(region, &wave) || wave > INT32_MAX) return nullptr;
  return cDls_GetWaveList(m_collection.get(), static_cast<s32>(wave));
}

bool DlsDocument::GetMidiLocale(int, int ins, int* bankMsb, int* bankLsb, int* program,
                                bool* drum) {
  u8 msb = 0, lsb = 0, number = 0, isDrum = 0;
  cDls_GetMidiLocale(m_collection.get(), ins, &msb, &lsb, &number, &isDrum);
  *bankMsb = msb;
  *bankLsb = lsb;
  *program = number;
  *drum = isDrum != 0;
  return true;
}

void DlsDocument::SetMidiLocale(int, int ins, int bankMsb, int bankLsb, int program, bool drum) {
  cDls_SetMidiLocale(m_collection.get(), ins, static_cast<u8>(bankMsb), static_cast<u8>(bankLsb),
                     static_cast<u8>(program), drum ? 1 : 0);
  m_modified = true;
}

bool DlsDocument::GetRegionParam(int, int ins, int rgn, int selector, int* out) {
  cDlsList* region = RegionList(ins, rgn);
  u32 low = 0, high = 0, value = 0;
  switch (selector) {
    case REGION_WAVE:
      cDlsRgn_GetWaveIndex(region, &value);
      *out = static_cast<int>(value);
      break;
    case REGION_KEY_LOW:
    case REGION_KEY_HIGH:
      cDlsRgn_GetRangeKey(region, &low, &high);
      *out = static_cast<int>(selector == REGION_KEY_LOW ? low : high);
      break;
    case REGION_VELOCITY_LOW:
    case REGION_VELOCITY_HIGH:
      cDlsRgn_GetRangeVelocity(region, &low, &high);
      *out = static_cast<int>(selector == REGION_VELOCITY_LOW ? low : high);
      break;
    case REGION_OPTIONS:
      cDlsRgn_GetUsOption(region, &value);
      *out = static_cast<int>(value);
      break;
    case REGION_KEY_GROUP:
      cDlsRgn_GetKeyGroup(region, &value);
      *out = static_cast<int>(value);
      break;
    default:
      break;
  }
  return true;
}

bool DlsDocument::SetRegionParam(int, int ins, int rgn, int selector, const int* value) {
  cDlsList* region = RegionList(ins, rgn);
  const int v = *value;
  u32 low = 0, high = 0;
  switch (selector) {
    case REGION_WAVE: {
      cDlsRgn_SetWaveIndex(region, static_cast<u32>(v));
      // A region that changes its wave loses its own loop.
      const RegionNode* node = FindRegionNode(ins, rgn);
      if (node != nullptr && !node->waveSettings.empty()) cDlsRgn_SetDefaultLoop(region);
      break;
    }
    case REGION_KEY_LOW:
    case REGION_KEY_HIGH:
      cDlsRgn_GetRangeKey(region, &low, &high);
      (selector == REGION_KEY_LOW ? low : high) = static_cast<u32>(v);
      cDlsRgn_SetRangeKey(region, static_cast<u16>(low), static_cast<u16>(high));
      break;
    case REGION_VELOCITY_LOW:
    case REGION_VELOCITY_HIGH:
      cDlsRgn_GetRangeVelocity(region, &low, &high);
      (selector == REGION_VELOCITY_LOW ? low : high) = static_cast<u32>(v);
      cDlsRgn_SetRangeVelocity(region, static_cast<u16>(low), static_cast<u16>(high));
      break;
    case REGION_OPTIONS:
      cDlsRgn_SetUsOption(region, static_cast<u16>(v));
      break;
    case REGION_KEY_GROUP:
      cDlsRgn_SetKeyGroup(region, static_cast<u16>(v));
      break;
    default:
      break;
  }
  m_modified = true;
  return true;
}

bool DlsDocument::GetWaveSampleParam(int, int ins, int rgn, int selector, void* out) {
  cDlsList* region = RegionList(ins, rgn);
  return ReadWaveSetting(ReadRegionField, region, true, RegionWaveList(region), selector, out);
}

bool DlsDocument::SetWaveSampleParam(int, int ins, int rgn, int selector, const void* value) {
  cDlsList* region = RegionList(ins, rgn);
  u32 wave = 0;
  cDlsRgn_GetWaveIndex(region, &wave);
  const int32 wholeLength =
      wave <= INT32_MAX ? WholeLoopLength(FindWaveRecord(static_cast<int>(wave))) : 0;
  WriteWaveSetting(WriteRegionField, region, selector, value, wholeLength);
  // sonakit creates the region's own wave setting when it has none.
  RegionNode* node = FindRegionNode(ins, rgn);
  if (node != nullptr && node->waveSettings.empty() && cDls_GetChunk(region, kWsmp) != nullptr) {
    node->waveSettings.push_back(1);
  }
  m_modified = true;
  return true;
}

bool DlsDocument::GetWaveParam(int, int wave, int selector, void* out) {
  return ReadWaveSetting(ReadWaveField, cDls_GetWaveList(m_collection.get(), wave), false, nullptr,
                         selector, out);
}

bool DlsDocument::SetWaveParam(int, int wave, int selector, const void* value) {
  WriteWaveSetting(WriteWaveField, cDls_GetWaveList(m_collection.get(), wave), selector, value,
                   WholeLoopLength(FindWaveRecord(wave)));
  m_modified = true;
  return true;
}

cDlsList* DlsDocument::ArticulationList(int ins, int rgn) const {
  const auto listOf = GetCollectionType() == DLS_OPTIONAL ? cDls_GetArt2List : cDls_GetArtList;
  cDlsList* list = rgn != -1 ? listOf(m_collection.get(), ins, rgn) : nullptr;
  return list != nullptr ? list : listOf(m_collection.get(), ins, -1);
}

bool DlsDocument::GetArticulationParam(int, int ins, int rgn, int artId, double* out) {
  if (!m_collection) {
    *out = 0.0;
    return false;
  }
  const bool optional = GetCollectionType() == DLS_OPTIONAL;
  cDlsList* list = ArticulationList(ins, rgn);
  const auto readScale = optional ? cDlsArt_GetArt2 : cDlsArt_GetArt;
  if (artId == kFilterSwitch) {
    if (!optional) return false;
    bool on = false;
    for (u32 id : kFilterGroup) on = on || readScale(list, nullptr, id);
    *out = on ? 1.0 : 0.0;
    return false;
  }
  s32 scale = 0;
  const bool found = readScale(list, &scale, static_cast<u32>(artId));
  ArtConversion conversion{};
  if (FindConversion(artId, &conversion)) *out = conversion.value(scale);
  return found;
}

bool DlsDocument::SetArticulationParam(int, int ins, int rgn, int artId, const double* value) {
  const bool optional = GetCollectionType() == DLS_OPTIONAL;
  cDlsList* list = ArticulationList(ins, rgn);
  const auto writeScale = optional ? cDlsArt_SetArt2 : cDlsArt_SetArt;
  ArtConversion conversion{};
  if (FindConversion(artId, &conversion)) {
    writeScale(list, conversion.scale(*value), static_cast<u32>(artId));
  } else if (artId == kFilterSwitch && optional) {
    // On: every block of the group exists (at its present or default
    // value); off: none does.
    for (u32 id : kFilterGroup) {
      if (*value != 0.0) {
        s32 scale = 0;
        cDlsArt_GetArt2(list, &scale, id);
        cDlsArt_SetArt2(list, scale, id);
      } else {
        cDlsArt_SetDefaultArt2(list, id);
      }
    }
  }
  m_modified = true;
  return true;
}

cDlsList* DlsDocument::InfoOwner(DlsItemKind kind, int ins, int rgn, int wave) const {
  switch (kind) {
    case DLS_COLLECTION:
      return m_collection.get();
    case DLS_INSTRUMENT:
      return cDls_GetInstrumentList(m_collection.get(), ins);
    case DLS_REGION:
      return RegionList(ins, rgn);
    case DLS_WAVE:
      return cDls_GetWaveList(m_collection.get(), wave);
    default:
      return nullptr;
  }
}

kxString DlsDocument::GetInfo(DlsItemKind kind, int infoIndex, int, int ins, int rgn, int wave) {
  if (infoIndex < 0 || infoIndex >= kInfoCount) return kxString();
  cDlsList* owner = InfoOwner(kind, ins, rgn, wave);
  if (owner == nullptr) return kxString();
  s32 length = -1;
  const u8* bytes = cDls_GetDlsInfo(owner, kInfoIds[infoIndex], &length);
  const kxString text = StoredText(bytes, length);
  if (text.Length() == 0 && kind == DLS_WAVE && infoIndex == kInfoName) {
    return ToKx(wxString::Format("%s %d", _("Wave"), wave));
  }
  return text;
}

bool DlsDocument::SetInfo(DlsItemKind kind, int infoIndex, const kxString& text, int, int ins,
                          int rgn, int wave) {
  if (infoIndex < 0 || infoIndex >= kInfoCount) return false;
  if (kind == DLS_WAVE_SETTING || kind == DLS_ARTICULATION) return true;
  cDlsList* owner = InfoOwner(kind, ins, rgn, wave);
  if (owner == nullptr) return false;
  m_modified = true;
  return cDls_SetDlsInfo(owner, kInfoIds[infoIndex], text.c_str());
}
