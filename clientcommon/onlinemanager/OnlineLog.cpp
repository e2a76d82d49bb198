/*
 * Writes log lines to one shared logger and manages its lifetime. One mutex covers both logger
 * pointers and the holder count, and a line is written with it held. The test logger, when set,
 * takes precedence over the module's.
 */
#include "clientcommon/onlinemanager/OnlineLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/FormatText.h"
#include "clientcommon/WebRequest/WebRequestLog.h"

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"

namespace onlinemanager {

namespace {

constexpr int kLoggerLevel = 3;
constexpr int kLoggerOutput = 3;

// Held while a line is written, so that the logger is not released under a writer.
std::mutex g_logLock;
IWLog* g_moduleLog = nullptr;  // guarded by g_logLock
IWLog* g_testLog = nullptr;    // guarded by g_logLock
int g_holders = 0;             // guarded by g_logLock

}  // namespace

void OnlineLog(const char* format, ...) {
  std::lock_guard<std::mutex> hold(g_logLock);
  IWLog* log = g_testLog ? g_testLog : g_moduleLog;
  if (!log) return;
  va_list args;
  va_start(args, format);
  const std::string line = WBASELIB::FormatTextV(format, args);
  va_end(args);
  // Invite codes, tokens and passwords never reach the log in clear.
  log->Printf("%s", webrequest::MaskSecrets(line).c_str());
}

void OnlineLogW(const wchar_t* format, ...) {
  std::lock_guard<std::mutex> hold(g_logLock);
  IWLog* log = g_testLog ? g_testLog : g_moduleLog;
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->VPrintfW(format, args);
  va_end(args);
}

void OpenOnlineLogger(IComponentFactory* factory) {
  std::lock_guard<std::mutex> hold(g_logLock);
  // An open logger is kept. After a failed creation the pointer is still null, so the next call
  // tries again.
  if (g_moduleLog || !factory) return;
  IWLog* log = nullptr;
  if (SUCCEEDED(FrameCreateLogger(factory, L"OnlineManager", kLoggerLevel,
                                  kLoggerOutput, &log)))
    g_moduleLog = log;
}

void ReleaseOnlineLogger() {
  IWLog* log = nullptr;
  {
    // The pointer is taken and cleared under the lock: a line in progress has ended by then, and
    // later writers find null. The release itself runs outside the lock.
    std::lock_guard<std::mutex> hold(g_logLock);
    log = g_moduleLog;
    g_moduleLog = nullptr;
  }
  FrameReleaseLogger(log);
}

void HoldOnlineLogger() {
  std::lock_guard<std::mutex> hold(g_logLock);
  ++g_holders;
}

void LetGoOnlineLogger() {
  {
    std::lock_guard<std::mutex> hold(g_logLock);
    // From 2 holders to 1 the logger stays; from 1 to 0 it goes. The scope has to end before
    // ReleaseOnlineLogger, which takes the same non-recursive mutex.
    if (--g_holders > 0) return;
  }
  ReleaseOnlineLogger();
}

void SetOnlineLogForTest(IWLog* log) {
  std::lock_guard<std::mutex> hold(g_logLock);
  g_testLog = log;
}

}  // namespace onlinemanager
