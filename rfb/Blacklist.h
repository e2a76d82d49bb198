#pragma once
// Slows down hosts that keep failing authentication: after "BlacklistThreshold"
// attempts a host is blocked for "BlacklistTimeout" seconds, doubling each time it
// comes back and fails again. Times are on the monotonic clock. At most maxEntries
// hosts are remembered: past that the one first seen longest ago is forgotten, so a
// flood of addresses cannot grow the list without end. One thread (the server's) uses
// a blacklist.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace rfb {

class Blacklist {
 public:
  static constexpr size_t kDefaultMaxEntries = 4096;
  explicit Blacklist(size_t maxEntries_ = kDefaultMaxEntries) : maxEntries(maxEntries_ ? maxEntries_ : 1) {}
  // Counts an attempt from address; true while the address is blocked.
  bool isBlocked(const char* address);
  void clearBlackmark(const char* address);
  size_t size() const { return entries.size(); }

 private:
  struct Entry {
    int failures = 0;
    int64_t blockedUntil = 0;  // monotonic seconds
    int nextBlockSeconds = 0;
    std::list<std::string>::iterator age;  // place in firstSeen
  };
  size_t maxEntries;
  std::map<std::string, Entry> entries;
  // Remembered addresses, the one first seen longest ago at the front.
  std::list<std::string> firstSeen;
};

}  // namespace rfb
