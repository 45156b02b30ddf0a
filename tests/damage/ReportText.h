// The damage report the program shows after opening a damaged collection,
// read back from its text: its counts, and what each of its sections names,
// so that the judge can ask whether it names what the save lost.
#ifndef MELVANE_TESTS_DAMAGE_REPORTTEXT_H
#define MELVANE_TESTS_DAMAGE_REPORTTEXT_H

#include <optional>
#include <string>
#include <vector>

namespace damage {

// "read of announced", or read past what was announced.
struct Count {
  unsigned read = 0;
  unsigned announced = 0;
  bool past = false;  // worded as more read than announced
  bool operator==(const Count&) const = default;
};

// "Wave N" or "Wave N: NAME".
struct WaveLine {
  unsigned index = 0;
  std::optional<std::string> name;
  bool operator==(const WaveLine&) const = default;
};

// "Wave N: NAME (shortened by K bytes)" or "(lengthened by K bytes)": a
// wave read up to the next wave's header; `by` below 0 where shortened.
struct ResizedWaveLine {
  WaveLine wave;
  long by = 0;
  bool operator==(const ResizedWaveLine&) const = default;
};

// "INSTRUMENT: Region i, j".
struct RegionLine {
  std::string instrument;
  std::vector<unsigned> positions;
  bool operator==(const RegionLine&) const = default;
};

// "NAME: R of A regions read".
struct ShortInstrument {
  std::string instrument;
  Count regions;
  bool operator==(const ShortInstrument&) const = default;
};

// The items of a section, and how many more its "and N more" line counts.
template <typename Line>
struct Section {
  std::vector<Line> lines;
  unsigned more = 0;
  bool operator==(const Section&) const = default;
};

struct Report {
  std::string text;
  std::optional<Count> instruments;
  std::optional<Count> waves;
  bool instrumentsUncounted = false;  // the collection header could not be read
  bool wavesUncounted = false;        // the pool table could not be read
  unsigned chunksRemoved = 0;
  unsigned chunksMended = 0;
  unsigned poolOffsetsMended = 0;
  unsigned bytesAfter = 0;  // bytes after the collection's form, left out
  Section<ShortInstrument> shortInstruments;
  Section<std::string> headerless;  // "NAME" or "Instrument N"
  // "NAME" or "Instrument": stood outside the collection's instrument list.
  Section<std::string> leftOutInstruments;
  Section<WaveLine> removedWaves;
  Section<WaveLine> shortenedWaves;
  Section<WaveLine> unreadWaves;          // past the last wave read, up to the pool table's count
  Section<WaveLine> twiceWaves;           // held a chunk twice; the copy that fits was kept
  Section<ResizedWaveLine> resizedWaves;  // read up to the next wave's header
  Section<RegionLine> damagedRegions;
  Section<RegionLine> regionsOfLostWaves;
  std::vector<std::string> unread;  // lines the reader knows no place for

  bool Empty() const { return text.empty(); }
};

Report ReadReport(const std::string& text);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_REPORTTEXT_H
