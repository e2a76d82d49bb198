#pragma once
// What one meeting application knows about its meeting, as the engines and the user
// interface modules reach it: the share components, the participant and call tables,
// the meeting configuration and the engines. Each getter answers the member or none.
// Called on the meeting pump's thread.
#include <cstdint>

namespace meetingcore {

class AppShareComponent;
class AVShareComponent;
class FileShareComponent;
class MeetingUserManager;
class CCallInfoManager;
class MeetingConfig;
class RolePermissionEngine;
class ProductFunctionsEngine;
class TranslateEngine;

class IMeetingDataContainer {
 public:
  virtual ~IMeetingDataContainer() = default;
  virtual AppShareComponent* GetAppShareComponent() = 0;
  virtual AVShareComponent* GetAVShareComponent() = 0;
  virtual FileShareComponent* GetFileShareComponent() = 0;
  virtual MeetingUserManager* GetUserManager() = 0;
  virtual CCallInfoManager* GetCallInfoManager() = 0;
  virtual MeetingConfig* GetMeetingConfig() = 0;
  virtual RolePermissionEngine* GetRolePermissionEngine() = 0;
  virtual ProductFunctionsEngine* GetProductFunctionsEngine() = 0;
  virtual TranslateEngine* GetTranslateEngine() = 0;
  // The meeting-server session's id, 0 before it is open.
  virtual uint16_t GetMeetingSessionId() = 0;
};

}  // namespace meetingcore
