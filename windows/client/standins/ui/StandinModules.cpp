/*
 * Runs a meeting without windows from a script: the front frame walks the steps on the main loop,
 * joins a meeting and posts notifications, while the inside frame brings up the meeting's room and
 * logs it out. The frames find each other through a map keyed by the meeting, which the inside
 * frame enters in Init and leaves in Uninit. A join suspends the script until a startup callback
 * resumes it, and room steps are retried until the room runs.
 */
#include "windows/client/standins/ui/StandinModules.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "base/charset.h"
#include "platform/main_loop.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/standins/ui/UiRecord.h"

namespace uistandins {

// Defined here and not in the header, so a module with a new role needs its own explicit
// instantiation at the end of this file.
template <class Role>
void RecordingModule<Role>::Note(const std::string& call) const {
  Record(m_name + "." + call);
}

void StandinDiagnosis::OnAVDeviceCompleted(intptr_t value) { Note("OnAVDeviceCompleted " + std::to_string(value)); }

void StandinDiagnosis::Show(HWND, bool show, int fromProcess, uiframework::DiagnosisType type, long value) {
  // Flags and the enum are written as numbers: show true, process 3, type 1 and value 0 give
  // "diagnosis.Show 1 3 1 0".
  Note("Show " + std::to_string(int(show)) + " " + std::to_string(fromProcess) + " " + std::to_string(int(type)) + " " +
       std::to_string(value));
}

namespace {

// The inside frames by their meetings (main thread only).
std::map<meetingcore::IMeetingApplication*, StandinInsideFrame*>& InsideFrames() {
  // Allocated once and not freed, so a frame destroyed during static destruction can still erase
  // its entry.
  static auto* frames = new std::map<meetingcore::IMeetingApplication*, StandinInsideFrame*>;
  return *frames;
}

}  // namespace

// Does nothing after an earlier Uninit, because that cleared m_meeting.
StandinInsideFrame::~StandinInsideFrame() { Uninit(); }

StandinInsideFrame* StandinInsideFrame::Of(meetingcore::IMeetingApplication* meeting) {
  auto found = InsideFrames().find(meeting);
  return found == InsideFrames().end() ? nullptr : found->second;
}

// Only the first non-null meeting is taken; a further Init is recorded but changes nothing until
// Uninit. The param must have been an IMeetingApplication pointer when it became void*, since the
// cast back adjusts nothing.
bool StandinInsideFrame::Init(void* param) {
  Note(std::string("Init ") + (param ? "meeting" : "null"));
  if (param && !m_meeting) {
    m_meeting = static_cast<meetingcore::IMeetingApplication*>(param);
    InsideFrames()[m_meeting] = this;
  }
  return true;
}

bool StandinInsideFrame::Prepare(bool mainMeeting) {
  Note("Prepare " + std::to_string(int(mainMeeting)));
  return true;
}

// Returns true even when no room was started: a meeting without a room, or a second Start while
// m_room is set, is only recorded.
bool StandinInsideFrame::Start(bool mainMeeting) {
  Note("Start " + std::to_string(int(mainMeeting)));
  meetingcore::MeetingRoom* room = RoomOf(m_meeting);
  if (!room || m_room) return true;
  // As the meeting window does on entering its room: the application's device objects
  // and the meeting's share components (its AV share component among them: without it
  // the room has no pictures or sound and answers no member's parameter query), then the
  // room's actions, its observers and its start.
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  meetingcore::IAppComponent* components = app ? app->GetAppComponent() : nullptr;
  // A failure here or in the share components is recorded and the room is started all the same.
  if (!components || !components->InitDeviceFeature()) Note("devices not made");
  auto* application = dynamic_cast<meetingcore::MeetingApplication*>(m_meeting);
  if (!application || !application->InitComponents()) Note("share components not made");
  room->InitMeeting();
  m_room = room;
  // The recorder needs the actions that InitMeeting makes, and it has to be in place before
  // StartMeeting to catch what the start itself reports.
  m_recorder.Watch(room);
  room->StartMeeting();
  room->StartMeetingCompleted();
  Note("room started");
  return true;
}

// The recorder lets go before ExitMeeting, while the room's actions still exist. Clearing m_room
// turns a second call into a no-op.
void StandinInsideFrame::StopRoom() {
  if (!m_room) return;
  m_recorder.Stop();
  m_room->ExitMeeting();
  m_room = nullptr;
}

// Logs out without tearing down: m_room and the map entry stay until Uninit, where StopRoom calls
// ExitMeeting. The recorder's Stop is therefore called twice on this path and must tolerate it.
void StandinInsideFrame::Leave() {
  if (!m_room) return;
  Note("leave");
  m_recorder.Stop();
  m_room->LogoutMeeting();
  uiframework::MeetingParam param(m_meeting);
  if (m_notify) m_notify->UpdateModuleState(2, &param);
}

void StandinInsideFrame::Uninit() {
  if (!m_meeting) return;
  Note("Uninit");
  // The room is stopped while m_meeting is still set; afterwards the frame can take another
  // meeting through Init.
  StopRoom();
  InsideFrames().erase(m_meeting);
  m_meeting = nullptr;
}

ScriptedFrontFrame::ScriptedFrontFrame(UiScript script) : RecordingModule("front"), m_script(std::move(script)) {}

// The flag goes false first, which disarms tasks still queued on the loop; Leave then removes this
// object from the startup action's observers.
ScriptedFrontFrame::~ScriptedFrontFrame() {
  *m_alive = false;
  Leave();
}

void ScriptedFrontFrame::SetLaunchMode(bool commandLine) { Note("SetLaunchMode " + std::to_string(int(commandLine))); }

void ScriptedFrontFrame::Start(const wchar_t*) {
  Note("Start");
  if (m_started) return;
  m_started = true;
  // Only the first Start gets here. The steps run from a loop task, not inside the caller's Start.
  ContinueLater(0);
}

void ScriptedFrontFrame::Uninit() {
  Note("Uninit");
  Leave();
}

// Keep this list in step with the verbs RunRoomStep handles: one missing here is recorded as an
// unknown step and never reaches the room.
bool ScriptedFrontFrame::IsRoomStep(const UiStep& step) {
  for (const char* verb : {"chat", "lock", "data", "mute", "mute-all", "vquery", "aquery", "vset", "broad-video",
                           "broad-audio"})
    if (step.verb == verb) return true;
  return false;
}

void ScriptedFrontFrame::ContinueLater(uint32_t delayMs) {
  // The task holds its own reference to the flag, so the flag can be read even after the frame is
  // gone; this may be touched only once it reads true.
  std::shared_ptr<bool> alive = m_alive;
  platform::ProcessMainLoop().PostDelayed(delayMs, [this, alive] {
    if (*alive) RunNext();
  });
}

// Runs steps until one has to wait. m_next moves on before the step runs, so a resumed script
// starts with the following step, and a step to be retried moves it back: with wait-file at index
// 3, m_next becomes 4, returns to 3 if the file is missing, and index 3 is looked at again 50 ms
// later.
void ScriptedFrontFrame::RunNext() {
  while (m_next < m_script.steps.size()) {
    const UiStep& step = m_script.steps[m_next++];
    const std::string arg = step.args.empty() ? "" : step.args[0];
    if (step.verb == "server") {
      // Kept for later joins, so a server step has to come before the join it is meant for.
      m_link = WBASELIB::Utf8ToWideString(arg);
    } else if (step.verb == "join") {
      // A join that could not begin returns false, and the script goes straight on.
      if (Join(step)) return;  // the next step follows the join's end
    } else if (step.verb == "notify") {
      Notify(step);
    } else if (step.verb == "state") {
      const int state = std::atoi(arg.c_str());
      uiframework::MeetingParam param(m_meeting);
      Note("state " + std::to_string(state));
      if (m_notify) m_notify->UpdateModuleState(state, m_meeting ? &param : nullptr);
    } else if (step.verb == "wait") {
      return ContinueLater(uint32_t(std::strtoul(arg.c_str(), nullptr, 10)));
    } else if (step.verb == "wait-file") {
      // With the error code overload a failed lookup does not throw; it counts as a missing file
      // and is tried again.
      std::error_code error;
      if (std::filesystem::exists(arg, error)) continue;
      --m_next;  // looked at again
      return ContinueLater(50);
    } else if (step.verb == "leave") {
      Leave();
    } else if (IsRoomStep(step)) {
      meetingcore::MeetingRoom* room = RoomOf(m_meeting);
      // Both are needed: the room's actions must exist, and an inside frame must be registered for
      // this meeting.
      if (!RoomStarted(room) || !StandinInsideFrame::Of(m_meeting)) {
        --m_next;  // once the inside frame runs the room
        return ContinueLater(50);
      }
      bool sent = false;
      RunRoomStep(room, step, &sent);
      Note(step.verb + (sent ? " sent" : " not sent"));
    } else if (step.verb == "quit") {
      Note("state 2");
      // The inside frame's end is also state 2 but carries its meeting; here the param is null.
      if (m_notify) m_notify->UpdateModuleState(2, nullptr);
    } else {
      Note("unknown step " + step.verb);
    }
  }
}

// True means the login is under way and a callback will resume the script; false means the caller
// carries on itself.
bool ScriptedFrontFrame::Join(const UiStep& step) {
  if (!m_app || step.args.empty()) return false;
  meetingcore::IMeetingApplication* meeting = nullptr;
  const uint32_t room = uint32_t(std::strtoul(step.args[0].c_str(), nullptr, 10));
  if (!m_app->CreateMeeting(int(room), nullptr, &meeting) || !meeting) {
    Note("join refused");
    return false;
  }
  // Stays set even if ConnectServer fails, so a later Leave still cancels the action and removes
  // the observer.
  m_meeting = meeting;
  meetingcore::IStartupMeetingAction* action = meeting->GetStartupAction();
  action->AddStartupMeetingNotify(this);
  action->SetStartupServerInfo(m_link);
  meetingcore::LoginParam login;
  login.room_id = room;
  if (step.args.size() > 1) login.room_password = WBASELIB::Utf8ToWideString(step.args[1]);
  // Set before the call, because the callbacks check it and may arrive while ConnectServer is
  // running.
  m_joining = true;
  const int32_t result = action->ConnectServer(login, true);
  Note("ConnectServer " + std::to_string(result));
  if (result == meetingcore::LPE_NONE) return true;
  m_joining = false;
  return false;
}

// The name decides the param type; names without a case of their own get a plain MeetingParam. A
// missing value counts as 0, so "notify KQNotify.Group.Meeting.State 1" passes true and the same
// step without the 1 passes false.
void ScriptedFrontFrame::Notify(const UiStep& step) {
  if (!m_notify || step.args.empty()) return;
  const std::wstring name = WBASELIB::Utf8ToWideString(step.args[0]);
  const long value = step.args.size() > 1 ? std::atol(step.args[1].c_str()) : 0;
  Note("notify " + step.args[0]);
  if (name == L"KQNotify.AVDevice.Completed") {
    uiframework::AVDeviceCompletedParam param(m_meeting);
    return m_notify->PostNotification(name.c_str(), &param);
  }
  if (name == L"KQNotify.Group.Meeting.State") {
    uiframework::GroupMeetingParam param(value != 0, m_meeting);
    return m_notify->PostNotification(name.c_str(), &param);
  }
  if (name == L"KQNotify.Show.Diagnosis") {
    uiframework::ShowDiagnosisParam param(nullptr, true, uiframework::DiagnosisType(value), 0);
    return m_notify->PostNotification(name.c_str(), &param);
  }
  uiframework::MeetingParam param(m_meeting);
  m_notify->PostNotification(name.c_str(), &param);
}

// Clearing m_meeting makes repeated calls from Uninit and the destructor harmless, and clearing
// m_joining keeps a join cut short from resuming the script.
void ScriptedFrontFrame::Leave() {
  if (!m_meeting) return;
  // The room leaves first; the frame's end, once handled, takes the meeting away.
  if (StandinInsideFrame* inside = StandinInsideFrame::Of(m_meeting)) inside->Leave();
  meetingcore::IStartupMeetingAction* action = m_meeting->GetStartupAction();
  Note("leave");
  if (action) {
    action->Cancel();
    action->RemoveStartupMeetingNorify(this);
  }
  m_meeting = nullptr;
  m_joining = false;
}

void ScriptedFrontFrame::OnUserLogin(int32_t result) {
  Note("OnUserLogin " + std::to_string(result));
  // Success does not end the join; OnStartupComplete does. m_joining lets only the first ending
  // callback resume the script: if a session error follows a failed login, RunNext is still posted
  // once, not twice.
  if (result != 0 && m_joining) {
    m_joining = false;
    ContinueLater(0);
  }
}

// Recorded only; a failed room login resumes the script through OnLoginMeetingRoom.
void ScriptedFrontFrame::OnLoginRoom(int32_t result, const meetingcore::RoomInfo&) {
  Note("OnLoginRoom " + std::to_string(result));
}

void ScriptedFrontFrame::OnStartupProgress(int32_t stage) { Note("OnStartupProgress " + std::to_string(stage)); }

void ScriptedFrontFrame::OnLoginMeetingRoom(int32_t result) {
  Note("OnLoginMeetingRoom " + std::to_string(result));
  if (result != 0 && m_joining) {
    m_joining = false;
    ContinueLater(0);
  }
}

// Resumes the script whatever the number of failed steps, so the record is where a test sees them.
void ScriptedFrontFrame::OnStartupComplete(int32_t failedSteps) {
  Note("OnStartupComplete " + std::to_string(failedSteps));
  if (!m_joining) return;
  m_joining = false;
  ContinueLater(0);
}

void ScriptedFrontFrame::OnSessionError(int32_t server, int32_t reason) {
  Note("OnSessionError " + std::to_string(server) + " " + std::to_string(reason));
  // An error after the join has ended is recorded without touching the script.
  if (!m_joining) return;
  m_joining = false;
  ContinueLater(0);
}

void ScriptedFrontFrame::OnQueryRoomList(int32_t result, const std::list<meetingcore::RoomInfo>&, bool) {
  Note("OnQueryRoomList " + std::to_string(result));
}

template class RecordingModule<uiframework::IMeetingDiagnosis>;
template class RecordingModule<uiframework::IMeetingInsideFrame>;
template class RecordingModule<uiframework::IMeetingFrontFrame>;
template class RecordingModule<uiframework::IModule>;

}  // namespace uistandins
