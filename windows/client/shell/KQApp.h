#pragma once
// The process shell of Corvalink: it pre-initialises and initialises the meeting core,
// hosts the UI modules of the outside UI framework (front frame, diagnosis, one inside
// frame per meeting, the modules of each trigger), answers the modules' notifications
// through its observer and runs the hidden window's message loop until the front frame
// asks the program to end.
//
// Threads: everything runs on the main thread (the one that made the window), except
// the observer, which the notice thread calls, and UpdateModuleState, which any thread
// may call; both hand their work to the main thread through the window. m_lock guards
// the inside frames; the AV-device-completed flag is atomic. The reports run on the
// notice thread, the main thread and the start-up worker: m_reportLock guards the
// prepared report command and the report temporary folder; the log-upload idle flag is
// changed by atomic exchange, so one upload runs at a time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/WLock.h"
#include "platform/winport/LinkWatcher.h"
#include "platform/winport/MessageWindow.h"
#include "platform/winport/PowerResumeWatcher.h"
#include "windows/client/base/ReportLogUtil.h"
#include "windows/client/base/WlanManager.h"
#include "windows/client/shell/IShareUSBDongleMgr.h"
#include "windows/client/shell/KQAppNotificationCenter.h"
#include "windows/client/shell/KQModule.h"
#include "windows/client/shell/ShellCore.h"
#include "windows/client/shell/ShellWorkers.h"
#include "windows/client/shell/UIFrameWork.h"
#include "windows/client/standins/umsagent/UMSAgent.h"

class IComponentFactory;
namespace platform {
class InputInjector;
}
class MMNotificationClient;
struct ReportLogRecord;
namespace meetingcore {
class ISettingsStore;
}

// Hidden-window messages.
inline constexpr uint32_t MSG_APP_MODULE_EVENT = 6024;
inline constexpr uint32_t MSG_APP_PROCESS_STATE = 6025;
inline constexpr uint32_t MSG_APP_AVDEVICE_COMPLETED = 6026;
inline constexpr uint32_t MSG_APP_GROUP_MEETING_STATE = 6027;
inline constexpr uint32_t MSG_APP_RECONNECT_MEETING = 6028;
inline constexpr uint32_t MSG_APP_DIAGNOSIS_NOTIFY = 6029;
inline constexpr uint32_t MSG_APP_REPORT_LOG_RESULT = 6030;
// The inside frame of a meeting made and torn down on the main thread, for the notices
// "KQNotify.Meeting.Init" and "KQNotify.Meeting.Uninit" (sent, so the notice thread
// waits for them).
inline constexpr uint32_t MSG_APP_MEETING_INIT = 6031;
inline constexpr uint32_t MSG_APP_MEETING_UNINIT = 6032;

// What the observer posts with MSG_APP_DIAGNOSIS_NOTIFY as an owned record (lParam).
struct DiagnosisRequest {
  HWND parent = nullptr;
  int show = 0;
  int fromProcess = 0;
  uiframework::DiagnosisType type{};
  long value = 0;
};

class KQApp final : public IModuleStateOwner {
 public:
  // The module-load flag of MSG_APP_MODULE_EVENT.
  static constexpr uintptr_t kLoadFlag = 0x10000;

  // loop: where the hidden window runs; devices: the endpoint notifier (null: none).
  explicit KQApp(platform::MainLoop& loop = platform::ProcessMainLoop(), MMNotificationClient* devices = nullptr);
  ~KQApp();
  KQApp(const KQApp&) = delete;
  KQApp& operator=(const KQApp&) = delete;

  bool InitLoop();
  // The sixteen start-up steps; false after a failure message.
  bool Init(const std::wstring& programFolder, const std::wstring& dataRoot, const std::wstring& tempFolder,
            const std::wstring& resourceFolder, const std::wstring& docFolder);
  bool Loop();
  void BreakLoop();
  void Release();

  // Meeting frames and modules.
  void StartMeetingFront(const std::wstring& commandLine);
  void ShowMeetingFront();
  void InitMeetingDiagnosis();
  void ShowMeetingDiagnosis(HWND parent, bool show, int fromProcess, uiframework::DiagnosisType type, long value);
  void DestroyMeetingDiagnosis();
  uiframework::IMeetingInsideFrame* GetMeetingInsideFrame(meetingcore::IMeetingApplication* meeting);
  bool StartMeetingInside(bool mainMeeting, meetingcore::IMeetingApplication* meeting);
  void RestoreMainMeetingInside(meetingcore::IMeetingApplication* meeting);
  void DestoryMeetingInside(meetingcore::IMeetingApplication* meeting, bool followUp);
  void LoadModules(uintptr_t wParam, meetingcore::IMeetingApplication* meeting);

  // The crash command (report kind 2), prepared at start-up and whenever a meeting frame
  // starts, so that a crash reports the meeting it happened in.
  bool UpdateCrashAutoReportCmd(meetingcore::IMeetingApplication* meeting);
  void StartAgainCrash();
  // The dead-lock report reuses the crash command prepared last (that meeting's values).
  void ReportDeadLock(meetingcore::IMeetingApplication* meeting);
  void ReportProductLog(meetingcore::IMeetingApplication* meeting);
  void ReportManual(meetingcore::IMeetingApplication* meeting);
  void SendMeetingReportInfo(meetingcore::IMeetingApplication* meeting, const std::wstring& uploadPath,
                             const std::wstring& zipName, const std::wstring& reportTime);
  // The log upload: true when it started or one runs already; its end arrives as
  // MSG_APP_REPORT_LOG_RESULT (wParam 2 done, 1 failed).
  bool ReportLog(meetingcore::IMeetingApplication* meeting);
  void StopReportLog();
  void PostReportLogResult(bool ok);
  bool ReportLogIdle() const { return m_reportLogIdle.load(); }

  // For tests and the program: what starts a report program (argv), what writes the
  // dead-lock report, and where the upload's work files go.
  using ReportStarter = std::function<void(const std::vector<std::string>& argv)>;
  void SetReportStarter(ReportStarter starter) { m_reportStarter = std::move(starter); }
  void SetDeadLockReporter(ReportStarter reporter) { m_deadLockReporter = std::move(reporter); }
  // What fills the log upload's record (BuildManualReportInfo unless set): 0 is a failure.
  using ManualReportBuilder = std::function<int(meetingcore::IMeetingApplication* meeting, ReportLogRecord* record,
                                                std::wstring* uploadPath, std::wstring* zipName,
                                                std::wstring* reportTime)>;
  void SetManualReportBuilder(ManualReportBuilder builder) { m_manualReportBuilder = std::move(builder); }
  kqcommon::ReportLogUtil& ReportLogWorker() { return m_reportLogUtil; }
  void UpdateModuleState(int process, int id, int state, uiframework::KQParam* param) override;
  bool OnProcessState(std::unique_ptr<uiframework::KQModule> module);

  // The share-dongle terminal (nothing of it runs on other products). InitShareUSBDongle
  // starts the dongle manager (null: the process's) with the factory, hands it the
  // dongle notify a second later and opens the access point (wlan null: over the
  // process's hotspot backend) with the name and passphrase kept in store (null: made
  // anew each start). Every thread it starts belongs to the shell: Release cuts their
  // waits and joins them before the managers go.
  void InitShareUSBDongle(IComponentFactory* factory, IShareUSBDongleMgr* manager = nullptr,
                          meetingcore::ISettingsStore* store = nullptr,
                          std::unique_ptr<kqcommon::WlanManager> wlan = nullptr);
  bool ReadApInfoFromFile(std::string* name, std::string* passphrase);
  bool WriteApInfoToFile(const std::string& name, const std::string& passphrase);
  // "qvt_" and 4 random lower-case letters; 8 random digits.
  static void MakeApInfo(std::string* passphrase, std::string* name);
  void OnPowerResumeAutomatic();
  void OnDeviceChange(uintptr_t wParam);
  void KeepAwakeNudge();
  void SelectDonglePlayDevice(meetingcore::IMeetingApplication* meeting);
  void InitDongleAudio(meetingcore::IMeetingApplication* meeting);
  // Mode 1 (front frame): the sleep key sleeps; mode 0 (meeting): it does nothing; the
  // display never blanks. On a worker of the shell.
  void SwitchPowerScheme(int mode);
  // For tests: what counts the network adapters (the adapter list's size unless set)
  // and what synthesises the keep-awake input (a zero move through XTest unless set).
  void SetAdapterCounter(std::function<int()> counter) { m_adapterCounter = std::move(counter); }
  void SetNudger(std::function<void()> nudger) { m_nudger = std::move(nudger); }
  int KeptAdapterCount() const { return m_netCardCount.load(); }
  kqcommon::WlanManager* WifiAP() { return m_wlanManager.get(); }
  ShellWorkers& Workers() { return m_workers; }
  // The thread bodies, each on a worker of the shell.
  void OpenWifiAP();
  void MakePair();
  // What a pairing request (4097) starts: MakePair on a worker, at most one at a time.
  void RequestPairing();
  void OnCheckNetCardNumChangeForWifiAp();

  // The hidden window.
  intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void OnTimer(uintptr_t id);

  // For the program and for tests: parts made outside Init.
  void SetCore(std::unique_ptr<IShellCore> core) { m_core = std::move(core); }
  void SetUIFrameWork(uiframework::IUIFrameWork* frameWork) { m_uiFrameWork = frameWork; }
  KQAppNotificationCenter& Center() { return m_center; }
  uiframework::KQNotificationCenter* ShellNotify() { return m_notify; }
  winport::MessageWindow& Window() { return m_window; }
  const std::atomic<bool>& DevicesReady() const { return m_avDeviceCompleted; }
  size_t InsideFrameCount();
  size_t OtherModuleCount() const { return m_modules.size(); }
  bool IsTerminalMode() const { return m_terminalMode; }
  // How often the diagnosis module had the configuration-centre link tested (each test
  // runs on the analytics agent's worker and ends in "KQNotify.Network.Test" with its code);
  // a test asked for while the shell is released is not started and not counted.
  int LinkTestsStarted() const { return m_linkTests.load(); }

 private:
  class AppNotifyObserver final : public uiframework::KQNotificationObserver {
   public:
    explicit AppNotifyObserver(KQApp* owner) : m_owner(owner) {}
    void OnNotification(uiframework::KQNotice* notice) override;

   private:
    KQApp* const m_owner;
  };

  // The link test's result, told on the analytics agent's worker: posted to the modules
  // as "KQNotify.Network.Test" while the shell has not been released.
  class UMSAgentNotify final : public UMSAgent::NetworkTestCallback {
   public:
    explicit UMSAgentNotify(KQApp* owner) : m_owner(owner) {}
    void OnQueryConfigCenterServer(int code) override;
    // A link test on the agent's worker; false when none started (no worker, or detached).
    bool StartTest();
    // No post after this returns, and no test starts that the agent's Release would not
    // wait for.
    void Detach();

   private:
    std::mutex m_lock;
    KQApp* m_owner;  // m_lock
  };

  // Tells dongle events to the UI modules, on the dongle manager's thread.
  class DongleNotify final : public IShareUSBDongleNotify {
   public:
    explicit DongleNotify(KQApp* owner) : m_owner(owner) {}
    void OnEvent(uint32_t event, uint32_t wParam, uint32_t lParam) override;
    void Forward(uint32_t event, uint32_t wParam);

   private:
    KQApp* const m_owner;
  };

  void OnStartupLoaded();
  void HoldSingleInstance();
  // For the nudge, which start-up asks for before InitShareUSBDongle: its answer, or the
  // product's (cached).
  bool IsShareDongle();
  bool CreateUIFrameWork();
  int CountAdapters();
  void ReleaseShareUSBDongle();
  // Create and Init of a module with a new interface of that kind; false (not released)
  // when either fails.
  bool CreateAndInitModule(uiframework::IModule* module, int kind, void* initParam);
  void OnAVDeviceCompleted(intptr_t value);
  void PostDeviceChange(int mask);
  // The endpoint notifier's watchers end, once, whether or not the loop ran.
  void StopDevices();
  bool Fail(const char* message);
  void OnReportLogResult(uintptr_t wParam);
  // Ends a log upload that could not start: idle again, and the modules told.
  bool FailReportLog();
  // Builds a command of `kind` with the cursor position appended and starts it.
  bool StartReportProgram(meetingcore::IMeetingApplication* meeting, int32_t kind, const char* logName,
                          std::wstring* uploadPath, std::wstring* zipName, std::wstring* reportTime);

  // Declared first: destroyed last, after the centre has stopped calling the observer.
  winport::MessageWindow m_window;
  AppNotifyObserver m_observer{this};
  KQAppNotificationCenter m_center{this};
  KQAppNotificationCenter::ModuleNotificationInterface* m_notify = nullptr;
  MMNotificationClient* const m_devices;
  bool m_devicesStarted = false;
  std::unique_ptr<IShellCore> m_core;
  uiframework::IUIFrameWork* m_uiFrameWork = nullptr;
  bool m_ownsUIFrameWork = false;
  uiframework::IMeetingFrontFrame* m_front = nullptr;
  uiframework::IMeetingDiagnosis* m_meetingDiagnosis = nullptr;
  WBASELIB::WLock m_lock;
  std::map<meetingcore::IMeetingApplication*, uiframework::IMeetingInsideFrame*> m_insideFrames;  // m_lock
  std::vector<uiframework::IModule*> m_modules;
  std::atomic<bool> m_avDeviceCompleted{false};
  bool m_terminalMode = false;
  std::atomic<int> m_linkTests{0};
  UMSAgentNotify m_agentNotify{this};
  bool m_released = false;

  std::mutex m_reportLock;
  std::wstring m_reportPath;                 // m_reportLock
  std::vector<std::wstring> m_reportArgs;    // m_reportLock
  std::wstring m_reportTempFolder;           // m_reportLock
  ReportStarter m_reportStarter;
  ReportStarter m_deadLockReporter;
  ManualReportBuilder m_manualReportBuilder;
  std::atomic<bool> m_reportLogIdle{true};
  std::thread m_launchReport;
  // Declared after the window: its thread posts to the window until it is stopped.
  kqcommon::ReportLogUtil m_reportLogUtil;

  // The share dongle. The workers are joined before the managers they use go.
  bool m_shareDongle = false;
  IShareUSBDongleMgr* m_dongleManager = nullptr;  // the process's or a test's; not owned
  meetingcore::ISettingsStore* m_apStore = nullptr;
  std::unique_ptr<kqcommon::WlanManager> m_wlanManager;  // set before the workers start
  DongleNotify m_dongleNotify{this};
  std::atomic<int> m_netCardCount{0};
  std::atomic<uint32_t> m_lastDeviceChange{0};
  std::atomic<bool> m_adapterCheckRunning{false};
  std::atomic<bool> m_pairRunning{false};
  std::atomic<bool> m_pairPending{false};
  std::atomic<uint32_t> m_lastNudge{0};
  std::atomic<bool> m_nudged{false};
  std::atomic<int> m_productIsShareDongle{-1};  // -1 not asked yet
  bool m_playDeviceSelected = false;
  std::function<int()> m_adapterCounter;
  std::function<void()> m_nudger;
  std::unique_ptr<platform::InputInjector> m_injector;  // main thread; opened at the first nudge
  ShellWorkers m_workers;
  // Post to the window: stopped before the workers are joined.
  winport::LinkWatcher m_linkWatcher;
  winport::PowerResumeWatcher m_resumeWatcher;
};
