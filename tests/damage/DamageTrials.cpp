// dls_damage_trials: damages whole collections from a seed, opens each
// mutant through the document, saves it over itself with a Yes, and judges
// the save against its source. Prints one line per fault with the mutant's
// seed, index, source and description, then a summary by kind of damage;
// exits 1 when a mutant broke a rule. An undecided line (whole waves moved
// in the pool, and nothing in the file tells which reading is right) is
// printed and counted but breaks no rule.
//   dls_damage_trials [--seed S] [--count N] [--shard I/N] [--index K]
//                     [--keep FOLDER] [--kinds old|new|all|KIND,...]
//                     [--sources nine|all]
// Mutant i of a seed is the same in every run; shard I of N runs the
// mutants whose index leaves I when divided by N; --index K runs mutant K
// alone, to run one break again. --keep writes each broken mutant, its
// report and its save into FOLDER, and the mutant run alone whatever the judge said. --kinds names
// the kinds the mutants are drawn of: the kinds drawn by default (old), those that move bytes with
// no size fixed and the pool table's own (new, see Mutants.h), both (all), or a list; --sources all
// adds the two sources whose pools hold their waves in another order than their tables to the nine.
//   dls_damage_trials --sweep KIND --source NAME [--step S] [--from A]
//                     [--to B] [--wave W] [--place P] [--shard I/N]
//                     [--keep FOLDER]
// A sweep makes one damage that moves bytes (KIND: LoseN, ZeroInN or
// Sector, see Mutants.h) at every S-th byte from A to B of the source NAME
// (by default its whole file at step 1), one place at a time, and judges
// each as a mutant; --wave W sweeps the headers of the pool's W-th wave
// (its list header to the first 16 bytes of its samples) at step 1;
// --place P runs place P alone. Shard I of N takes every N-th place.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DlsTestCollections.h"
#include "Judge.h"
#include "TempFolder.h"
#include "Trials.h"

namespace {

struct Options {
  uint64_t seed = 1;
  uint64_t count = 1000;
  uint64_t shard = 0;
  uint64_t shards = 1;
  std::optional<uint64_t> index;  // the one mutant to run
  std::string keep;
  std::vector<std::string> kinds = damage::MutantKinds();
  damage::SourceSet sources = damage::SourceSet::kFirstNine;
  // A sweep: its kind, its source, and the places it takes.
  std::string sweep;
  std::string source;
  uint64_t step = 1;
  std::optional<uint64_t> from, to, wave, place;
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  size_t begin = 0;
  while (begin <= list.size()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    if (end > begin) items.push_back(list.substr(begin, end - begin));
    begin = end + 1;
  }
  return items;
}

bool ReadKinds(const std::string& value, std::vector<std::string>& kinds) {
  const std::vector<std::string> old = damage::MutantKinds(), added = damage::NewMutantKinds();
  if (value == "old") {
    kinds = old;
  } else if (value == "new") {
    kinds = added;
  } else if (value == "all") {
    kinds = old;
    kinds.insert(kinds.end(), added.begin(), added.end());
  } else {
    kinds = Split(value);
    for (const std::string& kind : kinds) {
      if (std::find(old.begin(), old.end(), kind) == old.end() &&
          std::find(added.begin(), added.end(), kind) == added.end()) {
        std::fprintf(stderr, "no kind of damage is named %s\n", kind.c_str());
        return false;
      }
    }
  }
  return !kinds.empty();
}

bool ReadOptions(int argc, char** argv, Options& options) {
  const auto number = [](const std::string& value) {
    return std::strtoull(value.c_str(), nullptr, 10);
  };
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--seed") {
      options.seed = number(value);
    } else if (name == "--count") {
      options.count = number(value);
    } else if (name == "--shard") {
      if (std::sscanf(value.c_str(), "%lu/%lu", &options.shard, &options.shards) != 2 ||
          options.shards == 0 || options.shard >= options.shards) {
        return false;
      }
    } else if (name == "--index") {
      options.index = number(value);
    } else if (name == "--keep") {
      options.keep = value;
    } else if (name == "--kinds") {
      if (!ReadKinds(value, options.kinds)) return false;
    } else if (name == "--sources") {
      if (value != "nine" && value != "all") return false;
      options.sources =
          value == "all" ? damage::SourceSet::kWithReorderedPools : damage::SourceSet::kFirstNine;
    } else if (name == "--sweep") {
      if (!damage::IsSweepKind(value)) return false;
      options.sweep = value;
    } else if (name == "--source") {
      options.source = value;
    } else if (name == "--step") {
      options.step = number(value);
      if (options.step == 0) return false;
    } else if (name == "--from") {
      options.from = number(value);
    } else if (name == "--to") {
      options.to = number(value);
    } else if (name == "--wave") {
      options.wave = number(value);
    } else if (name == "--place") {
      options.place = number(value);
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && options.sweep.empty() == options.source.empty();
}

damage::SourcePlaces Places() {
  return {MELVANE_TEST_DATA, MELVANE_SAMPLE_COLLECTION, MELVANE_DLS_INSTPATCH_WRITER,
          std::string("'") + MELVANE_NODE + "' '" + MELVANE_SPESSASYNTH_WRITER + "'",
          MELVANE_MUTANT_SOURCES};
}

// The indexes of the mutants a run takes.
std::vector<uint64_t> Indexes(const Options& options) {
  if (options.index) return {*options.index};
  std::vector<uint64_t> indexes;
  for (uint64_t index = options.shard; index < options.count; index += options.shards) {
    indexes.push_back(index);
  }
  return indexes;
}

// The bytes a sweep takes, and its places in this shard: one, or every
// step-th of its range, by default the whole file or the headers of the
// wave asked for.
struct Sweep {
  uint64_t from = 0;
  uint64_t to = 0;
  std::vector<uint64_t> places;
};

std::optional<Sweep> SweepOf(const Options& options, const damage::Bytes& source) {
  if (options.place) return Sweep{*options.place, *options.place + 1, {*options.place}};
  Sweep sweep{0, source.size(), {}};
  if (options.wave) {
    const std::optional<damage::Range> headers = damage::WaveHeaders(source, *options.wave);
    if (!headers) return std::nullopt;
    sweep.from = headers->begin;
    sweep.to = headers->end;
  }
  sweep.from = options.from.value_or(sweep.from);
  sweep.to = options.to.value_or(sweep.to);
  uint64_t n = 0;
  for (uint64_t at = sweep.from; at < sweep.to; at += options.step, ++n) {
    if (n % options.shards == options.shard) sweep.places.push_back(at);
  }
  return sweep;
}

// Mutants run; broken (a fault); undecided (undecided lines and no fault).
struct Tally {
  unsigned run = 0;
  unsigned broken = 0;
  unsigned undecided = 0;
};

void Keep(const Options& options, const std::string& name, const damage::Mutant& mutant,
          const std::string& report) {
  if (options.keep.empty()) return;
  dlstest::WriteBytes(options.keep + "/" + name + ".dls", mutant.image);
  dlstest::WriteBytes(options.keep + "/" + name + ".report.txt",
                      damage::Bytes(report.begin(), report.end()));
  // The save, made again: the mutant opened and saved over itself.
  const std::string saved = options.keep + "/" + name + ".saved.dls";
  dlstest::WriteBytes(saved, mutant.image);
  damage::OpenAndSave(saved);
}

// One mutant run: where it came from (the seed and index, or the sweep and
// place), and what the trial made of it. Its image is made again where it
// is kept.
struct Ran {
  uint64_t index;  // or the place of a sweep
  const damage::Source* source;
  std::string kind;
  std::string description;
  damage::Outcome outcome;
};

// Settles, prints and counts what the mutants `ran` did; `remake` makes a
// mutant again, `label` names where it came from in a line. Returns 1 where
// one broke a rule.
int Report(const Options& options, const damage::Trials& trials, std::vector<Ran>& ran,
           const std::string& run, const std::function<damage::Mutant(const Ran&)>& remake,
           const std::function<std::string(const Ran&)>& label) {
  std::map<std::string, Tally> byKind;
  std::map<std::string, unsigned> byRule;
  Tally all;
  for (Ran& one : ran) {
    trials.Settle(one.outcome);
    const std::vector<std::string>& lines = one.outcome.faults;
    Tally& kind = byKind[one.kind];
    const bool broken = !std::all_of(lines.begin(), lines.end(), damage::Undecided);
    for (Tally* tally : {&all, &kind}) {
      ++tally->run;
      if (broken) ++tally->broken;
      if (!broken && !lines.empty()) ++tally->undecided;
    }
    for (const std::string& line : lines) {
      ++byRule[damage::RuleOf(line)];
      std::printf("%s %s %s %s (%s): %s\n", damage::Undecided(line) ? "UNDECIDED" : "FAULT",
                  label(one).c_str(), one.source->name.c_str(), one.kind.c_str(),
                  one.description.c_str(), line.c_str());
    }
    // A mutant run alone is kept whatever the judge said of it.
    const bool alone = options.index || options.place;
    if ((lines.empty() && !alone) || options.keep.empty()) continue;
    std::string name = one.source->name + "-" + label(one);
    std::replace(name.begin(), name.end(), ' ', '-');
    Keep(options, name, remake(one), one.outcome.report);
  }
  std::printf("SUMMARY %s shard %lu/%lu: %u mutants run, %u broken, %u undecided\n", run.c_str(),
              options.shard, options.shards, all.run, all.broken, all.undecided);
  for (const auto& [kind, tally] : byKind) {
    std::printf("KIND %s %u %u %u\n", kind.c_str(), tally.run, tally.broken, tally.undecided);
  }
  for (const auto& [rule, lines] : byRule) std::printf("RULE %s %u\n", rule.c_str(), lines);
  return all.broken > 0 ? 1 : 0;
}

// The mutants of a seed.
int RunSeed(const Options& options, damage::Trials& trials, damage::Peers& peers) {
  std::vector<Ran> ran;
  for (const uint64_t index : Indexes(options)) {
    const damage::Source& source = trials.SourceOf(index);
    if (!source.failure.empty()) continue;
    const damage::Mutant mutant = trials.MutantOf(options.seed, index);
    ran.push_back({index, &source, mutant.kind, mutant.description, trials.Run(source, mutant)});
  }
  peers.JudgeQueue();
  return Report(
      options, trials, ran, "seed " + std::to_string(options.seed),
      [&](const Ran& one) { return trials.MutantOf(options.seed, one.index); },
      [&](const Ran& one) {
        return "seed " + std::to_string(options.seed) + " index " + std::to_string(one.index);
      });
}

// The places of a sweep.
int RunSweep(const Options& options, damage::Trials& trials, damage::Peers& peers) {
  const damage::Source& source = trials.SourceList().front();
  const std::optional<Sweep> sweep = SweepOf(options, source.image);
  if (!sweep) {
    std::printf("SWEEP %s: %s holds no wave %lu\n", options.sweep.c_str(), source.name.c_str(),
                options.wave.value_or(0));
    return 1;
  }
  const std::string headers =
      options.wave ? " (the headers of wave " + std::to_string(*options.wave) + ")" : "";
  std::printf(
      "SWEEP %s of %s (%zu bytes): bytes %lu to %lu%s at step %lu, %zu places in shard "
      "%lu/%lu\n",
      options.sweep.c_str(), source.name.c_str(), source.image.size(), sweep->from, sweep->to,
      headers.c_str(), options.step, sweep->places.size(), options.shard, options.shards);
  std::vector<Ran> ran;
  for (const uint64_t place : sweep->places) {
    const std::optional<damage::Mutant> mutant =
        damage::SweepMutant(source.image, options.sweep, place);
    if (!mutant) continue;
    ran.push_back({place, &source, mutant->kind, mutant->description, trials.Run(source, *mutant)});
  }
  peers.JudgeQueue();
  return Report(
      options, trials, ran, "sweep " + options.sweep,
      [&](const Ran& one) {
        return damage::SweepMutant(source.image, options.sweep, one.index).value();
      },
      [&](const Ran& one) {
        return "sweep " + options.sweep + " place " + std::to_string(one.index);
      });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: dls_damage_trials [--seed S] [--count N] [--shard I/N] [--index K] "
                 "[--keep FOLDER] [--kinds old|new|all|KIND,...] [--sources nine|all]\n"
                 "       dls_damage_trials --sweep KIND --source NAME [--step S] [--from A] "
                 "[--to B] [--wave W] [--place P] [--shard I/N] [--keep FOLDER]\n");
    return 2;
  }
  TempFolder folder;
  damage::Peers peers({MELVANE_DLS_INSTPATCH_PROBE, MELVANE_NODE, MELVANE_SPESSASYNTH_BATCH},
                      folder.Path());
  std::vector<damage::Source> sources = damage::Sources(
      Places(), options.sweep.empty() ? options.sources : damage::SourceSet::kWithReorderedPools);
  if (!options.sweep.empty()) {
    std::erase_if(sources,
                  [&](const damage::Source& source) { return source.name != options.source; });
    if (sources.empty()) {
      std::fprintf(stderr, "no source is named %s\n", options.source.c_str());
      return 2;
    }
  }
  damage::Trials trials(std::move(sources), peers, folder.Path(), options.kinds);
  int status = 0;
  for (const damage::Source& source : trials.SourceList()) {
    if (source.failure.empty()) continue;
    std::printf("SOURCE %s: %s\n", source.name.c_str(), source.failure.c_str());
    status = 1;
  }
  if (!options.sweep.empty()) {
    if (!trials.SourceList().front().failure.empty()) return 1;
    return std::max(status, RunSweep(options, trials, peers));
  }
  return std::max(status, RunSeed(options, trials, peers));
}
