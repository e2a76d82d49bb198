// A proxy given by name while the name server takes 5 s to answer: the lookup runs off
// the main thread, whose loop keeps answering, and the login steps after it run once the
// answer is back, in their usual order. The test starts itself again in a child with
// mount and network namespaces of its own (unshare): /etc/resolv.conf there names
// 127.0.0.1, where a relay that holds each datagram 2.5 s stands before a dnsmasq.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "platform/main_loop.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImpairmentRelay.h"

namespace containertest {
namespace {

constexpr const char* kProxyLookupChildMark = "CORVA_PROXY_LOOKUP_CHILD";
constexpr uint16_t kSlowDnsmasqPort = 5353;

using LookupClock = std::chrono::steady_clock;

int64_t ProxyLookupMsSince(LookupClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(LookupClock::now() - start).count();
}

class ProxyLookupInNamespace : public ContainerFixture {
 protected:
  void SetUp() override {
    if (!getenv(kProxyLookupChildMark)) GTEST_SKIP() << "runs only in the child that ProxyLookup starts";
    ContainerFixture::SetUp();
  }
  void TearDown() override {
    if (m_container) ContainerFixture::TearDown();
  }
};

TEST_F(ProxyLookupInNamespace, TheMainLoopKeepsAnsweringWhileASlowNameServerLooksTheProxyUp) {
  testsupport::ImpairmentConfig config;
  config.delayMs = 2500;  // each way: the answer comes after 5 s
  config.listenPort = 53;
  config.lifetimeMs = 60000;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, kSlowDnsmasqPort, config);
  ASSERT_TRUE(relay.Start());

  NetworkParam network;
  network.bUserProxy = 1;
  network.nProxyType = 0x4001;
  network.strProxyAddr = "proxy.corva.test";
  m_container->SetLoginNetworkParamToCache(network);
  LoginParam cached;
  cached.bSetServerAddr = 1;
  cached.strLastServerAddr = "10.1.2.3";
  m_container->SetLoginInfoToCache(cached);

  std::vector<std::string> steps;
  bool done = false;
  const LookupClock::time_point start = LookupClock::now();
  const bool accepted = PrepareCachedLogin(m_container.get(), [&](LoginParam& login) {
    NetworkParam applied;
    m_container->GetLoginNetworkParamFromCache(&applied);
    steps.push_back(std::string("proxy ") + applied.strProxyIP);
    steps.push_back("link " + login.strLoginAddrLink);
    done = true;
    return true;
  });
  const int64_t returnedMs = ProxyLookupMsSince(start);
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(done);
  EXPECT_LT(returnedMs, 50);

  // A task posted every 10 ms must run within 50 ms until the answer is in.
  platform::MainLoop& loop = platform::ProcessMainLoop();
  int64_t worstMs = 0;
  size_t probes = 0;
  while (!done && ProxyLookupMsSince(start) < 20000) {
    const LookupClock::time_point posted = LookupClock::now();
    bool ran = false;
    loop.Post([&] {
      ran = true;
      worstMs = std::max(worstMs, ProxyLookupMsSince(posted));
    });
    loop.PumpUntil([&] { return ran; }, 1000);
    ++probes;
    loop.PumpUntil([&] { return done; }, 10);
  }
  ASSERT_TRUE(done);
  EXPECT_GE(ProxyLookupMsSince(start), 4000);  // the name server did take its time
  EXPECT_GT(probes, 100u);
  EXPECT_LT(worstMs, 50);
  EXPECT_EQ(steps, (std::vector<std::string>{"proxy 10.20.30.42", "link TCP:10.1.2.3:1089;"}));
}

TEST(ProxyLookup, AFiveSecondNameServerLeavesTheMainLoopAnswering) {
  if (geteuid() != 0) GTEST_SKIP() << "namespaces and a name server on port 53 need root";
  if (getenv(kProxyLookupChildMark)) GTEST_SKIP() << "already the child";
  testsupport::TempDir dir;
  char exe[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const std::string resolv = dir / "resolv.conf";
  testsupport::WriteFile(resolv, "nameserver 127.0.0.1\noptions timeout:15 attempts:1\n");
  const std::string script =
      "set -e\n"
      "ip link set lo up\n"
      "mount --bind '" + resolv + "' /etc/resolv.conf\n"
      "dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --listen-address=127.0.0.1 --bind-interfaces --port=" +
      std::to_string(kSlowDnsmasqPort) + " --user=root --pid-file='" + (dir / "dnsmasq.pid") +
      "' --log-queries --log-facility='" + (dir / "dnsmasq.log") +
      "' --address=/proxy.corva.test/10.20.30.42\n"
      "set +e\n" + std::string(kProxyLookupChildMark) + "=1 '" + std::string(exe) +
      "' --gtest_filter='ProxyLookupInNamespace.*' > '" + (dir / "child.out") + "' 2>&1\n"
      "code=$?\n"
      "kill $(cat '" + (dir / "dnsmasq.pid") + "')\n"
      "exit $code\n";
  testsupport::ChildProcess child({"unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", script},
                                  dir / "unshare.out");
  ASSERT_TRUE(child.Started());
  const int code = child.Wait(120000);
  const std::string output = testsupport::ReadFile(dir / "child.out");
  EXPECT_EQ(code, 0) << testsupport::ReadFile(dir / "unshare.out") << output
                     << testsupport::ReadFile(dir / "dnsmasq.log");
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_NE(testsupport::ReadFile(dir / "dnsmasq.log").find("proxy.corva.test"), std::string::npos);
}

}  // namespace
}  // namespace containertest
