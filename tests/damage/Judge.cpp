#include "Judge.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "Alignment.h"
#include "PoolReading.h"

namespace damage {

namespace {

bool Meets(const Range& damage, const Range& item) {
  if (damage.begin == damage.end) return item.begin < damage.begin && damage.begin < item.end;
  return damage.begin < item.end && item.begin < damage.end;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The format fields a wave plays by: the PCM header without its extension.
Bytes FormatFields(const Wave& wave) {
  if (!wave.format) return {};
  return Bytes(wave.format->begin(),
               wave.format->begin() + std::min<std::ptrdiff_t>(16, wave.format->size()));
}

bool SameSamples(const Wave& a, const Wave& b) {
  return FormatFields(a) == FormatFields(b) && a.data == b.data;
}

bool SameWave(const Wave& a, const Wave& b) { return SameSamples(a, b) && a.name == b.name; }

// `now` keeps the first samples of `was`, fewer of them.
bool KeepsFirstSamples(const Wave& was, const Wave& now) {
  return FormatFields(was) == FormatFields(now) && was.data && now.data &&
         now.data->size() < was.data->size() &&
         std::equal(now.data->begin(), now.data->end(), was.data->begin());
}

// `part` has the format of `wave` and its samples begin as part's do.
bool HoldsTheFirstBytesOf(const Wave& wave, const Wave& part) {
  return FormatFields(wave) == FormatFields(part) && wave.data && part.data &&
         part.data->size() <= wave.data->size() &&
         std::equal(part.data->begin(), part.data->end(), wave.data->begin());
}

std::string LoopsText(const std::optional<std::vector<Loop>>& loops) {
  if (!loops) return "no loops chunk";
  std::string text;
  for (const Loop& loop : *loops) {
    text +=
        (text.empty() ? "" : ", ") + std::to_string(loop.start) + "+" + std::to_string(loop.length);
  }
  return "loops [" + text + "]";
}

std::string Label(const std::string& name) { return name.empty() ? "Instrument" : name; }

// What the damage copied of the source: the waves, instruments and regions
// whose whole lists it copied.
struct Copied {
  std::vector<Wave> waves;
  std::vector<const Instrument*> instruments;
  std::vector<const Region*> regions;
  std::vector<Range> ranges;   // the bytes it copied
  std::vector<Bytes> samples;  // those of the "data" chunks it copied
};

bool Within(const Range& item, const std::vector<Range>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const Range& range) {
    return range.begin <= item.begin && item.end <= range.end;
  });
}

Copied CopiedOf(const Bytes& image, const Collection& source, const std::vector<Range>& ranges) {
  Copied copied{WavesWithin(image, ranges), {}, {}, ranges, {}};
  for (const Instrument& instrument : source.instruments) {
    if (Within(instrument.range, ranges)) copied.instruments.push_back(&instrument);
    for (const Region& region : instrument.regions) {
      if (Within(region.range, ranges)) copied.regions.push_back(&region);
    }
  }
  for (const Node& node : source.walk.nodes) {
    if (node.list || node.id != Tag("data") || !Within(node.Whole(), ranges)) continue;
    copied.samples.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(node.Data()),
                                image.begin() + static_cast<std::ptrdiff_t>(node.end));
  }
  return copied;
}

// What stands once in an instrument and in a region.
constexpr uint32_t kOnceInInstrument[] = {Tag("insh"), Tag("lrgn"), Tag("lart"), Tag("lar2"),
                                          Tag("INFO")};
constexpr uint32_t kOnceInRegion[] = {Tag("rgnh"), Tag("wlnk"), Tag("wsmp"),
                                      Tag("lart"), Tag("lar2"), Tag("INFO")};

class Judgement {
 public:
  // With `exact`, a saved wave is the source's only when it is the same.
  // `touched` are the bytes the damage changed; `inserted`, where it put
  // bytes in.
  Judgement(const Collection& source, const Collection& saved, const Report& report,
            const std::vector<Range>& touched, const std::vector<Range>& inserted,
            const Copied& copied, std::optional<size_t> cut, bool exact = false)
      : m_source(source),
        m_saved(saved),
        m_report(report),
        m_touched(touched),
        m_inserted(inserted),
        m_copied(copied),
        m_cut(cut),
        m_exact(exact),
        m_moreDamagedRegions(report.damagedRegions.more),
        m_moreRegionsOfLostWaves(report.regionsOfLostWaves.more),
        m_moreShortInstruments(report.shortInstruments.more) {}

  // `readings` are the best readings of the mutant's pool table;
  // `alignment` tells where the source's bytes stand in it.
  Judgement& OpenedFrom(const Collection& mutant, const std::vector<PoolReading>& readings,
                        const Alignment& alignment) {
    m_mutant = &mutant;
    m_readings = readings;
    m_alignment = &alignment;
    m_asItStands = AsItStands(mutant);
    std::vector<bool> taken(mutant.waves.size(), false);
    for (const Wave& was : m_source.waves) {
      const Wave* whole = nullptr;
      for (const Wave& wave : mutant.waves) {
        if (taken[wave.position] || wave.cut || !SameWave(was, wave)) continue;
        taken[wave.position] = true;
        whole = &wave;
        break;
      }
      m_inMutant.push_back(whole);
    }
    return *this;
  }

  std::vector<std::string> Faults() {
    PairWaves();
    JudgeWaves();
    JudgeInstruments();
    JudgeRegionLines();
    return m_faults;
  }

 private:
  bool Touched(const Range& range) const {
    return std::any_of(m_touched.begin(), m_touched.end(),
                       [&](const Range& damage) { return Meets(damage, range); });
  }

  bool Inserted(const Range& range) const {
    return std::any_of(m_inserted.begin(), m_inserted.end(),
                       [&](const Range& damage) { return Meets(damage, range); });
  }

  bool TouchedWave(const Wave& wave) const { return Touched(wave.range); }

  // The damage changed the wave's bytes or put bytes into it (which may
  // hold another name, format or samples).
  bool Changed(const Wave& wave) const { return Touched(wave.range) || Inserted(wave.range); }

  // The mutant's wave that is the source's wave whole: the same format,
  // samples and name, its list whole in the collection's pool. Judged
  // against the file it opened, every wave is whole.
  const Wave* InMutant(const Wave& wave) const {
    if (m_mutant == nullptr) return &wave;
    return wave.position < m_inMutant.size() ? m_inMutant[wave.position] : nullptr;
  }

  // The waves the best readings of the mutant's pool table give `entry`,
  // one for each reading (none past its table).
  std::vector<const Wave*> Told(uint32_t entry) const {
    std::vector<const Wave*> told;
    for (const PoolReading& reading : m_readings) {
      told.push_back(entry < reading.waves.size() ? reading.waves[entry] : nullptr);
    }
    return told;
  }

  // The mutant's wave that holds the format and samples of the source's
  // `wave` whole, whatever became of its name; none where no wave does.
  const Wave* SamplesInMutant(const Wave& wave) const {
    if (const Wave* whole = InMutant(wave); whole != nullptr || m_mutant == nullptr) return whole;
    const auto found = std::find_if(
        m_mutant->waves.begin(), m_mutant->waves.end(),
        [&](const Wave& one) { return !one.cut && one.data && SameSamples(one, wave); });
    return found != m_mutant->waves.end() ? &*found : nullptr;
  }

  // Whether every best reading of the mutant's table gives `entry` the
  // samples of the source's `wave`, whole in the mutant: the file tells
  // them.
  bool TellsSamples(uint32_t entry, const Wave& wave) const {
    const Wave* whole = SamplesInMutant(wave);
    const std::vector<const Wave*> told = Told(entry);
    return whole != nullptr && !told.empty() &&
           std::all_of(told.begin(), told.end(), [&](const Wave* one) {
             return one != nullptr && SameSamples(*one, *whole);
           });
  }

  // Whether no reading of the mutant's pool table, the best ones nor the
  // table as it stands, gives `entry` a wave: it lands on none, and it is
  // not the one entry left with the one wave between entries that landed.
  bool NoReadingGivesAWave(uint32_t entry) const {
    const auto none = [entry](const PoolReading& reading) {
      return entry < reading.waves.size() && reading.waves[entry] == nullptr;
    };
    return !m_readings.empty() && std::all_of(m_readings.begin(), m_readings.end(), none) &&
           (!m_asItStands || none(*m_asItStands));
  }

  // Whether `entry` stands past the words the mutant's readable pool table
  // holds: the table gives it no wave of its own.
  bool PastTheTable(uint32_t entry) const {
    return m_mutant != nullptr && m_mutant->table && m_mutant->table->fault.empty() &&
           entry >= m_mutant->table->offsets.size();
  }

  // The entries the mutant's regions link: one past the highest.
  size_t LinkedEntries() const {
    size_t linked = 0;
    for (const Instrument& instrument : m_mutant->instruments) {
      for (const Region& region : instrument.regions) {
        if (region.tableIndex) linked = std::max<size_t>(linked, *region.tableIndex + size_t{1});
      }
    }
    return linked;
  }

  // Whether `given`, read as one table with no wave for each entry past it
  // that a region links, leaves `entry` on no wave as the one entry left
  // with one wave between entries that landed, and that wave is the one
  // the save `plays`.
  bool LeftBetweenLandings(const std::vector<const Wave*>& given, size_t entry,
                           const Wave& plays) const {
    const size_t entries = std::max(given.size(), LinkedEntries());
    const auto at = [&](size_t e) { return e < given.size() ? given[e] : nullptr; };
    if (entry >= entries || at(entry) != nullptr) return false;
    const auto landing = [&](size_t e) -> std::optional<int64_t> {
      if (at(e) == nullptr) return std::nullopt;
      return static_cast<int64_t>(at(e)->offset);
    };
    const std::optional<int64_t> before = entry == 0 ? -1 : landing(entry - 1);
    const std::optional<int64_t> after =
        entry + 1 == entries ? std::numeric_limits<int64_t>::max() : landing(entry + 1);
    if (!before || !after) return false;
    const Wave* between = nullptr;
    for (const Wave& wave : m_mutant->waves) {
      const auto offset = static_cast<int64_t>(wave.offset);
      if (offset <= *before || offset >= *after) continue;
      if (between != nullptr) return false;
      between = &wave;
    }
    return between != nullptr && std::find(given.begin(), given.end(), between) == given.end() &&
           Gives(between, plays);
  }

  // Whether the file gives `entry`, past the words its pool table holds,
  // the wave the save `plays`: under a reading of the table (the best ones
  // or the table as it stands) the entry is the one entry left with that
  // one wave between entries that landed.
  bool PastTheTableGives(uint32_t entry, const Wave& plays) const {
    std::vector<PoolReading> readings = m_readings;
    if (m_asItStands) readings.push_back(*m_asItStands);
    return std::any_of(readings.begin(), readings.end(), [&](const PoolReading& reading) {
      return LeftBetweenLandings(reading.waves, entry, plays);
    });
  }

  bool EntryTouched(uint32_t entry) const {
    return m_source.table && entry < m_source.table->entries.size() &&
           Touched(m_source.table->entries[entry]);
  }

  // Whether some best reading gives the whole wave `wave` to an entry.
  bool Claimed(const Wave& wave) const {
    const Wave* whole = InMutant(wave);
    return whole != nullptr &&
           std::any_of(m_readings.begin(), m_readings.end(), [&](const PoolReading& reading) {
             return std::find(reading.waves.begin(), reading.waves.end(), whole) !=
                    reading.waves.end();
           });
  }

  // The bytes that hold an instrument together: the headers of its list
  // and of every item in it outside its regions, and its own header chunk.
  // The headers of the instrument list and the form that hold it are no
  // part of it: a reader that finds the instruments where they stand loses
  // none that is whole for their damage.
  bool StructureTouched(const Instrument& instrument) const {
    std::vector<Range> structure;
    for (const Node& node : m_source.walk.nodes) {
      if (node.begin < instrument.range.begin || node.end > instrument.range.end) continue;
      const bool inRegion = std::any_of(
          instrument.regions.begin(), instrument.regions.end(),
          [&](const Region& r) { return r.range.begin <= node.begin && node.end <= r.range.end; });
      if (inRegion) continue;
      structure.push_back({node.begin, node.id == Tag("insh") ? node.end : node.Data()});
    }
    return std::any_of(structure.begin(), structure.end(),
                       [&](const Range& range) { return Touched(range); });
  }

  // The instrument's own bytes: its list outside its regions' lists.
  bool TouchedInstrument(const Instrument& instrument) const {
    std::vector<Range> own;
    size_t from = instrument.range.begin;
    for (const Region& region : instrument.regions) {
      own.push_back({from, region.range.begin});
      from = region.range.end;
    }
    own.push_back({from, instrument.range.end});
    return std::any_of(m_touched.begin(), m_touched.end(), [&](const Range& damage) {
      if (damage.begin == damage.end) {
        return Meets(damage, instrument.range) &&
               std::none_of(instrument.regions.begin(), instrument.regions.end(),
                            [&](const Region& region) { return Meets(damage, region.range); });
      }
      return std::any_of(own.begin(), own.end(), [&](const Range& piece) {
        return piece.begin < piece.end && Meets(damage, piece);
      });
    });
  }

  void Fault(const char* rule, const std::string& text) {
    m_faults.push_back(std::string("[") + rule + "] " + text);
  }

  std::string SourceWave(const Wave& wave) const { return Describe(m_source, wave); }
  std::string SavedWave(const Wave& wave) const { return "saved " + Describe(m_saved, wave); }

  // ---- Waves.

  // Pairs each saved wave with the source's: the same wave, then one the
  // damage touched that keeps its format and samples under another name
  // (its name's list lost, say), then one of whose samples it keeps the
  // first, then one the damage touched.
  void PairWaves() {
    const std::vector<Wave>& was = m_source.waves;
    m_waveOf.assign(m_saved.waves.size(), std::nullopt);
    m_shortened.assign(m_saved.waves.size(), false);
    std::vector<bool> taken(was.size(), false);
    const auto pass = [&](auto fits) {
      for (size_t j = 0; j < m_saved.waves.size(); ++j) {
        for (size_t k = 0; k < was.size() && !m_waveOf[j]; ++k) {
          if (taken[k] || !fits(was[k], m_saved.waves[j])) continue;
          taken[k] = true;
          m_waveOf[j] = k;
        }
      }
    };
    pass(SameWave);
    pass([&](const Wave& old, const Wave& now) {
      return old.data && Changed(old) && SameSamples(old, now);
    });
    if (!m_exact) pass(KeepsFirstSamples);
    for (size_t j = 0; j < m_saved.waves.size(); ++j) {
      if (m_waveOf[j]) m_shortened[j] = !SameSamples(was[*m_waveOf[j]], m_saved.waves[j]);
    }
    pass([&](const Wave& old, const Wave&) { return Changed(old); });
  }

  std::optional<size_t> SavedPositionOf(size_t source) const {
    for (size_t j = 0; j < m_waveOf.size(); ++j) {
      if (m_waveOf[j] == source) return j;
    }
    return std::nullopt;
  }

  // Whether a section of waves names the source's wave: by its index in the
  // pool table.
  bool Names(const Section<WaveLine>& section, const Wave& wave) const {
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    return entry && std::any_of(section.lines.begin(), section.lines.end(),
                                [&](const WaveLine& line) { return line.index == *entry; });
  }

  // The damage put bytes at the end of the wave, and its list grew to hold
  // them: what they hold (a loops chunk, say) the file tells as the wave's.
  bool GrownByTheDamage(const Wave& was) const {
    const Wave* mutant = InMutant(was);
    return mutant != nullptr && mutant != &was && Inserted(mutant->range);
  }

  void JudgeWaves() {
    for (size_t j = 0; j < m_saved.waves.size(); ++j) {
      const Wave& now = m_saved.waves[j];
      if (!m_waveOf[j]) {
        if (!CopiedByTheDamage(now)) {
          Fault("samples", SavedWave(now) + " is none of the source's waves");
        }
        continue;
      }
      const Wave& was = m_source.waves[*m_waveOf[j]];
      if (m_shortened[j]) {
        JudgeShortened(was, now);
      } else if (!Changed(was) && !GrownByTheDamage(was) && now.loops != was.loops &&
                 !Touched(was.loopsRange)) {
        Fault("samples", SavedWave(now) + " has " + LoopsText(now.loops) + " where " +
                             SourceWave(was) + " had " + LoopsText(was.loops));
      }
    }
    unsigned removedMore = m_report.removedWaves.more;
    unsigned unreadMore = m_report.unreadWaves.more;
    for (const Wave& was : m_source.waves) {
      if (SavedPositionOf(was.position)) continue;
      if (Names(m_report.removedWaves, was) || Names(m_report.unreadWaves, was)) {
        if (InMutant(was) != nullptr && Claimed(was)) {
          Fault("needless", SourceWave(was) +
                                " is named as lost, but the file holds it whole and its pool "
                                "table gives it an entry");
        }
        continue;
      }
      const bool told = PastTheCut(was) || OtherListInPlace(was);
      if (!told && InMutant(was) == nullptr && (Changed(was) || PlaceUntold(was))) continue;
      if (ExcusedByMore(m_report.removedWaves, removedMore, was) ||
          ExcusedByMore(m_report.unreadWaves, unreadMore, was)) {
        continue;
      }
      Fault("unnamed", SourceWave(was) + " is missing from the save, and the report does not " +
                           (PastTheCut(was) ? "name it among the waves that could not be read"
                                            : "name it among the removed waves"));
    }
  }

  // The damage left nothing that tells where the wave stood, which the
  // report names it by: it changed the header of the pool that held it, and
  // its pool table entry or the table's own header.
  bool PlaceUntold(const Wave& wave) const {
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    if (!m_source.table || !entry || !Touched({m_source.pool.begin, m_source.pool.begin + 12})) {
      return false;
    }
    const Range& table = m_source.table->range;
    return EntryTouched(*entry) || Touched({table.begin, table.begin + 16});
  }

  // The mutant's pool table, when it is whole in the file.
  const PoolTable* WholeTable() const {
    if (m_mutant == nullptr || !m_mutant->table || !m_mutant->table->fault.empty()) return nullptr;
    return &*m_mutant->table;
  }

  // The file was cut before the wave's list and after the pool table that
  // announces it, whose entry for it is its own position in the pool: the
  // report names it among the waves that could not be read.
  bool PastTheCut(const Wave& wave) const {
    const PoolTable* table = WholeTable();
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    return m_cut && table != nullptr && table->range.end <= *m_cut &&
           m_source.pool.begin + 12 <= *m_cut && *m_cut <= wave.range.begin && entry &&
           *entry == wave.position && *entry < table->offsets.size();
  }

  // A list of another type stands whole where the wave's list stood in the
  // mutant's pool, and the wave's entry of the pool table is left as it
  // was: a pool holds no such list, and the file tells which wave the
  // report names.
  bool OtherListInPlace(const Wave& wave) const {
    const PoolTable* table = WholeTable();
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    if (table == nullptr || !entry || *entry >= table->offsets.size() ||
        table->offsets[*entry] != m_source.table->offsets[*entry] ||
        m_mutant->pool.begin != m_source.pool.begin) {
      return false;
    }
    const Walk& walk = m_mutant->walk;
    return std::any_of(walk.nodes.begin(), walk.nodes.end(), [&](const Node& node) {
      return node.list && node.id != Tag("wave") && !node.cut && node.Whole() == wave.range &&
             node.parent >= 0 &&
             walk.nodes[static_cast<size_t>(node.parent)].Whole() == m_mutant->pool;
    });
  }

  // An "and N more" line names waves past the ones its section lists.
  bool ExcusedByMore(const Section<WaveLine>& section, unsigned& more, const Wave& wave) const {
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    unsigned last = 0;
    for (const WaveLine& line : section.lines) last = std::max(last, line.index);
    if (more == 0 || (entry && !section.lines.empty() && *entry <= last)) return false;
    --more;
    return true;
  }

  // A byte copy of a wave the damage copied: an extra wave the damage put
  // in, no loss or change of any source item.
  bool CopiedByTheDamage(const Wave& now) const {
    return std::any_of(m_copied.waves.begin(), m_copied.waves.end(),
                       [&](const Wave& copied) { return SameWave(copied, now); });
  }

  std::optional<uint32_t> FramesCut(const Wave& was) const {
    if (!m_cut || *m_cut <= was.dataRange.begin || *m_cut >= was.dataRange.end ||
        was.BlockAlign() == 0) {
      return std::nullopt;
    }
    return static_cast<uint32_t>((*m_cut - was.dataRange.begin) / was.BlockAlign());
  }

  void JudgeShortened(const Wave& was, const Wave& now) {
    const size_t align = was.BlockAlign();
    if (align == 0) return;
    const uint32_t frames = static_cast<uint32_t>(now.data->size() / align);
    if (now.data->size() % align != 0) {
      Fault("frames", SavedWave(now) + " keeps " + std::to_string(now.data->size()) +
                          " bytes, no whole number of " + std::to_string(align) + "-byte frames");
    }
    const std::optional<uint32_t> whole = FramesCut(was);
    if (whole && *whole != frames) {
      Fault("frames", SavedWave(now) + " keeps " + std::to_string(frames) +
                          " frames; the file held " + std::to_string(*whole) + " whole frames");
    }
    if (whole && !Names(m_report.shortenedWaves, was) && m_report.shortenedWaves.more == 0) {
      Fault("unnamed", SourceWave(was) +
                           " was cut short, and the report does not name it among "
                           "the waves cut short");
    }
    if (was.loops && !Touched(was.loopsRange) && now.loops != FitLoops(*was.loops, frames)) {
      Fault("frames", SavedWave(now) + " cut to " + std::to_string(frames) + " frames has " +
                          LoopsText(now.loops) + "; the source had " + LoopsText(was.loops));
    }
    m_framesOf[was.position] = frames;
  }

  // ---- Instruments.

  static bool SameInstrument(const Instrument& a, const Instrument& b) {
    return a.hasHeader && b.hasHeader && a.bank == b.bank && a.program == b.program &&
           a.name == b.name;
  }

  static bool SameLocale(const Instrument& a, const Instrument& b) {
    return a.hasHeader && b.hasHeader && a.bank == b.bank && a.program == b.program;
  }

  // The last whole list among the children of walk node `parent`, where it
  // ends with its parent; none otherwise.
  const Node* LastListEndingWith(size_t parent) const {
    const Walk& walk = m_mutant->walk;
    const std::vector<size_t> children = Children(walk, parent);
    if (children.empty()) return nullptr;
    const Node& last = walk.nodes[children.back()];
    return last.list && !last.cut && last.end == walk.nodes[parent].end ? &last : nullptr;
  }

  // The bytes of an INFO list that two readings of the mutant give the
  // instrument or its last region alike: the list stands last in the last
  // region, which ends with the region list, and the instrument is declared
  // as many bytes longer than its whole items. Either the region lost as
  // many bytes and every list holding it is long by as much (the INFO is the
  // instrument's), or the region holds the INFO and the instrument lost an
  // item of that size.
  std::optional<size_t> InfoOfTwoReadings(const Instrument& was) const {
    if (m_mutant == nullptr) return std::nullopt;
    const Walk& walk = m_mutant->walk;
    const auto instrument = std::find_if(walk.nodes.begin(), walk.nodes.end(), [&](const Node& n) {
      return n.list && n.id == Tag("ins ") && n.begin == was.range.begin && !n.cut;
    });
    if (instrument == walk.nodes.end()) return std::nullopt;
    const auto indexOf = [&](const Node& node) {
      return static_cast<size_t>(&node - walk.nodes.data());
    };
    const Node* regions = nullptr;
    size_t itemsEnd = instrument->Data();
    for (size_t c : Children(walk, indexOf(*instrument))) {
      const Node& child = walk.nodes[c];
      if (child.cut) break;
      if (child.list && child.id == Tag("lrgn") && regions == nullptr) regions = &child;
      itemsEnd = child.end + (child.list ? 0 : child.Size() & 1);
    }
    const Node* region = regions != nullptr ? LastListEndingWith(indexOf(*regions)) : nullptr;
    const Node* info = region != nullptr ? LastListEndingWith(indexOf(*region)) : nullptr;
    if (info == nullptr || info->id != Tag("INFO")) return std::nullopt;
    const size_t bytes = info->end - info->begin;
    return itemsEnd + bytes == instrument->end ? std::optional<size_t>(bytes) : std::nullopt;
  }

  // The name the mutant's walk gives the instrument at `position`.
  std::optional<std::string> NameInMutant(size_t position) const {
    if (m_mutant == nullptr) return std::nullopt;
    for (const Instrument& instrument : m_mutant->instruments) {
      if (instrument.position == position) return instrument.name;
    }
    return std::nullopt;
  }

  // An instrument the damage put bytes into may take a name they hold.
  // Where two readings of the file give its INFO to it or to its last
  // region alike, a save that follows the second is undecided.
  void JudgeName(const Instrument& was, const Instrument& now) {
    if (was.name == now.name || TouchedInstrument(was) || Inserted(was.range)) return;
    const std::optional<size_t> info = InfoOfTwoReadings(was);
    if (info && NameInMutant(was.position) == now.name) {
      const std::string bytes = std::to_string(*info);
      Fault("undecided", Describe(was) + " is named " + Quoted(now.name) +
                             " in the save: the file reads two ways; reading A: its last region "
                             "lost " +
                             bytes + " bytes and every list holding it is long by " + bytes +
                             "; reading B: the region holds the instrument's INFO and the "
                             "instrument lost a " +
                             bytes +
                             "-byte item; nothing in the file tells "
                             "which is right");
      return;
    }
    Fault("samples", Describe(was) + " is named " + Quoted(now.name) +
                         " in the save, but the damage did not touch it");
  }

  void JudgeInstruments() {
    const std::vector<Instrument>& was = m_source.instruments;
    const std::vector<Instrument>& now = m_saved.instruments;
    std::vector<std::optional<size_t>> pairs(now.size());
    std::vector<bool> taken(was.size(), false);
    const auto pass = [&](auto fits) {
      for (size_t j = 0; j < now.size(); ++j) {
        for (size_t k = 0; k < was.size() && !pairs[j]; ++k) {
          if (taken[k] || !fits(was[k], now[j])) continue;
          taken[k] = true;
          pairs[j] = k;
        }
      }
    };
    pass(SameInstrument);
    pass(SameLocale);
    pass([&](const Instrument& old, const Instrument&) { return TouchedInstrument(old); });
    for (size_t j = 0; j < now.size(); ++j) {
      if (pairs[j]) {
        JudgeName(was[*pairs[j]], now[j]);
        JudgeRegions(was[*pairs[j]], now[j]);
        const size_t had = RegionsHad(was[*pairs[j]]);
        m_regionsLost[Label(now[j].name)] += had - std::min(had, now[j].regions.size());
      } else if (!CopyOfACopiedInstrument(now[j])) {
        Fault("owner", "saved " + Describe(now[j]) +
                           " stands in the save, but the source held no "
                           "such instrument");
      }
    }
    unsigned more = m_report.headerless.more;
    for (size_t k = 0; k < was.size(); ++k) {
      if (!taken[k]) m_regionsLost[Label(was[k].name)] += RegionsHad(was[k]);
      if (taken[k] || StructureTouched(was[k])) continue;
      if (NamesHeaderless(was[k])) {
        Fault("needless", Describe(was[k]) +
                              " is named as an instrument without header, but the damage left "
                              "its header and list whole");
        continue;
      }
      if (more > 0) {
        --more;
        continue;
      }
      Fault("unnamed", Describe(was[k]) +
                           " is missing from the save, and the report does not "
                           "name it");
    }
  }

  // The regions the source's instrument held, or the file's at its place
  // where it holds more (copies the damage put in): as many as a region
  // section may name of it.
  size_t RegionsHad(const Instrument& instrument) const {
    size_t had = instrument.regions.size();
    if (m_mutant != nullptr && instrument.position < m_mutant->instruments.size()) {
      had = std::max(had, m_mutant->instruments[instrument.position].regions.size());
    }
    return had;
  }

  // A region section names as removed only regions their instrument lost:
  // of the instruments of a label, no more than they had and the save
  // holds no longer.
  void JudgeRegionLines() {
    std::map<std::string, size_t> named;
    for (const Section<RegionLine>* section :
         {&m_report.damagedRegions, &m_report.regionsOfLostWaves}) {
      for (const RegionLine& line : section->lines) named[line.instrument] += line.positions.size();
    }
    for (const auto& [label, regions] : named) {
      const auto lost = m_regionsLost.find(label);
      const size_t count = lost != m_regionsLost.end() ? lost->second : 0;
      if (regions <= count) continue;
      Fault("names", "the report names " + std::to_string(regions) + " regions of " +
                         Quoted(label) + " as removed, but the instruments so named lost " +
                         std::to_string(count));
    }
  }

  // The saved region `now` is a copy of the source's region `was`: the same
  // ranges and loops, and it plays the same wave bytes.
  bool SameRegionCopy(const Region& was, const Region& now) const {
    const Wave* played = m_source.Played(was);
    const Wave* plays = m_saved.Played(now);
    return SameRanges(was, now) && was.loops == now.loops &&
           (played == nullptr ? plays == nullptr : plays != nullptr && SameWave(*played, *plays));
  }

  // A copy of an instrument whose list the damage copied: the same header,
  // and its regions copies of the copied instrument's, in order.
  bool CopyOfACopiedInstrument(const Instrument& now) const {
    return std::any_of(
        m_copied.instruments.begin(), m_copied.instruments.end(), [&](const Instrument* was) {
          return SameInstrument(*was, now) && was->announcedRegions == now.announcedRegions &&
                 std::equal(was->regions.begin(), was->regions.end(), now.regions.begin(),
                            now.regions.end(),
                            [&](const Region& a, const Region& b) { return SameRegionCopy(a, b); });
        });
  }

  // A copy of a region whose list the damage copied, standing in the
  // source instrument `owner` that held the copied region or that the
  // damage inserted bytes into.
  bool CopyOfACopiedRegion(const Instrument& owner, const Region& now) const {
    return std::any_of(m_copied.regions.begin(), m_copied.regions.end(), [&](const Region* was) {
      const bool beside =
          owner.range.begin <= was->range.begin && was->range.end <= owner.range.end;
      return (beside || Inserted(owner.range)) && SameRegionCopy(*was, now);
    });
  }

  // The damage put into the item (an instrument or a region) a copy of a
  // list or chunk of `once`, which stands in it once: which of the two it
  // keeps, nothing tells.
  bool GivenASecond(const Range& item, std::span<const uint32_t> once) const {
    if (!Inserted(item)) return false;
    return std::any_of(m_source.walk.nodes.begin(), m_source.walk.nodes.end(),
                       [&](const Node& node) {
                         return std::find(once.begin(), once.end(), node.id) != once.end() &&
                                Within(node.Whole(), m_copied.ranges);
                       });
  }

  bool NamesHeaderless(const Instrument& instrument) const {
    const std::vector<std::string>& lines = m_report.headerless.lines;
    return std::find(lines.begin(), lines.end(), instrument.name) != lines.end() ||
           std::find(lines.begin(), lines.end(),
                     "Instrument " + std::to_string(instrument.position)) != lines.end();
  }

  static bool SameRanges(const Region& a, const Region& b) {
    return a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && a.velocityLow == b.velocityLow &&
           a.velocityHigh == b.velocityHigh;
  }

  std::string HeldElsewhere(const Region& region, const Instrument& owner) const {
    for (const Instrument& other : m_source.instruments) {
      if (other.position == owner.position) continue;
      for (const Region& theirs : other.regions) {
        if (SameRanges(theirs, region)) return "; " + Describe(other) + " held such a region";
      }
    }
    return std::string();
  }

  void JudgeRegions(const Instrument& was, const Instrument& now) {
    const std::string owner = Describe(was);
    std::vector<std::optional<size_t>> pairs(now.regions.size());
    std::vector<bool> taken(was.regions.size(), false);
    const auto pass = [&](auto fits) {
      for (size_t j = 0; j < now.regions.size(); ++j) {
        for (size_t k = 0; k < was.regions.size() && !pairs[j]; ++k) {
          if (taken[k] || !fits(was.regions[k], now.regions[j])) continue;
          taken[k] = true;
          pairs[j] = k;
        }
      }
    };
    // A region first pairs with one of its ranges that plays its wave: a
    // copy the damage put beside it may have the same ranges.
    pass([&](const Region& old, const Region& region) {
      const Wave* played = m_source.Played(old);
      const Wave* plays = m_saved.Played(region);
      return SameRanges(old, region) && played != nullptr && plays != nullptr &&
             SameWave(*played, *plays);
    });
    pass(SameRanges);
    pass([&](const Region& old, const Region&) { return Touched(old.range); });
    for (size_t j = 0; j < now.regions.size(); ++j) {
      if (pairs[j]) {
        JudgeRegion(was, was.regions[*pairs[j]], now.regions[j]);
      } else if (!CopyOfACopiedRegion(was, now.regions[j])) {
        Fault("owner", owner + ": holds saved " + Describe(now.regions[j]) +
                           " that it did not hold" + HeldElsewhere(now.regions[j], was));
      }
    }
    std::vector<size_t> missing;
    for (size_t k = 0; k < was.regions.size(); ++k) {
      if (!taken[k] && !Touched(was.regions[k].range) &&
          !GivenASecond(was.range, kOnceInInstrument)) {
        missing.push_back(k);
      }
    }
    const std::vector<size_t> unnamed = UnnamedRegions(was, now, missing, taken);
    for (size_t k : missing) {
      if (std::find(unnamed.begin(), unnamed.end(), k) != unnamed.end()) {
        Fault("unnamed", owner + ": " + Describe(was.regions[k]) +
                             " is missing from the save, and no region section of the report "
                             "names it");
      } else if (RegionKeepable(was, was.regions[k])) {
        Fault("needless", owner + ": " + Describe(was.regions[k]) +
                              " is named as lost, but its bytes, its instrument and its wave "
                              "are whole in the file and its pool table gives it that wave");
      }
    }
  }

  // Of the regions at `missing` positions, those the report names nowhere:
  // a region section names a region by its position as read, which is its
  // own or (when regions before it could not be read) a smaller one; the
  // section of instruments that hold fewer regions than they announce
  // names those past the ones read; an "and N more instruments" line names
  // the regions of instruments its section does not list. `kept` are the
  // source's regions the save holds.
  std::vector<size_t> UnnamedRegions(const Instrument& was, const Instrument& now,
                                     const std::vector<size_t>& missing,
                                     const std::vector<bool>& kept) {
    const std::set<std::string> labels = {Label(was.name), Label(now.name)};
    std::multiset<unsigned> positions;
    for (const Section<RegionLine>* section :
         {&m_report.damagedRegions, &m_report.regionsOfLostWaves}) {
      for (const RegionLine& line : section->lines) {
        if (labels.count(line.instrument) != 0)
          positions.insert(line.positions.begin(), line.positions.end());
      }
    }
    std::optional<unsigned> read;
    for (const ShortInstrument& line : m_report.shortInstruments.lines) {
      if (labels.count(line.instrument) != 0) read = line.regions.read;
    }
    std::vector<size_t> left;
    for (size_t k : missing) {
      const auto exact = positions.find(static_cast<unsigned>(k));
      if (exact != positions.end()) {
        positions.erase(exact);
      } else if (!read || k < *read) {
        left.push_back(k);
      }
    }
    std::vector<size_t> unnamed;
    for (size_t k : left) {
      const auto earlier = positions.lower_bound(static_cast<unsigned>(k));
      if (earlier != positions.begin()) {
        positions.erase(std::prev(earlier));
      } else {
        unnamed.push_back(k);
      }
    }
    if (!unnamed.empty() && OneOfTheMore(labels, unnamed.front(), kept)) unnamed.clear();
    return unnamed;
  }

  template <typename Line>
  static bool Lists(const Section<Line>& section, const std::set<std::string>& labels) {
    return std::any_of(section.lines.begin(), section.lines.end(),
                       [&](const Line& line) { return labels.count(line.instrument) != 0; });
  }

  // Whether the instrument whose regions from `first` on the report leaves
  // unnamed is one of the instruments an "and N more instruments" line
  // counts: of a section that does not list it, and has instruments left to
  // count. The section of instruments that hold fewer regions than they
  // announce counts only one whose regions from `first` on were all lost.
  bool OneOfTheMore(const std::set<std::string>& labels, size_t first,
                    const std::vector<bool>& kept) {
    const auto counts = [&](const auto& section, unsigned& left) {
      if (left == 0 || Lists(section, labels)) return false;
      --left;
      return true;
    };
    const bool lostToTheEnd = std::find(kept.begin() + static_cast<std::ptrdiff_t>(first),
                                        kept.end(), true) == kept.end();
    return counts(m_report.damagedRegions, m_moreDamagedRegions) ||
           counts(m_report.regionsOfLostWaves, m_moreRegionsOfLostWaves) ||
           (lostToTheEnd && counts(m_report.shortInstruments, m_moreShortInstruments));
  }

  // ---- The waves regions play.

  // A wave of the mutant: its name and where its list stands.
  static std::string MutantWave(const Wave* wave) {
    if (wave == nullptr) return "no wave";
    return Quoted(wave->name) + " (the wave list at byte " + std::to_string(wave->range.begin) +
           ")";
  }

  // What the best readings of the mutant's pool table say of a region's
  // entry, when the save plays a wave other than the source's: nothing
  // when every reading gives the entry the wave the save plays (the file
  // tells it); why it is undecided when the readings disagree and one of
  // them gives that wave; else that the save follows no reading.
  enum class Telling { ByTheFile, Undecided, No };

  // Whether the mutant's `wave` is the one the save `plays`: the same, or
  // what is left of it where the wave or the file was cut short.
  bool Gives(const Wave* wave, const Wave& plays) const {
    return wave != nullptr &&
           (SameWave(*wave, plays) || (wave->cut && HoldsTheFirstBytesOf(plays, *wave)) ||
            (m_cut && KeepsFirstSamples(*wave, plays)));
  }

  Telling TellsThePlay(uint32_t entry, const Wave& plays, std::string& why) const {
    const std::vector<const Wave*> told = Told(entry);
    const auto gives = [&](const Wave* wave) { return Gives(wave, plays); };
    // An entry the damage changed gives what it says as it stands.
    if (m_asItStands && entry < m_asItStands->waves.size() && EntryTouched(entry) &&
        gives(m_asItStands->waves[entry])) {
      return Telling::ByTheFile;
    }
    if (told.empty() || std::none_of(told.begin(), told.end(), gives)) return Telling::No;
    if (std::all_of(told.begin(), told.end(), gives)) return Telling::ByTheFile;
    // The first reading that gives the wave the save plays, and the first
    // that gives another.
    const size_t one =
        static_cast<size_t>(std::find_if(told.begin(), told.end(), gives) - told.begin());
    const size_t other =
        static_cast<size_t>(std::find_if_not(told.begin(), told.end(), gives) - told.begin());
    why = "; the file's pool table reads two ways that explain it as well:";
    for (const size_t r : {one, other}) {
      why += std::string(r == one ? " " : "; ") + m_readings[r].how + " gives entry " +
             std::to_string(entry) + " " + MutantWave(told[r]);
    }
    why += "; nothing in the file tells which is right";
    return Telling::Undecided;
  }

  // The damage put into the region (at its end too, where the sizes fixed
  // to hold the bytes tell) a copy of its header, link or "wsmp" that
  // differs from its own: which one is the region's, nothing tells, and
  // the region cannot be kept. Where the damage put bytes into the region
  // alone, the mutant's instrument and region at their places are the
  // source's.
  bool GivenASecondReading(const Instrument& owner, const Region& region) const {
    const auto into = [&](const Range& damage) {
      return region.range.begin < damage.begin && damage.begin <= region.range.end;
    };
    if (m_mutant == nullptr || std::none_of(m_inserted.begin(), m_inserted.end(), into) ||
        owner.position >= m_mutant->instruments.size()) {
      return false;
    }
    const std::vector<Region>& there = m_mutant->instruments[owner.position].regions;
    return region.position < there.size() && there[region.position].twiceOther;
  }

  // A region whose bytes and instrument the damage left whole, and whose
  // entry the file's pool table gives its wave's samples, whole in the
  // file: the save can keep it.
  bool RegionKeepable(const Instrument& owner, const Region& region) const {
    const Wave* played = m_source.Played(region);
    return !Touched(region.range) && !StructureTouched(owner) &&
           !GivenASecondReading(owner, region) && played != nullptr && region.tableIndex &&
           TellsSamples(*region.tableIndex, *played);
  }

  // Whether the saved wave `now` plays the samples of the source's wave
  // `was` as the file holds them: the format where the damage left its
  // chunk, and samples that stand one after another among the bytes that
  // stand for the wave's samples in the file (fewer of them where bytes
  // were lost, the damage's own among them where it put or wrote bytes
  // there), or, where the damage changed the header of the samples' chunk
  // so that nothing tells where they begin and end, for that chunk and the
  // rest of the wave's list. Bytes of another wave, its header or its
  // samples, are none of them.
  bool SamplesFromTheirPlace(const Wave& was, const Wave& now) const {
    if (!was.data || !now.data || m_alignment == nullptr) return false;
    if (!Touched(was.formatRange) && !Inserted(was.range) &&
        FormatFields(was) != FormatFields(now)) {
      return false;
    }
    const Range header{was.dataRange.begin - 8, was.dataRange.begin};
    const Range samples = Touched(header) ? Range{header.begin, was.range.end} : was.dataRange;
    return m_alignment->HoldsWithin(samples, *now.data);
  }

  // Whether the samples of the saved wave `now` are those of a "data"
  // chunk the damage copied into the source's wave `was`: held twice, each
  // copy fitting, nothing tells which is its own.
  bool SamplesPutInto(const Wave& was, const Wave& now) const {
    return Inserted(was.range) && now.data &&
           std::find(m_copied.samples.begin(), m_copied.samples.end(), *now.data) !=
               m_copied.samples.end();
  }

  // Whether the saved wave `now` a region plays is drawn from the source's
  // wave `was` it played: the one paired with it, or the same, where the
  // damage left it whole; else its samples as the file holds them
  // (SamplesFromTheirPlace), or a copy of samples the damage put into it.
  bool DrawnFrom(const Wave& was, const Wave& now) const {
    if (!Changed(was)) return m_waveOf[now.position] == was.position || SameWave(was, now);
    return SamplesFromTheirPlace(was, now) || SamplesPutInto(was, now);
  }

  // The loops a region's `loops` become in the save, where it plays the
  // saved `plays` for the source's `played`: fitted to the frames kept of a
  // wave cut short or changed by the damage.
  std::optional<std::vector<Loop>> LoopsPlaying(const std::optional<std::vector<Loop>>& loops,
                                                const Wave& played, const Wave& plays) const {
    const auto frames = m_framesOf.find(played.position);
    if (!loops) return loops;
    if (frames != m_framesOf.end()) return FitLoops(*loops, frames->second);
    if (Changed(played) && plays.BlockAlign() != 0) {
      return FitLoops(*loops, static_cast<uint32_t>(plays.Frames()));
    }
    return loops;
  }

  void JudgeRegion(const Instrument& owner, const Region& was, const Region& now) {
    if (Touched(was.range)) return;
    const std::string label = Describe(owner) + ", " + Describe(was);
    if (GivenASecondReading(owner, was)) {
      Fault("samples", label +
                           ": holds two copies of its header, link or \"wsmp\" that differ, "
                           "and nothing tells which is its own, yet the save keeps it");
      return;
    }
    if (GivenASecond(was.range, kOnceInRegion)) return;
    const Wave* played = m_source.Played(was);
    if (played == nullptr) return;
    // Where the wave is whole in the file, the pool table's readings tell
    // what may stand at its entry; where the damage changed it, the judge's
    // walk may not find what a reader finds there.
    const bool whole = !TouchedWave(*played) && InMutant(*played) != nullptr;
    const bool loopsMayChange = Touched(was.loopsRange) || Inserted(was.range);
    const Wave* plays = m_saved.Played(now);
    if (plays == nullptr) {
      if (whole)
        Fault("samples", label + ": played " + SourceWave(*played) + " and now plays no wave");
      return;
    }
    if (whole && NoReadingGivesAWave(*was.tableIndex)) {
      Fault("guessed", label + ": plays " + SavedWave(*plays) + ", but its pool table entry " +
                           std::to_string(*was.tableIndex) +
                           " lands on no wave under any reading of the file's table, and it is "
                           "not the one entry left with one wave between entries that landed");
      return;
    }
    if (whole && PastTheTable(*was.tableIndex) && !PastTheTableGives(*was.tableIndex, *plays)) {
      Fault("guessed", label + ": plays " + SavedWave(*plays) + ", but its pool table entry " +
                           std::to_string(*was.tableIndex) + " stands past the " +
                           std::to_string(m_mutant->table->offsets.size()) +
                           " entries the table's chunk holds, and it is not the one entry left "
                           "with one wave between entries that landed");
      return;
    }
    if (!DrawnFrom(*played, *plays)) {
      const std::optional<size_t> source = m_waveOf[plays->position];
      std::string why;
      const Telling told = TellsThePlay(*was.tableIndex, *plays, why);
      if (told == Telling::ByTheFile) return;
      Fault(told == Telling::Undecided ? "undecided" : "samples",
            label + ": played " + SourceWave(*played) + " and now plays " + SavedWave(*plays) +
                (source ? ", the source's " + SourceWave(m_source.waves[*source])
                        : ", none of the source's waves") +
                (whole ? "" : ", its samples not drawn from the wave it played") + why);
      return;
    }
    const std::optional<std::vector<Loop>> expected = LoopsPlaying(was.loops, *played, *plays);
    if (now.loops != expected && !loopsMayChange) {
      Fault(expected != was.loops ? "frames" : "samples",
            label + ": has " + LoopsText(now.loops) + "; expected " + LoopsText(expected));
    }
  }

  const Collection& m_source;
  const Collection& m_saved;
  const Report& m_report;
  const std::vector<Range>& m_touched;
  const std::vector<Range>& m_inserted;
  const Copied& m_copied;
  const Collection* m_mutant = nullptr;     // the file the program opened, when judged against it
  const Alignment* m_alignment = nullptr;   // where the source's bytes stand in it
  std::vector<PoolReading> m_readings;      // the best readings of its pool table
  std::optional<PoolReading> m_asItStands;  // and that table as it stands
  std::vector<const Wave*> m_inMutant;      // each source wave whole in it, or none
  std::optional<size_t> m_cut;              // where the file was cut short, when it was
  bool m_exact;
  // The instruments the "and N more instruments" lines of the sections
  // that name regions count and no instrument has yet been taken for.
  unsigned m_moreDamagedRegions;
  unsigned m_moreRegionsOfLostWaves;
  unsigned m_moreShortInstruments;
  std::vector<std::optional<size_t>> m_waveOf;  // the source's wave of each saved one
  std::vector<bool> m_shortened;
  std::map<size_t, uint32_t> m_framesOf;        // frames kept of the source's waves cut short
  std::map<std::string, size_t> m_regionsLost;  // by the label of their instrument
  std::vector<std::string> m_faults;
};

// The wave every best reading of the pool table gives `entry`; none where
// two of them differ or none gives it one.
const Wave* ToldWaveOfEntry(const std::vector<PoolReading>& readings, uint32_t entry) {
  if (readings.empty() || entry >= readings.front().waves.size()) return nullptr;
  const Wave* told = readings.front().waves[entry];
  const bool agreed = std::all_of(readings.begin(), readings.end(),
                                  [&](const PoolReading& r) { return r.waves[entry] == told; });
  return agreed ? told : nullptr;
}

// Whether an entry other than `entry` gives `wave` in the first of the
// best readings: an offset two entries share, as a zeroed one shares the
// first wave's, tells no entry its own wave.
bool AnotherEntryGives(const std::vector<PoolReading>& readings, uint32_t entry, const Wave* wave) {
  const std::vector<const Wave*>& waves = readings.front().waves;
  for (size_t e = 0; e < waves.size(); ++e) {
    if (e != entry && waves[e] == wave) return true;
  }
  return false;
}

// Where the report names a wave whose name the mutant holds readable, the
// line gives that name. A line names a wave by its pool table entry: the
// wave is the one the table's best readings agree that entry gives, and
// none where the table cannot be read or another entry gives that wave.
void JudgeWaveNames(const Collection& mutant, const std::vector<PoolReading>& readings,
                    const Report& report, const std::vector<Range>& touched,
                    std::vector<std::string>& faults) {
  if (!mutant.table || !mutant.table->fault.empty()) return;
  for (const Section<WaveLine>* section : {&report.removedWaves, &report.shortenedWaves}) {
    for (const WaveLine& line : section->lines) {
      const Wave* wave = ToldWaveOfEntry(readings, line.index);
      if (wave == nullptr || wave->name.empty() || AnotherEntryGives(readings, line.index, wave)) {
        continue;
      }
      const Range header{wave->range.begin, wave->range.begin + 12};
      const bool readable = std::none_of(touched.begin(), touched.end(), [&](const Range& damage) {
        return Meets(damage, header) || Meets(damage, wave->nameRange);
      });
      if (!readable || line.name == wave->name) continue;
      faults.push_back("[names] the report names \"Wave " + std::to_string(line.index) +
                       (line.name ? ": " + *line.name : std::string()) +
                       "\", but the file's wave " + std::to_string(line.index) + " is named " +
                       Quoted(wave->name));
    }
  }
}

std::string WaveLineText(uint64_t entry) { return "\"Wave " + std::to_string(entry) + "\""; }

// The wave the file's pool table gives `entry` alone: the one its best
// readings agree on, or, where the table has none (its count runs past
// its entries), the one its offset lands on as it stands; none where
// another entry lands on that wave too.
const Wave* OwnWaveOfEntry(const Collection& mutant, const std::vector<PoolReading>& readings,
                           uint32_t entry) {
  if (!readings.empty()) {
    const Wave* told = ToldWaveOfEntry(readings, entry);
    return told != nullptr && !AnotherEntryGives(readings, entry, told) ? told : nullptr;
  }
  const Wave* lands = mutant.WaveOfEntry(entry);
  const std::vector<uint32_t>& offsets = mutant.table->offsets;
  const bool shared = lands != nullptr && std::count(offsets.begin(), offsets.end(),
                                                     static_cast<uint32_t>(lands->offset)) > 1;
  return shared ? nullptr : lands;
}

// The lists the collection's pool holds, waves or not: each takes a
// position in the pool as read.
uint64_t ListsInPool(const Collection& collection) {
  const Walk& walk = collection.walk;
  for (size_t n = 0; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    if (!node.list || node.id != Tag("wvpl") || !(node.Whole() == collection.pool)) continue;
    const std::vector<size_t> items = Children(walk, n);
    return static_cast<uint64_t>(std::count_if(items.begin(), items.end(),
                                               [&](size_t item) { return walk.nodes[item].list; }));
  }
  return 0;
}

// Entries `begin` to `end` of the pool table.
struct Entries {
  uint64_t begin;
  uint64_t end;
};

// The entries of the file's pool table that stand past the lists its pool
// holds and whose offsets give no wave, neither as the table stands nor in
// any best reading, nor land where an item inside one of its lists begins
// (a wave whose list's size grew over it, which a reader may take as the
// pool's own): their waves could not be read. Past the offsets the table
// holds, an entry gives none.
std::vector<Entries> UnreadEntries(const Collection& mutant,
                                   const std::vector<PoolReading>& readings) {
  const uint64_t lists = ListsInPool(mutant);
  const uint64_t announced = mutant.table->announced;
  const uint64_t offsets = std::min<uint64_t>(announced, mutant.table->offsets.size());
  std::vector<Entries> unread;
  for (uint64_t e = lists; e < offsets; ++e) {
    const auto entry = static_cast<uint32_t>(e);
    const std::vector<size_t>& nested = mutant.nestedItems;
    const bool gives =
        mutant.WaveOfEntry(entry) != nullptr ||
        std::find(nested.begin(), nested.end(), mutant.table->offsets[entry]) != nested.end() ||
        std::any_of(readings.begin(), readings.end(), [&](const PoolReading& reading) {
          return entry < reading.waves.size() && reading.waves[entry] != nullptr;
        });
    if (!gives) unread.push_back({e, e + 1});
  }
  const uint64_t past = std::max(lists, offsets);
  if (past < announced) unread.push_back({past, announced});
  return unread;
}

// The entries a wave section names, one line each.
std::set<uint64_t> EntriesNamed(const Section<WaveLine>& section) {
  std::set<uint64_t> named;
  for (const WaveLine& line : section.lines) named.insert(line.index);
  return named;
}

// The first entry past a section's last line, at `begin` or after.
uint64_t PastLastLine(const std::set<uint64_t>& named, uint64_t begin) {
  return named.empty() ? begin : std::max(begin, *named.rbegin() + 1);
}

// The entries whose waves could not be read that neither the section of
// waves that could not be read nor that of waves removed names: how many,
// and the entry from which the first run of them stands.
struct Unnamed {
  uint64_t count = 0;
  uint64_t from = 0;
};

// An "and N more" line counts waves past its section's last line: of a run
// of entries no line names, the section of waves that could not be read
// counts the first past its last line, as many as its count has left, and
// that of waves removed as many of those past its own as are left.
Unnamed UnnamedEntries(const std::vector<Entries>& unread, const Report& report) {
  const std::set<uint64_t> unreadLines = EntriesNamed(report.unreadWaves);
  const std::set<uint64_t> removedLines = EntriesNamed(report.removedWaves);
  uint64_t unreadMore = report.unreadWaves.more, removedMore = report.removedWaves.more;
  Unnamed unnamed;
  const auto run = [&](uint64_t begin, uint64_t end) {
    if (begin >= end) return;
    const uint64_t pastUnread = PastLastLine(unreadLines, begin);
    const uint64_t byUnread = pastUnread < end ? std::min(end - pastUnread, unreadMore) : 0;
    unreadMore -= byUnread;
    const uint64_t pastRemoved = PastLastLine(removedLines, begin);
    const uint64_t bothCount = byUnread == 0 || pastRemoved >= pastUnread + byUnread
                                   ? 0
                                   : pastUnread + byUnread - std::max(pastUnread, pastRemoved);
    const uint64_t byRemoved =
        pastRemoved < end ? std::min(end - pastRemoved - bothCount, removedMore) : 0;
    removedMore -= byRemoved;
    const uint64_t left = end - begin - byUnread - byRemoved;
    if (left == 0) return;
    if (unnamed.count == 0) unnamed.from = begin;
    unnamed.count += left;
  };
  std::set<uint64_t> named = unreadLines;
  named.insert(removedLines.begin(), removedLines.end());
  for (const Entries& entries : unread) {
    uint64_t from = entries.begin;
    for (auto it = named.lower_bound(entries.begin); it != named.end() && *it < entries.end; ++it) {
      run(from, *it);
      from = *it + 1;
    }
    run(from, entries.end);
  }
  return unnamed;
}

// "These waves could not be read:" names, by their pool table entries, the
// waves the file's pool table announces that could not be read
// (UnreadEntries): the first of them line by line, the others counted by
// its "and N more"; where the reader kept a list for one, the section of
// waves removed may name it instead. A line that names an entry past the
// table's count, or one whose wave the table gives it alone and the save
// holds, names no wave that went unread; "and N more" counts no more than
// the table announces past the last line. Nothing tells the count of a
// table whose header does not fit it, nor the lists of a pool where the
// file's sizes do not hold.
void JudgeUnreadWaves(const Collection& mutant, const Collection& saved,
                      const std::vector<PoolReading>& readings, const Report& report,
                      std::vector<std::string>& faults) {
  if (!mutant.table || !mutant.table->counted) return;
  const uint64_t announced = mutant.table->announced;
  const std::string file = "the file's pool table announces " + std::to_string(announced) +
                           " waves and its pool holds " + std::to_string(ListsInPool(mutant)) +
                           " lists";
  const Section<WaveLine>& section = report.unreadWaves;
  for (const WaveLine& line : section.lines) {
    const std::string said = "[names] the report names " + WaveLineText(line.index) +
                             " among the waves that could not be read, but ";
    const Wave* told = OwnWaveOfEntry(mutant, readings, line.index);
    if (line.index >= announced) {
      faults.push_back(said + file);
    } else if (told != nullptr &&
               std::any_of(saved.waves.begin(), saved.waves.end(),
                           [&](const Wave& wave) { return SameWave(wave, *told); })) {
      faults.push_back(said + "the file's pool table gives it " + Describe(mutant, *told) +
                       ", which the save holds");
    }
  }
  // Where the file's sizes do not hold, or it holds no pool, the reader
  // may find the lists of the pool elsewhere than the walk does.
  const bool poolTold = mutant.walk.Whole() && mutant.pools != 0;
  const Unnamed unnamed =
      poolTold ? UnnamedEntries(UnreadEntries(mutant, readings), report) : Unnamed{};
  if (unnamed.count != 0) {
    faults.push_back("[unnamed] " + file + ": " + std::to_string(unnamed.count) +
                     " waves that could not be read, the first of them from " +
                     WaveLineText(unnamed.from) +
                     " on, which the report names neither among the waves that could not be read "
                     "nor among those removed");
  }
  const std::set<uint64_t> listed = EntriesNamed(section);
  const uint64_t after = PastLastLine(listed, 0);
  if (!listed.empty() && section.more > (announced > after ? announced - after : 0)) {
    faults.push_back("[counts] the report counts " + std::to_string(section.more) +
                     " more waves that could not be read past " + WaveLineText(after - 1) +
                     ", but " + file);
  }
}

// A wave the report names as lost, removed or unread, it names once; and a
// wave it names as removed is not in the save: of the wave the file's pool
// table gives that entry alone, the save holds fewer copies than the file.
void JudgeLostWaveLines(const Collection& mutant, const Collection& saved,
                        const std::vector<PoolReading>& readings, const Report& report,
                        std::vector<std::string>& faults) {
  std::map<unsigned, unsigned> lines;
  for (const Section<WaveLine>* section : {&report.removedWaves, &report.unreadWaves}) {
    for (const WaveLine& line : section->lines) ++lines[line.index];
  }
  for (const auto& [entry, times] : lines) {
    if (times < 2) continue;
    faults.push_back("[names] the report names " + WaveLineText(entry) + " " +
                     std::to_string(times) +
                     " times among the waves removed and those that could not be read");
  }
  if (!mutant.table || !mutant.table->fault.empty()) return;
  const auto copies = [](const Collection& collection, const Wave& wave) {
    return std::count_if(collection.waves.begin(), collection.waves.end(),
                         [&](const Wave& one) { return SameWave(one, wave); });
  };
  for (const WaveLine& line : report.removedWaves.lines) {
    const Wave* told = OwnWaveOfEntry(mutant, readings, line.index);
    if (told == nullptr || copies(saved, *told) < copies(mutant, *told)) continue;
    faults.push_back("[names] the report names " + WaveLineText(line.index) +
                     " among the waves removed, but the save holds the file's " +
                     Describe(mutant, *told));
  }
}

// "These instruments had no header and were removed:" names each
// instrument of the file without a header, where the file's sizes hold, by
// its name or else by its position; its "and N more" counts the others.
void JudgeHeaderless(const Collection& mutant, const Report& report,
                     std::vector<std::string>& faults) {
  if (!mutant.walk.Whole()) return;
  std::multiset<std::string> lines(report.headerless.lines.begin(), report.headerless.lines.end());
  unsigned more = report.headerless.more;
  for (const Instrument& instrument : mutant.instruments) {
    if (instrument.hasHeader) continue;
    const std::string line = instrument.name.empty()
                                 ? "Instrument " + std::to_string(instrument.position)
                                 : instrument.name;
    if (const auto named = lines.find(line); named != lines.end()) {
      lines.erase(named);
    } else if (more > 0) {
      --more;
    } else {
      faults.push_back("[unnamed] the file's " + Describe(instrument) +
                       " has no header, and the report does not name it among the instruments "
                       "without header that were removed");
    }
  }
}

// What the mutant announces and lacks, the report says: an instrument whose
// header announces more regions than its whole region list holds.
// The save's instrument of the same bank and program that holds at least
// `regions` regions: the program read what the judge's walk did not.
bool SaveHolds(const Collection& saved, const Instrument& instrument, size_t regions) {
  return std::any_of(saved.instruments.begin(), saved.instruments.end(),
                     [&](const Instrument& now) {
                       return now.bank == instrument.bank && now.program == instrument.program &&
                              now.regions.size() >= regions;
                     });
}

void JudgeAnnouncedRegions(const Collection& mutant, const Collection& saved, const Report& report,
                           std::vector<std::string>& faults) {
  if (!mutant.walk.Whole()) return;
  for (const Instrument& instrument : mutant.instruments) {
    if (!instrument.hasHeader || !instrument.faults.empty() ||
        instrument.announcedRegions <= instrument.regions.size() ||
        SaveHolds(saved, instrument, instrument.announcedRegions)) {
      continue;
    }
    const auto& lines = report.shortInstruments.lines;
    const bool said = std::any_of(lines.begin(), lines.end(), [&](const ShortInstrument& line) {
      return line.instrument == Label(instrument.name) &&
             line.regions.announced == instrument.announcedRegions;
    });
    if (said || report.shortInstruments.more > 0) continue;
    faults.push_back("[counts] the file's " + Describe(instrument) + " announces " +
                     std::to_string(instrument.announcedRegions) + " regions and holds " +
                     std::to_string(instrument.regions.size()) + "; the report does not say so");
  }
}

// The sizes of a form agree with its items, and no bytes follow it.
bool Agrees(const Walk& walk) { return walk.Whole() && walk.after == 0; }

void Count(std::vector<std::string>& faults, const std::string& text) {
  faults.push_back("[counts] " + text);
}

// The entries a pool table's chunk has room for.
size_t RoomOf(const PoolTable& table) {
  const size_t size = table.range.end - table.range.begin - 8;
  const size_t header =
      table.entries.empty() ? 8 : table.entries.front().begin - table.range.begin - 8;
  return (size - header) / 4;
}

// A count line says "R of A" where no more were read than announced, and
// R beside A where more were: it never calls what was read announced.
void JudgeWording(const std::string& items, const damage::Count& count,
                  std::vector<std::string>& faults) {
  if (count.past == (count.read > count.announced)) return;
  const std::string read = std::to_string(count.read);
  const std::string announced = std::to_string(count.announced);
  Count(faults, count.past ? "the report says more " + items + " were read than the " + announced +
                                 " announced, but it reads " + read
                           : "the report reads " + read + " of " + announced + " " + items +
                                 ", more than were announced");
}

// "Waves read: R of A" and "Instruments read: R of A": R is what the save
// holds, A what the file announces where its count agrees with what it
// holds room for, or (the pool table's) announces more than that, also
// where more waves were read than the pool table announces (whole waves
// put in, the table left).
void JudgeReadCounts(const Collection& mutant, const Collection& saved, const Report& report,
                     std::vector<std::string>& faults) {
  if (report.waves) {
    JudgeWording("waves", *report.waves, faults);
    if (report.waves->read != saved.waves.size()) {
      Count(faults, "the report reads " + std::to_string(report.waves->read) +
                        " waves; the save holds " + std::to_string(saved.waves.size()));
    }
    if (mutant.table && mutant.table->counted && mutant.table->announced >= RoomOf(*mutant.table) &&
        report.waves->announced != mutant.table->announced) {
      Count(faults, "the report says " + std::to_string(report.waves->announced) +
                        " waves were announced; the file's pool table announces " +
                        std::to_string(mutant.table->announced));
    }
  }
  if (report.instruments) JudgeWording("instruments", *report.instruments, faults);
  if (report.instruments && mutant.announcedInstruments &&
      *mutant.announcedInstruments == mutant.instruments.size() &&
      report.instruments->announced != *mutant.announcedInstruments) {
    Count(faults, "the report says " + std::to_string(report.instruments->announced) +
                      " instruments were announced; the file's collection header announces " +
                      std::to_string(*mutant.announcedInstruments));
  }
}

// The chunks and lists of an image, each by its id or type and bytes.
std::multiset<std::pair<uint32_t, Bytes>> ChunksOf(const Bytes& image, const Walk& walk) {
  std::multiset<std::pair<uint32_t, Bytes>> chunks;
  for (const Node& node : walk.nodes) {
    if (node.depth == 0) continue;
    chunks.insert({node.id, Bytes(image.begin() + static_cast<std::ptrdiff_t>(node.Data()),
                                  image.begin() + static_cast<std::ptrdiff_t>(node.end))});
  }
  return chunks;
}

// The lists the file counts for the list at node `holder`: its pool
// table's entries for the collection's pool, its collection header's count
// for its instrument list; none for another list.
std::optional<size_t> CountedLists(const Collection& collection, size_t holder) {
  const Range whole = collection.walk.nodes[holder].Whole();
  if (collection.table && whole == collection.pool) return collection.table->announced;
  if (whole == collection.instrumentList) return collection.announcedInstruments;
  return std::nullopt;
}

// Whether the stray at node `n` reads as well as its grandparent's own item
// that its list's size grew over: it and every item after it in its list
// stand in the grandparent and not in the list, and the grandparent holds
// none of the kind of each but in that list (a wave whose "data" an INFO
// list's size took in), or, where the file counts the grandparent's lists,
// holds no more with them than it counts (the waves after a wave whose
// size grew to the pool's end). A report that mends a size counts it so.
bool SwallowedByAGrownList(const Collection& mutant, size_t n) {
  const Walk& walk = mutant.walk;
  const int list = walk.nodes[n].parent;
  if (list <= 0) return false;
  const int holder = walk.nodes[static_cast<size_t>(list)].parent;
  if (holder < 0) return false;
  const Node& listNode = walk.nodes[static_cast<size_t>(list)];
  const Node& holderNode = walk.nodes[static_cast<size_t>(holder)];
  const std::vector<size_t> siblings = Children(walk, static_cast<size_t>(list));
  const std::vector<size_t> tail(std::find(siblings.begin(), siblings.end(), n), siblings.end());
  const std::vector<size_t> held = Children(walk, static_cast<size_t>(holder));
  const auto likeIt = [&walk](size_t item) {
    return [&walk, item](size_t other) {
      return walk.nodes[other].id == walk.nodes[item].id &&
             walk.nodes[other].list == walk.nodes[item].list;
    };
  };
  const auto listsOf = [&walk](const std::vector<size_t>& items) {
    return static_cast<size_t>(std::count_if(
        items.begin(), items.end(), [&walk](size_t item) { return walk.nodes[item].list; }));
  };
  const std::optional<size_t> counted = CountedLists(mutant, static_cast<size_t>(holder));
  const bool countHoldsThem = counted && listsOf(held) + listsOf(tail) <= *counted;
  return std::all_of(tail.begin(), tail.end(), [&](size_t item) {
    const Node& node = walk.nodes[item];
    return StandsIn(node.id, node.list, holderNode.id) &&
           !StandsIn(node.id, node.list, listNode.id) &&
           (std::none_of(held.begin(), held.end(), likeIt(item)) || (node.list && countHoldsThem));
  });
}

// A chunk whose fields take a fixed size: `size` bytes, or `longest` with
// its optional ones. A save keeps a longer one where readers take it.
struct FixedLayout {
  uint32_t id;
  size_t size;
  size_t longest;
  bool takenLonger = false;
};

constexpr FixedLayout kFixedLayouts[] = {{Tag("rgnh"), 12, 14}, {Tag("insh"), 12, 12},
                                         {Tag("wlnk"), 12, 12}, {Tag("colh"), 4, 4, true},
                                         {Tag("vers"), 8, 8},   {Tag("dlid"), 16, 16}};

// Whether the items of the image from `at` to `end`, walked at their
// declared sizes, each stand in a list of type `parent`.
bool ItemsStandFrom(const Bytes& image, size_t at, size_t end, uint32_t parent) {
  while (at < end) {
    if (end - at < 8) return false;
    const uint32_t id = Le32(image, at);
    const size_t size = Le32(image, at + 4);
    const bool list = id == Tag("LIST");
    if ((list && size < 4) || size > end - at - 8 ||
        !StandsIn(list ? Le32(image, at + 8) : id, list, parent)) {
      return false;
    }
    at += 8 + size + (size & 1);
  }
  return at == end;
}

// A chunk whose fields give its size: a header whose size its first field
// gives (at least `header` bytes), then the items it counts at
// `countOffset`, each `itemSize` bytes.
struct CountedLayout {
  uint32_t id;
  size_t header;
  size_t countOffset;
  size_t itemSize;
};

constexpr CountedLayout kCountedLayouts[] = {{Tag("wsmp"), 20, 16, 16},
                                             {Tag("ptbl"), 8, 4, 4},
                                             {Tag("art1"), 8, 4, 12},
                                             {Tag("art2"), 8, 4, 12}};

// The sizes the fields of the chunk at node `chunk` take or give.
std::vector<size_t> FieldSizes(const Bytes& image, const Node& chunk) {
  std::vector<size_t> sizes;
  for (const FixedLayout& fixed : kFixedLayouts) {
    if (fixed.id == chunk.id) sizes = {fixed.size, fixed.longest};
  }
  for (const CountedLayout& counted : kCountedLayouts) {
    const size_t header = Le32(image, chunk.Data());
    if (counted.id == chunk.id && header >= counted.header) {
      sizes = {header + size_t{Le32(image, chunk.Data() + counted.countOffset)} * counted.itemSize};
    }
  }
  return sizes;
}

// The size its fields take or give that the chunk at node `n` reads at
// though it declares another: the items after those fields, walked at
// their declared sizes, each stand in its list and end at the list's end
// (its size grew over them, or shrank into its fields); none where it
// reads at the size it declares.
std::optional<size_t> FieldsSizeRead(const Bytes& image, const Walk& walk, size_t n) {
  const Node& chunk = walk.nodes[n];
  if (chunk.list || chunk.parent < 0) return std::nullopt;
  const Node& holder = walk.nodes[static_cast<size_t>(chunk.parent)];
  const size_t declared = Le32(image, chunk.begin + 4);
  const std::vector<size_t> sizes = FieldSizes(image, chunk);
  if (std::find(sizes.begin(), sizes.end(), declared) != sizes.end()) return std::nullopt;
  const auto read = std::find_if(sizes.begin(), sizes.end(), [&](size_t size) {
    return size <= holder.end - chunk.begin - 8 &&
           ItemsStandFrom(image, chunk.begin + 8 + size, holder.end, holder.id);
  });
  return read != sizes.end() ? std::optional<size_t>(*read) : std::nullopt;
}

bool ReadsAtItsFields(const Bytes& image, const Walk& walk, size_t n) {
  return FieldsSizeRead(image, walk, n).has_value();
}

// The size a reader reads the chunk at node `n` at.
size_t SizeRead(const Bytes& image, const Walk& walk, size_t n) {
  return FieldsSizeRead(image, walk, n).value_or(walk.nodes[n].Size());
}

// Whether the stray at node `n` stands after a chunk of its list's that
// reads at its fields' size (ReadsAtItsFields): it is one of the items
// that chunk's size took in. A report that mends that size counts it so.
bool SwallowedByAFixedChunk(const Bytes& image, const Walk& walk, size_t n) {
  const int list = walk.nodes[n].parent;
  if (list < 0) return false;
  const std::vector<size_t> siblings = Children(walk, static_cast<size_t>(list));
  return std::any_of(siblings.begin(), siblings.end(), [&](size_t sibling) {
    return sibling < n && ReadsAtItsFields(image, walk, sibling);
  });
}

// "Damaged chunks removed": something the file held is gone from the
// save; an item where it does not stand is passed over and counted, or
// where it reads as its grandparent's own (SwallowedByAGrownList) or as
// one of the items a chunk of fixed fields took in (SwallowedByAFixedChunk),
// the size that took it in is mended.
void JudgeRemovedCount(const Trial& trial, const Collection& mutant, std::vector<size_t> strays,
                       const Collection& saved, const Report& report,
                       std::vector<std::string>& faults) {
  const auto held = ChunksOf(trial.mutant, mutant.walk);
  auto kept = ChunksOf(trial.saved, saved.walk);
  bool lost = false;
  for (const auto& chunk : held) {
    const auto found = kept.find(chunk);
    if (found == kept.end()) {
      lost = true;
      break;
    }
    kept.erase(found);
  }
  if (report.chunksRemoved != 0 && !lost && Agrees(mutant.walk)) {
    Count(faults,
          "the report counts " + std::to_string(report.chunksRemoved) +
              " damaged chunks removed, but the save holds every chunk and list the file held, "
              "byte for byte");
  }
  if (report.chunksMended != 0) {
    std::erase_if(strays, [&](size_t n) {
      return SwallowedByAGrownList(mutant, n) ||
             SwallowedByAFixedChunk(trial.mutant, mutant.walk, n);
    });
  }
  if (!strays.empty() && report.chunksRemoved == 0 && Agrees(mutant.walk)) {
    Count(faults, "the file holds " + std::to_string(strays.size()) +
                      " known items where they do not stand (the first " +
                      TagText(mutant.walk.nodes[strays.front()].id) + " at " +
                      std::to_string(mutant.walk.nodes[strays.front()].begin) +
                      "), but the report counts " + std::to_string(report.chunksRemoved) +
                      " damaged chunks removed");
  }
}

// The chunks of fixed fields that stand where they belong, outside any
// stray, and hold more bytes than those fields take.
std::vector<size_t> LongerThanTheirFields(const Walk& walk, const std::vector<size_t>& strays) {
  const auto inStray = [&](const Node& node) {
    return std::any_of(strays.begin(), strays.end(), [&](size_t stray) {
      return walk.nodes[stray].begin <= node.begin && node.end <= walk.nodes[stray].end;
    });
  };
  std::vector<size_t> longer;
  for (size_t n = 1; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    const uint32_t parent = walk.nodes[static_cast<size_t>(node.parent)].id;
    for (const FixedLayout& fixed : kFixedLayouts) {
      if (node.list || node.cut || fixed.takenLonger || node.id != fixed.id ||
          node.Size() <= fixed.size || node.Size() == fixed.longest ||
          !StandsIn(node.id, false, parent) || inStray(node)) {
        continue;
      }
      longer.push_back(n);
    }
  }
  return longer;
}

// "Damaged chunks mended": nonzero where a file whose sizes agree holds a
// chunk longer than its fields, which a whole collection does not.
void JudgeMendedCount(const Collection& mutant, const std::vector<size_t>& strays,
                      const Report& report, std::vector<std::string>& faults) {
  if (report.chunksMended != 0 || !Agrees(mutant.walk)) return;
  const std::vector<size_t> longer = LongerThanTheirFields(mutant.walk, strays);
  if (longer.empty()) return;
  const Node& first = mutant.walk.nodes[longer.front()];
  Count(faults, "the file holds " + std::to_string(longer.size()) +
                    " chunks longer than their fields (the first " + TagText(first.id) + " of " +
                    std::to_string(first.Size()) + " bytes at " + std::to_string(first.begin) +
                    "), but the report mends no damaged chunk");
}

// ---- The damaged chunks a mending sets to agree with themselves.

// The chunks a list holds once.
constexpr uint32_t kHeldOnce[] = {Tag("colh"), Tag("vers"), Tag("ptbl"), Tag("dlid"), Tag("insh"),
                                  Tag("rgnh"), Tag("wlnk"), Tag("wsmp"), Tag("fmt "), Tag("data")};

bool KnownList(uint32_t type) {
  const std::vector<Known>& known = KnownItems();
  return std::any_of(known.begin(), known.end(),
                     [&](const Known& item) { return item.list && item.id == type; });
}

// Whether a list of the walk holds a chunk it holds once twice, or has a
// type no reader knows.
bool HoldsTwiceOrUnknown(const Walk& walk) {
  for (size_t n = 1; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    if (!node.list) continue;
    if (!KnownList(node.id)) return true;
    std::multiset<uint32_t> ids;
    for (size_t c : Children(walk, n)) {
      if (!walk.nodes[c].list) ids.insert(walk.nodes[c].id);
    }
    if (std::any_of(std::begin(kHeldOnce), std::end(kHeldOnce),
                    [&](uint32_t id) { return ids.count(id) > 1; })) {
      return true;
    }
  }
  return false;
}

// Whether the pool table gives each wave of the pool an entry of its own,
// as far as its chunk holds entries.
bool EachWaveItsEntry(const Collection& file) {
  if (!file.table || !file.table->fault.empty() ||
      file.table->offsets.size() != file.waves.size()) {
    return false;
  }
  std::set<const Wave*> given;
  for (uint32_t e = 0; e < file.table->offsets.size(); ++e) given.insert(file.WaveOfEntry(e));
  return given.size() == file.waves.size() && given.count(nullptr) == 0;
}

// Whether the judge counts what the mending of the file sets to agree with
// itself: its sizes agree, every item stands where it belongs under a type
// a reader knows, it holds one instrument list, one pool and a collection
// header, no list holds a chunk it holds once twice, and the pool table
// gives each wave of the pool an entry of its own.
bool MendsCountable(const Collection& file) {
  return Agrees(file.walk) && Strays(file.walk).empty() && file.instrumentLists == 1 &&
         file.pools == 1 && file.announcedInstruments && ListsInPool(file) == file.waves.size() &&
         !HoldsTwiceOrUnknown(file.walk) && EachWaveItsEntry(file);
}

// Whether the pool table counts fewer entries than the pool holds waves: a
// count a mending sets anew.
bool TableCountsFewer(const Collection& file) { return file.table->announced < ListsInPool(file); }

// A chunk whose fields give its size (see kCountedLayouts), read at `size`:
// its header and count as a mending makes them agree with that size, and
// whether that changes them.
struct CountedFields {
  size_t header;
  size_t count;
  bool changed;
};

CountedFields FieldsAgreeing(const Bytes& image, const Node& chunk, const CountedLayout& layout,
                             size_t size) {
  const size_t header = Le32(image, chunk.Data());
  const size_t count = Le32(image, chunk.Data() + layout.countOffset);
  const auto holds = [&](size_t h) {
    return h >= layout.header && h <= size && (size - h) % layout.itemSize == 0 &&
           (size - h) / layout.itemSize >= count;
  };
  const bool within = header >= layout.header && header <= size;
  const size_t agreeing = holds(header)          ? header
                          : holds(layout.header) ? layout.header
                          : within               ? header
                                                 : layout.header;
  const size_t kept = std::min(count, (size - agreeing) / layout.itemSize);
  return {agreeing, kept,
          agreeing != header || kept != count || size != agreeing + kept * layout.itemSize};
}

// The loops of the "wsmp" at `chunk`, read at `size`, once its fields
// agree with that size.
std::vector<Loop> LoopsAgreeing(const Bytes& image, const Node& chunk, size_t size) {
  const CountedFields fields = FieldsAgreeing(image, chunk, kCountedLayouts[0], size);
  std::vector<Loop> loops;
  for (size_t n = 0; n < fields.count; ++n) {
    const size_t at = chunk.Data() + fields.header + n * 16;
    loops.push_back({Le32(image, at + 8), Le32(image, at + 12)});
  }
  return loops;
}

// The chunks of fixed fields longer than those fields or read at their
// size though they declare another (the pad byte completing them, say),
// and the counted chunks read at another size than they declare or whose
// header or count do not agree with their size; a counted chunk shorter
// than its fixed fields goes instead, and a pool table that counts fewer
// entries than held is set anew with the collection's counts.
unsigned ChunksOfFieldsToMend(const Bytes& image, const Collection& file) {
  const Walk& walk = file.walk;
  const std::vector<size_t> longer = LongerThanTheirFields(walk, {});
  unsigned mended = static_cast<unsigned>(longer.size());
  for (size_t n = 1; n < walk.nodes.size(); ++n) {
    const Node& node = walk.nodes[n];
    if (node.list || std::find(longer.begin(), longer.end(), n) != longer.end()) continue;
    const bool fixed = std::any_of(std::begin(kFixedLayouts), std::end(kFixedLayouts),
                                   [&](const FixedLayout& layout) { return layout.id == node.id; });
    if (fixed) {
      if (ReadsAtItsFields(image, walk, n)) ++mended;
      continue;
    }
    for (const CountedLayout& layout : kCountedLayouts) {
      if (layout.id != node.id || (node.id == Tag("ptbl") && TableCountsFewer(file))) continue;
      const size_t size = SizeRead(image, walk, n);
      if (size >= layout.header &&
          (size != node.Size() || FieldsAgreeing(image, node, layout, size).changed)) {
        ++mended;
      }
    }
  }
  return mended;
}

// Whether the regions `instrument` holds past its header's count go as
// byte for byte copies of other instruments' regions: it holds exactly as
// many such copies, and the count stands.
bool CopiesPastTheCount(const Bytes& image, const Collection& file, const Instrument& instrument) {
  const auto bytes = [&](const Region& region) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(region.range.begin),
                 image.begin() + static_cast<std::ptrdiff_t>(region.range.end));
  };
  const auto copied = [&](const Region& region) {
    return std::any_of(
        file.instruments.begin(), file.instruments.end(), [&](const Instrument& other) {
          return other.position != instrument.position &&
                 std::any_of(other.regions.begin(), other.regions.end(),
                             [&](const Region& theirs) { return bytes(theirs) == bytes(region); });
        });
  };
  const auto copies = std::count_if(instrument.regions.begin(), instrument.regions.end(), copied);
  return static_cast<size_t>(copies) == instrument.regions.size() - instrument.announcedRegions;
}

bool HoldsARegionList(const Collection& file, const Instrument& instrument) {
  return std::any_of(file.walk.nodes.begin(), file.walk.nodes.end(), [&](const Node& node) {
    return node.list && node.id == Tag("lrgn") && instrument.range.begin < node.begin &&
           node.end <= instrument.range.end;
  });
}

// The instruments of the file whose header announces fewer regions than
// they hold (but for copies of other instruments' regions, which go), or
// that hold no region list; the regions whose ranges run past 127 or
// whose low value stands above the high one.
unsigned InstrumentsAndRegionsToMend(const Bytes& image, const Collection& file) {
  const auto fits = [](uint16_t low, uint16_t high) { return low <= high && high <= 127; };
  unsigned mended = 0;
  for (const Instrument& instrument : file.instruments) {
    const bool fewer = instrument.announcedRegions < instrument.regions.size() &&
                       !CopiesPastTheCount(image, file, instrument);
    if (instrument.hasHeader && (fewer || !HoldsARegionList(file, instrument))) ++mended;
    for (const Region& region : instrument.regions) {
      if (region.hasHeader &&
          !(fits(region.keyLow, region.keyHigh) && fits(region.velocityLow, region.velocityHigh))) {
        ++mended;
      }
    }
  }
  return mended;
}

// The fields of a format no mending derives from the others: its tag, its
// channels and its bits.
std::array<uint16_t, 3> KindOfFormat(const Wave& wave) {
  if (!wave.format) return {};
  return {Le16(*wave.format, 0), Le16(*wave.format, 2), Le16(*wave.format, 14)};
}

// The saved wave each wave of the file became, in pool order: the next one
// of its kind of format whose samples are the file wave's or their first
// whole frames; none for a wave the save lost.
std::vector<const Wave*> SavedWaves(const Collection& file, const Collection& saved) {
  std::vector<const Wave*> became;
  size_t next = 0;
  for (const Wave& wave : file.waves) {
    const Wave* now = next < saved.waves.size() ? &saved.waves[next] : nullptr;
    const bool kept = now != nullptr && wave.data && now->data && !now->data->empty() &&
                      KindOfFormat(wave) == KindOfFormat(*now) &&
                      now->data->size() <= wave.data->size() &&
                      std::equal(now->data->begin(), now->data->end(), wave.data->begin());
    became.push_back(kept ? now : nullptr);
    if (kept) ++next;
  }
  return became;
}

// Whether the loops of the "wsmp" whose chunk stands at `range` run past
// the frames of the saved wave they play.
bool LoopsPast(const Bytes& image, const Walk& walk, const Range& range, const Wave* plays) {
  const auto found = std::find_if(walk.nodes.begin(), walk.nodes.end(), [&](const Node& node) {
    return !node.list && node.id == Tag("wsmp") && node.Whole() == range;
  });
  if (found == walk.nodes.end() || plays == nullptr || plays->BlockAlign() == 0) return false;
  const size_t size = SizeRead(image, walk, static_cast<size_t>(found - walk.nodes.begin()));
  if (size < kCountedLayouts[0].header) return false;
  const std::vector<Loop> loops = LoopsAgreeing(image, *found, size);
  return FitLoops(loops, static_cast<uint32_t>(plays->Frames())) != loops;
}

// The waves whose format the save changed, and the "wsmp" of each wave and
// each region the save keeps whose loops run past the frames of the saved
// wave they play.
unsigned WavesAndLoopsToMend(const Bytes& image, const Collection& file, const Collection& saved) {
  const std::vector<const Wave*> became = SavedWaves(file, saved);
  unsigned mended = 0;
  for (const Wave& wave : file.waves) {
    const Wave* now = became[wave.position];
    if (now != nullptr && FormatFields(wave) != FormatFields(*now)) ++mended;
    if (LoopsPast(image, file.walk, wave.loopsRange, now)) ++mended;
  }
  for (const Instrument& instrument : file.instruments) {
    if (!instrument.hasHeader) continue;
    for (const Region& region : instrument.regions) {
      const Wave* played = region.hasHeader ? file.Played(region) : nullptr;
      const Wave* plays = played != nullptr ? became[played->position] : nullptr;
      if (LoopsPast(image, file.walk, region.loopsRange, plays)) ++mended;
    }
  }
  return mended;
}

// The damaged chunks and lists the mending of a countable file (see
// MendsCountable) sets to agree with themselves, by the account the save
// gives of its waves: the collection header's and pool table's counts that
// announce fewer items than held, the chunks of fixed or counted fields,
// the instruments' region counts and missing region lists, the regions'
// ranges, the waves' formats and the loops brought inside the frames kept.
// Each damaged chunk counts once.
unsigned ChunksToMend(const Bytes& image, const Collection& file, const Collection& saved) {
  const unsigned counts = (*file.announcedInstruments < file.instruments.size() ? 1u : 0u) +
                          (TableCountsFewer(file) ? 1u : 0u);
  return counts + ChunksOfFieldsToMend(image, file) + InstrumentsAndRegionsToMend(image, file) +
         WavesAndLoopsToMend(image, file, saved);
}

// "Damaged chunks mended" of a countable file is what its mending sets to
// agree (ChunksToMend).
void JudgeMendedChunks(const Bytes& image, const Collection& mutant, const Collection& saved,
                       const Report& report, std::vector<std::string>& faults) {
  if (!MendsCountable(mutant)) return;
  const unsigned expected = ChunksToMend(image, mutant, saved);
  if (report.chunksMended == expected) return;
  Count(faults, "the report mends " + std::to_string(report.chunksMended) +
                    " damaged chunks, but the file holds " + std::to_string(expected) + " to mend");
}

// "Pool table offsets mended": nonzero where the file's readable table
// needs it (some entry's offset lands on no wave, or on another wave than
// the one every best reading gives it) in a file whose sizes agree, and
// zero where every entry lands and one reading alone explains the file.
// Only a walk that holds weighs the accounts of whole waves moved (see
// BestReadings): where it does not, the table as it stands is no more than
// one account among those the sizes may tell.
void JudgePoolCount(const Collection& mutant, const std::vector<PoolReading>& readings,
                    const Report& report, std::vector<std::string>& faults) {
  if (!mutant.table || !mutant.table->fault.empty()) return;
  uint32_t off = 0, landed = 0;
  for (uint32_t e = 0; e < mutant.table->offsets.size(); ++e) {
    const Wave* stands = mutant.WaveOfEntry(e);
    if (stands != nullptr) ++landed;
    const Wave* told = ToldWaveOfEntry(readings, e);
    if (told != nullptr && told != stands) ++off;
  }
  if (off != 0 && report.poolOffsetsMended == 0 && Agrees(mutant.walk)) {
    Count(faults, std::to_string(off) +
                      " entries of the file's pool table are off the waves its best reading "
                      "gives them (" +
                      readings.front().how + "), but the report mends no pool table offset");
  }
  if (mutant.walk.Whole() && landed == mutant.table->offsets.size() && readings.size() == 1 &&
      off == 0 && report.poolOffsetsMended != 0) {
    Count(faults, "the report mends " + std::to_string(report.poolOffsetsMended) +
                      " pool table offsets, but every entry of the file's table lands on its wave");
  }
}

// "Bytes after the collection left out": the bytes after the form.
// Where the form's own sizes hold, the report leaves out exactly the bytes
// after it, or none where they are waves of a pool left short (what those
// waves play is judged with the regions); else no more than there are.
void JudgeBytesAfter(const Collection& mutant, const Report& report,
                     std::vector<std::string>& faults) {
  const bool thePoolsWaves = mutant.poolShortBy != 0 && report.bytesAfter == 0;
  if (mutant.walk.nodes.empty() || report.bytesAfter == mutant.walk.after || thePoolsWaves ||
      (!mutant.walk.faults.empty() && report.bytesAfter < mutant.walk.after)) {
    return;
  }
  Count(faults, "the file holds " + std::to_string(mutant.walk.after) +
                    " bytes after the form; the report leaves out " +
                    std::to_string(report.bytesAfter));
}

// A wave that held two different copies of its "fmt " or "data" chunk, in
// a file whose sizes agree, is named.
void JudgeChunksTwice(const Collection& mutant, const Report& report,
                      std::vector<std::string>& faults) {
  if (report.twiceWaves.more != 0 || !Agrees(mutant.walk)) return;
  for (const Wave& wave : mutant.waves) {
    if (!wave.twiceOther) continue;
    const std::optional<uint32_t> entry = mutant.EntryOf(wave.position);
    const auto& lines = report.twiceWaves.lines;
    const bool named = std::any_of(lines.begin(), lines.end(), [&](const WaveLine& line) {
      return (entry && line.index == *entry) || (line.name && *line.name == wave.name);
    });
    if (named) continue;
    faults.push_back("[unnamed] the file's " + Describe(mutant, wave) +
                     " holds a chunk twice, and the report does not name it among the waves "
                     "that held a chunk twice");
  }
}

// "These instruments stood outside the collection's instrument list and
// were left out:" names, where the file's sizes agree, each instrument the
// root holds outside its first instrument list (in the form itself, or in
// a later instrument list), which no save keeps, by its name or else as
// "Instrument"; its "and N more" counts the others; and it names nothing
// else.
void JudgeLeftOutInstruments(const Collection& mutant, const Report& report,
                             std::vector<std::string>& faults) {
  if (!Agrees(mutant.walk)) return;
  const Section<std::string>& section = report.leftOutInstruments;
  std::multiset<std::string> lines(section.lines.begin(), section.lines.end());
  unsigned more = section.more;
  for (const Instrument& instrument : mutant.outsideInstruments) {
    if (const auto named = lines.find(Label(instrument.name)); named != lines.end()) {
      lines.erase(named);
    } else if (more > 0) {
      --more;
    } else {
      faults.push_back("[unnamed] the file's " + Describe(instrument) + " at byte " +
                       std::to_string(instrument.range.begin) +
                       " stands outside the collection's instrument list, and the report does "
                       "not name it among the instruments left out");
    }
  }
  for (const std::string& line : lines) {
    faults.push_back("[names] the report names " + Quoted(line) +
                     " among the instruments that stood outside the collection's instrument "
                     "list, but the file holds no such instrument there");
  }
}

// The pad bytes of a walk: the byte after each item of odd size.
bool OnlyPadBytes(const Walk& walk, const std::vector<Range>& touched) {
  if (touched.empty()) return false;
  return std::all_of(touched.begin(), touched.end(), [&](const Range& range) {
    return range.end == range.begin + 1 &&
           std::any_of(walk.nodes.begin(), walk.nodes.end(), [&](const Node& node) {
             return !node.list && (node.Size() & 1) != 0 && node.end == range.begin;
           });
  });
}

bool AStrayBeginsAt(const Walk& walk, const std::vector<size_t>& strays, size_t at) {
  return std::any_of(strays.begin(), strays.end(),
                     [&](size_t stray) { return walk.nodes[stray].begin == at; });
}

// The pool of the source's root that a reader of the mutant takes as the
// collection's: the first, unless the damage changed its list header so
// that no pool list begins where it stood (a zeroed sector, say) and the
// source holds another, which a reader then finds first.
size_t PoolReadOf(const Trial& trial) {
  const Collection source = ReadCollection(trial.source);
  const Range header{source.pool.begin, source.pool.begin + 12};
  const bool headerChanged = std::any_of(
      trial.touched.begin(), trial.touched.end(),
      [&](const Range& damage) { return damage.begin != damage.end && Meets(damage, header); });
  const bool aPoolStandsThere = Le32(trial.mutant, header.begin) == Tag("LIST") &&
                                Le32(trial.mutant, header.begin + 8) == Tag("wvpl");
  return source.pools > 1 && headerChanged && !aPoolStandsThere ? 1 : 0;
}

std::optional<size_t> CutAt(const Trial& trial) {
  for (const Range& range : trial.touched) {
    if (range.end == trial.source.size() && range.begin == trial.mutant.size()) return range.begin;
  }
  return std::nullopt;
}

// The mutant as the judge reads it: a pool table the damage put into the
// root before another one (a stale table a writer left in front of the one
// it appended) is none of the file's and reads as a chunk no reader knows;
// the table after it is the file's.
Bytes PastStaleTables(const Trial& trial) {
  Bytes image = trial.mutant;
  const Walk walk = WalkImage(image);
  std::vector<size_t> tables;
  for (size_t n : walk.nodes.empty() ? std::vector<size_t>() : Children(walk, 0)) {
    if (!walk.nodes[n].list && walk.nodes[n].id == Tag("ptbl")) tables.push_back(n);
  }
  for (size_t t = 0; t + 1 < tables.size(); ++t) {
    const size_t at = walk.nodes[tables[t]].begin;
    if (std::any_of(trial.touched.begin(), trial.touched.end(),
                    [&](const Range& put) { return put.begin == at && put.end == at; })) {
      PutLe32(image, at, Tag("JUNK"));
    }
  }
  return image;
}

// A wave a reader plays: a PCM format of one or two channels, of 8, 16, 24
// or 32 bits, with a rate or a byte rate, and samples of one frame at
// least.
bool Playable(const Wave& wave) {
  if (!wave.format || wave.format->size() < 16 || !wave.data) return false;
  const Bytes& format = *wave.format;
  const uint16_t channels = Le16(format, 2), bits = Le16(format, 14);
  const bool rated = Le32(format, 4) != 0 || Le32(format, 8) != 0;
  return Le16(format, 0) == 1 && (channels == 1 || channels == 2) &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32) && rated &&
         wave.data->size() >= size_t{channels} * (bits / 8);
}

std::string FirstOf(const std::vector<std::string>& lines, size_t count) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < count; ++i) text += (i ? "; " : "") + lines[i];
  if (lines.size() > count) text += "; and " + std::to_string(lines.size() - count) + " more";
  return text;
}

}  // namespace

std::vector<Loop> FitLoops(const std::vector<Loop>& loops, uint32_t frames) {
  std::vector<Loop> fitted;
  for (Loop loop : loops) {
    if (loop.start >= frames) continue;
    loop.length = std::min(loop.length, frames - loop.start);
    fitted.push_back(loop);
  }
  return fitted;
}

std::string RuleOf(const std::string& fault) {
  const size_t end = fault.find(']');
  return fault.starts_with("[") && end != std::string::npos ? fault.substr(1, end - 1) : "other";
}

bool Undecided(const std::string& fault) { return RuleOf(fault) == "undecided"; }

std::optional<std::string> JudgeRefusal(const Bytes& mutant, const std::string& why) {
  const Collection file = ReadCollection(mutant);
  const auto playable = std::find_if(file.waves.begin(), file.waves.end(), Playable);
  if (playable == file.waves.end()) return std::nullopt;
  return "[refused] the document refused the file (" + why + "), but its " +
         Describe(file, *playable) + " can be played";
}

std::vector<std::string> Judge(const Trial& trial) {
  const Collection source = ReadCollection(trial.source, PoolReadOf(trial));
  const Collection mutant = ReadCollection(PastStaleTables(trial));
  const std::vector<Collection> laterPools = LaterPools(trial.mutant, mutant);
  const std::vector<PoolReading> readings = BestReadings(mutant, laterPools);
  const Collection saved = ReadCollection(trial.saved);
  const Report report = ReadReport(trial.report);
  const Copied copied = CopiedOf(trial.source, source, trial.copied);
  // Where the mutant's sizes all agree, bytes put in touch no item they
  // stand in, and the sizes set to hold them are no damage; a stray put in
  // costs only itself, and excuses nothing of the item it stands in.
  const std::vector<size_t> strays = Strays(mutant.walk);
  std::vector<Range> touched, inserted;
  for (const Range& range : trial.touched) {
    if (range.begin != range.end) {
      touched.push_back(range);
    } else if (!Agrees(mutant.walk) || !AStrayBeginsAt(mutant.walk, strays, range.begin)) {
      inserted.push_back(range);
    }
  }
  if (!Agrees(mutant.walk)) {
    touched.insert(touched.end(), inserted.begin(), inserted.end());
    touched.insert(touched.end(), trial.resized.begin(), trial.resized.end());
  }
  std::vector<Range> changed = trial.touched;
  changed.insert(changed.end(), trial.resized.begin(), trial.resized.end());
  const Alignment alignment(trial.source, trial.mutant, changed);
  std::vector<std::string> faults =
      Judgement(source, saved, report, touched, inserted, copied, CutAt(trial))
          .OpenedFrom(mutant, readings, alignment)
          .Faults();
  for (const std::string& disagreement : saved.Disagreements()) {
    faults.push_back("[tables] the save: " + disagreement);
  }
  for (const std::string& line : report.unread) {
    faults.push_back("[names] the report holds a line the judge cannot place: " + line);
  }
  JudgeWaveNames(mutant, readings, report, trial.touched, faults);
  JudgeUnreadWaves(mutant, saved, readings, report, faults);
  JudgeLostWaveLines(mutant, saved, readings, report, faults);
  JudgeHeaderless(mutant, report, faults);
  JudgeLeftOutInstruments(mutant, report, faults);
  JudgeAnnouncedRegions(mutant, saved, report, faults);
  JudgeReadCounts(mutant, saved, report, faults);
  JudgeRemovedCount(trial, mutant, strays, saved, report, faults);
  JudgeMendedCount(mutant, strays, report, faults);
  JudgeMendedChunks(trial.mutant, mutant, saved, report, faults);
  JudgePoolCount(mutant, readings, report, faults);
  JudgeBytesAfter(mutant, report, faults);
  JudgeChunksTwice(mutant, report, faults);
  if (trial.report != trial.sourceReport && OnlyPadBytes(source.walk, trial.touched)) {
    faults.push_back(trial.sourceReport.empty()
                         ? "[needless] the damage changed only pad bytes, which hold nothing, yet "
                           "the file opened with a report"
                         : "[needless] the damage changed only pad bytes, which hold nothing, yet "
                           "the report is not the one the source opens with");
  }
  if (report.Empty()) {
    const std::vector<std::string> disagreements = mutant.Disagreements();
    if (!disagreements.empty()) {
      faults.push_back("[silent] the file opened with no report, but it disagrees with itself: " +
                       FirstOf(disagreements, 3));
    } else {
      const std::vector<Range> nothing;
      const Copied none;
      const std::vector<std::string> changes =
          Judgement(mutant, saved, report, nothing, nothing, none, std::nullopt, true).Faults();
      if (!changes.empty()) {
        faults.push_back("[silent] the file opened with no report, but the save differs from it: " +
                         FirstOf(changes, 3));
      }
    }
  }
  return faults;
}

}  // namespace damage
