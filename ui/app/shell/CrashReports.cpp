// Crash capture and upload are not in this build: every operation only says so.
#include "ui/app/shell/CrashReports.h"

#include <utility>

#include "ui/foundation/support/UiLog.h"

namespace shell {

CrashReports::CrashReports(std::string dataFolder) : m_dataFolder(std::move(dataFolder)) {}

void CrashReports::handlePendingAndEnable() { UiLogLine("crash reports not built"); }

void CrashReports::startUpload() { UiLogLine("crash reports not built"); }

void CrashReports::cleanUpOnTerminate() { UiLogLine("crash reports not built"); }

}  // namespace shell
