// Damaged files and the files the document writes: a file that only the
// lenient reader takes opens with a report of what it lost, never has its
// file written over without a Yes, and whatever the document saves (also a
// new collection) loads in every reader.
#include <gtest/gtest.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DlsTestCollections.h"
#include "PeerReaders.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "document/CollectionIntegrity.h"
#include "document/DlsDocument.h"
#include "files/LibraryDelete.h"
#include "hub/TextCrossing.h"
#include "soundformat/dls_images.h"
#include "soundformat/instpatch_probe.h"

namespace {

using dlstest::Bytes;

constexpr u32 kColh = C_FOURCC('c', 'o', 'l', 'h');
constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');
constexpr u32 kLins = C_FOURCC('l', 'i', 'n', 's');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');

class DamagedDocument : public testing::Test {
 protected:
  wxString Path(const std::string& name) const { return ToWx(m_folder.File(name).c_str()); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    dlstest::WriteBytes(m_folder.File(name), bytes);
    return m_folder.File(name);
  }
  // Every region of the mirror plays a wave the pool has.
  void ExpectEveryRegionHasItsWave() {
    const DlsTree* tree = m_document.GetTree();
    ASSERT_NE(tree, nullptr);
    for (size_t i = 0; i < tree->instruments.size(); ++i) {
      for (size_t r = 0; r < tree->instruments[i].regions.size(); ++r) {
        int wave = -1;
        m_document.GetRegionParam(0, static_cast<int>(i), static_cast<int>(r),
                                  DlsDocument::REGION_WAVE, &wave);
        EXPECT_TRUE(wave >= 0 && static_cast<size_t>(wave) < tree->waves.size())
            << "instrument " << i << " region " << r << " on wave " << wave;
      }
    }
  }

  TempFolder m_folder;
  ScriptedPrompts m_prompts;
  ListenerHub m_hub;
  DlsDocument m_document{m_hub, nullptr};
};

// Copies of the sample collection cut short, and what the report says of
// them.
struct CutCase {
  const char* name;
  size_t keep;            // bytes kept; a count past the file's size cuts from its end
  const char* mentioned;  // a text the report holds
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t kFromEnd = size_t{1} << 40;

class DamagedSample : public DamagedDocument, public testing::WithParamInterface<CutCase> {
 protected:
  void SetUp() override {
    const Bytes whole = dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION);
    ASSERT_GT(whole.size(), 60000u);
    const CutCase& c = GetParam();
    const size_t keep = c.keep >= kFromEnd ? whole.size() - (c.keep - kFromEnd) : c.keep;
    m_cut = Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    m_path = Write("cut.dls", m_cut);
  }
  Bytes m_cut;
  std::string m_path;
};

TEST_P(DamagedSample, OpensWithAReportOnceAndSavesOnlyWholeCollections) {
  ASSERT_TRUE(m_document.Open(ToWx(m_path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find(ToWx(m_path.c_str())), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find("is damaged"), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find(GetParam().mentioned), wxNOT_FOUND) << report;
  EXPECT_TRUE(m_document.TakeDamageReport().empty()) << "told once";
  EXPECT_FALSE(m_document.IsModified());
  ExpectEveryRegionHasItsWave();

  // Saving over the damaged file asks; No writes nothing.
  m_prompts.Answer(wxNO);
  EXPECT_FALSE(m_document.Save(ToWx(m_path.c_str()), false));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Melvane Warning");
  EXPECT_NE(m_prompts.Questions()[0].message.Find("damaged"), wxNOT_FOUND);
  EXPECT_EQ(dlstest::ReadBytes(m_path), m_cut);

  // Elsewhere it saves without a question, as a whole collection.
  const std::string copy = m_folder.File("copy.dls");
  EXPECT_TRUE(m_document.Save(ToWx(copy.c_str()), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(ToUtf8(m_document.GetFileName().GetFullPath()), copy);
  EXPECT_EQ(peers::Refusals(copy), "");
  EXPECT_EQ(dlstest::ReadBytes(m_path), m_cut);
}

TEST_P(DamagedSample, AYesReplacesTheDamagedFileWithAWholeCollection) {
  ASSERT_TRUE(m_document.Open(ToWx(m_path.c_str())));
  m_prompts.Answer(wxYES);
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(peers::Refusals(m_path), "");

  // The file is whole now: saving it again asks nothing.
  m_document.SetInfo(DLS_COLLECTION, 2, "edited", 0, -1, -1, -1);
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSample,
                         testing::Values(CutCase{"InsideTheInstruments", 600, "Instruments read:"},
                                         // The third wave keeps its whole frames.
                                         CutCase{"InsideTheWavePool", 50000, "Waves read: 3 of 10"},
                                         CutCase{"LastByte", kFromEnd + 1, "Waves read:"}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                           return info.param.name;
                         });

// Collections built byte by byte, each with one kind of damage that the
// document must leave out before it saves, and the lines its report holds.
namespace images {

using dlstest::chunk;
using dlstest::concat;
using dlstest::cut;
using dlstest::cutInside;
using dlstest::le32;
using dlstest::list;
using dlstest::resized;
using dlstest::text;

Bytes Name(const std::string& name) {
  return list("INFO", {chunk("INAM", text(name + std::string(1, '\0')))});
}

// PCM, mono, 22050 Hz, 16 bits.
Bytes Format(u32 declared = 16) {
  return concat(
      {text("fmt "), le32({declared}), {1, 0, 1, 0}, le32({22050, 44100}), {2, 0, 16, 0}});
}

Bytes Samples() { return chunk("data", Bytes(40, 7)); }

Bytes Wave(const std::string& name, std::initializer_list<Bytes> chunks) {
  return list("wave", {concat(chunks), Name(name)});
}

// A region whose header holds `headerSize` bytes (12 is the whole header).
Bytes Region(u32 wave, u16 low, u16 high, size_t headerSize = 12) {
  Bytes header = {static_cast<u8>(low), 0, static_cast<u8>(high), 0, 0, 0, 127, 0, 0, 0, 0, 0};
  header.resize(headerSize, 0);
  return list("rgn ",
              {chunk("rgnh", header), chunk("wlnk", concat({{0, 0, 0, 0}, le32({1, wave})}))});
}

// "Piano" with two regions.
Bytes PianoOf(const Bytes& low, const Bytes& high) {
  return list("ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {low, high}), Name("Piano")});
}

// "Piano": keys 0-63 on wave 0, 64-127 on wave 1.
Bytes Piano() { return PianoOf(Region(0, 0, 63), Region(1, 64, 127)); }

Bytes Header(u32 instruments) { return chunk("colh", le32({instruments})); }

// A pool table holding the offsets given, its count giving `count`.
Bytes PoolTableCounting(const std::vector<u32>& offsets, u32 count) {
  Bytes table = le32({8, count});
  for (const u32 offset : offsets) dlstest::appendLE(table, offset);
  return chunk("ptbl", table);
}

// The pool table of a pool that holds the entries in their order.
Bytes PoolTable(std::initializer_list<Bytes> entries) {
  std::vector<u32> offsets;
  u32 offset = 0;
  for (const Bytes& entry : entries) {
    offsets.push_back(offset);
    offset += static_cast<u32>(entry.size());
  }
  return PoolTableCounting(offsets, static_cast<u32>(offsets.size()));
}

Bytes Collection(const Bytes& header, const Bytes& instruments, const Bytes& table,
                 const Bytes& pool, const Bytes& info = Name("Damaged")) {
  return dlstest::riff("DLS ", {header, instruments, table, pool, info});
}

// A whole collection but for the part given.
Bytes WithInstruments(const Bytes& instruments, u32 announced = 1) {
  const Bytes w0 = Wave("W0", {Format(), Samples()});
  const Bytes w1 = Wave("W1", {Format(), Samples()});
  return Collection(Header(announced), instruments, PoolTable({w0, w1}), list("wvpl", {w0, w1}));
}

Bytes WithWaves(const Bytes& w0, const Bytes& w1) {
  return Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}),
                    list("wvpl", {w0, w1}));
}

constexpr char kWlnk[] = "wlnk";
const Bytes kNoId = text("\x01\x02\x03\x04");

// "Piano" whose last region claims `more` bytes past its region list.
Bytes PianoWithLastRegionSized(u32 more) {
  const Bytes last = Region(1, 64, 127);
  return list(
      "ins ",
      {chunk("insh", le32({2, 0, 0})),
       list("lrgn", {Region(0, 0, 63), resized(last, static_cast<u32>(last.size()) - 8 + more)}),
       Name("Piano")});
}

// "Piano" whose first region's wave link declares `declared` bytes.
Bytes PianoWithFirstLinkSized(u32 declared) {
  const Bytes first = Region(0, 0, 63);
  const auto link = std::search(first.begin(), first.end(), kWlnk, kWlnk + 4);
  Bytes damaged = first;
  const Bytes linkResized = resized(Bytes(link, first.end()), declared);
  std::copy(linkResized.begin(), linkResized.end(), damaged.begin() + (link - first.begin()));
  return list("ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {damaged, Region(1, 64, 127)}),
                       Name("Piano")});
}

// An articulation chunk counting `count` connection blocks and holding
// `held` of them (LFO frequency, scale 100).
Bytes Articulation(const char* id, u32 count, u32 held) {
  Bytes data = le32({8, count});
  for (u32 i = 0; i < held; ++i) data = concat({data, {0, 0, 0, 0, 4, 1, 0, 0}, le32({100})});
  return chunk(id, data);
}

// "Piano" with an articulation list beside its regions.
Bytes ArticulatedPiano(const Bytes& articulations) {
  return list("ins ",
              {chunk("insh", le32({2, 0, 0})), list("lrgn", {Region(0, 0, 63), Region(1, 64, 127)}),
               articulations, Name("Piano")});
}

// A wave sample chunk: unity note 60, `loops` counted, then `extra` bytes.
Bytes SampleChunk(u32 loops, const Bytes& extra) {
  return chunk("wsmp", concat({le32({20}), {60, 0, 0, 0}, le32({0, 0, loops}), extra}));
}

// PCM with the given fields.
Bytes FormatOf(u16 channels, u32 rate, u16 align, u16 bits, u32 average) {
  return chunk("fmt ", concat({dlstest::le16({1, channels}), le32({rate, average}),
                               dlstest::le16({align, bits})}));
}

// A region of the list type given, on `wave`, whose header gives the key
// and velocity ranges (key low, key high, velocity low, velocity high).
Bytes RegionOf(const char* type, u32 wave, std::initializer_list<u16> ranges) {
  return list(type, {chunk("rgnh", concat({dlstest::le16(ranges), le32({0})})),
                     chunk("wlnk", concat({{0, 0, 0, 0}, le32({1, wave})}))});
}

// A level 2 articulation whose header size is `headerSize` and that holds
// `blocks` connection blocks after 8 bytes of header, all counted.
Bytes ArticulationSized(u32 headerSize, u32 blocks) {
  Bytes data = le32({headerSize, blocks});
  for (u32 i = 0; i < blocks; ++i) data = concat({data, {0, 0, 0, 0, 4, 1, 0, 0}, le32({100})});
  return chunk("art2", data);
}

// A format of 16 bytes with the tag and sample size given: mono, 22050 Hz.
Bytes FormatTagged(u16 tag, u16 bits) {
  return chunk("fmt ",
               concat({dlstest::le16({tag, 1}), le32({22050, 44100}), dlstest::le16({2, bits})}));
}

}  // namespace images

struct DamageCase {
  const char* name;
  Bytes image;
  std::vector<std::string> reported;  // whole lines of the report
  std::string links;                  // the saved regions as libinstpatch sees them
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const std::string kBothLinks = "Piano keys=0-63 -> W0\nPiano keys=64-127 -> W1\n";

std::vector<DamageCase> DamageCases() {
  using namespace images;
  const Bytes w0 = Wave("W0", {Format(), Samples()});
  const Bytes w1 = Wave("W1", {Format(), Samples()});
  const Bytes samplesLost = Wave("W0", {Format()});
  const Bytes stranger = list("INFO", {chunk("INAM", text("x"))});
  const Bytes lfo = Articulation("art2", 1, 1);
  // The offsets of the two waves in a pool that holds W1 before W0.
  const std::vector<u32> reversedAt = {static_cast<u32>(w1.size()), 0};
  const Bytes reversedTable = PoolTableCounting(reversedAt, 2);
  return {
      // What spessasynth refuses: anything among the instruments but an
      // instrument, and an instrument without its region list. The reader
      // passes over what cannot stand among the instruments, and the report
      // counts it.
      {"ArticulationLeftAmongTheInstruments",
       WithInstruments(list("lins", {Piano(), lfo})),
       {"Instruments read: 1 of 1", "Damaged chunks removed: 1"},
       kBothLinks},
      {"ArticulationListBeforeTheInstruments",
       WithInstruments(list("lins", {list("lart", {Articulation("art1", 1, 1)}), Piano()})),
       {"Instruments read: 1 of 1", "Damaged chunks removed: 1"},
       kBothLinks},
      {"InstrumentWithoutItsRegionList",
       WithInstruments(
           list("lins", {list("ins ", {chunk("insh", le32({1, 0, 1})), Name("Bare")}), Piano()}),
           2),
       {"Instruments read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // What libinstpatch refuses: chunks whose size disagrees with their
      // own count, and formats no reader plays.
      {"WaveSampleOneByteLong",
       WithWaves(Wave("W0", {Format(), SampleChunk(0, {0}), Samples()}), w1),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // A loop past the 20 frames of the wave it plays ends at the last
      // frame, or goes when it starts past it: each "wsmp" changed is
      // mended, the wave's and a region's alike.
      {"WaveLoopPastItsFrames",
       WithWaves(Wave("W0", {Format(), SampleChunk(1, le32({16, 0, 8, 34})), Samples()}), w1),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      {"RegionLoopStartingPastItsWave",
       WithInstruments(list(
           "lins", {PianoOf(list("rgn ", {chunk("rgnh", {0, 0, 63, 0, 0, 0, 127, 0, 0, 0, 0, 0}),
                                          SampleChunk(1, le32({16, 0, 0xFFFFFFFF, 24})),
                                          chunk("wlnk", le32({0, 1, 0}))}),
                            Region(1, 64, 127))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      {"WaveSampleTooShortForItsFields",
       WithWaves(w0, Wave("W1", {Format(), chunk("wsmp", Bytes(12, 0)), Samples()})),
       {"Waves read: 2 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      {"ArticulationCountingMoreThanItHolds",
       WithInstruments(
           list("lins", {ArticulatedPiano(list("lart", {Articulation("art1", 3, 1)}))})),
       {"Damaged chunks mended: 1"},
       kBothLinks},
      {"ArticulationHoldingMoreThanItCounts",
       WithInstruments(
           list("lins", {ArticulatedPiano(list("lar2", {Articulation("art2", 1, 2)}))})),
       {"Damaged chunks mended: 1"},
       kBothLinks},
      // A header size out of step with the blocks the chunk's size fits.
      {"ArticulationHeaderSizeOutOfStepWithItsBlocks",
       WithInstruments(list("lins", {ArticulatedPiano(list("lar2", {ArticulationSized(12, 7)}))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      // Format headers no real wave has: one wave goes, not the file.
      {"FormatTagZero",
       WithWaves(Wave("W0", {FormatTagged(0, 16), Samples()}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "These regions used waves that could not be read and were removed:", "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      {"FloatFormatOfSixteenBits",
       WithWaves(w0, Wave("W1", {FormatTagged(3, 16), Samples()})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1",
        "These regions used waves that could not be read and were removed:", "Piano: Region 1"},
       "Piano keys=0-63 -> W0\n"},
      {"AdpcmFormatWithoutItsFields",
       WithWaves(Wave("W0", {FormatTagged(2, 4), Samples()}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      // Lists of a region list that are no regions: one holding a region's
      // chunks is read as the region it was, anything else goes.
      {"OnlyRegionTypeDamaged",
       WithInstruments(list(
           "lins",
           {list("ins ", {chunk("insh", le32({1, 0, 0})),
                          list("lrgn", {RegionOf("zgn ", 0, {0, 63, 0, 127})}), Name("Piano")})})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks mended: 1"},
       "Piano keys=0-63 -> W0\n"},
      {"RegionTypeDamaged",
       WithInstruments(
           list("lins", {PianoOf(Region(0, 0, 63), RegionOf("r\x01n ", 1, {64, 127, 0, 127}))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      {"LevelTwoRegionTypeDamaged",
       WithInstruments(list("lins", {PianoOf(RegionOf("rgn2", 0, {0, 63, 0, 127}),
                                             RegionOf("rgX2", 1, {64, 127, 0, 127}))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      {"ArticulationListAmongTheRegions",
       WithInstruments(list(
           "lins",
           {list("ins ", {chunk("insh", le32({2, 0, 0})),
                          list("lrgn", {Region(0, 0, 63), list("lar2", {ArticulationSized(8, 1)}),
                                        Region(1, 64, 127)}),
                          Name("Piano")})})),
       {"Instruments read: 1 of 1", "Damaged chunks removed: 1"},
       kBothLinks},
      // The collection's own tables: a pool table header out of step with
      // its offsets, a table or header missing, and the type of the
      // instrument list or pool damaged.
      {"PoolTableHeaderSizeOutOfStep",
       Collection(Header(1), list("lins", {Piano()}),
                  chunk("ptbl", le32({12, 2, 0, static_cast<u32>(w0.size())})),
                  list("wvpl", {w0, w1})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      {"NoPoolTable",
       Collection(Header(1), list("lins", {Piano()}), Bytes(), list("wvpl", {w0, w1})),
       {"Waves read: 2 (the pool table that gives their number could not be read)"},
       kBothLinks},
      {"NoCollectionHeader",
       Collection(Bytes(), list("lins", {Piano()}), PoolTable({w0, w1}), list("wvpl", {w0, w1})),
       {"Instruments read: 1 (the collection header that gives their number could not be read)"},
       kBothLinks},
      {"InstrumentListTypeDamaged",
       Collection(Header(1), list("lmns", {Piano()}), PoolTable({w0, w1}), list("wvpl", {w0, w1})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      {"PoolTypeDamaged",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}), list("wvqk", {w0, w1})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // Ranges past 127 or upside down.
      {"VelocityRangeFrom4096",
       WithInstruments(
           list("lins", {PianoOf(RegionOf("rgn ", 0, {0, 63, 4096, 127}), Region(1, 64, 127))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      {"KeyRangeUpsideDown",
       WithInstruments(
           list("lins", {PianoOf(Region(0, 0, 63), RegionOf("rgn ", 1, {127, 64, 0, 127}))})),
       {"Instruments read: 1 of 1", "Damaged chunks mended: 1"},
       kBothLinks},
      // Only the first pool and instrument list are the collection's.
      {"SecondWavePool",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}),
                  concat({list("wvpl", {w0, w1}),
                          list("wvpl", {Wave("W9", {FormatTagged(0, 16), Samples()})})})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      {"SecondInstrumentList",
       Collection(Header(1), concat({list("lins", {Piano()}), list("lins", {Piano()})}),
                  PoolTable({w0, w1}), list("wvpl", {w0, w1})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks removed: 1",
        "These instruments stood outside the collection's instrument list and were left "
        "out:\nPiano"},
       kBothLinks},
      // Appended at the form's end, the form's size fixed.
      {"InstrumentAfterThePool",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}), list("wvpl", {w0, w1}),
                  list("ins ", {chunk("insh", le32({0, 0, 1})), list("lrgn", {})})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks removed: 1",
        "These instruments stood outside the collection's instrument list and were left "
        "out:\nInstrument"},
       kBothLinks},
      {"FormatWithoutChannels",
       WithWaves(Wave("W0", {FormatOf(0, 22050, 2, 16, 44100), Samples()}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      {"FormatWithTwelveBitSamples",
       WithWaves(w0, Wave("W1", {FormatOf(1, 22050, 2, 12, 44100), Samples()})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1",
        "Piano: Region 1"},
       "Piano keys=0-63 -> W0\n"},
      // 22050 Hz with its top bit flipped: the average bytes a second tell
      // the rate.
      {"SampleRateOfTwoBillionHertz",
       WithWaves(Wave("W0", {FormatOf(1, 2147505698u, 2, 16, 44100), Samples()}), w1),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // Only the alignment disagrees with the other fields: it is derived
      // from them.
      {"FormatWithAWrongBlockAlignment",
       WithWaves(w0, Wave("W1", {FormatOf(1, 22050, 3, 16, 44100), Samples()})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // Alignment and average rate agree on 24-bit samples, the sample size
      // says 16: which one is damaged cannot be told.
      {"FormatWhoseAlignmentDisagreesWithItsSampleSize",
       WithWaves(w0, Wave("W1", {FormatOf(1, 22050, 3, 16, 66150), Samples()})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1"},
       "Piano keys=0-63 -> W0\n"},
      // What spessasynth and libinstpatch refuse: a mono wave whose channel
      // count was damaged.
      {"WaveWithTwoThousandChannels",
       WithWaves(w0, Wave("W1", {FormatOf(2049, 22050, 2, 16, 44100), Samples()})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1",
        "These regions used waves that could not be read and were removed:", "Piano: Region 1"},
       "Piano keys=0-63 -> W0\n"},
      {"SamplesWithoutBytes",
       WithWaves(Wave("W0", {Format(), chunk("data", {})}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0"},
       "Piano keys=64-127 -> W1\n"},
      {"SamplesShorterThanAFrame",
       WithWaves(w0, Wave("W1", {Format(), chunk("data", {7})})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1"},
       "Piano keys=0-63 -> W0\n"},
      {"SamplesNotAWholeNumberOfFrames",
       WithWaves(w0, Wave("W1", {Format(), chunk("data", Bytes(41, 7))})),
       {"Waves read: 2 of 2",
        "These waves were cut short; their whole samples were kept:\nWave 1: W1"},
       kBothLinks},
      // The wave cut short is told by its place in the saved pool.
      {"WaveCutShortAfterARemovedOne",
       WithWaves(samplesLost, Wave("W1", {Format(), chunk("data", Bytes(41, 7))})),
       {"Waves read: 1 of 2",
        "These waves could not be played and were removed:"
        "\nWave 0: W0",
        "These waves were cut short; their whole samples were kept:\nWave 0: W1"},
       "Piano keys=64-127 -> W1\n"},
      {"UnnamedWaveRemoved",
       WithWaves(w0, list("wave", {Format(), chunk("data", {})})),
       {"These waves could not be played and were removed:"
        "\nWave 1"},
       "Piano keys=0-63 -> W0\n"},
      // What spessasynth refuses: an instrument without header, saved as a
      // shell without name or region.
      {"InstrumentWithoutItsHeader",
       WithInstruments(
           list("lins", {Piano(), list("ins ", {list("lrgn", {Region(0, 0, 127)}), Name("Bare")})}),
           2),
       {"Instruments read: 1 of 2", "These instruments had no header and were removed:\nBare"},
       kBothLinks},
      {"UnnamedInstrumentWithAHeaderTooShort",
       WithInstruments(list("lins", {list("ins ", {chunk("insh", le32({1, 0})),
                                                   list("lrgn", {Region(1, 0, 127)})}),
                                     Piano()}),
                       2),
       {"Instruments read: 1 of 2",
        "These instruments had no header and were removed:\nInstrument 0"},
       kBothLinks},
      // What libinstpatch refuses: fixed headers of another size.
      {"RegionHeaderOneByteLong",
       WithInstruments(list("lins", {PianoOf(Region(0, 0, 63, 13), Region(1, 64, 127))})),
       {"Damaged chunks mended: 1"},
       kBothLinks},
      {"RegionHeaderPastItsLayer",
       WithInstruments(list("lins", {PianoOf(Region(0, 0, 63), Region(1, 64, 127, 20))})),
       {"Damaged chunks mended: 1"},
       kBothLinks},
      {"RegionHeaderTooShort",
       WithInstruments(list("lins", {PianoOf(Region(0, 0, 63), Region(1, 64, 127, 10))})),
       {"These regions were damaged and were removed:\nPiano: Region 1"},
       "Piano keys=0-63 -> W0\n"},
      {"InstrumentHeaderTooLong",
       WithInstruments(list(
           "lins",
           {list("ins ", {chunk("insh", le32({2, 0, 0, 0})),
                          list("lrgn", {Region(0, 0, 63), Region(1, 64, 127)}), Name("Piano")})})),
       {"Damaged chunks mended: 1"},
       kBothLinks},
      // The text list left empty goes too: spessasynth never finishes
      // reading an instrument with one. The reader passes over a chunk whose
      // id is no code.
      {"InstrumentWhoseOnlyTextIsUnreadable",
       WithInstruments(
           list("lins",
                {Piano(), list("ins ", {chunk("insh", le32({0, 0, 1})), list("lrgn", {}),
                                        list("INFO", {chunk("\x01\x02\x03\x04", text("x"))})})}),
           2),
       {"Instruments read: 2 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      {"ChunkWithoutIdInInstruments",
       WithInstruments(list("lins", {Piano(), chunk("\x01\x02\x03\x04", text("junk"))})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      // Printable is not enough: libinstpatch takes letters and digits only,
      // spaces at the end. The chunk whose id is no code the reader passes
      // over, the printable one the mending removes; the report counts both.
      {"ChunksWithoutIdInInfo",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}), list("wvpl", {w0, w1}),
                  list("INFO", {chunk("INAM", text("Kit")), chunk("a~c}", text("tilde")),
                                chunk("\x7f\x00\x01 ", text("nul"))})),
       {"Damaged chunks removed: 2"},
       kBothLinks},
      {"InstrumentInAListWithoutType",
       WithInstruments(list("lins", {Piano(), list("\x00ns ", {Piano()})}), 2),
       {"Instruments read: 1 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      {"WaveWithoutSamples",
       WithWaves(samplesLost, w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      // The format's size field cut to 4 leaves a format no reader can use:
      // a damaged wave, not a compressed one.
      {"FormatCutShort",
       WithWaves(w0, Wave("W1", {Format(4), Samples()})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 1: W1",
        "Piano: Region 1"},
       "Piano keys=0-63 -> W0\n"},
      {"FormatSwallowingTheSamples",
       WithWaves(Wave("W0", {Format(16 + 48), Samples()}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      // Its type is no id, yet the wave after it stays under its links.
      {"WaveWhoseTypeIsNoId",
       WithWaves(list("\x01ave", {Format(), Samples(), Name("W0")}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:", "Wave 0: W0",
        "These regions used waves that could not be read and were removed:", "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      {"PoolEntryThatIsNoWave",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({stranger, w0, w1}),
                  list("wvpl", {stranger, w0, w1})),
       {"Waves read: 2 of 3", "These waves could not be played and were removed:", "Wave 0",
        "Piano: Region 0"},
       // The link to the second entry moved down with its wave.
       "Piano keys=64-127 -> W0\n"},
      // A wave whose LIST header is damaged reads as a chunk of the pool:
      // the wave is lost, and the wave after it keeps its place under its
      // links.
      {"PoolHoldingAChunk",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}),
                  list("wvpl", {concat({text("LtST"), Bytes(w0.begin() + 4, w0.end())}), w1})),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:\nWave 0",
        "These regions used waves that could not be read and were removed:", "Piano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      {"PoolLeftEmpty",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({}), list("wvpl", {})),
       {"Instruments read: 1 of 1", "Waves read: 0 of 0", "Piano: Region 0, 1"},
       ""},
      // The pool list reads on to the waves its table gives.
      {"PoolListTooShortForItsType",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}),
                  concat({text("LIST"), le32({2}), text("wvpl"), w0, w1})),
       {"Waves read: 2 of 2"},
       kBothLinks},
      // The wave keeps its whole frames; its name, after its samples, is
      // lost.
      {"CutInsideTheSecondWave",
       cutInside(WithWaves(w0, w1), "data", 1, 20),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2",
        "These waves were cut short; their whole samples were kept:\nWave 1"},
       "Piano keys=0-63 -> W0\nPiano keys=64-127 -> \n"},
      // The pool table stands after the instruments: the links cannot be
      // told from lost waves, but a link cut short is damage. The name after
      // the regions is lost too.
      {"CutInsideTheRegions",
       cutInside(WithWaves(w0, w1), "wlnk", 1, 6),
       {"Instruments read: 1 of 1",
        "Waves read: 0 (the pool table that gives their number could not be read)",
        "These regions were damaged and were removed:", "Instrument: Region 1",
        "These regions used waves that could not be read and were removed:",
        "Instrument: Region 0"},
       ""},
      {"CutBetweenTheRegions",
       cutInside(WithWaves(w0, w1), "rgn ", 1, 0),
       {"Instruments read: 1 of 1",
        "These instruments hold fewer regions than they announce; the others could not be read:",
        "Instrument: 1 of 2 regions read", "Instrument: Region 0"},
       ""},
      {"CutByItsLastPadByte",
       cut(Collection(Header(1), list("lins", {Piano()}), PoolTable({w0, w1}),
                      list("wvpl", {w0, w1}), list("INFO", {chunk("INAM", text("Odd"))})),
           1),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2"},
       kBothLinks},
      // The region that runs past its list ends there, whole; the
      // instrument's name after its regions stays its own.
      {"RegionRunningPastItsList",
       WithInstruments(list("lins", {PianoWithLastRegionSized(1)})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2"},
       kBothLinks},
      // The link's fields end where its region does: it is read at their
      // size.
      {"WaveLinkRunningPastItsRegion",
       WithInstruments(list("lins", {PianoWithFirstLinkSized(0x40)})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // The wave ends where the next one stands, whole.
      {"WaveRunningPastThePool",
       WithWaves(resized(w0, 1000), w1),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2"},
       kBothLinks},
      // The header's size runs past the file: the items after its fields
      // stand in the collection to its end, and it is read at their size.
      {"HeaderSizeDamaged",
       Collection(concat({text("colh"), le32({0x10000000}), le32({1})}), list("lins", {Piano()}),
                  PoolTable({w0, w1}), list("wvpl", {w0, w1})),
       {"Instruments read: 1 of 1", "Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      // Files that read whole, but whose header or pool table counts other
      // than the instruments or waves they hold: fewer is mended, and the
      // report gives the count read beside the file's own; more may mean
      // some were lost.
      {"HeaderCountingFewerInstruments",
       WithInstruments(list("lins", {Piano()}), 0),
       {"Instruments read: 1 (the collection header gives their number as 0)",
        "Damaged chunks mended: 1"},
       kBothLinks},
      // A pool holding its two waves the other way round, its table before
      // it: a stale table left before it, its id, count or size damaged.
      // The table is found by its entries, which land on the waves.
      {"StalePoolTableBeforeTheRightOne",
       Collection(Header(1), list("lins", {Piano()}),
                  concat({PoolTable({w1, w0}), PoolTableCounting(reversedAt, 2)}),
                  list("wvpl", {w1, w0})),
       {"Waves read: 2 of 2", "Damaged chunks removed: 1"},
       kBothLinks},
      {"PoolTableIdWithABitFlipped",
       Collection(Header(1), list("lins", {Piano()}),
                  concat({text("ptbm"), Bytes(reversedTable.begin() + 4, reversedTable.end())}),
                  list("wvpl", {w1, w0})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      {"PoolTableCountingOneWaveTooMany",
       Collection(Header(1), list("lins", {Piano()}), PoolTableCounting(reversedAt, 3),
                  list("wvpl", {w1, w0})),
       {"Waves read: 2 of 3", "Damaged chunks mended: 1"},
       kBothLinks},
      {"PoolTableSizeFourBytesShort",
       Collection(Header(1), list("lins", {Piano()}),
                  resized(reversedTable, static_cast<u32>(reversedTable.size()) - 8 - 4),
                  list("wvpl", {w1, w0})),
       {"Waves read: 2 of 2", "Damaged chunks mended: 1"},
       kBothLinks},
      {"PoolTableCountingFewerWaves",
       Collection(Header(1), list("lins", {Piano()}), PoolTable({w0}), list("wvpl", {w0, w1})),
       {"Waves read: 2 (the pool table gives their number as 1)"},
       kBothLinks},
      {"HeaderCountingMoreInstruments",
       WithInstruments(list("lins", {Piano()}), 2),
       {"Instruments read: 1 of 2"},
       kBothLinks},
      // A list of the pool whose type was damaged is a wave that could not
      // be played: it is named once, as removed, and no wave is unread.
      {"WaveTypeDamaged",
       WithWaves(list("wXve", {Format(), Samples(), Name("W0")}), w1),
       {"Waves read: 1 of 2", "These waves could not be played and were removed:\nWave 0: W0",
        "These regions used waves that could not be read and were removed:\nPiano: Region 0"},
       "Piano keys=64-127 -> W1\n"},
      // A short "data" before the wave's own: the wave's loop (frames 5 to
      // 20) fits only its own 20 frames, which are kept.
      {"SamplesTwice",
       WithWaves(Wave("W0", {Format(), SampleChunk(1, le32({16, 0, 5, 15})),
                             chunk("data", Bytes(20, 1)), Samples()}),
                 w1),
       {"Damaged chunks removed: 1",
        "These waves held a chunk twice; the copy that fits the wave was kept:\nWave 0: W0"},
       kBothLinks},
      // A format no real wave has before the wave's own.
      {"FormatTwice",
       WithWaves(w0, Wave("W1", {FormatTagged(0, 16), Format(), Samples()})),
       {"Damaged chunks removed: 1",
        "These waves held a chunk twice; the copy that fits the wave was kept:\nWave 1: W1"},
       kBothLinks},
      // A header too short for its count takes none: it goes, and the saved
      // file gets a new one.
      {"HeaderTooShortForItsCount",
       Collection(chunk("colh", {1, 0}), list("lins", {Piano()}), PoolTable({w0, w1}),
                  list("wvpl", {w0, w1})),
       {"Instruments read: 1 (the collection header that gives their number could not be read)",
        "Damaged chunks removed: 1"},
       kBothLinks},
  };
}

class DamagedCollection : public DamagedDocument, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedCollection, SavedAfterAYesLoadsInEveryReaderAndTheReportTellsWhatWent) {
  const DamageCase& c = GetParam();
  const std::string path = Write("damaged.dls", c.image);

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  const wxString report = m_document.TakeDamageReport();
  for (const std::string& line : c.reported) {
    EXPECT_NE(report.Find("\n" + ToWx(line.c_str()) + "\n"), wxNOT_FOUND) << line << "\n" << report;
  }
  ExpectEveryRegionHasItsWave();

  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));
  ASSERT_EQ(m_prompts.Questions().size(), 1u) << "the damaged file's question";
  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes saved = dlstest::ReadBytes(path);
  EXPECT_EQ(probe::RegionLinks(probe::Run(saved.data(), static_cast<u32>(saved.size()))), c.links);
}

INSTANTIATE_TEST_SUITE_P(Images, DamagedCollection, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           return info.param.name;
                         });

TEST_F(DamagedDocument, RegionsOnWavesThePoolLacksAreRemovedAndListed) {
  dlstest::CollectionBuilder builder;
  builder.AddWave(10);
  builder.AddWave(10);
  cDlsList* piano = builder.AddInstrument(0, 0);
  cDls_SetListInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Piano");
  builder.AddRegion(piano, 0, 0, 59);
  builder.AddRegion(piano, 7, 60, 99);
  builder.AddRegion(piano, 1, 100, 127);
  builder.AddRegion(piano, 2, 100, 127);
  const std::string path = Write("links.dls", builder.Image());

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("Piano: Region 1, 3"), wxNOT_FOUND) << report;
  ASSERT_EQ(m_document.GetTree()->instruments.size(), 1u);
  EXPECT_EQ(m_document.GetTree()->instruments[0].regions.size(), 2u);
  ExpectEveryRegionHasItsWave();
}

// A header announcing fewer regions than the instrument holds loses none of
// them, and is no instrument that holds fewer than it announces: the file
// reads whole, yet its header is mended and the report says so.
TEST_F(DamagedDocument, AHeaderAnnouncingFewerRegionsThanHeldLosesNone) {
  using namespace images;
  const Bytes piano =
      list("ins ", {chunk("insh", le32({1, 0, 0})),
                    list("lrgn", {Region(0, 0, 63), Region(1, 64, 127)}), Name("Piano")});
  const std::string path = Write("announcing.dls", WithInstruments(list("lins", {piano})));

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("\nDamaged chunks mended: 1\n"), wxNOT_FOUND) << report;
  EXPECT_EQ(report.Find("regions read"), wxNOT_FOUND) << report;
  ASSERT_EQ(m_document.GetTree()->instruments.size(), 1u);
  EXPECT_EQ(m_document.GetTree()->instruments[0].regions.size(), 2u);
  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));
  const Bytes saved = dlstest::ReadBytes(path);
  EXPECT_EQ(probe::RegionLinks(probe::Run(saved.data(), static_cast<u32>(saved.size()))),
            kBothLinks);
}

// The first sample byte of the wave each region of the first instrument
// plays in a saved file; -1 for a region without wave.
std::vector<int> PlayedSamples(const Bytes& image) {
  LibraryPtr<cDlsRoot> read(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  std::vector<int> played;
  for (s32 r = 0; cDlsList* region = cDls_GetRegionList(read.get(), 0, r); ++r) {
    u32 wave = 0;
    u8* data = nullptr;
    u32 size = 0;
    cDlsList* list = cDlsRgn_GetWaveIndex(region, &wave)
                         ? cDls_GetWaveList(read.get(), static_cast<s32>(wave))
                         : nullptr;
    played.push_back(list != nullptr && cDlsWav_GetData(list, &data, &size) && size != 0 ? data[0]
                                                                                         : -1);
  }
  return played;
}

// After a wave is removed, every region left plays the samples it played
// before: none is moved onto another wave.
TEST_F(DamagedDocument, RegionsLeftAfterAWaveIsRemovedPlayTheirOwnSamples) {
  using namespace images;
  const Bytes instrument = list(
      "ins ",
      {chunk("insh", le32({4, 0, 0})),
       list("lrgn", {Region(0, 0, 31), Region(1, 32, 63), Region(2, 64, 95), Region(0, 96, 127)}),
       Name("Piano")});
  const Bytes w0 = Wave("W0", {Format(), chunk("data", Bytes(40, 10))});
  const Bytes w1 = Wave("W1", {FormatOf(2049, 22050, 2, 16, 44100), chunk("data", Bytes(40, 11))});
  const Bytes w2 = Wave("W2", {Format(), chunk("data", Bytes(40, 12))});
  const std::string path =
      Write("three.dls", Collection(Header(1), list("lins", {instrument}), PoolTable({w0, w1, w2}),
                                    list("wvpl", {w0, w1, w2})));

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));

  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes saved = dlstest::ReadBytes(path);
  EXPECT_EQ(PlayedSamples(saved), (std::vector<int>{10, 12, 10}));
  EXPECT_EQ(probe::RegionLinks(probe::Run(saved.data(), static_cast<u32>(saved.size()))),
            "Piano keys=0-31 -> W0\nPiano keys=64-95 -> W2\nPiano keys=96-127 -> W0\n");
}

// A pool of 14 waves whose first list's type was damaged: the pool held 14
// entries, as the table announces; one could not be played, none is unread.
TEST_F(DamagedDocument, AWaveOfDamagedTypeIsRemovedNotUnread) {
  using namespace images;
  std::vector<Bytes> waves;
  for (int w = 0; w < 14; ++w)
    waves.push_back(Wave("W" + std::to_string(w), {Format(), Samples()}));
  waves[0] = list("wXve", {Format(), Samples(), Name("W0")});
  Bytes pool = dlstest::text("wvpl");
  Bytes table = le32({8, 14});
  u32 offset = 0;
  for (const Bytes& wave : waves) {
    pool = concat({pool, wave});
    dlstest::appendLE(table, offset);
    offset += static_cast<u32>(wave.size());
  }
  const Bytes wvpl = concat({text("LIST"), le32({static_cast<u32>(pool.size())}), pool});
  const std::string path = Write(
      "fourteen.dls", Collection(Header(1), list("lins", {Piano()}), chunk("ptbl", table), wvpl));

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  const wxString report = m_document.TakeDamageReport();

  EXPECT_NE(report.Find("\nWaves read: 13 of 14\n"), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find("These waves could not be played and were removed:\nWave 0: W0\n\n"),
            wxNOT_FOUND)
      << report;
  EXPECT_EQ(report.Find("could not be read:"), wxNOT_FOUND) << report;
  EXPECT_EQ(m_document.GetTree()->waves.size(), 13u);
}

// A 1000-byte "data" before a wave's own 24,000 bytes, sizes and table
// right: the wave's loop (7955 + 4045 frames) fits only its own samples,
// which the save keeps, loop and all; the report names the wave.
TEST_F(DamagedDocument, TheSaveKeepsTheSamplesThatFitTheWave) {
  using namespace images;
  const Bytes bell = Wave("Bell", {Format(), SampleChunk(1, le32({16, 0, 7955, 4045})),
                                   chunk("data", Bytes(1000, 1)), chunk("data", Bytes(24000, 2))});
  const Bytes w1 = Wave("W1", {Format(), Samples()});
  const std::string path = Write("bell.dls", WithWaves(bell, w1));

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("\n\nThese waves held a chunk twice; the copy that fits the wave was "
                        "kept:\nWave 0: Bell\n\n"),
            wxNOT_FOUND)
      << report;
  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));

  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes saved = dlstest::ReadBytes(path);
  EXPECT_EQ(PlayedSamples(saved), (std::vector<int>{2, 7}));
  LibraryPtr<cDlsRoot> read(cDlsDec(saved.data(), static_cast<u32>(saved.size()), 0, nullptr));
  cDlsList* wave = cDls_GetWaveList(read.get(), 0);
  u8* data = nullptr;
  u32 size = 0;
  u32 start = 0;
  u32 length = 0;
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(size, 24000u);
  ASSERT_TRUE(cDlsWav_GetLoopStart(wave, &start));
  ASSERT_TRUE(cDlsWav_GetLoopLenght(wave, &length));
  EXPECT_EQ(start + length, 12000u);
}

// Each section of the report lists its first items, then a count of the
// rest.
struct SectionCase {
  const char* name;
  // Adds item `n`, named `name`, to the section; gives its line.
  std::string (*add)(CollectionDamage& damage, u32 n, const std::string& name);
  const char* heading;
  const char* more;  // the last line, for 2 items past the listed ones
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

const SectionCase kSectionCases[] = {
    {"RemovedWaves",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.unplayableWaves.push_back({n, ToWx(name.c_str())});
       return "Wave " + std::to_string(n) + ": " + name;
     },
     "These waves could not be played and were removed:", "and 2 more waves"},
    {"ShortenedWaves",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.shortenedWaves.push_back({n, ToWx(name.c_str())});
       return "Wave " + std::to_string(n) + ": " + name;
     },
     "These waves were cut short; their whole samples were kept:", "and 2 more waves"},
    {"TwiceHeldWaves",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.twiceHeldWaves.push_back({n, ToWx(name.c_str())});
       return "Wave " + std::to_string(n) + ": " + name;
     },
     "These waves held a chunk twice; the copy that fits the wave was kept:", "and 2 more waves"},
    {"ResizedWaves",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       // Every other one lengthened.
       const s32 by = n % 2 == 0 ? -static_cast<s32>(n + 1) : static_cast<s32>(n + 1);
       damage.resizedWaves.push_back({{n, ToWx(name.c_str())}, by});
       return "Wave " + std::to_string(n) + ": " + name +
              (by < 0 ? " (shortened by " : " (lengthened by ") + std::to_string(n + 1) + " bytes)";
     },
     "These waves were damaged and were read up to the next wave's header:", "and 2 more waves"},
    {"HeaderlessInstruments",
     [](CollectionDamage& damage, u32 n, const std::string&) {
       damage.headerlessInstruments.push_back({n, wxString()});
       return "Instrument " + std::to_string(n);
     },
     "These instruments had no header and were removed:", "and 2 more instruments"},
    {"LeftOutInstruments",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       // Every other one unnamed: its position tells the user nothing.
       const std::string named = n % 2 == 0 ? name : std::string();
       damage.leftOutInstruments.push_back({n, ToWx(named.c_str())});
       return named.empty() ? std::string("Instrument") : named;
     },
     "These instruments stood outside the collection's instrument list and were left out:",
     "and 2 more instruments"},
    {"UnreadRegions",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.unreadRegions.push_back({ToWx(name.c_str()), n, n + 1});
       return name + ": " + std::to_string(n) + " of " + std::to_string(n + 1) + " regions read";
     },
     "These instruments hold fewer regions than they announce; the others could not be read:",
     "and 2 more instruments"},
    {"DamagedRegions",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.damagedRegions.push_back({ToWx(name.c_str()), {n, n + 1}});
       return name + ": Region " + std::to_string(n) + ", " + std::to_string(n + 1);
     },
     "These regions were damaged and were removed:", "and 2 more instruments"},
    {"RegionsOfLostWaves",
     [](CollectionDamage& damage, u32 n, const std::string& name) {
       damage.lostRegions.push_back({ToWx(name.c_str()), {n}});
       return name + ": Region " + std::to_string(n);
     },
     "These regions used waves that could not be read and were removed:", "and 2 more instruments"},
};

class ReportSections : public testing::TestWithParam<SectionCase> {};

TEST_P(ReportSections, ListTwelveItemsThenCountTheRest) {
  const SectionCase& c = GetParam();
  CollectionDamage damage;
  // Nothing announced is missing: the section alone makes the report due.
  damage.announcedInstruments = 0;
  damage.announcedWaves = 0;
  ASSERT_FALSE(damage.Any());
  std::string listed = c.heading;
  for (u32 n = 0; n < 14; ++n) {
    const std::string line = c.add(damage, n, "Item" + std::to_string(n));
    if (n < 12) listed += "\n" + line;
  }
  listed += "\n" + std::string(c.more);

  const wxString report = DescribeDamage("file", damage);

  EXPECT_TRUE(damage.Any());
  EXPECT_NE(report.Find("\n\n" + ToWx(listed.c_str()) + "\n\n"), wxNOT_FOUND) << report;
}

INSTANTIATE_TEST_SUITE_P(Sections, ReportSections, testing::ValuesIn(kSectionCases),
                         [](const testing::TestParamInfo<SectionCase>& info) {
                           return info.param.name;
                         });

// The waves the pool table announces past the pool's last, from the first
// of them on: their lines, then the count of the rest.
struct UnreadWaveCase {
  const char* name;
  u32 announced;
  const char* section;
};

void PrintTo(const UnreadWaveCase& c, std::ostream* os) { *os << c.name; }

const UnreadWaveCase kUnreadWaveCases[] = {
    {"Few", 7, "These waves could not be read:\nWave 4\nWave 5\nWave 6\n\n"},
    {"PastTheListed", 18,
     "These waves could not be read:\nWave 4\nWave 5\nWave 6\nWave 7\nWave 8\nWave 9\n"
     "Wave 10\nWave 11\nWave 12\nWave 13\nWave 14\nWave 15\nand 2 more waves\n\n"},
    // A count past the largest signed one is still counted as it is.
    {"PastTheSignedCounts", 0xFFFFFFFFu, "Wave 15\nand 4294967279 more waves\n\n"},
};

class UnreadWaveSections : public testing::TestWithParam<UnreadWaveCase> {};

TEST_P(UnreadWaveSections, NameEachWavePastThePoolFromTheFirst) {
  CollectionDamage damage;
  damage.announcedWaves = GetParam().announced;
  damage.wavesRead = 4;
  damage.firstUnreadWave = 4;
  damage.unreadWaves = GetParam().announced - 4;

  const wxString report = DescribeDamage("file", damage);

  EXPECT_NE(report.Find(ToWx(GetParam().section)), wxNOT_FOUND) << report;
}

INSTANTIATE_TEST_SUITE_P(Sections, UnreadWaveSections, testing::ValuesIn(kUnreadWaveCases),
                         [](const testing::TestParamInfo<UnreadWaveCase>& info) {
                           return info.param.name;
                         });

// The counts of what was mended follow the chunks removed, each on its line
// when it is not 0: the chunks mended, the pool table entries the reader gave
// to waves no entry claimed, the bytes after the collection.
struct CountLineCase {
  const char* name;
  u32 mended;
  u32 poolEntries;
  u32 bytesAfter;
  const char* lines;
};

void PrintTo(const CountLineCase& c, std::ostream* os) { *os << c.name; }

const CountLineCase kCountLineCases[] = {
    {"All", 1, 2, 444,
     "\nDamaged chunks mended: 1\nPool table offsets mended: 2\n"
     "Bytes after the collection left out: 444\n\n"},
    {"PoolTableOffsets", 1, 2, 0, "\nDamaged chunks mended: 1\nPool table offsets mended: 2\n\n"},
    {"BytesAfterOnly", 0, 0, 3, "\nWaves read: 0 of 0\nBytes after the collection left out: 3\n\n"},
    {"ChunksMendedOnly", 1, 0, 0, "\nDamaged chunks mended: 1\n\n"},
};

class ReportCountLines : public testing::TestWithParam<CountLineCase> {};

TEST_P(ReportCountLines, FollowTheChunksRemovedWhenNotZero) {
  const CountLineCase& c = GetParam();
  CollectionDamage damage;
  damage.announcedInstruments = 0;
  damage.announcedWaves = 0;
  damage.mendedItems = c.mended;
  damage.poolEntriesMended = c.poolEntries;
  damage.bytesAfterForm = c.bytesAfter;

  const wxString report = DescribeDamage("file", damage);

  EXPECT_TRUE(damage.Any());
  EXPECT_NE(report.Find(c.lines), wxNOT_FOUND) << report;
  EXPECT_EQ(report.Find("Pool table") != wxNOT_FOUND, c.poolEntries != 0) << report;
  EXPECT_EQ(report.Find("Bytes after") != wxNOT_FOUND, c.bytesAfter != 0) << report;
}

INSTANTIATE_TEST_SUITE_P(Counts, ReportCountLines, testing::ValuesIn(kCountLineCases),
                         [](const testing::TestParamInfo<CountLineCase>& info) {
                           return info.param.name;
                         });

// A name whose chunk holds no closing zero ends with its chunk in the report.
TEST_F(DamagedDocument, AnInstrumentNameWithoutItsZeroEndsWithItsChunk) {
  dlstest::CollectionBuilder builder;
  builder.AddWave(10);
  cDlsList* piano = builder.AddInstrument(0, 0);
  cDls_SetListInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Piano");
  builder.AddRegion(piano, 3, 0, 127);
  Bytes image = builder.Image();
  const std::string stored("Piano", 6);
  const auto name = std::search(image.begin(), image.end(), stored.begin(), stored.end());
  ASSERT_NE(name, image.end());
  name[5] = 's';
  const std::string path = Write("unended.dls", image);

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("\nPianos: Region 0\n"), wxNOT_FOUND) << report;
}

// A size field damaged in one item of a large collection: what the damage
// costs, after the report, the mirror and a Yes-save.
struct SizeCase {
  const char* name;
  const char* tag;  // the damaged item is the n-th with this tag
  int n;
  // The damaged size, from the item's own one: added to it when `grow`,
  // else replacing it.
  u32 size;
  bool grow;
  // The damaged item is lost; else the reader finds where it ends, and the
  // damage costs nothing.
  bool costsTheItem;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Replaces the size of the n-th item with the tag.
Bytes WithSize(Bytes image, const SizeCase& c) {
  auto at = image.begin();
  for (int i = 0; i <= c.n; ++i) {
    at = std::search(at + (i == 0 ? 0 : 1), image.end(), c.tag, c.tag + 4);
  }
  // A list's size stands before its type, a chunk's after its id.
  const bool listType = at - image.begin() >= 8 && std::equal(at - 8, at - 4, "LIST");
  const size_t field = static_cast<size_t>(at - image.begin() + (listType ? -4 : 4));
  u32 size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<u32>(image[field + i]) << (8 * i);
  size = c.grow ? size + c.size : c.size;
  for (int i = 0; i < 4; ++i) image[field + i] = static_cast<u8>(size >> (8 * i));
  return image;
}

class DamagedSize : public DamagedDocument, public testing::WithParamInterface<SizeCase> {
 protected:
  // Opens the image and Yes-saves it; gives the report.
  wxString OpenAndSave(const Bytes& image) {
    const std::string path = Write("sized.dls", image);
    EXPECT_TRUE(m_document.Open(ToWx(path.c_str())));
    const wxString report = m_document.TakeDamageReport();
    ExpectEveryRegionHasItsWave();
    m_prompts.Answer(wxYES);
    EXPECT_TRUE(m_document.Save(wxString(), false));
    EXPECT_EQ(peers::Refusals(path), "");
    m_saved = dlstest::ReadBytes(path);
    return report;
  }
  size_t SavedRegions() const {
    const std::string links =
        probe::RegionLinks(probe::Run(m_saved.data(), static_cast<u32>(m_saved.size())));
    return static_cast<size_t>(std::count(links.begin(), links.end(), '\n'));
  }
  Bytes m_saved;
};

constexpr char kDamagedRegionsLine[] = "\nThese regions were damaged and were removed:\n";
constexpr char kLostWaveRegionsLine[] =
    "\nThese regions used waves that could not be read and were removed:\n";

// A drum kit of 62 regions on 8 waves; one region's size or link is damaged.
class DamagedKit : public DamagedSize {};

TEST_P(DamagedKit, OneDamagedWaveLinkCostsOnlyItsRegion) {
  dlstest::CollectionBuilder builder;
  for (int w = 0; w < 8; ++w) builder.AddWave(10);
  cDlsList* kit = builder.AddInstrument(0, 0, 1);
  cDls_SetListInfo(kit, C_FOURCC('I', 'N', 'A', 'M'), "Kit");
  for (u16 r = 0; r < 62; ++r) builder.AddRegion(kit, r % 8u, r, r);

  const wxString report = OpenAndSave(WithSize(builder.Image(), GetParam()));

  EXPECT_NE(report.Find("\nWaves read: 8 of 8\n"), wxNOT_FOUND) << report;
  const wxString region = wxString::Format("Kit: Region %d\n", GetParam().n);
  EXPECT_EQ(report.Find(kDamagedRegionsLine + region) != wxNOT_FOUND, GetParam().costsTheItem)
      << report;
  EXPECT_EQ(report.Find(kLostWaveRegionsLine), wxNOT_FOUND) << report;
  const size_t kept = GetParam().costsTheItem ? 61 : 62;
  ASSERT_EQ(m_document.GetTree()->instruments.size(), 1u);
  EXPECT_EQ(m_document.GetTree()->instruments[0].regions.size(), kept);
  EXPECT_EQ(SavedRegions(), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DamagedKit,
    // A link whose fields end where its region does is read at their size
    // and costs nothing.
    testing::Values(SizeCase{"ShortLink", "wlnk", 17, 4, false, false},
                    SizeCase{"LinkPastItsRegion", "wlnk", 17, 0x40, true, false},
                    SizeCase{"LinkPastTheFile", "wlnk", 17, 0x7FFFFFF0, false, false},
                    // Odd, and one byte past its region list.
                    SizeCase{"LastRegionPastItsList", "rgn ", 61, 1, true, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// A pool of 46 waves, each played by one region; wave 11's size is damaged.
// A wave or its samples claiming more or less than they hold end where the
// pool table puts the next wave.
class DamagedPool : public DamagedSize {};

TEST_P(DamagedPool, OneDamagedWaveSizeCostsOnlyThatWave) {
  dlstest::CollectionBuilder builder;
  for (int w = 0; w < 46; ++w) builder.AddWave(10 + static_cast<u32>(w));
  cDlsList* piano = builder.AddInstrument();
  cDls_SetListInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Piano");
  for (u16 w = 0; w < 46; ++w) builder.AddRegion(piano, w, w, w);

  const wxString report = OpenAndSave(WithSize(builder.Image(), GetParam()));

  const size_t kept = GetParam().costsTheItem ? 45 : 46;
  EXPECT_NE(report.Find(wxString::Format("\nWaves read: %zu of 46\n", kept)), wxNOT_FOUND)
      << report;
  EXPECT_EQ(report.Find(kLostWaveRegionsLine + wxString("Piano: Region 11\n")) != wxNOT_FOUND,
            GetParam().costsTheItem)
      << report;
  EXPECT_EQ(report.Find(kDamagedRegionsLine), wxNOT_FOUND) << report;
  EXPECT_EQ(m_document.GetTree()->waves.size(), kept);
  EXPECT_EQ(SavedRegions(), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, DamagedPool,
    testing::Values(SizeCase{"SamplesPastTheirWave", "data", 11, 1, true, false},
                    SizeCase{"FormatPastItsWave", "fmt ", 11, 0x1000, false, true},
                    SizeCase{"WavePastThePool", "wave", 11, 0x10000, true, false},
                    SizeCase{"WaveTooShortForItsSamples", "wave", 11, 20, false, false},
                    SizeCase{"WaveClaimingTheNextOne", "wave", 11, 100, true, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// Where each wave's samples stand in a collection image, from its pool, and
// the bytes of one of their frames.
struct Samples {
  size_t begin;
  size_t end;
  size_t frame;
};

std::vector<Samples> SampleSpans(const Bytes& image) {
  const auto le = [&](size_t at) {
    return static_cast<size_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                               static_cast<u32>(image[at + 3]) << 24);
  };
  const auto tag = [&](size_t at, const char* name) {
    return std::equal(name, name + 4, image.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto next = [&](size_t at) { return at + 8 + le(at + 4) + (le(at + 4) & 1); };
  size_t pool = 12;
  while (!(tag(pool, "LIST") && tag(pool + 8, "wvpl"))) pool = next(pool);
  std::vector<Samples> spans;
  for (size_t wave = pool + 12; wave < next(pool); wave = next(wave)) {
    size_t frame = 0;
    for (size_t item = wave + 12; item < next(wave); item = next(item)) {
      // The block alignment stands 12 bytes into the format.
      if (tag(item, "fmt ")) frame = static_cast<size_t>(image[item + 20] | image[item + 21] << 8);
      if (tag(item, "data")) spans.push_back({item + 8, item + 8 + le(item + 4), frame});
    }
  }
  return spans;
}

// The sample collection cut anywhere keeps every wave whose samples are
// whole, the whole frames of the wave whose samples it cuts, and every
// region that plays one of them, through a Yes-save.
TEST_F(DamagedDocument, ACutCollectionKeepsEveryWaveWhoseSamplesAreWhole) {
  const Bytes whole = dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION);
  const std::vector<Samples> spans = SampleSpans(whole);
  ASSERT_EQ(spans.size(), 10u);
  std::vector<size_t> ends;
  for (const Samples& samples : spans) ends.push_back(samples.end);
  std::vector<size_t> cuts = {whole.size() - 1, ends[0] - 1, ends[0], ends[4] + 1, ends[9] - 2};
  for (size_t end : ends) cuts.push_back(end + 3);
  LibraryPtr<cDlsRoot> read(cDlsDec(whole.data(), static_cast<u32>(whole.size()), 0, nullptr));
  ASSERT_NE(read, nullptr);
  // The regions on waves below `waves`: the pool stands after the instruments.
  const auto regionsOn = [&](size_t waves) {
    size_t count = 0;
    for (s32 i = 0; cDls_GetInstrumentList(read.get(), i) != nullptr; ++i) {
      u32 wave = 0;
      for (s32 r = 0; cDlsList* region = cDls_GetRegionList(read.get(), i, r); ++r) {
        count += cDlsRgn_GetWaveIndex(region, &wave) && wave < waves ? 1 : 0;
      }
    }
    return count;
  };
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    const size_t kept =
        static_cast<size_t>(std::count_if(spans.begin(), spans.end(), [&](const Samples& samples) {
          return samples.begin + samples.frame <= cut;
        }));
    const std::string path = Write("cut.dls", Bytes(whole.begin(), whole.begin() + cut));
    DlsDocument document{m_hub, nullptr};
    ASSERT_TRUE(document.Open(ToWx(path.c_str())));
    const wxString report = document.TakeDamageReport();
    EXPECT_NE(report.Find(wxString::Format("\nWaves read: %zu of 10\n", kept)), wxNOT_FOUND)
        << report;
    ASSERT_EQ(document.GetTree()->waves.size(), kept);
    size_t regions = 0;
    for (const auto& instrument : document.GetTree()->instruments) {
      regions += instrument.regions.size();
    }
    EXPECT_EQ(regions, regionsOn(kept));
    m_prompts.Answer(wxYES);
    ASSERT_TRUE(document.Save(wxString(), false));
    EXPECT_EQ(peers::Refusals(path), "");
  }
}

// The sample collection with one whole wave cut out of its pool or a copy
// of one put in, every size fixed and the pool table left as it was (what
// a writer that forgets its table leaves).
struct ShiftedPoolCase {
  const char* name;
  size_t wave;           // the wave cut out, or the one the copy goes before
  int copyOf;            // the wave copied, or -1 to cut `wave` out
  const char* removed;   // the report's line of the regions removed, or ""
  const char* lostName;  // the instrument whose region goes with the wave cut
};

void PrintTo(const ShiftedPoolCase& c, std::ostream* os) { *os << c.name; }

class ShiftedPool : public DamagedDocument, public testing::WithParamInterface<ShiftedPoolCase> {
 protected:
  // The image with its pool's waves (from `pool`, the offset of the pool's
  // list) replaced by `waves`, the pool's and the form's sizes fixed.
  static Bytes WithWaves(const Bytes& image, size_t pool, const std::vector<Bytes>& waves) {
    Bytes out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(pool + 12));
    for (const Bytes& wave : waves) out.insert(out.end(), wave.begin(), wave.end());
    const size_t poolEnd = pool + 8 + Le(image, pool + 4);
    out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(poolEnd), image.end());
    SetLe(out, pool + 4, Le(image, pool + 4) + out.size() - image.size());
    SetLe(out, 4, Le(image, 4) + out.size() - image.size());
    return out;
  }
  static size_t Le(const Bytes& image, size_t at) {
    return static_cast<size_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                               static_cast<u32>(image[at + 3]) << 24);
  }
  static void SetLe(Bytes& image, size_t at, size_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<u8>(value >> (8 * i));
  }
  // The pool's offset in the image and its waves' bytes.
  static size_t PoolOf(const Bytes& image, std::vector<Bytes>* waves) {
    const auto tag = [&](size_t at, const char* name) {
      return std::equal(name, name + 4, image.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const auto next = [&](size_t at) {
      return at + 8 + Le(image, at + 4) + (Le(image, at + 4) & 1);
    };
    size_t pool = 12;
    while (!(tag(pool, "LIST") && tag(pool + 8, "wvpl"))) pool = next(pool);
    for (size_t wave = pool + 12; wave < next(pool); wave = next(wave)) {
      waves->emplace_back(image.begin() + static_cast<std::ptrdiff_t>(wave),
                          image.begin() + static_cast<std::ptrdiff_t>(next(wave)));
    }
    return pool;
  }
  // The samples each region plays, by its instrument's name and its lowest
  // key.
  static std::map<std::string, Bytes> RegionSamples(const Bytes& image) {
    LibraryPtr<cDlsRoot> root(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
    std::map<std::string, Bytes> samples;
    if (!root) return samples;
    for (s32 i = 0; cDlsList* instrument = cDls_GetInstrumentList(root.get(), i); ++i) {
      s32 length = 0;
      const u8* name = cDlsIns_GetInfo(instrument, C_FOURCC('I', 'N', 'A', 'M'), &length);
      const std::string label(
          reinterpret_cast<const char*>(name),
          name ? strnlen(reinterpret_cast<const char*>(name), static_cast<size_t>(length)) : 0);
      for (s32 r = 0; cDlsList* region = cDls_GetRegionList(root.get(), i, r); ++r) {
        u32 low = 0, high = 0, wave = 0;
        u8* data = nullptr;
        u32 size = 0;
        if (!cDlsRgn_GetRangeKey(region, &low, &high) || !cDlsRgn_GetWaveIndex(region, &wave) ||
            !cDlsWav_GetData(cDls_GetWaveList(root.get(), static_cast<s32>(wave)), &data, &size)) {
          continue;
        }
        samples[label + " " + std::to_string(low)] = Bytes(data, data + size);
      }
    }
    return samples;
  }
};

// Every region plays the samples it played in the source after a Yes-save,
// but the region of the wave cut out, which the report names as removed.
TEST_P(ShiftedPool, EveryRegionPlaysItsOwnWaveOrIsNamedAsRemoved) {
  const ShiftedPoolCase& c = GetParam();
  const Bytes whole = dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION);
  std::vector<Bytes> waves;
  const size_t pool = PoolOf(whole, &waves);
  ASSERT_EQ(waves.size(), 10u);
  std::map<std::string, Bytes> expected = RegionSamples(whole);
  std::vector<Bytes> changed = waves;
  if (c.copyOf < 0) {
    changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(c.wave));
    ASSERT_EQ(expected.erase(c.lostName), 1u);
  } else {
    changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(c.wave), waves[c.copyOf]);
  }
  const std::string path = Write("shifted.dls", WithWaves(whole, pool, changed));
  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  const wxString report = m_document.TakeDamageReport();
  EXPECT_EQ(report.Find(kLostWaveRegionsLine + wxString(c.removed)) != wxNOT_FOUND,
            *c.removed != '\0')
      << report;
  EXPECT_EQ(report.Find(kLostWaveRegionsLine) != wxNOT_FOUND, *c.removed != '\0') << report;
  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(peers::Refusals(path), "");
  const std::map<std::string, Bytes> saved = RegionSamples(dlstest::ReadBytes(path));
  EXPECT_EQ(saved.size(), expected.size());
  for (const auto& [region, samples] : expected) {
    const auto found = saved.find(region);
    ASSERT_NE(found, saved.end()) << region;
    EXPECT_TRUE(found->second == samples) << region << " plays other samples";
  }
}

INSTANTIATE_TEST_SUITE_P(
    SampleCollection, ShiftedPool,
    testing::Values(ShiftedPoolCase{"OrganCutOut", 1, -1, "Bellhaven Organ: Region 0\n",
                                    "Bellhaven Organ 0"},
                    ShiftedPoolCase{"KickCopiedBeforeStrings", 2, 5, "", ""}),
    [](const testing::TestParamInfo<ShiftedPoolCase>& info) { return info.param.name; });

u32 LeAt(const Bytes& image, size_t at) {
  return static_cast<u32>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                          static_cast<u32>(image[at + 3]) << 24);
}

void SetLeAt(Bytes& image, size_t at, u32 value) {
  for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<u8>(value >> (8 * i));
}

bool TagIs(const Bytes& image, size_t at, const char* tag) {
  return std::equal(tag, tag + 4, image.begin() + static_cast<std::ptrdiff_t>(at));
}

// The offset of the `n`-th (from 0) copy of `tag` in the image.
size_t TagAt(const Bytes& image, const char* tag, int n) {
  auto at = image.begin();
  for (int i = 0; i <= n; ++i) at = std::search(at + (i == 0 ? 0 : 1), image.end(), tag, tag + 4);
  return static_cast<size_t>(at - image.begin());
}

// Grows by `grow` the lists among the items in [from, to) that hold the
// byte at `at`, and the lists within them that do.
void GrowListsHolding(Bytes& image, size_t from, size_t to, size_t at, u32 grow) {
  for (size_t item = from; item + 8 <= to;) {
    const u32 size = LeAt(image, item + 4);
    const size_t end = item + 8 + size;
    if (TagIs(image, item, "LIST") && item + 12 <= at && at <= end) {
      GrowListsHolding(image, item + 12, end, at, grow);
      SetLeAt(image, item + 4, size + grow);
    }
    item = end + (size & 1u);
  }
}

// The image with `inserted` put at `at`, as a writer that keeps its tables
// leaves it: the form and every list holding the place grow with it, and
// the pool table's offsets of the waves after it move with them.
Bytes InsertedWithTablesKept(Bytes image, size_t at, const Bytes& inserted) {
  const u32 grow = static_cast<u32>(inserted.size());
  const size_t table = TagAt(image, "ptbl", 0) + 8;
  const size_t poolItems = TagAt(image, "wvpl", 0) + 4;
  for (u32 e = 0; e < LeAt(image, table + 4); ++e) {
    const size_t entry = table + LeAt(image, table) + 4 * e;
    if (at > poolItems && poolItems + LeAt(image, entry) >= at) {
      SetLeAt(image, entry, LeAt(image, entry) + grow);
    }
  }
  SetLeAt(image, 4, LeAt(image, 4) + grow);
  GrowListsHolding(image, 12, image.size(), at, grow);
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return image;
}

// The samples each region of each instrument plays, in order; an empty
// entry for a region without wave.
std::vector<Bytes> RegionSamples(const Bytes& image) {
  LibraryPtr<cDlsRoot> read(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  std::vector<Bytes> played;
  for (s32 i = 0; read && cDls_GetInstrumentList(read.get(), i) != nullptr; ++i) {
    for (s32 r = 0; cDlsList* region = cDls_GetRegionList(read.get(), i, r); ++r) {
      u32 wave = 0;
      u8* data = nullptr;
      u32 size = 0;
      cDlsList* list = cDlsRgn_GetWaveIndex(region, &wave)
                           ? cDls_GetWaveList(read.get(), static_cast<s32>(wave))
                           : nullptr;
      played.push_back(list != nullptr && cDlsWav_GetData(list, &data, &size)
                           ? Bytes(data, data + size)
                           : Bytes());
    }
  }
  return played;
}

// The types of the lists each instrument holds, in order.
std::vector<std::string> InstrumentLists(const Bytes& image) {
  LibraryPtr<cDlsRoot> read(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  std::vector<std::string> lists;
  for (s32 i = 0; cDlsList* instrument = read ? cDls_GetInstrumentList(read.get(), i) : nullptr;
       ++i) {
    std::string types;
    for (u32 l = 0; l < instrument->listCount; ++l)
      types += dlstest::fourcc(instrument->lists[l]->type);
    lists.push_back(types);
  }
  return lists;
}

// The sample collection with one item damaged where the file tells what it
// was: a well-formed item standing where it does not, with every size and
// the pool table right; bytes after the collection; a region whose size
// grew. Each opens with a report of the lines given alone, and saves with a
// Yes as a whole collection in which every instrument keeps its name and
// lists, and every region plays the samples it played.
struct SampleDamageCase {
  const char* name;
  Bytes (*damage)(const Bytes& whole);
  std::vector<std::string> reported;  // the lines of the report between its first and last
};

void PrintTo(const SampleDamageCase& c, std::ostream* os) { *os << c.name; }

// The offset just past the first chunk of the `n`-th list of `type`.
size_t AfterFirstChunkOf(const Bytes& image, const char* type, int n) {
  const size_t first = TagAt(image, type, n) + 4;
  return first + 8 + LeAt(image, first + 4);
}

const std::vector<std::string> kOneRemoved = {"Instruments read: 6 of 6", "Waves read: 10 of 10",
                                              "Damaged chunks removed: 1"};

const SampleDamageCase kSampleDamageCases[] = {
    // 24 bytes: a pool holding one name, in the first instrument.
    {"PoolInTheFirstInstrument",
     [](const Bytes& whole) {
       return InsertedWithTablesKept(
           whole, AfterFirstChunkOf(whole, "ins ", 0),
           dlstest::list("wvpl", {dlstest::chunk("INAM", dlstest::text("Bel"))}));
     },
     kOneRemoved},
    {"InstrumentInARegion",
     [](const Bytes& whole) {
       return InsertedWithTablesKept(
           whole, AfterFirstChunkOf(whole, "rgn ", 1),
           dlstest::list("ins ", {dlstest::chunk("insh", dlstest::le32({0, 0, 0}))}));
     },
     kOneRemoved},
    {"InstrumentListInTheLastRegion",
     [](const Bytes& whole) {
       return InsertedWithTablesKept(
           whole, AfterFirstChunkOf(whole, "rgn ", 11),
           dlstest::list("lins", {dlstest::list(
                                     "ins ", {dlstest::chunk("insh", dlstest::le32({0, 0, 0}))})}));
     },
     kOneRemoved},
    // The Organ's wave, before its samples.
    {"VersionBeforeTheSamples",
     [](const Bytes& whole) {
       return InsertedWithTablesKept(whole, TagAt(whole, "data", 1),
                                     dlstest::chunk("vers", dlstest::le32({1, 0})));
     },
     kOneRemoved},
    {"VersionBeforeTheWaveSample",
     [](const Bytes& whole) {
       return InsertedWithTablesKept(whole, TagAt(whole, "wsmp", 1),
                                     dlstest::chunk("vers", dlstest::le32({1, 0})));
     },
     kOneRemoved},
    {"WaveFileAfterTheCollection",
     [](const Bytes& whole) {
       return dlstest::concat(
           {whole, dlstest::riff("WAVE", {dlstest::chunk("fmt ", Bytes(16, 1)),
                                          dlstest::chunk("data", Bytes(400, 2))})});
     },
     {"Instruments read: 6 of 6", "Waves read: 10 of 10",
      "Bytes after the collection left out: 444"}},
    // The Bass's region list grew by 47 bytes: it runs past its parent's
    // end, and is read up to it.
    {"RegionOfTheBassGrownBy47",
     [](const Bytes& whole) {
       Bytes image = whole;
       const size_t size = TagAt(image, "rgn ", 3) - 4;
       SetLeAt(image, size, LeAt(image, size) + 47);
       return image;
     },
     {"Instruments read: 6 of 6", "Waves read: 10 of 10", "Damaged chunks mended: 1"}},
};

class DamagedSampleItem : public DamagedDocument,
                          public testing::WithParamInterface<SampleDamageCase> {};

TEST_P(DamagedSampleItem, CostsNoOtherItem) {
  const SampleDamageCase& c = GetParam();
  const Bytes whole = dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION);
  const std::string path = Write("damaged.dls", c.damage(whole));

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  std::string lines;
  for (const std::string& line : c.reported) lines += "\n" + line;
  EXPECT_EQ(ToUtf8(m_document.TakeDamageReport()),
            "The " + path + " is damaged. Only what could be read is shown.\n" + lines +
                "\n\nSaving over the damaged file asks first; Save As keeps it as it is.");
  m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes saved = dlstest::ReadBytes(path);
  EXPECT_EQ(probe::RegionLinks(probe::Run(saved.data(), static_cast<u32>(saved.size()))),
            probe::RegionLinks(probe::Run(whole.data(), static_cast<u32>(whole.size()))));
  EXPECT_EQ(InstrumentLists(saved), InstrumentLists(whole));
  EXPECT_EQ(RegionSamples(saved), RegionSamples(whole));
}

INSTANTIATE_TEST_SUITE_P(Items, DamagedSampleItem, testing::ValuesIn(kSampleDamageCases),
                         [](const testing::TestParamInfo<SampleDamageCase>& info) {
                           return info.param.name;
                         });

// Readers ignore the pad byte's value: an 8-bit wave of odd length whose
// pad byte is not 0 is no damage.
TEST_F(DamagedDocument, APadByteOfAnyValueIsNoDamage) {
  using namespace images;
  for (const u8 pad : {0x80, 0xFF}) {
    SCOPED_TRACE(int{pad});
    const Bytes odd =
        Wave("W1", {FormatOf(1, 22050, 1, 8, 22050),
                    dlstest::concat({chunk("data", Bytes(41, 0x80), false), Bytes{pad}})});
    const std::string path =
        Write("odd.dls", WithWaves(Wave("W0", {Format(), images::Samples()}), odd));
    DlsDocument document{m_hub, nullptr};
    ASSERT_TRUE(document.Open(ToWx(path.c_str())));
    EXPECT_EQ(document.TakeDamageReport(), wxString());
    EXPECT_TRUE(document.Save(wxString(), false));
    EXPECT_TRUE(m_prompts.Questions().empty());
    EXPECT_EQ(peers::Refusals(path), "");
  }
}

TEST_F(DamagedDocument, AWholeFileOpensWithoutReportAndSavesWithoutQuestion) {
  const std::string path = Write("sample.dls", dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION));
  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  EXPECT_TRUE(m_document.TakeDamageReport().empty());
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(DamagedDocument, ANewCollectionSavesAsACompleteFile) {
  ASSERT_TRUE(m_document.NewCollection());
  const std::string path = m_folder.File("new.dls");

  ASSERT_TRUE(m_document.Save(ToWx(path.c_str()), true));

  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes image = dlstest::ReadBytes(path);
  EXPECT_EQ(static_cast<int>(image.size()), m_document.GetFileSize());
  LibraryPtr<cDlsRoot> read(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  ASSERT_NE(read, nullptr);
  EXPECT_NE(cDls_GetChunk(read.get(), kColh), nullptr);
  EXPECT_NE(cDls_GetChunk(read.get(), kPtbl), nullptr);
  EXPECT_NE(cDls_GetDlsList(read.get(), kLins), nullptr);
  EXPECT_NE(cDls_GetDlsList(read.get(), kWvpl), nullptr);
}

}  // namespace
