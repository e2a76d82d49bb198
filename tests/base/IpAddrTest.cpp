/*
 * Tests IPv4 text conversion, host lookup, non-blocking mode, and the listing and classing of
 * local addresses. Tests that depend on the machine's network run inside a private network
 * namespace with known interfaces, and are skipped where one can't be made. The kind of an
 * interface is read from a sysfs tree, which the tests replace with a temporary directory; that
 * setting is shared by the process, so each such test sets it again at its end.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "base/ipaddr.h"
#include "platform/net_if.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

using namespace WBASELIB;

namespace {

TEST(IpAddr, FormatsFirstOctetFirst) {
  const uint8_t bytes[4] = {10, 0, 0, 1};
  uint32_t address;
  // The address is kept in network order, first octet at the lowest memory address. Copying bytes
  // builds it the same way on any machine, which a numeric constant would not.
  std::memcpy(&address, bytes, 4);
  char text[kIpTextSize];
  IPv4ToString(address, text);
  EXPECT_STREQ(text, "10.0.0.1");
  IPv4ToString(0xFFFFFFFFu, text);
  EXPECT_STREQ(text, "255.255.255.255");
}

TEST(IpAddr, ReadsAddressTextUpToALineFeed) {
  const std::string longText = std::string(70, ' ') + "1.2.3.4";
  struct {
    const char* text;
    const char* address;  // null: 0
  } cases[] = {
      {"192.168.1.5", "192.168.1.5"},
      {"192.168.1.5\nnext line", "192.168.1.5"},
      {"10.0.0.1\r\n", "10.0.0.1"},
      {"garbage", nullptr},
      {"", nullptr},
      {longText.c_str(), nullptr},  // the address lies past the 64 characters read
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IpTextToAddress(c.text), c.address ? inet_addr(c.address) : 0u) << c.text;
  }
  EXPECT_EQ(IpTextToAddress(nullptr), 0u);
}

TEST(IpAddr, ResolvesNamesAndCopiesDottedText) {
  // The four extra bytes are a guard zone behind the size the function may fill.
  char out[kIpTextSize + 4];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(ResolveHostToIpString("10.1.2.3", out), 1);
  EXPECT_STREQ(out, "10.1.2.3");
  EXPECT_EQ(ResolveHostToIpString("localhost", out), 1);
  EXPECT_STREQ(out, "127.0.0.1");
  // This address has the same bits as the error value of inet_addr, so it must not be mistaken for
  // a failed parse.
  EXPECT_EQ(ResolveHostToIpString("255.255.255.255", out), 1);
  EXPECT_STREQ(out, "255.255.255.255");
  // A text the C parser would take as an address, but longer than the buffer.
  const std::string sloppy = "127.1 " + std::string(100, 'x');
  std::memset(out, '#', sizeof out);
  // The result is ignored on purpose, as it doesn't matter here; only the guard bytes behind the
  // buffer count.
  ResolveHostToIpString(sloppy.c_str(), out);
  EXPECT_EQ(std::string(out + kIpTextSize, 4), "####");
  EXPECT_EQ(ResolveHostToIpString(nullptr, out), 0);
  EXPECT_EQ(ResolveHostToIpString("localhost", nullptr), 0);
}

TEST(IpAddr, UnresolvableNameGivesZeroAndAnEmptyBuffer) {
  testsupport::NetNamespace ns;  // no route to any resolver: fails at once
  if (!ns.ok()) GTEST_SKIP() << "network namespaces need root";
  // Both outputs start with values the call must replace, so an untouched result or buffer would
  // fail the checks.
  int result = -1;
  char out[kIpTextSize] = "stale";
  ASSERT_TRUE(ns.RunInside([&] { result = ResolveHostToIpString("corva-no-such-host.invalid", out); }));
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(out, "");
}

TEST(IpAddr, SwitchesNonBlockingMode) {
  // A pipe is enough here, because the mode is a flag of the descriptor and no traffic is needed.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(SetSocketNonBlocking(fds[0], true), 1);
  EXPECT_NE(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(SetSocketNonBlocking(fds[0], false), 1);
  EXPECT_EQ(fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(SetSocketNonBlocking(-1, true), 0);
  EXPECT_EQ(SetSocketNonBlocking(fds[0], true), 0);  // closed
}

// A namespace with lo (127.0.0.1), va0 (10.77.0.1 and the broadcast address) and
// vb0 (10.77.1.1).
class LocalAddresses : public testing::Test {
 protected:
  // A skip raised in SetUp also keeps the test body from running. Each test gets a new fixture
  // object and with it a fresh namespace, so adding the links again does not clash.
  void SetUp() override {
    if (!ns.ok()) GTEST_SKIP() << "network namespaces need root";
    ASSERT_TRUE(ns.Ip("link add va0 type veth peer name vb0"));
    ASSERT_TRUE(ns.Ip("addr add 10.77.0.1/24 dev va0"));
    ASSERT_TRUE(ns.Ip("addr add 255.255.255.255/32 dev va0"));
    ASSERT_TRUE(ns.Ip("addr add 10.77.1.1/24 dev vb0"));
  }
  testsupport::NetNamespace ns;
};

TEST_F(LocalAddresses, ListsWithinCapacityAndLoopbackOnlyWhenAsked) {
  // The broadcast address given to va0 is left out: it must not be listed, so even a capacity of 8
  // yields 3.
  const std::set<std::string> all = {"127.0.0.1", "10.77.0.1", "10.77.1.1"};
  struct {
    uint32_t capacity;
    bool loopback;
    uint32_t count;
  } cases[] = {{8, true, 3}, {8, false, 2}, {3, true, 3}, {2, true, 2}, {1, false, 1}, {1, true, 1}};
  for (const auto& c : cases) {
    char list[8][kIpTextSize] = {};
    // The count works both ways: the capacity goes in and the number of entries written comes out.
    uint32_t count = c.capacity;
    bool ok = false;
    ASSERT_TRUE(ns.RunInside([&] { ok = GetLocalIpList(list, &count, c.loopback); }));
    ASSERT_TRUE(ok);
    EXPECT_EQ(count, c.count) << c.capacity << " " << c.loopback;
    std::set<std::string> seen;
    for (uint32_t i = 0; i < count; ++i) {
      EXPECT_TRUE(all.count(list[i])) << list[i];
      if (!c.loopback) {
        EXPECT_STRNE(list[i], "127.0.0.1");
      }
      seen.insert(list[i]);
    }
    EXPECT_EQ(seen.size(), count);  // each address once
    // The list starts zero-filled, so the first row past the capacity must still be empty. With a
    // capacity of 8 there is no such row, and the last one is checked instead, since at most three
    // are filled.
    EXPECT_STREQ(list[c.capacity < 8 ? c.capacity : 7], "");  // nothing past the capacity
  }
}

TEST_F(LocalAddresses, RefusesNoRoom) {
  char list[1][kIpTextSize];
  uint32_t count = 0;
  EXPECT_FALSE(GetLocalIpList(list, &count, true));
  count = 1;
  EXPECT_FALSE(GetLocalIpList(nullptr, &count, true));
  EXPECT_FALSE(GetLocalIpList(list, nullptr, true));
}

TEST_F(LocalAddresses, NetworkTypeFollowsTheInterfaceKind) {
  testsupport::TempDir sysfs;
  // A wireless folder makes va0 type 2, and a type file reading 1 makes vb0 type 1. Any other
  // number there gives 0, as for lo, and so does an address that no interface holds.
  testsupport::Shell("mkdir -p " + sysfs.path() + "/class/net/va0/wireless " + sysfs.path() + "/class/net/vb0 " +
                     sysfs.path() + "/class/net/lo");
  testsupport::WriteFile(sysfs / "class/net/vb0/type", "1\n");
  testsupport::WriteFile(sysfs / "class/net/lo/type", "772\n");
  platform::SetSysfsRootForTest(sysfs.path());
  struct {
    const char* address;
    uint32_t type;
  } cases[] = {{"10.77.0.1", 2}, {"10.77.1.1", 1}, {"127.0.0.1", 0}, {"10.9.9.9", 0}};
  for (const auto& c : cases) {
    uint32_t type = 99;
    ASSERT_TRUE(ns.RunInside([&] { type = GetIpNetworkType(inet_addr(c.address)); }));
    EXPECT_EQ(type, c.type) << c.address;
  }
  platform::SetSysfsRootForTest("");
}

// Needs no namespace, because it only uses the machine's own lo with a replaced sysfs tree. Files
// are added between calls, so each call must read the tree afresh.
TEST(IpAddr, LoopbackNetworkTypeFromAFakeSysfs) {
  testsupport::TempDir sysfs;
  testsupport::Shell("mkdir -p " + sysfs.path() + "/class/net/lo");
  platform::SetSysfsRootForTest(sysfs.path());
  EXPECT_EQ(GetIpNetworkType(inet_addr("127.0.0.1")), 0u);
  testsupport::WriteFile(sysfs / "class/net/lo/type", "1\n");
  EXPECT_EQ(GetIpNetworkType(inet_addr("127.0.0.1")), 1u);
  testsupport::Shell("mkdir -p " + sysfs.path() + "/class/net/lo/phy80211");
  // The type file still reads 1 at this point, so the wireless marker takes precedence over it.
  EXPECT_EQ(GetIpNetworkType(inet_addr("127.0.0.1")), 2u);
  platform::SetSysfsRootForTest("");
}

}  // namespace
