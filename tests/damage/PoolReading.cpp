#include "PoolReading.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace damage {

namespace {

// The bytes a wave's list takes in its pool, its pad byte with it.
int64_t SizeOf(const Wave& wave) {
  return static_cast<int64_t>(wave.range.end - wave.range.begin + (wave.range.end & 1));
}

// The candidate amounts a run of entries may point off by: the size of a
// wave put in, and the most common distances from an entry that lands on
// no wave to a wave's start. No more bytes were taken out than the form,
// holding `formBytes` bytes, could have held besides: its size is a 32-bit
// field.
std::vector<int64_t> Amounts(const std::vector<uint32_t>& offsets,
                             const std::map<int64_t, const Wave*>& starts, size_t formBytes) {
  std::set<int64_t> sizes;
  for (const auto& [start, wave] : starts) sizes.insert(SizeOf(*wave));
  const int64_t mostTakenOut = int64_t{UINT32_MAX} - static_cast<int64_t>(formBytes);
  std::map<int64_t, unsigned> counts;
  for (const uint32_t offset : offsets) {
    if (starts.count(offset) != 0) continue;
    for (const auto& [start, wave] : starts) {
      const int64_t amount = start - int64_t{offset};
      if (amount >= -mostTakenOut) ++counts[amount];
    }
  }
  std::vector<std::pair<unsigned, int64_t>> ranked;
  for (const auto& [amount, count] : counts) ranked.push_back({count, amount});
  std::sort(ranked.rbegin(), ranked.rend());
  std::vector<int64_t> amounts(sizes.begin(), sizes.end());
  for (size_t i = 0; i < ranked.size() && i < 4; ++i) {
    if (sizes.count(ranked[i].second) == 0) amounts.push_back(ranked[i].second);
  }
  return amounts;
}

constexpr const char* kAsItStands = "the table as it stands";

// An amount past every offset: all the entries past a place taken out.
constexpr int64_t kPastAll = int64_t{1} << 40;

// The fewest bytes whole waves take: a list's header and type.
constexpr int64_t kSmallestWave = 12;

class Reader {
 public:
  explicit Reader(const Collection& file) : m_file(file) {
    for (const Wave& wave : file.waves) m_starts[static_cast<int64_t>(wave.offset)] = &wave;
    for (const size_t item : file.otherItems) m_others.push_back(static_cast<int64_t>(item));
    m_items = m_others;
    for (const size_t item : file.nestedItems) m_items.push_back(static_cast<int64_t>(item));
    std::sort(m_items.begin(), m_items.end());
    m_end = static_cast<int64_t>(file.pool.end - file.pool.begin - 12 + file.poolShortBy);
    for (const uint32_t offset : file.table->offsets) m_offsets.insert(offset);
  }

  std::vector<PoolReading> Best(const std::vector<Collection>& later) {
    const std::vector<uint32_t>& offsets = m_file.table->offsets;
    Consider(kAsItStands, 0, 0);
    std::vector<int64_t> boundaries = m_others;
    for (const auto& [start, wave] : m_starts) boundaries.push_back(start);
    boundaries.push_back(m_end);
    const auto entryAt = [&](int64_t at) { return m_offsets.count(at) != 0; };
    if (entryAt(m_end)) Consider("the waves past the pool's end taken out", m_end, -kPastAll);
    // Whole waves moved with no size fixed leave sizes that do not hold,
    // and so does other damage: there the readings of the table as it
    // stands are no more than some of the accounts the file may tell, and
    // stay among the best with the accounts of whole waves moved that
    // explain at least as much.
    const std::vector<PoolReading> asItStands = m_best;
    const std::vector<int64_t> amounts = Amounts(offsets, m_starts, FormBytes());
    for (const int64_t amount : amounts) {
      for (const int64_t at : boundaries) {
        // Whole waves put in end at a wave's start, a run of the entries
        // past them telling their size; the first wave taken out had an
        // entry, the pool lacks a wave for some offset, and the waves past
        // them have their entries.
        if (amount > -kSmallestWave && amount < kSmallestWave) continue;
        if (amount > 0 ? !IsBoundary(at + amount) || !RunTellsAmount(at, amount)
                       : !entryAt(at) || !WavesMissing() || !EntriesLandPast(at, amount)) {
          continue;
        }
        Consider(std::to_string(amount > 0 ? amount : -amount) + " bytes of whole waves " +
                     (amount > 0 ? "put in" : "taken out") + " at byte " + std::to_string(at) +
                     " of the pool" + WavesWithin(at, amount),
                 at, amount);
      }
    }
    ConsiderResizedWaves();
    if (!m_file.walk.Whole()) KeepAmongTheBest(asItStands);
    WeighLaterPools(later);
    return m_best;
  }

  PoolReading AsItStands() {
    Consider(kAsItStands, 0, 0);
    return m_best.front();
  }

 private:
  // The bytes the form holds, by its walk.
  size_t FormBytes() const {
    const std::vector<Node>& nodes = m_file.walk.nodes;
    return nodes.empty() ? 0 : nodes.front().end - nodes.front().begin;
  }

  // Whether the pool holds fewer waves than the table has offsets.
  bool WavesMissing() const { return m_starts.size() < m_offsets.size(); }

  // Whole waves taken out from `at` move every wave past them as one: each
  // wave standing past `at` has the entry that points `amount` bytes
  // before it.
  bool EntriesLandPast(int64_t at, int64_t amount) const {
    return std::all_of(m_starts.lower_bound(at), m_starts.end(), [&](const auto& start) {
      return m_offsets.count(start.first - amount) != 0;
    });
  }

  // Whether the offsets past `at` read `amount` bytes on, where any lands on
  // a wave so, make a run that tells the amount: one lands on a wave and
  // the next offset of the table on the wave after it, or the last offset
  // on the pool's last wave. A single entry on a wave so tells no amount,
  // being off by its own damage as well.
  bool RunTellsAmount(int64_t at, int64_t amount) const {
    bool lands = false;
    for (auto offset = m_offsets.lower_bound(at); offset != m_offsets.end(); ++offset) {
      const auto wave = m_starts.find(*offset + amount);
      if (wave == m_starts.end()) continue;
      lands = true;
      const auto next = std::next(offset);
      const auto after = std::next(wave);
      if (next == m_offsets.end() ? after == m_starts.end()
                                  : after != m_starts.end() && *next + amount == after->first) {
        return true;
      }
    }
    return !lands;
  }

  bool IsBoundary(int64_t at) const {
    return at == m_end || m_starts.count(at) != 0 ||
           std::find(m_others.begin(), m_others.end(), at) != m_others.end();
  }

  // The waves whose lists stand inside the `amount` bytes from `at`, each
  // named with where its list stands in the file; nothing for bytes taken
  // out.
  std::string WavesWithin(int64_t at, int64_t amount) const {
    std::string named;
    for (auto wave = m_starts.lower_bound(at); wave != m_starts.end() && wave->first < at + amount;
         ++wave) {
      named += std::string(named.empty() ? " (" : "; ") + "\"" + wave->second->name +
               "\", the wave list at byte " + std::to_string(wave->second->range.begin);
    }
    return named.empty() ? named : named + ")";
  }

  bool OnAPoolList(int64_t at) const {
    return std::find(m_others.begin(), m_others.end(), at) != m_others.end();
  }

  bool OnAnItem(int64_t at) const { return std::binary_search(m_items.begin(), m_items.end(), at); }

  const Wave* At(int64_t offset) const {
    const auto found = m_starts.find(offset);
    return found == m_starts.end() ? nullptr : found->second;
  }

  // A pool after the collection's where the table as it stands lands every
  // entry on a wave of its own may be the pool the table was written for (a
  // copy whose waves moved, the table following them). Where the
  // collection's pool lands every entry so too, it explains the table
  // better: it needs no account, and the form holds it where a pool
  // stands. Else the later pool's reading joins the best where the
  // collection's, read with its waves resized too (ConsiderResizedWaves),
  // explains the table as well: nothing in the file tells which pool the
  // table was written for. Where the collection's pool explains less, it
  // stays the one the table gives, being the form's.
  void WeighLaterPools(const std::vector<Collection>& later) {
    if (LandsEveryEntry(m_file)) return;
    const auto written = std::find_if(later.begin(), later.end(), LandsEveryEntry);
    if (written == later.end()) return;
    const std::vector<uint32_t>& offsets = m_file.table->offsets;
    PoolReading reading{"the table as written for the later pool at byte " +
                            std::to_string(written->pool.begin) + " of the file",
                        {}};
    for (uint32_t e = 0; e < offsets.size(); ++e) reading.waves.push_back(written->WaveOfEntry(e));
    if (m_score == 2 * offsets.size()) m_best.push_back(std::move(reading));
  }

  // Whether the table as it stands lands each entry on a wave of `pool` no
  // other entry takes.
  static bool LandsEveryEntry(const Collection& pool) {
    if (!pool.table) return false;
    std::set<const Wave*> taken;
    for (uint32_t e = 0; e < pool.table->offsets.size(); ++e) {
      const Wave* wave = pool.WaveOfEntry(e);
      if (wave == nullptr || !taken.insert(wave).second) return false;
    }
    return true;
  }

  // The readings where a wave changed size after the table was written (an
  // item put into it or cut out of it, the sizes fixed): the entries past
  // its start point off their waves by as many bytes. The wave is the one
  // an entry lands on as it stands, and the next two offsets of the table
  // past it, on no wave, land read that far off on the wave after it and
  // the one after that: a single entry tells no amount, being off by its own
  // damage as well.
  void ConsiderResizedWaves() {
    const std::set<uint32_t> distinct(m_file.table->offsets.begin(), m_file.table->offsets.end());
    const std::vector<uint32_t> offsets(distinct.begin(), distinct.end());
    for (size_t i = 1; i + 1 < offsets.size(); ++i) {
      const Wave* resized = At(offsets[i - 1]);
      if (resized == nullptr || At(offsets[i]) != nullptr) continue;
      const auto after = std::next(m_starts.find(offsets[i - 1]));
      if (after == m_starts.end() || std::next(after) == m_starts.end()) continue;
      const int64_t amount = after->first - int64_t{offsets[i]};
      if (SizeOf(*resized) <= amount ||
          !BroughtTo(offsets[i + 1], amount, std::next(after)->first)) {
        continue;
      }
      Consider("\"" + resized->name + "\" (the wave list at byte " +
                   std::to_string(resized->range.begin) + ") " + (amount > 0 ? "grown" : "shrunk") +
                   " by " + std::to_string(amount > 0 ? amount : -amount) +
                   " bytes after the table was written",
               static_cast<int64_t>(resized->offset) + 1, amount, Filling::Every);
    }
  }

  // Whether an entry at `offset`, on no wave, lands read `amount` bytes off
  // on the wave at offset `at`.
  bool BroughtTo(uint32_t offset, int64_t amount, int64_t at) const {
    return At(offset) == nullptr && int64_t{offset} + amount == at;
  }

  // Puts back among the best readings those of `kept` they lack.
  void KeepAmongTheBest(const std::vector<PoolReading>& kept) {
    for (const PoolReading& reading : kept) {
      if (!Known(reading)) m_best.push_back(reading);
    }
  }

  bool Known(const PoolReading& reading) const {
    return std::any_of(m_best.begin(), m_best.end(),
                       [&](const PoolReading& other) { return other.waves == reading.waves; });
  }

  // Which entries without a wave an account fills: those read as they
  // stand, or every one (a wave that grew or shrank puts in or takes out no
  // wave, so the one entry left past it takes the one wave left).
  enum class Filling { AsTheyStand, Every };

  // The reading of an account: entries before `at` as they stand; past it,
  // off by `amount`; inside the bytes taken out, no wave.
  void Consider(const std::string& how, int64_t at, int64_t amount,
                Filling filling = Filling::AsTheyStand) {
    const std::vector<uint32_t>& offsets = m_file.table->offsets;
    PoolReading reading{how, std::vector<const Wave*>(offsets.size(), nullptr)};
    // Entries inside the bytes taken out, and those read off their offsets,
    // are not filled; an entry left without a wave is explained inside the
    // bytes taken out, on an item of the pool that is no wave of it (read
    // off its offset, on one of the pool's own: an item inside a wave it
    // meets by the amount alone), or past the end of a pool cut short.
    std::vector<bool> inside(offsets.size(), false), unfilled(offsets.size(), false);
    for (size_t e = 0; e < offsets.size(); ++e) {
      int64_t offset = offsets[e];
      inside[e] = amount < 0 && offset >= at && offset < at - amount;
      unfilled[e] = amount != 0 && offset >= at;
      if (inside[e]) continue;
      if (unfilled[e]) offset += amount;
      reading.waves[e] = At(offset);
      const bool onAnItem = unfilled[e] ? OnAPoolList(offset) : OnAnItem(offset);
      inside[e] = reading.waves[e] == nullptr && (onAnItem || (m_file.poolCut && offset >= m_end));
    }
    if (LosesALanding(reading, unfilled, inside)) return;
    Fill(reading, filling == Filling::Every ? std::vector<bool>(offsets.size(), false) : unfilled);
    for (size_t e = 0; e < offsets.size(); ++e)
      inside[e] = inside[e] && reading.waves[e] == nullptr;
    const size_t score = Explained(reading, inside, at, amount);
    if (!m_best.empty() && score < m_score) return;
    if (m_best.empty() || score > m_score) m_best.clear();
    m_score = score;
    if (!Known(reading)) m_best.push_back(std::move(reading));
  }

  // Whether an entry read off its offset lands on no wave, outside the
  // bytes taken out, where its offset as it stands lands on one: whole
  // waves put in or taken out move every wave past them as one, so the
  // account does not hold there (two waves traded places, say).
  bool LosesALanding(const PoolReading& reading, const std::vector<bool>& unfilled,
                     const std::vector<bool>& inside) const {
    const std::vector<uint32_t>& offsets = m_file.table->offsets;
    for (size_t e = 0; e < offsets.size(); ++e) {
      if (unfilled[e] && !inside[e] && reading.waves[e] == nullptr && At(offsets[e]) != nullptr) {
        return true;
      }
    }
    return false;
  }

  // Where entry `e` lands, as an offset in the pool: on its wave, or on an
  // item of the pool that is no wave where it is read as it stands; none
  // where it lands on nothing. An item inside a wave stands in no place of
  // the pool's order: an entry on it tells no more than one on no item.
  std::optional<int64_t> Landing(const PoolReading& reading, const std::vector<bool>& unfilled,
                                 size_t e) const {
    if (reading.waves[e] != nullptr) return static_cast<int64_t>(reading.waves[e]->offset);
    const int64_t offset = m_file.table->offsets[e];
    if (!unfilled[e] && OnAPoolList(offset)) return offset;
    return std::nullopt;
  }

  // The one wave that stands past offset `from` and before offset `to`;
  // none where no wave or more than one does.
  const Wave* OnlyWaveBetween(int64_t from, int64_t to) const {
    const auto first = m_starts.upper_bound(from);
    if (first == m_starts.end() || first->first >= to) return nullptr;
    const auto next = std::next(first);
    return next != m_starts.end() && next->first < to ? nullptr : first->second;
  }

  // An entry that lands on no wave, or on one another entry takes too,
  // takes the one wave no entry claims between where the entries beside it
  // land (on their waves, or on items of the pool that are no waves); the
  // one entry left without a wave takes the one wave left without an entry.
  // An entry on a list of the pool that is no wave (one whose type was
  // damaged, say) lands on that list and takes no other wave.
  void Fill(PoolReading& reading, const std::vector<bool>& unfilled) const {
    std::vector<unsigned> takers(m_file.waves.size(), 0);
    for (const Wave* wave : reading.waves) {
      if (wave != nullptr) ++takers[wave->position];
    }
    for (size_t e = 0; e < reading.waves.size(); ++e) {
      const Wave* now = reading.waves[e];
      if ((now != nullptr && takers[now->position] < 2) || unfilled[e] ||
          OnAPoolList(m_file.table->offsets[e])) {
        continue;
      }
      const std::optional<int64_t> before = e == 0 ? -1 : Landing(reading, unfilled, e - 1);
      const std::optional<int64_t> after = e + 1 == reading.waves.size()
                                               ? std::numeric_limits<int64_t>::max()
                                               : Landing(reading, unfilled, e + 1);
      if (!before || !after) continue;
      const Wave* between = OnlyWaveBetween(*before, *after);
      if (between == nullptr || takers[between->position] != 0) continue;
      if (now != nullptr) --takers[now->position];
      reading.waves[e] = between;
      ++takers[between->position];
    }
    // One entry without a wave and one wave without an entry left in all.
    std::vector<size_t> waveless;
    for (size_t e = 0; e < reading.waves.size(); ++e) {
      if (reading.waves[e] == nullptr && !unfilled[e] && !OnAPoolList(m_file.table->offsets[e])) {
        waveless.push_back(e);
      }
    }
    const auto unclaimed = std::find(takers.begin(), takers.end(), 0u);
    if (waveless.size() == 1 && std::count(takers.begin(), takers.end(), 0u) == 1) {
      reading.waves[waveless.front()] =
          &m_file.waves[static_cast<size_t>(unclaimed - takers.begin())];
    }
  }

  // How much of the file a reading explains: each entry that lands on a
  // wave no other entry takes, or that `explained` marks; and each wave an
  // entry takes or that stands inside the bytes put in.
  size_t Explained(const PoolReading& reading, const std::vector<bool>& explained, int64_t at,
                   int64_t amount) const {
    const size_t taken = Distinct(reading);
    const std::set<const Wave*> claimed(reading.waves.begin(), reading.waves.end());
    size_t put = 0;
    for (const Wave& wave : m_file.waves) {
      const int64_t offset = static_cast<int64_t>(wave.offset);
      if (claimed.count(&wave) == 0 && amount > 0 && offset >= at && offset < at + amount) ++put;
    }
    return 2 * taken + put +
           static_cast<size_t>(std::count(explained.begin(), explained.end(), true));
  }

  static size_t Distinct(const PoolReading& reading) {
    std::vector<const Wave*> waves;
    for (const Wave* wave : reading.waves) {
      if (wave != nullptr) waves.push_back(wave);
    }
    std::sort(waves.begin(), waves.end());
    return static_cast<size_t>(std::unique(waves.begin(), waves.end()) - waves.begin());
  }

  const Collection& m_file;
  std::map<int64_t, const Wave*> m_starts;  // the waves by the offsets of their lists
  std::set<int64_t> m_offsets;              // the table's offsets
  std::vector<int64_t> m_others;            // the pool's items that are no wave
  std::vector<int64_t> m_items;             // those and the items inside its items, in order
  int64_t m_end = 0;                        // the pool's end, as an offset
  size_t m_score = 0;
  std::vector<PoolReading> m_best;
};

}  // namespace

std::vector<PoolReading> BestReadings(const Collection& file,
                                      const std::vector<Collection>& later) {
  if (!file.table || !file.table->fault.empty() || file.waves.empty()) return {};
  return Reader(file).Best(later);
}

std::vector<Collection> LaterPools(const Bytes& image, const Collection& file) {
  std::vector<Collection> later;
  for (size_t pool = 1; pool < file.pools; ++pool) later.push_back(ReadCollection(image, pool));
  return later;
}

std::optional<PoolReading> AsItStands(const Collection& file) {
  if (!file.table || !file.table->fault.empty() || file.waves.empty()) return std::nullopt;
  return Reader(file).AsItStands();
}

}  // namespace damage
