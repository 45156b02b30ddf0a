// Mutants of small whole collections - bits flipped, files cut short, chunk
// sizes set wrong, drawn from a fixed seed - run through the document's
// open, mend and save after a Yes. What the document saves loads in at least
// as many of the four judges (libinstpatch, dlsdump, spessasynth and the
// strict reader) as the mutant did, and a file the document finds whole
// keeps its content as each judge reads it.
#include <gtest/gtest.h>
#include <kxcore/kxException.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DlsTestCollections.h"
#include "PeerReaders.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"

namespace {

using dlstest::Bytes;

struct Mutant {
  std::string name;
  Bytes image;
  bool whole;  // the collection as it was made
};

void PrintTo(const Mutant& m, std::ostream* os) { *os << m.name; }

u32 Le32(const Bytes& image, size_t at) {
  return static_cast<u32>(image[at] | image[at + 1] << 8 | image[at + 2] << 16) |
         static_cast<u32>(image[at + 3]) << 24;
}

void PutLe32(Bytes& image, size_t at, u32 value) {
  for (int i = 0; i < 4; ++i)
    image[at + static_cast<size_t>(i)] = static_cast<u8>(value >> (8 * i));
}

// The offsets of the size fields of every chunk and list inside the RIFF
// form, in file order.
void CollectSizeFields(const Bytes& image, size_t begin, size_t end, std::vector<size_t>& fields) {
  for (size_t at = begin; at + 8 <= end;) {
    const u32 size = Le32(image, at + 4);
    fields.push_back(at + 4);
    const size_t next = at + 8 + size + (size & 1);
    if (std::equal(image.begin() + static_cast<std::ptrdiff_t>(at),
                   image.begin() + static_cast<std::ptrdiff_t>(at) + 4, "LIST")) {
      CollectSizeFields(image, at + 12, std::min(next, end), fields);
    }
    at = next;
  }
}

// The collection of tests/data/dls: two instruments (one a drum kit, with
// level 1 and level 2 articulations), three waves, one with a loop.
Bytes Fixture() {
  return dlstest::ReadBytes(std::string(MELVANE_TEST_DATA) + "/dls/collection.dls");
}

// A collection made through the library: a level 2 instrument with an
// articulation and two regions, one wave of 8 and one of 16 bits.
Bytes Built() {
  dlstest::CollectionBuilder builder;
  builder.AddWave(24, 1, 8);
  builder.AddWave(16);
  cDlsList* organ = builder.AddInstrument(0, 19);
  cDls_SetListInfo(organ, C_FOURCC('I', 'N', 'A', 'M'), "Organ");
  builder.AddRegion(organ, 0, 0, 59, true);
  builder.AddRegion(organ, 1, 60, 127, true);
  dlstest::CollectionBuilder::AddArticulation(organ, true, 0x0104, 100, false);
  cDls_SetDlsInfo(builder.Root(), C_FOURCC('I', 'N', 'A', 'M'), "Built");
  return builder.Image();
}

// Draws a number below `bound` from the generator: the generator's output is
// the same everywhere, a standard distribution's need not be.
size_t Below(std::mt19937& random, size_t bound) { return static_cast<size_t>(random() % bound); }

constexpr int kFlips = 8;
constexpr int kCuts = 4;
constexpr int kSizes = 6;

void AddMutants(const std::string& source, const Bytes& image, std::mt19937& random,
                std::vector<Mutant>& mutants) {
  mutants.push_back({source + "_Unchanged", image, true});
  for (int i = 0; i < kFlips; ++i) {
    Mutant flip{"", image, false};
    const size_t at = 8 + Below(random, image.size() - 8);
    const int bit = static_cast<int>(Below(random, 8));
    flip.image[at] = static_cast<u8>(flip.image[at] ^ (1 << bit));
    flip.name = source + "_Flip" + std::to_string(i) + "_Byte" + std::to_string(at) + "Bit" +
                std::to_string(bit);
    mutants.push_back(std::move(flip));
  }
  for (int i = 0; i < kCuts; ++i) {
    const size_t keep = 12 + Below(random, image.size() - 12);
    mutants.push_back({source + "_Cut" + std::to_string(i) + "_To" + std::to_string(keep),
                       Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(keep)),
                       false});
  }
  std::vector<size_t> fields;
  CollectSizeFields(image, 12, image.size(), fields);
  for (int i = 0; i < kSizes; ++i) {
    Mutant sized{"", image, false};
    const size_t at = fields[Below(random, fields.size())];
    const u32 was = Le32(image, at);
    const u32 wrong[] = {was + 1, was - 1, was + 2, was * 2, 0, 0xFFFFFFFFu};
    const u32 now = wrong[Below(random, std::size(wrong))];
    PutLe32(sized.image, at, now);
    sized.name = source + "_Size" + std::to_string(i) + "_At" + std::to_string(at) + "Was" +
                 std::to_string(was) + "Now" + std::to_string(now);
    mutants.push_back(std::move(sized));
  }
}

std::vector<Mutant> SeededMutants() {
  std::mt19937 random(20261216);
  std::vector<Mutant> mutants;
  AddMutants("Fixture", Fixture(), random, mutants);
  AddMutants("Built", Built(), random, mutants);
  return mutants;
}

int Loads(const std::vector<peers::Verdict>& verdicts) {
  return static_cast<int>(std::count_if(verdicts.begin(), verdicts.end(),
                                        [](const peers::Verdict& v) { return v.loads; }));
}

// One line per judge: whether it loaded the mutant and the saved file, and
// what it said of one it refused.
std::string Table(const std::vector<peers::Verdict>& before,
                  const std::vector<peers::Verdict>& after) {
  std::string table;
  for (size_t i = 0; i < before.size(); ++i) {
    table += before[i].reader + ": mutant " + (before[i].loads ? "loads" : "refused") + ", saved " +
             (after[i].loads ? "loads" : "refused: " + after[i].output) + "\n";
  }
  return table;
}

class Mutants : public testing::TestWithParam<Mutant> {
 protected:
  TempFolder m_folder;
  ScriptedPrompts m_prompts;
  ListenerHub m_hub;
  DlsDocument m_document{m_hub, nullptr};
};

TEST_P(Mutants, SavedAfterAYesLoadInNoFewerJudgesThanTheyDid) {
  const Mutant& mutant = GetParam();
  const std::string input = m_folder.Write("mutant.dls", mutant.image);
  const std::string work = m_folder.Write("work.dls", mutant.image);
  const std::vector<peers::Verdict> before = peers::Verdicts(input);

  bool opened = false;
  try {
    opened = m_document.Open(ToWx(work.c_str()));
  } catch (const kxException& error) {
    RecordProperty("refused", error.what());
  }
  if (!opened) {
    EXPECT_EQ(dlstest::ReadBytes(work), mutant.image) << "a refused file stays as it was";
    EXPECT_FALSE(mutant.whole) << "a whole collection opens";
    return;
  }
  const bool damaged = !m_document.TakeDamageReport().empty();
  EXPECT_FALSE(mutant.whole && damaged) << "a whole collection opens without a report";
  if (damaged) m_prompts.Answer(wxYES);
  ASSERT_TRUE(m_document.Save(wxString(), false));
  const std::vector<peers::Verdict> after = peers::Verdicts(work);
  RecordProperty("judges", Table(before, after));

  EXPECT_GE(Loads(after), Loads(before)) << Table(before, after);
  EXPECT_TRUE(!mutant.whole || Loads(before) == 4) << Table(before, after);
  if (damaged || Loads(before) != 4) return;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].output, before[i].output) << before[i].reader << " reads it otherwise";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeded, Mutants, testing::ValuesIn(SeededMutants()),
                         [](const testing::TestParamInfo<Mutant>& info) {
                           return info.param.name;
                         });

}  // namespace
