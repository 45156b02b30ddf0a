/*
 * Runs a command through popen and collects what it prints.
 */
#include "ShellCommand.h"

#include <sys/wait.h>

#include <cstdio>

std::pair<int, std::string> RunShellCommand(const std::string& command) {
  FILE* pipe = popen(("export ASAN_OPTIONS=detect_leaks=0; " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "cannot start " + command};
  std::string output;
  char block[4096];
  // Reading to the end before pclose keeps a child with much output from blocking on a full pipe.
  for (size_t got = 0; (got = fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
