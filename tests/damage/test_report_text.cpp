// The damage report read back: from hand-written text of every line and
// section, and from what the program itself said of damaged files, where
// every line must find its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ReportText.h"
#include "Sources.h"
#include "TempFolder.h"
#include "Trials.h"

namespace {

using damage::Bytes;
using damage::Report;

// One hand-written report and the fields it should fill. The expected function starts from a
// default Report and sets only what the text names, so each field it leaves alone must also be
// read back at its default.
struct ReportCase {
  const char* name;
  const char* text;
  std::function<void(Report&)> expected;
};

// GoogleTest finds this by argument-dependent lookup and calls it to show the parameter. Without
// it a failure would print the raw bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReportCase> ReportCases() {
  return {
      {"NoReport", "", [](Report&) {}},
      {"Counts",
       "The x.dls is damaged. Only what could be read is shown.\n\n"
       "Instruments read: 2 of 3\nWaves read: 4 of 4\n"
       "Damaged chunks removed: 2\nDamaged chunks mended: 1\nPool table offsets mended: 3\n"
       "Bytes after the collection left out: 444\n\n"
       "Saving over the damaged file asks first; Save As keeps it as it is.",
       [](Report& r) {
         // A Count holds the number read first and the number announced second, so "2 of 3" is {2,
         // 3}.
         r.instruments = damage::Count{2, 3};
         r.waves = damage::Count{4, 4};
         r.chunksRemoved = 2;
         r.chunksMended = 1;
         r.poolOffsetsMended = 3;
         r.bytesAfter = 444;
       }},
      {"CountsPastWhatWasAnnounced",
       "Instruments read: 4 (the collection header gives their number as 3)\n"
       "Waves read: 5 (the pool table gives their number as 4)",
       [](Report& r) {
         // The third value marks the wording in which more were read than announced: 4 instruments
         // against a header that says 3. The read number still comes first, although here it is
         // the larger.
         r.instruments = damage::Count{4, 3, true};
         r.waves = damage::Count{5, 4, true};
       }},
      {"CountsThatCouldNotBeRead",
       "Instruments read: 2 (the collection header that gives their number could not be read)\n"
       "Waves read: 5 (the pool table that gives their number could not be read)",
       [](Report& r) {
         // Only the flag is set. The 2 in the text must not turn up in instruments, which has to
         // stay at its default because there is no announced number to pair it with.
         r.instrumentsUncounted = true;
         r.wavesUncounted = true;
       }},
      {"WaveSections",
       "These waves could not be played and were removed:\nWave 1\nWave 3: Bell: low\n"
       "and 4 more waves\n\n"
       "These waves were cut short; their whole samples were kept:\nWave 0: Looped\n\n"
       "These waves held a chunk twice; the copy that fits the wave was kept:\nWave 2\n"
       "Wave 5: Kick\nand 7 more waves\n\n"
       "These waves were damaged and were read up to the next wave's header:\n"
       "Wave 4: Bell C5 (shortened by 64 bytes)\nWave 7 (lengthened by 512 bytes)",
       [](Report& r) {
         // A wave section holds its lines and then the number from its "and 4 more waves" line, or
         // 0 where there is none. "Wave 3: Bell: low" splits at the first colon, so the name keeps
         // its own, and a bare "Wave 1" has no name rather than an empty one.
         r.removedWaves = {{{1, std::nullopt}, {3, "Bell: low"}}, 4};
         r.shortenedWaves = {{{0, "Looped"}}, 0};
         r.twiceWaves = {{{2, std::nullopt}, {5, "Kick"}}, 7};
         // The sign carries the direction: shortened by 64 bytes is -64, lengthened by 512 is 512.
         // The bracketed part must not end up in the name, so wave 4 is "Bell C5".
         r.resizedWaves = {{{{4, "Bell C5"}, -64}, {{7, std::nullopt}, 512}}, 0};
       }},
      {"InstrumentAndRegionSections",
       "These instruments had no header and were removed:\nKit\nInstrument 2\n\n"
       "These instruments hold fewer regions than they announce; the others could not be "
       "read:\nOrgan: 2 of 3 regions read\nand 1 more instruments\n\n"
       "These regions were damaged and were removed:\nLead: Solo: Region 0, 2\n\n"
       "These regions used waves that could not be read and were removed:\nInstrument: Region 1"
       "\n\nThese instruments stood outside the collection's instrument list and were left out:"
       "\nBell: Soft\nInstrument\nand 3 more instruments",
       [](Report& r) {
         // Lines of this section are kept whole as names, so "Instrument 2" stays text and its
         // number is not split off.
         r.headerless = {{"Kit", "Instrument 2"}, 0};
         r.leftOutInstruments = {{"Bell: Soft", "Instrument"}, 3};
         r.shortInstruments = {{{"Organ", {2, 3}}}, 1};
         // The name here contains a colon itself: "Lead: Solo: Region 0, 2" must split before
         // "Region", giving "Lead: Solo" and the regions 0 and 2.
         r.damagedRegions = {{{"Lead: Solo", {0, 2}}}, 0};
         r.regionsOfLostWaves = {{{"Instrument", {1}}}, 0};
       }},
      {"LinesOutOfPlace",
       "Waves read: many\n\nThese waves could not be played and were removed:\nBell",
       [](Report& r) {
         // Lines that do not fit are kept word for word, in the order of the text. The section
         // heading is understood and so is not among them.
         r.unread = {"Waves read: many", "Bell"};
       }},
      // Counts and positions have no sign: "%u" would read "-17" as a
      // count past two billion.
      {"SignedNumbers",
       "Waves read: -4 of 4\n\nThese waves could not be read:\nWave -1\nWave +2\n"
       "and -17 more waves",
       [](Report& r) {
         // The signed "more" line also lands here, so the section's own remainder stays 0 and
         // unreadWaves must equal its default.
         r.unread = {"Waves read: -4 of 4", "Wave -1", "Wave +2", "and -17 more waves"};
       }},
  };
}

// Compares field by field so that a failure names the field that differs. A field added to Report
// needs a line here too, or no case will check it.
void ExpectSame(const Report& read, const Report& expected) {
  EXPECT_EQ(read.instruments, expected.instruments);
  EXPECT_EQ(read.waves, expected.waves);
  EXPECT_EQ(read.instrumentsUncounted, expected.instrumentsUncounted);
  EXPECT_EQ(read.wavesUncounted, expected.wavesUncounted);
  EXPECT_EQ(read.chunksRemoved, expected.chunksRemoved);
  EXPECT_EQ(read.chunksMended, expected.chunksMended);
  EXPECT_EQ(read.poolOffsetsMended, expected.poolOffsetsMended);
  EXPECT_EQ(read.bytesAfter, expected.bytesAfter);
  EXPECT_EQ(read.shortInstruments, expected.shortInstruments);
  EXPECT_EQ(read.headerless, expected.headerless);
  EXPECT_EQ(read.leftOutInstruments, expected.leftOutInstruments);
  EXPECT_EQ(read.removedWaves, expected.removedWaves);
  EXPECT_EQ(read.shortenedWaves, expected.shortenedWaves);
  EXPECT_EQ(read.unreadWaves, expected.unreadWaves);
  EXPECT_EQ(read.twiceWaves, expected.twiceWaves);
  EXPECT_EQ(read.resizedWaves, expected.resizedWaves);
  EXPECT_EQ(read.damagedRegions, expected.damagedRegions);
  EXPECT_EQ(read.regionsOfLostWaves, expected.regionsOfLostWaves);
  EXPECT_EQ(read.unread, expected.unread);
}

class ReportReading : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportReading, FindsTheCountsAndWhatEachSectionNames) {
  const Report read = damage::ReadReport(GetParam().text);
  Report expected;
  GetParam().expected(expected);
  // Only the empty text may give an empty report. A report that holds nothing but unread lines, as
  // in LinesOutOfPlace, must not count as empty.
  EXPECT_EQ(read.Empty(), std::string(GetParam().text).empty());
  ExpectSame(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportReading, testing::ValuesIn(ReportCases()),
                         [](const testing::TestParamInfo<ReportCase>& info) {
                           // The name becomes part of the test's name, so it must be unique within
                           // the table and made of letters and digits, without spaces.
                           return info.param.name;
                         });

// ---- What the program said of damaged files.

// The Ensemble with the `nth` chunk `id` changed by `change`, or cut inside
// it.
using Change = std::function<void(Bytes&, const damage::Node&)>;

// Counts nth from zero among the chunks with this id, in the order of the walk, and passes over
// lists. If there are too few such chunks, the image comes back unchanged.
Bytes Damaged(uint32_t id, size_t nth, const Change& change) {
  Bytes image = damage::Ensemble();
  const damage::Walk walk = damage::WalkImage(image);
  size_t seen = 0;
  for (const damage::Node& node : walk.nodes) {
    // The counter moves only when the id matches, because && stops early. With nth 1 the first
    // match compares 0 and the second compares 1 and is changed.
    if (!node.list && node.id == id && seen++ == nth) {
      // The change may resize the image, after which the walk's positions no longer describe it,
      // so the loop ends at once.
      change(image, node);
      break;
    }
  }
  return image;
}

struct SaidCase {
  const char* name;
  uint32_t id;
  size_t nth;
  Change change;
  // Looks only at the fields the damage concerns, unlike ExpectSame; other fields of the report
  // are not compared.
  std::function<bool(const Report&)> holds;
  const char* what;  // what the report must say
};

void PrintTo(const SaidCase& c, std::ostream* os) { *os << c.name; }

std::vector<SaidCase> SaidCases() {
  using damage::Node;
  return {
      {"MoreRegionsAnnounced", damage::Tag("insh"), 0,
       [](Bytes& image, const Node& node) { damage::PutLe32(image, node.Data(), 4); },
       [](const Report& r) {
         return r.shortInstruments.lines == std::vector<damage::ShortInstrument>{{"Organ", {3, 4}}};
       },
       "Organ: 3 of 4 regions read"},
      {"CutInsideTheLastWave", damage::Tag("data"), 3,
       [](Bytes& image, const Node& node) { image.resize(node.Data() + 9); },
       [](const Report& r) {
         // The cut keeps nine bytes of the samples of the fourth data chunk, which is wave 3 as
         // both count from zero.
         return r.shortenedWaves.lines == std::vector<damage::WaveLine>{{3, std::nullopt}};
       },
       "Wave 3, cut short (its name stood past the cut)"},
      {"InstrumentWithoutHeader", damage::Tag("insh"), 1,
       [](Bytes& image, const Node& node) { image[node.begin + 3] = 'x'; },
       [](const Report& r) { return r.headerless.lines == std::vector<std::string>{"Strings"}; },
       "Strings, without header"},
      // The Strings copied after the pool, the form's size fixed.
      {"InstrumentAfterThePool", damage::Tag("insh"), 1,
       [](Bytes& image, const Node& node) {
         // The change is handed only the node, so the image is walked again to turn the parent's
         // index into the list that encloses the header. This must come before the image is
         // altered.
         const Node strings = damage::WalkImage(image).nodes[static_cast<size_t>(node.parent)];
         // A separate copy is needed because a vector cannot insert a range of its own elements:
         // growing may move them while they are being read.
         const Bytes copy(image.begin() + static_cast<std::ptrdiff_t>(strings.begin),
                          image.begin() + static_cast<std::ptrdiff_t>(strings.end));
         image.insert(image.end(), copy.begin(), copy.end());
         // The RIFF size at offset 4 leaves out the eight bytes of id and size before the
         // contents. Without the new size the copy would lie past the end of the form.
         damage::PutLe32(image, 4, static_cast<uint32_t>(image.size() - 8));
       },
       [](const Report& r) {
         return r.chunksRemoved == 1 &&
                r.leftOutInstruments.lines == std::vector<std::string>{"Strings"};
       },
       "Strings, left out, and one chunk removed"},
      {"WaveWithoutSamples", damage::Tag("data"), 1,
       [](Bytes& image, const Node& node) { image[node.begin + 1] = 'x'; },
       [](const Report& r) {
         // One lost wave shows in two sections: the wave itself, and the regions of both
         // instruments that played it, in the order the report lists them.
         return r.removedWaves.lines == std::vector<damage::WaveLine>{{1, "Eight"}} &&
                r.regionsOfLostWaves.lines ==
                    std::vector<damage::RegionLine>{{"Organ", {1}}, {"Kit", {0}}};
       },
       "Wave 1: Eight removed, with Organ's region 1 and Kit's region 0"},
  };
}

class ProgramReports : public testing::TestWithParam<SaidCase> {};

TEST_P(ProgramReports, AreReadLineByLine) {
  const SaidCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder.Write("damaged.dls", Damaged(c.id, c.nth, c.change));
  const damage::Opening opening = damage::OpenAndSave(path);
  // Stops the test here, since the checks below need the report of a file that was opened.
  ASSERT_TRUE(opening.opened) << opening.refusal;
  const Report read = damage::ReadReport(opening.report);
  // Checked apart from the case's own condition, so a line the reader does not know fails the test
  // even when the expected line was found.
  EXPECT_TRUE(read.unread.empty()) << "lines out of place in:\n" << opening.report;
  EXPECT_TRUE(c.holds(read)) << "the report should say " << c.what << ":\n" << opening.report;
}

INSTANTIATE_TEST_SUITE_P(Damaged, ProgramReports, testing::ValuesIn(SaidCases()),
                         [](const testing::TestParamInfo<SaidCase>& info) {
                           return info.param.name;
                         });

}  // namespace
