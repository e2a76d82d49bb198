#pragma once
// The meeting core's process singleton: it holds the application configuration and the
// application components, which every later part reaches through it. Made lazily on the
// main thread while the process starts (commonutil::SingleObject) and destroyed at exit,
// which releases the components.
#include <functional>
#include <list>
#include <string>

#include "windows/client/base/SingleObject.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

class IMeetingApplication;
class MeetingApplication;

class IKQApplication {
 public:
  virtual ~IKQApplication() = default;
  virtual IAppConfig* GetAppConfig() = 0;
  virtual IAppComponent* GetAppComponent() = 0;
  // parent: the main meeting when this one is a group meeting entered from it.
  virtual bool CreateMeeting(int meetingId, IMeetingApplication* parent, IMeetingApplication** out) = 0;
  // The first meeting whose stored room record has this room id; *out untouched when none.
  virtual bool GetMeeting(int roomId, IMeetingApplication** out) = 0;
  virtual void DestoryMeeting(IMeetingApplication* meeting) = 0;
};

class KQApplication final : public IKQApplication, public commonutil::SingleObject<KQApplication> {
 public:
  KQApplication() = default;
  ~KQApplication() override;
  KQApplication(const KQApplication&) = delete;
  KQApplication& operator=(const KQApplication&) = delete;

  IAppConfig* GetAppConfig() override { return &m_config; }
  IAppComponent* GetAppComponent() override { return &m_component; }
  bool CreateMeeting(int meetingId, IMeetingApplication* parent, IMeetingApplication** out) override;
  bool GetMeeting(int roomId, IMeetingApplication** out) override;
  void DestoryMeeting(IMeetingApplication* meeting) override;

  // Sets the folders, loads the product configuration (false, nothing run, when it
  // cannot), runs onLoaded, makes the data folder and starts the framework.
  bool PreInit(const std::wstring& productConfig, const std::wstring& searchPath, const std::wstring& dataFolder,
               const std::wstring& tempFolder, const std::wstring& resourceFolder, const std::wstring& docFolder,
               const std::function<void()>& onLoaded);
  bool Init();
  // Destroys every meeting and stops the deferred releases; the components stay until
  // OnObjectDestroy.
  void UnInit();
  void DestoryMeetingApplication(IMeetingApplication* meeting);
  void ForEachMeeting(const std::function<void(MeetingApplication*)>& call);
  void OnObjectDestroy();
  size_t MeetingCount() const { return m_meetings.size(); }

  AppConfig& Config() { return m_config; }
  AppComponent& Component() { return m_component; }

 private:
  AppConfig m_config;
  AppComponent m_component{&m_config};
  std::list<MeetingApplication*> m_meetings;  // owned, in creation order
};

}  // namespace meetingcore
