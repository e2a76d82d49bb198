// Reachability flags from route facts, and the rtnetlink backend in a network namespace
// the test makes (skipped where namespaces cannot be made).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/reachability/Reachability.h"
#include "tests/support/NetNamespace.h"

using namespace platform;

TEST(ReachabilityFlags, FollowTheRouteFacts) {
  struct Case {
    const char* name;
    // The initialisers below run in the order route, interface up, local address, interface name.
    // An empty value means the lookup worked and found no route.
    RouteFacts facts;
    uint32_t flags;
    bool reachable;
  } cases[] = {
      {"no route", {}, 0, false},
      {"route out of an interface that is up", {true, true, false, "v0"}, kReachabilityReachable, true},
      {"route out of an interface that is down", {true, false, false, "v0"}, kReachabilityConnectionRequired, false},
      {"own address", {true, true, true, "lo"}, kReachabilityReachable | kReachabilityIsLocalAddress, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlagsOfFacts(c.facts), c.flags);
    EXPECT_EQ(IsReachableFlags(FlagsOfFacts(c.facts)), c.reachable);
  }
  // The reachable bit alone does not decide: a connection that must first be made outweighs it,
  // while a transient connection by itself does not.
  EXPECT_FALSE(IsReachableFlags(kReachabilityReachable | kReachabilityTransientConnection | kReachabilityConnectionRequired));
  EXPECT_TRUE(IsReachableFlags(kReachabilityReachable | kReachabilityTransientConnection));
}

TEST(ReachabilityFlags, UnreadableFactsAreNotReachable) {
  auto backend = std::make_shared<FakeReachabilityBackend>();
  // No value means the facts could not be read, unlike empty facts, which give flags of 0. The
  // monitor keeps the two apart: Flags() is empty here, yet IsReachable() still answers false.
  backend->SetFacts("192.0.2.1", std::nullopt);
  Reachability monitor("192.0.2.1", backend);
  EXPECT_FALSE(monitor.Flags().has_value());
  EXPECT_FALSE(monitor.IsReachable());
}

TEST(NetlinkReachability, ReadsRoutesLinksAndChangesOfItsNamespace) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  ASSERT_TRUE(ns.Ip("link set lo up"));
  ASSERT_TRUE(ns.RunInside([&] {
    // Made inside the namespace, because a netlink socket stays with the network namespace it was
    // opened in.
    auto backend = MakeNetlinkReachabilityBackend();
    auto probe = backend->Lookup("198.51.100.7");
    ASSERT_TRUE(probe.has_value());
    EXPECT_FALSE(probe->route);
    ASSERT_TRUE(backend->Lookup("0.0.0.0").has_value());
    EXPECT_FALSE(backend->Lookup("0.0.0.0")->route);
    EXPECT_TRUE(backend->Lookup("127.0.0.1")->localAddress);
    EXPECT_FALSE(backend->Lookup("not an address").has_value());

    // Atomic, so the callback may count on another thread while this one polls.
    std::atomic<int> changes{0};
    ASSERT_TRUE(backend->Watch([&changes] { ++changes; }));
    ASSERT_TRUE(ns.Ip("link add v0 type veth peer name v1"));
    ASSERT_TRUE(ns.Ip("addr add 10.9.0.1/24 dev v0"));
    ASSERT_TRUE(ns.Ip("link set v1 up"));
    ASSERT_TRUE(ns.Ip("link set v0 up"));
    ASSERT_TRUE(ns.Ip("route add default via 10.9.0.2 dev v0"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (changes == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(changes.load(), 0);

    // A carrier comes with a moment's delay after both ends are up.
    std::optional<RouteFacts> facts;
    // At most 200 tries 10 ms apart, so about two seconds before the assertions below judge the
    // last answer.
    for (int i = 0; i < 200; ++i) {
      facts = backend->Lookup("198.51.100.7");
      if (facts && facts->interfaceUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(facts.has_value());
    EXPECT_TRUE(facts->route);
    EXPECT_TRUE(facts->interfaceUp);
    EXPECT_EQ(facts->interfaceName, "v0");
    EXPECT_TRUE(backend->Lookup("0.0.0.0")->route);

    // The peer's end going down takes the carrier: a route that needs the link first.
    ASSERT_TRUE(ns.Ip("link set v1 down"));
    for (int i = 0; i < 200; ++i) {
      facts = backend->Lookup("198.51.100.7");
      if (facts && !facts->interfaceUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(FlagsOfFacts(*facts), kReachabilityConnectionRequired);
    backend->Unwatch();
    // Counted only after Unwatch, so changes from the steps above do not matter. Deleting the
    // route is an event a live watch would report, and the 50 ms give a stray callback time to
    // show.
    const int seen = changes;
    ASSERT_TRUE(ns.Ip("route del default"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(changes.load(), seen);
  }));
}
