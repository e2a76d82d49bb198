#pragma once
// The access connection as the media sessions and the Multi-AV module see it: the
// connection, the base of its business channels and the stream business. The
// connection component implements them; slot order is the declaration order.
#include <cstdint>

#include <rapidjson/document.h>

#include "base/TStringBase.h"
#include "gantrel/framework/frameunknown.h"

namespace sonvix {

class IJwpConnectionListener;
class IJwpHttpClient;

// D48FFB2C-3925-4271-BA67-6C8893FCE338
inline constexpr IID IID_IJwpConnection = {
    0xD48FFB2C, 0x3925, 0x4271, {0xBA, 0x67, 0x6C, 0x88, 0x93, 0xFC, 0xE3, 0x38}};

// A handler of the messages of one or more businesses of the connection.
class IJwpBusinessBase {
 public:
  // True when the message was taken.
  virtual bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) = 0;

 protected:
  ~IJwpBusinessBase() = default;
};

class IJwpConnection : public IUnknown {
 public:
  virtual HRESULT AddListener(IJwpConnectionListener* listener) = 0;
  virtual HRESULT RemoveListener(IJwpConnectionListener* listener) = 0;
  virtual HRESULT Login(const char* serverAddr, IJwpHttpClient* client, const char* appId, const char* token,
                        const char* deviceId, const char* companyId, const char* userId, const char* mutexType,
                        const char* extendInfo, bool forceLogin, bool registeredUser) = 0;
  // meetingGuid points at the meeting's 16-byte GUID (not a text); it becomes the group id.
  virtual HRESULT LoginOldGw(const char* meetingGuid, const char* userId, uint32_t checkCode, uint16_t sessionAppId,
                             const char* serverAddrLink) = 0;
  virtual HRESULT Logout() = 0;
  virtual int32_t GetStatus() = 0;
  virtual int32_t GetServerType() = 0;
  virtual WBASELIB::TStringBase<char> GetServerAddr() = 0;
  virtual WBASELIB::TStringBase<char> GetAppId() = 0;
  virtual WBASELIB::TStringBase<char> GetUserId() = 0;
  virtual WBASELIB::TStringBase<char> GetGroupId() = 0;
  virtual uint16_t GetSessionAppId() = 0;
  virtual WBASELIB::TStringBase<char> GetMixerUserId() = 0;
  virtual WBASELIB::TStringBase<char> GetDeviceId() = 0;
  virtual int32_t JoinGroup(const char* groupId) = 0;
  virtual HRESULT LeaveGroup() = 0;
  virtual HRESULT AddBusiness(IJwpBusinessBase* handler) = 0;
  virtual HRESULT RemoveBusiness(IJwpBusinessBase* handler) = 0;
  // No reference is added to the business object.
  virtual HRESULT QueryBusiness(REFIID iid, void** out) = 0;
  virtual HRESULT SendBusinessData(const rapidjson::Document& document) = 0;
  virtual HRESULT SendProtocol(const uint8_t* data, uint32_t length) = 0;
  virtual HRESULT PreLogin(const char* serverAddr, IJwpHttpClient* client, const char* appId, const char* token,
                           const char* companyId) = 0;

 protected:
  ~IJwpConnection() = default;
};

}  // namespace sonvix

// 4FC335FC-BF92-449A-93BC-AE4E09815D8E
inline constexpr IID IID_IJwpAv = {0x4FC335FC, 0xBF92, 0x449A, {0x93, 0xBC, 0xAE, 0x4E, 0x09, 0x81, 0x5D, 0x8E}};

class IJwpAvListener;

// The stream business: receive requests, publish answers and stream reports. Each
// request returns true when it was sent.
class IJwpAv : public sonvix::IJwpBusinessBase {
 public:
  virtual void SetListener(IJwpAvListener* listener) = 0;
  virtual bool ReportStream(const char* streamId, uint16_t width, uint16_t height, int32_t channelType,
                            int32_t reportType) = 0;
  virtual bool RequestRecv(uint8_t mediaType, const char* mediaId, const char* mediaOwner, const char* groupId,
                           const char* frontUserId, bool recv, const char* srcUserId) = 0;
  virtual bool PauseMedia(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                          const char* srcUserId, bool pause) = 0;
  virtual bool RequestSend(uint8_t mediaType, const char* mediaId, const char* groupId, const char* frontUserId,
                           bool send) = 0;
  virtual bool SendResult(uint8_t result, const char* streamId, bool send) = 0;

 protected:
  ~IJwpAv() = default;
};
