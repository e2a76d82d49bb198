#pragma once
// A log folder as the client leaves it: day folders of log text, lines as the logging
// library writes them, from a fixed seed (the same bytes every run).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchlogs {

// `days` folders "log/2026-11-DD" under root, each with one file of `megabytes` MiB.
inline void MakeLogs(const std::string& root, int days, size_t megabytes) {
  uint64_t state = 88172645463325252ull;
  for (int day = 0; day < days; ++day) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/log/2026-11-%02d", root.c_str(), day + 1);
    std::filesystem::create_directories(name);
    std::ofstream out(std::string(name) + "/LocalLog.log", std::ios::binary);
    size_t written = 0;
    for (uint64_t line = 0; written < megabytes << 20; ++line) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      char buffer[200];
      const int n = std::snprintf(buffer, sizeof buffer,
                                  "2026-11-%02d %02d:%02d:%02d.%03d [Info] KQNet session %llu sent %llu bytes, rtt %llu ms\n",
                                  day + 1, int(line / 3600 % 24), int(line / 60 % 60), int(line % 60), int(state % 1000),
                                  (unsigned long long)(state % 97), (unsigned long long)(state % 65536),
                                  (unsigned long long)(state % 400));
      out.write(buffer, n);
      written += size_t(n);
    }
  }
}

}  // namespace benchlogs
