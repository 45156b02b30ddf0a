// What independent readers say of a DLS file the program wrote: libinstpatch
// (through the dls_instpatch_probe helper), libgig's dlsdump, and the
// library's own strict reader. A missing tool counts as a refusal, so these
// checks never pass by skipping; so does a reader that loads the file but
// says it left something out.
#ifndef MELVANE_TESTS_PEERREADERS_H
#define MELVANE_TESTS_PEERREADERS_H

#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace peers {

// The exit status and the output of a shell command; -1 when it did not end
// normally.
inline std::pair<int, std::string> Run(const std::string& command) {
  // The probe is built with the sanitizers too; what libinstpatch keeps for
  // the process's lifetime is not a leak of ours.
  FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "cannot start " + command};
  std::string output;
  char block[4096];
  for (size_t got = 0; (got = fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline bool StrictReaderLoads(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
  cDls_Delete(root);
  return root != nullptr;
}

// A reader that refuses the file: its command fails, or it prints one of
// the marks with which it passes over what it could not load. libinstpatch
// warns of a wave it drops and of a region whose wave it cannot find, and
// still ends well; dlsdump lists such a region with a mark of its own.
struct Reader {
  const char* name;
  std::string command;
  std::vector<std::string> complaints;
};

// One line per reader that refuses the file, with what it said; empty when
// every reader loads it.
inline std::string Refusals(const std::string& path) {
  const Reader readers[] = {
      {"libinstpatch",
       std::string(MELVANE_DLS_INSTPATCH_PROBE) + " '" + path + "'",
       {"WARNING", "CRITICAL"}},
      {"dlsdump", "dlsdump '" + path + "'", {"NO_VALID_SAMPLE_REFERENCE"}},
  };
  std::string refusals;
  for (const Reader& reader : readers) {
    const auto [status, output] = Run(reader.command);
    bool complained = status != 0;
    for (const std::string& complaint : reader.complaints) {
      complained = complained || output.find(complaint) != std::string::npos;
    }
    if (complained) refusals += std::string(reader.name) + ": " + output + "\n";
  }
  if (!StrictReaderLoads(path)) refusals += "strict reader: refused\n";
  return refusals;
}

}  // namespace peers

#endif  // MELVANE_TESTS_PEERREADERS_H
