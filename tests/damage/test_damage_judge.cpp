// The judge's rules on saves edited through the library: each case makes a
// save from the Ensemble as the program might have, with a report and the
// bytes a damage touched, and names the faults the judge must find.
#include <gtest/gtest.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <tuple>

#include "DlsTestCollections.h"
#include "DlsWalk.h"
#include "Judge.h"
#include "Mutants.h"
#include "PoolReading.h"
#include "Sources.h"

namespace {

using damage::Bytes;
using damage::Range;

using Edit = std::function<void(cDlsRoot*)>;
using Touched = std::function<std::vector<Range>(const damage::Collection&)>;

// The source read with the library's strict reader, edited and written
// again: a save as the program could have made it.
Bytes Edited(const Bytes& source, const Edit& edit) {
  cDlsRoot* root = cDlsDec(source.data(), static_cast<u32>(source.size()), 0, nullptr);
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return Bytes();
  edit(root);
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &buffer, &size, nullptr));
  Bytes image(buffer, buffer + size);
  cMem_Free(buffer);
  cDls_Delete(root);
  return image;
}

void Untouched(cDlsRoot*) {}
std::vector<Range> Nowhere(const damage::Collection&) { return {}; }

void FirstSampleChanged(cDlsRoot* root) {
  u8* data = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDlsWav_GetData(cDls_GetWaveList(root, 0), &data, &size));
  data[0] = static_cast<u8>(data[0] + 1);
}

// Wave `w` keeps the first half of its samples.
Edit Halved(s32 w, u32 loopLength = 0) {
  return [w, loopLength](cDlsRoot* root) {
    cDlsList* wave = cDls_GetWaveList(root, w);
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
    const Bytes half(data, data + size / 2);
    ASSERT_TRUE(cDlsWav_SetData(wave, half.data(), static_cast<u32>(half.size())));
    if (loopLength != 0) cDlsWav_SetLoopLenght(wave, loopLength);
  };
}

void StringsHeaderless(cDlsRoot* root) {
  cDlsList* instrument = cDls_GetInstrumentList(root, 1);
  for (u32 c = 0; c < instrument->chunkCount; ++c) {
    if (instrument->chunks[c]->id == C_FOURCC('i', 'n', 's', 'h')) cDls_RemoveChunk(instrument, c);
  }
}

std::vector<Range> FirstWaveData(const damage::Collection& source) {
  return {source.waves[0].dataRange};
}

std::vector<Range> StringsList(const damage::Collection& source) {
  return {{source.instruments[1].range.begin, source.instruments[1].range.begin + 12}};
}

std::vector<Range> OrganRegionList(const damage::Collection& source) {
  const Range regions = source.instruments[0].regions[0].range;
  return {{regions.begin - 12, regions.begin - 4}};
}

std::vector<Range> EightData(const damage::Collection& source) {
  return {source.waves[1].dataRange};
}

// The first letter of Eight's name.
std::vector<Range> EightNameLetter(const damage::Collection& source) {
  const size_t letter = source.waves[1].nameRange.begin + 8;
  return {{letter, letter + 1}};
}

// The header of Eight's INFO list, which follows its samples, and the id of
// the name's chunk in it.
std::vector<Range> EightInfoHeader(const damage::Collection& source) {
  const size_t name = source.waves[1].nameRange.begin;
  return {{name - 12, name + 4}};
}

std::vector<Range> InstrumentListHeader(const damage::Collection& source) {
  return {{source.instrumentList.begin, source.instrumentList.begin + 12}};
}

std::vector<Range> KitRegion1(const damage::Collection& source) {
  return {source.instruments[2].regions[1].range};
}

// The count of the pool table.
std::vector<Range> TableCount(const damage::Collection& source) {
  const size_t count = source.table->range.begin + 12;
  return {{count, count + 4}};
}

// The Strings' header chunk.
std::vector<Range> StringsHeader(const damage::Collection& source) {
  const Range strings = source.instruments[1].range;
  for (const damage::Node& node : source.walk.nodes) {
    if (node.id == damage::Tag("insh") && strings.begin < node.begin && node.end <= strings.end) {
      return {node.Whole()};
    }
  }
  return {};
}

std::vector<Range> LoopedAndEightData(const damage::Collection& source) {
  return {source.waves[0].dataRange, source.waves[1].dataRange};
}

// Removes the regions of each instrument at the positions given, in order.
Edit RegionsRemoved(std::vector<std::pair<s32, std::vector<s32>>> removed) {
  return [removed](cDlsRoot* root) {
    for (const auto& [instrument, regions] : removed) {
      for (auto region = regions.rbegin(); region != regions.rend(); ++region) {
        ASSERT_TRUE(cDls_RemoveRegion(root, instrument, *region));
      }
    }
  };
}

void OrganRegion1PlaysEntry2(cDlsRoot* root) {
  ASSERT_TRUE(cDlsRgn_SetWaveIndex(cDls_GetRegionList(root, 0, 1), 2));
}

// Every region of the Ensemble removed.
void EveryRegionRemoved(cDlsRoot* root) {
  RegionsRemoved({{0, {0, 1, 2}}, {1, {0, 1}}, {2, {0, 1, 2}}})(root);
}

// Eight removed with the regions that play it, the Organ's region 1 and the
// Kit's region 0.
void EightRemovedWithItsRegions(cDlsRoot* root) {
  RegionsRemoved({{0, {1}}, {2, {0}}})(root);
  ASSERT_TRUE(cDls_RemoveWave(root, 1));
}

// Eight keeps its samples and 8 bytes more, of the item that followed them.
void EightGivenTheNextItemsBytes(cDlsRoot* root) {
  cDlsList* wave = cDls_GetWaveList(root, 1);
  u8* data = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  Bytes longer(data, data + size);
  const Bytes info = {'L', 'I', 'S', 'T', 0x12, 0, 0, 0};
  longer.insert(longer.end(), info.begin(), info.end());
  ASSERT_TRUE(cDlsWav_SetData(wave, longer.data(), static_cast<u32>(longer.size())));
}

// The text of the Strings' name, without its chunk's header.
std::vector<Range> StringsNameText(const damage::Collection& source) {
  const Range name = source.instruments[1].nameRange;
  return {{name.begin + 8, name.end}};
}

std::vector<Range> PoolHeader(const damage::Collection& source) {
  return {{source.pool.begin, source.pool.begin + 12}};
}

// The headers of the pool and of its table: nothing tells where a wave stood.
std::vector<Range> PoolAndTableHeaders(const damage::Collection& source) {
  return {{source.pool.begin, source.pool.begin + 12},
          {source.table->range.begin, source.table->range.begin + 16}};
}

// The file the program opened: the source, the save itself (the damage was
// the edit, and the program kept it), the source with the region count of
// the Organ's header or the instrument count of the collection header set
// to 4, with the count of its pool table set to 0, with the Strings'
// header gone, with the first letter of Eight's name changed, or with the
// first sample of Eight (and of Looped) changed.
enum class Opened {
  Source,
  Save,
  OrganAnnouncing4,
  CollectionAnnouncing4,
  TableCountingNone,
  StringsWithoutHeader,
  EightRenamed,
  EightSampleChanged,
  LoopedAndEightSamplesChanged
};

// The waves whose first sample the opened file changed.
std::vector<size_t> WavesChangedIn(Opened opened) {
  if (opened == Opened::EightSampleChanged) return {1};
  if (opened == Opened::LoopedAndEightSamplesChanged) return {0, 1};
  return {};
}

// The source with the first sample of each wave the opened file changed
// changed so: what a reader of that file takes those waves to hold.
Bytes WithSamplesChanged(Opened opened, const Bytes& source) {
  const damage::Collection read = damage::ReadCollection(source);
  Bytes image = source;
  for (size_t wave : WavesChangedIn(opened)) image[read.waves[wave].dataRange.begin] ^= 1;
  return image;
}

struct JudgeCase {
  const char* name;
  Edit edit;
  Touched touched;
  Opened opened;
  const char* report;
  std::vector<std::string> faults;  // what the faults say, in part; none when empty
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kNoReport = "";
const std::string kOrgan = "instrument 0 \"Organ\" (bank 0:0 program 19)";
const std::string kStrings = "instrument 1 \"Strings\" (bank 1:0 program 48)";
const std::string kKit = "instrument 2 \"Kit\" (bank 0:0 program 0 drum)";

std::vector<JudgeCase> JudgeCases() {
  const auto removeOrganRegion1 = [](cDlsRoot* root) { cDls_RemoveRegion(root, 0, 1); };
  const auto removeWave1 = [](cDlsRoot* root) { cDls_RemoveWave(root, 1); };
  return {
      {"SameCollection", Untouched, Nowhere, Opened::Source, kNoReport, {}},
      {"RegionRemovedUnnamed",
       removeOrganRegion1,
       Nowhere,
       Opened::Source,
       kNoReport,
       {"[unnamed] " + kOrgan + ": region 1 (keys 48-83 velocities 0-127) is missing",
        "[silent] the file opened with no report, but the save differs from it"}},
      {"AWholeRegionNamedAsLostIsNeedless",
       removeOrganRegion1,
       Nowhere,
       Opened::Source,
       "These regions were damaged and were removed:\nOrgan: Region 1",
       {"[needless] " + kOrgan + ": region 1 (keys 48-83 velocities 0-127) is named as lost"}},
      {"ARegionOfAChangedWaveNamedAsLost",
       removeOrganRegion1,
       EightData,
       Opened::EightSampleChanged,
       "These regions used waves that could not be read and were removed:\nOrgan: Region 1",
       {}},
      {"ARegionOfAChangedWavePlayingAnother",
       OrganRegion1PlaysEntry2,
       EightData,
       Opened::EightSampleChanged,
       "Damaged chunks mended: 1",
       {"[samples] " + kOrgan +
        ", region 1 (keys 48-83 velocities 0-127): played wave 1 \"Eight\" (pool item 1) and now "
        "plays saved wave 2 \"Stereo\""}},
      // The bytes after a wave's samples are its damaged INFO list's: they
      // are no samples of it.
      {"RegionsOfAWavePlayingMoreSamplesThanItHeld",
       EightGivenTheNextItemsBytes,
       EightInfoHeader,
       Opened::Source,
       "Damaged chunks mended: 1",
       {"[samples] " + kOrgan + ", region 1 (keys 48-83 velocities 0-127): played wave 1 " +
            "\"Eight\" (pool item 1) and now plays saved wave 1 \"Eight\" (pool item 1), the " +
            "source's wave 1 \"Eight\" (pool item 1), its samples not drawn from the wave it "
            "played",
        "[samples] " + kKit + ", region 0"}},
      // Eight's samples are whole in the file: its regions keep them.
      {"RegionsOfAWaveWhoseNameWasDamagedNamedAsLost",
       EightRemovedWithItsRegions,
       EightNameLetter,
       Opened::EightRenamed,
       "These waves could not be played and were removed:\nWave 1\n\nThese regions used waves "
       "that could not be read and were removed:\nOrgan: Region 1\nKit: Region 0",
       {"[needless] " + kOrgan + ": region 1 (keys 48-83 velocities 0-127) is named as lost",
        "[needless] " + kKit + ": region 0 (keys 35-36 velocities 0-127) is named as lost"}},
      {"AWaveNamedBothRemovedAndUnread",
       EightRemovedWithItsRegions,
       EightData,
       Opened::EightSampleChanged,
       "These waves could not be played and were removed:\nWave 1: Eight\n\nThese waves could "
       "not be read:\nWave 1\n\nThese regions used waves that could not be read and were "
       "removed:\nOrgan: Region 1\nKit: Region 0",
       {"[names] the report names \"Wave 1\" 2 times among the waves removed and those that "
        "could not be read"}},
      {"RegionSectionExcusesOnlyThePositionsItNames",
       removeOrganRegion1,
       Nowhere,
       Opened::Source,
       "These regions were damaged and were removed:\nOrgan: Region 2",
       {"[unnamed] " + kOrgan + ": region 1"}},
      // The Kit's damaged region named under the Strings, which lost none.
      {"RegionsNamedUnderAnInstrumentThatLostNone",
       RegionsRemoved({{2, {1}}}),
       KitRegion1,
       Opened::Source,
       "These regions were damaged and were removed:\nStrings: Region 1",
       {"[names] the report names 1 regions of \"Strings\" as removed, but the instruments so "
        "named lost 0"}},
      // Named by the count, though needlessly: the file holds it whole.
      {"RegionsPastTheOnesReadAreNamedByTheCount",
       [](cDlsRoot* root) { cDls_RemoveRegion(root, 0, 2); },
       Nowhere,
       Opened::Source,
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nOrgan: 2 of 3 regions read",
       {"[needless] " + kOrgan + ": region 2"}},
      // Organ regions 0 and 1 and Kit regions 0 and 2 play Looped or Eight.
      {"AMoreLineNamesEveryRegionOfEachInstrumentItCounts",
       RegionsRemoved({{0, {0, 1}}, {2, {0, 2}}}),
       LoopedAndEightData,
       Opened::LoopedAndEightSamplesChanged,
       "These regions used waves that could not be read and were removed:\nOrgan: Region 0, "
       "1\nand 1 more instruments",
       {}},
      {"AMoreLineCountsNoMoreInstrumentsThanItSays",
       RegionsRemoved({{0, {1}}, {2, {0}}}),
       EightData,
       Opened::EightSampleChanged,
       "These regions used waves that could not be read and were removed:\nand 1 more "
       "instruments",
       {"[unnamed] instrument 2 \"Kit\" (bank 0:0 program 0 drum): region 0"}},
      {"AMoreLineCountsNoInstrumentItsSectionLists",
       RegionsRemoved({{0, {0, 1}}}),
       LoopedAndEightData,
       Opened::LoopedAndEightSamplesChanged,
       "These regions used waves that could not be read and were removed:\nOrgan: Region "
       "0\nand 1 more instruments",
       {"[unnamed] " + kOrgan + ": region 1"}},
      {"AMoreLineOfShortInstrumentsNamesTheirLastRegions",
       RegionsRemoved({{2, {2}}}),
       LoopedAndEightData,
       Opened::LoopedAndEightSamplesChanged,
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nand 1 more instruments",
       {}},
      {"AMoreLineOfShortInstrumentsNamesNoRegionBeforeOneKept",
       RegionsRemoved({{0, {1}}}),
       EightData,
       Opened::EightSampleChanged,
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nand 1 more instruments",
       {"[unnamed] " + kOrgan + ": region 1"}},
      {"ARegionListHeaderTouchedExcusesNoRegion",
       removeOrganRegion1,
       OrganRegionList,
       Opened::Source,
       "Damaged chunks removed: 1",
       {"[unnamed] " + kOrgan + ": region 1"}},
      // Only the Organ read again under a zeroed instrument list header.
      {"AnInstrumentListHeaderTouchedExcusesNoInstrument",
       [](cDlsRoot* root) {
         cDls_RemoveIns(root, 2);
         cDls_RemoveIns(root, 1);
       },
       InstrumentListHeader,
       Opened::Source,
       "Instruments read: 1 of 3\nDamaged chunks removed: 2",
       {"[unnamed] " + kStrings + " is missing", "[unnamed] " + kKit + " is missing"}},
      {"RegionCopiedUnderAnotherInstrument",
       [](cDlsRoot* root) { cDls_CopyRegion(root, 2, 0, 0, 0); },
       Nowhere,
       Opened::Source,
       "Damaged chunks mended: 1",
       {"[owner] " + kOrgan +
        ": holds saved region 0 (keys 35-36 velocities 0-127) that it did "
        "not hold; instrument 2 \"Kit\" (bank 0:0 program 0 drum) held such "
        "a region"}},
      {"InstrumentRemovedUnnamed",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       Nowhere,
       Opened::Source,
       "Damaged chunks removed: 1",
       {"[unnamed] " + kStrings + " is missing"}},
      {"ACountAloneExcusesNoInstrument",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       Nowhere,
       Opened::Source,
       "Instruments read: 2 of 3",
       {"[unnamed] " + kStrings + " is missing"}},
      {"AnInstrumentWhoseNameTextChangedIsKept",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       StringsNameText,
       Opened::Source,
       "Instruments read: 2 of 3",
       {"[unnamed] " + kStrings + " is missing"}},
      {"AWholeInstrumentNamedHeaderlessIsNeedless",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       Nowhere,
       Opened::Source,
       "These instruments had no header and were removed:\nStrings",
       {"[needless] " + kStrings + " is named as an instrument without header"}},
      {"InstrumentRemovedWhereTouched",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       StringsList,
       Opened::Source,
       "Instruments read: 2 of 3",
       {}},
      {"WaveRemovedUnderItsRegions",
       removeWave1,
       Nowhere,
       Opened::Source,
       "These waves could not be played and were removed:\nWave 1: Eight",
       {"[samples] " + kOrgan +
            ", region 1 (keys 48-83 velocities 0-127): played wave 1 "
            "\"Eight\" (pool item 1) and now plays saved wave 1 \"Stereo\"",
        "[needless] wave 1 \"Eight\" (pool item 1) is named as lost, but the file holds it whole"}},
      {"WaveRemovedUnnamed",
       removeWave1,
       Nowhere,
       Opened::Source,
       "Damaged chunks removed: 1",
       {"[unnamed] wave 1 \"Eight\" (pool item 1) is missing"}},
      {"WaveNamedWithoutItsName",
       removeWave1,
       Nowhere,
       Opened::Source,
       "These waves could not be played and were removed:\nWave 1",
       {"[names] the report names \"Wave 1\", but the file's wave 1 is named \"Eight\""}},
      {"AWaveNamedRemovedThatTheSaveHolds",
       Untouched,
       Nowhere,
       Opened::Source,
       "These waves could not be played and were removed:\nWave 2: Stereo",
       {"[names] the report names \"Wave 2\" among the waves removed, but the save holds the "
        "file's wave 2 \"Stereo\""}},
      // The table's chunk holds an entry for each wave: a count of none
      // hides none of them.
      {"ATableCountingNoneIsReadAtItsChunksSize",
       Untouched,
       TableCount,
       Opened::TableCountingNone,
       "Damaged chunks mended: 1",
       {}},
      {"ATableCountingNoneLosesNoRegion",
       EveryRegionRemoved,
       TableCount,
       Opened::TableCountingNone,
       "These regions used waves that could not be read and were removed:\nOrgan: Region 0, 1, "
       "2\nStrings: Region 0, 1\nKit: Region 0, 1, 2",
       {"[needless] " + kOrgan + ": region 0 (keys 0-47 velocities 0-127) is named as lost",
        "[needless] " + kKit + ": region 2"}},
      {"SampleChangedWhereUntouched",
       FirstSampleChanged,
       Nowhere,
       Opened::Source,
       "Damaged chunks mended: 1",
       {"[samples] saved wave 0 \"Looped\" (pool item 0) is none of the source's waves",
        "[unnamed] wave 0 \"Looped\" (pool item 0) is missing"}},
      {"SampleChangedWhereTouched", FirstSampleChanged, FirstWaveData, Opened::Save, kNoReport, {}},
      {"WaveCutShortWithoutReport",
       Halved(3),
       Nowhere,
       Opened::Source,
       kNoReport,
       {"[silent] the file opened with no report, but the save differs from it"}},
      {"WaveCutShortNamed",
       Halved(3),
       Nowhere,
       Opened::Source,
       "These waves were cut short; their whole samples were kept:\nWave 3: Plain",
       {}},
      {"LoopsLeftPastTheFramesKept",
       Halved(0),
       Nowhere,
       Opened::Source,
       "These waves were cut short; their whole samples were kept:\nWave 0: Looped",
       {"[frames] saved wave 0 \"Looped\" (pool item 0) cut to 20 frames has loops [8+24]"}},
      // Its loops brought inside the frames kept, its "wsmp" is mended.
      {"LoopsEndAtTheLastFrameKept",
       Halved(0, 12),
       Nowhere,
       Opened::Source,
       "Damaged chunks mended: 1\n\nThese waves were cut short; their whole samples were "
       "kept:\nWave 0: Looped",
       {}},
      {"InstrumentWithoutHeader",
       StringsHeaderless,
       Nowhere,
       Opened::Source,
       "Damaged chunks mended: 1",
       {"[owner] saved instrument 1 \"Strings\" (no header) stands in the save",
        "[unnamed] " + kStrings + " is missing", "[tables] the save: instrument 1"}},
      {"AnInstrumentWithoutHeaderRemovedUnnamed",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       StringsHeader,
       Opened::StringsWithoutHeader,
       "Instruments read: 2 of 3",
       {"[unnamed] the file's instrument 1 \"Strings\" (no header) has no header, and the report "
        "does not name it"}},
      {"AnInstrumentWithoutHeaderRemovedNamed",
       [](cDlsRoot* root) { cDls_RemoveIns(root, 1); },
       StringsHeader,
       Opened::StringsWithoutHeader,
       "Instruments read: 2 of 3\n\nThese instruments had no header and were removed:\nStrings",
       {}},
      {"MoreRegionsAnnouncedThanHeldUnsaid",
       Untouched,
       Nowhere,
       Opened::OrganAnnouncing4,
       "Damaged chunks mended: 1",
       {"[counts] the file's " + kOrgan + " announces 4 regions and holds 3"}},
      {"MoreRegionsAnnouncedThanHeldSaid",
       Untouched,
       Nowhere,
       Opened::OrganAnnouncing4,
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nOrgan: 3 of 4 regions read",
       {}},
      {"NoReportForAFileThatDisagreesWithItself",
       Untouched,
       Nowhere,
       Opened::CollectionAnnouncing4,
       kNoReport,
       {"[silent] the file opened with no report, but it disagrees with itself: the collection "
        "header announces 4 instruments, the collection holds 3"}},
  };
}

// The source with the count field `at` bytes into the `nth` chunk `id`
// set to `value`.
Bytes WithCount(const Bytes& source, uint32_t id, size_t nth, uint32_t value, size_t at = 0) {
  Bytes image = source;
  const damage::Walk walk = damage::WalkImage(source);
  size_t seen = 0;
  for (const damage::Node& node : walk.nodes) {
    if (node.list || node.id != id || seen++ != nth) continue;
    damage::PutLe32(image, node.Data() + at, value);
  }
  return image;
}

// The file the program opened for the case, of the source and its save.
Bytes OpenedFile(Opened opened, const Bytes& source, const Bytes& saved) {
  Bytes image = source;
  switch (opened) {
    case Opened::Save:
      return saved;
    case Opened::OrganAnnouncing4:
      return WithCount(source, damage::Tag("insh"), 0, 4);
    case Opened::CollectionAnnouncing4:
      return WithCount(source, damage::Tag("colh"), 0, 4);
    case Opened::TableCountingNone:
      return WithCount(source, damage::Tag("ptbl"), 0, 0, 4);
    case Opened::StringsWithoutHeader:
      return Edited(source, StringsHeaderless);
    case Opened::EightRenamed:
      ++image[EightNameLetter(damage::ReadCollection(source)).front().begin];
      return image;
    default:
      return WithSamplesChanged(opened, source);
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "- " + line + "\n";
  return text;
}

// Whether the judge finds a line that starts with `start`.
bool Found(const std::vector<std::string>& faults, const std::string& start) {
  return std::any_of(faults.begin(), faults.end(),
                     [&](const std::string& line) { return line.starts_with(start); });
}

// Each expected text stands in one of the lines found; `all` are the lines
// shown when one does not.
void ExpectEachSaid(const std::vector<std::string>& expected, const std::vector<std::string>& found,
                    const std::vector<std::string>& all) {
  for (const std::string& text : expected) {
    EXPECT_TRUE(
        std::any_of(found.begin(), found.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; }))
        << "no line says: " << text << "\nthe lines:\n"
        << Lines(all);
  }
}

// Expects the judge's `lines` to hold undecided lines only where
// `undecided` names some, and faults only where `faults` does, each text
// said by a line of its kind.
void ExpectUndecidedAndFaults(const std::vector<std::string>& lines,
                              const std::vector<std::string>& expectedUndecided,
                              const std::vector<std::string>& expectedFaults) {
  std::vector<std::string> undecided, faults;
  for (const std::string& line : lines)
    (damage::Undecided(line) ? undecided : faults).push_back(line);
  EXPECT_EQ(undecided.empty(), expectedUndecided.empty()) << Lines(lines);
  EXPECT_EQ(faults.empty(), expectedFaults.empty()) << Lines(lines);
  ExpectEachSaid(expectedUndecided, undecided, lines);
  ExpectEachSaid(expectedFaults, faults, lines);
}

class ItemJudgement : public testing::TestWithParam<JudgeCase> {};

TEST_P(ItemJudgement, FindsWhatTheSaveLostMovedOrChangedAndWhatTheReportLeftUnnamed) {
  const JudgeCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Bytes saved = Edited(WithSamplesChanged(c.opened, source), c.edit);
  ASSERT_FALSE(saved.empty());
  const std::vector<Range> touched = c.touched(damage::ReadCollection(source));
  const Bytes opened = OpenedFile(c.opened, source, saved);
  const std::string report = c.report;
  const std::vector<Range> copied;
  const std::vector<std::string> faults =
      damage::Judge({source, opened, saved, report, touched, copied});
  EXPECT_EQ(faults.empty(), c.faults.empty()) << Lines(faults);
  ExpectEachSaid(c.faults, faults, faults);
}

INSTANTIATE_TEST_SUITE_P(Saves, ItemJudgement, testing::ValuesIn(JudgeCases()),
                         [](const testing::TestParamInfo<JudgeCase>& info) {
                           return info.param.name;
                         });

// ---- A region given a second link.

// `image` with `item` put at `at`, the size of every list that holds that
// place, or ends there, grown to hold it.
Bytes PutAt(const Bytes& image, size_t at, const Bytes& item) {
  Bytes result = image;
  result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), item.begin(), item.end());
  for (const damage::Node& holder : damage::WalkImage(image).nodes) {
    if (holder.list && holder.begin < at && at <= holder.end) {
      damage::PutLe32(result, holder.begin + 4,
                      damage::Le32(image, holder.begin + 4) + static_cast<uint32_t>(item.size()));
    }
  }
  return result;
}

// The Ensemble with a link to pool table entry `entry` put first in the
// Organ's region 1 (which links entry 1), or last, the sizes fixed; and
// where the link went in.
std::pair<Bytes, Range> OrganRegion1Linking(const Bytes& source, uint32_t entry, bool last) {
  const Range region = damage::ReadCollection(source).instruments[0].regions[1].range;
  const size_t at = last ? region.end : region.begin + 12;
  Bytes link(12, 0);
  damage::PutLe32(link, 8, entry);
  return {PutAt(source, at, damage::ChunkOf(damage::Tag("wlnk"), link)), {at, at}};
}

void OrganRegion1Removed(cDlsRoot* root) { cDls_RemoveRegion(root, 0, 1); }

struct SecondLinkCase {
  const char* name;
  uint32_t entry;  // the second link's
  bool last;       // it stands last in the region, else first
  Edit edit;       // the save, from the source
  const char* report;
  std::vector<std::string> faults;
};

// Two links that differ leave nothing that tells which wave the region
// plays: it goes, and is named. One that repeats its own link tells it.
TEST(RegionsGivenASecondLink, GoWhereTheLinksDiffer) {
  const std::string region1 = kOrgan + ", region 1 (keys 48-83 velocities 0-127)";
  const char* named = "These regions were damaged and were removed:\nOrgan: Region 1";
  const SecondLinkCase cases[] = {
      {"RemovedAndNamed", 2, false, OrganRegion1Removed, named, {}},
      {"LastRemovedAndNamed", 2, true, OrganRegion1Removed, named, {}},
      {"RemovedUnnamed",
       2,
       false,
       OrganRegion1Removed,
       "These regions were damaged and were removed:\nOrgan: Region 2",
       {"[unnamed] " + kOrgan + ": region 1"}},
      {"KeptPlayingItsOwnWave",
       2,
       false,
       Untouched,
       "Damaged chunks removed: 1",
       {"[samples] " + region1 + ": holds two copies of its header, link or \"wsmp\" that differ"}},
      {"LastKeptPlayingItsOwnWave",
       2,
       true,
       Untouched,
       "Damaged chunks removed: 1",
       {"[samples] " + region1 + ": holds two copies"}},
      {"KeptPlayingTheSecondLinksWave",
       2,
       false,
       OrganRegion1PlaysEntry2,
       "Damaged chunks removed: 1",
       {"[samples] " + region1 + ": holds two copies"}},
      {"ItsOwnLinkRepeatedKept", 1, false, Untouched, "Damaged chunks removed: 1", {}},
      {"ItsOwnLinkRepeatedRemoved",
       1,
       false,
       OrganRegion1Removed,
       named,
       {"[needless] " + kOrgan + ": region 1"}},
  };
  const Bytes source = damage::Ensemble();
  for (const SecondLinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [opened, inserted] = OrganRegion1Linking(source, c.entry, c.last);
    const Bytes saved = Edited(source, c.edit);
    const std::string report = c.report;
    const std::vector<Range> touched = {inserted};
    const std::vector<Range> copied;
    const std::vector<std::string> faults =
        damage::Judge({source, opened, saved, report, touched, copied});
    EXPECT_EQ(faults.size(), c.faults.size()) << Lines(faults);
    ExpectEachSaid(c.faults, faults, faults);
  }
}

// A wave lost with its pool's header goes unnamed only where the damage
// also left nothing of the table that tells where it stood.
TEST(WavesLost, AreNamedWhereTheTableTellsWhereTheyStood) {
  const Bytes source = damage::Ensemble();
  const Bytes saved = Edited(source, [](cDlsRoot* root) { cDls_RemoveWave(root, 1); });
  const damage::Collection read = damage::ReadCollection(source);
  const std::vector<Range> copied;
  for (const auto& [touched, named] :
       {std::pair{PoolHeader(read), true}, std::pair{PoolAndTableHeaders(read), false}}) {
    const std::vector<std::string> faults =
        damage::Judge({source, saved, saved, "Damaged chunks mended: 1", touched, copied});
    EXPECT_EQ(Found(faults, "[unnamed] wave 1 \"Eight\" (pool item 1) is missing"), named)
        << Lines(faults);
  }
}

// A reader that finds no pool list where the collection's own stood (its
// header zeroed) takes the next pool in the root as the collection's: the
// save's waves are the source's second pool's, and the damage to one of
// them excuses what it changed there. Where the first pool's header is
// whole, the second pool's waves are no collection's, and a saved wave
// changed as one of them is none of the source's.
TEST(SecondPool, IsTheCollectionsWhereTheFirstLostItsHeader) {
  const Bytes source = damage::WithSecondPool(damage::Ensemble());
  const damage::Collection first = damage::ReadCollection(source);
  const damage::Collection second = damage::ReadCollection(source, 1);
  ASSERT_EQ(second.waves.size(), 4u);
  const size_t letter = second.waves[3].nameRange.begin + 8;
  ASSERT_EQ(source[letter], 'P');
  Bytes renamed = source;
  renamed[letter] = 'Q';
  Bytes headerless = renamed;
  std::fill_n(headerless.begin() + static_cast<std::ptrdiff_t>(first.pool.begin), 12, 0);
  const Bytes saved = Edited(damage::Ensemble(), [](cDlsRoot* root) {
    cDls_SetListInfo(cDls_GetWaveList(root, 3), C_FOURCC('I', 'N', 'A', 'M'), "Qlain");
  });
  const std::vector<Range> copied;
  const Range header{first.pool.begin, first.pool.begin + 12};
  for (const auto& [mutant, touched, stranger] :
       {std::tuple{headerless, std::vector<Range>{header, {letter, letter + 1}}, false},
        std::tuple{renamed, std::vector<Range>{{letter, letter + 1}}, true}}) {
    const std::vector<std::string> faults =
        damage::Judge({source, mutant, saved, "Damaged chunks removed: 1", touched, copied});
    EXPECT_EQ(Found(faults,
                    "[samples] saved wave 3 \"Qlain\" (pool item 3) is none of the "
                    "source's waves"),
              stranger)
        << Lines(faults);
  }
}

// ---- Whole waves moved in the pool without its table.

// A damage made by hand: the mutant, the source's bytes it changed and
// those it copied.
struct Damaged {
  Bytes image;
  std::vector<Range> touched;
  std::vector<Range> copied;
};

// The source with a copy of its wave `copy` put in its pool before wave
// `before` (at the pool's end when past the last), the sizes fixed unless
// `sized` is false.
Damaged WaveCopied(const Bytes& source, size_t copy, size_t before, bool sized = true) {
  const damage::Collection collection = damage::ReadCollection(source);
  const Range copied = collection.waves[copy].range;
  const size_t at =
      before < collection.waves.size() ? collection.waves[before].range.begin : collection.pool.end;
  Damaged damaged{source, {{at, at}}, {copied}};
  damaged.image.insert(damaged.image.begin() + static_cast<std::ptrdiff_t>(at),
                       source.begin() + static_cast<std::ptrdiff_t>(copied.begin),
                       source.begin() + static_cast<std::ptrdiff_t>(copied.end));
  if (!sized) return damaged;
  const uint32_t grown = static_cast<uint32_t>(copied.end - copied.begin);
  for (const size_t field : {size_t{4}, collection.pool.begin + 4}) {
    damage::PutLe32(damaged.image, field, damage::Le32(source, field) + grown);
    damaged.touched.push_back({field, field + 4});
  }
  return damaged;
}

// `image` with the collection's INFO list moved to the form's start: its
// pool ends the form.
Bytes NamedFirst(const Bytes& image) {
  const damage::Walk walk = damage::WalkImage(image);
  for (size_t n : damage::Children(walk, 0)) {
    const damage::Node& node = walk.nodes[n];
    if (!node.list || node.id != damage::Tag("INFO")) continue;
    const auto begin = image.begin() + static_cast<std::ptrdiff_t>(node.begin);
    const auto end = image.begin() + static_cast<std::ptrdiff_t>(node.end + (node.Size() & 1));
    Bytes result(image.begin(), image.begin() + 12);
    result.insert(result.end(), begin, end);
    result.insert(result.end(), image.begin() + 12, begin);
    result.insert(result.end(), end, image.end());
    return result;
  }
  return image;
}

// `image` with a pool table of `offsets`, the form's size fixed.
Bytes WithTable(const Bytes& image, const std::vector<uint32_t>& offsets) {
  const damage::Collection collection = damage::ReadCollection(image);
  const Range table = collection.table->range;
  Bytes chunk(16 + 4 * offsets.size());
  damage::PutLe32(chunk, 0, damage::Tag("ptbl"));
  damage::PutLe32(chunk, 4, static_cast<uint32_t>(chunk.size() - 8));
  damage::PutLe32(chunk, 8, 8);
  damage::PutLe32(chunk, 12, static_cast<uint32_t>(offsets.size()));
  for (size_t e = 0; e < offsets.size(); ++e) damage::PutLe32(chunk, 16 + 4 * e, offsets[e]);
  Bytes result(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(table.begin));
  result.insert(result.end(), chunk.begin(), chunk.end());
  result.insert(result.end(), image.begin() + static_cast<std::ptrdiff_t>(table.end), image.end());
  damage::PutLe32(result, 4, static_cast<uint32_t>(result.size() - 8));
  return result;
}

// The mutant saved as the program saves it, its pool table giving entry e
// the mutant's wave `waves[e]` and every other wave an entry after them.
Bytes SavedWithWaves(const Bytes& mutant, const std::vector<size_t>& waves) {
  const damage::Collection collection = damage::ReadCollection(mutant);
  std::vector<uint32_t> offsets;
  for (size_t w : waves) offsets.push_back(static_cast<uint32_t>(collection.waves[w].offset));
  for (const damage::Wave& wave : collection.waves) {
    if (std::find(waves.begin(), waves.end(), wave.position) == waves.end()) {
      offsets.push_back(static_cast<uint32_t>(wave.offset));
    }
  }
  return WithTable(mutant, offsets);
}

// The Ensemble's pool table gives Looped, Eight, Stereo and Plain (entries
// 0 to 3, of 196, 100, 152 and 102 bytes); the regions link every entry.
struct MoveCase {
  const char* name;
  std::function<Damaged(const Bytes&)> damage;
  std::vector<size_t> saved;           // the mutant's wave each entry of the save gives
  std::vector<std::string> undecided;  // what the undecided lines say, in part
  std::vector<std::string> faults;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// Plain copied before Looped: entry 0 lands on the copy and the others on
// nothing; read 102 bytes on (the copy's size), every entry lands on its
// wave, and the copy is what was put in: the table tells.
Damaged PlainBeforeLooped(const Bytes& source) { return WaveCopied(source, 3, 0); }

// Plain copied before itself: entry 3 lands on the copy, the same bytes,
// and Plain goes after the entries; `copied` says what the damage copied.
std::function<Damaged(const Bytes&)> PlainCopiedBeforeItself(std::optional<size_t> copied) {
  return [copied](const Bytes& source) {
    Damaged damaged = WaveCopied(source, 3, 3);
    damaged.copied.clear();
    if (copied) damaged.copied.push_back(damage::ReadCollection(source).waves[*copied].range);
    return damaged;
  };
}

// The pool table's header size set to 12: its entries read 4 bytes on,
// each lands on the next wave. The table itself is damaged.
Damaged TableHeaderOf12(const Bytes& source) {
  const size_t field = damage::ReadCollection(source).table->range.begin + 8;
  Damaged damaged{source, {{field, field + 4}}, {}};
  damage::PutLe32(damaged.image, field, 12);
  return damaged;
}

std::vector<MoveCase> MoveCases() {
  const std::string organ = "[samples] " + kOrgan + ", region ";
  return {
      {"ASaveThatReadsTheTableAsItStandsPlaysOtherWaves",
       PlainBeforeLooped,
       {0, 1, 2, 3},
       {},
       {organ + "0 (keys 0-47 velocities 0-127): played wave 0 \"Looped\" (pool item 0) and "
                "now plays saved wave 0 \"Plain\"",
        organ + "1 (keys 48-83 velocities 0-127): played wave 1 \"Eight\" (pool item 1) and "
                "now plays saved wave 1 \"Looped\""}},
      {"SaveKeepsTheSourcesReading", PlainBeforeLooped, {1, 2, 3, 4, 0}, {}, {}},
      {"SavePlaysNeitherReadingForTwoEntries",
       PlainBeforeLooped,
       {1, 4, 3, 2},
       {},
       {organ + "1 (keys 48-83 velocities 0-127): played wave 1 \"Eight\" (pool item 1) and "
                "now plays saved wave 1 \"Plain\"",
        "[samples] instrument 2 \"Kit\" (bank 0:0 program 0 drum), region 1"}},
      {"ADamagedTableIsNoMoveOfWholeWaves",
       TableHeaderOf12,
       {1, 2, 3, 0},
       {},
       {organ + "0 (keys 0-47 velocities 0-127): played wave 0 \"Looped\" (pool item 0) and "
                "now plays saved wave 0 \"Eight\""}},
      {"ACopyOfAWaveTheDamageCopiedIsNoLoss", PlainCopiedBeforeItself(3), {0, 1, 2, 3}, {}, {}},
      {"AWaveTheDamageDidNotCopyIsNoneOfTheSources",
       PlainCopiedBeforeItself(0),
       {0, 1, 2, 3},
       {},
       {"[samples] saved wave 4 \"Plain\" (pool item 4) is none of the source's waves"}},
      {"AnExtraWaveWhereNothingWasCopiedIsNoneOfTheSources",
       PlainCopiedBeforeItself(std::nullopt),
       {0, 1, 2, 3},
       {},
       {"[samples] saved wave 4 \"Plain\" (pool item 4) is none of the source's waves"}},
  };
}

class WavesMoved : public testing::TestWithParam<MoveCase> {};

// The report says what the file's table needed: offsets mended where an
// entry lands off its wave, else a chunk mended.
std::string ReportOn(const Bytes& mutant) {
  const damage::Collection file = damage::ReadCollection(mutant);
  for (uint32_t e = 0; e < file.table->offsets.size(); ++e) {
    if (file.WaveOfEntry(e) == nullptr) return "Pool table offsets mended: 3";
  }
  return "Damaged chunks mended: 1";
}

// Judges the save of the case's damaged Ensemble that gives its entries
// the case's waves.
void ExpectSaveJudged(const MoveCase& c) {
  const Bytes source = damage::Ensemble();
  const Damaged mutant = c.damage(source);
  const Bytes saved = SavedWithWaves(mutant.image, c.saved);
  const std::vector<std::string> lines = damage::Judge(
      {source, mutant.image, saved, ReportOn(mutant.image), mutant.touched, mutant.copied});
  ExpectUndecidedAndFaults(lines, c.undecided, c.faults);
}

TEST_P(WavesMoved, PlayTheWavesTheTableTellsAndAreUndecidedOnlyWhereItTellsTwo) {
  ExpectSaveJudged(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pools, WavesMoved, testing::ValuesIn(MoveCases()),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                           return info.param.name;
                         });

// ---- What a pool table tells.

// One instrument and a 16-bit mono wave of each of `frames`, named
// `names`, each played by a region of `keys` keys, one after another.
Bytes WavesEachPlayed(const std::vector<std::string>& names, const std::vector<u32>& frames,
                      u16 keys) {
  dlstest::CollectionBuilder builder;
  cDlsList* instrument = builder.AddInstrument(0, 1, 0);
  for (u32 w = 0; w < frames.size(); ++w) {
    cDlsWav_SetInfo(builder.AddWave(frames[w], 1, 16), C_FOURCC('I', 'N', 'A', 'M'),
                    names[w].c_str());
    builder.AddRegion(instrument, w, static_cast<u16>(w * keys),
                      static_cast<u16>(w * keys + keys - 1));
  }
  return builder.Image();
}

// `prefix` followed by 0 to `count` - 1.
std::vector<std::string> Numbered(const std::string& prefix, u32 count) {
  std::vector<std::string> names;
  for (u32 n = 0; n < count; ++n) names.push_back(prefix + std::to_string(n));
  return names;
}

// Three waves: "Aa" and "Bb" of the same size, "Cc" of another; a region
// plays each.
Bytes EqualNeighbours() { return WavesEachPlayed({"Aa", "Bb", "Cc"}, {40, 40, 30}, 40); }

// The source with wave `gone` taken out of its pool, the sizes fixed where
// `sized`.
Damaged WaveDeleted(const Bytes& source, size_t gone, bool sized = true) {
  const damage::Collection collection = damage::ReadCollection(source);
  const Range wave = collection.waves[gone].range;
  Damaged damaged{source, {wave}, {}};
  damaged.image.erase(damaged.image.begin() + static_cast<std::ptrdiff_t>(wave.begin),
                      damaged.image.begin() + static_cast<std::ptrdiff_t>(wave.end));
  if (!sized) return damaged;
  const uint32_t shrunk = static_cast<uint32_t>(wave.end - wave.begin);
  for (const size_t field : {size_t{4}, collection.pool.begin + 4}) {
    damage::PutLe32(damaged.image, field, damage::Le32(source, field) - shrunk);
    damaged.touched.push_back({field, field + 4});
  }
  return damaged;
}

// The source with the offset of pool table entry `entry` moved `by` bytes.
Damaged EntryMoved(const Bytes& source, uint32_t entry, int32_t by) {
  const damage::Collection collection = damage::ReadCollection(source);
  const Range field = collection.table->entries[entry];
  Damaged damaged{source, {field}, {}};
  damage::PutLe32(
      damaged.image, field.begin,
      static_cast<uint32_t>(static_cast<int32_t>(collection.table->offsets[entry]) + by));
  return damaged;
}

// The source with waves `first` and `second` of its `pool`th pool trading
// places, the pool table left as it was.
Damaged WavesSwapped(const Bytes& source, size_t first, size_t second, size_t pool = 0) {
  const damage::Collection collection = damage::ReadCollection(source, pool);
  const Range a = collection.waves[first].range, b = collection.waves[second].range;
  const auto part = [&](size_t begin, size_t end) {
    return Bytes(source.begin() + static_cast<std::ptrdiff_t>(begin),
                 source.begin() + static_cast<std::ptrdiff_t>(end));
  };
  Bytes image = part(0, a.begin);
  for (const Range& range : {b, Range{a.end, b.begin}, a, Range{b.end, source.size()}}) {
    const Bytes bytes = part(range.begin, range.end);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return {image, {{a.begin, b.end}}, {}};
}

// The source with its pool table's offsets set to `offsets`, its pool as
// it was.
Damaged EntriesSetTo(const Bytes& source, const std::vector<uint32_t>& offsets) {
  const damage::Collection collection = damage::ReadCollection(source);
  Damaged damaged{source, {}, {}};
  for (size_t e = 0; e < offsets.size(); ++e) {
    const Range field = collection.table->entries[e];
    damage::PutLe32(damaged.image, field.begin, offsets[e]);
    damaged.touched.push_back(field);
  }
  return damaged;
}

constexpr int64_t kPastThePool = std::numeric_limits<int64_t>::min();

// The source with the offset of each pool table entry e moved `by[e]`
// bytes, or set past the pool for kPastThePool.
std::function<Damaged(const Bytes&)> EntriesMovedBy(std::vector<int64_t> by) {
  return [by](const Bytes& source) {
    std::vector<uint32_t> offsets = damage::ReadCollection(source).table->offsets;
    for (size_t e = 0; e < by.size(); ++e) {
      offsets[e] = by[e] == kPastThePool ? 0xFFFFFFF0u : static_cast<uint32_t>(offsets[e] + by[e]);
    }
    return EntriesSetTo(source, offsets);
  };
}

// The source with the list type of wave `typeless` no longer "wave" and
// the offset of pool table entry `entry` set to 0, Looped's.
Damaged TypelessWaveAndEntryOnLooped(const Bytes& source, size_t typeless, uint32_t entry) {
  const damage::Collection collection = damage::ReadCollection(source);
  const size_t type = collection.waves[typeless].range.begin + 8;
  const Range field = collection.table->entries[entry];
  Damaged damaged{source, {{type, type + 4}, field}, {}};
  damage::PutLe32(damaged.image, type, damage::Tag("wa6e"));
  damage::PutLe32(damaged.image, field.begin, 0);
  return damaged;
}

// The source with the list type of wave `typeless` no longer "wave" and
// its pool table's count one less, the offsets left in the chunk.
Damaged TypelessWaveAndCountCut(const Bytes& source, size_t typeless) {
  const damage::Collection collection = damage::ReadCollection(source);
  const size_t type = collection.waves[typeless].range.begin + 8;
  const size_t count = collection.table->range.begin + 12;
  Damaged damaged{source, {{type, type + 4}, {count, count + 4}}, {}};
  damage::PutLe32(damaged.image, type, damage::Tag("wa6e"));
  damage::PutLe32(damaged.image, count, collection.table->announced - 1);
  return damaged;
}

// Ten waves, "W0" to "W9", a region playing each, W0 and W8 of one size
// and the others each of its own; the average byte rate in the format of
// W2 is the distance from the fifth byte of that format's own fields to
// W8's list, less 8: read as a chunk's header from 24 bytes into W2, it
// ends on W8.
Bytes TenWithARateThatReachesW8() {
  std::vector<u32> frames;
  for (u32 w = 0; w < 10; ++w) frames.push_back(w == 8 ? 20 : 20 + 2 * w);
  Bytes image = WavesEachPlayed(Numbered("W", 10), frames, 10);
  const damage::Collection collection = damage::ReadCollection(image);
  const size_t averageRate = collection.waves[2].range.begin + 28;
  damage::PutLe32(image, averageRate,
                  static_cast<uint32_t>(collection.waves[8].range.begin - averageRate - 4));
  return image;
}

// Four waves, W0 to W3, whose lists take 60, 80, 82 and 70 bytes of
// samples: W2's list is 2 bytes longer than W1's.
Bytes W2TwoBytesLongerThanW1() { return WavesEachPlayed(Numbered("W", 4), {30, 40, 41, 35}, 10); }

// The source with the first chunk of wave `cut` (its "fmt ") cut out, the
// sizes of the pool and the form fixed but not the wave's: its list is
// long by the chunk's bytes.
Damaged FirstChunkCutOutOfAWaveLeftLong(const Bytes& source, size_t cut) {
  const damage::Collection collection = damage::ReadCollection(source);
  const size_t chunk = collection.waves[cut].range.begin + 12;
  const uint32_t bytes = 8 + damage::Le32(source, chunk + 4);
  Damaged damaged{source, {{chunk, chunk + bytes}}, {}};
  damaged.image.erase(damaged.image.begin() + static_cast<std::ptrdiff_t>(chunk),
                      damaged.image.begin() + static_cast<std::ptrdiff_t>(chunk + bytes));
  for (const size_t field : {size_t{4}, collection.pool.begin + 4}) {
    damage::PutLe32(damaged.image, field, damage::Le32(source, field) - bytes);
    damaged.touched.push_back({field, field + 4});
  }
  return damaged;
}

// Where a damage that moves bytes stands: in a wave's samples, or at its
// list's header.
enum class In { Samples, Header };

// The source with the damage a sweep of `kind` makes `into` bytes into the
// samples or the list of wave `wave`, no size fixed.
std::function<Damaged(const Bytes&)> SweptAt(std::string kind, size_t wave, In in, size_t into) {
  return [kind, wave, in, into](const Bytes& source) {
    const damage::Collection collection = damage::ReadCollection(source);
    const damage::Wave& hit = collection.waves[wave];
    const size_t at = (in == In::Samples ? hit.dataRange.begin : hit.range.begin) + into;
    const std::optional<damage::Mutant> mutant = damage::SweepMutant(source, kind, at);
    return mutant ? Damaged{mutant->image, mutant->touched, mutant->copied}
                  : Damaged{source, {}, {}};
  };
}

// `count` bytes lost 10 bytes into the samples of each of `waves`, no size
// fixed: the last place first, so that each place stands where it did in
// the source.
std::function<Damaged(const Bytes&)> LostIn(std::vector<size_t> waves, size_t count) {
  return [waves, count](const Bytes& source) {
    const damage::Collection read = damage::ReadCollection(source);
    Damaged damaged{source, {}, {}};
    for (auto wave = waves.rbegin(); wave != waves.rend(); ++wave) {
      const size_t at = read.waves[*wave].dataRange.begin + 10;
      damaged.image = damage::SweepMutant(damaged.image, "Lose" + std::to_string(count), at)->image;
      damaged.touched.push_back({at, at + count});
    }
    return damaged;
  };
}

struct ReadingCase {
  const char* name;
  std::function<Bytes()> source;
  std::function<Damaged(const Bytes&)> damage;
  // For each entry, the names of the waves the best readings give it ("-"
  // for none), in the order of the readings.
  std::vector<std::vector<std::string>> given;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReadingCase> ReadingCases() {
  const auto ensemble = [] { return damage::Ensemble(); };
  return {
      {"WholeWavesPutInAtTheStart",
       ensemble,
       PlainBeforeLooped,
       {{"Looped"}, {"Eight"}, {"Stereo"}, {"Plain"}}},
      {"AWaveTakenOutInTheMiddle",
       ensemble,
       [](const Bytes& s) { return WaveDeleted(s, 2); },
       {{"Looped"}, {"Eight"}, {"-"}, {"Plain"}}},
      // Plain taken out past the end, or a wave of Stereo's size taken out
      // before Stereo: nothing tells the two apart.
      {"TheLastWaveTakenOutReadsTwoWays",
       ensemble,
       [](const Bytes& s) { return WaveDeleted(s, 3); },
       {{"Looped", "Looped"}, {"Eight", "Eight"}, {"Stereo", "-"}, {"-", "Stereo"}}},
      // With no size fixed the sizes do not hold: the table as it stands
      // stays a reading beside Stereo taken out (and Plain put in, which
      // explains as much).
      {"AWaveTakenOutWithNoSizeFixedReadsAsItStandsToo",
       ensemble,
       [](const Bytes& s) { return WaveDeleted(s, 2, false); },
       {{"Looped", "Looped", "Looped"},
        {"Eight", "Eight", "Eight"},
        {"Plain", "-", "-"},
        {"-", "-", "Plain"}}},
      // Aa or Bb, of one size, taken out with no size fixed: nothing tells
      // which, and the table as it stands gives Cc at Bb's place.
      {"OfTwoWavesOfOneSizeTheOneTakenOutWithNoSizeFixedIsUntold",
       EqualNeighbours,
       [](const Bytes& s) { return WaveDeleted(s, 1, false); },
       {{"Aa", "Aa", "-", "Aa"}, {"Cc", "-", "Aa", "-"}, {"-", "-", "Cc", "Cc"}}},
      // Plain copied before Looped with no size fixed: the pool and the
      // form are short by the copy's bytes, and Plain stands past the
      // pool's end, the bytes past the form's end as many as it takes.
      // Read a wave's size on, every entry lands; the sizes do not hold,
      // so the table as it stands stays a reading too.
      {"WholeWavesPutInWithNoSizeFixedLeaveTheLastWavePastThePool",
       ensemble,
       [](const Bytes& s) { return WaveCopied(s, 3, 0, false); },
       {{"Looped", "Plain"}, {"Eight", "-"}, {"Stereo", "-"}, {"Plain", "-"}}},
      // Eight copied before Looped with no size fixed: the pool's declared
      // end falls 2 bytes into Plain, which runs on past it.
      {"WholeWavesPutInWithNoSizeFixedLeaveTheLastWaveAcrossThePoolsEnd",
       ensemble,
       [](const Bytes& s) { return WaveCopied(s, 1, 0, false); },
       {{"Looped", "Eight"}, {"Eight", "Looped"}, {"Stereo", "Eight"}, {"Plain", "-"}}},
      {"OneEntryOffFilledBetweenItsNeighbours",
       ensemble,
       [](const Bytes& s) { return EntryMoved(s, 1, 8); },
       {{"Looped"}, {"Eight"}, {"Stereo"}, {"Plain"}}},
      {"AnEntryOnAnotherEntrysWaveFilledBetweenItsNeighbours",
       ensemble,
       [](const Bytes& s) { return EntryMoved(s, 1, 100); },
       {{"Looped"}, {"Eight"}, {"Stereo"}, {"Plain"}}},
      // A copy of Aa before Bb: the table as it stands with Cc put in at
      // the end; read a wave's size on from entry 0 (the first Aa put in)
      // or entry 1 (the copy put in); or Bb put in: each explains the
      // whole file.
      {"ACopyBetweenWavesOfOneSizeReadsTwoWays",
       EqualNeighbours,
       [](const Bytes& s) { return WaveCopied(s, 0, 1); },
       {{"Aa", "Aa", "Aa", "Aa"}, {"Aa", "Bb", "Bb", "Aa"}, {"Bb", "Cc", "Cc", "Cc"}}},
      // Looped and Stereo trade places: Eight between them moves by the
      // difference of their sizes and Plain stays. Whole waves put in or
      // taken out would move Plain too: the table reads as it stands.
      {"TwoWavesSwappedTheTableAsItWas",
       ensemble,
       [](const Bytes& s) { return WavesSwapped(s, 0, 2); },
       {{"Stereo"}, {"-"}, {"-"}, {"Plain"}}},
      // The entries of Looped, Eight and Stereo set as if those waves had
      // traded places, the pool as it was.
      // Stereo's list is no wave and Plain's entry lands on Looped: the
      // table as it stands, Plain the one wave between Stereo's list and
      // the end. The pool holds a wave for every offset of the table: no
      // wave was taken out (Eight, say, Stereo's list then not the one at
      // its offset).
      {"AnEntryOnAnotherEntrysWaveFilledPastAListThatIsNoWave",
       ensemble,
       [](const Bytes& s) { return TypelessWaveAndEntryOnLooped(s, 2, 3); },
       {{"Looped"}, {"Eight"}, {"-"}, {"Plain"}}},
      // The count cut leaves Plain's entry past it, which the table's chunk
      // holds still, and Stereo's entry lands on Stereo's list, that is no
      // wave: it takes no other wave.
      {"AnEntryOnAListThatIsNoWaveTakesNoWaveLeftWithoutAnEntry",
       ensemble,
       [](const Bytes& s) { return TypelessWaveAndCountCut(s, 2); },
       {{"Looped"}, {"Eight"}, {"-"}, {"Plain"}}},
      // Eight grew by 26 bytes: entries 2 and 3, one after the other, land
      // on Stereo and Plain read that far on.
      {"EntriesPastAWaveGrownReadByItsGrowth",
       ensemble,
       EntriesMovedBy({0, 0, -26, -26}),
       {{"Looped"}, {"Eight"}, {"Stereo"}, {"Plain"}}},
      // Entries 1 and 2 land on Eight and Stereo read 4 bytes back, one
      // after the other: Looped shrank by 4 bytes. Entry 3, 8 bytes off, is
      // the one entry left past them, Plain the one wave.
      {"TheOneEntryPastAWaveShrunkTakesTheOneWaveLeft",
       ensemble,
       EntriesMovedBy({0, 4, 4, 8}),
       {{"Looped"}, {"Eight"}, {"Stereo"}, {"Plain"}}},
      // Read 4 bytes back, entries 1 and 3 land on Eight and Plain, but the
      // offset between them in the pool's order, Stereo's, lands on no wave:
      // no run of two tells the amount, nor does entry 0 alone, read on by
      // Looped's size onto Eight, tell Looped put in.
      {"TwoEntriesApartOffByOneAmountTellNone",
       ensemble,
       EntriesMovedBy({0, 4, kPastThePool, 4}),
       {{"Looped"}, {"-"}, {"-"}, {"-"}}},
      // Read 4 bytes back, entries 0 to 2 land on Looped, Eight and Stereo,
      // but no wave stands before entry 0 to have shrunk, and no whole
      // waves take 4 bytes: nothing tells the amount.
      {"ARunFromTheFirstEntryByFewerBytesThanAWaveTellsNone",
       ensemble,
       EntriesMovedBy({4, 4, 4, 0}),
       {{"-"}, {"-"}, {"-"}, {"Plain"}}},
      // Entries 2 and 3 land on Eight and Stereo read 104 bytes back, as if
      // entry 1's wave was taken out; but the pool holds a wave for every
      // offset of the table: none was. Nor does entry 1 alone, read on by
      // Eight's size onto Stereo, tell Eight put in.
      {"BytesTakenOutLeaveAnOffsetWithoutAWave",
       ensemble,
       [](const Bytes& s) {
         return EntriesSetTo(s, {0, 196, 300, 400});
       },
       {{"Looped"}, {"Eight"}, {"-"}, {"-"}}},
      // Entries 1 and 3 land on Eight and Plain read 8 bytes back, but
      // entry 2 between them does not: no run tells the amount, and no wave
      // list is as short as 8 bytes.
      {"EntriesOffByOneAmountOutOfARunTellNone",
       ensemble,
       EntriesMovedBy({2, 8, 4, 8}),
       {{"-"}, {"-"}, {"-"}, {"-"}}},
      // Read on by Looped's size, entry 1 lands on the first chunk inside
      // Plain, which explains nothing of it; entry 0 alone, read on so onto
      // Eight, tells no waves put in.
      {"AnEntryReadOnOntoAChunkInsideAWaveIsNoneOfItsItems",
       ensemble,
       [](const Bytes& s) {
         const damage::Collection collection = damage::ReadCollection(s);
         const damage::Wave& looped = collection.waves[0];
         const damage::Wave& plain = collection.waves[3];
         const uint32_t lengthOfLooped =
             static_cast<uint32_t>(looped.range.end - looped.range.begin);
         return EntriesSetTo(s,
                             {0, static_cast<uint32_t>(plain.offset + 12 - lengthOfLooped),
                              static_cast<uint32_t>(collection.waves[2].offset + 2), 0xFFFFFFF0u});
       },
       {{"Looped"}, {"-"}, {"-"}, {"-"}}},
      // Entry 2 lands on the first chunk inside Stereo, entry 3 past the
      // pool: three entries and three waves are left past Looped, and an
      // item inside a wave bounds no gap, so nothing gives Plain to entry 3.
      {"AnEntryOnAChunkInsideAWaveBoundsNoGap",
       ensemble,
       [](const Bytes& s) {
         const damage::Collection collection = damage::ReadCollection(s);
         return EntriesSetTo(s,
                             {0, static_cast<uint32_t>(collection.waves[1].offset + 2),
                              static_cast<uint32_t>(collection.waves[2].offset + 12), 0xFFFFFFF0u});
       },
       {{"Looped"}, {"-"}, {"-"}, {"-"}}},
      // W1's format cut out, its list left long: it ends 24 bytes into W2,
      // whose format read as a chunk's header would hide W2 to W7 from a
      // walk at the declared sizes. Found where their headers stand, every
      // wave is the pool's, W1 ending at W2's header; entries 2 to 9 point
      // 24 bytes long, a run that lands every one of them read so. Whole
      // waves taken out from entry 2's offset to entry 8's offset from W0
      // (W8's size being W0's) would leave W2 to W7 without an entry, and
      // the table as it stands gives no entry a wave the run does not.
      {"AFormatCutOutLeavesTheWavesPastItTheirEntriesReadInARun",
       TenWithARateThatReachesW8,
       [](const Bytes& s) { return FirstChunkCutOutOfAWaveLeftLong(s, 1); },
       {{"W0"}, {"W1"}, {"W2"}, {"W3"}, {"W4"}, {"W5"}, {"W6"}, {"W7"}, {"W8"}, {"W9"}}},
      // Entries 1 to 3 moved 8, 2 and 2 bytes on, onto no wave. Read on by
      // W1's size, entry 2 lands on W3 (W2 being 2 bytes longer than W1), as
      // if W1 was put in; read on by W0's size, entry 0 lands on W1, as if
      // W0 was. But the entry past each lands on no wave so: a single entry
      // tells no amount, and the three entries left past W0 with three waves
      // have none.
      {"OneEntryOfARunOnNoWaveReadOnOntoAWaveTellsNoWavesPutIn",
       W2TwoBytesLongerThanW1,
       EntriesMovedBy({0, 8, 2, 2}),
       {{"W0"}, {"-"}, {"-"}, {"-"}}},
      // Eight lost 2 bytes, or gained 64 zero bytes, with no size fixed
      // (its samples' chunk runs into its name, which reads no more):
      // Stereo and Plain stand where their headers do, 2 bytes before or 64
      // after their entries, a run of two.
      {"BytesLostInsideAWaveReadInARun",
       ensemble,
       SweptAt("Lose2", 1, In::Samples, 10),
       {{"Looped"}, {""}, {"Stereo"}, {"Plain"}}},
      {"BytesPutInsideAWaveReadInARun",
       ensemble,
       SweptAt("ZeroIn64", 1, In::Samples, 10),
       {{"Looped"}, {""}, {"Stereo"}, {"Plain"}}},
      // 2 bytes lost in Looped and 2 in Stereo: Eight and Stereo read 2
      // bytes off, Plain 4, the last entry on the last wave.
      {"BytesLostInTwoWavesReadInTwoRuns",
       ensemble,
       LostIn({0, 2}, 2),
       {{""}, {"Eight"}, {""}, {"Plain"}}},
      // A byte lost in each of Looped, Eight and Stereo: no two entries land
      // at one amount, but each of those waves, found where the next one's
      // header stands, is a byte shorter than it declares.
      {"BytesLostInEveryWaveReadByWhatEachWaveLost",
       ensemble,
       LostIn({0, 1, 2}, 1),
       {{""}, {""}, {""}, {"Plain"}}},
      // The first byte of Eight's list header lost: Eight is no wave of the
      // pool, its entry lands on none, and Stereo and Plain read 1 byte off.
      {"AWaveWhoseHeaderLostAByteLeavesItsEntryNone",
       ensemble,
       SweptAt("Lose1", 1, In::Header, 0),
       {{"Looped"}, {"-"}, {"Stereo"}, {"Plain"}}},
      {"TheTableOfTwoSwappedWavesOverAPoolAsItWas",
       ensemble,
       [](const Bytes& s) {
         return EntriesSetTo(s, {252, 152, 0, 448});
       },
       {{"-"}, {"-"}, {"Looped"}, {"Plain"}}},
  };
}

class PoolReadings : public testing::TestWithParam<ReadingCase> {};

TEST_P(PoolReadings, GiveEachEntryTheWaveTheFileTells) {
  const ReadingCase& c = GetParam();
  const Damaged mutant = c.damage(c.source());
  const damage::Collection file = damage::ReadCollection(mutant.image);
  const std::vector<damage::PoolReading> readings = damage::BestReadings(file);
  std::vector<std::vector<std::string>> given(file.table->offsets.size());
  for (const damage::PoolReading& reading : readings) {
    for (size_t e = 0; e < reading.waves.size(); ++e) {
      given[e].push_back(reading.waves[e] != nullptr ? reading.waves[e]->name : "-");
    }
  }
  EXPECT_EQ(given, c.given);
}

INSTANTIATE_TEST_SUITE_P(Tables, PoolReadings, testing::ValuesIn(ReadingCases()),
                         [](const testing::TestParamInfo<ReadingCase>& info) {
                           return info.param.name;
                         });

// ---- Bytes lost or put in with no size fixed.

// Where bytes were lost or put in inside a wave, its declared size runs
// over, or stops short of, the next wave's header: the waves past it are
// found where their headers stand, whole. The walk names each wave of the
// mutant, "*" after the name of one that is the source's whole.
TEST(DamageWalk, FindsTheWavesPastBytesMovedWhereTheirHeadersStand) {
  const struct {
    const char* name;
    std::function<Damaged(const Bytes&)> damage;
    std::vector<std::string> waves;
  } cases[] = {
      {"BytesLostInAWave",
       SweptAt("Lose2", 1, In::Samples, 10),
       {"Looped*", "", "Stereo*", "Plain*"}},
      {"BytesPutInAWave",
       SweptAt("ZeroIn64", 1, In::Samples, 10),
       {"Looped*", "", "Stereo*", "Plain*"}},
      {"BytesLostInTwoWaves", LostIn({0, 2}, 2), {"", "Eight*", "", "Plain*"}},
      // Looped runs on to Stereo's header over what is left of Eight, its
      // own items whole.
      {"AWavesHeaderLost", SweptAt("Lose1", 1, In::Header, 0), {"Looped*", "Stereo*", "Plain*"}},
  };
  const Bytes source = damage::Ensemble();
  const damage::Collection was = damage::ReadCollection(source);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    for (const damage::Wave& wave : damage::ReadCollection(c.damage(source).image).waves) {
      const bool whole =
          std::any_of(was.waves.begin(), was.waves.end(), [&](const damage::Wave& w) {
            return w.name == wave.name && w.format == wave.format && w.data == wave.data;
          });
      found.push_back(wave.name + (whole ? "*" : ""));
    }
    EXPECT_EQ(found, c.waves);
  }
}

// The save with Eight's samples made of its own `samples` and Stereo's
// `stereo` by `made`.
Edit EightPlays(std::function<Bytes(const Bytes& samples, const Bytes& stereo)> made) {
  return [made](cDlsRoot* root) {
    const auto samplesOf = [root](s32 w) {
      u8* data = nullptr;
      u32 size = 0;
      EXPECT_TRUE(cDlsWav_GetData(cDls_GetWaveList(root, w), &data, &size));
      return Bytes(data, data + size);
    };
    const Bytes samples = made(samplesOf(1), samplesOf(2));
    ASSERT_TRUE(cDlsWav_SetData(cDls_GetWaveList(root, 1), samples.data(),
                                static_cast<u32>(samples.size())));
  };
}

// Eight's samples less the 2 bytes lost 10 bytes into them: what the file
// holds of them.
Bytes LessTheBytesLost(const Bytes& samples, const Bytes&) {
  Bytes kept = samples;
  kept.erase(kept.begin() + 10, kept.begin() + 12);
  return kept;
}

// Eight's samples with the 64 zero bytes put in 10 bytes into them, as
// many of them as `size` bytes hold.
Bytes WithTheZerosPutIn(const Bytes& samples, size_t size) {
  Bytes grown = samples;
  grown.insert(grown.begin() + 10, 64, 0);
  grown.resize(size);
  return grown;
}

// Each plays Eight's samples as the file holds them, with `then` after.
Edit EightLessTheBytesLostAnd(std::function<void(cDlsRoot*)> then) {
  return [then](cDlsRoot* root) {
    EightPlays(LessTheBytesLost)(root);
    then(root);
  };
}

struct MovedCase {
  const char* name;
  std::function<Damaged(const Bytes&)> damage;
  Edit edit;  // the save, from the source
  const char* report;
  std::vector<std::string> faults;  // what they say, in part; none when empty
};

void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }

// Eight (played by the Organ's region 1 and the Kit's region 0) lost 2
// bytes, or gained 64 zero bytes, 10 bytes into its 30 bytes of samples;
// Plain, past it, is played by the Strings' region 1 and the Kit's
// region 1.
std::vector<MovedCase> MovedCases() {
  const auto lost = SweptAt("Lose2", 1, In::Samples, 10);
  const auto zeros = SweptAt("ZeroIn64", 1, In::Samples, 10);
  const char* shortened =
      "These waves were damaged and were read up to the next wave's header:\nWave 1 (shortened "
      "by 2 bytes)";
  const std::string organ1 = "[samples] " + kOrgan + ", region 1 (keys 48-83 velocities 0-127)";
  const std::string kit0 = "[samples] " + kKit + ", region 0";
  const auto plainsRegionsRemoved = [](cDlsRoot* root) {
    RegionsRemoved({{1, {1}}, {2, {1}}})(root);
  };
  return {
      {"AWaveThatLostBytesKeepsTheRestOfItsSamples",
       lost,
       EightPlays(LessTheBytesLost),
       shortened,
       {}},
      {"AWaveThatLostBytesTakesNoneOfTheNextWave",
       lost,
       EightPlays([](const Bytes& samples, const Bytes& stereo) {
         Bytes taken = LessTheBytesLost(samples, stereo);
         taken.insert(taken.end(), stereo.begin(), stereo.begin() + 2);
         return taken;
       }),
       shortened,
       {organ1, kit0}},
      {"RegionsPastTheLossRemovedThoughTheirWaveIsWhole",
       lost,
       EightLessTheBytesLostAnd(plainsRegionsRemoved),
       "These regions used waves that could not be read and were removed:\nStrings: Region "
       "1\nKit: Region 1",
       {"[needless] " + kStrings + ": region 1", "[needless] " + kKit + ": region 1"}},
      {"AWavePastTheLossNamedRemovedThatTheSaveHolds",
       lost,
       EightPlays(LessTheBytesLost),
       "These waves could not be played and were removed:\nWave 3: Plain",
       {"[names] the report names \"Wave 3\" among the waves removed, but the save holds"}},
      {"AWaveThatGainedZerosKeepsThemAmongItsSamples",
       zeros,
       EightPlays([](const Bytes& samples, const Bytes&) {
         return WithTheZerosPutIn(samples, samples.size() + 64);
       }),
       "These waves were damaged and were read up to the next wave's header:\nWave 1 "
       "(lengthened by 64 bytes)",
       {}},
      {"AWaveThatGainedZerosTakesNoneOfTheNextWave",
       zeros,
       EightPlays([](const Bytes& samples, const Bytes& stereo) {
         Bytes taken = WithTheZerosPutIn(samples, 20);
         taken.insert(taken.end(), stereo.begin(), stereo.begin() + 10);
         return taken;
       }),
       "These waves were damaged and were read up to the next wave's header:\nWave 1 "
       "(lengthened by 64 bytes)",
       {organ1, kit0}},
  };
}

class BytesMoved : public testing::TestWithParam<MovedCase> {};

TEST_P(BytesMoved, LeaveEveryWaveWholePastThemItsRegionsAndTheHitWaveItsOwnSamples) {
  const MovedCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Damaged mutant = c.damage(source);
  const Bytes saved = Edited(source, c.edit);
  const std::string report = c.report;
  const std::vector<std::string> faults =
      damage::Judge({source, mutant.image, saved, report, mutant.touched, mutant.copied});
  EXPECT_EQ(faults.empty(), c.faults.empty()) << Lines(faults);
  ExpectEachSaid(c.faults, faults, faults);
}

INSTANTIATE_TEST_SUITE_P(Saves, BytesMoved, testing::ValuesIn(MovedCases()),
                         [](const testing::TestParamInfo<MovedCase>& info) {
                           return info.param.name;
                         });

// ---- Entries that land on no wave.

// The source with its pool table counting `count` entries, and the offset
// of each entry e (counted or past the count) moved `by[e]` bytes.
std::function<Damaged(const Bytes&)> CountCutAndEntriesMovedBy(uint32_t count,
                                                               std::vector<int64_t> by) {
  return [count, by](const Bytes& source) {
    Damaged damaged = EntriesMovedBy(by)(source);
    const size_t field = damage::ReadCollection(source).table->range.begin + 12;
    damage::PutLe32(damaged.image, field, count);
    damaged.touched.push_back({field, field + 4});
    return damaged;
  };
}

// The Ensemble's entries 1 and 2 give Eight and Stereo; the Organ's region
// 1 and the Strings' region 0 link them.
std::vector<MoveCase> GuessCases() {
  const std::string guessed = "[guessed] " + kOrgan + ", region 1 (keys 48-83 velocities 0-127)";
  const std::string guessedToo = "[guessed] " + kStrings + ", region 0";
  return {
      {"TwoEntriesOnNoWavePlayingTheirWavesInOrderAreGuessed",
       EntriesMovedBy({0, 2, 4}),
       {0, 1, 2, 3},
       {},
       {guessed, guessedToo}},
      {"TwoEntriesOnNoWavePlayingOtherWavesAreGuessed",
       EntriesMovedBy({0, 2, 4}),
       {0, 2, 1, 3},
       {},
       {guessed, guessedToo}},
      {"OneEntryOnNoWaveTakesTheOneWaveLeftBetweenLandings",
       EntriesMovedBy({0, 2}),
       {0, 1, 2, 3},
       {},
       {}},
      // Read 8 bytes back, entries 2 and 3 land on Stereo and Plain, one
      // after the other: Eight lost 8 bytes after the table was written.
      {"TwoEntriesPastAWaveThatShrankAreToldByTheirRun",
       EntriesMovedBy({0, 0, 8, 8}),
       {0, 1, 2, 3},
       {},
       {}},
      // No form holds the 4 GB that would bring the entry past the pool
      // back onto a wave.
      {"AnEntryPastThePoolTellsNoBytesTakenOut",
       EntriesMovedBy({2, kPastThePool}),
       {0, 1, 2, 3},
       {},
       {"[guessed] " + kOrgan + ", region 0", guessed}},
      // Past a count of 2 the words that would give Stereo and Plain land on
      // no wave, off by amounts that tell nothing: the regions linking
      // entries 2 and 3 play waves only the pool's order gives.
      {"RegionsPastACutCountWhoseWordsLandOnNoWaveAreGuessed",
       CountCutAndEntriesMovedBy(2, {0, 0, 2, 4}),
       {0, 1, 2, 3},
       {},
       {"[guessed] " + kOrgan + ", region 2", guessedToo, "[guessed] " + kStrings + ", region 1",
        "[guessed] " + kKit + ", region 1"}},
      {"RegionsPastACutCountPlayTheWavesTheirWordsLandOn",
       CountCutAndEntriesMovedBy(2, {0, 0, 0, 0}),
       {0, 1, 2, 3},
       {},
       {}},
      // Within a count of 3, entry 2 lands on nothing; the word past the
      // count lands on Plain: read with it, Stereo is the one wave left
      // between Eight and Plain.
      {"AnEntryWithinACutCountTakesTheOneWaveLeftBeforeAWordThatLands",
       CountCutAndEntriesMovedBy(3, {0, 0, 2, 0}),
       {0, 1, 2, 3},
       {},
       {}},
      // Entry 2's word lands on nothing, between Eight and Plain, where
      // entries 1 and 3 land: Stereo is the one wave left between them.
      {"AnEntryPastACutCountTakesTheOneWaveLeftBetweenLandings",
       CountCutAndEntriesMovedBy(2, {0, 0, 2, 0}),
       {0, 1, 2, 3},
       {},
       {}},
  };
}

class EntriesOnNoWave : public testing::TestWithParam<MoveCase> {};

TEST_P(EntriesOnNoWave, PlayAWaveOnlyWhereAReadingOfTheTableGivesIt) {
  ExpectSaveJudged(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tables, EntriesOnNoWave, testing::ValuesIn(GuessCases()),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                           return info.param.name;
                         });

// A report line names a wave by its pool table entry: the wave the table's
// best readings agree that entry gives, whatever stands at its offset.
struct WaveNameCase {
  const char* name;
  std::function<Damaged(const Bytes&)> damage;
  const char* removed;  // the line of the removed waves the report gives
  std::string fault;    // what the [names] fault says, in part; none when empty
};

void PrintTo(const WaveNameCase& c, std::ostream* os) { *os << c.name; }

std::vector<WaveNameCase> WaveNameCases() {
  const auto stereoDeleted = [](const Bytes& s) { return WaveDeleted(s, 2); };
  return {
      {"AnEntryBeforeAWaveTakenOutNamesItsWave", stereoDeleted, "Wave 1",
       "the report names \"Wave 1\", but the file's wave 1 is named \"Eight\""},
      {"AnEntryTheReadingsDisagreeOnNamesNoWave", [](const Bytes& s) { return WaveDeleted(s, 3); },
       "Wave 2", ""},
      {"ATableWhoseHeaderDoesNotFitItNamesNoWave", TableHeaderOf12, "Wave 1: Eight", ""},
      // Entry 2 lands on Stereo's list, that is no wave; one reading gives
      // it Eight: nothing tells its name.
      {"AnEntryOnAListThatIsNoWaveNamesNoWave",
       [](const Bytes& s) { return TypelessWaveAndEntryOnLooped(s, 2, 3); }, "Wave 2: Stereo", ""},
      // The sizes do not hold, yet every reading gives entry 1 Eight.
      {"AnEntryBeforeAWaveTakenOutWithNoSizeFixedNamesItsWave",
       [](const Bytes& s) { return WaveDeleted(s, 2, false); }, "Wave 1",
       "the report names \"Wave 1\", but the file's wave 1 is named \"Eight\""},
      // Entries 1 and 2 zeroed land on Looped, that entry 0 gives: the
      // offset names Looped as entry 0's, not theirs.
      {"AnEntryOnAListThatIsNoWavePastACountCutNamesNoWave",
       [](const Bytes& s) { return TypelessWaveAndCountCut(s, 2); }, "Wave 2: Stereo", ""},
      {"AnEntryOnAnotherEntrysWaveNamesNoWave",
       [](const Bytes& s) {
         return EntriesSetTo(s, {0, 0, 0, 448});
       },
       "Wave 1", ""},
      {"AnEntryOnAnotherEntrysWaveNamedAsThatWaveIsNoFault",
       [](const Bytes& s) {
         return EntriesSetTo(s, {0, 0, 0, 448});
       },
       "Wave 2: Looped", ""},
  };
}

class WaveNames : public testing::TestWithParam<WaveNameCase> {};

TEST_P(WaveNames, AreTheOnesTheTableGivesTheEntry) {
  const WaveNameCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Damaged mutant = c.damage(source);
  const std::string report =
      std::string("These waves could not be played and were removed:\n") + c.removed;
  const std::vector<std::string> lines =
      damage::Judge({source, mutant.image, mutant.image, report, mutant.touched, mutant.copied});
  std::vector<std::string> names;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(names),
               [](const std::string& line) { return line.starts_with("[names]"); });
  EXPECT_EQ(names.empty(), c.fault.empty()) << Lines(lines);
  if (!c.fault.empty()) ExpectEachSaid({c.fault}, names, lines);
}

INSTANTIATE_TEST_SUITE_P(Tables, WaveNames, testing::ValuesIn(WaveNameCases()),
                         [](const testing::TestParamInfo<WaveNameCase>& info) {
                           return info.param.name;
                         });

// Where two readings explain the file as well, a save that follows the one
// the source did not is undecided, and the line says both; one that
// follows the source's is right.
TEST(WavesMovedUndecided, OnlyWhereTwoReadingsExplainTheFileAsWell) {
  const Bytes source = EqualNeighbours();
  const Damaged mutant = WaveCopied(source, 0, 1);
  const std::string report = "Pool table offsets mended: 2";
  const auto judge = [&](const std::vector<size_t>& waves) {
    return damage::Judge({source, mutant.image, SavedWithWaves(mutant.image, waves), report,
                          mutant.touched, mutant.copied});
  };
  const std::vector<std::string> other = judge({0, 1, 3});
  EXPECT_EQ(other.size(), 1u) << Lines(other);
  EXPECT_TRUE(std::all_of(other.begin(), other.end(), damage::Undecided)) << Lines(other);
  ExpectEachSaid(
      {"region 1 (keys 40-79 velocities 0-127): played wave 1 \"Bb\"",
       "the file's pool table reads two ways", "(\"Aa\", the wave list at byte ",
       "gives entry 1 \"Bb\"", "gives entry 1 \"Aa\"", "nothing in the file tells which is right"},
      other, other);
  EXPECT_EQ(judge({0, 2, 3}), std::vector<std::string>());
}

// ---- A pool table written for a pool after the collection's.

// The source with waves `first` and `second` of its second pool trading
// places, and the pool table following them: each entry lands on its wave
// in the second pool.
std::function<Damaged(const Bytes&)> SwappedInTheSecondPool(size_t first, size_t second) {
  return [first, second](const Bytes& source) {
    Damaged damaged = WavesSwapped(source, first, second, 1);
    const damage::Collection was = damage::ReadCollection(source, 1);
    const damage::Collection moved = damage::ReadCollection(damaged.image, 1);
    std::vector<uint32_t> offsets;
    for (uint32_t e = 0; e < was.table->offsets.size(); ++e) {
      const auto named = [&](const damage::Wave& wave) {
        return wave.name == was.WaveOfEntry(e)->name;
      };
      offsets.push_back(static_cast<uint32_t>(
          std::find_if(moved.waves.begin(), moved.waves.end(), named)->offset));
      damaged.touched.push_back(moved.table->entries[e]);
    }
    damaged.image = WithTable(damaged.image, offsets);
    return damaged;
  };
}

// `image` without the pools in its root after the first, as the program
// saves it.
Bytes WithoutLaterPools(const Bytes& image) {
  Bytes result = image;
  const damage::Collection collection = damage::ReadCollection(image);
  for (size_t pool = collection.pools; pool > 1; --pool) {
    const Range later = damage::ReadCollection(result, pool - 1).pool;
    result.erase(result.begin() + static_cast<std::ptrdiff_t>(later.begin),
                 result.begin() + static_cast<std::ptrdiff_t>(later.end + (later.end & 1)));
  }
  damage::PutLe32(result, 4, static_cast<uint32_t>(result.size() - 8));
  return result;
}

struct LaterPoolCase {
  const char* name;
  std::function<Bytes()> source;  // a collection given a copy of its pool after its INFO
  std::function<Damaged(const Bytes&)> damage;
  std::vector<size_t> saved;  // the mutant's wave each entry of the save gives
  std::vector<std::string> undecided;
  std::vector<std::string> faults;
};

void PrintTo(const LaterPoolCase& c, std::ostream* os) { *os << c.name; }

// In the Ensemble's copy of its pool, Looped and Plain trade places and
// the table follows them: it lands every entry on its own wave there. In
// the collection's pool, Looped is 94 bytes longer than Plain: entry 3
// lands on Looped as it stands, and the other entries 94 bytes short of
// Eight, Stereo and Plain, as if Looped grew by as much after the table
// was written. Each pool explains the table as well.
std::vector<LaterPoolCase> LaterPoolCases() {
  const auto ensemble = [] { return damage::WithSecondPool(damage::Ensemble()); };
  const std::string organ0 = "instrument 0 \"Organ\" (bank 0:0 program 19), region 0";
  return {
      {"ASaveOfTheCollectionsPoolGrownIsUndecided",
       ensemble,
       SwappedInTheSecondPool(0, 3),
       {3, 1, 2, 0},
       {organ0 + " (keys 0-47 velocities 0-127): played wave 0 \"Looped\" (pool item 0) and now "
                 "plays saved wave 0 \"Plain\"",
        "\"Looped\" (the wave list at byte ",
        ") grown by 94 bytes after the table was written "
        "gives entry 0 \"Plain\"",
        "the table as written for the later pool at byte ", " gives entry 0 \"Looped\""},
       {}},
      {"ASaveOfTheLaterPoolsReadingKeepsTheSources",
       ensemble,
       SwappedInTheSecondPool(0, 3),
       {0, 1, 2, 3},
       {},
       {}},
      {"ASaveOfNeitherReadingPlaysOtherWaves",
       ensemble,
       SwappedInTheSecondPool(0, 3),
       {1, 0, 2, 3},
       {},
       {"[samples] " + organ0 +
        " (keys 0-47 velocities 0-127): played wave 0 \"Looped\" (pool "
        "item 0) and now plays saved wave 0 \"Eight\""}},
      // Aa and Bb, of one size, trade places in the copy, the table left:
      // it lands every entry on its own wave in both pools, and the
      // collection's, which needs no account, explains it better.
      {"ACollectionsPoolThatLandsEveryEntryTellsTheTable",
       [] { return damage::WithSecondPool(EqualNeighbours()); },
       [](const Bytes& s) { return WavesSwapped(s, 0, 1, 1); },
       {1, 0, 2},
       {},
       {"[samples] instrument 0 ",
        "played wave 0 \"Aa\" (pool item 0) and now plays saved wave 0 \"Bb\""}},
  };
}

class TableOfALaterPool : public testing::TestWithParam<LaterPoolCase> {};

TEST_P(TableOfALaterPool, IsUndecidedOnlyWhereTheCollectionsPoolExplainsItAsWell) {
  const LaterPoolCase& c = GetParam();
  const Bytes source = c.source();
  const Damaged mutant = c.damage(source);
  const Bytes saved = SavedWithWaves(WithoutLaterPools(mutant.image), c.saved);
  const std::vector<std::string> lines = damage::Judge(
      {source, mutant.image, saved, ReportOn(mutant.image), mutant.touched, mutant.copied});
  ExpectUndecidedAndFaults(lines, c.undecided, c.faults);
}

INSTANTIATE_TEST_SUITE_P(Pools, TableOfALaterPool, testing::ValuesIn(LaterPoolCases()),
                         [](const testing::TestParamInfo<LaterPoolCase>& info) {
                           return info.param.name;
                         });

// ---- A name two readings give the instrument or its last region.

// The Ensemble with the Strings' INFO list put last in its last region, the
// region and its region list grown to hold it, and the instrument, the
// instrument list and the form declared `longer` bytes longer than they
// hold. Where `longer` is the INFO's size, the file reads two ways: the
// region lost as many bytes and every list holding it is long by as much
// (the INFO is the instrument's), or the region holds the INFO and the
// instrument lost an item of that size.
Damaged StringsInfoInItsLastRegion(const Bytes& source, int64_t lessThanTheInfo) {
  const damage::Walk walk = damage::WalkImage(source);
  const damage::Collection collection = damage::ReadCollection(source);
  const damage::Instrument& strings = collection.instruments[1];
  const Range region = strings.regions.back().range;
  std::vector<const damage::Node*> within;  // the lists holding the region, outermost first
  const damage::Node* info = nullptr;
  for (const damage::Node& node : walk.nodes) {
    if (node.list && node.begin < region.begin && region.end <= node.end) within.push_back(&node);
    if (node.list && node.id == damage::Tag("INFO") && node.begin >= region.end &&
        node.end <= strings.range.end) {
      info = &node;
    }
  }
  EXPECT_NE(info, nullptr);
  if (info == nullptr) return {source, {}, {}};
  const size_t bytes = info->end - info->begin;
  Bytes image(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(region.end));
  image.insert(image.end(), source.begin() + static_cast<std::ptrdiff_t>(info->begin),
               source.begin() + static_cast<std::ptrdiff_t>(info->end));
  image.insert(image.end(), source.begin() + static_cast<std::ptrdiff_t>(region.end),
               source.begin() + static_cast<std::ptrdiff_t>(info->begin));
  image.insert(image.end(), source.begin() + static_cast<std::ptrdiff_t>(info->end), source.end());
  const int64_t longer = static_cast<int64_t>(bytes) - lessThanTheInfo;
  for (const damage::Node* list : within) {
    const bool holdsTheInfo = list->end <= info->begin;
    const int64_t grown = holdsTheInfo ? static_cast<int64_t>(bytes) : longer;
    damage::PutLe32(image, list->begin + 4,
                    static_cast<uint32_t>(damage::Le32(source, list->begin + 4) + grown));
  }
  damage::PutLe32(image, region.begin + 4,
                  static_cast<uint32_t>(damage::Le32(source, region.begin + 4) + bytes));
  return {image, {{region.begin + 4, region.begin + 8}}, {}};
}

// The save without the Strings' name is undecided where both readings
// explain the file as well, and names both; the save with it is right. An
// instrument declared other than as much longer tells the INFO is its own.
TEST(InstrumentNameUndecided, OnlyWhereTheInstrumentIsLongByTheInfosSize) {
  const Bytes source = damage::Ensemble();
  const Bytes unnamed = Edited(source, [](cDlsRoot* root) {
    cDls_RemoveListByType(cDls_GetInstrumentList(root, 1), C_FOURCC('I', 'N', 'F', 'O'));
  });
  const std::string report = "Damaged chunks mended: 2";
  const auto judge = [&](const Damaged& mutant, const Bytes& saved) {
    return damage::Judge({source, mutant.image, saved, report, mutant.touched, mutant.copied});
  };
  const Damaged tie = StringsInfoInItsLastRegion(source, 0);
  const std::vector<std::string> lines = judge(tie, unnamed);
  EXPECT_EQ(lines.size(), 1u) << Lines(lines);
  EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), damage::Undecided)) << Lines(lines);
  ExpectEachSaid({kStrings + " is named \"\" in the save", "reading A: its last region lost 28",
                  "reading B: the region holds the instrument's INFO"},
                 lines, lines);
  EXPECT_EQ(judge(tie, source), std::vector<std::string>());
  const std::vector<std::string> told = judge(StringsInfoInItsLastRegion(source, 2), unnamed);
  EXPECT_TRUE(std::none_of(told.begin(), told.end(), damage::Undecided)) << Lines(told);
  ExpectEachSaid({"[samples] " + kStrings + " is named \"\" in the save, but the damage did not"},
                 told, told);
}

// ---- The report's counts.

// The Ensemble with an item put first in the `nth` list of `type`.
std::function<Bytes(const Bytes&)> Put(uint32_t type, size_t nth, Bytes item) {
  return [=](const Bytes& source) { return damage::WithItem(source, type, nth, item); };
}

Bytes Appended(const Bytes& source) {
  Bytes image = source;
  image.insert(image.end(), 444, 0x5A);
  return image;
}

// The Ensemble with the last entry of its pool table taken out, the sizes
// fixed: a table announcing one wave less than the pool holds.
Bytes LastEntryDropped(const Bytes& source) {
  const damage::Collection collection = damage::ReadCollection(source);
  const damage::PoolTable& table = *collection.table;
  Bytes image = source;
  image.erase(image.begin() + static_cast<std::ptrdiff_t>(table.entries.back().begin),
              image.begin() + static_cast<std::ptrdiff_t>(table.entries.back().end));
  for (const size_t field : {size_t{4}, table.range.begin + 4}) {
    damage::PutLe32(image, field, damage::Le32(source, field) - 4);
  }
  damage::PutLe32(image, table.range.begin + 12, table.announced - 1);
  return image;
}

// The Ensemble with its pool table counting one entry less than its chunk
// holds and its entry 1 moved onto the last wave: the word past the count
// lands on that wave too.
Bytes CountCutAndAnEntryOnTheLastWave(const Bytes& source) {
  const damage::Collection collection = damage::ReadCollection(source);
  const damage::PoolTable& table = *collection.table;
  Bytes image = source;
  damage::PutLe32(image, table.range.begin + 12, table.announced - 1);
  damage::PutLe32(image, table.entries[1].begin, table.offsets.back());
  return image;
}

// The Ensemble with its pool table announcing `waves` waves, past the 4
// its pool holds.
std::function<Bytes(const Bytes&)> TableAnnouncing(uint32_t waves) {
  return [waves](const Bytes& source) {
    Bytes image = source;
    damage::PutLe32(image, damage::ReadCollection(source).table->range.begin + 12, waves);
    return image;
  };
}

// The pad byte after the collection's name ("Ensemble", 9 bytes) set.
Bytes PadByteSet(const Bytes& source) {
  Bytes image = source;
  for (const damage::Node& node : damage::WalkImage(source).nodes) {
    if (!node.list && (node.Size() & 1) != 0) image[node.end] = 0x20;
  }
  return image;
}

std::vector<Range> PadBytes(const Bytes& source) {
  std::vector<Range> pads;
  for (const damage::Node& node : damage::WalkImage(source).nodes) {
    if (!node.list && (node.Size() & 1) != 0) pads.push_back({node.end, node.end + 1});
  }
  return pads;
}

// The Ensemble with Plain's samples moved to the end of its INFO list and
// that list's size grown over them: at the declared sizes, the wave's
// "data" stands in its INFO list, and the wave holds none of its own.
Bytes SamplesInTheInfoList(const Bytes& source) {
  const damage::Walk walk = damage::WalkImage(source);
  const Range wave = damage::ReadCollection(source).waves[3].range;
  const auto in = [&](uint32_t id) {
    return *std::find_if(walk.nodes.begin(), walk.nodes.end(), [&](const damage::Node& node) {
      return node.id == id && wave.begin < node.begin && node.end <= wave.end;
    });
  };
  const damage::Node data = in(damage::Tag("data"));
  const damage::Node info = in(damage::Tag("INFO"));
  const size_t length = data.end + (data.Size() & 1) - data.begin;
  const size_t shift = data.begin < info.begin ? length : 0;
  Bytes image = source;
  const Bytes samples(source.begin() + static_cast<std::ptrdiff_t>(data.begin),
                      source.begin() + static_cast<std::ptrdiff_t>(data.begin + length));
  image.erase(image.begin() + static_cast<std::ptrdiff_t>(data.begin),
              image.begin() + static_cast<std::ptrdiff_t>(data.begin + length));
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(info.end - shift), samples.begin(),
               samples.end());
  damage::PutLe32(image, info.begin - shift + 4,
                  damage::Le32(source, info.begin + 4) + static_cast<uint32_t>(length));
  return image;
}

// The source with four bytes put after the fields of its first region
// header, the sizes fixed.
Bytes RegionHeaderOf16(const Bytes& source) {
  const damage::Walk walk = damage::WalkImage(source);
  const auto header =
      std::find_if(walk.nodes.begin(), walk.nodes.end(),
                   [](const damage::Node& node) { return node.id == damage::Tag("rgnh"); });
  Bytes image = source;
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(header->end), 4, 0);
  for (const damage::Node& node : walk.nodes) {
    if (node.begin <= header->begin && header->end <= node.end) {
      damage::PutLe32(image, node.begin + 4, damage::Le32(source, node.begin + 4) + 4);
    }
  }
  return image;
}

// The source with the size of its first chunk of the id given grown over
// the header of the list after it: the sizes still agree, and that list's
// items stand in the chunk's list itself.
std::function<Bytes(const Bytes&)> GrownOverTheListAfterIt(uint32_t id) {
  return [id](const Bytes& source) {
    const damage::Walk walk = damage::WalkImage(source);
    const auto chunk = std::find_if(walk.nodes.begin(), walk.nodes.end(),
                                    [id](const damage::Node& node) { return node.id == id; });
    Bytes image = source;
    damage::PutLe32(image, chunk->begin + 4, static_cast<uint32_t>(chunk->Size()) + 12);
    return image;
  };
}

// The list `type` holding `items`, its size set.
Bytes ListOf(uint32_t type, const Bytes& items) {
  Bytes data(4);
  damage::PutLe32(data, 0, type);
  data.insert(data.end(), items.begin(), items.end());
  return damage::ChunkOf(damage::Tag("LIST"), data);
}

// The source with the size of the `nth` list of `type` grown to its
// parent's end: the items after it in its parent stand inside it.
std::function<Bytes(const Bytes&)> GrownToItsParentsEnd(uint32_t type, size_t nth) {
  return [=](const Bytes& source) {
    const damage::Walk walk = damage::WalkImage(source);
    size_t seen = 0;
    for (const damage::Node& node : walk.nodes) {
      if (!node.list || node.id != type || seen++ != nth) continue;
      Bytes image = source;
      const damage::Node& parent = walk.nodes[static_cast<size_t>(node.parent)];
      damage::PutLe32(image, node.begin + 4, static_cast<uint32_t>(parent.end - node.begin - 8));
      return image;
    }
    return source;
  };
}

// The source with a named wave put at the end of its wave 2, the sizes
// fixed: the pool holds one list more than its table counts.
Bytes AWaveLastInAWave(const Bytes& source) {
  const damage::Collection collection = damage::ReadCollection(source);
  const Bytes name = damage::ChunkOf(damage::Tag("INAM"), {'S', 't', 'r', 'a', 'y', 0});
  const Bytes stray = ListOf(damage::Tag("wave"), ListOf(damage::Tag("INFO"), name));
  const Range into = collection.waves[2].range;
  Bytes image = source;
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(into.end), stray.begin(), stray.end());
  for (const damage::Node& node : collection.walk.nodes) {
    if (node.list && node.begin <= into.begin && into.end <= node.end) {
      damage::PutLe32(image, node.begin + 4,
                      damage::Le32(source, node.begin + 4) + static_cast<uint32_t>(stray.size()));
    }
  }
  return image;
}

// The source with `items` put at the form's end, the form's size fixed.
Bytes AtTheFormsEnd(const Bytes& source, const Bytes& items) {
  Bytes image = source;
  image.insert(image.end(), items.begin(), items.end());
  damage::PutLe32(image, 4, damage::Le32(source, 4) + static_cast<uint32_t>(items.size()));
  return image;
}

Bytes InstrumentOf(const Bytes& source, size_t position) {
  const Range range = damage::ReadCollection(source).instruments[position].range;
  return Bytes(source.begin() + static_cast<std::ptrdiff_t>(range.begin),
               source.begin() + static_cast<std::ptrdiff_t>(range.end));
}

// A copy of the Strings after the pool, at the form's end.
Bytes StringsAfterThePool(const Bytes& source) {
  return AtTheFormsEnd(source, InstrumentOf(source, 1));
}

// A second instrument list at the form's end, holding a copy of the Kit and
// an instrument of no name.
Bytes ASecondInstrumentList(const Bytes& source) {
  Bytes held = InstrumentOf(source, 2);
  const Bytes unnamed =
      ListOf(damage::Tag("ins "), damage::ChunkOf(damage::Tag("insh"), Bytes(12, 0)));
  held.insert(held.end(), unnamed.begin(), unnamed.end());
  return AtTheFormsEnd(source, ListOf(damage::Tag("lins"), held));
}

// The Ensemble with the high key of the Organ's first region set to `key`.
std::function<Bytes(const Bytes&)> Organ0KeysTo(uint16_t key) {
  return [key](const Bytes& source) {
    Bytes image = source;
    const Range region = damage::ReadCollection(source).instruments[0].regions[0].range;
    // The region's header stands first in its list: its high key 2 bytes
    // into its fields.
    damage::PutLe16(image, region.begin + 12 + 8 + 2, key);
    return image;
  };
}

// The Ensemble with its pool table counting `entries` of the 4 its chunk
// holds.
std::function<Bytes(const Bytes&)> TableCounting(uint32_t entries) {
  return [entries](const Bytes& source) {
    return WithCount(source, damage::Tag("ptbl"), 0, entries, 4);
  };
}

// Plain's samples, 32 bytes: a second copy of 31 bytes is no whole frames.
Bytes ShortSamples() { return damage::ChunkOf(damage::Tag("data"), Bytes(31, 7)); }

struct CountCase {
  const char* name;
  std::function<Bytes(const Bytes&)> opened;  // the file opened, from the source
  const char* report;                         // the save is the source
  std::vector<std::string> faults;
  const char* sourceReport = "";  // what the source itself opens with
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

std::vector<CountCase> CountCases() {
  const auto same = [](const Bytes& source) { return source; };
  const Bytes vers = damage::ChunkOf(damage::Tag("vers"), Bytes(8, 1));
  return {
      {"WavesReadAreTheSaves", same, "Waves read: 4 of 4", {}},
      {"WavesReadOtherThanTheSaves",
       same,
       "Waves read: 3 of 4\nDamaged chunks mended: 1",
       {"[counts] the report reads 3 waves; the save holds 4"}},
      {"WavesAnnouncedOtherThanTheTables",
       same,
       "Waves read: 4 of 5\nDamaged chunks mended: 1",
       {"[counts] the report says 5 waves were announced; the file's pool table announces 4"}},
      // More waves read than the table announces: "R of A" would call R
      // announced, or read more of A than it holds.
      {"WavesReadPastTheTablesCountBesideIt",
       LastEntryDropped,
       "Waves read: 4 (the pool table gives their number as 3)\nPool table offsets mended: 1",
       {}},
      {"WavesReadPastTheTablesCountCalledAnnounced",
       LastEntryDropped,
       "Waves read: 4 of 4\nPool table offsets mended: 1",
       {"[counts] the report says 4 waves were announced; the file's pool table announces 3"}},
      {"WavesReadPastTheTablesCountWordedAsReadOfIt",
       LastEntryDropped,
       "Waves read: 4 of 3\nPool table offsets mended: 1",
       {"[counts] the report reads 4 of 3 waves, more than were announced"}},
      {"WavesReadWithinTheTablesCountWordedAsPastIt",
       same,
       "Waves read: 4 (the pool table gives their number as 4)\nDamaged chunks mended: 1",
       {"[counts] the report says more waves were read than the 4 announced, but it reads 4"}},
      // The waves the pool table announces past the pool's four are named
      // among those that could not be read, or counted past the last named.
      {"UnreadWavesNamedWhole",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be read:\nWave 4\nWave 5",
       {}},
      {"UnreadWavesPastTheListedCounted",
       TableAnnouncing(18),
       "Waves read: 4 of 18\n\nThese waves could not be read:\nWave 4\nWave 5\nWave 6\nWave "
       "7\nWave 8\nWave 9\nWave 10\nWave 11\nWave 12\nWave 13\nWave 14\nWave 15\nand 2 more "
       "waves",
       {}},
      {"UnreadWavesNamedAmongTheRemoved",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be played and were removed:\nWave 4\nWave 5",
       {}},
      {"UnreadWavesFirstLineDropped",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be read:\nWave 5",
       {"[unnamed] the file's pool table announces 6 waves and its pool holds 4 lists: 1 waves "
        "that could not be read, the first of them from \"Wave 4\" on"}},
      {"UnreadWavesSectionDropped",
       TableAnnouncing(5),
       "Waves read: 4 of 5",
       {"[unnamed] the file's pool table announces 5 waves and its pool holds 4 lists: 1 waves "
        "that could not be read, the first of them from \"Wave 4\" on"}},
      {"UnreadWavesCountedShort",
       TableAnnouncing(18),
       "Waves read: 4 of 18\n\nThese waves could not be read:\nWave 4\nWave 5\nWave 6\nWave "
       "7\nWave 8\nWave 9\nWave 10\nWave 11\nWave 12\nWave 13\nWave 14\nWave 15\nand 1 more "
       "waves",
       {"[unnamed] the file's pool table announces 18 waves and its pool holds 4 lists: 1 waves "
        "that could not be read"}},
      {"UnreadWavesNamingAWaveRead",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be read:\nWave 3\nWave 4\nWave 5",
       {"[names] the report names \"Wave 3\" among the waves that could not be read, but the "
        "file's pool table gives it wave 3 \"Plain\" (pool item 3), which the save holds"}},
      {"UnreadWavesNamingAnEntryPastTheTablesCount",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be read:\nWave 4\nWave 5\nWave 6",
       {"[names] the report names \"Wave 6\" among the waves that could not be read, but the "
        "file's pool table announces 6 waves"}},
      {"UnreadWavesCountedPastTheTablesCount",
       TableAnnouncing(6),
       "Waves read: 4 of 6\n\nThese waves could not be read:\nWave 4\nand 3 more waves",
       {"[counts] the report counts 3 more waves that could not be read past \"Wave 4\", but the "
        "file's pool table announces 6 waves"}},
      {"UnreadWavesAnnouncedOtherThanTheTables",
       TableAnnouncing(6),
       "Waves read: 4 of 7\n\nThese waves could not be read:\nWave 4\nWave 5",
       {"[counts] the report says 7 waves were announced; the file's pool table announces 6"}},
      {"InstrumentsReadPastTheHeadersCountWordedAsReadOfIt",
       same,
       "Instruments read: 3 of 2\nDamaged chunks mended: 1",
       {"[counts] the report reads 3 of 2 instruments, more than were announced",
        "[counts] the report says 2 instruments were announced; the file's collection header "
        "announces 3"}},
      {"InstrumentsAnnouncedOtherThanTheHeaders",
       same,
       "Instruments read: 3 of 4\nDamaged chunks mended: 1",
       {"[counts] the report says 4 instruments were announced; the file's collection header "
        "announces 3"}},
      {"InstrumentsReadAsTheHeaderAnnounces", same, "Instruments read: 3 of 3", {}},
      {"ChunksRemovedWhereTheSaveKeepsEveryChunk",
       same,
       "Damaged chunks removed: 1",
       {"[counts] the report counts 1 damaged chunks removed, but the save holds every chunk and "
        "list"}},
      {"PoolOffsetsMendedWhereEveryEntryLands",
       same,
       "Pool table offsets mended: 2",
       {"[counts] the report mends 2 pool table offsets, but every entry of the file's table "
        "lands on its wave"}},
      // Read with the word past its count, the table gives two entries one
      // wave and none the wave entry 1 stood on: an entry to mend.
      {"PoolOffsetsMendedWhereAWordPastTheCountLandsOnAWave",
       CountCutAndAnEntryOnTheLastWave,
       "Waves read: 4 (the pool table gives their number as 3)\nPool table offsets mended: 1",
       {}},
      // Eight copied where Plain's entry points, no size fixed: the pool
      // and the form, short by the copy's size, tell another account than
      // the table as it stands.
      {"PoolOffsetsMendedWhereTheSizesDoNotHold",
       [](const Bytes& source) { return WaveCopied(source, 1, 3, false).image; },
       "Pool table offsets mended: 1",
       {}},
      // Plain copied before Eight with no size fixed, in a pool that ends
      // the form: Plain stands whole past the form's end, the pool's wave,
      // and no bytes are left out.
      {"NoBytesLeftOutAfterAPoolLeftShort",
       [](const Bytes& source) { return WaveCopied(NamedFirst(source), 3, 1, false).image; },
       "Pool table offsets mended: 3",
       {}},
      {"AnEntryOffItsWaveMended",
       [](const Bytes& source) { return EntryMoved(source, 1, 8).image; },
       "Pool table offsets mended: 1",
       {}},
      {"AnEntryOffItsWaveUnmended",
       [](const Bytes& source) { return EntryMoved(source, 1, 8).image; },
       "Damaged chunks mended: 1",
       {"[counts] 1 entries of the file's pool table are off the waves its best reading gives "
        "them"}},
      {"AStrayCountedAmongTheChunksRemoved",
       Put(damage::Tag("ins "), 0, vers),
       "Damaged chunks removed: 1",
       {}},
      {"AStrayNotCounted",
       Put(damage::Tag("ins "), 0, vers),
       "Damaged chunks mended: 1",
       {"[counts] the file holds 1 known items where they do not stand (the first 'vers'"}},
      // Read as a stray, or as the wave's own that the list's size grew
      // over: the report counts the one or the other.
      {"AStrayThatReadsAsItsGrandparentsOwnMended",
       SamplesInTheInfoList,
       "Damaged chunks mended: 1",
       {}},
      {"AStrayThatReadsAsItsGrandparentsOwnUncounted",
       SamplesInTheInfoList,
       "Waves read: 4 of 4",
       {"[counts] the file holds 1 known items where they do not stand (the first 'data'"}},
      // Read as strays, or as the items of the list a chunk of fixed
      // fields took in: the report counts the one or the other.
      {"StraysAChunkOfFixedFieldsTookInMended",
       GrownOverTheListAfterIt(damage::Tag("insh")),
       "Damaged chunks mended: 1",
       {}},
      {"StraysAChunkOfFixedFieldsTookInUncounted",
       GrownOverTheListAfterIt(damage::Tag("insh")),
       "Waves read: 4 of 4",
       {"[counts] the file holds 3 known items where they do not stand (the first 'rgn2'"}},
      // The loop count of a wave's sample chunk gives its size.
      {"AStrayAChunkThatCountsItsItemsTookInMended",
       GrownOverTheListAfterIt(damage::Tag("wsmp")),
       "Damaged chunks mended: 1",
       {}},
      {"AStrayAChunkThatCountsItsItemsTookInUncounted",
       GrownOverTheListAfterIt(damage::Tag("wsmp")),
       "Waves read: 4 of 4",
       {"[counts] the file holds 1 known items where they do not stand (the first 'INAM'"}},
      // A list's size grown over its parent's items after it: they read as
      // the parent's own, the tail of a list the parent holds no other of,
      // or the waves of a pool that holds no more with them than its table
      // counts. A wave put last in a wave, the sizes fixed, is a stray: the
      // pool holds more than its table counts with it.
      {"ItemsAfterTheInstrumentListThatReadAsTheFormsMended",
       GrownToItsParentsEnd(damage::Tag("lins"), 0),
       "Damaged chunks mended: 1",
       {}},
      {"WavesAfterAWaveGrownToThePoolsEndMended",
       GrownToItsParentsEnd(damage::Tag("wave"), 0),
       "Damaged chunks mended: 1",
       {}},
      {"WavesAfterAWaveGrownToThePoolsEndUncounted",
       GrownToItsParentsEnd(damage::Tag("wave"), 0),
       "Waves read: 4 of 4",
       {"[counts] the file holds 3 known items where they do not stand (the first 'wave'"}},
      {"AWaveLastInAWaveNotCounted",
       AWaveLastInAWave,
       "Damaged chunks mended: 1",
       {"[counts] the file holds 1 known items where they do not stand (the first 'wave'"}},
      {"AChunkLongerThanItsFieldsMended", RegionHeaderOf16, "Damaged chunks mended: 1", {}},
      {"AChunkLongerThanItsFieldsUnmended",
       RegionHeaderOf16,
       "Waves read: 4 of 4",
       {"[counts] the file holds 1 chunks longer than their fields (the first 'rgnh' of 16 bytes"}},
      // Each damaged chunk is mended once, whatever set it to agree.
      {"AChunkLongerThanItsFieldsMendedTwice",
       RegionHeaderOf16,
       "Damaged chunks mended: 2",
       {"[counts] the report mends 2 damaged chunks, but the file holds 1 to mend"}},
      {"ARangePast127Mended", Organ0KeysTo(200), "Damaged chunks mended: 1", {}},
      {"ARangePast127Unmended",
       Organ0KeysTo(200),
       "Waves read: 4 of 4",
       {"[counts] the report mends 0 damaged chunks, but the file holds 1 to mend"}},
      {"ATableCountCutMendedOnce", TableCounting(2), "Damaged chunks mended: 1", {}},
      {"ATableCountCutMendedTwice",
       TableCounting(2),
       "Damaged chunks mended: 2",
       {"[counts] the report mends 2 damaged chunks, but the file holds 1 to mend"}},
      {"BytesAfterTheFormLeftOut", Appended, "Bytes after the collection left out: 444", {}},
      {"BytesAfterTheFormMiscounted",
       Appended,
       "Bytes after the collection left out: 400",
       {"[counts] the file holds 444 bytes after the form; the report leaves out 400"}},
      {"BytesAfterTheFormUnsaid",
       Appended,
       "Damaged chunks mended: 1",
       {"[counts] the file holds 444 bytes after the form; the report leaves out 0"}},
      // An instrument outside the collection's instrument list is left out
      // and named; the report names no other there.
      {"AnInstrumentAfterThePoolNamed",
       StringsAfterThePool,
       "Damaged chunks removed: 1\n\nThese instruments stood outside the collection's "
       "instrument list and were left out:\nStrings",
       {}},
      {"AnInstrumentAfterThePoolUnnamed",
       StringsAfterThePool,
       "Damaged chunks removed: 1",
       {"[unnamed] the file's instrument 0 \"Strings\" (bank 1:0 program 48) at byte"}},
      {"InstrumentsOfASecondListNamed",
       ASecondInstrumentList,
       "Damaged chunks removed: 1\n\nThese instruments stood outside the collection's "
       "instrument list and were left out:\nInstrument\nKit",
       {}},
      {"InstrumentsOfASecondListCountedPastTheListed",
       ASecondInstrumentList,
       "Damaged chunks removed: 1\n\nThese instruments stood outside the collection's "
       "instrument list and were left out:\nKit\nand 1 more instruments",
       {}},
      {"AnInstrumentOfASecondListUnnamed",
       ASecondInstrumentList,
       "Damaged chunks removed: 1\n\nThese instruments stood outside the collection's "
       "instrument list and were left out:\nKit",
       {"[unnamed] the file's instrument 1 \"\""}},
      {"AnInstrumentOfTheListNamedAsLeftOut",
       StringsAfterThePool,
       "Damaged chunks removed: 1\n\nThese instruments stood outside the collection's "
       "instrument list and were left out:\nStrings\nOrgan",
       {"[names] the report names \"Organ\" among the instruments that stood outside the "
        "collection's instrument list"}},
      {"AChunkHeldTwiceNamed",
       Put(damage::Tag("wave"), 3, ShortSamples()),
       "These waves held a chunk twice; the copy that fits the wave was kept:\nWave 3: Plain",
       {}},
      {"AChunkHeldTwiceUnnamed",
       Put(damage::Tag("wave"), 3, ShortSamples()),
       "Damaged chunks removed: 1",
       {"[unnamed] the file's wave 3 \"Plain\" (pool item 3) holds a chunk twice"}},
      {"APadByteReported",
       PadByteSet,
       "Damaged chunks mended: 1",
       {"[needless] the damage changed only pad bytes"}},
      // A source that opens with a report: pad bytes keep that report.
      {"APadByteWithTheSourcesReport", PadByteSet, "Waves read: 4 of 4", {}, "Waves read: 4 of 4"},
      {"APadByteWithAnotherReportThanTheSources",
       PadByteSet,
       "Waves read: 4 of 4\nInstruments read: 3 of 3",
       {"[needless] the damage changed only pad bytes, which hold nothing, yet the report is not "
        "the one the source opens with"},
       "Waves read: 4 of 4"},
      {"APadByteWithoutTheSourcesReport",
       PadByteSet,
       "",
       {"[needless] the damage changed only pad bytes, which hold nothing, yet the report is not "
        "the one the source opens with"},
       "Waves read: 4 of 4"},
  };
}

class ReportCounts : public testing::TestWithParam<CountCase> {};

TEST_P(ReportCounts, AreWhatTheFileAndTheSaveHold) {
  const CountCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Bytes opened = c.opened(source);
  const std::vector<Range> touched =
      opened == PadByteSet(source) ? PadBytes(source) : std::vector<Range>{{0, 0}};
  const std::vector<Range> copied;
  const std::vector<std::string> faults = damage::Judge(
      {source, opened, source, c.report, touched, copied, damage::kNoRanges, c.sourceReport});
  EXPECT_EQ(faults.empty(), c.faults.empty()) << Lines(faults);
  ExpectEachSaid(c.faults, faults, faults);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportCounts, testing::ValuesIn(CountCases()),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           return info.param.name;
                         });

// ---- Instruments and regions copied by the damage.

// The source with its bytes `copy` put at the end of the list `into` (and
// the sizes of every list that holds it fixed), and the save the program
// makes of it: the same, with the collection header's count of
// instruments and the region count of the instrument `counted` (when one)
// counting what it holds.
struct CopyCase {
  const char* name;
  std::function<Range(const damage::Collection&)> copy;
  std::function<Range(const damage::Collection&)> into;
  std::optional<size_t> counted;
  std::function<std::vector<Range>(const damage::Collection&)> copied;  // what the damage says
  std::vector<std::string> faults;
  // What the program reports: a count of instruments or regions past the
  // one announced is mended.
  const char* report = "Damaged chunks mended: 1";
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

Bytes PutAtTheEnd(const Bytes& source, const Range& copy, const Range& into) {
  const damage::Walk walk = damage::WalkImage(source);
  Bytes image = source;
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(into.end),
               source.begin() + static_cast<std::ptrdiff_t>(copy.begin),
               source.begin() + static_cast<std::ptrdiff_t>(copy.end));
  const uint32_t grown = static_cast<uint32_t>(copy.end - copy.begin);
  for (const damage::Node& node : walk.nodes) {
    if (node.list && node.begin <= into.begin && into.end <= node.end) {
      damage::PutLe32(image, node.begin + 4, damage::Le32(source, node.begin + 4) + grown);
    }
  }
  return image;
}

Bytes Counted(const Bytes& image, std::optional<size_t> instrument) {
  const damage::Collection collection = damage::ReadCollection(image);
  Bytes saved = image;
  for (const damage::Node& node : collection.walk.nodes) {
    if (node.id == damage::Tag("colh")) {
      damage::PutLe32(saved, node.Data(), static_cast<uint32_t>(collection.instruments.size()));
    }
    if (!instrument) continue;
    const damage::Instrument& counted = collection.instruments[*instrument];
    if (node.id == damage::Tag("insh") && counted.range.begin < node.begin &&
        node.end <= counted.range.end) {
      damage::PutLe32(saved, node.Data(), static_cast<uint32_t>(counted.regions.size()));
    }
  }
  return saved;
}

Range InstrumentList(const damage::Collection& source) { return source.instrumentList; }
Range StringsInstrument(const damage::Collection& source) { return source.instruments[1].range; }
Range OrganRegion0(const damage::Collection& source) {
  return source.instruments[0].regions[0].range;
}
// The region list of instrument `i`: the list that holds its regions.
std::function<Range(const damage::Collection&)> RegionListOf(size_t i) {
  return [i](const damage::Collection& source) {
    const Range first = source.instruments[i].regions.front().range;
    for (const damage::Node& node : source.walk.nodes) {
      if (node.list && node.id == damage::Tag("lrgn") && node.begin < first.begin &&
          first.end <= node.end) {
        return Range{node.begin, node.end};
      }
    }
    return Range{};
  };
}

std::function<std::vector<Range>(const damage::Collection&)> Copied(
    std::function<Range(const damage::Collection&)> range) {
  return [range](const damage::Collection& source) { return std::vector<Range>{range(source)}; };
}

std::vector<Range> NothingCopied(const damage::Collection&) { return {}; }

std::vector<CopyCase> CopyCases() {
  const std::string strangerStrings =
      "[owner] saved instrument 3 \"Strings\" (bank 1:0 program 48) stands in the save, but the "
      "source held no such instrument";
  const std::string strangerRegion = "(keys 0-47 velocities 0-127) that it did not hold";
  return {
      {"AnInstrumentTheDamageCopiedIsNoStranger",
       StringsInstrument,
       InstrumentList,
       std::nullopt,
       Copied(StringsInstrument),
       {}},
      {"AnInstrumentCopiedFromAnotherIsAStranger",
       StringsInstrument,
       InstrumentList,
       std::nullopt,
       Copied([](const damage::Collection& source) { return source.instruments[0].range; }),
       {strangerStrings}},
      {"AnInstrumentWhereNothingWasCopiedIsAStranger",
       StringsInstrument,
       InstrumentList,
       std::nullopt,
       NothingCopied,
       {strangerStrings}},
      {"ARegionCopiedBesideItselfIsNoStranger",
       OrganRegion0,
       RegionListOf(0),
       0,
       Copied(OrganRegion0),
       {}},
      // A copy of another instrument's region past the count goes instead
      // of the count being mended.
      {"ARegionCopiedIntoAnotherInstrumentIsNoStranger",
       OrganRegion0,
       RegionListOf(2),
       2,
       Copied(OrganRegion0),
       {},
       "Instruments read: 3 of 3"},
      {"ARegionWhereNothingWasCopiedIsAStranger",
       OrganRegion0,
       RegionListOf(0),
       0,
       NothingCopied,
       {"[owner] " + kOrgan + ": holds saved region 3 " + strangerRegion}},
      {"ARegionCopiedElsewhereIsAStranger",
       OrganRegion0,
       RegionListOf(2),
       2,
       Copied(
           [](const damage::Collection& source) { return source.instruments[2].regions[0].range; }),
       {"[owner] instrument 2 \"Kit\" (bank 0:0 program 0 drum): holds saved region 3 " +
        strangerRegion}},
  };
}

class CopiedItems : public testing::TestWithParam<CopyCase> {};

TEST_P(CopiedItems, StandInTheSaveOnlyAsCopiesOfWhatTheDamageCopied) {
  const CopyCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const damage::Collection collection = damage::ReadCollection(source);
  const Range into = c.into(collection);
  const Range copy = c.copy(collection);
  const Bytes mutant = PutAtTheEnd(source, copy, into);
  const Bytes saved = Counted(mutant, c.counted);
  const std::vector<Range> touched = {{into.end, into.end}};
  const std::vector<Range> copied = c.copied(collection);
  const std::string report = c.report;
  const std::vector<std::string> faults =
      damage::Judge({source, mutant, saved, report, touched, copied});
  EXPECT_EQ(faults.empty(), c.faults.empty()) << Lines(faults);
  ExpectEachSaid(c.faults, faults, faults);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopiedItems, testing::ValuesIn(CopyCases()),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                           return info.param.name;
                         });

// The walker stays inside any bytes: every mutant of a seed walks, and a
// form whose sizes all point past the end yields what fits.
TEST(DamageWalk, ReadsEveryMutantOfASeedWithinItsBytes) {
  const Bytes source = damage::Ensemble();
  for (uint64_t index = 0; index < 300; ++index) {
    const damage::Mutant mutant = damage::MakeMutant(source, 7, index);
    const damage::Collection collection = damage::ReadCollection(mutant.image);
    for (const damage::Node& node : collection.walk.nodes) {
      ASSERT_LE(node.end, mutant.image.size()) << mutant.description;
    }
  }
  Bytes overrun = source;
  damage::PutLe32(overrun, 16, 0xFFFFFFF0u);
  EXPECT_FALSE(damage::WalkImage(overrun).Whole());
}

// The same seed and index make the same mutant; each records what it
// touched.
TEST(DamageMutants, AreMadeAgainFromTheirSeedAndIndex) {
  const Bytes source = damage::Ensemble();
  for (uint64_t index = 0; index < 50; ++index) {
    const damage::Mutant a = damage::MakeMutant(source, 3, index);
    const damage::Mutant b = damage::MakeMutant(source, 3, index);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.description, b.description);
    EXPECT_FALSE(a.touched.empty()) << a.description;
  }
}

// What each kind of a whole collection's damage leaves: its sizes agreeing
// where items are put in or taken out whole, the pool table as it was.
bool Agrees(const damage::Walk& walk) { return walk.Whole() && walk.after == 0; }

bool Says(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

struct KindCase {
  const char* kind;
  std::function<bool(const damage::Collection& source, const damage::Collection& mutant)> holds;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.kind; }

std::vector<KindCase> KindCases() {
  using damage::Collection;
  return {
      {"Stray",
       [](const Collection&, const Collection& mutant) {
         return Agrees(mutant.walk) && !damage::Strays(mutant.walk).empty();
       }},
      {"PoolShift",
       [](const Collection& source, const Collection& mutant) {
         return Agrees(mutant.walk) && mutant.table->offsets == source.table->offsets &&
                mutant.waves.size() != source.waves.size();
       }},
      {"After",
       [](const Collection& source, const Collection& mutant) {
         return mutant.walk.faults.empty() && mutant.walk.after > 0 &&
                mutant.walk.nodes.size() == source.walk.nodes.size();
       }},
      {"Twice",
       [](const Collection&, const Collection& mutant) {
         return Agrees(mutant.walk) &&
                std::any_of(mutant.waves.begin(), mutant.waves.end(),
                            [](const damage::Wave& wave) { return wave.twiceOther; });
       }},
      {"PadByte",
       [](const Collection&, const Collection& mutant) {
         return Agrees(mutant.walk) && mutant.Disagreements().empty();
       }},
      {"LoopPast",
       [](const Collection&, const Collection& mutant) {
         return Says(mutant.Disagreements(), " past its ");
       }},
  };
}

class WholeCollectionDamage : public testing::TestWithParam<KindCase> {};

TEST_P(WholeCollectionDamage, LeavesWhatItsKindSays) {
  const KindCase& c = GetParam();
  const Bytes source = damage::Variants();
  const damage::Collection whole = damage::ReadCollection(source);
  unsigned made = 0;
  for (uint64_t index = 0; index < 1500; ++index) {
    const damage::Mutant mutant = damage::MakeMutant(source, 11, index);
    if (mutant.kind != c.kind) continue;
    ++made;
    EXPECT_TRUE(c.holds(whole, damage::ReadCollection(mutant.image))) << mutant.description;
  }
  EXPECT_GT(made, 10u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeCollectionDamage, testing::ValuesIn(KindCases()),
                         [](const testing::TestParamInfo<KindCase>& info) {
                           return info.param.kind;
                         });

// A wave gone with the bytes the damage touched is still named where the
// file tells it: past a cut after the pool table that announces it, or as
// a list of another type standing where its wave list stood.
TEST(WavesLost, AreNamedWherePastTheCutOrRetypedInPlace) {
  const Bytes source = damage::Ensemble();
  const damage::Collection read = damage::ReadCollection(source);
  ASSERT_LT(read.table->range.end, read.waves[2].range.begin);
  const std::vector<Range> copied;
  const size_t cut = read.waves[2].range.begin;
  const Bytes cutShort(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(cut));
  const Bytes keptTwo = Edited(source, [](cDlsRoot* root) {
    cDls_RemoveWave(root, 3);
    cDls_RemoveWave(root, 2);
  });
  Bytes retyped = source;
  damage::PutLe32(retyped, read.waves[1].range.begin + 8, damage::Tag("wxve"));
  const Bytes keptThree = Edited(source, [](cDlsRoot* root) { cDls_RemoveWave(root, 1); });
  const std::string unread = "These waves could not be read:\n";
  const std::string removed = "These waves could not be played and were removed:\n";
  struct Lost {
    const Bytes& opened;
    const Bytes& saved;
    std::vector<Range> touched;
    std::string report;
    std::string unnamed;  // the start of the line that says a wave is unnamed; none when empty
  };
  const std::string unnamedStereo = "[unnamed] wave 2 \"Stereo\" (pool item 2) is missing";
  const std::string unnamedEight = "[unnamed] wave 1 \"Eight\" (pool item 1) is missing";
  const Range cutOff{cut, source.size()};
  const Range type{read.waves[1].range.begin + 8, read.waves[1].range.begin + 12};
  const Lost cases[] = {
      {cutShort, keptTwo, {cutOff}, unread + "Wave 2\nWave 3", ""},
      {cutShort, keptTwo, {cutOff}, unread + "Wave 3", unnamedStereo},
      {retyped, keptThree, {type}, removed + "Wave 1", ""},
      {retyped, keptThree, {type}, "Damaged chunks mended: 1", unnamedEight},
  };
  for (const Lost& lost : cases) {
    const std::vector<std::string> faults =
        damage::Judge({source, lost.opened, lost.saved, lost.report, lost.touched, copied});
    if (lost.unnamed.empty()) {
      EXPECT_FALSE(Found(faults, "[unnamed] wave")) << lost.report << "\n" << Lines(faults);
    } else {
      EXPECT_TRUE(Found(faults, lost.unnamed)) << lost.report << "\n" << Lines(faults);
    }
  }
}

// ---- Files refused whole.

// The source with the format of wave `w` grown to 18 bytes (an extension
// of none) and its tag set to 0, which no wave has.
Bytes FormatOf18BytesTaggedNone(const Bytes& source, size_t w) {
  const Range format = damage::ReadCollection(source).waves[w].formatRange;
  Bytes image = PutAt(source, format.end, Bytes(2, 0));
  damage::PutLe32(image, format.begin + 4, 18);
  damage::PutLe16(image, format.begin + 8, 0);
  return image;
}

// The source with the format tag of every wave set to 0.
Bytes EveryFormatTaggedNone(const Bytes& source) {
  Bytes image = source;
  for (const damage::Wave& wave : damage::ReadCollection(source).waves) {
    damage::PutLe16(image, wave.formatRange.begin + 8, 0);
  }
  return image;
}

// A refusal keeps nothing of the file: it stands only where no wave of it
// can be played.
TEST(Refusals, AreFaultsWhereAWaveCanBePlayed) {
  const Bytes source = damage::Ensemble();
  Bytes noForm = source;
  std::fill_n(noForm.begin(), 12, 0);
  const std::string why =
      "The work.dls contains some compressed waves. These waves are not supported.";
  const std::tuple<const char*, Bytes, std::string> cases[] = {
      {"OneFormatOf18BytesTaggedNone", FormatOf18BytesTaggedNone(source, 1),
       "[refused] the document refused the file (" + why +
           "), but its wave 0 \"Looped\" (pool item 0) can be played"},
      {"EveryFormatTaggedNone", EveryFormatTaggedNone(source), ""},
      {"NoForm", noForm, ""},
  };
  for (const auto& [name, mutant, fault] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(damage::JudgeRefusal(mutant, why).value_or(""), fault);
  }
}

// A chunk that counts more items than its bytes hold, or whose header runs
// past them, is a disagreement.
TEST(DamageWalk, SaysACountedChunkWhoseCountOrHeaderRunsPastIt) {
  const Bytes source = damage::Ensemble();
  EXPECT_EQ(damage::ReadCollection(source).Disagreements(), std::vector<std::string>());
  const damage::Walk walk = damage::WalkImage(source);
  const auto looped = std::find_if(
      walk.nodes.begin(), walk.nodes.end(),
      [](const damage::Node& node) { return node.id == damage::Tag("wsmp") && node.Size() == 36; });
  ASSERT_NE(looped, walk.nodes.end());
  const std::string where = "'wsmp' at " + std::to_string(looped->begin);
  const std::tuple<size_t, uint32_t, std::string> cases[] = {
      {16, 2, ": 2 items counted in 16 bytes"}, {0, 40, ": a header of 40 bytes in 36"}};
  for (const auto& [field, value, said] : cases) {
    Bytes image = source;
    damage::PutLe32(image, looped->Data() + field, value);
    const std::vector<std::string> disagreements = damage::ReadCollection(image).Disagreements();
    EXPECT_NE(std::find(disagreements.begin(), disagreements.end(), where + said),
              disagreements.end())
        << Lines(disagreements);
  }
}

// A stray put into a file whose sizes agree costs only itself: the
// instrument it stands in keeps its name.
TEST(StraysPutIn, ExcuseNothingOfTheItemTheyStandIn) {
  const Bytes source = damage::Ensemble();
  const Bytes name = damage::ChunkOf(damage::Tag("INAM"), {'S', 't', 'r', 'a', 'y', 0});
  const Bytes stray = ListOf(damage::Tag("wave"), ListOf(damage::Tag("INFO"), name));
  const Bytes opened = damage::WithItem(source, damage::Tag("ins "), 0, stray);
  const size_t at = damage::ReadCollection(source).instruments[0].range.begin + 12;
  const Bytes renamed = Edited(source, [](cDlsRoot* root) {
    cDls_SetListInfo(cDls_GetInstrumentList(root, 0), C_FOURCC('I', 'N', 'A', 'M'), "Stray");
  });
  const std::vector<Range> touched = {{at, at}};
  const std::vector<Range> copied;
  const std::string renamedLine = "[samples] " + kOrgan + " is named \"Stray\" in the save";
  for (const auto& [saved, faulted] : {std::pair{source, false}, std::pair{renamed, true}}) {
    const std::vector<std::string> faults =
        damage::Judge({source, opened, saved, "Damaged chunks removed: 1", touched, copied});
    EXPECT_EQ(Found(faults, renamedLine), faulted) << Lines(faults);
  }
}

// Where an item stands in a whole collection: a conditional chunk stands in
// the form, an instrument, a region and an articulation list, never among
// the texts of an INFO list; an articulation chunk of either level stands in
// either articulation list, which the loader names after the chunk.
struct PlaceCase {
  uint32_t item;
  bool list;
  uint32_t parent;
  bool stands;
};

TEST(DamageWalk, PlacesEachItemWhereAWholeCollectionHoldsIt) {
  using damage::Tag;
  const PlaceCase cases[] = {
      {Tag("cdl "), false, Tag("DLS "), true},  {Tag("cdl "), false, Tag("ins "), true},
      {Tag("cdl "), false, Tag("rgn2"), true},  {Tag("cdl "), false, Tag("lart"), true},
      {Tag("cdl "), false, Tag("INFO"), false}, {Tag("INAM"), false, Tag("INFO"), true},
      {Tag("art1"), false, Tag("lart"), true},  {Tag("art1"), false, Tag("ins "), false},
      {Tag("wave"), true, Tag("wave"), false},  {Tag("wsmp"), false, Tag("wave"), true},
      {Tag("art2"), false, Tag("lart"), true},  {Tag("art1"), false, Tag("lar2"), true},
      {Tag("art2"), false, Tag("lrgn"), false},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(damage::StandsIn(c.item, c.list, c.parent), c.stands)
        << damage::TagText(c.item) << " in " << damage::TagText(c.parent);
  }
}

// A copy of Looped's samples put first in Plain, whose format it fits too:
// which of the two the wave's own is, nothing tells. Its regions play
// either, and no other samples.
TEST(SamplesPutIntoAWave, MayBeTheOnesItsRegionsPlay) {
  const Bytes source = damage::Ensemble();
  const damage::Collection read = damage::ReadCollection(source);
  const Range copy{read.waves[0].dataRange.begin - 8, read.waves[0].dataRange.end};
  const Bytes chunk(source.begin() + static_cast<std::ptrdiff_t>(copy.begin),
                    source.begin() + static_cast<std::ptrdiff_t>(copy.end));
  const Bytes mutant = damage::WithItem(source, damage::Tag("wave"), 3, chunk);
  const size_t at = read.waves[3].range.begin + 12;
  const auto plainPlaying = [&](const Bytes& samples) {
    return Edited(source, [&](cDlsRoot* root) {
      ASSERT_TRUE(cDlsWav_SetData(cDls_GetWaveList(root, 3), samples.data(),
                                  static_cast<u32>(samples.size())));
    });
  };
  Bytes others = *read.waves[0].data;
  ++others[0];
  const std::string report =
      "These waves held a chunk twice; the copy that fits the wave was kept:\nWave 3: Plain";
  const std::vector<Range> touched = {{at, at}};
  const std::vector<Range> copied = {copy};
  for (const auto& [samples, faulted] :
       {std::pair{*read.waves[0].data, false}, std::pair{*read.waves[3].data, false},
        std::pair{others, true}}) {
    const std::vector<std::string> faults =
        damage::Judge({source, mutant, plainPlaying(samples), report, touched, copied});
    EXPECT_EQ(Found(faults, "[samples] " + kStrings + ", region 1"), faulted) << Lines(faults);
  }
}

// A loops chunk put at the end of a wave that had none, the wave's size
// grown to hold it, is the wave's own as the file tells it; loops where the
// damage put nothing into the wave are not.
TEST(LoopsPutIn, AreTheWavesOwnWhereTheWaveGrewToHoldThem) {
  const Bytes source = damage::Ensemble();
  const damage::Collection collection = damage::ReadCollection(source);
  const damage::Wave& wave = collection.waves.back();
  ASSERT_FALSE(wave.loops);
  // One loop of 2 frames from frame 1.
  const std::vector<uint32_t> fields = {20, 0, 0, 0, 1, 16, 0, 1, 2};
  Bytes data(fields.size() * 4, 0);
  for (size_t n = 0; n < fields.size(); ++n) damage::PutLe32(data, n * 4, fields[n]);
  const Bytes wsmp = damage::ChunkOf(damage::Tag("wsmp"), data);
  const Bytes looped =
      damage::WithItem(source, damage::Tag("wave"), collection.waves.size() - 1, wsmp);
  const std::vector<Range> copied;
  const std::string loopsLine = "[samples] saved wave " + std::to_string(wave.position);
  for (const auto& [at, faulted] :
       {std::pair{wave.range.end, false}, std::pair{size_t{12}, true}}) {
    const std::vector<Range> touched = {{at, at}};
    const std::vector<std::string> faults =
        damage::Judge({source, looped, looped, "Damaged chunks mended: 1", touched, copied});
    EXPECT_EQ(Found(faults, loopsLine), faulted) << Lines(faults);
  }
}

// Looped and Plain have one format, and Plain's samples are the first of
// Looped's. Where the damage retypes the lists that hold their names, each
// saved wave is its own source wave under no name: neither is Looped cut
// short, whose loops the save lost.
TEST(WavesRenamed, PairWithTheirOwnSamplesBeforeAnyWaveTheyBeginLike) {
  const Bytes source = damage::Ensemble();
  const damage::Collection collection = damage::ReadCollection(source);
  const damage::Wave& looped = collection.waves[0];
  const damage::Wave& plain = collection.waves[3];
  ASSERT_TRUE(looped.loops);
  ASSERT_LT(plain.data->size(), looped.data->size());
  ASSERT_TRUE(std::equal(plain.data->begin(), plain.data->end(), looped.data->begin()));
  Bytes mutant = source;
  std::vector<Range> touched;
  for (const damage::Wave* wave : {&looped, &plain}) {
    // The name's chunk stands first in its list, whose type is 4 bytes
    // before the chunk.
    const size_t type = wave->nameRange.begin - 4;
    ASSERT_EQ(damage::Le32(source, type), damage::Tag("INFO"));
    mutant[type + 2] = 'x';
    touched.push_back({type + 2, type + 3});
  }
  const damage::Collection unnamed = damage::ReadCollection(mutant);
  ASSERT_EQ(unnamed.waves[0].name, "");
  ASSERT_EQ(unnamed.waves[3].name, "");
  const std::vector<Range> copied;
  const std::vector<std::string> faults =
      damage::Judge({source, mutant, mutant, "Damaged chunks mended: 2", touched, copied});
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The collection with every optional chunk reads whole.
TEST(DamageSources, TheVariantsAgreeWithThemselves) {
  const damage::Collection variants = damage::ReadCollection(damage::Variants());
  EXPECT_EQ(variants.Disagreements(), std::vector<std::string>());
  EXPECT_EQ(variants.waves.size(), 4u);
  EXPECT_EQ(variants.instruments.size(), 3u);
}

TEST(DamageJudge, FitsLoopsToTheFramesKept) {
  const std::vector<damage::Loop> loops = {{8, 24}, {30, 4}, {2, 4}};
  EXPECT_EQ(damage::FitLoops(loops, 20), (std::vector<damage::Loop>{{8, 12}, {2, 4}}));
  EXPECT_EQ(damage::FitLoops(loops, 40), loops);
}

}  // namespace
