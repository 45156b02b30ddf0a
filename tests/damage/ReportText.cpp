/*
 * Parses the text of a damage report line by line into a Report. ReadReport keeps one piece of
 * state between lines, the section opened by the last heading, and a blank line closes it. Inside
 * a section a line goes to ReadSectionLine; outside one it is tried against the count lines, the
 * number lines and the known sentences. Most wordings with numbers are sscanf formats matched by
 * Whole, which stores its numbers only on a full match, so a failed try leaves the report as it
 * was. A line that nothing accepts lands in Report::unread.
 */
#include "ReportText.h"

#include <cstdio>
#include <sstream>

namespace damage {

namespace {

// None stands both for no open section and for a line that is no heading.
enum class Kind {
  None,
  ShortInstruments,
  Headerless,
  LeftOutInstruments,
  RemovedWaves,
  ShortenedWaves,
  UnreadWaves,
  TwiceWaves,
  ResizedWaves,
  DamagedRegions,
  RegionsOfLostWaves
};

struct Heading {
  const char* text;
  Kind kind;
};

// HeadingOf compares these with the entire line, so a text has to match to the last character,
// colon included. A new section needs an entry here, a Kind, and a case in both MoreOf and
// ReadSectionLine; without its own case, MoreOf would count its tail under regionsOfLostWaves.
constexpr Heading kHeadings[] = {
    {"These instruments hold fewer regions than they announce; the others could not be read:",
     Kind::ShortInstruments},
    {"These instruments had no header and were removed:", Kind::Headerless},
    {"These instruments stood outside the collection's instrument list and were left out:",
     Kind::LeftOutInstruments},
    {"These waves could not be played and were removed:", Kind::RemovedWaves},
    {"These waves were cut short; their whole samples were kept:", Kind::ShortenedWaves},
    {"These waves could not be read:", Kind::UnreadWaves},
    {"These waves held a chunk twice; the copy that fits the wave was kept:", Kind::TwiceWaves},
    {"These waves were damaged and were read up to the next wave's header:", Kind::ResizedWaves},
    {"These regions were damaged and were removed:", Kind::DamagedRegions},
    {"These regions used waves that could not be read and were removed:", Kind::RegionsOfLostWaves},
};

// The lines that stand outside the sections: a count read of announced,
// read past announced, or read alone with why, and the numbers of chunks.
struct CountLine {
  const char* of;     // "%u of %u"
  const char* past;   // "%u (... as %u)"
  const char* alone;  // "%u (...)"
  // Pointers to members let one loop in ReadCountLine fill the instrument and the wave fields
  // alike.
  std::optional<Count> Report::*count;
  bool Report::*uncounted;
};

constexpr CountLine kCountLines[] = {
    {"Instruments read: %u of %u%n",
     "Instruments read: %u (the collection header gives their number as %u)%n",
     "Instruments read: %u (the collection header that gives their number could not be read)%n",
     &Report::instruments, &Report::instrumentsUncounted},
    {"Waves read: %u of %u%n", "Waves read: %u (the pool table gives their number as %u)%n",
     "Waves read: %u (the pool table that gives their number could not be read)%n", &Report::waves,
     &Report::wavesUncounted},
};

struct NumberLine {
  const char* format;
  unsigned Report::*number;
};

constexpr NumberLine kNumberLines[] = {
    {"Damaged chunks removed: %u%n", &Report::chunksRemoved},
    {"Damaged chunks mended: %u%n", &Report::chunksMended},
    {"Pool table offsets mended: %u%n", &Report::poolOffsetsMended},
    {"Bytes after the collection left out: %u%n", &Report::bytesAfter},
};

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.compare(0, prefix.size(), prefix) == 0;
}

// Whether the first `used` characters of `line` hold a sign: the numbers
// of a report are counts and positions, which have none, yet "%u" reads
// "-17" as a number past two billion.
bool Signed(const std::string& line, int used) {
  // Without a sign find_first_of gives npos, which is not below `used`. A sign past the prefix
  // does not count: in "Wave 3: A-B" `used` is 6 and the dash stands at 9, so a name may hold one.
  return line.find_first_of("+-") < static_cast<size_t>(used);
}

// Whether `line` is all of `format` (which ends in %n, and holds no sign);
// its numbers are given only when it is.
bool Whole(const std::string& line, const char* format, unsigned* a, unsigned* b = nullptr) {
  // %n is reached only when all the text before it matched, and it adds nothing to sscanf's return
  // value. So "3 of 5 regions" against "%u of %u regions read%n" reads two numbers but leaves
  // `used` at -1. A line with more text after the format fails by its size instead.
  int used = -1;
  unsigned first = 0, second = 0;
  const int read = b != nullptr ? std::sscanf(line.c_str(), format, &first, &second, &used)
                                : std::sscanf(line.c_str(), format, &first, &used);
  // Signed comes last because `used` is then known to be the line's size; the start value -1 would
  // turn into a huge size_t there.
  if (read != (b != nullptr ? 2 : 1) || used != static_cast<int>(line.size()) ||
      Signed(line, used)) {
    return false;
  }
  *a = first;
  if (b != nullptr) *b = second;
  return true;
}

// Tries the three wordings of each count in turn. "Instruments read: 7 (the collection header
// gives their number as 5)" stops the first format after one number, then fits the second and
// gives 7 of 5 with `past` set.
bool ReadCountLine(const std::string& line, Report& report) {
  for (const CountLine& count : kCountLines) {
    Count read;
    if (Whole(line, count.of, &read.read, &read.announced)) {
      report.*count.count = read;
      return true;
    }
    if (Whole(line, count.past, &read.read, &read.announced)) {
      read.past = true;
      report.*count.count = read;
      return true;
    }
    // With no announced number only the flag is set: the optional count stays empty and the number
    // read is not kept.
    if (Whole(line, count.alone, &read.read)) {
      report.*count.uncounted = true;
      return true;
    }
  }
  for (const NumberLine& number : kNumberLines) {
    // The field is passed straight in, since Whole leaves it alone unless the line fits. A
    // repeated line overwrites the earlier number.
    if (Whole(line, number.format, &(report.*number.number))) return true;
  }
  return false;
}

// For "Wave 12: Flute" `used` is 7 and the rest is ": Flute". "Wave 12" has no name, while "Wave
// 12: " has an empty one. Any other text after the number, as in "Wave 12x", gives none.
std::optional<WaveLine> ReadWaveLine(const std::string& line) {
  unsigned index = 0;
  int used = -1;
  if (std::sscanf(line.c_str(), "Wave %u%n", &index, &used) != 1 || Signed(line, used)) {
    return std::nullopt;
  }
  const std::string rest = line.substr(static_cast<size_t>(used));
  if (rest.empty()) return WaveLine{index, std::nullopt};
  if (!StartsWith(rest, ": ")) return std::nullopt;
  return WaveLine{index, rest.substr(2)};
}

// "1, 2, 5".
std::optional<std::vector<unsigned>> ReadPositions(const std::string& text) {
  std::vector<unsigned> positions;
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    unsigned position = 0;
    // One item that is no bare number, an empty one included, rejects the whole list, so no
    // partial list is handed on. For an empty item, item[0] is the string's terminating zero.
    if (!Whole(item[0] == ' ' ? item.substr(1) : item, "%u%n", &position)) return std::nullopt;
    positions.push_back(position);
  }
  if (positions.empty()) return std::nullopt;
  return positions;
}

// Splits at the last ": Region ", 9 characters long, so an instrument's name may hold the same
// words. "Piano: Region 1, 4" gives "Piano" with 1 and 4.
std::optional<RegionLine> ReadRegionLine(const std::string& line) {
  const size_t at = line.rfind(": Region ");
  if (at == std::string::npos) return std::nullopt;
  const auto positions = ReadPositions(line.substr(at + 9));
  if (!positions) return std::nullopt;
  return RegionLine{line.substr(0, at), *positions};
}

// Splits at the last ": ", so "Bass: Low: 2 of 4 regions read" gives the instrument "Bass: Low"
// with 2 of 4.
std::optional<ShortInstrument> ReadShortInstrument(const std::string& line) {
  const size_t at = line.rfind(": ");
  Count count;
  if (at == std::string::npos ||
      !Whole(line.substr(at + 2), "%u of %u regions read%n", &count.read, &count.announced)) {
    return std::nullopt;
  }
  return ShortInstrument{line.substr(0, at), count};
}

// Takes a parser's result as it comes: none adds nothing and returns false, which sends the line
// to Report::unread.
template <typename Line>
bool Add(Section<Line>& section, std::optional<Line> line) {
  if (!line) return false;
  section.lines.push_back(std::move(*line));
  return true;
}

// "and N more instruments" / "and N more waves".
bool ReadMore(const std::string& line, Kind kind, unsigned& more) {
  const bool waves = kind == Kind::RemovedWaves || kind == Kind::ShortenedWaves ||
                     kind == Kind::UnreadWaves || kind == Kind::TwiceWaves;
  return Whole(line, waves ? "and %u more waves%n" : "and %u more instruments%n", &more);
}

std::optional<ResizedWaveLine> ReadResizedWaveLine(const std::string& line) {
  // The last " (" opens the change, so a name may hold brackets: "Wave 4: Flute (2) (shortened by
  // 6 bytes)" gives the wave "Flute (2)" and -6.
  const size_t open = line.rfind(" (");
  if (open == std::string::npos) return std::nullopt;
  const std::optional<WaveLine> wave = ReadWaveLine(line.substr(0, open));
  const std::string change = line.substr(open + 2);
  unsigned bytes = 0;
  if (!wave) return std::nullopt;
  // The number becomes a long before it is negated; negating the unsigned value would wrap to a
  // large positive one.
  if (Whole(change, "shortened by %u bytes)%n", &bytes))
    return ResizedWaveLine{*wave, -long{bytes}};
  if (Whole(change, "lengthened by %u bytes)%n", &bytes))
    return ResizedWaveLine{*wave, long{bytes}};
  return std::nullopt;
}

// The default serves RegionsOfLostWaves. None does not get here, as ReadReport calls
// ReadSectionLine only while a section is open.
unsigned& MoreOf(Kind kind, Report& report) {
  switch (kind) {
    case Kind::ShortInstruments:
      return report.shortInstruments.more;
    case Kind::Headerless:
      return report.headerless.more;
    case Kind::LeftOutInstruments:
      return report.leftOutInstruments.more;
    case Kind::RemovedWaves:
      return report.removedWaves.more;
    case Kind::ShortenedWaves:
      return report.shortenedWaves.more;
    case Kind::UnreadWaves:
      return report.unreadWaves.more;
    case Kind::TwiceWaves:
      return report.twiceWaves.more;
    case Kind::ResizedWaves:
      return report.resizedWaves.more;
    case Kind::DamagedRegions:
      return report.damagedRegions.more;
    default:
      return report.regionsOfLostWaves.more;
  }
}

bool ReadSectionLine(Kind kind, const std::string& line, Report& report) {
  // The tail has to be tried first: the sections of plain names below take any line, and would
  // store "and 3 more instruments" as an instrument.
  if (ReadMore(line, kind, MoreOf(kind, report))) return true;
  switch (kind) {
    case Kind::ShortInstruments:
      return Add(report.shortInstruments, ReadShortInstrument(line));
    case Kind::Headerless:
      return Add(report.headerless, std::optional<std::string>(line));
    case Kind::LeftOutInstruments:
      return Add(report.leftOutInstruments, std::optional<std::string>(line));
    case Kind::RemovedWaves:
      return Add(report.removedWaves, ReadWaveLine(line));
    case Kind::ShortenedWaves:
      return Add(report.shortenedWaves, ReadWaveLine(line));
    case Kind::UnreadWaves:
      return Add(report.unreadWaves, ReadWaveLine(line));
    case Kind::TwiceWaves:
      return Add(report.twiceWaves, ReadWaveLine(line));
    case Kind::ResizedWaves:
      return Add(report.resizedWaves, ReadResizedWaveLine(line));
    case Kind::DamagedRegions:
      return Add(report.damagedRegions, ReadRegionLine(line));
    case Kind::RegionsOfLostWaves:
      return Add(report.regionsOfLostWaves, ReadRegionLine(line));
    case Kind::None:
      break;
  }
  return false;
}

// A heading worded otherwise gives None, and its line is then read like any other.
Kind HeadingOf(const std::string& line) {
  for (const Heading& heading : kHeadings) {
    if (line == heading.text) return heading.kind;
  }
  return Kind::None;
}

// These sentences carry nothing to store; they are recognised only to keep them out of
// Report::unread.
bool KnownSentence(const std::string& line) {
  return line == "Saving over the damaged file asks first; Save As keeps it as it is." ||
         (StartsWith(line, "The ") &&
          line.ends_with(" is damaged. Only what could be read is shown."));
}

}  // namespace

Report ReadReport(const std::string& text) {
  Report report;
  report.text = text;
  std::istringstream lines(text);
  Kind section = Kind::None;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      section = Kind::None;
      continue;
    }
    // Headings are looked for before items, so a new one switches sections even without a blank
    // line between them.
    if (const Kind heading = HeadingOf(line); heading != Kind::None) {
      section = heading;
      continue;
    }
    // Count lines are not tried inside a section, so a blank line has to come between a section
    // and any count after it.
    const bool read = section != Kind::None ? ReadSectionLine(section, line, report)
                                            : ReadCountLine(line, report) || KnownSentence(line);
    if (!read) report.unread.push_back(line);
  }
  return report;
}

}  // namespace damage
