#include "windows/client/shell/ReportCommand.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <cwctype>

#include "base/charset.h"
#include "base/guid_text.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/private_file.h"
#include "platform/winport/KnownFolder.h"
#include "platform/winport/ProgramPath.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/SharedRecords.h"
#include "windows/client/base/UrlParts.h"
#include "windows/client/base/WinConstants.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingManagerComponent.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/shell/ClientLogFolder.h"

namespace {

constexpr char kReportFtpUrl[] = "ftp://errorreport.corvalink.net:21";
constexpr char kReportFtpFolder[] = "client";
constexpr wchar_t kFtpUserParam[] = L"ReportFtpUser";
constexpr wchar_t kFtpPasswordParam[] = L"ReportFtpPassword";
// The report server's host when it may be spoken to in plain FTP (the account in clear).
constexpr wchar_t kFtpPlainHostParam[] = L"ReportFtpPlainHost";
constexpr wchar_t kFtpCaFileParam[] = L"ReportFtpCaFile";
constexpr wchar_t kMaskedPassword[] = L"******";

struct ReportFacts {
  FourStringRecord target;  // URL, remote base folder, user, password
  std::wstring header;
  std::wstring productId;
  std::wstring plainHost;
  std::wstring caFile;
  std::wstring logFolder;
  std::wstring ownPath;
  bool terminal = false;
  bool shareDongle = false;
  int32_t language = 0;
  std::wstring reportId;
  std::wstring date;
  std::wstring zipName;
  std::wstring time;
};

std::wstring Format(const wchar_t* format, ...) {
  wchar_t buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vswprintf(buffer, sizeof buffer / sizeof buffer[0], format, args);
  va_end(args);
  return length < 0 ? std::wstring() : std::wstring(buffer, size_t(length));
}

// Narrow texts of the FTP target are in the ANSI code page; at most 512 characters.
std::wstring FromAnsi(const std::string& text) {
  wchar_t buffer[513] = {};
  WBASELIB::win::AnsiToWide(text.c_str(), buffer, 513);
  return buffer;
}

std::wstring NewReportId() {
  GUID guid{};
  wchar_t text[64] = {};
  if (FAILED(WBASELIB::CreateGuid(&guid)) || WBASELIB::GuidToWideString(&guid, text, 64) <= 0) return {};
  // The registry form is upper case.
  std::wstring id(text);
  for (wchar_t& c : id) c = wchar_t(std::towupper(wint_t(c)));
  return id;
}

meetingcore::AppConfig* Config() {
  meetingcore::KQApplication* app = meetingcore::KQApplication::GetInstance();
  return app ? &app->Config() : nullptr;
}

std::wstring RoomServerAddress(meetingcore::IMeetingApplication* meeting, meetingcore::MeetingDataContainer* data) {
  const uint16_t session = data->GetMeetingSessionId();
  meetingcore::IAppComponent* component = meeting->GetAppComponent();
  ISessionManager2* sessions = component ? component->GetSessionManager() : nullptr;
  SESSION_INFO info{};
  if (session == 0 || !sessions || FAILED(sessions->GetSessionInfo(session, &info))) return {};
  return WBASELIB::win::IPv4ToWideString(info.remoteAddr);
}

ReportFacts GatherFacts(meetingcore::IMeetingApplication* meeting) {
  ReportFacts facts;
  facts.target = {kReportFtpUrl, kReportFtpFolder, "", ""};
  meetingcore::AppConfig* config = Config();
  if (config) {
    facts.target.third = WBASELIB::WideToUtf8String(config->GetCustomParam(kFtpUserParam).c_str());
    facts.target.fourth = WBASELIB::WideToUtf8String(config->GetCustomParam(kFtpPasswordParam).c_str());
    facts.plainHost = config->GetCustomParam(kFtpPlainHostParam);
    facts.caFile = config->GetCustomParam(kFtpCaFileParam);
  }
  if (meeting) {
    if (meetingmanager::IMeetingManager* manager = meeting->GetMeetingManager()) {
      FourStringRecord settings;
      if (manager->GetReportSettings(&settings)) facts.target = settings;
    }
  }
  facts.header = BuildReportHeader(meeting);
  if (config) {
    meetingcore::ProductInfo* product = nullptr;
    if (config->GetProductInfo(&product) && product) {
      facts.terminal = product->nTerminalType2 % 10 == 2;
      facts.productId = product->strProductID;
      config->FreeProductInfo(product, false);
    }
    facts.language = config->GetLanguage();
    std::string folder = ClientLogFolder(config->GetDataFolder());
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    facts.logFolder = WBASELIB::Utf8ToWideString(folder);
  } else {
    facts.logFolder = L"log";
  }
  facts.shareDongle = winclient::IsShareDongleTerminal();
  facts.ownPath = WBASELIB::Utf8ToWideString(winport::ProgramPath());
  facts.reportId = NewReportId();
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900, month = local.tm_mon + 1;
  facts.date = Format(L"%04d-%02d-%02d", year, month, local.tm_mday);
  facts.zipName = Format(L"%04d-%02d-%02d-%02d-%02d-%02d-%ls.zip", year, month, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, facts.reportId.c_str());
  facts.time = Format(L"%04d/%02d/%02d %02d:%02d:%02d", year, month, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
  return facts;
}

// The report program gets the FTP password through a file only the user can read: a
// command line is readable by every process of the machine (/proc/PID/cmdline). The
// file's path takes the password's place among the arguments; "" when there is none.
std::wstring PasswordFile(const std::string& password) {
  if (password.empty()) return {};
  meetingcore::AppConfig* config = Config();
  std::string folder = config ? WBASELIB::WideToUtf8String(config->GetTempFolder()) : std::string();
  if (folder.empty()) folder = winport::KnownFolderPath(winport::KnownFolder::kTemporary);
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  const std::string path = folder + "kqreport-ftp-password";
  FILE* file = platform::OpenPrivateFile(path, false);
  const bool written = file && std::fprintf(file, "%s\n", password.c_str()) > 0;
  if (file && std::fclose(file) != 0) return {};
  if (!written) {
    KQ_LOG("BuildReportCommand: the password file %s cannot be written.\n", path.c_str());
    return {};
  }
  return WBASELIB::Utf8ToWideString(path);
}

std::wstring PlatformSuffix(const ReportFacts& facts) {
  if (facts.shareDongle) return std::wstring(L"/") + kShareDongleReportFolder;
  return facts.terminal ? L"/X86" : L"/Linux";
}

const wchar_t* KindFolder(int32_t kind) {
  switch (kind) {
    case kReportCrash: return L"crash";
    case kReportDeadLock: return L"deadlock";
    case kReportOnlineService: return L"onlineservice";
    default: return L"manual";
  }
}

const wchar_t* LanguageCode(int32_t language) {
  if (language == 1028) return L"2";
  if (language == 1033) return L"3";
  return L"1";
}

void FillOuts(const ReportFacts& facts, const std::wstring& remoteFolder, const wchar_t* kindFolder,
              std::wstring* uploadPath, std::wstring* zipName, std::wstring* reportTime) {
  if (uploadPath)
    *uploadPath = remoteFolder + L"/" + kindFolder + L"/" + facts.date + L"/" + facts.zipName;
  if (zipName) *zipName = facts.zipName;
  if (reportTime) *reportTime = facts.time;
}

}  // namespace

std::wstring BuildReportHeader(meetingcore::IMeetingApplication* meeting) {
  std::wstring deviceId, loginServer, roomServer, userName, role, roomName;
  long userId = 0, roomId = 0, companyId = 0, audioState = 0, dataState = 0;
  if (meetingcore::AppConfig* config = Config()) {
    meetingcore::ProductInfo* product = nullptr;
    if (config->GetProductInfo(&product) && product) {
      deviceId = product->strDeviceID;
      config->FreeProductInfo(product, false);
    }
    AppDefaultDataRecord* last = nullptr;
    if (config->GetLastStartup(&last) && last) {
      loginServer = last->loginServerAddr;
      config->FreeLastStartup(last, false);
    }
  }
  meetingcore::MeetingDataContainer* data = meeting ? meeting->GetDataContainer() : nullptr;
  if (data) {
    if (meetingcore::MeetingUserManager* users = data->GetUserManager()) {
      if (const meetingcore::RoomUserInfo* local = users->GetLocalUser()) {
        userId = long(local->dwUserID);
        role = local->strRole;
        audioState = local->audioChannel.bState;
        dataState = local->bDataState;
      }
    }
    if (meetingcore::MeetingConfig* config = data->GetMeetingConfig()) {
      if (const meetingcore::LoginParam* login = config->ReadLoginParam()) userName = login->user_name;
      if (const meetingcore::RoomInfo* room = config->ReadRoomInfo()) {
        roomId = long(room->dwRoomID);
        roomName = room->strRoomName;
        companyId = room->nCompanyID;
      }
    }
    roomServer = RoomServerAddress(meeting, data);
  }
  return L"DeviceID:" + deviceId + L";LoginSrvAddr:" + loginServer + L";RoomSrvAddr:" + roomServer +
         L";UserName:" + userName + L";UserID:" + std::to_wstring(int32_t(userId)) + L";Role:" + role +
         L";RoomID:" + std::to_wstring(int32_t(roomId)) + L";RoomName:" + roomName + L";CompanyID:" +
         std::to_wstring(companyId) + L";AudioState:" + std::to_wstring(audioState) + L";DataState:" +
         std::to_wstring(dataState) + L";";
}

int BuildReportCommand(meetingcore::IMeetingApplication* meeting, std::wstring* programPath,
                       std::vector<std::wstring>* arguments, int32_t kind, std::wstring* uploadPath,
                       std::wstring* zipName, std::wstring* reportTime) {
  if (!programPath || !arguments) return 0;
  const ReportFacts facts = GatherFacts(meeting);
  *programPath = WBASELIB::Utf8ToWideString(winport::ProgramFolder() + kReportProgram);
  const std::wstring remoteFolder = FromAnsi(facts.target.second) + PlatformSuffix(facts);
  *arguments = {facts.ownPath,
                facts.terminal ? L"1" : L"0",
                facts.header,
                LanguageCode(facts.language),
                WBASELIB::Utf8ToWideString(GetUrlHost(facts.target.first)),
                std::to_wstring(GetUrlPort(facts.target.first)),
                FromAnsi(facts.target.third),
                PasswordFile(WBASELIB::WideToUtf8String(FromAnsi(facts.target.fourth).c_str())),
                remoteFolder,
                facts.logFolder,
                facts.productId,
                facts.reportId,
                facts.date,
                facts.zipName,
                std::to_wstring(kind)};
  FillOuts(facts, remoteFolder, KindFolder(kind), uploadPath, zipName, reportTime);
  return 1;
}

int BuildManualReportInfo(meetingcore::IMeetingApplication* meeting, ReportLogRecord* record,
                          std::wstring* uploadPath, std::wstring* zipName, std::wstring* reportTime) {
  if (!record) return 0;
  const ReportFacts facts = GatherFacts(meeting);
  record->ftpPort = GetUrlPort(facts.target.first);
  record->header = facts.header;
  record->programPath = facts.ownPath;
  record->ftpHost = WBASELIB::Utf8ToWideString(GetUrlHost(facts.target.first));
  record->ftpUser = FromAnsi(facts.target.third);
  record->ftpPassword = FromAnsi(facts.target.fourth);
  record->remoteFolder = FromAnsi(facts.target.second) + L"/" + kShareDongleReportFolder;
  record->date = facts.date;
  record->zipName = facts.zipName;
  record->reportId = facts.reportId;
  record->logFolder = facts.logFolder;
  record->productId = facts.productId;
  record->ftpPlain = !facts.plainHost.empty() && facts.plainHost == record->ftpHost;
  record->ftpCaFile = facts.caFile;
  FillOuts(facts, record->remoteFolder, L"manual", uploadPath, zipName, reportTime);
  return 1;
}

std::string ReportCommandForLog(const std::wstring& programPath, const std::vector<std::wstring>& arguments) {
  std::wstring line = programPath;
  for (size_t i = 0; i < arguments.size(); ++i)
    line += L" " + (i == kReportPasswordArgument && !arguments[i].empty() ? kMaskedPassword : arguments[i]);
  return WBASELIB::WideToUtf8String(line.c_str());
}

std::vector<std::string> ReportCommandVector(const std::wstring& programPath,
                                             const std::vector<std::wstring>& arguments) {
  std::vector<std::string> argv{WBASELIB::WideToUtf8String(programPath.c_str())};
  for (const std::wstring& argument : arguments) argv.push_back(WBASELIB::WideToUtf8String(argument.c_str()));
  return argv;
}
