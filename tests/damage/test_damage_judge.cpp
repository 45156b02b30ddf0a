// The judge's rules on saves edited through the library: each case makes a
// save from the Ensemble as the program might have, with a report and the
// bytes a damage touched, and names the faults the judge must find.
#include <gtest/gtest.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>

#include <algorithm>
#include <functional>

#include "DlsWalk.h"
#include "Judge.h"
#include "Mutants.h"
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

// The file the program opened: the source, the save itself (the damage was
// the edit, and the program kept it), or the source with the region count
// of the Organ's header set to `regions`.
enum class Opened { Source, Save, OrganAnnouncing4, CollectionAnnouncing4 };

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
      {"RegionRemovedNamed",
       removeOrganRegion1,
       Nowhere,
       Opened::Source,
       "These regions were damaged and were removed:\nOrgan: Region 1",
       {}},
      {"RegionSectionExcusesOnlyThePositionsItNames",
       removeOrganRegion1,
       Nowhere,
       Opened::Source,
       "These regions were damaged and were removed:\nOrgan: Region 2",
       {"[unnamed] " + kOrgan + ": region 1"}},
      {"RegionsPastTheOnesReadAreNamedByTheCount",
       [](cDlsRoot* root) { cDls_RemoveRegion(root, 0, 2); },
       Nowhere,
       Opened::Source,
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nOrgan: 2 of 3 regions read",
       {}},
      {"ARegionListHeaderTouchedExcusesNoRegion",
       removeOrganRegion1,
       OrganRegionList,
       Opened::Source,
       "Damaged chunks removed: 1",
       {"[unnamed] " + kOrgan + ": region 1"}},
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
        "\"Eight\" (pool item 1) and now plays saved wave 1 \"Stereo\""}},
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
      {"LoopsEndAtTheLastFrameKept",
       Halved(0, 12),
       Nowhere,
       Opened::Source,
       "These waves were cut short; their whole samples were kept:\nWave 0: Looped",
       {}},
      {"InstrumentWithoutHeader",
       StringsHeaderless,
       Nowhere,
       Opened::Source,
       "Damaged chunks mended: 1",
       {"[owner] saved instrument 1 \"Strings\" (no header) stands in the save",
        "[unnamed] " + kStrings + " is missing", "[tables] the save: instrument 1"}},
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

// The source with the first count field of the `nth` chunk `id` set to
// `value`.
Bytes WithCount(const Bytes& source, uint32_t id, size_t nth, uint32_t value) {
  Bytes image = source;
  const damage::Walk walk = damage::WalkImage(source);
  size_t seen = 0;
  for (const damage::Node& node : walk.nodes) {
    if (node.list || node.id != id || seen++ != nth) continue;
    damage::PutLe32(image, node.Data(), value);
  }
  return image;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "- " + line + "\n";
  return text;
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

class ItemJudgement : public testing::TestWithParam<JudgeCase> {};

TEST_P(ItemJudgement, FindsWhatTheSaveLostMovedOrChangedAndWhatTheReportLeftUnnamed) {
  const JudgeCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Bytes saved = Edited(source, c.edit);
  ASSERT_FALSE(saved.empty());
  const std::vector<Range> touched = c.touched(damage::ReadCollection(source));
  const Bytes opened =
      c.opened == Opened::Save                    ? saved
      : c.opened == Opened::OrganAnnouncing4      ? WithCount(source, damage::Tag("insh"), 0, 4)
      : c.opened == Opened::CollectionAnnouncing4 ? WithCount(source, damage::Tag("colh"), 0, 4)
                                                  : source;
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

// ---- Whole waves moved in the pool without its table.

// A damage made by hand: the mutant, the source's bytes it changed and
// those it copied.
struct Damaged {
  Bytes image;
  std::vector<Range> touched;
  std::vector<Range> copied;
};

// The source with a copy of its wave `copy` put in its pool before wave
// `before` (at the pool's end when past the last), the sizes fixed.
Damaged WaveCopied(const Bytes& source, size_t copy, size_t before) {
  const damage::Collection collection = damage::ReadCollection(source);
  const Range copied = collection.waves[copy].range;
  const size_t at =
      before < collection.waves.size() ? collection.waves[before].range.begin : collection.pool.end;
  Damaged damaged{source, {{at, at}}, {copied}};
  damaged.image.insert(damaged.image.begin() + static_cast<std::ptrdiff_t>(at),
                       source.begin() + static_cast<std::ptrdiff_t>(copied.begin),
                       source.begin() + static_cast<std::ptrdiff_t>(copied.end));
  const uint32_t grown = static_cast<uint32_t>(copied.end - copied.begin);
  for (const size_t field : {size_t{4}, collection.pool.begin + 4}) {
    damage::PutLe32(damaged.image, field, damage::Le32(source, field) + grown);
    damaged.touched.push_back({field, field + 4});
  }
  return damaged;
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

// Plain copied before Looped: entry 0 lands on the copy, the other entries
// on nothing, and the rule fills them with Looped, Eight and Stereo.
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
  const std::string regionOf = "[undecided] " + kOrgan + ", region ";
  const std::string kitOf = "[undecided] instrument 2 \"Kit\" (bank 0:0 program 0 drum), region ";
  return {
      {"SaveFollowsTheFilesOwnTable",
       PlainBeforeLooped,
       {0, 1, 2, 3},
       {regionOf + "0 (keys 0-47 velocities 0-127): played wave 0 \"Looped\" (pool item 0) and "
                   "now plays saved wave 0 \"Plain\"",
        "the file's own pool table gives entry 0 \"Plain\" (the wave list at byte 730), the list "
        "its offset lands on; whole waves moved in the pool without its table: the table, as it "
        "was, has entry 0 land on \"Plain\" (the wave list at byte 730) where the source's gave "
        "\"Looped\"; nothing in the file tells which reading is right",
        regionOf + "1 (keys 48-83 velocities 0-127): played wave 1 \"Eight\" (pool item 1) and "
                   "now plays saved wave 1 \"Looped\"",
        "the file's own pool table gives entry 1 \"Looped\" (the wave list at byte 832): its "
        "offset "
        "lands on no wave list, and that wave is the first that no entry claims",
        kitOf + "1"},
       {}},
      {"SaveKeepsTheSourcesReading", PlainBeforeLooped, {1, 2, 3, 4, 0}, {}, {}},
      {"SavePlaysNeitherReadingForTwoEntries",
       PlainBeforeLooped,
       {0, 3, 2, 1},
       {regionOf + "0", regionOf + "2", kitOf + "2"},
       {"[samples] " + kOrgan +
            ", region 1 (keys 48-83 velocities 0-127): played wave 1 "
            "\"Eight\" (pool item 1) and now plays saved wave 1 \"Stereo\"",
        "[samples] instrument 2 \"Kit\" (bank 0:0 program 0 drum), region 1"}},
      {"ADamagedTableIsNoMoveOfWholeWaves",
       TableHeaderOf12,
       {1, 2, 3, 0},
       {},
       {"[samples] " + kOrgan +
        ", region 0 (keys 0-47 velocities 0-127): played wave 0 "
        "\"Looped\" (pool item 0) and now plays saved wave 0 \"Eight\""}},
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

TEST_P(WavesMoved, AreUndecidedOnlyWhereTheSaveFollowsTheFilesOwnTable) {
  const MoveCase& c = GetParam();
  const Bytes source = damage::Ensemble();
  const Damaged mutant = c.damage(source);
  const Bytes saved = SavedWithWaves(mutant.image, c.saved);
  const std::string report = "Pool table offsets mended: 3";
  const std::vector<std::string> lines =
      damage::Judge({source, mutant.image, saved, report, mutant.touched, mutant.copied});
  std::vector<std::string> undecided, faults;
  for (const std::string& line : lines)
    (damage::Undecided(line) ? undecided : faults).push_back(line);
  EXPECT_EQ(undecided.empty(), c.undecided.empty()) << Lines(lines);
  EXPECT_EQ(faults.empty(), c.faults.empty()) << Lines(lines);
  ExpectEachSaid(c.undecided, undecided, lines);
  ExpectEachSaid(c.faults, faults, lines);
}

INSTANTIATE_TEST_SUITE_P(Pools, WavesMoved, testing::ValuesIn(MoveCases()),
                         [](const testing::TestParamInfo<MoveCase>& info) {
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
      {"ARegionCopiedIntoAnotherInstrumentIsNoStranger",
       OrganRegion0,
       RegionListOf(2),
       2,
       Copied(OrganRegion0),
       {}},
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
  const std::string report = "Damaged chunks mended: 1";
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

TEST(DamageJudge, FitsLoopsToTheFramesKept) {
  const std::vector<damage::Loop> loops = {{8, 24}, {30, 4}, {2, 4}};
  EXPECT_EQ(damage::FitLoops(loops, 20), (std::vector<damage::Loop>{{8, 12}, {2, 4}}));
  EXPECT_EQ(damage::FitLoops(loops, 40), loops);
}

}  // namespace
