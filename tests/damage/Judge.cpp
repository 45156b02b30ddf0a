#include "Judge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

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

bool SameWave(const Wave& a, const Wave& b) {
  return FormatFields(a) == FormatFields(b) && a.data == b.data && a.name == b.name;
}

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
};

bool Within(const Range& item, const std::vector<Range>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const Range& range) {
    return range.begin <= item.begin && item.end <= range.end;
  });
}

Copied CopiedOf(const Bytes& image, const Collection& source, const std::vector<Range>& ranges) {
  Copied copied{WavesWithin(image, ranges), {}, {}};
  for (const Instrument& instrument : source.instruments) {
    if (Within(instrument.range, ranges)) copied.instruments.push_back(&instrument);
    for (const Region& region : instrument.regions) {
      if (Within(region.range, ranges)) copied.regions.push_back(&region);
    }
  }
  return copied;
}

class Judgement {
 public:
  // With `exact`, a saved wave is the source's only when it is the same.
  Judgement(const Collection& source, const Collection& saved, const Report& report,
            const std::vector<Range>& touched, const Copied& copied, std::optional<size_t> cut,
            bool exact = false)
      : m_source(source),
        m_saved(saved),
        m_report(report),
        m_touched(touched),
        m_copied(copied),
        m_cut(cut),
        m_exact(exact) {}

  Judgement& OpenedFrom(const Collection& mutant) {
    m_mutant = &mutant;
    m_mutantReading = mutant.Reading();
    m_wavesMoved = WavesMoved();
    return *this;
  }

  std::vector<std::string> Faults() {
    PairWaves();
    JudgeWaves();
    JudgeInstruments();
    return m_faults;
  }

 private:
  bool Touched(const Range& range) const {
    return std::any_of(m_touched.begin(), m_touched.end(),
                       [&](const Range& damage) { return Meets(damage, range); });
  }

  bool Inserted(const Range& range) const {
    return std::any_of(m_touched.begin(), m_touched.end(), [&](const Range& damage) {
      return damage.begin == damage.end && Meets(damage, range);
    });
  }

  bool TouchedWave(const Wave& wave) const {
    if (Touched(wave.range)) return true;
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    return entry && Touched(m_source.table->entries[*entry]);
  }

  // Whether the mutant, whole, still holds a wave list at the source wave's
  // entry of the pool table: the program read it, and removing it is a loss
  // the report names, however the damage touched it.
  bool HeldByTheMutant(const Wave& wave) const {
    const std::optional<uint32_t> entry = m_source.EntryOf(wave.position);
    return m_mutant != nullptr && m_mutant->walk.Whole() && entry &&
           *entry < m_mutantReading.size() && m_mutantReading[*entry].landed;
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

  // Pairs each saved wave with the source's: the same wave, then one of
  // whose samples it keeps the first, then one the damage touched.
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
    if (!m_exact) pass(KeepsFirstSamples);
    for (size_t j = 0; j < m_saved.waves.size(); ++j) {
      if (m_waveOf[j]) m_shortened[j] = !SameWave(was[*m_waveOf[j]], m_saved.waves[j]);
    }
    pass([&](const Wave& old, const Wave&) { return TouchedWave(old); });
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
      } else if (!TouchedWave(was) && now.loops != was.loops && !Touched(was.loopsRange)) {
        Fault("samples", SavedWave(now) + " has " + LoopsText(now.loops) + " where " +
                             SourceWave(was) + " had " + LoopsText(was.loops));
      }
    }
    unsigned more = m_report.removedWaves.more + m_report.unreadWaves.more;
    for (const Wave& was : m_source.waves) {
      if (SavedPositionOf(was.position) || Names(m_report.removedWaves, was) ||
          Names(m_report.unreadWaves, was) || (TouchedWave(was) && !HeldByTheMutant(was))) {
        continue;
      }
      if (more > 0) {
        --more;
        continue;
      }
      Fault("unnamed", SourceWave(was) +
                           " is missing from the save, and the report does not name "
                           "it among the removed waves");
    }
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

  void JudgeName(const Instrument& was, const Instrument& now) {
    if (was.name == now.name || TouchedInstrument(was)) return;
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
      } else if (!CopyOfACopiedInstrument(now[j])) {
        Fault("owner", "saved " + Describe(now[j]) +
                           " stands in the save, but the source held no "
                           "such instrument");
      }
    }
    unsigned more = m_report.headerless.more;
    for (size_t k = 0; k < was.size(); ++k) {
      if (taken[k] || TouchedInstrument(was[k]) || NamesHeaderless(was[k])) continue;
      if (more > 0) {
        --more;
        continue;
      }
      Fault("unnamed", Describe(was[k]) +
                           " is missing from the save, and the report does not "
                           "name it");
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
    pass(SameRanges);
    pass([&](const Region& old, const Region&) { return Touched(old.range); });
    for (size_t j = 0; j < now.regions.size(); ++j) {
      if (pairs[j]) {
        JudgeRegion(owner, was.regions[*pairs[j]], now.regions[j]);
      } else if (!CopyOfACopiedRegion(was, now.regions[j])) {
        Fault("owner", owner + ": holds saved " + Describe(now.regions[j]) +
                           " that it did not hold" + HeldElsewhere(now.regions[j], was));
      }
    }
    std::vector<size_t> missing;
    for (size_t k = 0; k < was.regions.size(); ++k) {
      if (!taken[k] && !Touched(was.regions[k].range)) missing.push_back(k);
    }
    for (size_t k : UnnamedRegions(was, now, missing)) {
      Fault("unnamed", owner + ": " + Describe(was.regions[k]) +
                           " is missing from the save, and no region section of the report "
                           "names it");
    }
  }

  // Of the regions at `missing` positions, those the report names nowhere:
  // a region section names a region by its position as read, which is its
  // own or (when regions before it could not be read) a smaller one; the
  // section of instruments that hold fewer regions than they announce
  // names those past the ones read.
  std::vector<size_t> UnnamedRegions(const Instrument& was, const Instrument& now,
                                     const std::vector<size_t>& missing) const {
    const std::set<std::string> labels = {Label(was.name), Label(now.name)};
    std::multiset<unsigned> positions;
    unsigned more = 0;
    for (const Section<RegionLine>* section :
         {&m_report.damagedRegions, &m_report.regionsOfLostWaves}) {
      more += section->more;
      for (const RegionLine& line : section->lines) {
        if (labels.count(line.instrument) != 0)
          positions.insert(line.positions.begin(), line.positions.end());
      }
    }
    std::optional<unsigned> read;
    for (const ShortInstrument& line : m_report.shortInstruments.lines) {
      if (labels.count(line.instrument) != 0) read = line.regions.read;
    }
    more += m_report.shortInstruments.more;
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
      } else if (more > 0) {
        --more;
      } else {
        unnamed.push_back(k);
      }
    }
    return unnamed;
  }

  // ---- Whole waves moved in the pool.

  // A wave of the mutant: its name and where its list stands.
  static std::string MutantWave(const Wave& wave) {
    return Quoted(wave.name) + " (the wave list at byte " + std::to_string(wave.range.begin) + ")";
  }

  // A wave of the mutant is one of the source's waves, moved or copied
  // whole: the same, or its first bytes where the pool's end cut its list.
  bool IsASourceWave(const Wave& wave) const {
    return std::any_of(m_source.waves.begin(), m_source.waves.end(), [&](const Wave& was) {
      return SameWave(was, wave) || (wave.cut && HoldsTheFirstBytesOf(was, wave));
    });
  }

  // Whole waves moved in the pool while its table stayed as it was: the
  // damage left every byte of the pool table alone, and an entry of it
  // lands on the list of a whole wave other than the one the source's
  // entry gave. What says so, or nothing.
  std::string WavesMoved() const {
    const std::optional<PoolTable>& was = m_source.table;
    const std::optional<PoolTable>& now = m_mutant->table;
    if (!was || !now || !was->fault.empty() || !now->fault.empty() ||
        was->offsets != now->offsets || Touched(was->range)) {
      return std::string();
    }
    for (uint32_t e = 0; e < m_mutantReading.size(); ++e) {
      const Wave* landed = m_mutantReading[e].wave;
      const Wave* gave = m_source.WaveOfEntry(e);
      if (!m_mutantReading[e].landed || !IsASourceWave(*landed) ||
          (gave != nullptr && SameWave(*gave, *landed))) {
        continue;
      }
      return "whole waves moved in the pool without its table: the table, as it was, has entry " +
             std::to_string(e) + " land on " + MutantWave(*landed) + " where the source's gave " +
             (gave != nullptr ? Quoted(gave->name) : std::string("no wave"));
    }
    return std::string();
  }

  // The saved wave `now` is the mutant's wave `was`: the same, its first
  // whole frames, or, where the pool's end cut its list, what the pool cut
  // and the frames that follow in the file.
  static bool PlaysTheWaveOf(const Wave& was, const Wave& now) {
    return SameWave(was, now) || KeepsFirstSamples(was, now) ||
           (was.cut && HoldsTheFirstBytesOf(now, was));
  }

  // A region whose wave the save changed, where whole waves moved in the
  // pool without its table: the file's own table, read by the rule the
  // reader and the mending share, gives the region's entry a wave other
  // than the source's, and the save plays that wave. Both readings stand
  // and no byte of the file tells which is right: why, or nothing when the
  // save is simply wrong.
  std::optional<std::string> Undecided(const Region& was, const Wave& played,
                                       const Wave& plays) const {
    if (m_wavesMoved.empty() || !was.tableIndex || *was.tableIndex >= m_mutantReading.size()) {
      return std::nullopt;
    }
    const EntryReading& reading = m_mutantReading[*was.tableIndex];
    if (reading.wave == nullptr || !IsASourceWave(*reading.wave) ||
        SameWave(*reading.wave, played) || !PlaysTheWaveOf(*reading.wave, plays)) {
      return std::nullopt;
    }
    const std::string entry = "entry " + std::to_string(*was.tableIndex);
    return "; the file's own pool table gives " + entry + " " + MutantWave(*reading.wave) +
           (reading.landed ? ", the list its offset lands on"
                           : ": its offset lands on no wave list, and that wave is the first "
                             "that no entry claims") +
           "; " + m_wavesMoved + "; nothing in the file tells which reading is right";
  }

  void JudgeRegion(const std::string& owner, const Region& was, const Region& now) {
    if (Touched(was.range)) return;
    const std::string label = owner + ", " + Describe(was);
    const Wave* played = m_source.Played(was);
    if (played == nullptr || TouchedWave(*played)) return;
    const Wave* plays = m_saved.Played(now);
    if (plays == nullptr) {
      Fault("samples", label + ": played " + SourceWave(*played) + " and now plays no wave");
      return;
    }
    const std::optional<size_t> source = m_waveOf[plays->position];
    if (source != played->position && !SameWave(*played, *plays)) {
      const std::optional<std::string> undecided = Undecided(was, *played, *plays);
      Fault(undecided ? "undecided" : "samples",
            label + ": played " + SourceWave(*played) + " and now plays " + SavedWave(*plays) +
                (source ? ", the source's " + SourceWave(m_source.waves[*source])
                        : ", none of the source's waves") +
                undecided.value_or(std::string()));
      return;
    }
    std::optional<std::vector<Loop>> expected = was.loops;
    const auto frames = m_framesOf.find(played->position);
    if (expected && frames != m_framesOf.end()) expected = FitLoops(*expected, frames->second);
    if (now.loops != expected && !Touched(was.loopsRange)) {
      Fault(frames != m_framesOf.end() ? "frames" : "samples",
            label + ": has " + LoopsText(now.loops) + "; expected " + LoopsText(expected));
    }
  }

  const Collection& m_source;
  const Collection& m_saved;
  const Report& m_report;
  const std::vector<Range>& m_touched;
  const Copied& m_copied;
  const Collection* m_mutant = nullptr;       // the file the program opened, when judged against it
  std::vector<EntryReading> m_mutantReading;  // what its pool table's rule gives each entry
  std::string m_wavesMoved;                   // how whole waves moved in its pool, when they did
  std::optional<size_t> m_cut;                // where the file was cut short, when it was
  bool m_exact;
  std::vector<std::optional<size_t>> m_waveOf;  // the source's wave of each saved one
  std::vector<bool> m_shortened;
  std::map<size_t, uint32_t> m_framesOf;  // frames kept of the source's waves cut short
  std::vector<std::string> m_faults;
};

// Where the report names a wave whose name the mutant holds readable, the
// line gives that name.
void JudgeWaveNames(const Collection& mutant, const Report& report,
                    const std::vector<Range>& touched, std::vector<std::string>& faults) {
  for (const Section<WaveLine>* section : {&report.removedWaves, &report.shortenedWaves}) {
    for (const WaveLine& line : section->lines) {
      const Wave* wave = mutant.WaveOfEntry(line.index);
      if (wave == nullptr || wave->name.empty()) continue;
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

// Entries of the mutant's pool table that land on no wave, filled by the
// waves no entry claims: the report says the table was mended.
void JudgeFilledEntries(const Collection& mutant, const Report& report,
                        std::vector<std::string>& faults) {
  if (!mutant.walk.Whole() || report.poolOffsetsMended != 0) return;
  const std::vector<EntryReading> reading = mutant.Reading();
  const auto filled = std::count_if(reading.begin(), reading.end(), [](const EntryReading& one) {
    return one.wave != nullptr && !one.landed;
  });
  if (filled == 0) return;
  faults.push_back("[tables] " + std::to_string(filled) +
                   " entries of the file's pool table land on no wave and take a wave no entry "
                   "claims, but the report does not say the pool table was mended");
}

std::optional<size_t> CutAt(const Trial& trial) {
  for (const Range& range : trial.touched) {
    if (range.end == trial.source.size() && range.begin == trial.mutant.size()) return range.begin;
  }
  return std::nullopt;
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

std::vector<std::string> Judge(const Trial& trial) {
  const Collection source = ReadCollection(trial.source);
  const Collection mutant = ReadCollection(trial.mutant);
  const Collection saved = ReadCollection(trial.saved);
  const Report report = ReadReport(trial.report);
  const Copied copied = CopiedOf(trial.source, source, trial.copied);
  std::vector<std::string> faults =
      Judgement(source, saved, report, trial.touched, copied, CutAt(trial))
          .OpenedFrom(mutant)
          .Faults();
  for (const std::string& disagreement : saved.Disagreements()) {
    faults.push_back("[tables] the save: " + disagreement);
  }
  for (const std::string& line : report.unread) {
    faults.push_back("[names] the report holds a line the judge cannot place: " + line);
  }
  JudgeWaveNames(mutant, report, trial.touched, faults);
  JudgeAnnouncedRegions(mutant, saved, report, faults);
  JudgeFilledEntries(mutant, report, faults);
  if (report.Empty()) {
    const std::vector<std::string> disagreements = mutant.Disagreements();
    if (!disagreements.empty()) {
      faults.push_back("[silent] the file opened with no report, but it disagrees with itself: " +
                       FirstOf(disagreements, 3));
    } else {
      const std::vector<Range> nothing;
      const Copied none;
      const std::vector<std::string> changes =
          Judgement(mutant, saved, report, nothing, none, std::nullopt, true).Faults();
      if (!changes.empty()) {
        faults.push_back("[silent] the file opened with no report, but the save differs from it: " +
                         FirstOf(changes, 3));
      }
    }
  }
  return faults;
}

}  // namespace damage
