// The shell's reports: the crash command prepared ahead, the dead-lock, product-log and
// manual reports started as the error-report program, and the log upload the shell runs
// itself, one at a time.
#include <filesystem>

#include "base/charset.h"
#include "base/guid_text.h"
#include "platform/winport/KnownFolder.h"
#include "platform/winport/Spawn.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/ReportXml.h"
#include "windows/client/base/WinFolders.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/shell/CrashFilter.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/shell/ReportCommand.h"

namespace {

// There is no pointer position to hand to a program started without a window; the
// report program places its window itself when it gets 0 0.
constexpr char kCursorX[] = "0";
constexpr char kCursorY[] = "0";

std::wstring NewFolderName() {
  GUID guid{};
  wchar_t text[64] = {};
  if (FAILED(WBASELIB::CreateGuid(&guid)) || WBASELIB::GuidToWideString(&guid, text, 64) <= 0) return {};
  return text;
}

}  // namespace

bool KQApp::UpdateCrashAutoReportCmd(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::UpdateCrashAutoReportCmd");
  std::lock_guard<std::mutex> hold(m_reportLock);
  if (!BuildReportCommand(meeting, &m_reportPath, &m_reportArgs, kReportCrash)) return false;
  KQ_LOG("KQApp::UpdateCrashAutoReportCmd:%s.\n", ReportCommandForLog(m_reportPath, m_reportArgs).c_str());
  if (crashfilter::SetCrashCommand(ReportCommandVector(m_reportPath, m_reportArgs))) return true;
  KQ_LOG("KQApp::UpdateCrashAutoReportCmd: the command does not fit the crash buffer.\n");
  return false;
}

void KQApp::StartAgainCrash() { KQ_LOG("%s()\n", "KQApp::StartAgainCrash"); }

void KQApp::ReportDeadLock(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::ReportDeadLock");
  std::vector<std::string> command;
  {
    std::lock_guard<std::mutex> hold(m_reportLock);
    if ((m_reportPath.empty() || m_reportArgs.empty()) &&
        !BuildReportCommand(meeting, &m_reportPath, &m_reportArgs, kReportDeadLock))
      return;
    KQ_LOG("KQApp::ReportDeadLock:%s.\n", ReportCommandForLog(m_reportPath, m_reportArgs).c_str());
    command = ReportCommandVector(m_reportPath, m_reportArgs);
  }
  if (m_deadLockReporter)
    m_deadLockReporter(command);
  else
    crashfilter::WriteCrashReport(command);
}

bool KQApp::StartReportProgram(meetingcore::IMeetingApplication* meeting, int32_t kind, const char* logName,
                               std::wstring* uploadPath, std::wstring* zipName, std::wstring* reportTime) {
  std::vector<std::string> command;
  {
    std::lock_guard<std::mutex> hold(m_reportLock);
    if (!BuildReportCommand(meeting, &m_reportPath, &m_reportArgs, kind, uploadPath, zipName, reportTime))
      return false;
    std::vector<std::wstring> arguments = m_reportArgs;
    arguments.push_back(WBASELIB::Utf8ToWideString(kCursorX));
    arguments.push_back(WBASELIB::Utf8ToWideString(kCursorY));
    KQ_LOG("%s:%s.\n", logName, ReportCommandForLog(m_reportPath, arguments).c_str());
    command = ReportCommandVector(m_reportPath, arguments);
  }
  if (m_reportStarter) {
    m_reportStarter(command);
  } else {
    std::string reason;
    if (winport::Spawn(command, &reason) == 0) KQ_LOG("%s: not started (%s).\n", logName, reason.c_str());
  }
  return true;
}

void KQApp::ReportProductLog(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::ReportProductLog");
  std::wstring uploadPath, zipName, reportTime;
  if (!StartReportProgram(meeting, kReportProductLog, "KQApp::ReportProductLog", &uploadPath, &zipName, &reportTime))
    return;
  if (meeting) SendMeetingReportInfo(meeting, uploadPath, zipName, reportTime);
}

void KQApp::ReportManual(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::ReportManual");
  std::wstring uploadPath;
  if (!StartReportProgram(meeting, kReportOnlineService, "KQApp::ReportManual", &uploadPath, nullptr, nullptr))
    return;
  if (!m_notify) return;
  uiframework::TextParam param(uploadPath);
  m_notify->PostNotification(L"KQNotify.Online.Service", &param);
}

void KQApp::SendMeetingReportInfo(meetingcore::IMeetingApplication* meeting, const std::wstring& uploadPath,
                                  const std::wstring& zipName, const std::wstring& reportTime) {
  if (!meeting) return;
  meetingmanager::IMeetingManager* manager = meeting->GetMeetingManager();
  if (!manager) return;
  meetingcore::IAppComponent* component = meeting->GetAppComponent();
  if (meetingcore::AppConfig::IsPublicEntrance(component ? component->GetLocalSettings() : nullptr)) return;
  meetingmanager::MeetingReportRecord record;
  if (meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance()) {
    if (const meetingcore::ProductInfo* product = app->Config().GetProductInfoRef()) {
      record.productName = product->strProductName;
      record.productVersion = product->strVersion;
      record.deviceId = product->strDeviceID;
    }
  }
  // The meeting's own facts: how the user signed in (account kind, name, room number and
  // node) and the user's id in the room. Copies, taken under the configuration's lock.
  meetingcore::MeetingDataContainer* data = meeting->GetDataContainer();
  if (meetingcore::MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr) {
    meetingcore::LoginParam* login = nullptr;
    if (config->GetLoginParam(&login) && login) {
      record.flag = login->account_type;
      record.name = login->user_name;
      record.number = int32_t(login->room_id);
      wchar_t node[260] = {};
      WBASELIB::win::AnsiToWide(login->room_node_id.c_str(), node, 260);
      record.text = node;
      config->FreeLoginParam(login, false);
    }
    meetingcore::RoomInfo* room = nullptr;
    if (config->GetRoomInfo(&room) && room) {
      record.number2 = int32_t(room->dwRoomUserID);
      config->FreeRoomInfo(room, false);
    }
  }
  record.report1 = uploadPath;
  record.report2 = zipName;
  record.report3 = reportTime;
  manager->Report(&record);
}

bool KQApp::FailReportLog() {
  m_reportLogIdle = true;
  PostReportLogResult(false);
  return false;
}

bool KQApp::ReportLog(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::ReportLog");
  if (!m_reportLogIdle.exchange(false)) return true;
  StopReportLog();

  const std::vector<kqcommon::ReportError> errors{{6, L"manual"}};
  ReportLogRecord record;
  std::wstring uploadPath, zipName, reportTime;
  const int built = m_manualReportBuilder ? m_manualReportBuilder(meeting, &record, &uploadPath, &zipName, &reportTime)
                                          : BuildManualReportInfo(meeting, &record, &uploadPath, &zipName, &reportTime);
  if (!built) {
    KQ_LOG("KQApp::ReportLog: no report record.\n");
    return FailReportLog();
  }
  SendMeetingReportInfo(meeting, uploadPath, zipName, reportTime);

  std::wstring version = L"0.0.0.0", product;
  if (meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance()) {
    if (const meetingcore::ProductInfo* info = app->Config().GetProductInfoRef()) {
      version = info->strVersion;
      product = info->strProductName;
    }
  }

  const std::string temp = winport::KnownFolderPath(winport::KnownFolder::kTemporary);
  const std::wstring name = NewFolderName();
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(temp) / WBASELIB::WideToUtf8String(name.c_str());
  if (temp.empty() || name.empty() || !std::filesystem::create_directories(folder, error)) {
    KQ_LOG("KQApp::ReportLog: no report folder under %s.\n", temp.c_str());
    return FailReportLog();
  }
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  const std::wstring folderText = WBASELIB::Utf8ToWideString(folder.string());
  {
    std::lock_guard<std::mutex> hold(m_reportLock);
    m_reportTempFolder = folderText;
  }
  const std::wstring xmlPath = folderText + L"/Report.xml";
  if (kqcommon::WriteReportXml(record.productId.c_str(), product.c_str(), version.c_str(), record.header.c_str(),
                               errors, xmlPath.c_str()))
    m_reportLogUtil.AddFile(xmlPath.c_str());
  // A file named by a setting the user can write is not collected: no setting chooses
  // what leaves the machine.
  m_reportLogUtil.AddFile(record.logFolder.c_str());

  kqcommon::ReportProgressTarget target;
  target.mode = 3;
  target.window = &m_window;
  target.message = MSG_APP_REPORT_LOG_RESULT;
  // The work folder takes the report's id, the remote folder the date, the archive the
  // zip name: the archive lands at the upload path the meeting manager was told.
  m_reportLogUtil.Setup(record.ftpHost.c_str(), uint32_t(record.ftpPort), record.ftpUser.c_str(),
                        record.ftpPassword.c_str(), record.remoteFolder.c_str(), record.reportId.c_str(),
                        record.date.c_str(), record.zipName.c_str(), std::move(target));
  m_reportLogUtil.SetPlainFtp(record.ftpPlain);
  m_reportLogUtil.SetCaFile(WBASELIB::WideToUtf8String(record.ftpCaFile.c_str()));
  if (!m_reportLogUtil.HasFiles()) return FailReportLog();
  m_reportLogUtil.SetCancel(false);
  if (!m_reportLogUtil.StartThread()) return FailReportLog();
  return true;
}

void KQApp::OnReportLogResult(uintptr_t wParam) {
  if (wParam != kqcommon::kReportUploadDone && wParam != kqcommon::kReportUploadFailed) return;
  if (m_reportLogIdle.load()) return;
  // Stopped before the flag is set: a new upload that the flag lets in must not find
  // this one still being stopped.
  StopReportLog();
  m_reportLogIdle = true;
  PostReportLogResult(wParam == kqcommon::kReportUploadDone);
}

void KQApp::StopReportLog() {
  // Stop first, then cancel: a worker stopped on its way posts no end of its own.
  m_reportLogUtil.SignalStop();
  m_reportLogUtil.SetCancel(true);
  m_reportLogUtil.StopThread();
  m_reportLogUtil.ClearFiles();
  std::wstring folder;
  {
    std::lock_guard<std::mutex> hold(m_reportLock);
    folder.swap(m_reportTempFolder);
  }
  if (!folder.empty()) WBASELIB::RemoveDirectoryRecursive(folder.c_str());
}

void KQApp::PostReportLogResult(bool ok) {
  if (!m_notify) return;
  uiframework::BoolParam param(ok);
  m_notify->PostNotification(L"KQNotify.Report.Log.Result", &param);
}
