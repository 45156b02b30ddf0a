// dls_damage_trials: damages whole collections from a seed, opens each
// mutant through the document, saves it over itself with a Yes, and judges
// the save against its source. Prints one line per fault with the mutant's
// seed, index, source and description, then a summary by kind of damage;
// exits 1 when a mutant broke a rule. An undecided line (whole waves moved
// in the pool, and nothing in the file tells which reading is right) is
// printed and counted but breaks no rule.
//   dls_damage_trials [--seed S] [--count N] [--shard I/N] [--index K]
//                     [--keep FOLDER]
// Mutant i of a seed is the same in every run; shard I of N runs the
// mutants whose index leaves I when divided by N; --index K runs mutant K
// alone, to run one break again. --keep writes each broken mutant and its
// report into FOLDER.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "--count") {
      options.count = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "--shard") {
      if (std::sscanf(value.c_str(), "%lu/%lu", &options.shard, &options.shards) != 2 ||
          options.shards == 0 || options.shard >= options.shards) {
        return false;
      }
    } else if (name == "--index") {
      options.index = std::strtoull(value.c_str(), nullptr, 10);
    } else if (name == "--keep") {
      options.keep = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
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
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: dls_damage_trials [--seed S] [--count N] [--shard I/N] [--index K] "
                 "[--keep FOLDER]\n");
    return 2;
  }
  TempFolder folder;
  damage::Peers peers({MELVANE_DLS_INSTPATCH_PROBE, MELVANE_NODE, MELVANE_SPESSASYNTH_BATCH},
                      folder.Path());
  damage::Trials trials(damage::Sources(Places()), peers, folder.Path());
  int status = 0;
  for (const damage::Source& source : trials.SourceList()) {
    if (source.failure.empty()) continue;
    std::printf("SOURCE %s: %s\n", source.name.c_str(), source.failure.c_str());
    status = 1;
  }
  struct Ran {
    uint64_t index;
    damage::Mutant mutant;
    damage::Outcome outcome;
  };
  std::vector<Ran> ran;
  for (const uint64_t index : Indexes(options)) {
    const damage::Source& source = trials.SourceOf(index);
    if (!source.failure.empty()) continue;
    damage::Mutant mutant = trials.MutantOf(options.seed, index);
    damage::Outcome outcome = trials.Run(source, mutant);
    // What the judge needs of a mutant that passed is its tally.
    if (outcome.faults.empty() && !outcome.askSpessasynth) mutant.image.clear();
    ran.push_back({index, std::move(mutant), std::move(outcome)});
  }
  peers.JudgeQueue();
  std::map<std::string, Tally> byKind;
  std::map<std::string, unsigned> byRule;
  Tally all;
  for (Ran& one : ran) {
    trials.Settle(one.outcome);
    const damage::Source& source = trials.SourceOf(one.index);
    const std::vector<std::string>& lines = one.outcome.faults;
    Tally& kind = byKind[one.mutant.kind];
    const bool broken = !std::all_of(lines.begin(), lines.end(), damage::Undecided);
    for (Tally* tally : {&all, &kind}) {
      ++tally->run;
      if (broken) ++tally->broken;
      if (!broken && !lines.empty()) ++tally->undecided;
    }
    for (const std::string& line : lines) {
      ++byRule[damage::RuleOf(line)];
      std::printf("%s seed %lu index %lu %s %s (%s): %s\n",
                  damage::Undecided(line) ? "UNDECIDED" : "FAULT", options.seed, one.index,
                  source.name.c_str(), one.mutant.kind.c_str(), one.mutant.description.c_str(),
                  line.c_str());
    }
    if (lines.empty()) continue;
    Keep(options,
         source.name + "-" + std::to_string(options.seed) + "-" + std::to_string(one.index),
         one.mutant, one.outcome.report);
  }
  std::printf("SUMMARY seed %lu shard %lu/%lu: %u mutants run, %u broken, %u undecided\n",
              options.seed, options.shard, options.shards, all.run, all.broken, all.undecided);
  for (const auto& [kind, tally] : byKind) {
    std::printf("KIND %s %u %u %u\n", kind.c_str(), tally.run, tally.broken, tally.undecided);
  }
  for (const auto& [rule, lines] : byRule) std::printf("RULE %s %u\n", rule.c_str(), lines);
  return all.broken > 0 ? 1 : status;
}
