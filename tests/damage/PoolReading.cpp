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

// The table's distinct offsets in order and the waves' starts, read in
// runs: each offset is read at the amount of the run before it where it
// lands so on the wave right after that run's last, or on one further on
// where the next offset lands so on the wave after that (a run of two,
// passing over waves no entry takes); else it begins a run at the amount
// that brings it onto the wave right after the last one taken, where the
// next offset lands at that amount on the wave after it, or it is the last
// offset and that wave the pool's last, or the last wave taken was read up
// to the next wave's header as many bytes shorter than it declares (one
// read longer may hold what is left of a wave whose header was lost): the
// last wave taken grew or shrank by the difference, or holds what is left
// of waves whose headers were lost. The offsets left between a run and one that begins past bytes
// lost stood in those bytes. The first offset begins no run, no wave standing before it to have
// changed, nor does a run that reads on back to it. Bytes moved move every wave past them: where an
// offset past a run lands as it stands in a run of two, and not at the run's amount, no such
// account holds.
struct Runs {
  std::vector<int64_t> offsets;
  std::vector<int64_t> starts;
  std::vector<int64_t> readBy;  // of each wave (Wave::readBy)

  struct Read {
    std::map<int64_t, int64_t> amountOf;  // each offset read in a run, at its amount
    // Where each run at another amount than the one before it begins: the
    // index of its first wave, and the difference.
    std::vector<std::pair<size_t, int64_t>> places;
    std::set<int64_t> lost;  // the offsets that stood in bytes lost
  };

  // The runs read; none where no such account holds.
  std::optional<Read> Taken() const {
    Read read;
    int64_t amount = 0;
    size_t next = 0;   // the first wave past those taken
    size_t taken = 0;  // the offsets up to the last one read in a run
    for (size_t i = 0; i < offsets.size(); ++i) {
      if (const auto j = Landing(i, amount, next); j && (*j == next || Confirmed(i, *j, amount))) {
        read.amountOf[offsets[i]] = amount;
        next = *j + 1;
        taken = i + 1;
        continue;
      }
      if (const auto j = Landing(i, 0, next); amount != 0 && j && Confirmed(i, *j, 0)) {
        return std::nullopt;
      }
      if (i == 0 || next == starts.size()) continue;
      const int64_t tried = starts[next] - offsets[i];
      const bool told = Confirmed(i, next, tried) ||
                        (next > 0 && readBy[next - 1] < 0 && readBy[next - 1] == tried - amount);
      if (!told || RunsBackToTheFirst(i, tried)) continue;
      read.places.push_back({next, tried - amount});
      if (tried < amount) read.lost.insert(offsets.begin() + taken, offsets.begin() + i);
      amount = tried;
      read.amountOf[offsets[i]] = amount;
      ++next;
      taken = i + 1;
    }
    return read;
  }

  // The wave, at or past the `from`th, that offsets[i] read at `amount`
  // lands on: its index.
  std::optional<size_t> Landing(size_t i, int64_t amount, size_t from) const {
    const auto lands = std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(from),
                                        starts.end(), offsets[i] + amount);
    if (lands == starts.end() || *lands != offsets[i] + amount) return std::nullopt;
    return static_cast<size_t>(lands - starts.begin());
  }

  // Whether the offset after offsets[i] read at `amount` lands on the wave
  // after the `j`th, or offsets[i] is the last offset and that wave the
  // pool's last.
  bool Confirmed(size_t i, size_t j, int64_t amount) const {
    if (i + 1 == offsets.size()) return j + 1 == starts.size();
    return j + 1 < starts.size() && offsets[i + 1] + amount == starts[j + 1];
  }

  // Whether offsets[i] read at `amount` begins a run that reads on back to
  // the first offset: every offset before it lands read so on the waves
  // before its own, one after another.
  bool RunsBackToTheFirst(size_t i, int64_t amount) const {
    const auto at = std::lower_bound(starts.begin(), starts.end(), offsets[i] + amount);
    const auto before = static_cast<size_t>(at - starts.begin());
    if (before < i) return false;
    for (size_t back = 0; back < i; ++back) {
      if (starts[before - i + back] != offsets[back] + amount) return false;
    }
    return true;
  }
};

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
    ConsiderRuns();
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

  // The reading where entries past places where bytes were lost or put in
  // point off their waves by the bytes moved (inside a wave with no size
  // fixed, or in one that grew or shrank after the table was written): a
  // run of entries that lands on waves one after another read at one
  // amount is read at it, whatever the amount, several places giving
  // several runs. The table's offsets are taken in order (Runs); entries
  // left without a wave take the one wave between their neighbours' (Fill).
  void ConsiderRuns() {
    const std::set<uint32_t> distinct(m_file.table->offsets.begin(), m_file.table->offsets.end());
    std::vector<int64_t> starts, readBy;
    for (const auto& [start, wave] : m_starts) {
      starts.push_back(start);
      readBy.push_back(wave->readBy);
    }
    const std::optional<Runs::Read> runs =
        Runs{std::vector<int64_t>(distinct.begin(), distinct.end()), starts, readBy}.Taken();
    if (!runs || runs->places.empty()) return;
    std::string how;
    for (const auto& [next, by] : runs->places) how += (how.empty() ? "" : "; ") + Moved(next, by);
    const std::vector<uint32_t>& table = m_file.table->offsets;
    PoolReading reading{how + " after the table was written", {}};
    std::vector<bool> lost;
    for (const uint32_t offset : table) {
      const auto read = runs->amountOf.find(offset);
      reading.waves.push_back(read == runs->amountOf.end() ? nullptr : At(offset + read->second));
      lost.push_back(runs->lost.count(offset) != 0);
    }
    Fill(reading, std::vector<bool>(table.size(), false));
    Weigh(std::move(reading), lost, 0, 0);
  }

  // The bytes before the `next`th wave of the pool grown (or, below 0,
  // shrunk) by `by`, said: those of the wave before it.
  std::string Moved(size_t next, int64_t by) const {
    const auto wave = std::next(m_starts.begin(), static_cast<std::ptrdiff_t>(next));
    const Wave& named = *(next == 0 ? wave : std::prev(wave))->second;
    return std::string(next == 0 ? "the bytes before " : "") + "\"" + named.name +
           "\" (the wave list at byte " + std::to_string(named.range.begin) + ") " +
           (by > 0 ? "grown" : "shrunk") + " by " + std::to_string(by > 0 ? by : -by) + " bytes";
  }

  // Puts back among the best readings those of `kept` they lack, but for
  // one that gives no entry a wave in a run other than a best reading gives
  // it: it tells nothing the best do not, a lone landing telling nothing.
  void KeepAmongTheBest(const std::vector<PoolReading>& kept) {
    for (const PoolReading& reading : kept) {
      if (!Known(reading) && !Covered(InRuns(reading))) m_best.push_back(reading);
    }
  }

  // `reading` without its lone landings: entries that land on a wave
  // whose neighbours in the pool no entry beside them in the table's order
  // lands on (the first wave counting as the first offset's neighbour, the
  // last wave as the last offset's).
  PoolReading InRuns(PoolReading reading) const {
    const std::vector<uint32_t>& offsets = m_file.table->offsets;
    std::map<uint32_t, const Wave*> byOffset;
    for (size_t e = 0; e < offsets.size(); ++e) byOffset[offsets[e]] = reading.waves[e];
    const auto position = [](const Wave* wave) {
      return wave == nullptr ? int64_t{-2} : static_cast<int64_t>(wave->position);
    };
    const int64_t last = static_cast<int64_t>(m_file.waves.size()) - 1;
    std::set<const Wave*> inRuns;
    for (auto at = byOffset.begin(); at != byOffset.end(); ++at) {
      const int64_t here = position(at->second);
      const int64_t before = at == byOffset.begin() ? -1 : position(std::prev(at)->second);
      const int64_t after =
          std::next(at) == byOffset.end() ? last + 1 : position(std::next(at)->second);
      if (here >= 0 && (before == here - 1 || after == here + 1)) inRuns.insert(at->second);
    }
    for (const Wave*& wave : reading.waves) {
      if (inRuns.count(wave) == 0) wave = nullptr;
    }
    return reading;
  }

  bool Known(const PoolReading& reading) const {
    return std::any_of(m_best.begin(), m_best.end(),
                       [&](const PoolReading& other) { return other.waves == reading.waves; });
  }

  // Whether a best reading gives every entry that `reading` gives a wave
  // the same wave.
  bool Covered(const PoolReading& reading) const {
    return std::any_of(m_best.begin(), m_best.end(), [&](const PoolReading& other) {
      return std::equal(
          reading.waves.begin(), reading.waves.end(), other.waves.begin(),
          [](const Wave* given, const Wave* best) { return given == nullptr || given == best; });
    });
  }

  // The reading of an account: entries before `at` as they stand; past it,
  // off by `amount`; inside the bytes taken out, no wave.
  void Consider(const std::string& how, int64_t at, int64_t amount) {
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
    Fill(reading, unfilled);
    Weigh(std::move(reading), inside, at, amount);
  }

  // Keeps `reading` of an account (see Consider) among the best where it
  // explains the file as well as they do (Explained), alone where better;
  // `inside` marks the entries it explains inside bytes taken out.
  void Weigh(PoolReading reading, std::vector<bool> inside, int64_t at, int64_t amount) {
    for (size_t e = 0; e < inside.size(); ++e) inside[e] = inside[e] && reading.waves[e] == nullptr;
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
