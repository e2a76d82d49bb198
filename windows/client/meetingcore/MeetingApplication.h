#pragma once
// One meeting (a main meeting, or a group meeting entered from one) as the user-
// interface modules hold it: its data container, start-up action, meeting room and
// message pump, and the components it uses. A group meeting shares its parent's
// OnlineManager and never releases the parent's components.
// Threads: the main (user-interface) thread.
#include <cstdint>
#include <memory>

#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/StartupMeeting.h"

namespace meetingmanager {
class IMeetingManager;
}
namespace onlinemanager {
class IOnlineManager;
}

namespace meetingcore {

class IServiceComponent;
class MeetingDataContainer;
class MeetingRoom;

class IMeetingApplication {
 public:
  virtual ~IMeetingApplication() = default;
  virtual IAppComponent* GetAppComponent() = 0;
  virtual IAppConfig* GetAppConfig() = 0;
  virtual bool InitComponents() = 0;
  virtual void UnInitComponents() = 0;
  virtual commonutil::AppMsgPump* GetMsgPump() = 0;
  virtual meetingmanager::IMeetingManager* GetMeetingManager() = 0;
  virtual onlinemanager::IOnlineManager* GetOnlineManager() = 0;
  virtual IServiceComponent* GetServiceComponent() = 0;
  virtual MeetingDataContainer* GetDataContainer() = 0;
  virtual IStartupMeetingAction* GetStartupAction() = 0;
  virtual IAction* GetAction(int index) = 0;
  virtual IMeetingApplication* GetParentMeeting() = 0;
};

class MeetingApplication final : public IMeetingApplication {
 public:
  MeetingApplication();
  ~MeetingApplication() override;
  MeetingApplication(const MeetingApplication&) = delete;
  MeetingApplication& operator=(const MeetingApplication&) = delete;

  IAppComponent* GetAppComponent() override;
  IAppConfig* GetAppConfig() override;
  bool InitComponents() override;
  void UnInitComponents() override;
  commonutil::AppMsgPump* GetMsgPump() override { return m_msgPump.get(); }
  meetingmanager::IMeetingManager* GetMeetingManager() override;
  onlinemanager::IOnlineManager* GetOnlineManager() override { return m_onlineManager; }
  IServiceComponent* GetServiceComponent() override;
  MeetingDataContainer* GetDataContainer() override { return m_data.get(); }
  IStartupMeetingAction* GetStartupAction() override { return m_startup.get(); }
  IAction* GetAction(int index) override;
  IMeetingApplication* GetParentMeeting() override { return m_parent; }

  bool Create(int meetingId, MeetingApplication* parent);
  void Destroy();
  int MeetingId() const { return m_meetingId; }
  MeetingRoom* Room() { return m_room.get(); }
  bool Initialised() const { return m_initialised; }

 private:
  void DestroyPump();

  bool m_initialised = false;
  std::unique_ptr<MeetingDataContainer> m_data;
  MeetingApplication* m_parent = nullptr;  // not owned; outlives this meeting
  std::unique_ptr<StartupMeeting> m_startup;
  std::unique_ptr<MeetingRoom> m_room;
  std::unique_ptr<commonutil::AppMsgPump> m_msgPump;
  int m_meetingId = 0;
  void* m_pump = nullptr;  // made by the pump factory, destroyed through it
  meetingmanager::IMeetingManager* m_meetingManager = nullptr;
  onlinemanager::IOnlineManager* m_onlineManager = nullptr;  // the parent's in a group meeting
  IServiceComponent* m_service = nullptr;
};

}  // namespace meetingcore
