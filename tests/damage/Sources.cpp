#include "Sources.h"

#include <sonakit/cDlsWav.h>
#include <unistd.h>

#include <filesystem>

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

void Loop(cDlsList* wave, u32 start, u32 length) {
  cDlsWav_SetLoopStart(wave, start);
  cDlsWav_SetLoopLenght(wave, length);
}

// Eight instruments of eight regions each over 64 mono waves of 30 to 93
// frames, every third looped.
Bytes Bank64() {
  dlstest::CollectionBuilder builder;
  for (u32 w = 0; w < 64; ++w) {
    cDlsList* wave =
        NamedWave(builder, "Wave " + std::to_string(w), 30 + w, 1, w % 5 == 4 ? 8 : 16);
    if (w % 3 == 0) Loop(wave, 4, 20);
  }
  for (u8 i = 0; i < 8; ++i) {
    cDlsList* instrument =
        NamedInstrument(builder, "Bank " + std::to_string(i), 0, static_cast<u8>(i * 9), i == 7);
    for (u16 r = 0; r < 8; ++r) {
      builder.AddRegion(instrument, i * 8u + r, static_cast<u16>(r * 16),
                        static_cast<u16>(r * 16 + 15));
    }
  }
  cDls_SetDlsInfo(builder.Root(), kInam, "Bank64");
  return builder.Image();
}

// `input` as another writer writes it: `writer` takes the file to read and
// the file to write.
Source Rewritten(const std::string& name, const std::string& writer, const Bytes& input,
                 const std::string& cache) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::create_directories(cache, ignored);
  const std::string stem = cache + "/" + name + "-" + std::to_string(HashOf(input));
  const std::string kept = stem + ".dls";
  if (!fs::exists(kept)) {
    const std::string own = stem + "." + std::to_string(getpid());
    dlstest::WriteBytes(own + ".in.dls", input);
    const auto [status, said] = RunShellCommand(writer + " '" + own + ".in.dls' '" + own + ".dls'");
    fs::remove(own + ".in.dls", ignored);
    if (status != 0) return {name, {}, name + " could not be written: " + said};
    fs::rename(own + ".dls", kept, ignored);
  }
  return {name, dlstest::ReadBytes(kept), {}};
}

Source Read(const std::string& name, const std::string& path) {
  Bytes image = dlstest::ReadBytes(path);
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
    result.insert(result.end(), image.begin() + static_cast<std::ptrdiff_t>(node.begin),
                  image.begin() + static_cast<std::ptrdiff_t>(node.end + (node.Size() & 1)));
    PutLe32(result, 4, static_cast<uint32_t>(result.size() - 8));
    break;
  }
  return result;
}

std::vector<Source> Sources(const SourcePlaces& places) {
  const std::string instpatch = "'" + places.instpatchWriter + "'";
  const std::string spessasynth = places.spessasynthWriter;
  return {Read("Fixture", places.testData + "/dls/collection.dls"),
          Read("Samples", places.sampleCollection),
          {"Ensemble", Ensemble(), {}},
          Rewritten("InstpatchWritten", instpatch, Ensemble(), places.cache),
          Rewritten("SpessasynthWritten", spessasynth, Ensemble(1), places.cache),
          Rewritten("SpessasynthBank64", spessasynth, Bank64(), places.cache),
          {"TwoPools", WithSecondPool(Ensemble()), {}}};
}

}  // namespace damage
