// What independent readers say of a DLS file: libinstpatch (through the
// dls_instpatch_probe helper), libgig's dlsdump, spessasynth_core (through
// the dls_spessasynth_judge.mjs script under Node.js), and the library's own
// strict reader. A missing tool counts as a refusal, so these checks never
// pass by skipping; so does a reader that loads the file but says it left
// something out.
#ifndef MELVANE_TESTS_PEERREADERS_H
#define MELVANE_TESTS_PEERREADERS_H

#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ShellCommand.h"

namespace peers {

inline bool StrictReaderLoads(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
  cDls_Delete(root);
  return root != nullptr;
}

// A judge gives up on a file after this long, and dlsdump (which takes a
// size past the file's end for what it must allocate) with this much memory:
// a judge that gives up refuses the file.
constexpr const char* kJudgeTime = "timeout 10 ";
constexpr const char* kDlsdumpMemory = "ulimit -v 1048576; ";

// A reader that refuses the file: its command fails, or it prints one of
// the marks with which it passes over what it could not load. libinstpatch
// warns of a wave it drops and of a region whose wave it cannot find, and
// still ends well; dlsdump lists such a region with a mark of its own.
struct Reader {
  const char* name;
  std::string command;
  std::vector<std::string> complaints;
};

// What one reader made of a file: whether it loaded it, and what it printed
// (what it read, or why it refused).
struct Verdict {
  std::string reader;
  bool loads;
  std::string output;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The four readers' verdicts on the file: libinstpatch, dlsdump, spessasynth
// and the strict reader. One shell runs the three outside programs side by
// side (no thread of the test forks), each writing what it printed and its
// exit status into files beside the judged one.
inline std::vector<Verdict> Verdicts(const std::string& path) {
  const Reader readers[] = {
      {"libinstpatch",
       std::string(kJudgeTime) + MELVANE_DLS_INSTPATCH_PROBE + " '" + path + "'",
       {"WARNING", "CRITICAL"}},
      {"dlsdump",
       std::string(kDlsdumpMemory) + kJudgeTime + "dlsdump '" + path + "'",
       {"NO_VALID_SAMPLE_REFERENCE"}},
      {"spessasynth",
       std::string(kJudgeTime) + "'" + MELVANE_NODE + "' '" + MELVANE_SPESSASYNTH_JUDGE + "' '" +
           path + "'",
       {}},
  };
  std::string command;
  for (const Reader& reader : readers) {
    const std::string said = path + "." + reader.name;
    command +=
        "{ (" + reader.command + ") >'" + said + ".out' 2>&1; echo $? >'" + said + ".status'; } & ";
  }
  RunShellCommand(command + "wait");
  std::vector<Verdict> verdicts;
  for (const Reader& reader : readers) {
    const std::string said = path + "." + reader.name;
    const std::string output = ReadText(said + ".out");
    const std::string status = ReadText(said + ".status");
    std::remove((said + ".out").c_str());
    std::remove((said + ".status").c_str());
    bool complained = status != "0\n";
    for (const std::string& complaint : reader.complaints) {
      complained = complained || output.find(complaint) != std::string::npos;
    }
    verdicts.push_back({reader.name, !complained, output});
  }
  const bool strictLoads = StrictReaderLoads(path);
  verdicts.push_back({"strict reader", strictLoads, strictLoads ? "" : "refused"});
  return verdicts;
}

// One line per reader that refuses the file, with what it said; empty when
// every reader loads it.
inline std::string Refusals(const std::string& path) {
  std::string refusals;
  for (const Verdict& verdict : Verdicts(path)) {
    if (!verdict.loads) refusals += verdict.reader + ": " + verdict.output + "\n";
  }
  return refusals;
}

}  // namespace peers

#endif  // MELVANE_TESTS_PEERREADERS_H
