#include "clientcommon/meetingcore/CVoteInfo.h"

#include <atomic>
#include <cstdlib>

#include "base/WClock.h"

namespace {

// Tells apart the records made with the same tick and random value.
std::atomic<uint32_t> g_voteCounter{1};

}  // namespace

CVoteInfo::CVoteInfo() {
  const uint32_t seed = WBASELIB::WGetTickCount() + uint32_t(std::rand());
  dwVoteID = (seed << 16) + g_voteCounter.fetch_add(1);
}
