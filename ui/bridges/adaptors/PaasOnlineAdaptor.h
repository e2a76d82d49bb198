#pragma once
// The online-service login in front of the user interface: it registers its notify and
// its reconnection strategy (0, do not reconnect, until set) with the service, and owns
// the presence adaptor. When released it withdraws both from the service before freeing
// them (the service's RemoveNotify waits for calls into the notify on other threads).
// The service is not owned.
//
// Threads: main thread only; callbacks reach the delegates on the main thread.
#include <cstdint>
#include <memory>

#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "platform/foundation/NSString.h"
#include "ui/bridges/adaptors/MeetingTunnelAdaptor.h"
#include "ui/bridges/adaptors/PaasOnlineNotify.h"
#include "ui/bridges/adaptors/ReconnectionStrategy.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"

class PaasOnlineAdaptor {
 public:
  PaasOnlineAdaptor(onlinemanager::IPaasOnline* paasOnline, std::weak_ptr<PaasOnlineDelegate> delegate,
                    std::weak_ptr<UserOnlineDelegate> userDelegate);
  ~PaasOnlineAdaptor();
  PaasOnlineAdaptor(const PaasOnlineAdaptor&) = delete;
  PaasOnlineAdaptor& operator=(const PaasOnlineAdaptor&) = delete;

  bool login(const onlinemanager::PaasLoginParam& param, bool forceLogin);
  bool relogin(bool force);
  bool logout();
  // Appends the property's text (empty when it cannot be read) and answers the service.
  bool connectProperty(int32_t property, NSMutableString* status);
  // The custom state of this login carries the in-meeting bit.
  bool isInMeeting();
  bool triggerNotify();
  void setReconnectionStrategy() { m_strategy->SetStrategy(1); }
  void setUnReconnectionStrategy() { m_strategy->SetStrategy(0); }
  int32_t strategy() const { return m_strategy->GetStrategy(); }
  // Made on first use; the same object afterwards.
  const std::shared_ptr<MeetingTunnelAdaptor>& meetingTunnelAdaptor();
  UserOnlineAdaptor* userOnlineAdaptor() const { return m_userOnlineAdaptor.get(); }
  onlinemanager::IPaasOnline* paasOnline() const { return m_paasOnline; }

 private:
  onlinemanager::IPaasOnline* const m_paasOnline;
  std::unique_ptr<PaasOnlineNotify> m_notify;
  std::unique_ptr<ReconnectionStrategy> m_strategy;
  std::unique_ptr<UserOnlineAdaptor> m_userOnlineAdaptor;
  std::shared_ptr<MeetingTunnelAdaptor> m_meetingTunnelAdaptor;
};
