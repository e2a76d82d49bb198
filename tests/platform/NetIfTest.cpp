/*
 * Checks how interfaces are classified and listed. The kind is read from a made-up sysfs tree, so
 * no real hardware matters, while the addresses come from a network namespace with known links,
 * which needs root.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/net_if.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

namespace {

TEST(NetIf, KindComesFromSysfs) {
  testsupport::TempDir root;
  testsupport::Shell("mkdir -p " + root.path() + "/class/net/wlan0/wireless " + root.path() +
                     "/class/net/eth0 " + root.path() + "/class/net/tun0");
  // wlan0 gets a wireless folder and no type file, so the folder alone must mark it as WiFi; eth0
  // and tun0 differ only in their type number.
  testsupport::WriteFile(root.path() + "/class/net/eth0/type", "1\n");
  testsupport::WriteFile(root.path() + "/class/net/tun0/type", "65534\n");
  platform::SetSysfsRootForTest(root.path());
  struct Case {
    const char* name;
    platform::LinkKind kind;
  } cases[] = {{"wlan0", platform::LinkKind::WiFi},
               {"eth0", platform::LinkKind::Ethernet},
               {"tun0", platform::LinkKind::Other},
               {"missing", platform::LinkKind::Other},
               {"../../etc", platform::LinkKind::Other}};
  for (const Case& c : cases) EXPECT_EQ(platform::InterfaceKind(c.name), c.kind) << c.name;
  // The loop above uses EXPECT, so a failed case still reaches this line and the made-up root does
  // not stay set for later tests.
  platform::SetSysfsRootForTest("");
}

TEST(NetIf, ListsAddressesOfANamespace) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces need root";
  ASSERT_TRUE(ns.Ip("link add va0 type veth peer name vb0"));
  ASSERT_TRUE(ns.Ip("addr add 10.77.0.1/24 dev va0"));
  ASSERT_TRUE(ns.Ip("addr add 10.77.1.1/24 dev vb0"));
  std::vector<platform::NetInterface> list;
  ASSERT_TRUE(ns.RunInside([&] { list = platform::ListIPv4Interfaces(); }));
  auto has = [&](const char* ip, const char* name) {
    return std::any_of(list.begin(), list.end(), [&](const platform::NetInterface& n) {
      return n.ipv4 == inet_addr(ip) && n.name == name;
    });
  };
  EXPECT_TRUE(has("127.0.0.1", "lo"));
  EXPECT_TRUE(has("10.77.0.1", "va0"));
  EXPECT_TRUE(has("10.77.1.1", "vb0"));
  // Loopback and the two veth ends; the exact count also shows that no interface of the host
  // slipped in.
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
