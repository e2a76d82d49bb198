#pragma once
// The business channels of the access connection beside the stream business's requests
// (IJwpConnection.h): the stream business's listener, presence and invitations, and
// text messages. The connection owns the business objects and hands them out through
// QueryBusiness without a reference. Slot order is the declaration order.
#include <cstdint>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "base/TStringBase.h"

// What the stream business reports (the Multi-AV module implements it).
class IJwpAvListener {
 public:
  virtual void OnRecvMediaRsp(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                              uint32_t channelId, uint32_t channelCheckCode, int32_t recv) = 0;
  virtual void OnRecvMediaRsp_Jwp(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                                  int32_t recv, const char* streamServer, const char* streamId,
                                  const char* subscribeToken) = 0;
  virtual void OnSendMediaRsp(uint8_t mediaType, const char* mediaId, uint32_t channelId, uint32_t channelCheckCode,
                              int32_t send) = 0;
  virtual void OnMediaSendReq_Jwp(uint8_t mediaType, const char* mediaId, int32_t send, const char* streamServer,
                                  const char* streamId, const char* publishToken) = 0;
  virtual void OnRecvMediaNotify(int32_t result, const char* srcUserId, uint8_t mediaType, const char* mediaId,
                                 int32_t pause) = 0;
  virtual void OnReceiverReconnect() = 0;

 protected:
  ~IJwpAvListener() = default;
};

namespace sonvix {

// 63F26FF8-A056-40F7-9904-6CF93860BB30
inline constexpr IID IID_IJwpOnline = {0x63F26FF8, 0xA056, 0x40F7, {0x99, 0x04, 0x6C, 0xF9, 0x38, 0x60, 0xBB, 0x30}};
// 39E7FC29-FDDC-4156-B873-6EF1A4333F23
inline constexpr IID IID_IJwpTMsg = {0x39E7FC29, 0xFDDC, 0x4156, {0xB8, 0x73, 0x6E, 0xF1, 0xA4, 0x33, 0x3F, 0x23}};

using JwpText = WBASELIB::TStringBase<char>;

// One terminal's state of a user.
struct JwpUserState {
  JwpText mutexType;
  int32_t online = 0;  // 1 online, 0 not
  JwpText customState;
  JwpText extendInfo;
};

struct JwpUserEntry {
  JwpText userId;
  std::vector<JwpUserState> states;
};

struct JwpAlias {
  JwpText name;
  JwpText value;
};

class IJwpOnlineListener {
 public:
  // result 0, or 302 when the server reported an error.
  virtual void OnRefreshUserStatusFinished(int32_t result, uint32_t requestId, const std::vector<JwpUserEntry>& users,
                                           int32_t totalPages, int32_t currentPage) = 0;
  virtual void OnInviteIncome(const char* inviterId, uint32_t inviteId, const char* groupId,
                              const char* extendInfo) = 0;
  virtual void OnInviteAccepted(const char* userId, uint32_t inviteId, const char* extendInfo) = 0;
  // reason 0 refused, 1 other answer, 2 no answer in time.
  virtual void OnInviteRejected(const char* userId, uint32_t inviteId, int32_t reason, const char* extendInfo) = 0;
  // reason 1 withdrawn by the inviter, 0 ended by the server, 2 expired here.
  virtual void OnInviteCanceled(const char* inviterId, uint32_t inviteId, int32_t reason) = 0;
  virtual void OnUserTerminalStateChanged(const char* userId, const JwpUserState& state) = 0;

 protected:
  ~IJwpOnlineListener() = default;
};

// Presence ("PS") and meeting invitations ("GS"). Sending operations return the
// connection's send result (0 sent, E_FAIL); an id handed out for a request that was
// not sent is withdrawn and the out value left as it was.
class IJwpOnline : public IJwpBusinessBase {
 public:
  virtual HRESULT AddListener(IJwpOnlineListener* listener) = 0;
  virtual HRESULT RemoveListener(IJwpOnlineListener* listener) = 0;
  // 1 for an empty list.
  virtual HRESULT QueryUsersState(const std::vector<JwpText>& userIds, uint32_t* requestId) = 0;
  virtual HRESULT QueryCompanyUsersState(uint32_t* requestId) = 0;
  virtual HRESULT UnsubscribeState(uint32_t* requestId) = 0;
  virtual HRESULT SetCustomState(const char* customState) = 0;
  virtual HRESULT InviteUsers(const std::vector<JwpText>& userIds, const std::vector<JwpAlias>& aliases,
                              const char* groupId, const char* extendInfo, uint32_t* inviteId) = 0;
  virtual HRESULT AbandonInvite(const std::vector<JwpText>& userIds, const std::vector<JwpAlias>& aliases,
                                uint32_t inviteId) = 0;
  virtual HRESULT AcceptInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) = 0;
  virtual HRESULT RejectInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) = 0;

 protected:
  ~IJwpOnline() = default;
};

class IJwpTMsgListener {
 public:
  virtual void OnRecvMsg(const char* srcUserId, uint32_t msgId, const char* text) = 0;
  virtual void OnRecvGroupMsg(const char* srcUserId, uint32_t msgId, const char* text) = 0;

 protected:
  ~IJwpTMsgListener() = default;
};

// Text messages ("SG") to one user or to the joined group.
class IJwpTMsg : public IJwpBusinessBase {
 public:
  virtual HRESULT AddListener(IJwpTMsgListener* listener) = 0;
  virtual HRESULT RemoveListener(IJwpTMsgListener* listener) = 0;
  // 0.
  virtual int32_t SendMsg(const char* dstUserId, const char* text, uint32_t* msgId) = 0;
  // 0 sent or not sent; 2 while no group is joined.
  virtual int32_t SendGroupMsg(const char* text, uint32_t* msgId) = 0;
  virtual int32_t SendGroupMsgToUsers(const std::vector<JwpText>& whiteList, const char* text, uint32_t* msgId) = 0;
  virtual int32_t SendGroupMsgExceptUsers(const std::vector<JwpText>& blackList, const char* text,
                                          uint32_t* msgId) = 0;

 protected:
  ~IJwpTMsg() = default;
};

}  // namespace sonvix
