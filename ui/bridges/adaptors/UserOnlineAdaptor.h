#pragma once
// The online-presence and invitation service in front of the windows. Made once per
// presence sign-in; owns the notify it registers with the service and, when released,
// unregisters it (the service's RemoveNotify waits for calls into it on other threads)
// before freeing it. The service is not owned.
//
// Threads: main thread only. Callbacks reach the delegate on the main thread (see
// UserOnlineNotify).
#include <cstdint>
#include <memory>
#include <vector>

#include "clientcommon/onlinemanager/IUserOnline.h"
#include "platform/foundation/NSValue.h"
#include "ui/bridges/adaptors/UserOnlineNotify.h"

class UserOnlineAdaptor {
 public:
  UserOnlineAdaptor(onlinemanager::IUserOnline* userOnline, std::weak_ptr<UserOnlineDelegate> delegate);
  ~UserOnlineAdaptor();
  UserOnlineAdaptor(const UserOnlineAdaptor&) = delete;
  UserOnlineAdaptor& operator=(const UserOnlineAdaptor&) = delete;

  // Publishes the in-meeting bit ("1") / clears the custom info ("").
  void setInMeeting();
  void setLeaveMeeting();
  // 1 when the service took the text, else 0. A nil text sends "".
  long setSelfCustomInfo(const NSString* customInfo);
  // Each id is answered through OnQueryUserStatus before this returns.
  void queryUserStatus(const NSArray* userIds);
  // YES only when the service sent the invitation and handed back a non-zero invite id.
  bool inviteUsers(const NSArray* userIds, const InviteDataObj* inviteData);
  bool acceptInvite(uint32_t userId, uint32_t inviteId, bool isAccept);
  bool rejectAllInvite(unsigned long reason);
  bool abandonInvite(uint32_t inviteId, const NSArray* userIds);

  onlinemanager::IUserOnline* userOnline() const { return m_userOnline; }
  UserOnlineNotify* p_Notify() const { return m_notify.get(); }

 private:
  onlinemanager::IUserOnline* const m_userOnline;
  // Shared with the status query's callback, so a delegate that releases this adaptor
  // while being answered does not free the notify under the service's call.
  std::shared_ptr<UserOnlineNotify> m_notify;
};
