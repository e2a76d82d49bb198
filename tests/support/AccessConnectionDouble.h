#pragma once
// An access connection to an access point (server type 2) that is already there, for
// tests and fuzz targets that hand one to the media processor: QueryBusiness answers the
// stream business it was given (or none), the ids and the send answers are the test's,
// references are counted and nothing is sent. It needs only the connection's headers.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"

namespace testsupport {

struct AccessConnectionAnswers {
  std::string appId;
  std::string userId;
  std::string groupId;
  uint16_t sessionAppId = 1;
  // What SendBusinessData and SendProtocol answer.
  HRESULT sendResult = E_FAIL;
};

class AccessConnectionDouble : public sonvix::IJwpConnection {
 public:
  static constexpr HRESULT kNotImplemented = HRESULT(0x80004001u);

  // av: the stream business QueryBusiness answers, or null for none; not owned.
  explicit AccessConnectionDouble(IJwpAv* av, AccessConnectionAnswers answers = {})
      : m_av(av), m_answers(std::move(answers)) {}
  virtual ~AccessConnectionDouble() = default;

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
  WBASELIB::TStringBase<char> GetAppId() override { return m_answers.appId.c_str(); }
  WBASELIB::TStringBase<char> GetUserId() override { return m_answers.userId.c_str(); }
  WBASELIB::TStringBase<char> GetGroupId() override { return m_answers.groupId.c_str(); }
  uint16_t GetSessionAppId() override { return m_answers.sessionAppId; }
  WBASELIB::TStringBase<char> GetMixerUserId() override { return {}; }
  WBASELIB::TStringBase<char> GetDeviceId() override { return {}; }
  int32_t JoinGroup(const char*) override { return 0; }
  HRESULT LeaveGroup() override { return S_OK; }
  HRESULT AddBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  HRESULT RemoveBusiness(sonvix::IJwpBusinessBase*) override { return S_OK; }
  HRESULT QueryBusiness(REFIID iid, void** out) override {
    if (!m_av || !out || std::memcmp(&iid, &IID_IJwpAv, sizeof(IID)) != 0) return kNotImplemented;
    *out = m_av;
    return S_OK;
  }
  HRESULT SendBusinessData(const rapidjson::Document&) override { return m_answers.sendResult; }
  HRESULT SendProtocol(const uint8_t*, uint32_t) override { return m_answers.sendResult; }
  HRESULT PreLogin(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*) override {
    return kNotImplemented;
  }

  std::atomic<int32_t> refs{0};

 private:
  IJwpAv* const m_av;
  const AccessConnectionAnswers m_answers;
};

}  // namespace testsupport
