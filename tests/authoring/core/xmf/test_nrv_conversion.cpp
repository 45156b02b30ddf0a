// NRV sample files into DLS files: one collection per file or one for all,
// with each file's outcome told apart (converted, unreadable, refused), and a
// DLS file that cannot be written.
#include <gtest/gtest.h>
#include <kxcore/kxStatus.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsIns.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PeerReaders.h"
#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WithoutRoot.h"
#include "xmf/NrvConversion.h"

using fixtures::Bytes;
using Outcome = NrvFileOutcome;
namespace fs = std::filesystem;

namespace {

// A kxArray of path strings that owns them.
class PathList {
 public:
  explicit PathList(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
      m_paths.push_back(std::make_unique<kxString>(path.c_str()));
      m_array.AddItem(m_paths.back().get());
    }
  }
  const kxArray& Array() const { return m_array; }

 private:
  std::vector<std::unique_ptr<kxString>> m_paths;
  kxArray m_array;
};

struct Instrument {
  std::string name;
  u8 program;
  bool operator==(const Instrument&) const = default;
};

void PrintTo(const Instrument& i, std::ostream* out) { *out << i.name << "@" << int(i.program); }

// The instruments of a DLS file, by name and program.
std::vector<Instrument> InstrumentsOf(const std::string& path) {
  const Bytes image = fixtures::ReadFile(path);
  cDlsRoot* root = cDlsDec(image.data(), u32(image.size()), 0, nullptr);
  std::vector<Instrument> out;
  if (root == nullptr) return out;
  for (s32 i = 0; cDlsList* instrument = cDls_GetInstrumentList(root, i); ++i) {
    s32 length = 0;
    const u8* name = cDlsIns_GetInfo(instrument, C_FOURCC('I', 'N', 'A', 'M'), &length);
    u8 msb = 0, lsb = 0, program = 0, drum = 0;
    cDls_GetMidiLocale(root, i, &msb, &lsb, &program, &drum);
    std::string text = length > 0 ? std::string(name, name + length) : "";
    text = text.c_str();  // without the terminating zero the chunk may hold
    out.push_back({text, program});
  }
  cDls_Delete(root);
  return out;
}

TEST(NrvConversion, OneFileBecomesOneInstrumentNamedAfterIt) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("flute.dra"), fixtures::NrvFile());
  std::vector<Outcome> outcomes;
  EXPECT_EQ(ConvertNrvFiles(PathList({folder.File("flute.dra")}).Array(),
                            folder.File("flute.dls").c_str(), &outcomes),
            KX_OK);
  EXPECT_EQ(outcomes, std::vector<Outcome>{Outcome::Converted});
  EXPECT_EQ(InstrumentsOf(folder.File("flute.dls")), (std::vector<Instrument>{{"flute", 0}}));
}

TEST(NrvConversion, WritesCollectionsThatEveryReaderLoads) {
  TempFolder folder;
  for (const size_t files : {1, 3}) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < files; ++i) {
      paths.push_back(folder.File("sample" + std::to_string(i) + ".dra"));
      fixtures::WriteFile(paths.back(), fixtures::NrvFile());
    }
    const std::string output = folder.File("batch" + std::to_string(files) + ".dls");
    ASSERT_EQ(ConvertNrvFiles(PathList(paths).Array(), output.c_str()), KX_OK);
    EXPECT_EQ(peers::Refusals(output), "") << files << " files";
  }
}

TEST(NrvConversion, BatchTellsWhichFilesWereConvertedAndWhichWereNot) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("a.dra"), fixtures::NrvFile());
  fixtures::WriteFile(folder.File("c.dra"), Bytes(200, 0x33));
  fixtures::WriteFile(folder.File("d.dra"), fixtures::NrvFile());
  fs::create_directory(folder.File("e.dra"));
  std::vector<Outcome> outcomes;
  const PathList paths({folder.File("a.dra"), folder.File("b.dra"), folder.File("c.dra"),
                        folder.File("d.dra"), folder.File("e.dra")});
  EXPECT_EQ(ConvertNrvFiles(paths.Array(), folder.File("all.dls").c_str(), &outcomes), KX_OK);
  EXPECT_EQ(outcomes,
            (std::vector<Outcome>{Outcome::Converted, Outcome::Unreadable, Outcome::Refused,
                                  Outcome::Converted, Outcome::Unreadable}));
  EXPECT_EQ(InstrumentsOf(folder.File("all.dls")), (std::vector<Instrument>{{"a", 0}, {"d", 1}}));
}

TEST(NrvConversion, NothingUsableWritesNothing) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("c.dra"), Bytes(200, 0x33));
  fixtures::WriteFile(folder.File("old.dls"), Bytes(10, 'o'));
  std::vector<Outcome> outcomes;
  EXPECT_EQ(ConvertNrvFiles(PathList({folder.File("c.dra"), folder.File("missing.dra")}).Array(),
                            folder.File("old.dls").c_str(), &outcomes),
            KX_BAD_VALUE);
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::Refused, Outcome::Unreadable}));
  EXPECT_TRUE(fixtures::ReadFile(folder.File("old.dls")) == Bytes(10, 'o'));

  EXPECT_EQ(ConvertNrvFiles(PathList({}).Array(), folder.File("old.dls").c_str(), &outcomes),
            KX_BAD_VALUE);
  EXPECT_TRUE(outcomes.empty());
}

TEST(NrvConversion, MoreFilesThanTheConverterTakesAreRefusedAsABatch) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("a.dra"), fixtures::NrvFile());
  const PathList many(std::vector<std::string>(256, folder.File("a.dra")));
  std::vector<Outcome> outcomes;
  EXPECT_EQ(ConvertNrvFiles(many.Array(), folder.File("many.dls").c_str(), &outcomes),
            KX_BAD_VALUE);
  EXPECT_EQ(outcomes, std::vector<Outcome>(256, Outcome::NotWritten));
  const PathList tooManyVoices(std::vector<std::string>(129, folder.File("a.dra")));
  EXPECT_EQ(ConvertNrvFiles(tooManyVoices.Array(), folder.File("many.dls").c_str()), KX_BAD_VALUE);
  EXPECT_FALSE(fs::exists(folder.File("many.dls")));
}

TEST(NrvConversionWrites, UnreadableFileAndUnwritableOutputAreReported) {
  if (RanAsNobody()) return;
  TempFolder folder;
  fixtures::WriteFile(folder.File("a.dra"), fixtures::NrvFile());
  fixtures::WriteFile(folder.File("secret.dra"), fixtures::NrvFile());
  fs::permissions(folder.File("secret.dra"), fs::perms::none);
  const std::string locked = folder.File("locked");
  fs::create_directory(locked);
  fixtures::WriteFile(locked + "/old.dls", Bytes(10, 'o'));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const PathList paths({folder.File("a.dra"), folder.File("secret.dra")});

  std::vector<Outcome> outcomes;
  EXPECT_EQ(ConvertNrvFiles(paths.Array(), (locked + "/old.dls").c_str(), &outcomes),
            KX_FILE_ERROR);
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::NotWritten, Outcome::Unreadable}));
  EXPECT_TRUE(fixtures::ReadFile(locked + "/old.dls") == Bytes(10, 'o'));

  EXPECT_EQ(ConvertNrvFiles(paths.Array(), folder.File("a.dls").c_str(), &outcomes), KX_OK);
  EXPECT_EQ(outcomes, (std::vector<Outcome>{Outcome::Converted, Outcome::Unreadable}));
}

}  // namespace
