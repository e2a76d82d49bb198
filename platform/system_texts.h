#pragma once
// Readers of the texts the system describes itself with: /etc/os-release, /proc/cpuinfo,
// /proc/meminfo and version texts such as a kernel release. They take the text itself,
// so that a test or a fuzzer can hand in anything; a key that is absent, or a line that
// does not parse, gives an empty value. Any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The value of `key` in os-release form ("KEY=value", "KEY=\"quoted\\\"text\""): quotes
// removed and backslash escapes resolved inside double quotes.
std::string OsReleaseValue(const std::string& text, const std::string& key);
// The value after "key<blanks>:" of the first line of /proc/cpuinfo or /proc/meminfo
// form whose name is `key`, blanks trimmed.
std::string ColonValue(const std::string& text, const std::string& key);
// Up to `count` unsigned numbers in the order they appear ("6.1.0-18-amd64" gives
// 6, 1, 0, 18); runs of digits too long for 32 bits count as 0.
std::vector<uint32_t> LeadingNumbers(const std::string& text, size_t count);
// A whole small file of the system (at most 1 MiB); empty when it cannot be read.
std::string ReadSystemText(const std::string& path);

}  // namespace platform
