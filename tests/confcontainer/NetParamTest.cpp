// ApplyNetParam against real sessions: one fake server listening on 127.0.0.2 and
// 127.0.0.3. The login session reaches .3; what the container hands the session
// manager as the preferred server is read from a journal in front of the real one
// (which server a link then reaches also depends on the ping round's timing).
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeServer.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/SessionEventPump.h"

namespace containertest {
namespace {

constexpr uint16_t kFrontApp = 20;

class NetParam : public ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    Start();
    m_server = std::make_unique<testsupport::FakeServer>(m_container->GetComponentFactory());
    ASSERT_TRUE(m_server->AddApplication(kFrontApp, SESSION_SECURITY_NONE));
    m_port = m_server->ListenTcp();
    ASSERT_NE(m_port, 0);
    // Both answer the selector's session pings over UDP, so both are measured (the same
    // round trip on loopback) and only the preference or the link's order decides.
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
      ASSERT_GT(m_server->Manager()->AddTcpListen2(inet_addr(address), m_port, 0), 0) << address;
      ASSERT_GT(m_server->Manager()->AddUdpListen2(inet_addr(address), m_port, 0), 0) << address;
    }
    m_pump = std::make_unique<testsupport::SessionEventPump>(
        m_container->GetSessionManager(), [this](uint32_t, SESSION_EVENT2* event) {
          if (event->type != SESSION_EVENT_CREATED) return;
          std::lock_guard<std::mutex> hold(m_mutex);
          m_created.insert(event->sessionid);
        });
  }
  void TearDown() override {
    StopJournal();
    m_pump->Stop();
    m_server->StopEvents();
    for (uint16_t id : m_sessions) m_container->GetSessionManager()->CloseSession(id);
    m_pump.reset();
    m_server.reset();
    ContainerFixture::TearDown();
  }

  // From now on the container's calls go through the journal.
  testsupport::JournalingSessionManager& Journal() {
    if (!m_journal) {
      m_journal = std::make_unique<testsupport::JournalingSessionManager>(m_container->m_pSessionMgr);
      m_real = m_container->m_pSessionMgr;
      m_container->m_pSessionMgr = m_journal.get();
    }
    return *m_journal;
  }
  void StopJournal() {
    if (m_real) m_container->m_pSessionMgr = m_real;
    m_real = nullptr;
  }

  std::string Entry(const char* address) const { return "TCP:" + std::string(address) + ":" + std::to_string(m_port) + ";"; }

  // Opens a session over the link and waits until it is up; its remote address as text.
  std::string Connect(const std::string& link, uint16_t* id) {
    const WBASE_NOTIFY notify = m_pump->Notify();
    *id = m_container->GetSessionManager()->CreateSession2(link.c_str(), 0, kFrontApp, &notify, 0);
    if (*id == 0) return "no session";
    m_sessions.push_back(*id);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_created.count(*id)) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SESSION_INFO info{};
    if (m_container->GetSessionManager()->GetSessionInfo(*id, &info) != 0) return "no info";
    in_addr address{};
    address.s_addr = info.remoteAddr;
    return inet_ntoa(address);
  }

  std::unique_ptr<testsupport::FakeServer> m_server;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  std::unique_ptr<testsupport::JournalingSessionManager> m_journal;
  ISessionManager2* m_real = nullptr;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::set<uint16_t> m_created;
  std::vector<uint16_t> m_sessions;
};

TEST_F(NetParam, TheLoginSessionsServerIsPreferredWhilePreferLoginIPIsOn) {
  uint16_t login = 0;
  ASSERT_EQ(Connect(Entry("127.0.0.3"), &login), "127.0.0.3");
  m_container->SetLoginSessionID(login);
  auto& journal = Journal().journal;
  NetworkParam network;
  network.bPreferLoginIP = 1;
  EXPECT_TRUE(m_container->ApplyNetParam(network));
  ASSERT_EQ(journal, (std::vector<std::string>{"prefer 127.0.0.3"}));
  // The next session of a link holding both reaches a server of the link.
  uint16_t id = 0;
  const std::string reached = Connect(Entry("127.0.0.2") + Entry("127.0.0.3"), &id);
  EXPECT_TRUE(reached == "127.0.0.2" || reached == "127.0.0.3") << reached;

  network.bPreferLoginIP = 0;
  EXPECT_TRUE(m_container->ApplyNetParam(network));
  EXPECT_EQ(journal.back(), "prefer 0.0.0.0");
}

TEST_F(NetParam, WithoutALoginSessionThePreferredAddressStays) {
  auto& journal = Journal().journal;
  NetworkParam network;
  network.bPreferLoginIP = 1;
  EXPECT_TRUE(m_container->ApplyNetParam(network));  // no login session
  m_container->SetLoginSessionID(4321);             // one the manager does not know
  EXPECT_TRUE(m_container->ApplyNetParam(network));
  EXPECT_TRUE(journal.empty());
  m_container->SetLoginSessionID(0);

  // Without a session manager there is nothing to set.
  StopJournal();
  ISessionManager2* manager = m_container->m_pSessionMgr;
  m_container->m_pSessionMgr = nullptr;
  EXPECT_TRUE(m_container->ApplyNetParam(network));
  m_container->m_pSessionMgr = manager;
}

TEST_F(NetParam, SessionsCloseOnceAndTheirIdsAreCleared) {
  uint16_t login = 0;
  ASSERT_EQ(Connect(Entry("127.0.0.3"), &login), "127.0.0.3");
  m_sessions.clear();
  EXPECT_EQ(m_container->CloseLoginSession(), 0);  // none yet
  m_container->SetLoginSessionID(login);
  EXPECT_EQ(m_container->CloseLoginSession(), 0);
  EXPECT_EQ(m_container->GetLoginSessionID(), 0);
  EXPECT_TRUE(m_server->WaitUntil([&] { return m_server->OpenSessions().empty(); }, 5000));
  EXPECT_EQ(m_container->CloseLoginSession(), 0);  // the second closes nothing

  uint16_t main = 0;
  ASSERT_EQ(Connect(Entry("127.0.0.2"), &main), "127.0.0.2");
  m_sessions.clear();
  m_container->SetMainSessionID(main);
  m_container->CloseMainSession();
  EXPECT_EQ(m_container->GetMainSessionID(), 0);
  EXPECT_TRUE(m_server->WaitUntil([&] { return m_server->OpenSessions().empty(); }, 5000));
}

}  // namespace
}  // namespace containertest
