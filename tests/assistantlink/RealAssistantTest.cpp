#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/assistantlink/LinkKit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/SilentListener.h"
#include "windows/common/mediachannel/ChannelLayout.h"

using linktest::Endpoint;
using linktest::WaitUntil;

namespace {

std::string KelpdeskFolder() { return std::filesystem::path(KELPDESK_PATH).parent_path().string() + "/"; }

bool ProcessExists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

std::string CommandLine(pid_t pid) {
  std::string text = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

// This process's children: how many there are, and how many of them are zombies.
struct Children {
  int alive = 0;
  int zombies = 0;
};
Children ChildrenOfThisProcess() {
  Children children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid()) continue;
    if (state == 'Z')
      ++children.zombies;
    else if (line.find("(Kelpdesk)") != std::string::npos)
      ++children.alive;
  }
  return children;
}

// A base port whose candidates (base, base + 2, ... base + 200) are all free now.
uint16_t FreeBase() {
  for (;;) {
    const uint16_t base = testsupport::FreePort();
    std::vector<std::unique_ptr<testsupport::SilentListener>> probes;
    bool free = true;
    for (uint32_t port = base; port <= uint32_t(base) + 200 && free; port += 2) {
      probes.push_back(std::make_unique<testsupport::SilentListener>(uint16_t(port)));
      free = probes.back()->Port() != 0;
    }
    if (free) return base;
  }
}

// The endpoint with the real Kelpdesk beside it; what the test leaves in /dev/shm goes
// with it.
class RealAssistant : public testing::Test {
 protected:
  void TearDown() override {
    const uint32_t port = endpoint ? endpoint->link->GetPort() : 0;
    endpoint.reset();
    if (port != 0) mediachannel::UnlinkPortNames(port);
  }
  void Start(uint16_t base = FreeBase()) {
    endpoint = std::make_unique<Endpoint>(KelpdeskFolder(), base);
    ASSERT_TRUE(endpoint->link->Init(&endpoint->container, [] {}));
    ASSERT_TRUE(WaitUntil([&] { return endpoint->link->GetSessionId() != 0; }));
  }
  // Moves the heartbeat's clock by ms and waits for the line that tick logs.
  bool Move(uint32_t ms, const std::string& line, size_t count) {
    linktest::g_tick = linktest::g_tick.load() + ms;
    return WaitUntil([&] { return endpoint->log.CountContaining(line) >= count; });
  }
  size_t Lines(const std::string& part) { return endpoint->log.CountContaining(part); }

  std::unique_ptr<Endpoint> endpoint;
};

TEST_F(RealAssistant, ConnectsBackAndAnswersEachHeartbeat) {
  Start();
  const pid_t pid = endpoint->link->GetAssistantPid();
  ASSERT_GT(pid, 0);
  for (size_t n = 1; n <= 4; ++n) ASSERT_TRUE(Move(3001, "Command:4361.", n)) << n;
  EXPECT_EQ(Lines("Heart Beat Timeout"), 0u);
  EXPECT_EQ(endpoint->link->GetAssistantPid(), pid);
}

TEST_F(RealAssistant, AStoppedAssistantIsEndedAndStartedAgain) {
  Start();
  WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
  ASSERT_TRUE(endpoint->link->StartPushLive(format, nullptr, nullptr));
  ASSERT_TRUE(WaitUntil([&] { return endpoint->link->GetBookedInputs().size() == 1; }));
  // The answer to the layout that followed the booking is the assistant's last word: it
  // must not arrive after the clock moved on.
  ASSERT_TRUE(WaitUntil([&] { return Lines("Command:4359.") >= 1; }));
  const pid_t old = endpoint->link->GetAssistantPid();
  ASSERT_EQ(kill(old, SIGSTOP), 0);
  ASSERT_TRUE(Move(10'001, "Heart Beat Timeout Count=0.", 1));
  ASSERT_TRUE(Move(3001, "Heart Beat Timeout Count=1.", 1));
  EXPECT_TRUE(endpoint->link->GetBookedInputs().size() == 1);
  ASSERT_TRUE(Move(3001, "Heart Beat Timeout Count=2.", 1));
  ASSERT_TRUE(WaitUntil([&] { return Lines("accept session, session: ") >= 2; }, 20'000));
  EXPECT_FALSE(ProcessExists(old)) << "the old assistant is gone and collected before the new one connects";
  EXPECT_NE(endpoint->link->GetAssistantPid(), old);
  EXPECT_TRUE(endpoint->link->GetBookedInputs().empty());
}

TEST_F(RealAssistant, TwentyRestartsLeaveOneAssistantAndNoZombie) {
  Start();
  for (size_t restart = 1; restart <= 20; ++restart) {
    SCOPED_TRACE(restart);
    // Each jump past 10 s finds the link silent, although every heartbeat is answered;
    // the answer is awaited before the next jump, which it would otherwise count in.
    const size_t answered = Lines("Command:4361.");
    const uint16_t session = endpoint->link->GetSessionId();
    ASSERT_TRUE(Move(10'001, "Heart Beat Timeout Count=0.", restart));
    ASSERT_TRUE(WaitUntil([&] { return Lines("Command:4361.") >= answered + 1; }));
    ASSERT_TRUE(Move(10'001, "Heart Beat Timeout Count=1.", restart));
    ASSERT_TRUE(WaitUntil([&] { return Lines("Command:4361.") >= answered + 2; }));
    ASSERT_TRUE(Move(10'001, "Heart Beat Timeout Count=2.", restart));
    ASSERT_TRUE(WaitUntil([&] { return endpoint->link->GetSessionId() != session; }, 20'000));
  }
  const Children children = ChildrenOfThisProcess();
  EXPECT_EQ(children.zombies, 0);
  EXPECT_EQ(children.alive, 1);
}

TEST_F(RealAssistant, TakesTheFifthCandidateWhenFourAreHeld) {
  const uint16_t base = FreeBase();
  std::vector<std::unique_ptr<testsupport::SilentListener>> held;
  for (uint16_t i = 0; i < 4; ++i) held.push_back(std::make_unique<testsupport::SilentListener>(base + 2 * i));
  Start(base);
  const std::string port = std::to_string(base + 8);
  EXPECT_EQ(endpoint->link->GetPort(), base + 8u);
  EXPECT_NE(testsupport::ShellOutput("ss -Hltn 'sport = :" + port + "'").find("127.0.0.1:" + port), std::string::npos);
  EXPECT_NE(CommandLine(endpoint->link->GetAssistantPid()).find("-port " + port + " -path "), std::string::npos);
}

TEST(LinkPorts, WithEveryCandidateHeldTheOneAfterIsTakenUnlooked) {
  const uint16_t base = FreeBase();
  std::vector<std::unique_ptr<testsupport::SilentListener>> held;
  for (uint32_t i = 0; i < 100; ++i) held.push_back(std::make_unique<testsupport::SilentListener>(base + 2 * i));
  Endpoint endpoint("/nonexistent/", base);
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  EXPECT_EQ(endpoint.link->GetPort(), base + 200u);
}

// The local settings' one value the endpoint reads: the first port it tries.
class BasePortSetting final : public meetingcore::ISettingsStore {
 public:
  explicit BasePortSetting(int32_t port) : m_port(port) {}
  bool GetString(const wchar_t*, wchar_t*, int32_t*) override { return false; }
  bool GetInt(const wchar_t* key, int32_t* value) override {
    if (std::wstring(key) != meetingcore::StreamMsgProcessor::kBasePortKey) return false;
    *value = m_port;
    return true;
  }
  bool SetString(const wchar_t*, const wchar_t*) override { return false; }
  meetingcore::SettingsEntry* GetEntranceAddr(const wchar_t*) override { return nullptr; }
  void FreeEntranceAddr(meetingcore::SettingsEntry*, int) override {}
  meetingcore::SettingsEntry* GetLocalFeature(const wchar_t*) override { return nullptr; }
  void FreeLocalFeature(meetingcore::SettingsEntry*, int) override {}
  meetingcore::SettingsEntry* GetNetFeature(const wchar_t*, int32_t) override { return nullptr; }
  void FreeNetFeature(meetingcore::SettingsEntry*, int) override {}
  bool SetVideoOSDParam(const meetingcore::VideoOSDParam&) override { return false; }
  bool PutRoomNumber(const wchar_t*) override { return false; }

 private:
  int32_t m_port;
};

TEST(LinkPorts, TheBasePortComesFromTheLocalSettings) {
  const uint16_t base = FreeBase();
  BasePortSetting settings(base);
  Endpoint endpoint("/nonexistent/", 0, &settings);
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  EXPECT_EQ(endpoint.link->GetPort(), base);
}

// A port another process bound but does not listen on looks free in the table; the bind
// fails, and the next candidate is tried.
TEST(LinkPorts, ABindThatFailsMovesOnToTheNextCandidate) {
  const uint16_t base = FreeBase();
  const int blocker = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(base);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  Endpoint endpoint("/nonexistent/", base);
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  EXPECT_EQ(endpoint.link->GetPort(), base + 2u);
  EXPECT_EQ(endpoint.log.CountContaining("AddTcpListen2 Port:" + std::to_string(base) + " fail"), 1u);
  close(blocker);
}

// Only a peer of this user is taken as the assistant: another user's session would be
// sent the push address with its key.
TEST_F(RealAssistant, AnotherUsersSessionIsClosedAndNeverAdopted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another account";
  Start();
  const uint16_t adopted = endpoint->link->GetSessionId();
  testsupport::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);  // the stranger's home
  testsupport::ChildProcess stranger({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "env",
                                      "HOME=" + dir.path(), "CORVALINK_HOME=" + dir.path(), SESSIONTOOL_PATH,
                                      "client", "--addr", "127.0.0.1:" + std::to_string(endpoint->link->GetPort()),
                                      "--app", "1", "--sec", "1", "--count", "1", "--size", "16"},
                                     dir.path() + "/out.txt");
  ASSERT_TRUE(endpoint->WaitForLog("its peer is not this user's")) << testsupport::ReadFile(dir.path() + "/out.txt");
  stranger.Wait(10'000);
  EXPECT_EQ(Lines("accept session, session: "), 2u);
  EXPECT_EQ(endpoint->link->GetSessionId(), adopted);
  ASSERT_TRUE(Move(3001, "Command:4361.", 1)) << "the assistant still answers";
}

}  // namespace

namespace {

// Another user's peer on 127.0.0.2 that took the port number of the assistant's own
// socket: the table row with that port belongs to the assistant, not to this peer.
TEST_F(RealAssistant, APeerOnAnotherLoopbackAddressIsNotTakenForTheAssistant) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another account";
  Start();
  const uint16_t adopted = endpoint->link->GetSessionId();
  const std::string listen = std::to_string(endpoint->link->GetPort());
  // The assistant's end of its connection: 127.0.0.1:<its port> to the listener.
  const std::string line =
      testsupport::ShellOutput("ss -Htn state established 'dst 127.0.0.1:" + listen + "' | head -n 1");
  const size_t colon = line.find("127.0.0.1:");
  ASSERT_NE(colon, std::string::npos) << line;
  const std::string assistantPort = std::to_string(std::stoi(line.substr(colon + 10)));
  const uint16_t relay = testsupport::FreePort();
  testsupport::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // The stranger's relay: it connects from 127.0.0.2 with the assistant's port number.
  testsupport::ChildProcess stranger(
      {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "socat",
       "TCP-LISTEN:" + std::to_string(relay) + ",bind=127.0.0.1,reuseaddr",
       "TCP:127.0.0.1:" + listen + ",bind=127.0.0.2:" + assistantPort},
      dir.path() + "/relay.txt");
  ASSERT_TRUE(WaitUntil([&] {
    return testsupport::ShellOutput("ss -Hltn 'sport = :" + std::to_string(relay) + "'").find("LISTEN") !=
           std::string::npos;
  }));
  testsupport::ChildProcess client({SESSIONTOOL_PATH, "client", "--addr", "127.0.0.1:" + std::to_string(relay),
                                    "--app", "1", "--sec", "1", "--count", "1", "--size", "16"},
                                   dir.path() + "/client.txt");
  ASSERT_TRUE(endpoint->WaitForLog("its peer is not this user's"))
      << testsupport::ReadFile(dir.path() + "/relay.txt") << testsupport::ReadFile(dir.path() + "/client.txt");
  EXPECT_EQ(endpoint->link->GetSessionId(), adopted);
}

}  // namespace
