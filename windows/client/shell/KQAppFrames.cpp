// The meeting frames and UI modules the shell hosts.
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/shell/KQApp.h"

namespace {

// The desktop window every module is created under.
HWND DesktopWindow() { return nullptr; }

}  // namespace

bool KQApp::CreateAndInitModule(uiframework::IModule* module, int kind, void* initParam) {
  uiframework::KQNotificationCenter* notify = m_center.CreateModuleNotificationInterface(kind);
  if (!notify) return false;
  meetingcore::IKQApplication* app = m_core ? m_core->Application() : nullptr;
  return module->Create(DesktopWindow(), notify, app) && module->Init(initParam);
}

void KQApp::StartMeetingFront(const std::wstring& commandLine) {
  KQ_LOG("%s()\n", "KQApp::StartMeetingFront");
  if (!m_front) {
    if (!m_uiFrameWork) return;
    auto* front = dynamic_cast<uiframework::IMeetingFrontFrame*>(
        m_uiFrameWork->CreateModule(uiframework::CLSID_MeetingFrontFrame, uiframework::IID_IMeetingFrontFrame));
    if (!front) return;
    // A frame whose Create or Init fails stays stored and is not started.
    m_front = front;
    front->SetLaunchMode(!commandLine.empty());
    if (!CreateAndInitModule(front, KQAppNotificationCenter::kFrontFrame, nullptr)) return;
  }
  SwitchPowerScheme(1);
  m_front->Start(commandLine.c_str());
}

void KQApp::ShowMeetingFront() {
  KQ_LOG("%s()\n", "KQApp::ShowMeetingFront");
  SwitchPowerScheme(1);
  if (m_front) m_front->Show();
}

void KQApp::InitMeetingDiagnosis() {
  KQ_LOG("%s()\n", "KQApp::InitMeetingDiagnosis");
  if (m_meetingDiagnosis || !m_uiFrameWork) return;
  auto* diagnosis = dynamic_cast<uiframework::IMeetingDiagnosis*>(
      m_uiFrameWork->CreateModule(uiframework::CLSID_MeetingDiagnosis, uiframework::IID_IMeetingDiagnosis));
  if (!diagnosis) {
    KQ_LOG("KQApp::InitMeetingDiagnosis, AllocUIModule Failed.\n");
    return;
  }
  if (!CreateAndInitModule(diagnosis, KQAppNotificationCenter::kDiagnosis, nullptr)) {
    KQ_LOG("KQApp::InitMeetingDiagnosis, CreateModule Failed.\n");
    diagnosis->Uninit();
    m_uiFrameWork->ReleaseModule(diagnosis);
    return;
  }
  m_meetingDiagnosis = diagnosis;
}

void KQApp::ShowMeetingDiagnosis(HWND parent, bool show, int fromProcess, uiframework::DiagnosisType type,
                                 long value) {
  KQ_LOG("KQApp::ShowMeetingDiagnosis,m_meetingDiagnosis=%p, show=%d, fromType=%d, type=%d.\n",
         static_cast<void*>(m_meetingDiagnosis), int(show), fromProcess, int(type));
  if (m_meetingDiagnosis) m_meetingDiagnosis->Show(parent, show, fromProcess, type, value);
}

void KQApp::DestroyMeetingDiagnosis() {
  KQ_LOG("%s()\n", "KQApp::DestroyMeetingDiagnosis");
  if (!m_meetingDiagnosis) return;
  m_meetingDiagnosis->Uninit();
  if (m_uiFrameWork) m_uiFrameWork->ReleaseModule(m_meetingDiagnosis);
  m_meetingDiagnosis = nullptr;
}

uiframework::IMeetingInsideFrame* KQApp::GetMeetingInsideFrame(meetingcore::IMeetingApplication* meeting) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!meeting || !m_uiFrameWork) return nullptr;
  auto found = m_insideFrames.find(meeting);
  if (found != m_insideFrames.end()) return found->second;
  auto* frame = dynamic_cast<uiframework::IMeetingInsideFrame*>(
      m_uiFrameWork->CreateModule(uiframework::CLSID_MeetingInsideFrame, uiframework::IID_IMeetingInsideFrame));
  if (!frame) return nullptr;
  if (!CreateAndInitModule(frame, KQAppNotificationCenter::kInsideFrame, meeting)) {
    m_uiFrameWork->ReleaseModule(frame);
    return nullptr;
  }
  m_insideFrames.emplace(meeting, frame);
  return frame;
}

bool KQApp::StartMeetingInside(bool mainMeeting, meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::StartMeetingInside");
  SwitchPowerScheme(0);
  uiframework::IMeetingInsideFrame* frame = GetMeetingInsideFrame(meeting);
  if (!frame) return false;
  frame->Prepare(mainMeeting);
  if (!frame->Init(meeting)) return false;
  UpdateCrashAutoReportCmd(meeting);
  frame->Start(mainMeeting);
  return true;
}

void KQApp::RestoreMainMeetingInside(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::RestoreMainMeetingInside");
  uiframework::IMeetingInsideFrame* frame = nullptr;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    auto found = meeting ? m_insideFrames.find(meeting) : m_insideFrames.end();
    if (found == m_insideFrames.end()) return;
    frame = found->second;
  }
  UpdateCrashAutoReportCmd(meeting);
  frame->Restore();
}

void KQApp::DestoryMeetingInside(meetingcore::IMeetingApplication* meeting, bool followUp) {
  KQ_LOG("%s()\n", "KQApp::DestoryMeetingInside");
  meetingcore::IMeetingApplication* mainMeeting = nullptr;
  uiframework::IMeetingInsideFrame* frame = nullptr;
  size_t left = 0;
  {
    // Only the map under the lock; the module is called outside it.
    WBASELIB::WAutoLock hold(&m_lock);
    auto entry = meeting ? m_insideFrames.find(meeting) : m_insideFrames.end();
    if (m_uiFrameWork && entry != m_insideFrames.end()) {
      frame = entry->second;
      m_insideFrames.erase(entry);
    }
    left = m_insideFrames.size();
  }
  const bool found = frame != nullptr;
  if (found) {
    mainMeeting = meeting->GetParentMeeting();
    frame->Uninit();
    m_uiFrameWork->ReleaseModule(frame);
  }
  if (followUp)
    KQ_LOG("m_uiFrameWork:%p, mainRoom:%p, meetingCount:%d .\n", static_cast<void*>(m_uiFrameWork),
           static_cast<void*>(mainMeeting), int(left));
  if (followUp && found) {
    if (mainMeeting) {
      RestoreMainMeetingInside(mainMeeting);
    } else {
      // An ended main meeting's application goes, whatever frames are left.
      if (m_core) m_core->DestroyMeeting(meeting);
      ShowMeetingFront();
    }
  }
  KQ_LOG("KQApp::DestoryMeetingInside over .\n");
}

void KQApp::LoadModules(uintptr_t wParam, meetingcore::IMeetingApplication* meeting) {
  const int kind = int(wParam & 0xFFFF);
  if (!m_uiFrameWork || wParam <= 0xFFFF) return;
  const int trigger = kind == 0 ? uiframework::kTriggerAppStarted
                      : kind == 1 ? uiframework::kTriggerUserLogin
                                  : uiframework::kTriggerMeetingStarted;
  while (uiframework::IModule* module = m_uiFrameWork->CreateNextModule(trigger, kind)) {
    if (CreateAndInitModule(module, KQAppNotificationCenter::kOtherModule, meeting)) m_modules.push_back(module);
    else m_uiFrameWork->ReleaseModule(module);
  }
}

void KQApp::UpdateModuleState(int process, int id, int state, uiframework::KQParam* param) {
  std::unique_ptr<uiframework::KQModule> module = uiframework::MakeModuleState(process, id, state, param);
  if (!module) return;
  KQ_LOG("KQApp::UpdateModuleState module:%d, id:%d, state:%d, param:%p .\n", process, id, state,
         static_cast<void*>(module->param.get()));
  m_window.PostOwned(MSG_APP_PROCESS_STATE, uintptr_t(state), std::move(module));
}

bool KQApp::OnProcessState(std::unique_ptr<uiframework::KQModule> module) {
  if (!module) return false;
  KQ_LOG("KQApp::OnProcessState module:%d, id:%d, state:%d, param:%p .\n", module->process, module->id,
         module->state, static_cast<void*>(module->param.get()));
  auto* meetingParam = dynamic_cast<uiframework::MeetingParam*>(module->param.get());
  if (module->state == 1 && module->process == KQAppNotificationCenter::kFrontFrame) {
    if (meetingParam) StartMeetingInside(true, meetingParam->Get<0>());
  } else if (module->state == 2 && module->process == KQAppNotificationCenter::kFrontFrame) {
    BreakLoop();
  } else if (module->state == 2 && module->process == KQAppNotificationCenter::kInsideFrame) {
    if (meetingParam) DestoryMeetingInside(meetingParam->Get<0>(), true);
  }
  return true;
}
