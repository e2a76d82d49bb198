#pragma once
// Slows down hosts that keep failing authentication: after "BlacklistThreshold"
// attempts a host is blocked for "BlacklistTimeout" seconds, doubling each time it
// comes back and fails again. Times are on the monotonic clock. One thread (the
// server's) uses a blacklist.
#include <cstdint>
#include <map>
#include <string>

namespace rfb {

class Blacklist {
 public:
  // Counts an attempt from address; true while the address is blocked.
  bool isBlocked(const char* address);
  void clearBlackmark(const char* address);

 private:
  struct Entry {
    int failures = 0;
    int64_t blockedUntil = 0;  // monotonic seconds
    int nextBlockSeconds = 0;
  };
  std::map<std::string, Entry> entries;
};

}  // namespace rfb
