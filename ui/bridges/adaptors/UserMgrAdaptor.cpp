#include "ui/bridges/adaptors/UserMgrAdaptor.h"

#include <vector>

#include "ui/bridges/conversions/ConversionText.h"
#include "ui/bridges/conversions/RoomUserConversions.h"

namespace {
// GetUserList: the local participant as well.
constexpr uint32_t kWithLocalUser = 4;
}  // namespace

std::shared_ptr<UserMgrAdaptor> UserMgrAdaptor::initWithUserMgr(IUserManager* userMgr) {
  return std::make_shared<UserMgrAdaptor>(userMgr);
}

int32_t UserMgrAdaptor::compareUser(const RoomUserInfoObj* first, const RoomUserInfoObj* second) {
  RoomUserInfo a, b;
  RoomUserInfoObjToRoomUserInfo(first, a);
  RoomUserInfoObjToRoomUserInfo(second, b);
  return m_userMgr ? m_userMgr->CompareUser(a, b) : 0;
}

void UserMgrAdaptor::setShowUserTree(bool show) {
  if (m_userMgr) m_userMgr->SetShowUserTree(show);
}

bool UserMgrAdaptor::getShowUserTree() { return m_userMgr && m_userMgr->GetShowUserTree(); }

bool UserMgrAdaptor::getUserTreeNodeList(NSMutableArray* nodes) {
  if (!m_userMgr) return false;
  std::vector<DeptNodeInfo> list;
  const bool result = m_userMgr->GetUserTreeNodeList(&list);
  if (!nodes) return result;
  for (const DeptNodeInfo& node : list) {
    auto object = std::make_shared<DeptNodeInfoObj>();
    object->nNodeType = node.nNodeType;
    TextToProperty(node.strNodeID, object->strNodeID);
    TextToProperty(node.strNodeName, object->strNodeName);
    TextToProperty(node.strParentID, object->strParentID);
    object->nLevel = node.nLevel;
    nodes->addObject(object);
  }
  return result;
}

bool UserMgrAdaptor::hasDataUser() { return m_userMgr && m_userMgr->HasDataUser(); }

bool UserMgrAdaptor::getDataUser(RoomUserInfoObj* user) {
  RoomUserInfo record;
  if (!m_userMgr || !m_userMgr->GetDataUser(&record)) return false;
  RoomUserInfoToRoomUserInfoObj(record, user);
  return true;
}

uint64_t UserMgrAdaptor::getLocalUserID() { return m_userMgr ? m_userMgr->GetLocalUserID() : 0; }

bool UserMgrAdaptor::getLocalUser(RoomUserInfoObj* user) {
  RoomUserInfo record;
  const bool found = m_userMgr && m_userMgr->GetLocalUser(&record);
  RoomUserInfoToRoomUserInfoObj(record, user);
  return found;
}

bool UserMgrAdaptor::getUser(uint64_t userId, RoomUserInfoObj* user) {
  RoomUserInfo record;
  const bool found = m_userMgr && m_userMgr->GetUser(uint32_t(userId), &record);
  RoomUserInfoToRoomUserInfoObj(record, user);
  return found;
}

bool UserMgrAdaptor::modifyUser(uint64_t userId, const RoomUserInfoObj* user) {
  RoomUserInfo record;
  if (!m_userMgr || !RoomUserInfoObjToRoomUserInfo(user, record)) return false;
  return m_userMgr->ModifyUser(uint32_t(userId), record);
}

void UserMgrAdaptor::getUserList(NSMutableArray* users) {
  if (!m_userMgr || !users) return;
  std::vector<RoomUserInfo> list;
  m_userMgr->GetUserList(&list, kWithLocalUser);
  auto converted = NSMutableArray::make();
  RoomUserInfoListToNSArray(list, converted.get());
  users->addObjectsFromArray(*converted);
}

void UserMgrAdaptor::getUserRecords(std::vector<RoomUserInfo>* users) {
  if (m_userMgr && users) m_userMgr->GetUserList(users, kWithLocalUser);
}

bool UserMgrAdaptor::removeUser(uint64_t userId) {
  if (m_userMgr) m_userMgr->RemoveUser(uint32_t(userId));
  return true;
}

bool UserMgrAdaptor::modifyUserOffline(uint64_t userId) {
  if (m_userMgr) m_userMgr->ModifyUserOffline(uint32_t(userId));
  return true;
}

uint64_t UserMgrAdaptor::getOnlineCount() { return m_userMgr ? m_userMgr->GetOnlineCount() : 0; }
