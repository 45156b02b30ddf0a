// What the peer readers say of a file, asked through their command lines:
// libinstpatch (the dls_instpatch_probe helper) and libgig's dlsdump side by
// side for each file; spessasynth_core (under Node.js, slow to start) once
// for all the files queued for it.
// Verdicts are kept by a hash of the file's bytes, since many mutants give
// the same save. A missing reader refuses every file.
#ifndef MELVANE_TESTS_DAMAGE_PEERS_H
#define MELVANE_TESTS_DAMAGE_PEERS_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "RiffWalk.h"
#include "ShellCommand.h"

namespace damage {

struct PeerCommands {
  std::string instpatchProbe;
  std::string node;
  std::string spessasynthBatch;  // dls_spessasynth_batch.mjs
};

// Whether a reader loads a file, and what it said when it did not.
struct Verdict {
  bool loads = false;
  std::string said;
};

class Peers {
 public:
  Peers(PeerCommands commands, std::string folder)
      : m_commands(std::move(commands)), m_folder(std::move(folder)) {}

  // libinstpatch's and dlsdump's verdicts on `image`.
  std::pair<Verdict, Verdict> Libraries(const Bytes& image);
  // Queues `image` for spessasynth; its hash, to ask for its verdict once
  // the queue was judged.
  uint64_t QueueForSpessasynth(const Bytes& image);
  void JudgeQueue();
  Verdict Spessasynth(uint64_t hash) const;

 private:
  std::string Written(const Bytes& image, const char* name) const;
  std::vector<std::string> SpessasynthBatch(const std::vector<std::string>& paths,
                                            unsigned seconds) const;

  PeerCommands m_commands;
  std::string m_folder;
  std::map<uint64_t, std::pair<Verdict, Verdict>> m_libraries;
  std::map<uint64_t, Verdict> m_spessasynth;
  std::map<uint64_t, std::string> m_queued;  // the files waiting, by hash
};

uint64_t HashOf(const Bytes& image);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_PEERS_H
