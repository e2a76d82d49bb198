#include "windows/client/shell/KQApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/charset.h"
#include "platform/screen/InputInjector.h"
#include "platform/winport/FatalBox.h"
#include "platform/winport/Spawn.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/shell/ClientLogFolder.h"
#include "windows/client/shell/CorvalinkSingleton.h"
#include "windows/client/shell/CrashFilter.h"
#include "windows/client/shell/DockAnalysisSystem.h"
#include "windows/client/shell/KQAppDefaultData.h"
#include "windows/client/shell/MMNotificationClient.h"
#include "windows/client/shell/ReportCommand.h"

namespace {

// The monitor program beside Corvalink, started in terminal mode.
constexpr char kMonitorProgram[] = "CorvalinkMonitor";
constexpr wchar_t kSingletonName[] = L"Corvalink";
constexpr uintptr_t kPbtApmResumeAutomatic = 0x12;

// Program folder and file name with exactly one separator between them.
std::wstring JoinPath(const std::wstring& folder, const wchar_t* name) {
  std::wstring path = folder;
  while (!path.empty() && path.back() == L'/') path.pop_back();
  return path + L"/" + name;
}

// A folder that is there, or made with its parents; a file in its place is a failure.
bool EnsureFolder(const wchar_t* folder) {
  std::error_code error;
  const std::filesystem::path path(WBASELIB::WideToUtf8String(folder));
  if (path.empty()) return false;
  if (std::filesystem::is_directory(path, error)) return true;
  if (std::filesystem::exists(path, error)) return false;
  return std::filesystem::create_directories(path, error) || std::filesystem::is_directory(path, error);
}

}  // namespace

KQApp::KQApp(platform::MainLoop& loop, MMNotificationClient* devices) : m_window(loop), m_devices(devices) {
  m_notify = m_center.CreateModuleNotificationInterface(KQAppNotificationCenter::kShell);
  if (!m_notify) return;
  for (const wchar_t* name :
       {L"KQNotify.App.Started", L"KQNotify.User.Login", L"KQNotify.User.Logout", L"KQNotify.Meeting.Init",
        L"KQNotify.Meeting.Uninit", L"KQNotify.Meeting.Started", L"KQNotify.Meeting.End",
        L"KQNotify.Group.Meeting.State", L"KQNotify.AVDevice.Completed", L"KQNotify.Post.DeadLock",
        L"KQNotify.Post.ProductLog", L"KQNotify.Show.ManualReport", L"KQNotify.Post.DeviceInfo",
        L"KQNotify.Post.LoginInfo", L"KQNotify.Post.TaskElapsed", L"KQNotify.Show.Diagnosis",
        L"KQNotify.Network.Test", L"KQNotify.Reconect.Meeting"})
    m_notify->AddObserver(&m_observer, name);
  m_notify->Enable();
}

KQApp::~KQApp() {
  ReleaseShareUSBDongle();
  // A link test's worker holds the shell's callback: it must be done before it goes.
  m_agentNotify.Detach();
  if (!m_released && m_linkTests.load() != 0) UMSAgent::Release();
  // The observer must not run on a shell that is going away, nor a watcher's callback
  // on its window.
  m_window.Close();
  m_center.Stop();
  StopDevices();
  if (m_devices) m_devices->BindShell(nullptr, nullptr);
  StopReportLog();
  if (m_launchReport.joinable()) m_launchReport.join();
}

void KQApp::StopDevices() {
  if (!m_devicesStarted) return;
  m_devicesStarted = false;
  m_devices->UnInit();
}

bool KQApp::Fail(const char* message) {
  winport::FatalBox(message);
  return false;
}

bool KQApp::InitLoop() {
  KQ_LOG("%s()\n", "KQApp::InitLoop");
  if (!m_window.IsCreated() &&
      !m_window.Create([this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        return WindowProc(message, wParam, lParam);
      }))
    return false;
  if (m_devices) {
    m_devices->BindShell(&m_window, &m_avDeviceCompleted);
    m_devices->Init();
    m_devicesStarted = true;
  }
  return true;
}

bool KQApp::Init(const std::wstring& programFolder, const std::wstring& dataRoot, const std::wstring& tempFolder,
                 const std::wstring& resourceFolder, const std::wstring& docFolder) {
  KQ_LOG("%s()\n", "KQApp::Init");
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  if (!app) return false;
  if (!m_core) m_core = CoreOfApplication(app);
  crashfilter::InstallCrashFilter();

  const std::wstring configPath = JoinPath(programFolder, L"config.data");
  if (!app->PreInit(configPath, programFolder, dataRoot, tempFolder, resourceFolder, docFolder,
                    [this, app] {
                      m_terminalMode = app->Config().GetProductInfoRef()->nTerminalType2 % 10 == 2;
                      OnStartupLoaded();
                    }))
    return Fail("Can not PreInit!!!");

  // In terminal mode the monitor program takes the user's side of a crash.
  crashfilter::SetShowCrashMessage(!m_terminalMode);
  // The whole address space, with every secret in memory, only when the product asks.
  crashfilter::SetCrashFullCore(app->Config().GetCustomParam(L"CrashFullCore") == L"1");
  if (m_terminalMode && !winport::IsDebuggerPresent()) {
    std::string reason;
    const pid_t monitor = winport::Spawn({WBASELIB::WideToUtf8String(JoinPath(programFolder, L"").c_str()) + kMonitorProgram}, &reason);
    KQ_LOG(monitor > 0 ? "StartMonitorApp Success.\n" : "StartMonitorApp Fail.\n");
  }

  meetingcore::AppConfig& config = app->Config();
  if (!EnsureFolder(config.GetDataFolder())) return Fail("Can not Create Data Folder!!!");
  if (!EnsureFolder(config.GetTempFolder())) return Fail("Can not Create Temp Folder!!!");
  if (!EnsureFolder(config.GetDocFolder())) return Fail("Can not Create Doc Folder!!!");
  crashfilter::SetCrashLogFolder(ClientLogFolder(config.GetDataFolder()));
  crashfilter::SetCrashDumpFolder(ClientDumpFolder(config.GetDataFolder()));

  if (!app->Init()) return Fail("Can not Init Client!!!");
  if (!InitAppDefaultData(app)) return Fail("Can not Read Settings!!!");
  // Built here rather than on a thread of its own: nothing of it waits, and a thread
  // could outlive the application object it reads.
  UpdateCrashAutoReportCmd(nullptr);
  meetingcore::IAppComponent* component = app->GetAppComponent();
  DockAnalysisSystem::Instance().Init(
      configPath, JoinPath(programFolder, L"meetingMgrCfg.data"),
      meetingcore::AppConfig::IsPublicEntrance(component ? component->GetLocalSettings() : nullptr));
  // Joined at release: the launch report reads the application object.
  m_launchReport = std::thread([] { DockAnalysisSystem::Instance().PostLaunch(); });
  if (winclient::IsShareDongleTerminal())
    InitShareUSBDongle(component ? component->GetComponentFactory() : nullptr, nullptr,
                       component ? component->GetLocalSettings() : nullptr);

  if (!CreateUIFrameWork()) return Fail("Can not Create UIFrameWork!!!");
  KQ_LOG("KQApp::Init UIFrameWork Start. \n");
  if (m_uiFrameWork->Init(programFolder.c_str(), resourceFolder.c_str()) != 0)
    return Fail("Can not Initialize UIFrameWork!!!");
  KQ_LOG("KQApp::Init UIFrameWork End. \n");
  // No icons are loaded here: the framework is handed null handles, as for icons that
  // did not load.
  for (int kind : {1, 0, 2}) {
    HICON icon = nullptr;
    m_uiFrameWork->SetIcon(kind, &icon);
  }
  return true;
}

void KQApp::OnStartupLoaded() {
  if (m_terminalMode) HoldSingleInstance();
  if (winclient::IsShareDongleTerminal()) KeepAwakeNudge();
}

void KQApp::HoldSingleInstance() {
  CorvalinkSingleton guard;
  // A second instance ends here, with the notice and watcher threads still running: no
  // static destructor may run under them.
  guard.SetExitFunction([](int status) {
    std::fflush(nullptr);
    std::_Exit(status);
  });
  guard.Init(kSingletonName, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool KQApp::CreateUIFrameWork() {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  IComponentFactory* factory = app ? app->Component().GetComponentFactory() : nullptr;
  if (!factory) return false;
  void* object = nullptr;
  const HRESULT hr =
      factory->CreateComponent(uiframework::CLSID_UIFrameWork, uiframework::IID_IUIFrameWork, nullptr, &object);
  if (hr == HRESULT(0x80004005) || FAILED(hr) || !object) return false;
  m_uiFrameWork = static_cast<uiframework::IUIFrameWork*>(object);
  m_ownsUIFrameWork = true;
  return true;
}

bool KQApp::Loop() {
  KQ_LOG("%s()\n", "KQApp::Loop");
  const bool ran = m_window.Run();
  StopDevices();
  return ran;
}

void KQApp::BreakLoop() {
  KQ_LOG("%s()\n", "KQApp::BreakLoop");
  m_window.Quit();
  // Only the count goes down: the filter stays until exit, so a crash during Release
  // is still reported.
  crashfilter::RemoveCrashFilter();
}

void KQApp::Release() {
  KQ_LOG("%s()\n", "KQApp::Release");
  if (m_released) return;
  m_released = true;
  if (m_launchReport.joinable()) m_launchReport.join();
  ReleaseShareUSBDongle();
  DestroyMeetingDiagnosis();
  if (m_front) m_front->Uninit();
  if (m_uiFrameWork && m_ownsUIFrameWork) m_uiFrameWork->Release();
  m_uiFrameWork = nullptr;
  m_front = nullptr;
  // A link test still running tells nobody; the agent waits for it.
  m_agentNotify.Detach();
  UMSAgent::Release();
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_insideFrames.clear();
  }
  m_modules.clear();
  // The notice thread ends here. A send it makes to the window, or is still waiting on,
  // is refused: the loop has ended, or (after a failed start) never ran.
  m_window.Close();
  m_center.Stop();
  StopDevices();
  m_notify = nullptr;
  if (meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance()) app->UnInit();
  m_core.reset();
  meetingcore::KQApplication::DestroyInstance();
  // No crash is left to report: the report program's password leaves the disk.
  RemoveReportPasswordFile();
}

size_t KQApp::InsideFrameCount() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_insideFrames.size();
}

intptr_t KQApp::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* meeting = reinterpret_cast<meetingcore::IMeetingApplication*>(lParam);
  switch (message) {
    case winport::kWmTimer:
      OnTimer(wParam);
      break;
    case winport::kWmPowerBroadcast:
      if (wParam == kPbtApmResumeAutomatic) OnPowerResumeAutomatic();
      break;
    case winport::kWmDeviceChange:
      OnDeviceChange(wParam);
      if (wParam == winport::kDbtDeviceRemoveComplete) KeepAwakeNudge();
      break;
    case MSG_APP_MODULE_EVENT:
      LoadModules(wParam, meeting);
      break;
    case MSG_APP_PROCESS_STATE:
      OnProcessState(winport::MessageWindow::TakeOwned<uiframework::KQModule>(lParam));
      break;
    case MSG_APP_AVDEVICE_COMPLETED:
      OnAVDeviceCompleted(lParam);
      break;
    case MSG_APP_GROUP_MEETING_STATE:
      if (wParam != 0) StartMeetingInside(false, meeting);
      break;
    case MSG_APP_RECONNECT_MEETING:
      if (m_front) m_front->ReconnectMeeting();
      break;
    case MSG_APP_DIAGNOSIS_NOTIFY: {
      KQ_LOG("KQApp::MSG_APP_DIAGNOSIS_NOTIFY.\n");
      std::unique_ptr<DiagnosisRequest> request = winport::MessageWindow::TakeOwned<DiagnosisRequest>(lParam);
      if (!request) break;
      KQ_LOG("KQApp::MSG_APP_DIAGNOSIS_NOTIFY ShowMeetingDiagnosis.\n");
      ShowMeetingDiagnosis(request->parent, request->show != 0, request->fromProcess, request->type, request->value);
      break;
    }
    case MSG_APP_MEETING_INIT:
      if (uiframework::IMeetingInsideFrame* frame = GetMeetingInsideFrame(meeting)) frame->Prepare(true);
      break;
    case MSG_APP_MEETING_UNINIT:
      DestoryMeetingInside(meeting, false);
      break;
    case MSG_APP_REPORT_LOG_RESULT:
      OnReportLogResult(wParam);
      break;
    default:
      break;
  }
  return 0;
}

void KQApp::OnAVDeviceCompleted(intptr_t value) {
  m_avDeviceCompleted.exchange(true);
  if (m_meetingDiagnosis) m_meetingDiagnosis->OnAVDeviceCompleted(value);
  auto* meeting = reinterpret_cast<meetingcore::IMeetingApplication*>(value);
  SelectDonglePlayDevice(meeting);
  InitDongleAudio(meeting);
}

void KQApp::OnTimer(uintptr_t id) {
  if (id > MMNotificationClient::kClassTimerBase) {
    m_window.KillTimer(id);
    if (m_core) m_core->OnDeviceChanged(true);
    return;
  }
  if (id != MMNotificationClient::kDefaultDeviceTimer) return;
  const int mask = m_devices ? m_devices->TakeChangedFlows() : 0;
  m_window.KillTimer(id);
  KQ_LOG("MMNotificationClient::OnDefaultDeviceChanged().\n");
  if (m_core) {
    m_core->OnDeviceChanged(false);
    m_core->OnSystemDefaultDeviceChange();
    if (m_core->HasAudioDevice()) {
      if (mask & MMNotificationClient::kPlayFlow) {
        const int index = m_core->CurPlayDeviceIndex();
        KQ_LOG("MMNotificationClient::OnDefaultDeviceChanged(), SelectPlayDevice:%u.\n", unsigned(index));
        if (index != -1) m_core->SelectPlayDevice(index);
      }
      if (mask & MMNotificationClient::kCaptureFlow) {
        const int index = m_core->CurCapDeviceIndex();
        KQ_LOG("MMNotificationClient::OnDefaultDeviceChanged(), SelectCapDevice:%u.\n", unsigned(index));
        if (index != -1) m_core->SelectCapDevice(index);
      }
    }
  }
  PostDeviceChange(mask);
}

void KQApp::PostDeviceChange(int mask) {
  if (!m_notify) return;
  uiframework::IntParam param(mask);
  m_notify->PostNotification(L"KQNotify.SysDef.Device.Change", &param);
}
