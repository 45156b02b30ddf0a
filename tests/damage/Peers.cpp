#include "Peers.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace damage {

namespace {

// A reader gives up on a file after this long, and dlsdump (which takes a
// size past the file's end for what it must allocate) with this much memory.
constexpr const char* kTimeLimit = "timeout 10 ";
constexpr const char* kMemoryLimit = "ulimit -v 1048576; ";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reader refuses a file when its command fails or when it prints one of
// the marks with which it passes over what it could not load.
Verdict VerdictOf(const std::string& status, const std::string& said,
                  std::initializer_list<const char*> complaints) {
  bool refused = status != "0\n";
  for (const char* complaint : complaints)
    refused = refused || said.find(complaint) != std::string::npos;
  return {!refused, refused ? said.substr(0, 400) : std::string()};
}

}  // namespace

uint64_t HashOf(const Bytes& image) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t byte : image) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

std::string Peers::Written(const Bytes& image, const char* name) const {
  const std::string path = m_folder + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  return path;
}

std::pair<Verdict, Verdict> Peers::Libraries(const Bytes& image) {
  const uint64_t hash = HashOf(image);
  if (const auto kept = m_libraries.find(hash); kept != m_libraries.end()) return kept->second;
  const std::string path = Written(image, "judged.dls");
  const std::string instpatch = path + ".instpatch", dlsdump = path + ".dlsdump";
  RunShellCommand("{ " + std::string(kTimeLimit) + "'" + m_commands.instpatchProbe + "' '" + path +
                  "' >'" + instpatch + ".out' 2>&1; echo $? >'" + instpatch + ".status'; } & { " +
                  kMemoryLimit + kTimeLimit + "dlsdump '" + path + "' >'" + dlsdump +
                  ".out' 2>&1; echo $? >'" + dlsdump + ".status'; } & wait");
  const std::pair<Verdict, Verdict> verdicts = {
      VerdictOf(Slurp(instpatch + ".status"), Slurp(instpatch + ".out"), {"WARNING", "CRITICAL"}),
      VerdictOf(Slurp(dlsdump + ".status"), Slurp(dlsdump + ".out"),
                {"NO_VALID_SAMPLE_REFERENCE"})};
  return m_libraries[hash] = verdicts;
}

uint64_t Peers::QueueForSpessasynth(const Bytes& image) {
  const uint64_t hash = HashOf(image);
  if (m_spessasynth.count(hash) == 0 && m_queued.count(hash) == 0) {
    m_queued[hash] = Written(image, ("spessasynth-" + std::to_string(hash) + ".dls").c_str());
  }
  return hash;
}

// spessasynth's verdicts on the files at `paths` from the first on, in one
// process, as far as it came in `seconds`.
std::vector<std::string> Peers::SpessasynthBatch(const std::vector<std::string>& paths,
                                                 unsigned seconds) const {
  std::string list;
  for (const std::string& path : paths) list += path + "\n";
  const std::string listPath = m_folder + "/spessasynth.list";
  const std::string outPath = m_folder + "/spessasynth.out";
  std::ofstream(listPath, std::ios::trunc) << list;
  std::remove(outPath.c_str());
  RunShellCommand("timeout " + std::to_string(seconds) + " '" + m_commands.node + "' '" +
                  m_commands.spessasynthBatch + "' '" + listPath + "' '" + outPath + "'");
  std::vector<std::string> verdicts;
  std::ifstream out(outPath);
  for (std::string line; verdicts.size() < paths.size() && std::getline(out, line);) {
    verdicts.push_back(line);
  }
  return verdicts;
}

// The queue in as few processes as can be: a file on which spessasynth
// fails or does not end in the time one reading has is refused, and the
// files after it are read in a new process.
void Peers::JudgeQueue() {
  std::vector<std::string> paths;
  for (const auto& [hash, path] : m_queued) paths.push_back(path);
  std::vector<std::string> verdicts;
  while (verdicts.size() < paths.size()) {
    const std::vector<std::string> rest(
        paths.begin() + static_cast<std::ptrdiff_t>(verdicts.size()), paths.end());
    const std::vector<std::string> read =
        SpessasynthBatch(rest, 10 + static_cast<unsigned>(rest.size() / 20));
    verdicts.insert(verdicts.end(), read.begin(), read.end());
    if (read.size() < rest.size()) {
      verdicts.push_back("refused: spessasynth failed on it or did not end");
    }
  }
  size_t i = 0;
  for (const auto& [hash, path] : m_queued) {
    const std::string& line = verdicts[i++];
    m_spessasynth[hash] = {line == "loads", line == "loads" ? std::string() : line};
    std::remove(path.c_str());
  }
  m_queued.clear();
}

Verdict Peers::Spessasynth(uint64_t hash) const {
  const auto kept = m_spessasynth.find(hash);
  return kept != m_spessasynth.end() ? kept->second : Verdict{false, "never asked"};
}

}  // namespace damage
