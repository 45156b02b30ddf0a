// One trial: a mutant written to a file, opened through the document as a
// user opens it, saved over itself with a Yes to the question the damage
// asks, and judged against its source by the judge and the peer readers.
#ifndef MELVANE_TESTS_DAMAGE_TRIALS_H
#define MELVANE_TESTS_DAMAGE_TRIALS_H

#include <optional>
#include <string>
#include <vector>

#include "Mutants.h"
#include "Peers.h"
#include "Sources.h"

namespace damage {

// What the document made of a file.
struct Opening {
  bool opened = false;
  std::string refusal;  // why it did not open
  std::string report;
  Bytes saved;
  std::string saveFailure;  // why it did not save
};

Opening OpenAndSave(const std::string& path);

// A mutant's faults, what the document said of it, and the files whose
// spessasynth verdicts settle its last rule once the queue was judged.
struct Outcome {
  std::vector<std::string> faults;
  std::string report;
  bool askSpessasynth = false;
  uint64_t saved = 0;   // the hash of the save
  uint64_t mutant = 0;  // the hash of the mutant
};

class Trials {
 public:
  // Its mutants are drawn of `kinds` (MakeMutant).
  Trials(std::vector<Source> sources, Peers& peers, std::string folder,
         std::vector<std::string> kinds = MutantKinds());

  const std::vector<Source>& SourceList() const { return m_sources; }
  // The mutant `index` of a run: the sources whole first, then a damaged
  // source in turn.
  Mutant MutantOf(uint64_t seed, uint64_t index) const;
  const Source& SourceOf(uint64_t index) const { return m_sources[index % m_sources.size()]; }
  // Runs one mutant; its spessasynth verdicts wait in the peers' queue.
  Outcome Run(const Source& source, const Mutant& mutant);
  // Once the queue was judged: a save loads in spessasynth where the file
  // it came from did.
  void Settle(Outcome& outcome) const;

 private:
  // The file each trial opens and saves.
  std::string WorkPath() const { return m_folder + "/work.dls"; }
  // What the program reports of the source whole, opened once.
  const std::string& SourceReport(const Source& source);
  std::vector<std::string> PeerFaults(const Source& source, const Mutant& mutant,
                                      const Bytes& saved, Outcome& outcome);

  std::vector<Source> m_sources;
  Peers& m_peers;
  std::string m_folder;
  std::vector<std::string> m_kinds;
  std::vector<uint64_t> m_sourceHashes;  // to ask for the sources' spessasynth verdicts
  std::vector<std::optional<std::string>> m_sourceReports;
};

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_TRIALS_H
