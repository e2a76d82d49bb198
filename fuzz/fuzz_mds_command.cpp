// A command of the platform's "MDS" business as the access point delivers it: parsed as
// JSON and handed to the quality reporter, which reads "msg", its type, sequence and
// data, checks a dispatch's target address link and answers through its connection.
#include <cstddef>
#include <cstdint>

#include "Sonvix/wmultiavmp/jwp_port/jwp_mds.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"

namespace {

// An access point connection that drops what is sent.
class QuietConnection final : public sonvix::IJwpConnection {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddListener(sonvix::IJwpConnectionListener*) override { return S_OK; }
  HRESULT RemoveListener(sonvix::IJwpConnectionListener*) override { return S_OK; }
  HRESULT Login(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*, const char*,
                const char*, const char*, const char*, bool, bool) override {
    return E_FAIL;
  }
  HRESULT LoginOldGw(const char*, const char*, uint32_t, uint16_t, const char*) override { return E_FAIL; }
  HRESULT Logout() override { return S_OK; }
  int32_t GetStatus() override { return 3; }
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
  HRESULT QueryBusiness(REFIID, void**) override { return E_FAIL; }
  HRESULT SendBusinessData(const rapidjson::Document&) override { return S_OK; }
  HRESULT SendProtocol(const uint8_t*, uint32_t) override { return E_FAIL; }
  HRESULT PreLogin(const char*, sonvix::IJwpHttpClient*, const char*, const char*, const char*) override {
    return E_FAIL;
  }
};

jwp_port::CJwpMds& Reporter() {
  static QuietConnection connection;
  static jwp_port::CJwpMds* mds = [] {
    auto* made = new jwp_port::CJwpMds();
    // Without a factory Init stops before its thread, keeping the connection.
    made->Init(&connection, nullptr, nullptr, nullptr, nullptr, nullptr);
    made->AddRecvMedia(1, "a1", 7, "2002");
    made->AddRecvMedia(2, "v1", 8, "2003");
    return made;
  }();
  return *mds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rapidjson::Document document;
  if (!jwp_port::ParseJsonObject(reinterpret_cast<const char*>(data), size, &document)) return 0;
  Reporter().HandleBusiness("MDS", 22000, document);
  return 0;
}
