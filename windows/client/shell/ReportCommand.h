#pragma once
// What the error-report program is given: its path and its fifteen arguments (the FTP
// target, a one-line header describing the device, the user and the meeting, the log
// folder and the names the zip is stored under), or the same facts as a record for the
// manual report. The arguments are a vector for Spawn: no value is ever quoted into a
// command line, so a text from the server cannot add an argument.
//
// The FTP user and password come from the meeting manager's report settings, else from
// the product configuration's custom parameters "ReportFtpUser" and "ReportFtpPassword";
// there is no built-in account.
//
// Threads: any; the builders only read the application objects, whose getters lock.
#include <cstdint>
#include <string>
#include <vector>

namespace meetingcore {
class IMeetingApplication;
}

// The error-report program, in the program's folder.
inline constexpr char kReportProgram[] = "kqreport";
// The remote folder of the share-dongle model's reports.
inline constexpr wchar_t kShareDongleReportFolder[] = L"ShareDongle";

// Report kinds.
inline constexpr int32_t kReportCrash = 2;
inline constexpr int32_t kReportDeadLock = 3;
inline constexpr int32_t kReportProductLog = 5;
inline constexpr int32_t kReportOnlineService = 7;

struct ReportLogRecord {
  int32_t ftpPort = 21;
  std::wstring header;
  std::wstring programPath;
  std::wstring ftpHost;
  std::wstring ftpUser;
  std::wstring ftpPassword;
  std::wstring remoteFolder;
  std::wstring date;
  std::wstring zipName;
  std::wstring reportId;
  std::wstring logFolder;
  std::wstring productId;
  // Plain FTP for this server (a setting names it so); explicit TLS otherwise.
  bool ftpPlain = false;
  // Certificates a setting names for the server; the system's when empty.
  std::wstring ftpCaFile;
};

// "DeviceID:%s;LoginSrvAddr:%s;RoomSrvAddr:%s;UserName:%s;UserID:%d;Role:%s;RoomID:%d;
// RoomName:%s;CompanyID:%d;AudioState:%d;DataState:%d;", empty texts and zeros where a
// source is missing (meeting may be null).
std::wstring BuildReportHeader(meetingcore::IMeetingApplication* meeting);

// Index of the FTP password's place in the arguments (after the program's own path at 0):
// the path of a 0600 file in the temporary folder whose first line is the password, never
// the password itself; empty when there is none.
inline constexpr size_t kReportPasswordArgument = 7;

// 1 when built; 0 (nothing written) when programPath or arguments is null. The
// arguments are the fifteen values in order, the program's own path first.
int BuildReportCommand(meetingcore::IMeetingApplication* meeting, std::wstring* programPath,
                       std::vector<std::wstring>* arguments, int32_t kind, std::wstring* uploadPath = nullptr,
                       std::wstring* zipName = nullptr, std::wstring* reportTime = nullptr);
int BuildManualReportInfo(meetingcore::IMeetingApplication* meeting, ReportLogRecord* record,
                          std::wstring* uploadPath = nullptr, std::wstring* zipName = nullptr,
                          std::wstring* reportTime = nullptr);

// The command for a log line: path and arguments separated by spaces, the password
// masked.
std::string ReportCommandForLog(const std::wstring& programPath, const std::vector<std::wstring>& arguments);
// Path and arguments as Spawn takes them, in UTF-8.
std::vector<std::string> ReportCommandVector(const std::wstring& programPath,
                                             const std::vector<std::wstring>& arguments);
