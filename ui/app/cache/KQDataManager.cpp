/*
 * Holds the signed-in user's profile in memory and the two join options in the user defaults. The
 * profile is made lazily by myUserInfo and can then be filled from the meeting core's local
 * participant; the const getters that the foundation calls read it without making it.
 */
#include "ui/app/cache/KQDataManager.h"

#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"

namespace {

std::function<std::string()>& SignInUserNameSource() {
  static std::function<std::string()> source;
  return source;
}

// Synchronizes after each write, so that the choice does not wait for a later save.
void WriteThrough(bool value, const char* key) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setBool(value, key);
  defaults.synchronize();
}

}  // namespace

KQDataManager& KQDataManager::shared() {
  static KQDataManager manager;
  return manager;
}

void KQDataManager::setSignInUserNameSource(std::function<std::string()> source) {
  SignInUserNameSource() = std::move(source);
}

void KQDataManager::installAsSignedInUser() { UiServices::setSignedInUser(this); }

const std::shared_ptr<TagUserInfoObj>& KQDataManager::myUserInfo() {
  if (!m_myUserInfo) {
    m_myUserInfo = std::make_shared<TagUserInfoObj>();
    // The source is asked just when a profile is made; setting another source later leaves an
    // existing profile as it is.
    const auto& source = SignInUserNameSource();
    m_myUserInfo->displayName->setString(source ? source() : std::string());
  }
  return m_myUserInfo;
}

// Drops the profile alone: the flags, the function object and the stored join options stay.
void KQDataManager::clearData() { shared().m_myUserInfo.reset(); }

void KQDataManager::resetMyUserInfo() {
  ConfDataContainerAdaptor* adaptor = ConfDataContainerAdaptor::getInstance();
  if (adaptor && adaptor->userMgr) resetMyUserInfoFrom(*adaptor->userMgr);
}

void KQDataManager::resetMyUserInfoFrom(UserMgrAdaptor& users) {
  auto local = std::make_shared<RoomUserInfoObj>();
  // When the core has no local user the profile keeps its old values.
  if (!users.getLocalUser(local.get())) return;
  const auto& info = myUserInfo();
  info->userId = static_cast<int64_t>(local->dwUserID);
  // A new string object replaces the old one, so a holder of the earlier string does not see the
  // change. A missing text becomes an empty one.
  info->userName = NSMutableString::make(local->strUserName ? local->strUserName->utf8() : std::string());
  info->displayName = NSMutableString::make(local->strNickName ? local->strNickName->utf8() : std::string());
}

bool KQDataManager::isOpenCamera() const { return NSUserDefaults::standardUserDefaults().boolForKey(kOpenCameraKey); }
void KQDataManager::setIsOpenCamera(bool value) { WriteThrough(value, kOpenCameraKey); }
bool KQDataManager::isOpenMicrophone() const {
  return NSUserDefaults::standardUserDefaults().boolForKey(kOpenMicrophoneKey);
}
void KQDataManager::setIsOpenMicrophone(bool value) { WriteThrough(value, kOpenMicrophoneKey); }

// Gives 0 before a profile exists; the two text getters below give an empty string in that case.
int64_t KQDataManager::userId() const { return m_myUserInfo ? m_myUserInfo->userId : 0; }
std::string KQDataManager::userName() const {
  return m_myUserInfo && m_myUserInfo->userName ? m_myUserInfo->userName->utf8() : std::string();
}
std::string KQDataManager::displayName() const {
  return m_myUserInfo && m_myUserInfo->displayName ? m_myUserInfo->displayName->utf8() : std::string();
}
