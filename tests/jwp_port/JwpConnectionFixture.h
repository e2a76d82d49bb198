#pragma once
// The access connection against the fake access point: a connection built on the test
// framework's services (the session manager seen through a journaling one), a recording
// listener, and the check that no token or check code reaches a log line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/clock.h"
#include "tests/support/FakeAccessPoint.h"
#include "tests/support/JournalingSessionManager.h"
#include "tests/support/JwpListenerRecorder.h"
#include "tests/support/TestFramework.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"

namespace jwp_port::jwptest {

inline constexpr const char* kToken = "tokSECRET42";
inline constexpr uint32_t kCheckCode = 987654321;
// The meeting GUID {abcdef01-2345-6789-abcd-ef0123456789} as the gateway login takes it:
// the 16 bytes of the GUID itself.
inline constexpr GUID kMeetingGuid = {0xABCDEF01, 0x2345, 0x6789, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}};
inline const char* MeetingGuid() { return reinterpret_cast<const char*>(&kMeetingGuid); }
inline constexpr uint16_t kGatewayApp = 7;

// The framework's services, with the session manager seen through a journaling one that
// a test can make refuse sends.
class ServiceFactory final : public IComponentFactory {
 public:
  ServiceFactory() : journal(testsupport::ClientManager()) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (WBASELIB::IsEqualGuid(iid, IID_ISessionManager2)) {
      *out = static_cast<ISessionManager2*>(&journal);
      return S_OK;
    }
    return testsupport::Framework()->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    return testsupport::Framework()->CreateComponent(clsid, iid, outer, out);
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return testsupport::Framework()->EnumComponents(category, callback, user);
  }
  testsupport::JournalingSessionManager journal;
};

inline rapidjson::Document Request(const char* business, int32_t id) {
  rapidjson::Document document;
  BeginRequest(&document, business, id);
  return document;
}

class JwpConnectionTest : public ::testing::Test {
 protected:
  explicit JwpConnectionTest(uint16_t appId = 1) : m_appId(appId) {}

  void SetUp() override {
    ap = std::make_unique<testsupport::FakeAccessPoint>(testsupport::Framework(), m_appId);
    ASSERT_NE(ap->Listen(), 0);
    HRESULT hr = E_FAIL;
    FRAMEWORKSDK::INonDelegatingUnknown* object = JwpConnectionImpl::CreateInstance(nullptr, &services, &hr);
    ASSERT_EQ(hr, S_OK);
    object->NonDelegatingAddRef();
    conn = static_cast<JwpConnectionImpl*>(static_cast<FRAMEWORKSDK::CFrameUnknown*>(object));
    ASSERT_EQ(conn->AddListener(&listener), S_OK);
  }

  void TearDown() override {
    if (conn) static_cast<FRAMEWORKSDK::CFrameUnknown*>(conn)->NonDelegatingRelease();
    conn = nullptr;
    ap.reset();
    JwpConnectionSettings::SetReplyTimeoutMs(15000);
    // No token or check code reaches a log line in clear.
    for (const std::string& line : logs.Get()) {
      EXPECT_EQ(line.find(kToken), std::string::npos) << line;
      EXPECT_EQ(line.find(std::to_string(kCheckCode)), std::string::npos) << line;
    }
  }

  HRESULT LoginDirect(bool force = true) {
    return conn->Login(ap->AddrLink().c_str(), nullptr, "app", kToken, "dev", "comp", "user", "mx", "ext", force,
                       true);
  }
  bool WaitInner(int32_t status) {
    return avmptest::WaitFor([&] { return conn->GetInnerStatus() == status; }, 10000);
  }
  // Sends a marker behind earlier pushes and waits for it: everything pushed before has
  // been handled.
  bool Settle() {
    const std::string user = "marker" + std::to_string(++m_markers);
    return ap->Push(R"({"business":"GS","id":14110,"user_id":")" + user + "\"}") &&
           listener.WaitFor("userjoined " + user);
  }
  // Waits for pred while moving the process clock on a second per 100 ms of real time,
  // at most 60 steps: the once-a-second reconnect tick and the sessions' 5 s keep-alive
  // ticks (a server session with replies not yet acknowledged closes only at one) run on
  // that clock.
  static bool WaitPassingTicks(const std::function<bool()>& pred) {
    for (int step = 0; step < 60; ++step) {
      if (avmptest::WaitFor(pred, 100)) return true;
      platform::AdvanceClockForTest(1000 * 1000);
    }
    return pred();
  }
  // The access point drops every session; the clock is moved on until pred holds.
  bool LoseSessionsUntil(const std::function<bool()>& pred) {
    ap->CloseSessions();
    return WaitPassingTicks(pred);
  }
  void LoginAndJoin() {
    ASSERT_EQ(LoginDirect(), S_OK);
    ASSERT_TRUE(listener.WaitFor("login 0"));
    ASSERT_EQ(conn->JoinGroup("g1"), 0);
    ASSERT_TRUE(listener.WaitFor("join 0"));
  }

  avmptest::AvmpLogLines logs;
  ServiceFactory services;
  std::unique_ptr<testsupport::FakeAccessPoint> ap;
  testsupport::JwpListenerRecorder listener;
  JwpConnectionImpl* conn = nullptr;

 private:
  uint16_t m_appId;
  int m_markers = 0;
};

}  // namespace jwp_port::jwptest
