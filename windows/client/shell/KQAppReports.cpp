#include "windows/client/base/LogStatement.h"
#include "windows/client/shell/CrashFilter.h"
#include "windows/client/shell/KQApp.h"
#include "windows/client/shell/ReportCommand.h"

bool KQApp::UpdateCrashAutoReportCmd(meetingcore::IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "KQApp::UpdateCrashAutoReportCmd");
  std::wstring program;
  std::vector<std::wstring> arguments;
  if (!BuildReportCommand(meeting, &program, &arguments, kReportCrash)) return false;
  KQ_LOG("KQApp::UpdateCrashAutoReportCmd:%s.\n", ReportCommandForLog(program, arguments).c_str());
  if (crashfilter::SetCrashCommand(ReportCommandVector(program, arguments))) return true;
  KQ_LOG("KQApp::UpdateCrashAutoReportCmd: the command does not fit the crash buffer.\n");
  return false;
}
