// Runs a shell command for the tests that ask outside programs about files.
#ifndef MELVANE_TESTS_SHELLCOMMAND_H
#define MELVANE_TESTS_SHELLCOMMAND_H

#include <string>
#include <utility>

// The exit status and the output (standard output and error) of a shell
// command; -1 when it did not end normally. Programs built with the
// sanitizers report no leaks: what a library they load keeps for the
// process's lifetime is not ours.
std::pair<int, std::string> RunShellCommand(const std::string& command);

#endif  // MELVANE_TESTS_SHELLCOMMAND_H
