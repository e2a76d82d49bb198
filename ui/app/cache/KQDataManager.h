#pragma once
// The signed-in user's data: the profile and the functions the user may use, the
// sign-in and in-meeting flags, and the two join options, which live in the user
// defaults ("kJoinMeetingOpenCamera", "kJoinMeetingOpenMicrophone") and are written
// through at once. It is the signed-in user of UiServices once installed.
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/app/models/UserObjects.h"
#include "ui/foundation/support/UiServices.h"

class UserMgrAdaptor;

class KQDataManager final : public ISignedInUser {
 public:
  static constexpr const char* kOpenCameraKey = "kJoinMeetingOpenCamera";
  static constexpr const char* kOpenMicrophoneKey = "kJoinMeetingOpenMicrophone";

  static KQDataManager& shared();
  // The sign-in user name a new profile starts from: the front service sets the source
  // (its login information's user name); without one the name is empty.
  static void setSignInUserNameSource(std::function<std::string()> source);
  // Makes this the signed-in user that the foundation asks (UiServices).
  void installAsSignedInUser();

  // Made on first access after clearData: empty texts, the display name the sign-in
  // user name.
  const std::shared_ptr<TagUserInfoObj>& myUserInfo();
  void setMyUserInfo(std::shared_ptr<TagUserInfoObj> info) { m_myUserInfo = std::move(info); }
  static void clearData();
  // The local participant of the meeting core: id, user name and nickname.
  void resetMyUserInfo();
  void resetMyUserInfoFrom(UserMgrAdaptor& users);

  const std::shared_ptr<TagUserFunctionObj>& myUserFunctionObj() const { return m_myUserFunctionObj; }
  void setMyUserFunctionObj(std::shared_ptr<TagUserFunctionObj> functions) { m_myUserFunctionObj = std::move(functions); }
  bool isLogin() const { return m_isLogin; }
  void setIsLogin(bool value) { m_isLogin = value; }
  bool isInMeeting() const { return m_isInMeeting; }
  void setIsInMeeting(bool value) { m_isInMeeting = value; }
  bool isHowlCloseAudio() const { return m_isHowlCloseAudio; }
  void setIsHowlCloseAudio(bool value) { m_isHowlCloseAudio = value; }
  bool isOpenCamera() const;
  void setIsOpenCamera(bool value);
  bool isOpenMicrophone() const;
  void setIsOpenMicrophone(bool value);

  // ISignedInUser, from myUserInfo.
  int64_t userId() const override;
  std::string userName() const override;
  std::string displayName() const override;

 private:
  KQDataManager() = default;
  std::shared_ptr<TagUserInfoObj> m_myUserInfo;
  std::shared_ptr<TagUserFunctionObj> m_myUserFunctionObj;
  bool m_isLogin = false;
  bool m_isInMeeting = false;
  bool m_isHowlCloseAudio = false;
};
