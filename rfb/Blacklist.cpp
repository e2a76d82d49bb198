/*
 * isBlocked both counts an attempt and answers for it, so it is to be called once per attempt, and
 * clearBlackmark wipes the count. entries and firstSeen change together, as each entry holds its
 * place in the list.
 */
#include "rfb/Blacklist.h"

#include "platform/clock.h"
#include "rfb/ServerCore.h"

namespace rfb {

bool Blacklist::isBlocked(const char* address) {
  auto it = entries.find(address);
  if (it == entries.end()) {
    if (entries.size() >= maxEntries) {
      entries.erase(firstSeen.front());
      firstSeen.pop_front();
    }
    Entry fresh;
    fresh.failures = 1;
    fresh.nextBlockSeconds = Server::blacklistTimeout;
    fresh.age = firstSeen.insert(firstSeen.end(), address);
    it = entries.emplace(address, fresh).first;
  }
  Entry& e = it->second;
  // With threshold 5 and time-out 10, five calls return false; the fifth starts a 10-second block,
  // and the first call after that passes but starts one of 20.
  if (e.failures < Server::blacklistThreshold) {
    ++e.failures;
    return false;
  }
  const int64_t now = int64_t(platform::MonotonicUs() / 1000000);
  if (now < e.blockedUntil) return true;
  e.blockedUntil = now + e.nextBlockSeconds;
  if (e.nextBlockSeconds < (1 << 24)) e.nextBlockSeconds *= 2;
  return false;
}

void Blacklist::clearBlackmark(const char* address) {
  auto it = entries.find(address);
  if (it == entries.end()) return;
  firstSeen.erase(it->second.age);
  entries.erase(it);
}

}  // namespace rfb
