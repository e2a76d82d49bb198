// The client update check against stand-in update servers: a python3 peer per
// connection behind socat on loopback, writing "UPDT", the total length and the XML as
// each case asks. The reply format's own rules are checked on the reader directly.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ClientUpdate.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/UpdateExchange.h"
#include "platform/clock.h"
#include "platform/main_loop.h"
#include "tests/meetingcore/CoreFramework.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConfDataContainerStandIn.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

constexpr uint32_t kUpdateWaitMs = 15000;
const std::string kTwoUrls =
    R"(<DownloadURL val="https://dl.example/a.pkg"/><DownloadURL val="https://mirror.example/a.pkg"/>)";

std::string Reply(const std::string& newest, const std::string& minimum, const std::string& urls = kTwoUrls) {
  return R"(<cmd id="10010"><NewVersion val=")" + newest + R"("/><MinVersion val=")" + minimum + R"("/>)" + urls +
         "</cmd>";
}

// A JSON text of one string.
std::string Json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One stand-in update server: socat on a free loopback port, running the python3 peer
// for each connection with the JSON options given (see tests/data/updatepeer). The
// system's python3 itself: a version manager's wrapper in PATH may take a second to start.
class UpdatePeer {
 public:
  // name: a file name without spaces (socat splits its command line at them).
  UpdatePeer(const testsupport::TempDir& dir, const std::string& name, const std::string& options)
      : m_record(dir / (name + ".requests")) {
    const std::string config = dir / (name + ".json");
    testsupport::WriteFile(config, "{\"record\": " + Json(m_record) + (options.empty() ? "" : ", ") + options + "}");
    // A port another test takes between FreePort and socat's bind ends socat: try another.
    for (int attempt = 0; attempt < 3 && !m_listening; ++attempt) {
      m_port = testsupport::FreePort();
      m_socat = std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{"socat",
                                   "TCP4-LISTEN:" + std::to_string(m_port) + ",bind=127.0.0.1,reuseaddr,fork",
                                   "EXEC:/usr/bin/python3 " + std::string(CORVA_TEST_DATA) +
                                       "/updatepeer/update_peer.py " + config},
          dir / (name + ".out"));
      m_listening = testsupport::WaitForChildListening(*m_socat, m_port, int(kUpdateWaitMs));
    }
    if (!m_listening) ADD_FAILURE() << testsupport::ReadFile(dir / (name + ".out"));
  }
  bool Listening() const { return m_listening; }
  std::string Entry() const { return "TCP:127.0.0.1:" + std::to_string(m_port) + ";"; }
  uint16_t Port() const { return m_port; }
  // The requests received so far, one line each: magic, total length, text.
  std::string Requests() const { return testsupport::ReadFile(m_record); }
  bool WaitForRequest() const { return testsupport::WaitForFileText(m_record, "UPDT", int(kUpdateWaitMs)); }

 private:
  uint16_t m_port = 0;
  bool m_listening = false;
  std::string m_record;
  std::unique_ptr<testsupport::ChildProcess> m_socat;
};

std::string Urls(const std::vector<std::string>& addresses) {
  std::string out;
  for (const std::string& a : addresses) out += (out.empty() ? "" : " ") + a;
  return out;
}

struct RecordingUpdateNotify final : IClientUpdateNotify {
  void OnCheckUpdateFail(int32_t code) override { calls.push_back("Fail(" + std::to_string(code) + ")"); }
  void OnNotNeedUpdate() override { calls.push_back("NotNeed()"); }
  void OnNeedUpdate(bool forced, const char* version, const std::vector<std::string>& addresses) override {
    calls.push_back(std::string("Need(") + (forced ? "forced," : "optional,") + version + "," + Urls(addresses) + ")");
  }
  std::vector<std::string> calls;
};

const std::string kOptional = "Need(optional,3.3,https://dl.example/a.pkg https://mirror.example/a.pkg)";

class ClientUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meetingcore::SetCoreLog(&log);
    container.Start(coretest::ClientManager());
    Local("3.2");
  }
  void TearDown() override {
    update.Stop();
    platform::ResetClockForTest();
    platform::ProcessMainLoop().PumpFor(20);
    meetingcore::SetCoreLog(nullptr);
  }

  void Local(const std::string& version) { container.SetBundleConfig({"corvalink-test", version}); }
  void Start(const std::string& link) {
    LoginParam login;
    login.strLoginAddrLink = link;
    update.StartUpdate(login, NetworkParam(), &notify);
  }
  bool Told() {
    return platform::ProcessMainLoop().PumpUntil([&] { return !notify.calls.empty(); }, kUpdateWaitMs);
  }
  // Starts a check of the link and waits for its report.
  std::vector<std::string> Check(const std::string& link) {
    notify.calls.clear();
    Start(link);
    EXPECT_TRUE(Told()) << Log();
    return notify.calls;
  }
  std::string Log() {
    std::string out;
    for (const std::string& line : log.Lines()) out += line;
    return out;
  }
  size_t Delivered() { return log.CountContaining("ClientUpdate::Notify"); }

  testsupport::TempDir dir;
  testsupport::TextLogRecorder log;
  testsupport::ConfDataContainerStandIn container;
  RecordingUpdateNotify notify;
  ClientUpdate update;
};

TEST_F(ClientUpdateTest, SendsTheFramedRequestWithTheBundleValues) {
  UpdatePeer peer(dir, "peer", "\"xml\": " + Json(Reply("3.2", "3.0")));
  ASSERT_TRUE(peer.Listening());
  EXPECT_EQ(Check(peer.Entry()), std::vector<std::string>{"NotNeed()"});
  const std::string xml = R"(<cmd id="10000" ver="0"><ProductID val="corvalink-test" /><Version val="3.2" /></cmd>)";
  EXPECT_EQ(peer.Requests(), "UPDT " + std::to_string(8 + xml.size()) + " " + xml + "\n");
}

struct VersionCase {
  const char* local;
  const char* newest;
  const char* minimum;
  std::string told;
};

TEST_F(ClientUpdateTest, ComparesTheLocalVersionWithTheReply) {
  const VersionCase cases[] = {
      {"3.1", "3.2", "3.1.0.1", "Need(forced,3.2,https://dl.example/a.pkg https://mirror.example/a.pkg)"},
      {"3.2", "3.3", "3.0", kOptional},
      {"3.3", "3.3", "3.0", "NotNeed()"},
      {"3.3.0.0", "3.3", "3.3", "NotNeed()"},
      {"4.0", "3.9.9.9", "3.0", "NotNeed()"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.local);
    UpdatePeer peer(dir, std::string("v") + c.local, "\"xml\": " + Json(Reply(c.newest, c.minimum)));
    ASSERT_TRUE(peer.Listening());
    Local(c.local);
    EXPECT_EQ(Check(peer.Entry()), std::vector<std::string>{c.told});
  }
}

TEST_F(ClientUpdateTest, AReplyInThreePiecesIsReadOnceItsTotalLengthArrived) {
  UpdatePeer peer(dir, "pieces", "\"xml\": " + Json(Reply("3.3", "3.0")) + ", \"pieces\": 3, \"gap_ms\": 50");
  ASSERT_TRUE(peer.Listening());
  EXPECT_EQ(Check(peer.Entry()), std::vector<std::string>{kOptional});
}

struct BadServer {
  const char* name;
  std::string options;
  const char* logged;  // a line the failure logs
};

// Each bad first server fails (2) and the good second one decides.
TEST_F(ClientUpdateTest, ABadServerFailsAndTheNextOneIsAsked) {
  const BadServer cases[] = {
      {"2100-bytes", "\"xml\": " + Json(Reply("9.9", "9.9")) + ", \"pad_to\": 2100",
       "Client Update,Reply Too Long,Length = 2100.\n"},
      {"wrong-magic", "\"xml\": " + Json(Reply("9.9", "9.9")) + ", \"magic\": \"UPDX\"",
       "Client Update,Invalid Reply Header"},
      {"length-below-8", "\"xml\": " + Json(Reply("9.9", "9.9")) + ", \"length\": 4",
       "Client Update,Invalid Reply Header"},
      {"command-10011", "\"xml\": " + Json(R"(<cmd id="10011"><NewVersion val="9.9"/></cmd>)"),
       "Client Update,Invalid Command,Command = 10011.\n"},
      {"not-XML", "\"xml\": \"no update for you\"", "Client Update,WXmlParser_LoadCommand Failed.\n"},
      {"no-command-id", "\"xml\": " + Json(R"(<cmd><NewVersion val="9.9"/></cmd>)"),
       "Client Update,WXmlParser_GetCommand Failed.\n"},
  };
  UpdatePeer good(dir, "good", "\"xml\": " + Json(Reply("3.3", "3.0")));
  ASSERT_TRUE(good.Listening());
  for (const BadServer& c : cases) {
    SCOPED_TRACE(c.name);
    UpdatePeer bad(dir, c.name, c.options);
    ASSERT_TRUE(bad.Listening());
    log.Clear();
    EXPECT_EQ(Check(bad.Entry() + good.Entry()), std::vector<std::string>{kOptional});
    EXPECT_EQ(log.CountContaining(c.logged), 1u) << Log();
    EXPECT_EQ(log.CountContaining("Client Update Result = 2,"), 1u) << Log();
  }
}

TEST_F(ClientUpdateTest, AServerThatNeverAnswersFailsAfterFiveSecondsOfItsClock) {
  UpdatePeer silent(dir, "silent", "\"silent\": true");
  UpdatePeer good(dir, "good", "\"xml\": " + Json(Reply("3.3", "3.0")));
  ASSERT_TRUE(silent.Listening() && good.Listening());
  Start(silent.Entry() + good.Entry());
  ASSERT_TRUE(silent.WaitForRequest());
  // Not before its time: nothing has come yet, whatever the worker did meanwhile.
  EXPECT_EQ(log.CountContaining("Recv timeout"), 0u);
  platform::AdvanceClockForTest(5000 * 1000);
  ASSERT_TRUE(Told()) << Log();
  EXPECT_EQ(notify.calls, std::vector<std::string>{kOptional});
  EXPECT_EQ(log.CountContaining("Client Update,Recv timeout,sock = "), 1u) << Log();
  EXPECT_EQ(good.Requests().size() > 0, true);
}

TEST_F(ClientUpdateTest, NoServerAtAllFails) {
  const uint16_t closed = testsupport::FreePort();
  EXPECT_EQ(Check("TCP:127.0.0.1:" + std::to_string(closed) + ";"), std::vector<std::string>{"Fail(2)"});
  EXPECT_EQ(log.CountContaining("Client Update,Connect Server Failed,Server IP = "), 1u) << Log();
  // A link with no TCP entry gives no server list.
  EXPECT_EQ(Check("UDP:127.0.0.1:" + std::to_string(closed) + ";"), std::vector<std::string>{"Fail(2)"});
  EXPECT_EQ(log.CountContaining("ParseAndSortAddrLink failed,AddrLink = UDP:127.0.0.1:"), 1u) << Log();
}

TEST_F(ClientUpdateTest, WithoutAnAddressLinkTheContainerResolvesOne) {
  UpdatePeer peer(dir, "peer", "\"xml\": " + Json(Reply("3.2", "3.0")));
  ASSERT_TRUE(peer.Listening());
  NetworkParam network;
  network.bSetServerPort = 1;
  network.dwServerPort = peer.Port();
  LoginParam login;
  login.bSetServerAddr = 1;

  login.strLastServerAddr = "";  // nothing to build a link from
  update.StartUpdate(login, network, &notify);
  ASSERT_TRUE(Told()) << Log();
  EXPECT_EQ(notify.calls, std::vector<std::string>{"Fail(1)"});
  EXPECT_EQ(log.Count("ClientUpdate::ThreadProcEx break.\n"), 1u);

  notify.calls.clear();
  login.strLastServerAddr = "localhost";
  update.StartUpdate(login, network, &notify);
  ASSERT_TRUE(Told()) << Log();
  EXPECT_EQ(notify.calls, std::vector<std::string>{"NotNeed()"});
}

TEST_F(ClientUpdateTest, StopEndsTheCheckWithoutAResult) {
  UpdatePeer silent(dir, "silent", "\"silent\": true");
  ASSERT_TRUE(silent.Listening());
  Start(silent.Entry());
  ASSERT_TRUE(silent.WaitForRequest());
  update.Stop();
  EXPECT_FALSE(update.IsRunning());
  EXPECT_EQ(Delivered(), 0u);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_TRUE(notify.calls.empty());
}

TEST_F(ClientUpdateTest, ANewCheckStopsTheRunningOneAndOnlyItReports) {
  UpdatePeer silent(dir, "silent", "\"silent\": true");
  UpdatePeer good(dir, "good", "\"xml\": " + Json(Reply("3.3", "3.0")));
  ASSERT_TRUE(silent.Listening() && good.Listening());
  Start(silent.Entry());
  ASSERT_TRUE(silent.WaitForRequest());
  Start(good.Entry());
  ASSERT_TRUE(Told()) << Log();
  EXPECT_EQ(notify.calls, std::vector<std::string>{kOptional});
  EXPECT_EQ(Delivered(), 1u) << Log();
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(notify.calls.size(), 1u);
}

// A result already on its way to the main thread when a new check starts belongs to the
// check that was replaced: it is not reported, and the new check's result is.
TEST_F(ClientUpdateTest, AResultOfAReplacedCheckIsNotReported) {
  UpdatePeer first(dir, "first", "\"xml\": " + Json(Reply("3.2", "3.0")));
  UpdatePeer silent(dir, "silent", "\"silent\": true");
  ASSERT_TRUE(first.Listening() && silent.Listening());
  Start(first.Entry());
  // Delivered to the bus, not yet to the main thread.
  ASSERT_TRUE(log.WaitFor("ClientUpdate::ThreadProcEx over.\n", kUpdateWaitMs)) << Log();
  Start(silent.Entry());
  ASSERT_TRUE(silent.WaitForRequest());
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_TRUE(notify.calls.empty()) << notify.calls[0];
  EXPECT_EQ(log.Count("ClientUpdate::OnUpdateResult : 0.\n"), 1u) << Log();
}

TEST(UpdateVersions, AreComparedPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    bool lower;
  } cases[] = {
      {"3.1", "3.1.0.1", true}, {"3.1.0.1", "3.1", false}, {"3.1", "3.1.0.0", false}, {"3.10", "3.9", false},
      {"3.9", "3.10", true},    {"", "0.0.0.1", true},     {"1.2.3.4.5", "1.2.3.4.9", false},
      {"2", "10", true},        {"3.2", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(updatecheck::IsVersionLower(c.a, c.b), c.lower) << c.a << " < " << c.b;
}

// The reader's framing rules, fed byte strings directly.
TEST(UpdateReplyReader, JudgesTheFrameBeforeTheText) {
  const auto frame = [](const std::string& magic, uint32_t length, const std::string& text) {
    std::string out = magic;
    for (int i = 0; i < 4; ++i) out += char(length >> (8 * i));
    return out + text;
  };
  const std::string xml = Reply("3.3", "3.0");
  const uint32_t total = uint32_t(8 + xml.size());
  struct Case {
    const char* name;
    std::string bytes;
    int32_t result;
  } cases[] = {
      {"whole", frame("UPDT", total, xml), 3},
      {"header only", frame("UPDT", total, ""), updatecheck::UpdateReplyReader::kNeedMore},
      {"seven bytes", frame("UPDT", total, "").substr(0, 7), updatecheck::UpdateReplyReader::kNeedMore},
      {"wrong-magic", frame("updt", total, xml), 2},
      {"length 7", frame("UPDT", 7, xml), 2},
      {"length above 2048", frame("UPDT", 2049, xml), 2},
      {"extra bytes after the reply", frame("UPDT", total, xml + "<junk"), 3},
  };
  for (const Case& c : cases) {
    updatecheck::UpdateReplyReader reader("3.2");
    EXPECT_EQ(reader.Append(reinterpret_cast<const uint8_t*>(c.bytes.data()), uint32_t(c.bytes.size())), c.result)
        << c.name;
  }
}

}  // namespace
