// kqcore adapters inside a network namespace with two veth pairs made by the test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Builds a small network in a namespace of its own with the ip tool, runs the adapters command
// inside it and compares the complete output. Commands go through a helper that collects both
// output streams and records a test failure when the exit status is not zero.
std::string RunShell(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char chunk[512];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << out;
  return out;
}

class KqcoreAdapters : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    // The process id in the name keeps test runs that overlap from using the same namespace.
    m_ns = "kqad" + std::to_string(getpid());
    RunShell("ip netns add " + m_ns);
    const std::string ip = "ip -n " + m_ns + " ";
    RunShell(ip + "link add vz1 type veth peer name vz1p");
    RunShell(ip + "link add va2 type veth peer name va2p");
    RunShell(ip + "addr add 10.77.0.1/24 dev vz1");
    // A second address on the same adapter; the expected output has this one and not 10.77.0.1.
    RunShell(ip + "addr add 10.77.0.9/24 dev vz1");
    RunShell(ip + "addr add 10.78.0.2/24 dev va2");
    RunShell(ip + "link set vz1 up");
    RunShell(ip + "link set va2 up");
  }
  void TearDown() override {
    // TearDown also runs after a skip, when the name is still empty and there is nothing to
    // delete. Deleting the namespace takes its veth devices with it.
    if (!m_ns.empty()) RunShell("ip netns del " + m_ns);
  }
  std::string m_ns;
};

// The adapter lines follow the system's order, in which a pair's peer comes first, while the
// address lines follow the arguments. An unknown adapter and one without an address both give an
// empty value. The timeout ends a command that hangs, which then fails by its exit status.
TEST_F(KqcoreAdapters, DescriptionsInSystemOrderAndEachAdaptersLastAddress) {
  const std::string out =
      RunShell("ip netns exec " + m_ns + " timeout 20 " + KQCORE_PATH + " adapters vz1 va2 nosuch vz1p");
  EXPECT_EQ(out,
            "adapter vz1p\nadapter vz1\nadapter va2p\nadapter va2\n"
            "address vz1=10.77.0.9\naddress va2=10.78.0.2\naddress nosuch=\naddress vz1p=\n");
}

}  // namespace
