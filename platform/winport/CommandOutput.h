#pragma once
// Stands in for a hidden child process whose standard output is read through a pipe: the
// program runs from an argument vector (no shell), with standard input and error on
// /dev/null, and is killed when it has not ended within the time limit. Safe from any
// thread.
#include <string>
#include <vector>

namespace winport {

// What the program wrote on standard output within timeoutMs, at most maxBytes. False
// (out possibly partial) when it could not start, was killed at the limit, or ended
// with another status than 0.
bool RunForOutput(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes, std::string* out);

}  // namespace winport
