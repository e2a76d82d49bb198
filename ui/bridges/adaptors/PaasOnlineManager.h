#pragma once
// The user interface's presence service: it makes the online-service adaptor on the
// first login (and keeps it across logouts), and turns the service's callbacks into six
// event streams and the presence notifications, all on the main thread in the order the
// service reported them. Streams complete when the manager goes.
//
// Values on the streams: signalOnline nil; signalOffline, signalReconnectReady,
// signalReconnectStart and signalReconnectSuccess an NSNumber; signalReconnectFailed
// {"disconnectTunnel": type, "errorCode": code}. A reconnect event passes only for the
// online tunnel (type 1) or the media tunnel type the container uses now.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/foundation/Signal.h"
#include "ui/bridges/adaptors/PaasOnlineAdaptor.h"

class PaasOnlineManager final : public PaasOnlineDelegate,
                                public UserOnlineDelegate,
                                public std::enable_shared_from_this<PaasOnlineManager> {
 public:
  // The process's manager, over the data container's online manager and tunnel type.
  static PaasOnlineManager& instance();

  // source: the service (null when it cannot be had); tunnelType: the media tunnel type
  // in use now (0 none).
  PaasOnlineManager(std::function<onlinemanager::IPaasOnline*()> source, std::function<uint32_t()> tunnelType);
  ~PaasOnlineManager();
  PaasOnlineManager(const PaasOnlineManager&) = delete;
  PaasOnlineManager& operator=(const PaasOnlineManager&) = delete;

  Signal<Id> signalOnline, signalOffline, signalReconnectReady, signalReconnectStart, signalReconnectSuccess,
      signalReconnectFailed;
  std::shared_ptr<MeetingTunnelAdaptor> meetingTunnel;

  void initPaasOnline();
  // Lets the online-service adaptor go while the service still exists: before the
  // container releases its online manager (a later initPaasOnline makes a new one).
  void releasePaasOnline();
  void loginPaasOnline(const onlinemanager::PaasLoginParam& param);
  void relogin();
  void logout();
  bool isInMeeting();
  void reconnectionPaasOnline();
  void setUnConnectionPaasOnline();
  UserOnlineAdaptor* userOnlineAdaptor();
  bool needNotifyMediaSessionState(int32_t type);
  PaasOnlineAdaptor* paasOnline() const { return m_paasOnline.get(); }

  // PaasOnlineDelegate
  void OnOnline() override;
  void OnOffline(int32_t reason) override;
  void OnReadyReconnect(int32_t type) override;
  void OnReconnectStart(int32_t type) override;
  void OnReconnectSucess(int32_t type) override;
  void OnReconnectFail(int32_t type, int32_t error) override;
  // UserOnlineDelegate
  void OnQueryUserStatus(const std::shared_ptr<UserOnlineInfoObj>& info) override;
  void OnUserStatusChanged(const std::vector<uint32_t>& userIds) override;
  void OnRefreshUserStatusFinished(uint32_t, int32_t) override {}
  void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const std::shared_ptr<InviteDataObj>& data) override;
  void OnInviteAccepted(uint32_t, uint32_t) override {}
  void OnInviteRejected(uint32_t, uint32_t, int32_t) override {}
  void OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) override;

 private:
  bool PassesReconnect(int32_t type);

  const std::function<onlinemanager::IPaasOnline*()> m_source;
  const std::function<uint32_t()> m_tunnelType;
  std::unique_ptr<PaasOnlineAdaptor> m_paasOnline;
};
