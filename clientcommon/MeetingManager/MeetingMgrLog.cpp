#include "clientcommon/MeetingManager/MeetingMgrLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/FormatText.h"
#include "clientcommon/WebRequest/WebRequestLog.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"

namespace meetingmanager {

namespace {

std::atomic<IWLog*> g_mgrTestLog{nullptr};

std::string Format(const char* format, va_list args) {
  return webrequest::MaskSecrets(WBASELIB::FormatTextV(format, args));
}

}  // namespace

void SetMeetingMgrLogForTest(IWLog* log) { g_mgrTestLog.store(log); }

void MgrLog(const char* source, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = Format(format, args);
  va_end(args);
  if (IWLog* log = g_mgrTestLog.load()) {
    log->LevelPrintf(2, "%s: %s", source, line.c_str());
  } else if (IWLog* module = FrameGetModuleLogger()) {
    module->LevelPrintf(2, "%s: %s", source, line.c_str());
    module->Release();
  }
}

void MgrTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = Format(format, args);
  va_end(args);
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace meetingmanager
