// The shell's observer of the UI modules' notices (the notice thread): quick actions run
// here, everything that touches modules crosses to the main thread through the window.
#include <cstring>
#include <cwchar>
#include <memory>

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/shell/DockAnalysisSystem.h"
#include "windows/client/shell/KQApp.h"

namespace {

meetingcore::IMeetingApplication* MeetingOf(const uiframework::KQNotice& notice) {
  auto* param = dynamic_cast<uiframework::MeetingParam*>(notice.param);
  return param ? param->Get<0>() : nullptr;
}

bool HasMeeting(const uiframework::KQNotice& notice) {
  return dynamic_cast<uiframework::MeetingParam*>(notice.param) != nullptr;
}

// Names whose only action is a module event on the main thread, with its wParam.
struct ModuleEvent {
  const wchar_t* name;
  uintptr_t wParam;
};
constexpr ModuleEvent kModuleEvents[] = {
    {L"KQNotify.App.Started", KQApp::kLoadFlag | 0}, {L"KQNotify.User.Login", KQApp::kLoadFlag | 1},
    {L"KQNotify.User.Logout", 1},                   {L"KQNotify.Meeting.Started", KQApp::kLoadFlag | 2},
    {L"KQNotify.Meeting.End", 2},
};

}  // namespace

void KQApp::AppNotifyObserver::OnNotification(uiframework::KQNotice* notice) {
  if (!notice || !m_owner) return;
  KQ_LOGW(L"KQApp::AppNotifyObserver::OnNotification source:%d, msg:%ls, data:%p.\n", notice->process,
          notice->notify.c_str(), static_cast<void*>(notice->param));
  const std::wstring& name = notice->notify;
  winport::MessageWindow& window = m_owner->m_window;

  for (const ModuleEvent& event : kModuleEvents) {
    if (name != event.name) continue;
    if (HasMeeting(*notice)) window.Post(MSG_APP_MODULE_EVENT, event.wParam, reinterpret_cast<intptr_t>(MeetingOf(*notice)));
    return;
  }
  if (name == L"KQNotify.Meeting.Init" || name == L"KQNotify.Meeting.Uninit") {
    // Modules are made and torn down on the main thread, which runs their loop.
    if (HasMeeting(*notice))
      window.Send(name == L"KQNotify.Meeting.Init" ? MSG_APP_MEETING_INIT : MSG_APP_MEETING_UNINIT, 0,
                  reinterpret_cast<intptr_t>(MeetingOf(*notice)));
    return;
  }
  if (name == L"KQNotify.Group.Meeting.State") {
    if (auto* param = dynamic_cast<uiframework::GroupMeetingParam*>(notice->param))
      window.Post(MSG_APP_GROUP_MEETING_STATE, param->Get<0>() ? 1 : 0, reinterpret_cast<intptr_t>(param->Get<1>()));
    return;
  }
  if (name == L"KQNotify.AVDevice.Completed") {
    // Refused once the loop has ended: Release may be joining this thread.
    if (auto* param = dynamic_cast<uiframework::AVDeviceCompletedParam*>(notice->param))
      window.Send(MSG_APP_AVDEVICE_COMPLETED, 0, reinterpret_cast<intptr_t>(param->Get<0>()));
    return;
  }
  if (name == L"KQNotify.Show.Diagnosis") {
    auto* param = dynamic_cast<uiframework::ShowDiagnosisParam*>(notice->param);
    if (!param) return;
    KQ_LOG("KQApp::KQ_NOTIFY_SHOW_DIAGNOSIS begin.\n");
    auto request = std::make_unique<DiagnosisRequest>(DiagnosisRequest{
        param->Get<0>(), param->Get<1>() ? 1 : 0, notice->process, param->Get<2>(), param->Get<3>()});
    KQ_LOG("KQApp::KQ_NOTIFY_SHOW_DIAGNOSIS PostMessage MSG_APP_DIAGNOSIS_NOTIFY.\n");
    window.PostOwned(MSG_APP_DIAGNOSIS_NOTIFY, 0, std::move(request));
    return;
  }
  if (name == L"KQNotify.Network.Test") {
    // Only the diagnosis module asks for the link test. It runs on the agent's worker:
    // a server that does not answer must not hold the notice thread.
    if (notice->process != KQAppNotificationCenter::kDiagnosis) return;
    KQ_LOG("KQApp::TestConfigCenterLink.\n");
    // Counted before the start: a shell going away waits for the agent when it counts one.
    ++m_owner->m_linkTests;
    if (!m_owner->m_agentNotify.StartTest()) {
      --m_owner->m_linkTests;
      m_owner->m_agentNotify.OnQueryConfigCenterServer(0);
    }
    return;
  }
  if (name == L"KQNotify.Reconect.Meeting") {
    window.Post(MSG_APP_RECONNECT_MEETING, 0, 0);
    return;
  }
  if (name == L"KQNotify.Post.DeadLock") {
    if (HasMeeting(*notice)) m_owner->ReportDeadLock(MeetingOf(*notice));
    return;
  }
  if (name == L"KQNotify.Show.ManualReport") {
    if (HasMeeting(*notice)) m_owner->ReportManual(MeetingOf(*notice));
    return;
  }
  if (name == L"KQNotify.Post.ProductLog") {
    auto* param = dynamic_cast<uiframework::ProductLogParam*>(notice->param);
    if (!param) return;
    if (param->Get<1>())
      m_owner->ReportProductLog(param->Get<0>());
    else
      m_owner->ReportLog(param->Get<0>());
    return;
  }
  if (name == L"KQNotify.Post.DeviceInfo") {
    uint32_t type = 0;
    if (meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance()) {
      AppDefaultDataRecord* last = nullptr;
      if (app->Config().GetLastStartup(&last) && last) {
        type = last->reserved;
        app->Config().FreeLastStartup(last, false);
      }
    }
    DockAnalysisSystem::Instance().PostDeviceData(type);
    return;
  }
  if (name == L"KQNotify.Post.TaskElapsed") {
    if (auto* param = dynamic_cast<uiframework::TaskElapsedParam*>(notice->param))
      DockAnalysisSystem::Instance().PostTaskElapsed(param->Get<0>());
    return;
  }
  // ".Post.LoginInfo" is served once the login report exists.
}

void KQApp::UMSAgentNotify::OnQueryConfigCenterServer(int code) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (!m_owner) return;
  KQ_LOG("UMSAgentNotify::OnQueryConfigCenterServer nCode:%ds.\n", code);
  if (!m_owner->m_notify) return;
  uiframework::IntParam param(code);
  m_owner->m_notify->PostNotification(L"KQNotify.Network.Test", &param);
}

bool KQApp::UMSAgentNotify::StartTest() {
  // Started under the lock: a worker counted by the agent before Detach is one the
  // agent's Release waits for; after Detach none starts, as nothing would wait for it.
  std::lock_guard<std::mutex> hold(m_lock);
  return m_owner && UMSAgent::TestConfigCenterLink(this);
}

void KQApp::UMSAgentNotify::Detach() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_owner = nullptr;
}
