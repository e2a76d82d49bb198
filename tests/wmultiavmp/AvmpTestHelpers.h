#pragma once
// What the media-session tests share: bounded waits, the module's log lines, a global
// interface over the test framework's session manager, and the executor centre started
// for one test.
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "tests/wmultiavmp/AvmpLogLines.h"
#include "tests/support/TestFramework.h"

namespace avmptest {

constexpr HRESULT kNotImplemented = HRESULT(0x80004001u);

// Polls pred until it holds or timeoutMs pass.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A global interface holding the test framework's session manager and services.
class TestGlobal {
 public:
  explicit TestGlobal(sonvix::IJwpConnection* connection = nullptr) {
    result = global.Initialize(testsupport::Framework(), nullptr, nullptr, nullptr, testsupport::ClientManager(),
                               connection);
  }
  wmultiavmp::CGlobalInterface global;
  HRESULT result;
};

// The stream business of a connection: records SendResult as "result,stream id,send".
class RecordingAv final : public IJwpAv {
 public:
  bool HandleBusiness(const char*, int32_t, const rapidjson::Document&) override { return false; }
  void SetListener(IJwpAvListener*) override {}
  bool ReportStream(const char*, uint16_t, uint16_t, int32_t, int32_t) override { return false; }
  bool RequestRecv(uint8_t, const char*, const char*, const char*, const char*, bool, const char*) override {
    return false;
  }
  bool PauseMedia(uint8_t, const char*, const char*, const char*, const char*, bool) override { return false; }
  bool RequestSend(uint8_t, const char*, const char*, const char*, bool) override { return false; }
  bool SendResult(uint8_t result, const char* streamId, bool send) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_calls.push_back(std::to_string(result) + "," + streamId + "," + (send ? "1" : "0"));
    return true;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_calls;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
};

// An access connection that answers QueryBusiness with its stream business (or with
// none) and counts its references; nothing else.
class FakeJwpConnection final : public sonvix::IJwpConnection {
 public:
  explicit FakeJwpConnection(bool hasAv = true) : m_hasAv(hasAv) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return uint32_t(++refs); }
  uint32_t Release() override { return uint32_t(--refs); }
  HRESULT AddListener(sonvix::IJwpConnectionListener*) override { return S_OK; }
  HRESULT RemoveListener(sonvix::IJwpConnectionListener*) override { return S_OK; }
  HRESULT Login(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*, const char*,
                const char*, const char*, const char*, bool, bool) override {
    return kNotImplemented;
  }
  HRESULT LoginOldGw(const char*, const char*, uint32_t, uint16_t, const char*) override { return kNotImplemented; }
  HRESULT Logout() override { return S_OK; }
  int32_t GetStatus() override { return 0; }
  int32_t GetServerType() override { return 2; }
  WBASELIB::TStringBase<char> GetServerAddr() override { return {}; }
  WBASELIB::TStringBase<char> GetAppId() override { return {}; }
  WBASELIB::TStringBase<char> GetUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetGroupId() override { return {}; }
  uint16_t GetSessionAppId() override { return 1; }
  WBASELIB::TStringBase<char> GetMixerUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetDeviceId() override { return {}; }
  int32_t JoinGroup(const char*) override { return 0; }
  HRESULT LeaveGroup() override { return S_OK; }
  HRESULT AddBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  HRESULT RemoveBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  HRESULT QueryBusiness(REFIID iid, void** out) override {
    if (!m_hasAv || std::memcmp(&iid, &IID_IJwpAv, sizeof(IID)) != 0) return kNotImplemented;
    *out = static_cast<IJwpAv*>(&av);
    return S_OK;
  }
  HRESULT SendBusinessData(const rapidjson::Document&) override { return E_FAIL; }
  HRESULT SendProtocol(const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT PreLogin(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*) override {
    return kNotImplemented;
  }

  RecordingAv av;
  std::atomic<int32_t> refs{0};

 private:
  bool m_hasAv;
};

// The executor centre, started on the test framework's session manager for one test.
class ExecutorScope {
 public:
  ExecutorScope() { started = wmultiavmp::CSessionExecutorCenter::GetInstance().Start(testsupport::ClientManager()); }
  ~ExecutorScope() { wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown(); }
  bool started;
};

}  // namespace avmptest
