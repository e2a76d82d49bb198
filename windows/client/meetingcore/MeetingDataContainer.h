#pragma once
// Everything one meeting application knows about its meeting: the front and meeting
// server sessions, the participant and call tables, the meeting configuration, the
// engines and the share components. Operations run on the meeting pump's thread; the
// send family may run on any thread (the processors' SendData).
//
// A share component whose Init fails stays empty, and so does the local video polling
// of a container made without a pump.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "filetransfer/WFileListItem.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/ProductFunctionsEngine.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/RoomRecords.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"

class IComponentFactory;
class ISessionManager2;

namespace commonutil {
class AppMsgPump;
}

namespace meetingcore {

class MeetingLocalVideoPolling;

class MeetingDataContainer final : public IMeetingDataContainer {
 public:
  MeetingDataContainer();
  ~MeetingDataContainer() override;
  MeetingDataContainer(const MeetingDataContainer&) = delete;
  MeetingDataContainer& operator=(const MeetingDataContainer&) = delete;

  AppShareComponent* GetAppShareComponent() override { return m_appShare.get(); }
  AVShareComponent* GetAVShareComponent() override { return m_avShare.get(); }
  FileShareComponent* GetFileShareComponent() override { return m_fileShare.get(); }
  MeetingUserManager* GetUserManager() override { return m_users.get(); }
  CCallInfoManager* GetCallInfoManager() override { return m_calls.get(); }
  MeetingConfig* GetMeetingConfig() override { return m_config.get(); }
  RolePermissionEngine* GetRolePermissionEngine() override { return m_roles.get(); }
  ProductFunctionsEngine* GetProductFunctionsEngine() override { return m_functions.get(); }
  TranslateEngine* GetTranslateEngine() override { return m_translate.get(); }
  uint16_t GetMeetingSessionId() override { return m_meetingServer ? m_meetingServer->SessionId() : 0; }

  // Without a parent both processors are bound to the pump, with one only the meeting
  // server's (a switched meeting keeps its parent's front session). sessions, when not
  // null, opens the sessions instead of the application's session manager.
  bool Init(commonutil::AppMsgPump* pump, MeetingDataContainer* parent, ISessionManager2* sessions = nullptr);
  bool InitShareComponents(commonutil::AppMsgPump* pump);
  void ReleaseShareComponents();

  // The storing of a room login result (6601).
  void ApplyRoomInfo(const RoomSrvInfo& server, const RoomInfo& room, RoomConfig config,
                     const RoomDefaultAVConfig& avConfig);
  void ApplyLocalUser(RoomUserInfo user, const std::list<DeptNodeInfo>& depts, const PermissionList& permissions);

  void InitRolePermission(std::shared_ptr<RoleList> roles, std::shared_ptr<RolePermissionTable> permissions);
  void UpdateRolePermission(const std::wstring& role, const std::wstring& permission, int value);
  void InitProductFunctions(const ProductFunctionMap& functions, bool complete);
  void InitTranslateInfo(const TranslateMap& interpreters, bool complete);
  // Participant notices (users entering, leaving, their states) that reach the start-up
  // road before the room takes the meeting session. The room applies them, in order,
  // when it takes the session: the users already present are then known to it.
  void HoldUserNotice(const SessionData& notice);
  std::list<SessionData> TakeUserNotices();
  void DropUserNotices() { m_userNotices.clear(); }

  // A copy per GUID, in the order added; a type-4 record also becomes the last document.
  void AddFile(const WFILELISTITEM& item);
  const std::list<WFILELISTITEM>& FileList() const { return m_files; }
  std::list<WFILELISTITEM>& FileList() { return m_files; }
  const GUID& LastDocumentId() const { return m_lastDocument; }

  ServerMsgProcessor& FrontServer() { return *m_frontServer; }
  ServerMsgProcessor& MeetingServer() { return *m_meetingServer; }
  MeetingDataContainer* Parent() { return m_parent; }
  IComponentFactory* ComponentFactory() { return m_factory; }
  ISessionManager2* SessionManager() { return m_sessionManager; }
  bool ShareComponentsMade() const { return m_shareMade != 0; }
  // Made by InitShareComponents when the meeting has a pump; none before and after release.
  MeetingLocalVideoPolling* GetLocalVideoPolling() { return m_videoPolling.get(); }

  // The send family, on the meeting server's session unless a processor is named.
  template <class Writer, class... Args>
  bool SendProtocolMsg(Writer&& writer, Args... args) {
    return m_meetingServer->SendProtocolMsg(std::forward<Writer>(writer), std::move(args)...);
  }
  template <class Writer>
  bool SendProtocolMsg2(Writer&& writer, uint32_t first, uint32_t second) {
    return m_meetingServer->SendProtocolMsg2(std::forward<Writer>(writer), first, second);
  }
  template <class Writer>
  bool SendProtocolMsg3(Writer&& writer, uint32_t first, uint32_t second, uint32_t third) {
    return m_meetingServer->SendProtocolMsg3(std::forward<Writer>(writer), first, second, third);
  }
  template <class Object>
  bool SendProtocolMsg(Object* object, bool (Object::*writer)(TiXmlElement*)) {
    return m_meetingServer->SendProtocolMsg(object, writer);
  }

 private:
  uint8_t m_shareMade = 0;
  MeetingDataContainer* m_parent = nullptr;  // not owned
  std::unique_ptr<MeetingConfig> m_config;
  std::unique_ptr<MeetingUserManager> m_users;
  std::unique_ptr<CCallInfoManager> m_calls;
  std::unique_ptr<RolePermissionEngine> m_roles;
  std::unique_ptr<ProductFunctionsEngine> m_functions;
  std::unique_ptr<TranslateEngine> m_translate;
  std::unique_ptr<AppShareComponent> m_appShare;
  std::unique_ptr<AVShareComponent> m_avShare;
  std::unique_ptr<FileShareComponent> m_fileShare;
  IComponentFactory* m_factory = nullptr;     // not owned
  ISessionManager2* m_sessionManager = nullptr;  // not owned
  std::unique_ptr<MeetingLocalVideoPolling> m_videoPolling;
  std::unique_ptr<ServerMsgProcessor> m_frontServer;
  std::unique_ptr<ServerMsgProcessor> m_meetingServer;
  GUID m_lastDocument{};
  std::list<WFILELISTITEM> m_files;
  std::list<SessionData> m_userNotices;
};

}  // namespace meetingcore
