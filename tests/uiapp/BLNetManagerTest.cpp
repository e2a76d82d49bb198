// The network monitor and the default-route check in a network namespace the test
// makes, with a veth pair as the way out (skipped where namespaces cannot be made).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "tests/support/NetNamespace.h"
#include "ui/app/net/BLNetManager.h"
#include "ui/app/net/NetworkUtils.h"

namespace {

class Target final : public NSObject {};

}  // namespace

// One story, since the process's monitor watches the namespace it was first used in.
TEST(BLNetManagerNamespace, ReportsEachChangeOfTheRouteOnce) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  ASSERT_TRUE(ns.Ip("link set lo up"));
  ASSERT_TRUE(ns.RunInside([&] {
    platform::MainLoop& loop = platform::ProcessMainLoop();
    loop.RunUntilIdle();  // this thread is the main thread
    EXPECT_FALSE(BLNetManager::isEnableNetwork());
    EXPECT_FALSE(NetworkUtils::isNetworkAvailable());
    EXPECT_FALSE(BLNetManager::isWifi());

    auto target = std::make_shared<Target>();
    std::vector<bool> reported;
    BLNetManager::monitorWithTarget(target, [&](bool reachable, BLReachability&) { reported.push_back(reachable); });

    // Registered while down: getting a route reports YES.
    ASSERT_TRUE(ns.Ip("link add v0 type veth peer name v1"));
    ASSERT_TRUE(ns.Ip("addr add 10.9.0.1/24 dev v0"));
    ASSERT_TRUE(ns.Ip("link set v1 up"));
    ASSERT_TRUE(ns.Ip("link set v0 up"));
    ASSERT_TRUE(ns.Ip("route add default via 10.9.0.2 dev v0"));
    EXPECT_TRUE(loop.PumpUntil([&] { return !reported.empty(); }, 3000));
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_TRUE(BLNetManager::isEnableNetwork());
    EXPECT_TRUE(NetworkUtils::isNetworkAvailable());
    EXPECT_FALSE(BLNetManager::isWifi());  // a veth is not Wi-Fi

    // Losing the default route is reported once, within a second.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(ns.Ip("route del default"));
    EXPECT_TRUE(loop.PumpUntil([&] { return reported.size() == 2; }, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_FALSE(NetworkUtils::isNetworkAvailable());

    // Another change that leaves the network unreachable is not reported again.
    ASSERT_TRUE(ns.Ip("addr add 10.9.1.1/24 dev v0"));
    loop.PumpFor(300);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));

    // The registration ends with the target.
    target.reset();
    ASSERT_TRUE(ns.Ip("route add default via 10.9.0.2 dev v0"));
    loop.PumpFor(300);
    EXPECT_EQ(reported.size(), 2u);
  }));
}

TEST(BLNetManagerNamespace, UifrontReachPrintsTheAnswersAndEachChange) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  for (const char* step : {"link set lo up", "link add v0 type veth peer name v1", "addr add 10.9.0.1/24 dev v0",
                           "link set v1 up", "link set v0 up", "route add default via 10.9.0.2 dev v0"})
    ASSERT_TRUE(ns.Ip(step)) << step;
  const std::string command = "ip netns exec " + ns.name() + " sh -c '(sleep 0.7; ip route del default) & exec " +
                              UIFRONT_PATH + " reach --watch --seconds 2' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_EQ(out, "probe " + std::string(BLNetManager::probeAddress()) +
                     "\nenable 1\navailable 1\nwifi 0\nwatching\nchanged 0 available 0\n");
}
