// The device information: SysInfo over a fixture tree and over this machine (against
// lscpu, /proc/meminfo, hostname and sysfs), the description DockAnalysisSystem builds
// and how it hands it to the analytics agent, and the agent stand-in's posts reaching a
// FakeHttpServer collector in order, over plain HTTP only on this machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/charset.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempDir.h"
#include "tests/winclient_base/BuildKey.h"
#include "tools/kqcore/writer/ConfigWriter.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/shell/DockAnalysisSystem.h"
#include "windows/client/shell/SysInfo.h"
#include "windows/client/standins/umsagent/UMSAgent.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellOutput;
using testsupport::WriteFile;

// Checks what SysInfo reads from a machine's files and follows that description through
// DockAnalysisSystem into the agent's posts. MachineTree writes a fixed tree, the AnalyticsAgent
// fixture points the dock's system root at it and both agent addresses at a local collector, and
// Bodies reads back what arrived. The dock, the agent and the application's config are shared by
// the whole process, so tests must put back what they change. The last test sets its own addresses
// and counts connections to see where a post may go.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}


// A machine as its files describe it: two display adapters, two sound cards.
class MachineTree {
 public:
  // Some entries are there to be passed over: the connector card0-HDMI-A-1 has no vendor or device
  // file, and controlC0 is not a card. The second processor block raises the count to 2 while the
  // name is still reported once.
  MachineTree() {
    Put("sys/class/dmi/id/board_vendor", "Board Maker Inc.\n");
    Put("sys/class/dmi/id/board_name", "B-42\n");
    Put("proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU @ 3.00GHz\n\nprocessor\t: 1\nmodel name\t: Test CPU @ 3.00GHz\n");
    Put("proc/meminfo", "MemTotal:       16314204 kB\nMemFree:  100 kB\nMemAvailable:    8157102 kB\n");
    Put("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    Put("proc/sys/kernel/hostname", "terminal-7\n");
    Put("sys/class/drm/card0/device/vendor", "0x8086\n");
    Put("sys/class/drm/card0/device/device", "0x46a6\n");
    Put("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    Put("sys/class/drm/card1/device/vendor", "0x10de\n");
    Put("sys/class/drm/card1/device/device", "0x2484\n");
    // Written ahead of card0, so the order of creation differs from the expected result, which
    // begins with card0's "PCH".
    Put("sys/class/sound/card10/id", "USB\n");
    Put("sys/class/sound/card0/id", "PCH\n");
    Put("sys/class/sound/controlC0/x", "");
  }
  std::string root() const { return m_dir.path(); }

 private:
  void Put(const std::string& path, const std::string& text) {
    // The parent folders come first, because the paths lie several levels below a temporary
    // directory that starts without them.
    fs::create_directories(fs::path(m_dir / path).parent_path());
    WriteFile(m_dir / path, text);
  }
  testsupport::TempDir m_dir;
};

TEST(SysInfo, ReadsTheMachineFromItsFiles) {
  MachineTree tree;
  const SysInfo info(tree.root());
  EXPECT_EQ(info.BoardVendor(), "Board Maker Inc.");
  EXPECT_EQ(info.BoardProduct(), "B-42");
  EXPECT_EQ(info.ProcessorName(), "Test CPU @ 3.00GHz");
  EXPECT_EQ(info.ProcessorCount(), 2);
  // Kilobytes are divided by 1024 and rounded down: 16314204 / 1024 is 15931.8, giving 15931, and
  // 8157102 / 1024 is 7965.9, giving 7965.
  EXPECT_EQ(info.MemoryTotalMiB(), 15931u);
  EXPECT_EQ(info.MemoryAvailableMiB(), 7965u);
  EXPECT_EQ(info.OsName(), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(info.HostName(), "terminal-7");
  EXPECT_EQ(info.SoundCards(), (std::vector<std::string>{"PCH", "USB"})) << "card order, not name order";
  // The "0x" prefix and the newline of each id file are dropped, and the two ids are joined by a
  // colon: 0x8086 and 0x46a6 under card0 become "card0 8086:46a6".
  EXPECT_EQ(info.DisplayAdapters(), (std::vector<std::string>{"card0 8086:46a6", "card1 10de:2484"}));

  // A root that does not exist is no error: numbers read as 0, texts as empty and lists as empty.
  const SysInfo empty(tree.root() + "/nothing");
  EXPECT_EQ(empty.MemoryTotalMiB(), 0u);
  EXPECT_TRUE(empty.SoundCards().empty());
  EXPECT_EQ(empty.HostName(), "");
}

TEST(SysInfo, AgreesWithThisMachinesTools) {
  const SysInfo info;
  // LC_ALL=C keeps the "Model name" label in English so that sed can match it. Where lscpu prints
  // no such line the text is empty and the comparison is skipped.
  const std::string lscpu = Trim(ShellOutput("LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -1"));
  if (!lscpu.empty()) {
    EXPECT_EQ(info.ProcessorName(), lscpu);
  }
  const std::string kb = Trim(ShellOutput("sed -n 's/^MemTotal: *\\([0-9]*\\) kB/\\1/p' /proc/meminfo"));
  // The integer division must round down just as SysInfo does, or the two would differ by one on
  // most memory sizes.
  EXPECT_EQ(info.MemoryTotalMiB(), std::stoull(kb) / 1024);
  EXPECT_EQ(info.HostName(), Trim(ShellOutput("hostname")));
  EXPECT_EQ(info.BoardVendor(), Trim(ShellOutput("cat /sys/class/dmi/id/board_vendor 2>/dev/null")));
  // grep -c prints 0 when nothing matches, so stoi gets a number even on a machine without sound
  // cards. The anchored pattern leaves out names such as controlC0.
  EXPECT_EQ(int(info.SoundCards().size()), std::stoi(ShellOutput("ls /sys/class/sound 2>/dev/null | grep -c '^card[0-9]*$'")));
}

// The agent's posts, read back from a collector of the test's own.
class AnalyticsAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The collector has to be up before the configuration is written, because its address goes
    // into the file.
    ASSERT_TRUE(m_collector.Listening());
    m_collector.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return testsupport::HttpScriptedReply{}; });
    const std::string product = "<?xml version=\"1.0\"?><root><ProductID>P-9</ProductID><Version>4.5.6.7</Version></root>";
    ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "config.data", product));
    // The two AppKey elements differ only in their key attribute; the last argument of Init
    // decides which one is read.
    const std::string analytics = "<?xml version=\"1.0\"?><root><AppKey key=\"public\">pub-key</AppKey>"
                                  "<AppKey key=\"private\">priv-key</AppKey><CollectHome>" +
                                  m_collector.Url("/collect") + "</CollectHome><ConfigHome>" +
                                  m_collector.Url("/config") + "</ConfigHome></root>";
    ASSERT_TRUE(kqcore::WriteConfigFile(winclienttest::BuildKey(), m_dir / "meetingMgrCfg.data", analytics));
    DockAnalysisSystem::Instance().SetSystemRoot(m_tree.root());
  }
  // Runs before the members are destroyed, so the agent is released while its collector still
  // exists, and the dock's root leaves the tree before that tree is deleted.
  void TearDown() override {
    UMSAgent::Release();
    DockAnalysisSystem::Instance().SetSystemRoot("/");
  }
  std::wstring Path(const char* name) { return WBASELIB::Utf8ToWideString(m_dir / name); }
  // Keeps only posts to /collect, in the order the collector lists them, so a request to /config
  // never changes the counts.
  std::vector<std::string> Bodies() {
    std::vector<std::string> bodies;
    for (const auto& request : m_collector.Requests())
      if (request.path == "/collect") bodies.push_back(request.body);
    return bodies;
  }

  testsupport::TempDir m_dir;
  MachineTree m_tree;
  testsupport::FakeHttpServer m_collector;
};

TEST_F(AnalyticsAgent, PublicAndPrivateServicesReadTheirOwnKeys) {
  DockAnalysisSystem& dock = DockAnalysisSystem::Instance();
  ASSERT_TRUE(dock.Init(Path("config.data"), Path("meetingMgrCfg.data"), true));
  EXPECT_EQ(dock.AppKey(), "pub-key");
  EXPECT_EQ(dock.Version(), "4.5.6.7");
  // Init runs again on the same instance without a release in between, and the new key replaces
  // the old one.
  ASSERT_TRUE(dock.Init(Path("config.data"), Path("meetingMgrCfg.data"), false));
  EXPECT_EQ(dock.AppKey(), "priv-key");
  // Missing files: the defaults, and the agent still starts on the default key.
  EXPECT_TRUE(dock.Init(Path("none.data"), Path("none.data"), false));
  // The default is "0" and not an empty text, which matters because OnAppStart refuses an empty
  // application key.
  EXPECT_EQ(dock.AppKey(), "0");
  EXPECT_EQ(dock.Version(), "0.0.0.0");
}

TEST_F(AnalyticsAgent, TheLaunchReportPostsTheEventTheClientDataAndTheEnablingInOrder) {
  DockAnalysisSystem& dock = DockAnalysisSystem::Instance();
  ASSERT_TRUE(dock.Init(Path("config.data"), Path("meetingMgrCfg.data"), true));
  ASSERT_TRUE(dock.PostLaunch());
  // Read without waiting: the three posts must have arrived by the time PostLaunch returns.
  const std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_NE(bodies[0].find("\"type\":\"event\""), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("\"event\":\"launch_Windows\""), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("\"appkey\":\"pub-key\",\"productid\":\"P-9\",\"version\":\"4.5.6.7\""), std::string::npos);
  EXPECT_NE(bodies[1].find("\"type\":\"clientdata\""), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[2].find("\"type\":\"enable\""), std::string::npos) << bodies[2];
  EXPECT_NE(bodies[2].find("\"enabled\":true"), std::string::npos) << bodies[2];

  // PostLaunch also leaves the description in the application's config, where these checks find it
  // as wide text.
  const meetingcore::AppDeviceInfo stored = *meetingcore::KQApplication::GetInstance()->Config().GetDeviceInfoRef();
  EXPECT_EQ(stored.deviceName, L"terminal-7");
  EXPECT_EQ(stored.gpuModel, L"card0 8086:46a6,card1 10de:2484") << "two adapters joined by \",\"";
  EXPECT_EQ(stored.videoCardModel, stored.gpuModel);
  EXPECT_EQ(stored.manufacturer, L"Board Maker Inc.");
  EXPECT_EQ(stored.memoryModel, L"15931");
  EXPECT_EQ(stored.os, L"Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(stored.cpuModel, L"Test CPU @ 3.00GHz");
  EXPECT_EQ(stored.soundCardModel, L"PCH,USB");
  // Only the shape is checked: eight dots mean nine dot-separated parts.
  EXPECT_EQ(std::count(stored.osVersion.begin(), stored.osVersion.end(), L'.'), 8);
}

TEST_F(AnalyticsAgent, DeviceDataSendsEmptyTextsAsNullButTheDeviceIdAsText) {
  meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
  const meetingcore::ProductInfo saved = *config.GetProductInfoRef();
  meetingcore::ProductInfo product = saved;
  product.strDeviceID.clear();
  config.SetProductInfo(product);
  DockAnalysisSystem& dock = DockAnalysisSystem::Instance();
  const bool started = dock.Init(Path("config.data"), Path("meetingMgrCfg.data"), true);
  // Restored before the assertion, since a failed ASSERT_TRUE returns at once and would leave the
  // later tests without a device id. The post below still expects an empty id, so Init must
  // already have taken it.
  config.SetProductInfo(saved);
  ASSERT_TRUE(started);
  // Fills the description without posting anything, which is why a single body is expected below.
  dock.GetNormalInfo();
  dock.PostDeviceData(7);
  const std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  // Agent order: 0, 2, 3, 11, 4, 1, 5, 6, 7, 8, 9, 10, 12, 13; 3 and 1 are never filled.
  const std::string& body = bodies[0];
  // The pattern ends on an opening quote: the second text, index 2, must be present, whatever it
  // says.
  EXPECT_NE(body.find("\"deviceid\":\"\",\"devicetype\":7,\"texts\":[\"terminal-7\",\""), std::string::npos) << body;
  EXPECT_NE(body.find("\",null,"), std::string::npos) << "index 3 is empty: null" << body;
  // In agent order this run is index 4, the processor name, then index 1 as null, then indices 5
  // to 10.
  EXPECT_NE(body.find(",\"Test CPU @ 3.00GHz\",null,\"card0 8086:46a6,card1 10de:2484\",\"Board Maker Inc.\",\"15931\","
                      "\"Debian GNU/Linux 12 (bookworm)\",\"PCH,USB\",\"card0 8086:46a6,card1 10de:2484\""),
            std::string::npos)
      << body;
}

TEST_F(AnalyticsAgent, NothingIsPostedWithoutACollectHomeAndTheLinkTestAsksTheConfigHome) {
  ASSERT_TRUE(UMSAgent::OnAppStart("d", "k", "p", "v", nullptr));
  // The first address is the collect home and the second the config home. With the first empty,
  // the event and the enabling below are dropped without an error.
  UMSAgent::SetHomePageUrl("", m_collector.Url("/config").c_str(), "");
  UMSAgent::OnPostEvent("launch_Windows");
  UMSAgent::Enable(true);
  EXPECT_TRUE(Bodies().empty());
  EXPECT_TRUE(UMSAgent::TestConfigCenterLink());
  UMSAgent::SetHomePageUrl("", "", "");
  EXPECT_FALSE(UMSAgent::TestConfigCenterLink());
  EXPECT_FALSE(UMSAgent::OnAppStart("d", "", "p", "v", nullptr)) << "no application key";
}

}  // namespace

namespace {

// The launch report on the shell's worker and a device-data request from the notice
// thread overlap; the description is read and written under one lock (ThreadSanitizer
// sees the race without it).
TEST_F(AnalyticsAgent, LaunchReportAndDeviceDataMayOverlap) {
  DockAnalysisSystem& dock = DockAnalysisSystem::Instance();
  ASSERT_TRUE(dock.Init(Path("config.data"), Path("meetingMgrCfg.data"), true));
  std::thread launch([&] { dock.PostLaunch(); });
  for (int i = 0; i < 3; ++i) dock.PostDeviceData(uint32_t(i));
  launch.join();
  // Three posts from PostLaunch and three from the loop make six. Their order is left open, as the
  // two threads may interleave.
  EXPECT_EQ(Bodies().size(), 6u);
}

}  // namespace

namespace {

// A TCP port on an address of the test's own namespace that counts the connections made
// to it and closes each at once (a TLS client gives up at the close).
class CountingPort {
 public:
  // The port is left at 0 so that the system picks a free one, and getsockname reads it back. If a
  // step fails, Port() stays 0 and no thread starts, so callers check Port() first.
  explicit CountingPort(const char* address) {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, address, &addr.sin_addr);
    socklen_t length = sizeof addr;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] {
      for (int client; (client = accept(m_fd, nullptr, nullptr)) >= 0;) {
        // Counted before the close, so a client that has seen its connection end finds it already
        // in the count.
        ++m_connections;
        close(client);
      }
    });
  }
  ~CountingPort() {
    shutdown(m_fd, SHUT_RDWR);  // ends the blocked accept
    // The thread is joined before the descriptor is closed; otherwise accept could run on a number
    // that has since been given to another file.
    if (m_acceptor.joinable()) m_acceptor.join();
    if (m_fd >= 0) close(m_fd);
  }
  uint16_t Port() const { return m_port; }
  int Connections() const { return m_connections.load(); }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<int> m_connections{0};
  std::thread m_acceptor;
};

// Every post carries the application key: it goes over HTTPS, or over plain HTTP to this
// machine only. 192.0.2.1 stands for another machine, inside a namespace of the test's
// own; a post returns only after its connection ended, so the count is complete then.
TEST(AnalyticsAgentTransport, TheKeyTravelsOverPlainHttpToThisMachineOnly) {
  testsupport::NetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << "network namespaces cannot be made here";
  ASSERT_TRUE(ns.Ip("link set lo up"));
  ASSERT_TRUE(ns.Ip("addr add 192.0.2.1/32 dev lo"));
  ASSERT_TRUE(ns.RunInside([] {
    // Both listeners are created inside the lambda, because a socket belongs to the namespace it
    // was opened in.
    CountingPort remote("192.0.2.1");
    ASSERT_NE(remote.Port(), 0);
    testsupport::FakeHttpServer local;
    ASSERT_TRUE(local.Listening());
    local.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return testsupport::HttpScriptedReply{}; });
    const std::string port = std::to_string(remote.Port());
    const struct {
      std::string url;
      int remoteConnections;
      size_t localRequests;
    } cases[] = {
        {"http://192.0.2.1:" + port + "/collect", 0, 0},
        {"HTTP://localhost@192.0.2.1:" + port + "/collect", 0, 0},
        {"http://127.0.0.1:" + port + "@192.0.2.1:" + port + "/collect", 0, 0},
        {"https://192.0.2.1:" + port + "/collect", 1, 0},
        {"http://[::ffff:192.0.2.1]:" + port + "/collect", 0, 0},
        {"192.0.2.1:" + port + "/collect", 0, 0},
        {local.Url("/collect"), 0, 1},
        // Odd forms of this machine's own address still reach it.
        {"HTTP://" + local.Url("/collect").substr(7), 0, 1},
        {"http://user:pw@" + local.Url("/collect").substr(7), 0, 1},
        {"http://evil.example\\@" + local.Url("/collect").substr(7), 0, 1},
        // No scheme: not sent at all.
        {local.Url("/collect").substr(7), 0, 0},
    };
    for (const auto& c : cases) {
      // Both counts run on across the cases, so each case is judged by the difference.
      const int connectionsBefore = remote.Connections();
      const size_t requestsBefore = local.Requests().size();
      ASSERT_TRUE(UMSAgent::OnAppStart("d", "key-1", "p", "v", nullptr));
      UMSAgent::SetHomePageUrl(c.url.c_str(), "", "");
      UMSAgent::OnPostEvent("launch_Windows");
      EXPECT_EQ(remote.Connections() - connectionsBefore, c.remoteConnections) << c.url;
      // Waits for at least the expected number; the next check catches one too many.
      EXPECT_TRUE(local.WaitForRequests(requestsBefore + c.localRequests, 5000)) << c.url;
      EXPECT_EQ(local.Requests().size() - requestsBefore, c.localRequests) << c.url;
    }
    UMSAgent::Release();
  }));
}

}  // namespace
