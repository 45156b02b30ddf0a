// The load-time filter that makes a leniently read collection regular, and
// the checks of mandatory parts, wave links, loops and wave formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dls_collection_fixture.h"
#include "dls_images.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsCheck.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsFilter.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"

using dlsfix::Bytes;
using dlsfix::Le;

namespace {

// ----- Image builders -----

Bytes List(const char* type, const std::vector<Bytes>& items) {
  // The body starts with the four-character type, so the size written below counts the type and
  // the items but not the eight bytes of "LIST" and the size itself. An item has to be a finished
  // chunk or list, since it is appended as it is.
  Bytes body;
  dlstest::appendTag(body, type);
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  Bytes out;
  dlstest::appendTag(out, "LIST");
  dlstest::appendLE(out, (u32)body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Same layout as List, with "RIFF" as the outer tag and "DLS " as the form type. The order of the
// items is the order in the image, and the expected dumps depend on it.
Bytes Riff(const std::vector<Bytes>& items) {
  Bytes body;
  dlstest::appendTag(body, "DLS ");
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  Bytes out;
  dlstest::appendTag(out, "RIFF");
  dlstest::appendLE(out, (u32)body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes Chunk(const char* id, const Bytes& data) { return dlstest::chunk(id, data); }
// Le takes pairs of a width in bytes and a value. The count is written as given, so a case can
// state one that disagrees with the instruments that follow.
Bytes Colh(u32 count) { return Chunk("colh", Le({{4, count}})); }
Bytes Insh(u32 regions) { return Chunk("insh", Le({{4, regions}, {4, 0}, {4, 0}})); }
Bytes Art(const char* id, std::initializer_list<u32> templates) {
  return Chunk(id, dlscoll::ArtBytes(templates));
}

// The region covers keys and velocities 0 to 127. Its link is the last field of "wlnk", an index
// into the pool table, and it shows in a dump as the number after "wlnk:12=". Extra items come
// after the link, so articulation lists and "wsmp" are dumped behind it.
Bytes Region(const char* type, std::vector<Bytes> extra = {}, u32 wave = 0) {
  std::vector<Bytes> items = {Chunk("rgnh", Le({{2, 0}, {2, 127}, {2, 0}, {2, 127}, {4, 0}})),
                              Chunk("wlnk", Le({{4, 0}, {4, 1}, {4, wave}}))};
  items.insert(items.end(), extra.begin(), extra.end());
  return List(type, items);
}

// inshCount is separate from the number of regions so that the two can disagree: Instrument(0,
// four regions) has to come out of the filter as "insh:12=4".
Bytes Instrument(u32 inshCount, std::vector<Bytes> regions, std::vector<Bytes> extra = {}) {
  std::vector<Bytes> items = {Insh(inshCount), List("lrgn", regions)};
  items.insert(items.end(), extra.begin(), extra.end());
  return List("ins ", items);
}

// dataBytes counts bytes, not frames. A frame takes `align` bytes: 16 bits * 2 channels / 8 = 4,
// so 2000 bytes are 500 stereo frames. With bits = 0 the alignment is 0 too, which the loop check
// has to survive. The default wave is 48 bytes long: 12 for the list header and type, 24 for "fmt
// " and 12 for "data".
Bytes Wave(u16 bits = 16, u16 channels = 1, u32 dataBytes = 4, std::vector<Bytes> extra = {}) {
  const u16 align = (u16)(bits * channels / 8);
  std::vector<Bytes> items = {
      Chunk("fmt ",
            Le({{2, 1}, {2, channels}, {4, 8000}, {4, 8000 * align}, {2, align}, {2, bits}})),
      Chunk("data", Bytes(dataBytes, 0))};
  items.insert(items.end(), extra.begin(), extra.end());
  return List("wave", items);
}

// A pool table of `cues` entries at the offsets of the waves given, one
// after another (every offset 0 when none is given).
Bytes Ptbl(u32 cues, const std::vector<Bytes>& waves = {}) {
  // Eight bytes of header, then four per entry, so "ptbl:12" in a dump means one entry and
  // "ptbl:24" means four.
  Bytes data = Le({{4, 8}, {4, cues}});
  u32 offset = 0;
  for (u32 i = 0; i < cues; ++i) {
    dlstest::appendLE(data, offset);
    // Entries beyond the last wave go on in steps of its size, so their offsets run past the pool:
    // eight entries over one 48-byte wave give 0, 48, 96 and so on up to 336. The test for an
    // empty vector must come first, because size() - 1 would wrap around there.
    if (!waves.empty())
      offset += static_cast<u32>(waves[std::min<size_t>(i, waves.size() - 1)].size());
  }
  return Chunk("ptbl", data);
}
const Bytes kPool = List("wvpl", {Wave()});
// The first eight characters are "ptbl:12 ". The first filter case cuts the string there to put
// the instrument list between table and pool, so a change to that part must change the substr
// calls as well.
const std::string kPoolDump = "ptbl:12 wvpl(wave(fmt :16 data:4))";

// The header is 20 bytes and a loop record 16. Just one record is written whatever non-zero count
// is given, so the callers pass 0 or 1. Start and length are in frames, not bytes.
Bytes Wsmp(u32 loopCount, u32 start = 0, u32 length = 0) {
  Bytes data = Le({{4, 20}, {2, 60}, {2, 0}, {4, 0}, {4, 0}, {4, loopCount}});
  if (loopCount != 0) {
    Bytes loop = Le({{4, 16}, {4, 0}, {4, start}, {4, length}});
    data.insert(data.end(), loop.begin(), loop.end());
  }
  return Chunk("wsmp", data);
}

// The result owns the tree and may be null, so callers test it before use. The tree has to stand
// without the image: some tests pass a temporary that is gone by the next statement.
dlstest::RootPtr ReadLeniently(const Bytes& image) {
  return dlstest::RootPtr(cDlsDec(image.data(), (u32)image.size(), 1, nullptr));
}

const Bytes kRegularRegion = Region("rgn ");

// ----- The filter -----

TEST(DlsFilter, MakesIrregularCollectionsRegular) {
  using dlscoll::kModLfoDelay;
  using dlscoll::kModLfoFrequency;
  using dlscoll::kVibLfoFrequency;
  using dlscoll::kVolDelay;
  // In a dump the number after the colon is the size of the chunk data, the one after "=" is the
  // count or wave index it holds, and the one in brackets is the number of articulation blocks.
  struct Case {
    const char* name;
    Bytes image;
    std::string after;  // Dump of the tree after the filter
  };
  const std::string plainInstrument = "ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0)))";
  // Most images have no "ptbl", yet the expected dumps do, because the filter builds one from the
  // pool. An articulation chunk takes 8 bytes plus 12 per block: merging three chunks of one block
  // (20 bytes each) gives 8 + 3 * 12 = 44. Level 2 wins where the levels mix: a "lar2" holding
  // "art1" and a "lart" holding "art2" both end as "lar2" with "art2". A "rgn2" without any
  // articulation keeps its type.
  const std::vector<Case> cases = {
      {"regular collection stays as it is",
       Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})}), Ptbl(1), kPool}),
       "colh:4=1 " + kPoolDump.substr(0, 8) + "lins(" + plainInstrument + ") " +
           kPoolDump.substr(8)},
      {"header counting 5 of 3 instruments",
       Riff({Colh(5),
             List("lins", {Instrument(1, {kRegularRegion}), Instrument(1, {kRegularRegion}),
                           Instrument(1, {kRegularRegion})}),
             kPool}),
       "colh:4=3 ptbl:12 lins(" + plainInstrument + ' ' + plainInstrument + ' ' + plainInstrument +
           ") wvpl(wave(fmt :16 data:4))"},
      {"no header",
       Riff({List("lins", {Instrument(1, {kRegularRegion}), Instrument(1, {kRegularRegion})}),
             kPool}),
       "colh:4=2 ptbl:12 lins(" + plainInstrument + " " + plainInstrument +
           ") wvpl(wave(fmt :16 data:4))"},
      {"insh counting 0 of 4 regions, one of them rgn2",
       Riff({Colh(1),
             List("lins", {Instrument(0, {kRegularRegion, kRegularRegion, Region("rgn2"),
                                          kRegularRegion})}),
             kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=4 lrgn(rgn (rgnh:12 wlnk:12=0) rgn (rgnh:12 "
       "wlnk:12=0) rgn2(rgnh:12 wlnk:12=0) rgn (rgnh:12 wlnk:12=0)))) wvpl(wave(fmt :16 "
       "data:4))"},
      {"art1 holding a level-2-only block in a lart",
       Riff(
           {Colh(1),
            List("lins",
                 {Instrument(1, {kRegularRegion},
                             {List("lart", {Art("art1", {kModLfoFrequency, kVibLfoFrequency})})})}),
            kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0)) lar2(art2:32[2]))) "
       "wvpl(wave(fmt :16 data:4))"},
      {"articulation lists without articulation chunks",
       Riff({Colh(1),
             List("lins", {Instrument(1,
                                      {Region("rgn ", {List("lart", {Chunk("junk", {1, 2})}),
                                                       List("lar2", {})})},
                                      {List("lar2", {Chunk("junk", {1, 2})}), List("lart", {})})}),
             kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0)))) wvpl(wave(fmt "
       ":16 data:4))"},
      {"three lar2 lists merged into the first",
       Riff({Colh(1),
             List("lins", {Instrument(1, {kRegularRegion},
                                      {List("lar2", {Art("art2", {kModLfoFrequency})}),
                                       List("lar2", {Art("art2", {kVolDelay})}),
                                       List("lar2", {Art("art2", {kModLfoDelay})})})}),
             kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0)) lar2(art2:44[3]))) "
       "wvpl(wave(fmt :16 data:4))"},
      {"list kinds follow their chunks",
       Riff({Colh(1),
             List("lins",
                  {Instrument(1, {Region("rgn ", {List("lar2", {Art("art1", {kModLfoDelay})})})},
                              {List("lart", {Art("art2", {kVolDelay})})})}),
             kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0 lar2(art2:20[1]))) "
       "lar2(art2:20[1]))) wvpl(wave(fmt :16 data:4))"},
      {"rgn2 with level-1 articulation becomes rgn, rgn2 with lar2 stays",
       Riff({Colh(1),
             List("lins",
                  {Instrument(2, {Region("rgn2", {List("lart", {Art("art1", {kModLfoDelay})})}),
                                  Region("rgn2", {List("lar2", {Art("art2", {kVolDelay})})})})}),
             kPool}),
       "colh:4=1 ptbl:12 lins(ins (insh:12=2 lrgn(rgn (rgnh:12 wlnk:12=0 lart(art1:20[1])) "
       "rgn2(rgnh:12 wlnk:12=0 lar2(art2:20[1]))))) wvpl(wave(fmt :16 data:4))"},
      // Every offset is 0: the first entry keeps the first wave; nothing
      // tells whose the second wave is, so the reader keeps an empty wave
      // for each of the other entries, and the second wave follows.
      {"stale pool table",
       Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})}), Ptbl(3),
             List("wvpl", {Wave(), Wave(8, 1, 2)})}),
       "colh:4=1 ptbl:24 lins(" + plainInstrument +
           ") wvpl(wave(fmt :16 data:4) wave() wave() wave(fmt :16 data:2))"},
  };
  // A null tree ends the whole test, as the calls below would use it. The other failures are
  // reported with the name of the case, and the loop goes on.
  for (const Case& c : cases) {
    dlstest::RootPtr root = ReadLeniently(c.image);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_TRUE(cDlsFilter_Filter(root.get())) << c.name;
    // The second run is compared with this dump, not with c.after, so a wrong first result does
    // not hide whether the filter is stable.
    const std::string after = dlscoll::Dump(root.get());
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_TRUE(dlscoll::CountsAgree(root.get())) << c.name;
    // A second run has nothing left to do.
    EXPECT_TRUE(cDlsFilter_Filter(root.get())) << c.name;
    EXPECT_EQ(dlscoll::Dump(root.get()), after) << c.name;
  }
}

// The steps run in a fixed order and a failure does not undo the earlier ones. The dumps show how
// far the filter got: a corrected "colh" beside an untouched "insh" means it stopped between the
// two.
TEST(DlsFilter, StopsAtTheFirstStepThatFails) {
  struct Case {
    const char* name;
    Bytes image;
    std::string after;
  };
  // With no "lins" even the header keeps its 4. The "junk" list is left out of the count, giving 1
  // and not 2, but stays in the tree. A two-byte "insh" cannot hold the four-byte count and is
  // left as it is. Without a pool the table is still added, with its 8-byte header and no entries,
  // and the result is false.
  const std::vector<Case> cases = {
      {"no lins: nothing changes", Riff({Colh(4), kPool}), "colh:4=4 wvpl(wave(fmt :16 data:4))"},
      {"instrument without lrgn: only the header count is set",
       Riff({Colh(4), List("lins", {List("ins ", {Insh(3)})}), kPool}),
       "colh:4=1 lins(ins (insh:12=3)) wvpl(wave(fmt :16 data:4))"},
      {"sublist of lins that is no instrument: counted out, then refused",
       Riff({List("lins", {Instrument(1, {kRegularRegion}), List("junk", {})}), kPool}),
       "colh:4=1 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0))) junk()) wvpl(wave(fmt :16 "
       "data:4))"},
      {"insh too short to hold the count",
       Riff({Colh(4), List("lins", {List("ins ", {Chunk("insh", {1, 2}), List("lrgn", {})})}),
             kPool}),
       "colh:4=1 lins(ins (insh:2 lrgn())) wvpl(wave(fmt :16 data:4))"},
      {"no wave pool: everything but the pool table is done",
       Riff({List("lins", {Instrument(0, {kRegularRegion})})}),
       "colh:4=1 ptbl:8 lins(ins (insh:12=1 lrgn(rgn (rgnh:12 wlnk:12=0))))"},
  };
  for (const Case& c : cases) {
    dlstest::RootPtr root = ReadLeniently(c.image);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_FALSE(cDlsFilter_Filter(root.get())) << c.name;
    EXPECT_EQ(dlscoll::Dump(root.get()), c.after) << c.name;
  }
  EXPECT_FALSE(cDlsFilter_Filter(nullptr));
}

TEST(DlsFilter, EveryStepNeedsTheInstrumentList) {
  // The header counts 0 instruments, which agrees with the tree, so the failures below come from
  // the missing list and not from a wrong count.
  dlstest::RootPtr root = ReadLeniently(Riff({Colh(0), kPool}));
  ASSERT_NE(root, nullptr);
  // The braced list needs one common function type, so a step with another signature would not
  // compile here. The steps share one tree.
  for (auto step : {cDlsFilter_Colh, cDlsFilter_Insh, cDlsFilter_Art1, cDlsFilter_Lart,
                    cDlsFilter_Rgn2, cDlsFilter_ArtBlock}) {
    EXPECT_FALSE(step(root.get()));
  }
  // The pool table depends on the waves alone, and this image has a pool.
  EXPECT_TRUE(cDlsFilter_Ptbl(root.get()));
}

// ----- The checks -----

// A regular collection of one instrument whose region links wave
// `regionWave` and may hold a "wsmp", over the given waves and pool table.
Bytes Collection(std::vector<Bytes> waves, std::vector<Bytes> regionExtra = {}, u32 regionWave = 0,
                 int cues = -1) {
  // A negative `cues` asks for one entry per wave; zero or more sets the number outright. The
  // table and the pool are built from the same waves, so the offsets match the real sizes: a wave
  // with 2000 data bytes is 2044 bytes long, and the next one starts at offset 2044.
  return Riff({Colh(1), List("lins", {Instrument(1, {Region("rgn ", regionExtra, regionWave)})}),
               Ptbl(cues >= 0 ? (u32)cues : (u32)waves.size(), waves), List("wvpl", waves)});
}

TEST(DlsCheck, LoopsMustEndWithinTheirWave) {
  // A loop fits when start + length is at most the number of frames: 900 + 100 = 1000 passes for
  // 1000 frames, 900 + 101 does not. In 32 bits 0xFFFFFFFF + 2 wraps to 1 and would seem to fit. A
  // region's loop is measured against the wave it links: the second wave there has 200 bytes, so
  // 100 frames, while the first would have held the loop.
  struct Case {
    const char* name;
    Bytes image;
    // Also false when the check cannot measure: no pool, a link to a missing wave or a frame size
    // of 0, even if "wsmp" holds no loop.
    bool fits;
  };
  // 2000 data bytes: 1000 frames of 16-bit mono, 500 of 16-bit stereo.
  const std::vector<Case> cases = {
      {"mono loop ending on the last frame", Collection({Wave(16, 1, 2000, {Wsmp(1, 900, 100)})}),
       true},
      {"mono loop one frame too long", Collection({Wave(16, 1, 2000, {Wsmp(1, 900, 101)})}), false},
      {"stereo loop ending on the last frame", Collection({Wave(16, 2, 2000, {Wsmp(1, 400, 100)})}),
       true},
      {"stereo loop past the last frame", Collection({Wave(16, 2, 2000, {Wsmp(1, 900, 100)})}),
       false},
      {"8-bit loop ending on the last frame", Collection({Wave(8, 1, 2000, {Wsmp(1, 0, 2000)})}),
       true},
      {"start and length that wrap around 32 bits",
       Collection({Wave(16, 1, 2000, {Wsmp(1, 0xFFFFFFFFu, 2)})}), false},
      {"no loop", Collection({Wave(16, 1, 2000, {Wsmp(0)})}), true},
      {"bad loop in a wave after one without wsmp",
       Collection({Wave(), Wave(16, 1, 2000, {Wsmp(1, 900, 101)})}), false},
      {"region loop ending on the last frame", Collection({Wave(16, 1, 2000)}, {Wsmp(1, 900, 100)}),
       true},
      {"region loop past the end of its wave",
       Collection({Wave(16, 1, 2000), Wave(16, 1, 200)}, {Wsmp(1, 900, 100)}, 1), false},
      {"region with wsmp linking a missing wave", Collection({Wave(16, 1, 2000)}, {Wsmp(0)}, 1),
       false},
      {"wave of 0 bits with a wsmp", Collection({Wave(0, 1, 2000, {Wsmp(0)})}), false},
      {"wsmp claiming a loop it does not hold",
       Collection(
           {Wave(16, 1, 2000, {Chunk("wsmp", Le({{4, 20}, {4, 0}, {4, 0}, {4, 0}, {4, 1}}))})}),
       false},
      {"no wave pool", Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})})}), false},
  };
  for (const Case& c : cases) {
    dlstest::RootPtr root = ReadLeniently(c.image);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_EQ(cDlsCheck_Wsmp(root.get()), c.fits) << c.name;
  }
}

// The two checks are independent, so each case states both results. A missing "colh", "insh" or
// "data" leaves the links valid, while a missing "lins", "lrgn", "wlnk", "ptbl" or "wvpl" fails
// both.
TEST(DlsCheck, MandatoryPartsAndWaveLinks) {
  struct Case {
    const char* name;
    Bytes image;
    bool mandatory;
    // The index must be below the entry count and lead to a wave in the pool. Index 3 fails with
    // three entries although a fourth wave exists; index 5 passes the count of 8 but not the 4
    // waves.
    bool tableIndex;
  };
  const Bytes wave = Wave();
  const std::vector<Case> cases = {
      {"regular", Collection({wave, wave, wave}, {}, 2), true, true},
      {"wave index equal to the cue count", Collection({wave, wave, wave, wave}, {}, 3, 3), true,
       false},
      // The 48-byte pool holds at most 4 waves: the reader gives the 8
      // entries 4 waves, 3 of them empty.
      {"wave index past the pool", Collection({wave}, {}, 5, 8), false, false},
      {"no ptbl", Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})}), kPool}), false,
       false},
      {"no colh", Riff({List("lins", {Instrument(1, {kRegularRegion})}), Ptbl(1), kPool}), false,
       true},
      {"no lins", Riff({Colh(0), Ptbl(1), kPool}), false, false},
      {"no wvpl", Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})}), Ptbl(1)}), false,
       false},
      {"instrument without insh",
       Riff({Colh(1), List("lins", {List("ins ", {List("lrgn", {kRegularRegion})})}), Ptbl(1),
             kPool}),
       false, true},
      {"instrument without lrgn",
       Riff({Colh(1), List("lins", {List("ins ", {Insh(0)})}), Ptbl(1), kPool}), false, false},
      {"region without wlnk",
       Riff({Colh(1), List("lins", {Instrument(1, {List("rgn ", {Chunk("rgnh", Bytes(12, 0))})})}),
             Ptbl(1), kPool}),
       false, false},
      {"wave without data",
       Riff({Colh(1), List("lins", {Instrument(1, {kRegularRegion})}), Ptbl(1),
             List("wvpl", {List("wave", {Chunk("fmt ", Bytes(16, 0))})})}),
       false, true},
  };
  for (const Case& c : cases) {
    dlstest::RootPtr root = ReadLeniently(c.image);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_EQ(cDlsCheck_Mandatory(root.get()), c.mandatory) << c.name;
    EXPECT_EQ(cDlsCheck_TableIndex(root.get()), c.tableIndex) << c.name;
    // The integrity check is exactly the two above taken together. It does not cover loops or wave
    // formats.
    EXPECT_EQ(cDlsCheck_CheckIntegrity(root.get()), c.mandatory && c.tableIndex) << c.name;
  }
}

TEST(DlsCheck, EveryWaveMustBePcm) {
  // The first field is the format tag, 2 here where Wave() writes 1. The rest describes 4-bit mono
  // at 8000 Hz in blocks of 256 bytes.
  const Bytes adpcm =
      List("wave", {Chunk("fmt ", Le({{2, 2}, {2, 1}, {4, 8000}, {4, 4000}, {2, 256}, {2, 4}})),
                    Chunk("data", Bytes(4, 0))});
  struct Case {
    const char* name;
    Bytes image;
    bool pcm;
  };
  // One bad wave fails the collection wherever it stands, and so does a wave without "fmt ". With
  // no pool there is no wave to object to, so the result is true, unlike that of the loop check.
  const std::vector<Case> cases = {
      {"PCM waves", Collection({Wave(), Wave(8)}), true},
      {"format tag 2", Collection({adpcm}), false},
      {"PCM then format tag 2", Collection({Wave(), adpcm}), false},
      {"wave without fmt", Collection({List("wave", {Chunk("data", Bytes(4, 0))})}), false},
      {"no wave pool", Riff({Colh(0)}), true},
  };
  for (const Case& c : cases) {
    dlstest::RootPtr root = ReadLeniently(c.image);
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_EQ(cDlsCheck_Wave(root.get()), c.pcm) << c.name;
  }
}

TEST(DlsCheck, ChecksChangeNothing) {
  dlstest::RootPtr root = ReadLeniently(dlstest::collectionFixture());
  ASSERT_NE(root, nullptr);
  // The comparison sees a change only if it shows in the dump, such as a count, a chunk size or
  // the order of the parts.
  const std::string before = dlscoll::Dump(root.get());
  EXPECT_TRUE(cDlsCheck_CheckIntegrity(root.get()));
  EXPECT_TRUE(cDlsCheck_Wave(root.get()));
  EXPECT_EQ(dlscoll::Dump(root.get()), before);
  for (auto check :
       {cDlsCheck_Mandatory, cDlsCheck_TableIndex, cDlsCheck_Wsmp, cDlsCheck_CheckIntegrity}) {
    EXPECT_FALSE(check(nullptr));
  }
  // A null tree has no waves and passes, just as a collection without a pool does.
  EXPECT_TRUE(cDlsCheck_Wave(nullptr));
}

// Whatever the lenient reader makes of the fuzz seeds, the filter and the
// checks run over it without fault (the sanitizer builds watch memory).
TEST(DlsFilterAndCheck, SurviveEveryFuzzSeed) {
  namespace fs = std::filesystem;
  // The corpora are found relative to the test data directory, two levels up, so moving either
  // directory breaks this path.
  const fs::path corpora = fs::path(MELVANE_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";
  u32 files = 0;
  for (const char* corpus : {"fuzz_dls_reader", "fuzz_dls_model", "fuzz_dls_filter"}) {
    // Iterating over a missing directory would throw, so an absent corpus is skipped. The count at
    // the end keeps the test from passing when none is found.
    if (!fs::is_directory(corpora / corpus)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpora / corpus)) {
      const Bytes image = dlstest::readFile(entry.path().string());
      dlstest::RootPtr root = ReadLeniently(image);
      ++files;
      // A refused seed is a valid outcome and has already been counted.
      if (root == nullptr) continue;
      // The result is ignored on purpose: after a failure the tree is only partly filtered, and
      // the checks and the writer must cope with that state too.
      cDlsFilter_Filter(root.get());
      cDlsCheck_CheckIntegrity(root.get());
      cDlsCheck_Mandatory(root.get());
      cDlsCheck_TableIndex(root.get());
      cDlsCheck_Wsmp(root.get());
      cDlsCheck_Wave(root.get());
      u8* buffer = nullptr;
      u32 size = 0;
      // On success the caller owns the buffer and has to release it with cMem_Free.
      if (cDls_GetFile(root.get(), &buffer, &size, nullptr)) cMem_Free(buffer);
    }
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
