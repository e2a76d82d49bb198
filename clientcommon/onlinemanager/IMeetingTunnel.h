#pragma once
// A meeting tunnel: how the client tells the access point that it is in a meeting.
// Type 1 joins the meeting's group on the signed-in online connection; type 2 logs in
// to the meeting gateway on a connection of its own. Slot order is the declaration order.
#include <cstdint>

#include "base/wtypes.h"

namespace onlinemanager {

// Results arrive on the access connection's threads; receivers move work to the main
// thread themselves.
class IMeetingTunnelNotify {
 public:
  // 0 success; 50001 a pending join cut short by a reconnection; else the access point's code.
  virtual void OnJoinMeetingResult(int32_t error) = 0;
  virtual void OnLeaveMeetingResult(int32_t error) = 0;
  virtual void OnMeetingUserJoined(int32_t userId) = 0;
  virtual void OnMeetingUserLeaved(int32_t userId) = 0;

 protected:
  ~IMeetingTunnelNotify() = default;
};

class IMeetingTunnel {
 public:
  virtual void AddNotify(IMeetingTunnelNotify* notify) = 0;
  virtual void RemoveNotify(IMeetingTunnelNotify* notify) = 0;
  virtual void ClearNotify() = 0;
  // Type 1: a GUID; type 2: a GwJoinParam. The result comes through OnJoinMeetingResult.
  virtual bool JoinMeeting(const void* param) = 0;
  virtual bool LeaveMeeting() = 0;
  virtual bool InitModel() = 0;
  virtual bool UninitModel() = 0;

 protected:
  ~IMeetingTunnel() = default;
};

class IGwConnection : public IMeetingTunnel {
 public:
  virtual ~IGwConnection() = default;
};

// The join argument of a type-2 tunnel.
struct GwJoinParam {
  GUID meetingGuid{};
  uint32_t userId = 0;      // sent as decimal text
  uint32_t checkCode = 0;
  uint16_t sessionAppId = 0;  // handed on unchanged to the gateway login
  const char* serverAddr = nullptr;
};

// Meeting tunnel types.
constexpr int32_t kTunnelNone = 0;
constexpr int32_t kTunnelPaas = 1;
constexpr int32_t kTunnelGateway = 2;

// Codes of the online objects.
constexpr int32_t kJoinCutByReconnect = 50001;
constexpr int32_t kOfflineForcedLogout = 50002;
constexpr int32_t kReconnectStopped = 50010;
constexpr int32_t kOfflineNotOnline = 30;
constexpr int32_t kErrorLoggedInElsewhere = 36;

}  // namespace onlinemanager
