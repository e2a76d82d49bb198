// The session layer's threads end in their own class's destructor while they run.
#include <gtest/gtest.h>

#include "gantrel/sessionmanager/WorkingThread.h"
#include "tests/sessionmanager/SessionFakes.h"
#include "tests/support/RunningThreadEnd.h"

namespace {

class IgnoringCallback final : public INetworkMsgCallback {
 public:
  int32_t OnUdpRecvComplete(int32_t, WNET_EVENT*, uint8_t*) override { return 0; }
  int32_t OnTcpRecvComplete(int32_t, WNET_EVENT*, uint8_t*) override { return 0; }
};

TEST(SessionThreads, EachClassStopsItsOwnThread) {
  NullNetwork network;
  IgnoringCallback callback;
  testsupport::ExpectEachStopsItsOwnThread({
      {"working thread",
       [&] {
         auto* working = new CWorkingThread;
         EXPECT_EQ(working->Start(&network, &callback), 1);
         return testsupport::RunningThread{working, {}};
       }},
  });
}

}  // namespace
