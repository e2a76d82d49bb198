// The socket layer's threads end in their own class's destructor while they run.
#include <gtest/gtest.h>

#include "gantrel/wnetwork/eventudpsock.h"
#include "gantrel/wnetwork/pacedsenderthread.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "tests/support/RunningThreadEnd.h"

namespace {

using testsupport::RunningThread;
using namespace WNET_NETWORK;

TEST(SocketThreads, EachClassStopsItsOwnThread) {
  testsupport::ExpectEachStopsItsOwnThread({
      {"socket work thread",
       [] {
         auto* work = new CSockWorkThread;
         EXPECT_EQ(work->StartWork(), 0u);
         return RunningThread{work, {}};
       }},
      {"paced send thread",
       [] {
         auto* sender = new CEpolSendThread;
         sender->StartThread();
         return RunningThread{sender, {}};
       }},
      {"datagram send thread",
       [] {
         auto* sock = new CEventUdpSock;
         sock->StartThread();
         return RunningThread{sock, {}};
       }},
  });
}

}  // namespace
