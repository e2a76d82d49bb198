// Streams removed by the application while the quality reporter's thread uses them:
// the reporter's calls into the component run under the stream manager's lock, so a
// receiver is never freed in the middle of one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Sonvix/wmultiavmp/avmp_module.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/MultiAVMPScope.h"
#include "tests/support/TestFramework.h"

namespace {

TEST(MultiAVMPLifetimeTest, ReceiversComeAndGoWhileTheReporterRuns) {
  testsupport::StandInConnection connection;
  connection.serverType = 2;
  connection.status = 3;
  testsupport::StandInFactory factory{testsupport::Framework(), nullptr};
  factory.module = &wmultiavmp::MultiAVCreateInstance;
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  video.AddTarget(8, 80);
  auto scope = std::make_unique<testsupport::MultiAVMPScope>(&factory, &connection, &audio, video.Unknown(),
                                                             nullptr);
  ASSERT_EQ(scope->initialized, S_OK);
  auto* impl = static_cast<wmultiavmp::CMultiAVMPImpl*>(scope->component);
  auto* mds = static_cast<jwp_port::CJwpMds*>(impl->Mds());
  ASSERT_NE(mds, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread reporter([&] {
    while (!stop.load()) {
      // The hooks (first-view flush) and the monitor tick (receive statistics)...
      mds->RunTick();
      // ...and the same calls straight away, as often as possible.
      int32_t v[5] = {};
      impl->FlushRecvReport("");
      impl->GetReceiverStatistic("2002", 2, "21", &v[0], &v[1], &v[2], &v[3], &v[4]);
      ++ticks;
    }
  });
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(scope->component->StartRecvMedia("2002", 2, "21", 8, 1), S_OK);
    // What the receive answer would register with the reporter (the receiver has no
    // stream id yet, so it is found under "").
    mds->AddMonitorItem(80, "2002", 2, "21", kMonitorRecvItem, 8, nullptr);
    mds->AddRecvMedia(2, "", 8, "2002");
    ASSERT_EQ(scope->component->StopRecvMedia("2002", 2, "21"), S_OK);
  }
  stop = true;
  reporter.join();
  EXPECT_GT(ticks.load(), 0);
  EXPECT_EQ(impl->Receivers().size(), 0u);
  scope.reset();
  wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
}

}  // namespace
