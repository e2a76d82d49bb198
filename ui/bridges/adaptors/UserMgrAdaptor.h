#pragma once
// The room's participant table as the user interface reads it: one call of the core's
// user manager per operation, with the participant records converted to and from
// RoomUserInfoObj. The manager belongs to the data container and outlives the adaptor;
// without one every question answers NO or 0 and every change does nothing.
// User ids are passed to the core as their low 32 bits. Main thread only.
#include <cstdint>
#include <vector>

#include "clientcommon/meetingcore/IUserManager.h"
#include "platform/foundation/NSValue.h"

class RoomUserInfoObj;

class UserMgrAdaptor final : public NSObject {
 public:
  static std::shared_ptr<UserMgrAdaptor> initWithUserMgr(IUserManager* userMgr);
  explicit UserMgrAdaptor(IUserManager* userMgr) : m_userMgr(userMgr) {}

  IUserManager* userMgr() const { return m_userMgr; }

  // Negative when the first comes first in the member list.
  int32_t compareUser(const RoomUserInfoObj* first, const RoomUserInfoObj* second);
  void setShowUserTree(bool show);
  bool getShowUserTree();
  // Appends one DeptNodeInfoObj per node, in the core's order.
  bool getUserTreeNodeList(NSMutableArray* nodes);
  bool hasDataUser();
  // Fills the object only when the core has a data user.
  bool getDataUser(RoomUserInfoObj* user);
  uint64_t getLocalUserID();
  // Both fill the object whatever the core answers: test the result.
  bool getLocalUser(RoomUserInfoObj* user);
  bool getUser(uint64_t userId, RoomUserInfoObj* user);
  // NO, and nothing changed, when the object does not convert.
  bool modifyUser(uint64_t userId, const RoomUserInfoObj* user);
  // Appends the online participants outside group rooms, the local one included, in
  // the member-list order.
  void getUserList(NSMutableArray* users);
  // The same participants as the core keeps them, unconverted: for a caller that reads a
  // few fields of every participant (converting thousands costs a frame's time many times).
  void getUserRecords(std::vector<RoomUserInfo>* users);
  bool removeUser(uint64_t userId);
  bool modifyUserOffline(uint64_t userId);
  uint64_t getOnlineCount();

 private:
  IUserManager* const m_userMgr;
};
