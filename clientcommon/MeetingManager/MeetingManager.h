#pragma once
// MeetingManager: the object the front services make once per process and drive on
// the main thread: start-up with the framework and a web request component, reload of
// meetingMgrCfg.xml, the account's token, the channel code, the cloud type. It holds
// the front manager and, made right after it, the contact, invitation and recording
// stores.
#include <cstdint>
#include <memory>
#include <string>

#include "clientcommon/MeetingManager/CMeetingFrontManager.h"
#include "clientcommon/MeetingManager/ContactManager.h"
#include "clientcommon/MeetingManager/InviteRecordManager.h"
#include "clientcommon/MeetingManager/RecordFileManager.h"
#include "clientcommon/WebRequest/IWebRequest.h"

class IComponentFactory;

namespace meetingmanager {

class MeetingManager {
 public:
  static MeetingManager& GetInstance();
  MeetingManager() = default;
  ~MeetingManager();
  MeetingManager(const MeetingManager&) = delete;
  MeetingManager& operator=(const MeetingManager&) = delete;

  // 0 on success; 1 for a framework that is no factory or a failed front manager
  // start; the failed query's or creation's code otherwise.
  int32_t InitMeetingManager(IUnknown* framework, IUnknown* webRequest, const std::string& configPath,
                             int32_t languageId);
  int32_t ReloadConfig(const std::string& configPath);
  std::string GetAccountAuthentication();
  std::string GetChannelCode();
  int32_t UpdateCloudTypeFromFeature();
  CMeetingFrontManager* GetMeetingFrontManager() { return m_frontManager.get(); }
  IContactManager* GetContactManager() { return m_contactManager.get(); }
  IInviteRecordManager* GetInviteRecordManager() { return m_inviteManager.get(); }
  IRecordFileManager* GetRecordFileManager() { return m_recordManager.get(); }

 private:
  IComponentFactory* m_pFactory = nullptr;        // one reference
  webrequest::IWebRequest* m_pWebRequest = nullptr;  // one reference
  std::unique_ptr<CMeetingFrontManager> m_frontManager;
  std::unique_ptr<IContactManager> m_contactManager;
  std::unique_ptr<IInviteRecordManager> m_inviteManager;
  std::unique_ptr<IRecordFileManager> m_recordManager;
};

}  // namespace meetingmanager
