#include "clientcommon/meetingcore/VoteID.h"

#include <atomic>

#include "platform/random.h"

namespace {

std::atomic<uint32_t> g_voteIdCounter{1};

}  // namespace

uint32_t NewVoteID() {
  uint16_t high = 0;
  // A failed draw leaves 0: the counter still keeps this process's ids apart.
  platform::RandomBytes(&high, sizeof high);
  const uint32_t low = g_voteIdCounter.fetch_add(1) & 0xFFFFu;
  return (uint32_t(high) << 16) | low;
}
