/*
 * Stands between the user interface and the online service. The constructor registers a notify and
 * a strategy with the service, calls are then forwarded to it, and the destructor withdraws both.
 * Without a service every forwarded request answers false.
 */
#include "ui/bridges/adaptors/PaasOnlineAdaptor.h"

#include <vector>

#include "clientcommon/onlinemanager/IUserOnline.h"
#include "ui/bridges/adaptors/PaasStatusUtilAdaptor.h"

namespace {
constexpr int32_t kCustomStateProperty = 1;
constexpr int32_t kInMeetingStatus = 1;
}  // namespace

PaasOnlineAdaptor::PaasOnlineAdaptor(onlinemanager::IPaasOnline* paasOnline,
                                     std::weak_ptr<PaasOnlineDelegate> delegate,
                                     std::weak_ptr<UserOnlineDelegate> userDelegate)
    : m_paasOnline(paasOnline),
      m_notify(std::make_unique<PaasOnlineNotify>(std::move(delegate))),
      m_strategy(std::make_unique<ReconnectionStrategy>(0)) {
  // Without a service m_userOnlineAdaptor stays null, but the strategy exists, so its setters
  // still work.
  if (!m_paasOnline) return;
  m_paasOnline->AddNotify(m_notify.get());
  onlinemanager::IUserOnline* userOnline = nullptr;
  m_paasOnline->GetUserOnline(&userOnline);
  m_userOnlineAdaptor = std::make_unique<UserOnlineAdaptor>(userOnline, std::move(userDelegate));
  m_paasOnline->SetReconnectionStrategy(m_strategy.get());
}

PaasOnlineAdaptor::~PaasOnlineAdaptor() {
  if (!m_paasOnline) return;
  // Withdrawn first: the service calls both from its own threads.
  m_paasOnline->RemoveNotify(m_notify.get());
  m_paasOnline->SetReconnectionStrategy(nullptr);
}

bool PaasOnlineAdaptor::login(const onlinemanager::PaasLoginParam& param, bool forceLogin) {
  return m_paasOnline && m_paasOnline->Login(param, forceLogin);
}

bool PaasOnlineAdaptor::relogin(bool force) { return m_paasOnline && m_paasOnline->Relogin(force); }

bool PaasOnlineAdaptor::logout() { return m_paasOnline && m_paasOnline->Logout(); }

bool PaasOnlineAdaptor::connectProperty(int32_t property, NSMutableString* status) {
  std::vector<char> buffer(512, '\0');
  int32_t needed = 0;
  const bool ok = m_paasOnline &&
                  m_paasOnline->GetConnectProperty(property, buffer.data(), static_cast<int32_t>(buffer.size()), &needed);
  // Forces an end within the buffer, so at most 511 bytes are read even if the service left no
  // terminator.
  buffer.back() = '\0';
  if (status) status->appendString(ok ? std::string(buffer.data()) : std::string());
  return ok;
}

// Reads the custom state as text and tests bit 1 in it: "5" is 4 + 1 and answers true, "4" answers
// false. An unreadable property also answers false.
bool PaasOnlineAdaptor::isInMeeting() {
  auto text = NSMutableString::make();
  if (!connectProperty(kCustomStateProperty, text.get())) return false;
  return PaasStatusUtilAdaptor::existWithCustomInfo(text.get(), kInMeetingStatus);
}

bool PaasOnlineAdaptor::triggerNotify() { return m_paasOnline && m_paasOnline->TriggerNotify(); }

const std::shared_ptr<MeetingTunnelAdaptor>& PaasOnlineAdaptor::meetingTunnelAdaptor() {
  if (!m_meetingTunnelAdaptor) {
    onlinemanager::IMeetingTunnel* tunnel = nullptr;
    if (m_paasOnline) m_paasOnline->GetMeetingTunnel(&tunnel);
    // Without a service a null tunnel is still passed on. A null result is not remembered, so the
    // next call would ask again.
    m_meetingTunnelAdaptor = MeetingTunnelAdaptor::initWithMeetingTunnel(tunnel);
  }
  return m_meetingTunnelAdaptor;
}
