// Reading a song file: a Standard MIDI File as it is, or an XMF file taken
// apart by the streaming extractor into its Standard MIDI File and its DLS
// collection. The file is hostile: the extractor's findings are checked to
// lie inside the image before they are used.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "Song.h"
#include "sonakit/cMidiDec.h"
#include "sonakit/cMidiToMidi.h"
#include "sonakit/eXmf.h"

namespace melplayer {
namespace {

constexpr uint8_t kLenient = 1;

struct SongDeleter {
  void operator()(cMidiSong* song) const { cMidi_Delete(song); }
};
using MidiPointer = std::unique_ptr<cMidiSong, SongDeleter>;

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool IsXmf(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "XMF_", 4) == 0;
}

bool Inside(const std::vector<uint8_t>& image, const uint8_t* data, uint32_t length) {
  const uint8_t* begin = image.data();
  return data >= begin && length <= image.size() &&
         static_cast<size_t>(data - begin) <= image.size() - length;
}

// The Standard MIDI File (required) and the DLS collection (optional) of an
// XMF image.
bool TakeApartXmf(const std::vector<uint8_t>& image, std::vector<uint8_t>& midi,
                  std::vector<uint8_t>& dls) {
  if (image.size() > UINT32_MAX) return false;
  eXmfState state{};
  if (!eXmf_Start(&state, image.data(), static_cast<uint32_t>(image.size()), kLenient)) {
    return false;
  }
  while (eXmf_Process(&state)) {
  }
  eXmf_Finish(&state);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (!eXmf_GetMidi(&state, &data, &length) || !Inside(image, data, length)) return false;
  midi.assign(data, data + length);
  if (eXmf_GetDls(&state, &data, &length)) {
    if (!Inside(image, data, length)) return false;
    dls.assign(data, data + length);
  }
  return true;
}

// Format 2 holds independent patterns; they play one after the other.
MidiPointer DecodeMidi(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > UINT32_MAX) return nullptr;
  MidiPointer song(cMidiDec(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr));
  if (song && cMidi_GetFormat(song.get()) == 2) {
    song.reset(cMidiToMidi_FormatConvert(song.get(), 0));
  }
  return song;
}

}  // namespace

Result ReadSongFile(const std::string& path, uint32_t sampleRate, Song& song) {
  std::vector<uint8_t> file;
  if (!ReadFile(path, file)) return Result::kCannotRead;
  std::vector<uint8_t> midi;
  song.dls.clear();
  if (IsXmf(file)) {
    if (!TakeApartXmf(file, midi, song.dls)) return Result::kBadSong;
  } else {
    midi.swap(file);
  }
  const MidiPointer decoded = DecodeMidi(midi);
  if (!decoded || !BuildTimeline(*decoded, sampleRate, song)) return Result::kBadSong;
  return Result::kOk;
}

}  // namespace melplayer
