#pragma once
// Headless UI modules for the UI framework stand-in. The diagnosis and the other modules
// only record their calls (UiRecord). An inside frame, once started, runs its meeting's
// room as the terminal's meeting window does (InitMeeting, StartMeeting,
// StartMeetingCompleted) and records what the room tells it; leaving logs the room out
// and reports the frame's end. The front frame runs the script's steps on the main
// loop: it joins a meeting through the meeting core's interfaces, sends the room's
// commands once the room runs, posts notifications, reports its states and finally asks
// the program to end. Threads: the main thread (the loop the shell pumps).
#include <memory>
#include <string>

#include "windows/client/meetingcore/StartupMeeting.h"
#include "windows/client/shell/UIFrameWork.h"
#include "windows/client/standins/ui/RoomSteps.h"
#include "windows/client/standins/ui/UiScript.h"

namespace uistandins {

// What every stand-in module shares: the notification interface and the application
// object it was created with, and its record prefix.
template <class Role>
class RecordingModule : public Role {
 public:
  explicit RecordingModule(std::string name) : m_name(std::move(name)) {}
  bool Create(HWND, uiframework::KQNotificationCenter* notify, meetingcore::IKQApplication* app) override {
    m_notify = notify;
    m_app = app;
    Note("Create " + std::to_string(notify ? notify->GetProcess() : 0));
    return true;
  }
  bool Init(void* param) override {
    Note(std::string("Init ") + (param ? "meeting" : "null"));
    return true;
  }
  void ModuleSlot3() override {}
  void ModuleSlot4() override {}
  void ModuleSlot5() override {}
  void ModuleSlot6() override {}
  const std::string& Name() const { return m_name; }

 protected:
  void Note(const std::string& call) const;
  uiframework::KQNotificationCenter* m_notify = nullptr;
  meetingcore::IKQApplication* m_app = nullptr;

 private:
  const std::string m_name;
};

class StandinDiagnosis final : public RecordingModule<uiframework::IMeetingDiagnosis> {
 public:
  StandinDiagnosis() : RecordingModule("diagnosis") {}
  void OnAVDeviceCompleted(intptr_t value) override;
  void Show(HWND parent, bool show, int fromProcess, uiframework::DiagnosisType type, long value) override;
  void Uninit() override { Note("Uninit"); }
};

class StandinInsideFrame final : public RecordingModule<uiframework::IMeetingInsideFrame> {
 public:
  StandinInsideFrame() : RecordingModule("inside") {}
  ~StandinInsideFrame() override;
  // The inside frame that runs the meeting's room; null when none does.
  static StandinInsideFrame* Of(meetingcore::IMeetingApplication* meeting);

  bool Init(void* param) override;
  bool Prepare(bool mainMeeting) override;
  bool Start(bool mainMeeting) override;
  void Restore() override { Note("Restore"); }
  void Uninit() override;
  // The user leaves: the room logs out, and the frame reports its end (module state 2).
  void Leave();

 private:
  void StopRoom();

  meetingcore::IMeetingApplication* m_meeting = nullptr;
  meetingcore::MeetingRoom* m_room = nullptr;  // set while the room runs
  RoomRecorder m_recorder;
};

class StandinOtherModule final : public RecordingModule<uiframework::IModule> {
 public:
  StandinOtherModule(int trigger, int kind)
      : RecordingModule("module." + std::to_string(trigger) + "." + std::to_string(kind)) {}
};

class ScriptedFrontFrame final : public RecordingModule<uiframework::IMeetingFrontFrame>,
                                 private meetingcore::IStartupMeetingNotify {
 public:
  explicit ScriptedFrontFrame(UiScript script);
  ~ScriptedFrontFrame() override;
  void SetLaunchMode(bool commandLine) override;
  void Start(const wchar_t* commandLine) override;
  void Show() override { Note("Show"); }
  void Uninit() override;
  void ReconnectMeeting() override { Note("ReconnectMeeting"); }

 private:
  void RunNext();
  static bool IsRoomStep(const UiStep& step);
  void ContinueLater(uint32_t delayMs);
  bool Join(const UiStep& step);
  void Notify(const UiStep& step);
  void Leave();

  void OnUserLogin(int32_t result) override;
  void OnLoginRoom(int32_t result, const meetingcore::RoomInfo& room) override;
  void OnStartupProgress(int32_t stage) override;
  void OnLoginMeetingRoom(int32_t result) override;
  void OnStartupComplete(int32_t failedSteps) override;
  void OnSessionError(int32_t server, int32_t reason) override;
  void OnQueryRoomList(int32_t result, const std::list<meetingcore::RoomInfo>& rooms, bool topNode) override;

  UiScript m_script;
  size_t m_next = 0;
  bool m_started = false;
  bool m_joining = false;
  std::wstring m_link;
  meetingcore::IMeetingApplication* m_meeting = nullptr;
  // Tasks the loop still holds look here before they touch a frame that is gone.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace uistandins
