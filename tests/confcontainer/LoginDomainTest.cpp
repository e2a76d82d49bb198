// MakeLoginDomain against a real name server: the test starts itself again in a child
// with mount and network namespaces of its own (unshare), whose /etc/resolv.conf names
// a dnsmasq started there, and runs the resolving cases in that child.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TextLogRecorder.h"

namespace containertest {
namespace {

// One environment variable splits this binary into two roles. The root-only parent test writes a
// resolver file and a shell script, runs the script under unshare, then judges the child by its
// exit code, its captured output and the name server's log. The script sets the variable for the
// second run, so there the fixture's case executes and the parent test skips instead of launching
// again. In an ordinary run the fixture's case skips itself.
constexpr const char* kChildMark = "CORVA_LOGIN_DOMAIN_CHILD";

class LoginDomainInNamespace : public ContainerFixture {
 protected:
  void SetUp() override {
    if (!getenv(kChildMark)) GTEST_SKIP() << "runs only in the child that LoginDomain starts";
    ContainerFixture::SetUp();
    meetingcore::SetCoreLog(&m_log);
  }
  void TearDown() override {
    // googletest calls TearDown even after SetUp skipped, and then there is no container to take
    // down.
    if (!m_container) return;
    ContainerFixture::TearDown();
    // The recorder is a member of this fixture, so the core log must stop pointing at it before
    // the fixture is destroyed, yet only after the container's teardown, which may still log.
    meetingcore::SetCoreLog(nullptr);
  }
  void SetDefaultServers(const std::vector<std::string>& servers) {
    ClientConfig client;
    m_container->GetConfConfig()->GetClientConfig(&client);
    client.lsDefServer = servers;
    m_container->GetConfConfig()->SetClientConfig(client);
  }

  testsupport::TextLogRecorder m_log;
};

TEST_F(LoginDomainInNamespace, NamesResolveUnknownOnesAreSkippedAndNothingGivesFalse) {
  NetworkParam network;
  network.bSetServerPort = 1;
  network.dwServerPort = 2000;
  LoginParam login;
  // Results keep the list's order: the empty entry adds nothing, the numeric address passes
  // through unchanged, and the unknown name is logged once and skipped, so five entries give three
  // links.
  SetDefaultServers({"meet.corva.test", "", "unknown.corva.test", "10.9.8.7", "backup.corva.test"});
  EXPECT_TRUE(m_container->MakeLoginDomain(&login, network));
  EXPECT_EQ(login.strLoginAddrLink, "TCP:10.20.30.40:2000;TCP:10.9.8.7:2000;TCP:10.20.30.41:2000;");
  EXPECT_EQ(m_log.Count("DNSToIPString:strLastServerAddr error!:unknown.corva.test.\n"), 1u);

  SetDefaultServers({"unknown.corva.test"});
  login.strLoginAddrLink = "TCP:stale:1;";
  EXPECT_FALSE(m_container->MakeLoginDomain(&login, network));
  EXPECT_EQ(login.strLoginAddrLink, "");

  // A typed server: resolved alone; unresolved leaves the link as it was.
  login.bSetServerAddr = 1;
  // The default list still holds only the unknown name, so success here can come only from the
  // typed server.
  login.strLastServerAddr = "backup.corva.test";
  EXPECT_TRUE(m_container->MakeLoginDomain(&login, network));
  EXPECT_EQ(login.strLoginAddrLink, "TCP:10.20.30.41:2000;");
  login.strLastServerAddr = "unknown.corva.test";
  EXPECT_FALSE(m_container->MakeLoginDomain(&login, network));
  EXPECT_EQ(login.strLoginAddrLink, "TCP:10.20.30.41:2000;");
  // A semicolon ends an entry in the link, so a typed name containing one must fail rather than
  // add a second entry.
  login.strLastServerAddr = "meet.corva.test;TCP:6.6.6.6";
  EXPECT_FALSE(m_container->MakeLoginDomain(&login, network));
  login.strLastServerAddr = "";
  EXPECT_FALSE(m_container->MakeLoginDomain(&login, network));
}

TEST(LoginDomain, ResolvesThroughDnsmasqInNamespacesOfItsOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "namespaces and a name server on port 53 need root";
  if (getenv(kChildMark)) GTEST_SKIP() << "already the child";
  testsupport::TempDir dir;
  char exe[PATH_MAX] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  const std::string resolv = dir / "resolv.conf";
  testsupport::WriteFile(resolv, "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
  // A new network namespace starts with loopback down. Errors abort the script until dnsmasq runs;
  // after that a failing child must not, or its code would be lost and dnsmasq, which shares the
  // host's process namespace, would keep running.
  const std::string script =
      "set -e\n"
      "ip link set lo up\n"
      "mount --bind '" + resolv + "' /etc/resolv.conf\n"
      "dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --listen-address=127.0.0.1 --bind-interfaces --port=53 "
      "--user=root --pid-file='" + (dir / "dnsmasq.pid") + "' --log-queries --log-facility='" + (dir / "dnsmasq.log") +
      "' --address=/meet.corva.test/10.20.30.40 --address=/backup.corva.test/10.20.30.41\n"
      "set +e\n" + std::string(kChildMark) + "=1 '" + std::string(exe) +
      "' --gtest_filter='LoginDomainInNamespace.*' > '" + (dir / "child.out") + "' 2>&1\n"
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
  // A run whose only case was skipped also exits with 0 but reports 0 tests passed. A second case
  // in the fixture changes this count.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  // The name server saw the queries.
  EXPECT_NE(testsupport::ReadFile(dir / "dnsmasq.log").find("meet.corva.test"), std::string::npos);
}

}  // namespace
}  // namespace containertest
