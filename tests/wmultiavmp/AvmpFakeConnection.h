#pragma once
// An access connection for the media-session tests and the fuzz targets: it answers
// QueryBusiness with a stream business that records its send results (or with none),
// counts its references and drops what is sent. It needs only the connection's headers.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"

namespace avmptest {

constexpr HRESULT kNotImplemented = HRESULT(0x80004001u);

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

}  // namespace avmptest
