/*
 * Owns the online-service adaptor and republishes what it reports. Requests go down through
 * m_paasOnline and do nothing while it is null; initPaasOnline, also run by loginPaasOnline, is
 * what creates it. Login events come back as signals, with the reconnect ones filtered by tunnel
 * type, while presence and invitation events become notifications. A status change carries only
 * user ids, so it starts a query whose answer is what gets posted.
 */
#include "ui/bridges/adaptors/PaasOnlineManager.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/objects/BLInviteModel.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/UiLog.h"

namespace {

Id Number(long long value) { return NSNumber::numberWithInteger(value); }

}  // namespace

PaasOnlineManager& PaasOnlineManager::instance() {
  // Held by a shared_ptr because initPaasOnline hands out weak_from_this(), which would be empty
  // otherwise. The two lambdas ask the container at the time of use, not here.
  static const std::shared_ptr<PaasOnlineManager> manager = std::make_shared<PaasOnlineManager>(
      [] {
        onlinemanager::IOnlineManager* online = CConfDataContainer::GetInstance()->GetOnlineManager();
        onlinemanager::IPaasOnline* paas = nullptr;
        if (online) online->GetPaasOnline(&paas);
        return paas;
      },
      [] { return CConfDataContainer::GetInstance()->GetTunnelType(); });
  return *manager;
}

PaasOnlineManager::PaasOnlineManager(std::function<onlinemanager::IPaasOnline*()> source,
                                     std::function<uint32_t()> tunnelType)
    : m_source(std::move(source)), m_tunnelType(std::move(tunnelType)) {}

PaasOnlineManager::~PaasOnlineManager() {
  // The adaptor goes first, so its notify is withdrawn from the service before the streams
  // complete.
  m_paasOnline.reset();
  for (Signal<Id>* signal : {&signalOnline, &signalOffline, &signalReconnectReady, &signalReconnectStart,
                             &signalReconnectSuccess, &signalReconnectFailed})
    signal->sendCompleted();
}

void PaasOnlineManager::initPaasOnline() {
  if (m_paasOnline) return;
  onlinemanager::IPaasOnline* paas = m_source ? m_source() : nullptr;
  // Nothing is stored on failure, so a later call tries again.
  if (!paas) return;
  m_paasOnline = std::make_unique<PaasOnlineAdaptor>(paas, weak_from_this(), weak_from_this());
}

void PaasOnlineManager::releasePaasOnline() { m_paasOnline.reset(); }

void PaasOnlineManager::loginPaasOnline(const onlinemanager::PaasLoginParam& param) {
  initPaasOnline();
  if (m_paasOnline) m_paasOnline->login(param, false);
}

void PaasOnlineManager::relogin() {
  if (m_paasOnline) m_paasOnline->relogin(true);
}

void PaasOnlineManager::logout() {
  if (m_paasOnline) m_paasOnline->logout();
}

bool PaasOnlineManager::isInMeeting() { return m_paasOnline && m_paasOnline->isInMeeting(); }

void PaasOnlineManager::reconnectionPaasOnline() {
  if (m_paasOnline) m_paasOnline->setReconnectionStrategy();
}

void PaasOnlineManager::setUnConnectionPaasOnline() {
  if (m_paasOnline) m_paasOnline->setUnReconnectionStrategy();
}

UserOnlineAdaptor* PaasOnlineManager::userOnlineAdaptor() {
  return m_paasOnline ? m_paasOnline->userOnlineAdaptor() : nullptr;
}

bool PaasOnlineManager::needNotifyMediaSessionState(int32_t type) {
  const uint32_t current = m_tunnelType ? m_tunnelType() : 0;
  UiLogLine("NeedNotifyMediaSessionState, curType = %ld, tunnelType = %d", static_cast<long>(current), type);
  // 0 means no media tunnel and matches nothing, not even type 0. Widening to 64 bits keeps a
  // negative type from matching a large unsigned value: 4294967295 does not equal -1.
  return current != 0 && static_cast<int64_t>(current) == type;
}

// Type 1 passes without looking at the container. With media tunnel type 2 in use, 2 passes as
// well and 3 is dropped.
bool PaasOnlineManager::PassesReconnect(int32_t type) { return type == 1 || needNotifyMediaSessionState(type); }

void PaasOnlineManager::OnOnline() {
  UiLogLine("OnOnline");
  signalOnline.send(nullptr);
}

void PaasOnlineManager::OnOffline(int32_t reason) {
  // The log shows the reason as unsigned, so -1 appears as 4294967295, while the signal carries
  // -1.
  UiLogLine("OnOffline %lu", static_cast<unsigned long>(static_cast<uint32_t>(reason)));
  signalOffline.send(Number(reason));
}

void PaasOnlineManager::OnReadyReconnect(int32_t type) {
  // Logged before the filter, so dropped events show up in the log too.
  UiLogLine("OnReadyReconnect");
  if (PassesReconnect(type)) signalReconnectReady.send(Number(type));
}

void PaasOnlineManager::OnReconnectStart(int32_t type) {
  UiLogLine("OnReconnectStart");
  if (PassesReconnect(type)) signalReconnectStart.send(Number(type));
}

void PaasOnlineManager::OnReconnectSucess(int32_t type) {
  UiLogLine("OnReconnectSucess");
  if (PassesReconnect(type)) signalReconnectSuccess.send(Number(type));
}

void PaasOnlineManager::OnReconnectFail(int32_t type, int32_t error) {
  UiLogLine("OnReconnectFail");
  if (!PassesReconnect(type)) return;
  auto failure = NSMutableDictionary::make();
  failure->setObject(Number(type), NSString::from("disconnectTunnel"));
  failure->setObject(Number(error), NSString::from("errorCode"));
  signalReconnectFailed.send(failure);
}

void PaasOnlineManager::OnUserStatusChanged(const std::vector<uint32_t>& userIds) {
  UserOnlineAdaptor* adaptor = userOnlineAdaptor();
  if (!adaptor) return;
  std::vector<Id> ids;
  for (uint32_t id : userIds) ids.push_back(Number(id));
  adaptor->queryUserStatus(NSArray::with(std::move(ids)).get());
}

void PaasOnlineManager::OnQueryUserStatus(const std::shared_ptr<UserOnlineInfoObj>& info) {
  if (!info) return;
  // In-meeting is tested first and wins over the raw status: in a meeting gives 1, otherwise a raw
  // status of 3 gives 2 and 0 stays 0.
  const long long status = info->isInMeeting() ? 1 : info->status != 0 ? 2 : 0;
  auto userInfo = NSMutableDictionary::make();
  userInfo->setObject(Number(info->userID), NSString::from("userID"));
  userInfo->setObject(Number(status), NSString::from("status"));
  userInfo->setObject(info, NSString::from("userOnlineInfo"));
  NSNotificationCenter::defaultCenter().postNotification(kNotificationPassUserStatusChange, nullptr, userInfo);
}

void PaasOnlineManager::OnInviteIncome(uint32_t inviterId, uint32_t inviteId,
                                       const std::shared_ptr<InviteDataObj>& data) {
  auto model = std::make_shared<BLInviteModel>();
  model->inviterUserId = inviterId;
  model->inviteId = inviteId;
  model->inviteData = data;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationPassUserInvite, model);
  NSNotificationCenter::defaultCenter().postNotification(kNotificationRefreshCallRecord);
}

// The model's inviteData is left unset here, and unlike OnInviteIncome no call-record refresh is
// posted.
void PaasOnlineManager::OnAbandonInvite(uint32_t userId, uint32_t inviteId, int32_t reason) {
  auto model = std::make_shared<BLInviteModel>();
  model->inviterUserId = userId;
  model->inviteId = inviteId;
  model->inviteAbandoned = reason;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationPassUserInviteAbandoned, model);
}
