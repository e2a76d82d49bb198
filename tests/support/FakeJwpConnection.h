#pragma once
// A scriptable access connection ("JwpConnection") for the online manager's tests,
// made by the fake component kit under the real class id or by a test on its own.
//
//   FakeJwpConnection& online = *kit.JwpConnections()[0];
//   online.SetResult("JoinGroup", 2);              // what a call answers at once
//   JwpConnectionScript script;                    // what follows an accepted call
//   script.loginResult = 36;                       // OnLoginResult(36) after Login
//   script.joinResult = std::nullopt;              // no OnJoinGroupResult after JoinGroup
//   online.SetScript(script);
//   online.FireReconnectStart();                   // the listeners' answers combined
//
// Every call goes into the kit's trace ("JwpConnection#0.JoinGroup(0123...)"). Each
// scripted outcome and each Fire* runs on a thread of its own; Fire* returns once that
// thread is done, WaitIdle once the scripted ones are. As the real connection does,
// RemoveListener returns only after calls to that listener on other threads ended.
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "gantrel/framework/componentmodule.h"
#include "tests/support/FakeJwpOnline.h"
#include "tests/support/FakeRoomDevices.h"

namespace testsupport {

// The callback that follows an accepted call; nullopt: none follows.
struct JwpConnectionScript {
  std::optional<int32_t> loginResult = 0;    // OnLoginResult after Login
  std::optional<int32_t> gatewayResult = 0;  // OnLoginResult after LoginOldGw
  std::optional<int32_t> joinResult = 0;     // OnJoinGroupResult after JoinGroup
  std::optional<int32_t> leaveResult = 0;    // OnLeaveGroupResult after LeaveGroup
  std::optional<int32_t> logoutResult = 0;   // OnLogoutResult after Logout
  // The callback runs (on its own thread) before the call returns, as a fast peer's may.
  bool answerBeforeReturn = false;
};

class FakeJwpConnection final : public sonvix::IJwpConnection, public FakeComponentBase {
 public:
  explicit FakeJwpConnection(std::string tag) : FakeComponentBase(std::move(tag)) {}
  ~FakeJwpConnection() override;
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  void SetScript(const JwpConnectionScript& script);

  // Each runs the callback on every listener, in the order they were added, on a new
  // thread, and returns when it is done.
  void FireLoginResult(int32_t error, const char* guid = nullptr, const char* state = nullptr,
                       const char* extendInfo = nullptr);
  void FireJoinGroupResult(int32_t error);
  void FireLeaveGroupResult(int32_t error);
  void FireLogoutResult(int32_t reason);
  // 2 when any listener answered 2, else 0 when any answered 0, else 1.
  int32_t FireReconnectStart();
  void FireReconnectSuccess();
  void FireConnectionError(int32_t error, const char* guid);
  void FireUserJoined(const char* userId);
  void FireUserLeft(const char* userId);

  // The presence and invitation business; its calls stay out of the kit's trace.
  FakeJwpOnline& Online() { return m_online; }

  // Waits until the scripted callbacks started so far have run.
  void WaitIdle();
  size_t ListenerCount();
  // The last LoginOldGw's meeting GUID bytes, as a copy.
  std::vector<uint8_t> LastGatewayGuid();

  HRESULT AddListener(sonvix::IJwpConnectionListener* listener) override;
  HRESULT RemoveListener(sonvix::IJwpConnectionListener* listener) override;
  HRESULT Login(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId, const char* token,
                const char* deviceId, const char* companyId, const char* userId, const char* mutexType,
                const char* extendInfo, bool forceLogin, bool registeredUser) override;
  HRESULT LoginOldGw(const char* meetingGuid, const char* userId, uint32_t checkCode, uint16_t sessionAppId,
                     const char* serverAddrLink) override;
  HRESULT Logout() override;
  int32_t GetStatus() override { return 0; }
  int32_t GetServerType() override { return 0; }
  WBASELIB::TStringBase<char> GetServerAddr() override { return {}; }
  WBASELIB::TStringBase<char> GetAppId() override { return {}; }
  WBASELIB::TStringBase<char> GetUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetGroupId() override { return {}; }
  uint16_t GetSessionAppId() override { return 0; }
  WBASELIB::TStringBase<char> GetMixerUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetDeviceId() override { return {}; }
  int32_t JoinGroup(const char* groupId) override;
  HRESULT LeaveGroup() override;
  HRESULT AddBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  HRESULT RemoveBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  // S_OK and the online business (Online()), E_NOTIMPL for the others.
  HRESULT QueryBusiness(REFIID iid, void** out) override;
  HRESULT SendBusinessData(const rapidjson::Document&) override { return Note("SendBusinessData"); }
  HRESULT SendProtocol(const uint8_t*, uint32_t length) override {
    return Note("SendProtocol", std::to_string(length));
  }
  HRESULT PreLogin(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*) override {
    return Note("PreLogin");
  }

 private:
  void CallListeners(const std::function<void(sonvix::IJwpConnectionListener*)>& call);
  static void RunOnOwnThread(const std::function<void()>& call);
  // Runs `fire` with the outcome on a thread of its own when there is one: kept until
  // WaitIdle, or joined at once when the script answers before the call returns.
  void Later(const std::optional<int32_t>& outcome, void (FakeJwpConnection::*fire)(int32_t));
  void FireLoginOutcome(int32_t error);
  void FireJoinOutcome(int32_t error);
  void FireLeaveOutcome(int32_t error);
  void FireLogoutOutcome(int32_t reason);

  std::mutex m_lock;
  std::condition_variable m_callsEnded;
  std::vector<sonvix::IJwpConnectionListener*> m_listeners;  // guarded by m_lock
  std::map<std::thread::id, int> m_calling;                  // guarded by m_lock
  JwpConnectionScript m_script;                              // guarded by m_lock
  std::vector<uint8_t> m_gatewayGuid;                        // guarded by m_lock
  std::mutex m_threadsLock;
  std::vector<std::thread> m_threads;  // guarded by m_threadsLock
  FakeJwpOnline m_online;
};

// The access connection's class id (633B9917-776A-4267-AE8E-B67D29366CB5), under which
// the fakes are made.
inline constexpr CLSID kJwpConnectionClsid = {
    0x633B9917, 0x776A, 0x4267, {0xAE, 0x8E, 0xB6, 0x7D, 0x29, 0x36, 0x6C, 0xB5}};

// A component module whose one class is the access connection, each made as a
// FakeJwpConnection with the default script: for a test program whose framework makes
// the real online manager without the kit or the media processor's module.
HRESULT FakeJwpConnectionFillModuleTable(ModuleFunctionTable* table);

}  // namespace testsupport
