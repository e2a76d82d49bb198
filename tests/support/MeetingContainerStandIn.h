#pragma once
// A meeting's data container for tests and tools of the client's engines: a meeting
// configuration and a participant table of its own, and the AV share component its
// holder sets (none until then); every other getter answers none. Link win_meetingcore.
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace testsupport {

class MeetingContainerStandIn : public meetingcore::IMeetingDataContainer {
 public:
  // appConfig: what the meeting configuration reads the application's settings from.
  explicit MeetingContainerStandIn(meetingcore::IAppConfig* appConfig = nullptr) : config(appConfig) {}
  meetingcore::AppShareComponent* GetAppShareComponent() override { return nullptr; }
  meetingcore::AVShareComponent* GetAVShareComponent() override { return avShare; }
  meetingcore::FileShareComponent* GetFileShareComponent() override { return nullptr; }
  meetingcore::MeetingUserManager* GetUserManager() override { return &users; }
  meetingcore::CCallInfoManager* GetCallInfoManager() override { return nullptr; }
  meetingcore::MeetingConfig* GetMeetingConfig() override { return &config; }
  meetingcore::RolePermissionEngine* GetRolePermissionEngine() override { return nullptr; }
  meetingcore::ProductFunctionsEngine* GetProductFunctionsEngine() override { return nullptr; }
  meetingcore::TranslateEngine* GetTranslateEngine() override { return nullptr; }
  uint16_t GetMeetingSessionId() override { return 0; }

  meetingcore::MeetingConfig config;
  meetingcore::MeetingUserManager users;
  meetingcore::AVShareComponent* avShare = nullptr;  // not owned
};

}  // namespace testsupport
