#include "ui/bridges/adaptors/UserOnlineAdaptor.h"

#include <string>

#include "ui/bridges/adaptors/PaasStatusUtilAdaptor.h"
#include "ui/bridges/conversions/PresenceConversions.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {
constexpr uint32_t kInMeetingStatus = 1;

// The intValue of every number, in order; other elements and a nil array give nothing.
std::vector<uint32_t> UserIdsOf(const NSArray* ids) {
  std::vector<uint32_t> out;
  if (!ids) return out;
  for (const Id& item : ids->items())
    if (auto* number = dynamic_cast<const NSNumber*>(item.get()))
      out.push_back(static_cast<uint32_t>(static_cast<int32_t>(number->integerValue())));
  return out;
}
}  // namespace

UserOnlineAdaptor::UserOnlineAdaptor(onlinemanager::IUserOnline* userOnline,
                                     std::weak_ptr<UserOnlineDelegate> delegate)
    : m_userOnline(userOnline), m_notify(std::make_shared<UserOnlineNotify>(std::move(delegate))) {
  if (m_userOnline) m_userOnline->AddNotify(m_notify.get());
}

UserOnlineAdaptor::~UserOnlineAdaptor() {
  if (m_userOnline) m_userOnline->RemoveNotify(m_notify.get());
}

void UserOnlineAdaptor::setInMeeting() {
  auto info = NSMutableString::make();
  PaasStatusUtilAdaptor::makeWithStatus(kInMeetingStatus, info.get());
  setSelfCustomInfo(info.get());
}

void UserOnlineAdaptor::setLeaveMeeting() { setSelfCustomInfo(NSMutableString::make().get()); }

long UserOnlineAdaptor::setSelfCustomInfo(const NSString* customInfo) {
  if (!m_userOnline) return 0;
  std::string text;
  NSStringToStdString(customInfo, text);
  return m_userOnline->SetSelfCustomInfo(text.c_str()) ? 1 : 0;
}

void UserOnlineAdaptor::queryUserStatus(const NSArray* userIds) {
  if (!m_userOnline) return;
  std::shared_ptr<UserOnlineNotify> notify = m_notify;
  m_userOnline->QueryUserStatus(UserIdsOf(userIds),
                                [notify](const onlinemanager::UserOnlineInfo& info) { notify->OnQueryUserStatus(info); });
}

bool UserOnlineAdaptor::inviteUsers(const NSArray* userIds, const InviteDataObj* inviteData) {
  if (!m_userOnline) return false;
  onlinemanager::InviteData data;
  if (inviteData) InviteDataObjToInviteData(*inviteData, data);
  uint32_t inviteId = 0;
  return m_userOnline->InviteUsers(UserIdsOf(userIds), data, &inviteId) && inviteId != 0;
}

bool UserOnlineAdaptor::acceptInvite(uint32_t userId, uint32_t inviteId, bool isAccept) {
  return m_userOnline && m_userOnline->AcceptInvite(userId, inviteId, isAccept);
}

bool UserOnlineAdaptor::rejectAllInvite(unsigned long reason) {
  return m_userOnline && m_userOnline->RejectAllInvite(static_cast<uint32_t>(reason), {});
}

bool UserOnlineAdaptor::abandonInvite(uint32_t inviteId, const NSArray* userIds) {
  return m_userOnline && m_userOnline->AbandonInvite(inviteId, UserIdsOf(userIds));
}
