#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gantrel/framework/addrconfig.h"
#include "tests/framework/FrameLogCapture.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"

namespace {

// A stand-alone address configuration, held through its own unknown.
struct AddrConfigHolder {
  AddrConfigHolder() : object(new CAddrConfig(nullptr, nullptr)) { object->NonDelegatingAddRef(); }
  ~AddrConfigHolder() { object->NonDelegatingRelease(); }
  IAddrConfig* addr() { return object; }
  IIPConfig* ip() { return object; }
  CAddrConfig* object;
};

std::string Render(IAddrConfig* config, bool withPorts, uint32_t capacity = 256) {
  std::vector<char> buffer(capacity + 1, '#');
  const HRESULT hr = withPorts ? config->GetIPList(buffer.data(), capacity)
                               : config->GetIPListWithoutPort(buffer.data(), capacity);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(buffer[capacity], '#') << "wrote past the capacity";
  return buffer.data();
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ';');) out.push_back(item);
  return out;
}

// A namespace whose only interface is loopback: the local list is empty there.
class AddrConfigInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ns.ok()) GTEST_SKIP() << "network namespaces need root";
  }
  void Inside(const std::function<void()>& fn) { ASSERT_TRUE(ns.RunInside(fn)); }
  testsupport::NetNamespace ns;
};

TEST_F(AddrConfigInNamespace, SettersFollowTheirModes) {
  struct Step {
    enum Kind { List, Addr } kind;
    const char* text;
    uint32_t port;
    uint32_t mode;
    HRESULT result;
    const char* withPorts;     // GetIPList afterwards
    const char* withoutPorts;  // GetIPListWithoutPort afterwards
  };
  const Step steps[] = {
      {Step::List, "10.0.0.1;10.0.0.2", 0, 1, S_OK, "10.0.0.1;10.0.0.2;", "10.0.0.1;10.0.0.2;"},
      {Step::List, "10.0.0.1;10.0.0.2", 0, 1, S_OK, "10.0.0.1;10.0.0.2;", "10.0.0.1;10.0.0.2;"},
      {Step::List, "10.0.0.1", 0, 2, S_OK, "10.0.0.2;", "10.0.0.2;"},
      {Step::List, ";;", 0, 1, E_INVALIDARG, "10.0.0.2;", "10.0.0.2;"},
      {Step::List, "localhost", 0, 1, E_INVALIDARG, "10.0.0.2;", "10.0.0.2;"},
      {Step::List, "bad;host.example;;nodot", 0, 1, S_OK, "10.0.0.2;host.example;", "10.0.0.2;host.example;"},
      {Step::List, "10.0.0.9", 0, 7, E_INVALIDARG, "10.0.0.2;host.example;", "10.0.0.2;host.example;"},
      {Step::Addr, "10.0.0.2", 8080, 1, S_OK, "10.0.0.2:8080;host.example;", "10.0.0.2;host.example;"},
      {Step::Addr, "10.0.0.3", 0, 1, S_OK, "10.0.0.2:8080;host.example;10.0.0.3;",
       "10.0.0.2;host.example;10.0.0.3;"},
      {Step::Addr, "10.0.0.2", 0, 2, S_OK, "host.example;10.0.0.3;", "host.example;10.0.0.3;"},
      {Step::Addr, "10.0.0.2", 0, 2, S_OK, "host.example;10.0.0.3;", "host.example;10.0.0.3;"},
      {Step::Addr, "nodot", 1, 1, E_INVALIDARG, "host.example;10.0.0.3;", "host.example;10.0.0.3;"},
      {Step::Addr, "", 1, 1, E_INVALIDARG, "host.example;10.0.0.3;", "host.example;10.0.0.3;"},
      {Step::Addr, "10.0.0.4", 1, 7, E_INVALIDARG, "host.example;10.0.0.3;", "host.example;10.0.0.3;"},
      {Step::Addr, "10.0.0.5", 99, 3, S_OK, "10.0.0.5:99;", "10.0.0.5;"},
      // Replacing keeps repeats; adding skips pieces already present, also within one call.
      {Step::List, "1.1.1.1;1.1.1.1", 0, 3, S_OK, "1.1.1.1;1.1.1.1;", "1.1.1.1;1.1.1.1;"},
      {Step::List, "2.2.2.2;2.2.2.2;1.1.1.1", 0, 1, S_OK, "1.1.1.1;1.1.1.1;2.2.2.2;", "1.1.1.1;1.1.1.1;2.2.2.2;"},
      // Removal erases the first entry of that text only.
      {Step::List, "1.1.1.1", 0, 2, S_OK, "1.1.1.1;2.2.2.2;", "1.1.1.1;2.2.2.2;"},
  };
  Inside([&] {
    AddrConfigHolder h;
    for (const Step& s : steps) {
      const HRESULT hr = s.kind == Step::List ? h.ip()->SetIPList(s.text, s.mode)
                                              : h.addr()->SetAddr(s.text, s.port, s.mode);
      EXPECT_EQ(hr, s.result) << s.text << " mode " << s.mode;
      EXPECT_EQ(Render(h.addr(), true), s.withPorts) << s.text;
      EXPECT_EQ(Render(h.addr(), false), s.withoutPorts) << s.text;
    }
    EXPECT_EQ(h.ip()->SetIPList(nullptr, 1), E_POINTER);
    EXPECT_EQ(h.addr()->SetAddr(nullptr, 0, 1), E_POINTER);
    EXPECT_EQ(h.addr()->GetIPList(nullptr, 10), E_POINTER);
    char one[1] = {'#'};
    EXPECT_EQ(h.addr()->GetIPList(one, 0), E_INVALIDARG);
    EXPECT_EQ(one[0], '#');
  });
}

TEST_F(AddrConfigInNamespace, RendersLocalFirstAndSkipsEntriesThatDoNotFit) {
  ASSERT_TRUE(ns.Ip("link add va0 type veth peer name vb0"));
  ASSERT_TRUE(ns.Ip("addr add 10.1.1.1/24 dev va0"));
  ASSERT_TRUE(ns.Ip("addr add 192.168.1.5/24 dev va0"));  // listed after 10.1.1.1
  ASSERT_TRUE(ns.Ip("addr add 255.255.255.255/32 dev va0"));
  Inside([&] {
    frametest::FrameLogCapture log;
    AddrConfigHolder h;
    ASSERT_TRUE(h.object->InitIPList());
    const std::vector<std::string> lines = log.Texts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "CAddrConfig::InitIPList,intrface count = 4.\n");
    EXPECT_EQ(log.Lines().front().file, "addrconfig.cpp");

    struct {
      uint32_t capacity;
      const char* text;
    } cases[] = {
        {256, "192.168.1.5;10.1.1.1;"},
        {12, "10.1.1.1;"},  // the 11-character entry needs 11 + 1 < 12 and is skipped
        {13, "192.168.1.5;"},
        {9, ""},
        {1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Render(h.addr(), true, c.capacity), c.text) << c.capacity;

    ASSERT_EQ(h.addr()->SetAddr("a.b", 443, 1), S_OK);
    EXPECT_EQ(Render(h.addr(), true), "192.168.1.5;10.1.1.1;a.b:443;");
    // After the first entry 5 bytes are left: too few for the second, enough for "a.b;".
    EXPECT_EQ(Render(h.addr(), false, 17), "192.168.1.5;a.b;");
    EXPECT_EQ(Render(h.addr(), true, 17), "192.168.1.5;");
  });
}

TEST_F(AddrConfigInNamespace, ListsMoreAddressesThanAFixedInterfaceBufferHolds) {
  // 20 veth pairs, 40 addresses: far more records than a 1,024-byte SIOCGIFCONF buffer.
  testsupport::TempDir dir;
  std::string batch;
  std::set<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    const std::string a = "va" + std::to_string(i), b = "vb" + std::to_string(i);
    batch += "link add " + a + " type veth peer name " + b + "\n";
    const std::string ipA = "10.88." + std::to_string(i) + ".1", ipB = "10.89." + std::to_string(i) + ".1";
    batch += "addr add " + ipA + "/24 dev " + a + "\n";
    batch += "addr add " + ipB + "/24 dev " + b + "\n";
    expected.insert(ipA);
    expected.insert(ipB);
  }
  testsupport::WriteFile(dir / "batch", batch);
  ASSERT_TRUE(ns.Ip("-batch " + dir / "batch"));

  Inside([&] {
    AddrConfigHolder h;
    const std::string text = Render(h.addr(), true, 4096);
    const std::vector<std::string> items = Split(text);
    EXPECT_EQ(items.size(), 40u) << text;
    EXPECT_EQ(std::set<std::string>(items.begin(), items.end()), expected);
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos);
  });
}

}  // namespace
