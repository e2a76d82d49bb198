// SetNetworkProxy from the Network section of configData.xml against real proxies:
// dante (SOCKS5 with user name and password) and tinyproxy (HTTP CONNECT with Basic
// authentication). A session the framework's session manager opens to the fake server
// shows in the proxy's log; with the proxy switched off it goes direct. No log file of
// the run holds a password or token in clear.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProxyServers.h"
#include "tests/support/SessionEventPump.h"

namespace containertest {
namespace {

// The fake server registers this id and Connect() asks for the same one, so both sides must use
// this constant.
constexpr uint16_t kProxyFrontApp = 20;
// The three secrets differ from one another, so a failed search at the end of a test tells which
// of them reached a log.
const char* const kLoginPassword = "L0gin-s3cret-pw";
const char* const kRoomPassword = "R00m-s3cret-pw";
const char* const kToken = "t0ken-abcdef-123456";

// The pump's callback fills m_created and m_failed while the test polls them in Connect(), so both
// sets are touched only under m_mutex. The remaining members are used by the test's own calls.
class ProxySession : public ContainerFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "starting proxy servers and adding a system user needs root";
    ContainerFixture::SetUp();
    // Mode 0755 lets accounts other than the owner enter the home folder and read it, but not
    // write there.
    chmod(m_home.path().c_str(), 0755);
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp skipped, and then the base SetUp has not run; without
    // this return Finish() would go through an empty m_container.
    if (!m_container) return;
    Finish();
    ContainerFixture::TearDown();
  }

  // Closes the sessions, stops the fake server and releases the container.
  void Finish() {
    // The callback captures this fixture, so the pump stops first, while the sets and the mutex
    // still exist. Sessions are closed before Release(), because their ids belong to the
    // container's session manager. A test that calls Finish() itself gets a second pass from
    // TearDown: by then the pointers are empty and the id list is cleared.
    if (m_pump) m_pump->Stop();
    if (m_server) m_server->StopEvents();
    if (ISessionManager2* manager = m_container->GetSessionManager())
      for (uint16_t id : m_sessions) manager->CloseSession(id);
    m_sessions.clear();
    m_pump.reset();
    m_server.reset();
    m_container->Release();
  }

  // configData.xml's Network section naming the proxy, then the container's start.
  void StartWithProxy(int32_t type, const std::string& address, uint16_t port, const std::string& user,
                      const std::string& password) {
    // The file has to be in place before Start(). The values go in without XML escaping, so an
    // address, name or password with & or < would break the document.
    testsupport::WriteFile(DataFolder() + "/configData.xml",
                           "<?xml version=\"1.0\"?>\n<Root><Network><UseProxy>1</UseProxy><ProxyType>" +
                               std::to_string(type) + "</ProxyType><ProxyAddr>" + address + "</ProxyAddr><ProxyPort>" +
                               std::to_string(port) + "</ProxyPort><ProxyUserName>" + user +
                               "</ProxyUserName><ProxyUserPassword>" + password +
                               "</ProxyUserPassword></Network></Root>\n");
    Start();
    // The server is built from the started container's component factory, hence after Start() and,
    // in Finish(), dropped before Release().
    m_server = std::make_unique<testsupport::FakeServer>(m_container->GetComponentFactory());
    ASSERT_TRUE(m_server->AddApplication(kProxyFrontApp, SESSION_SECURITY_NONE));
    m_port = m_server->ListenTcp();
    ASSERT_NE(m_port, 0);
    // Results are kept by session id because an event may arrive before CreateSession2 has handed
    // the id back to Connect().
    m_pump = std::make_unique<testsupport::SessionEventPump>(
        m_container->GetSessionManager(), [this](uint32_t, SESSION_EVENT2* event) {
          std::lock_guard<std::mutex> hold(m_mutex);
          if (event->type == SESSION_EVENT_CREATED) m_created.insert(event->sessionid);
          if (event->type == SESSION_EVENT_CREATEFAIL) m_failed.insert(event->sessionid);
        });
  }

  // Opens a session to the fake server; true once it is up (bounded).
  bool Connect() {
    const WBASE_NOTIFY notify = m_pump->Notify();
    const uint16_t id =
        m_container->GetSessionManager()->CreateSession2(m_server->AddrLink().c_str(), 0, kProxyFrontApp, &notify, 0);
    // Id 0 means no session was made, so there is no event to wait for and nothing to close.
    if (id == 0) return false;
    // Noted before the outcome is known, so Finish() also closes a session that failed or timed
    // out.
    m_sessions.push_back(id);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        // The lock ends with this inner block; holding it through the sleep would keep the
        // callback from recording the awaited event.
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_created.count(id)) return true;
        if (m_failed.count(id)) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Leaves secrets in the login cache and runs the operations that log around it.
  void ExerciseTheLoginCache() {
    LoginParam login;
    // Starting from the cached record keeps the fields not set below as they were.
    m_container->GetLoginInfoFromCache(&login);
    login.strUserPassword = kLoginPassword;
    login.strRoomPassword = kRoomPassword;
    login.token = kToken;
    login.bSetServerAddr = 1;
    login.strLastServerAddr = "127.0.0.1";
    m_container->SetLoginInfoToCache(login);
    NetworkParam network;
    m_container->GetLoginNetworkParamFromCache(&network);
    m_container->MakeLoginAddrLink(&login, network);
    m_container->MakeLoginDomain(&login, network);
    m_container->SetLoginInfoToCache(login);
    m_container->GetLoginInfoFromCache(&login);
  }

  // Every log the client wrote: the framework's in the data folder, anything under
  // Documents. configData.xml keeps what the user saved, so it is not a log; the
  // proxies' own files lie elsewhere.
  std::string Logs() const {
    std::string all;
    for (const std::string& folder : {DataFolder(), m_home / "Documents"}) {
      // The iterator throws when its folder does not exist, so both folders must be there by now.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "configData.xml") continue;
        // The path goes in front of the content so that a failure's dump shows which file held the
        // secret.
        all += entry.path().string() + "\n" + testsupport::ReadFile(entry.path().string());
      }
    }
    return all;
  }

  std::unique_ptr<testsupport::FakeServer> m_server;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  std::mutex m_mutex;
  std::set<uint16_t> m_created;
  std::set<uint16_t> m_failed;
  std::vector<uint16_t> m_sessions;
  uint16_t m_port = 0;
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  // The search resumes one character further on, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST_F(ProxySession, Socks5WithUserNameThroughDanteNamedByHostName) {
  // Declared before dante and therefore destroyed after it, so the account outlasts the server
  // that checks logins against it.
  testsupport::ThrowawayUser user;
  ASSERT_TRUE(user.ok()) << "useradd/chpasswd failed";
  const uint16_t port = testsupport::FreePort();
  auto dante = testsupport::StartDante(m_home, "username", port);
  ASSERT_TRUE(dante) << testsupport::ReadFile(m_home / "danted-username.out");
  StartWithProxy(0x4003, "localhost", port, user.name(), testsupport::ThrowawayUser::password());

  NetworkParam network;
  m_container->GetLoginNetworkParamFromCache(&network);
  ASSERT_EQ(network.strProxyAddr, "localhost");
  ASSERT_TRUE(m_container->SetNetworkProxy(network));
  // Read again because the resolved address is in the cache only after SetNetworkProxy.
  m_container->GetLoginNetworkParamFromCache(&network);
  EXPECT_STREQ(network.strProxyIP, "127.0.0.1");  // the host name resolved

  // Dante's log joins address and port with a dot, as in 127.0.0.1.40123; tinyproxy's uses a
  // colon.
  const std::string target = "127.0.0.1." + std::to_string(m_port);
  ASSERT_TRUE(Connect());
  const std::string log = testsupport::DanteLog(m_home, "username");
  // One connection may take several log lines, so the count is only a baseline: at least one now,
  // and exactly the same after the direct session.
  const size_t through = Occurrences(testsupport::ReadFile(log), target);
  EXPECT_GE(through, 1u) << testsupport::ReadFile(log);

  // Only the switch changes; the address and credentials stay in the record passed back.
  network.bUserProxy = 0;
  ASSERT_TRUE(m_container->SetNetworkProxy(network));
  m_container->GetLoginNetworkParamFromCache(&network);
  EXPECT_EQ(network.nProxyType, 0x4000);
  // The session must come up, otherwise an unchanged count would prove nothing about the direct
  // route.
  ASSERT_TRUE(Connect());
  EXPECT_EQ(Occurrences(testsupport::ReadFile(log), target), through);  // direct

  ExerciseTheLoginCache();
  // Shutting down first brings the lines written while closing into the search.
  Finish();
  const std::string logs = Logs();
  // Without this check the search for secrets would also pass on an empty or wrong set of logs.
  ASSERT_NE(logs.find("SetLoginInfoToCache"), std::string::npos) << "the core's log is not among them";
  for (const std::string& secret : {testsupport::ThrowawayUser::password(), std::string(kLoginPassword),
                                   std::string(kRoomPassword), std::string(kToken)})
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret << " in\n" << logs;
}

TEST_F(ProxySession, HttpConnectThroughTinyproxyWithBasicAuthentication) {
  const std::string run = m_home / "tinyproxy";
  std::filesystem::create_directories(run);
  // Set explicitly, since the mode create_directories gives is cut by the umask; tinyproxy's
  // output and log are read from this folder.
  chmod(run.c_str(), 0777);
  const uint16_t port = testsupport::FreePort();
  // The credentials in this line must equal those given to StartWithProxy below, or the proxy
  // would turn the session away.
  auto tinyproxy = testsupport::StartTinyproxy(run, "basic", port, "BasicAuth traveller Pr0xy-s3cret\n");
  ASSERT_TRUE(tinyproxy) << testsupport::ReadFile(run + "/basic.out");
  StartWithProxy(0x4001, "127.0.0.1", port, "traveller", "Pr0xy-s3cret");

  NetworkParam network;
  m_container->GetLoginNetworkParamFromCache(&network);
  ASSERT_TRUE(m_container->SetNetworkProxy(network));
  const std::string target = "127.0.0.1:" + std::to_string(m_port);
  ASSERT_TRUE(Connect());
  const std::string log = run + "/basic.log";
  const size_t through = Occurrences(testsupport::ReadFile(log), target);
  EXPECT_GE(through, 1u) << testsupport::ReadFile(log);

  network.bUserProxy = 0;
  ASSERT_TRUE(m_container->SetNetworkProxy(network));
  ASSERT_TRUE(Connect());
  EXPECT_EQ(Occurrences(testsupport::ReadFile(log), target), through);

  ExerciseTheLoginCache();
  Finish();
  const std::string logs = Logs();
  ASSERT_NE(logs.find("SetLoginInfoToCache"), std::string::npos) << "the core's log is not among them";
  for (const std::string& secret :
       {std::string("Pr0xy-s3cret"), std::string(kLoginPassword), std::string(kRoomPassword), std::string(kToken)})
    EXPECT_EQ(logs.find(secret), std::string::npos) << secret << " in\n" << logs;
}

}  // namespace
}  // namespace containertest
