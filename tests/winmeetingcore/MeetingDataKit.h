/*
 * Lets an engine run with a user manager as its only component: the other component getters answer
 * null and the session id is 0. Tests fill `users` directly.
 */
#pragma once
// A meeting data container for the engines' tests: a user manager and nothing else.
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace wincoretest {

class UsersOnlyContainer final : public meetingcore::IMeetingDataContainer {
 public:
  meetingcore::AppShareComponent* GetAppShareComponent() override { return nullptr; }
  meetingcore::AVShareComponent* GetAVShareComponent() override { return nullptr; }
  meetingcore::FileShareComponent* GetFileShareComponent() override { return nullptr; }
  // The flag is read at each call, so a test can take the manager away by clearing `withUsers`,
  // even after an engine was given the container. The container keeps ownership and must outlive
  // the engine that uses the pointer.
  meetingcore::MeetingUserManager* GetUserManager() override { return withUsers ? &users : nullptr; }
  meetingcore::CCallInfoManager* GetCallInfoManager() override { return nullptr; }
  meetingcore::MeetingConfig* GetMeetingConfig() override { return nullptr; }
  meetingcore::RolePermissionEngine* GetRolePermissionEngine() override { return nullptr; }
  meetingcore::ProductFunctionsEngine* GetProductFunctionsEngine() override { return nullptr; }
  meetingcore::TranslateEngine* GetTranslateEngine() override { return nullptr; }
  uint16_t GetMeetingSessionId() override { return 0; }

  meetingcore::MeetingUserManager users;
  bool withUsers = true;
};

}  // namespace wincoretest
