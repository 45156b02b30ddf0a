/*
 * Builds whole DLS collections in memory as byte images and derives further images from them by
 * editing bytes. Each builder drives one CollectionBuilder and returns its image. The editing
 * functions walk the image they are given, change a copy at the offsets of that walk, and hand the
 * image back unchanged where a list they need is absent. Sources gathers the results, reads two
 * collections from disk and passes some images through outside writers, whose output stays on disk
 * between runs. A source that could not be read or written carries the reason in `failure`.
 */
#include "Sources.h"

#include <sonakit/cDlsWav.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "DlsTestCollections.h"
#include "Peers.h"

namespace damage {

namespace {

constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

cDlsList* NamedWave(dlstest::CollectionBuilder& builder, const std::string& name, u32 frames,
                    u16 channels, u16 bits) {
  cDlsList* wave = builder.AddWave(frames, channels, bits);
  cDlsWav_SetInfo(wave, kInam, name.c_str());
  return wave;
}

cDlsList* NamedInstrument(dlstest::CollectionBuilder& builder, const std::string& name, u8 bankMsb,
                          u8 program, u8 drum) {
  cDlsList* instrument = builder.AddInstrument(bankMsb, program, drum);
  cDls_SetListInfo(instrument, kInam, name.c_str());
  return instrument;
}

// Start and length count frames, and the callers keep their sum inside the wave: 4 + 20 = 24 in
// waves of at least 30 frames, 8 + 24 = 32 in one of 40.
void Loop(cDlsList* wave, u32 start, u32 length) {
  cDlsWav_SetLoopStart(wave, start);
  cDlsWav_SetLoopLenght(wave, length);
}

// Eight instruments of eight regions each over 64 mono waves of 30 to 93
// frames, every third looped.
Bytes Bank64() {
  dlstest::CollectionBuilder builder;
  for (u32 w = 0; w < 64; ++w) {
    // Every fifth wave, from wave 4 on, has 8 bits. The step of 5 against the loops' step of 3
    // gives looped and unlooped waves of both widths: wave 9 is looped with 8 bits, wave 4 is not
    // looped.
    cDlsList* wave =
        NamedWave(builder, "Wave " + std::to_string(w), 30 + w, 1, w % 5 == 4 ? 8 : 16);
    if (w % 3 == 0) Loop(wave, 4, 20);
  }
  for (u8 i = 0; i < 8; ++i) {
    cDlsList* instrument =
        NamedInstrument(builder, "Bank " + std::to_string(i), 0, static_cast<u8>(i * 9), i == 7);
    for (u16 r = 0; r < 8; ++r) {
      // Region r takes 16 keys, so the eight cover 0 to 127 without overlap. The wave index runs
      // on across instruments: instrument 7, region 7 links wave 63, the last, and each wave is
      // linked once.
      builder.AddRegion(instrument, i * 8u + r, static_cast<u16>(r * 16),
                        static_cast<u16>(r * 16 + 15));
    }
  }
  cDls_SetDlsInfo(builder.Root(), kInam, "Bank64");
  return builder.Image();
}

// Twenty instruments of 26 regions each over 520 mono waves, every third
// looped: a bank of the size a General MIDI set has.
Bytes Bank520() {
  dlstest::CollectionBuilder builder;
  for (u32 w = 0; w < 520; ++w) {
    cDlsList* wave =
        NamedWave(builder, "Wave " + std::to_string(w), 30 + w % 64, 1, w % 5 == 4 ? 8 : 16);
    if (w % 3 == 0) Loop(wave, 4, 20);
  }
  for (u8 i = 0; i < 20; ++i) {
    cDlsList* instrument =
        NamedInstrument(builder, "Bank " + std::to_string(i), 0, static_cast<u8>(i * 6), i == 19);
    for (u16 r = 0; r < 26; ++r) {
      // Four keys a region: region 25 ends at key 103, inside the 127 a key can reach. Instrument
      // 19, region 25 links wave 19 * 26 + 25 = 519, the last.
      builder.AddRegion(instrument, i * 26u + r, static_cast<u16>(r * 4),
                        static_cast<u16>(r * 4 + 3));
    }
  }
  cDls_SetDlsInfo(builder.Root(), kInam, "Bank520");
  return builder.Image();
}

// The closing zero is part of the text's counted length: "Odd." makes 5 bytes, an odd size that
// ChunkOf then pads.
Bytes Text(const std::string& text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

// `image` with its pool table giving the waves of its pool in order.
Bytes TableInPoolOrder(const Bytes& image) {
  // Needed after items were put into waves: a wave that grew pushes the later ones on, and their
  // old offsets no longer land. The table must have room for an entry for each item of the pool,
  // as the loop below writes one for each.
  const Walk walk = WalkImage(image);
  Bytes result = image;
  const Node* table = nullptr;
  const Node* pool = nullptr;
  for (size_t n : Children(walk, 0)) {
    if (!walk.nodes[n].list && walk.nodes[n].id == Tag("ptbl")) table = &walk.nodes[n];
    if (walk.nodes[n].list && walk.nodes[n].id == Tag("wvpl")) pool = &walk.nodes[n];
  }
  if (table == nullptr || pool == nullptr) return image;
  // The table's first field is the size of its own header, so the entries begin that many bytes
  // into its data.
  size_t at = table->Data() + Le32(image, table->Data());
  // Children takes an index, which the pointer's distance from the start of `nodes` gives back.
  for (size_t w : Children(walk, static_cast<size_t>(pool - walk.nodes.data()))) {
    // Offsets count from the pool's first item, not from the pool's own header, so the first wave
    // gets 0.
    PutLe32(result, at, static_cast<uint32_t>(walk.nodes[w].begin - pool->Data()));
    at += 4;
  }
  return result;
}

}  // namespace

// `image` with `item` put first in the `nth` list of type `type` (the form
// for "DLS "), the sizes of the lists that hold it fixed.
Bytes WithItem(const Bytes& image, uint32_t type, size_t nth, const Bytes& item) {
  const Walk walk = WalkImage(image);
  size_t seen = 0;
  for (const Node& node : walk.nodes) {
    // The count goes up only for lists of the right type, because the tests before it end the
    // condition first.
    if (!node.list || node.id != type || seen++ != nth) continue;
    Bytes result = image;
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(node.Data()), item.begin(),
                  item.end());
    // The list itself is among its holders, as the comparison lets both ends be equal. Each size
    // field stands before the place of insertion, so its offset in the old image is still right in
    // the new one.
    for (const Node& holder : walk.nodes) {
      if (holder.list && holder.begin <= node.begin && node.end <= holder.end) {
        PutLe32(result, holder.begin + 4,
                Le32(image, holder.begin + 4) + static_cast<uint32_t>(item.size()));
      }
    }
    return result;
  }
  return image;
}

// A chunk of `id` holding `data`, padded to an even length.
Bytes ChunkOf(uint32_t id, const Bytes& data) {
  // The size field gives the length without the pad byte: 31 bytes of data make a chunk of 40
  // bytes whose size says 31.
  Bytes chunk(8);
  PutLe32(chunk, 0, id);
  PutLe32(chunk, 4, static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), data.begin(), data.end());
  if (data.size() & 1) chunk.push_back(0);
  return chunk;
}

Bytes Variants() {
  const Bytes guid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                      0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const Bytes always = {0x10, 0x00, 0x01, 0x00, 0x00, 0x00};  // a condition that holds: 1
  Bytes sampler(36, 0);
  PutLe32(sampler, 12, 22675);  // the sample period of 44,100 Hz, in nanoseconds
  PutLe32(sampler, 16, 60);
  Bytes cue(28, 0);
  PutLe32(cue, 0, 1);
  PutLe32(cue, 8, Tag("data"));
  Bytes frames(4, 0);
  PutLe32(frames, 0, 40);
  struct Put {
    uint32_t type;
    size_t nth;
    Bytes item;
  };
  // Applied from top to bottom, each item going first in its list, so of two for one list the
  // later stands before the earlier: "cue " ends up before "smpl" in wave 0. None of the items is
  // a list, so `nth` counts the same lists throughout.
  const std::vector<Put> puts = {
      {Tag("DLS "), 0, ChunkOf(Tag("dlid"), guid)},
      {Tag("ins "), 0, ChunkOf(Tag("dlid"), guid)},
      {Tag("wave"), 1, ChunkOf(Tag("dlid"), guid)},
      {Tag("ins "), 1, ChunkOf(Tag("cdl "), always)},
      {Tag("rgn "), 0, ChunkOf(Tag("cdl "), always)},
      {Tag("rgn2"), 0, ChunkOf(Tag("cdl "), always)},
      {Tag("wave"), 0, ChunkOf(Tag("smpl"), sampler)},
      {Tag("wave"), 0, ChunkOf(Tag("cue "), cue)},
      {Tag("wave"), 2, ChunkOf(Tag("fact"), frames)},
      {Tag("wave"), 3, ChunkOf(Tag("JUNK"), Bytes(10, 0))},
      {Tag("INFO"), 0, ChunkOf(Tag("ICOP"), Text("Melvane trials"))},
      {Tag("INFO"), 0, ChunkOf(Tag("IART"), Text("Odd."))},
      {Tag("INFO"), 0, ChunkOf(Tag("ICMT"), Text("Every optional chunk where it may stand"))},
      {Tag("INFO"), 1, ChunkOf(Tag("ICMT"), Text("An instrument's note"))},
      {Tag("INFO"), 5, ChunkOf(Tag("IART"), Text("A wave's maker"))},
  };
  Bytes image = Ensemble();
  // WithItem walks the image anew each time, since every insertion moves the offsets behind it.
  for (const Put& put : puts) image = WithItem(image, put.type, put.nth, put.item);
  return TableInPoolOrder(image);
}

namespace {

// `input` as another writer writes it: `writer` takes the file to read and
// the file to write.
Source Rewritten(const std::string& name, const std::string& writer, const Bytes& input,
                 const std::string& cache) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(cache, ignored);
  // The hash ties the kept file to its input, so a changed collection is written again. The writer
  // is not part of the name: after changing a writer, empty the cache to see its new output.
  const std::string stem = cache + "/" + name + "-" + std::to_string(HashOf(input));
  const std::string kept = stem + ".dls";
  if (!fs::exists(kept)) {
    // The process id keeps two runs that share the cache from writing to the same working files.
    const std::string own = stem + "." + std::to_string(getpid());
    dlstest::WriteBytes(own + ".in.dls", input);
    // The paths are quoted for the shell here, but `writer` goes in as it stands, so the caller
    // quotes it where it needs that.
    const auto [status, said] = RunShellCommand(writer + " '" + own + ".in.dls' '" + own + ".dls'");
    fs::remove(own + ".in.dls", ignored);
    if (status != 0) return {name, {}, name + " could not be written: " + said};
    // Renamed only after the writer succeeded, so a run that was broken off leaves no partial file
    // under the kept name for later runs to take.
    fs::rename(own + ".dls", kept, ignored);
  }
  return {name, dlstest::ReadBytes(kept), {}};
}

Source Read(const std::string& name, const std::string& path) {
  Bytes image = dlstest::ReadBytes(path);
  // An empty image counts as a failed read, so an empty file is reported the same way as a missing
  // one.
  return {name, image, image.empty() ? "cannot read " + path : std::string()};
}

}  // namespace

Bytes Ensemble(uint16_t channels) {
  dlstest::CollectionBuilder builder;
  Loop(NamedWave(builder, "Looped", 40, 1, 16), 8, 24);
  NamedWave(builder, "Eight", 30, 1, 8);
  NamedWave(builder, channels == 2 ? "Stereo" : "Mono", 20, channels, 16);
  NamedWave(builder, "Plain", 16, 1, 16);
  cDlsList* organ = NamedInstrument(builder, "Organ", 0, 19, 0);
  // The second argument is the wave. Each of the four waves is linked by two regions of different
  // instruments: Eight by the Organ's keys 48-83 and the Kit's 35-36. Losing one wave therefore
  // touches two instruments. The tests name waves and regions by these positions, so the order of
  // the calls matters.
  builder.AddRegion(organ, 0, 0, 47, true);
  builder.AddRegion(organ, 1, 48, 83, true);
  builder.AddRegion(organ, 2, 84, 127, true);
  dlstest::CollectionBuilder::AddArticulation(organ, true, 0x0104, 100, false);
  cDlsList* strings = NamedInstrument(builder, "Strings", 1, 48, 0);
  builder.AddRegion(strings, 2, 0, 59);
  builder.AddRegion(strings, 3, 60, 127);
  dlstest::CollectionBuilder::AddArticulation(strings, false, 0x0206, 50, false);
  cDlsList* kit = NamedInstrument(builder, "Kit", 0, 0, 1);
  builder.AddRegion(kit, 1, 35, 36);
  builder.AddRegion(kit, 3, 38, 38);
  builder.AddRegion(kit, 0, 42, 46);
  cDls_SetDlsInfo(builder.Root(), kInam, "Ensemble");
  return builder.Image();
}

Bytes WithSecondPool(const Bytes& image) {
  const Walk walk = WalkImage(image);
  Bytes result = image;
  for (size_t n : Children(walk, 0)) {
    const Node& node = walk.nodes[n];
    if (!node.list || node.id != Tag("wvpl")) continue;
    // Copied from `image`, not from `result`, whose iterators the insertion may invalidate. The
    // pad byte of an odd-sized list goes along. The table needs no change: its offsets fit the
    // copy as well as the first pool.
    result.insert(result.end(), image.begin() + static_cast<std::ptrdiff_t>(node.begin),
                  image.begin() + static_cast<std::ptrdiff_t>(node.end + (node.Size() & 1)));
    // The form's size leaves out its own 8-byte header. Counting to the end of the bytes takes it
    // that nothing followed the form.
    PutLe32(result, 4, static_cast<uint32_t>(result.size() - 8));
    break;
  }
  return result;
}

Bytes WithPoolReversed(const Bytes& image) {
  const Walk walk = WalkImage(image);
  const Node* table = nullptr;
  std::optional<size_t> pool;
  for (size_t n : Children(walk, 0)) {
    const Node& node = walk.nodes[n];
    if (!node.list && node.id == Tag("ptbl") && table == nullptr) table = &node;
    if (node.list && node.id == Tag("wvpl") && !pool) pool = n;
  }
  if (table == nullptr || !pool) return image;
  const Node& list = walk.nodes[*pool];
  const std::vector<size_t> items = Children(walk, *pool);
  // With the pad byte counted in, the pieces laid end to end fill the pool exactly, whatever their
  // order.
  const auto extent = [&](size_t n) {
    const Node& node = walk.nodes[n];
    return Range{node.begin, node.end + (node.Size() & 1)};
  };
  // The pool's items in reverse order, and where each one lands now.
  Bytes result(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(list.Data()));
  std::map<uint32_t, uint32_t> moved;  // offsets in the pool, as they were and now
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    const Range bytes = extent(*item);
    // With lists of 196, 100, 152 and 102 bytes, the old offsets 0, 196, 296 and 448 become 354,
    // 254, 102 and 0.
    moved[static_cast<uint32_t>(bytes.begin - list.Data())] =
        static_cast<uint32_t>(result.size() - list.Data());
    result.insert(result.end(), image.begin() + static_cast<std::ptrdiff_t>(bytes.begin),
                  image.begin() + static_cast<std::ptrdiff_t>(bytes.end));
  }
  // The rest follows unchanged. The pool keeps its length, so no size field needs fixing and the
  // table stays where the walk found it.
  const size_t end = items.empty() ? list.Data() : extent(items.back()).end;
  result.insert(result.end(), image.begin() + static_cast<std::ptrdiff_t>(end), image.end());
  const size_t header = Le32(image, table->Data());
  const size_t count = Le32(image, table->Data() + 4);
  // The count alone is not relied on: the loop also stops where an entry would run past the
  // table's chunk.
  for (size_t e = 0; e < count && table->Data() + header + 4 * e + 4 <= table->end; ++e) {
    const size_t at = table->Data() + header + 4 * e;
    const auto now = moved.find(Le32(image, at));
    // An offset at which no item began is left as it was.
    if (now != moved.end()) PutLe32(result, at, now->second);
  }
  return result;
}

std::vector<Source> Sources(const SourcePlaces& places, SourceSet set) {
  // Quoted so that a path with spaces stays one word to the shell. The other command is passed on
  // unquoted and may therefore carry arguments.
  const std::string instpatch = "'" + places.instpatchWriter + "'";
  const std::string spessasynth = places.spessasynthWriter;
  std::vector<Source> sources = {
      Read("Fixture", places.testData + "/dls/collection.dls"),
      Read("Samples", places.sampleCollection),
      {"Ensemble", Ensemble(), {}},
      Rewritten("InstpatchWritten", instpatch, Ensemble(), places.cache),
      Rewritten("SpessasynthWritten", spessasynth, Ensemble(1), places.cache),
      Rewritten("SpessasynthBank64", spessasynth, Bank64(), places.cache),
      {"TwoPools", WithSecondPool(Ensemble()), {}},
      {"Variants", Variants(), {}},
      {"Bank520", Bank520(), {}}};
  if (set == SourceSet::kWithReorderedPools) {
    // Index 1 is "Samples" in the list above, so keep the two in step. The reference must not be
    // used after the first push_back, which may move the elements.
    const Source& samples = sources[1];
    sources.push_back({"SamplesReversed", WithPoolReversed(samples.image), samples.failure});
    sources.push_back({"EnsembleReversed", WithPoolReversed(Ensemble()), {}});
  }
  return sources;
}

}  // namespace damage
