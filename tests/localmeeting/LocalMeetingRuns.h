#pragma once
// What the tests of CorvalinkMac on a local meeting share: the program's command line in
// a home of its own, the users localmeeting let into a room, and how well a played
// loudness envelope follows a looped sent one. The test's thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace localmeetingtest {

// CorvalinkMac run as `name` on `display`, with `args`: its home, runtime, config and
// data folders made below dir/name (the runtime folder 0700).
std::vector<std::string> ClientCommand(const testsupport::TempDir& dir, const std::string& name,
                                       const std::string& display, const std::vector<std::string>& args);

// The room user ids localmeeting let in by what it printed, in the order they entered:
// into the room `room`, or into any room when it is empty.
std::vector<std::string> EnteredUsers(const std::string& printed, const std::string& room = "");

// The best normalised correlation of received[from, from + n) with the looped sent
// envelope at any delay.
double BestLoopedCorrelation(const std::vector<double>& received, size_t from, size_t n,
                             const std::vector<double>& sent);

}  // namespace localmeetingtest
