/*
 * Passes RFB log lines to one process-wide stream logger, made on first use; the module opens it,
 * and a successful open also arranges its closing at the framework's release.
 */
#include "rfb/WVncLog.h"

#include <string>

#include "gantrel/framework/framelogger.h"

namespace vnclog {

namespace {

constexpr int kVncLineLevel = 2;

FrameStreamLogger& ModuleLogger() {
  static FrameStreamLogger logger(kVncModuleLoggerName);
  return logger;
}

}  // namespace

HRESULT VncModuleLogOpen(IUnknown* framework) {
  const HRESULT hr = ModuleLogger().Open(framework);
  if (SUCCEEDED(hr)) FrameCloseAtFrameworkRelease(&VncModuleLogClose);
  return hr;
}

void VncModuleLogClose() { ModuleLogger().Close(); }

bool VncModuleLogIsOpen() { return ModuleLogger().IsOpen(); }

WVncLog::WVncLog() : rfb::Logger(kVncLoggerName) {}

// The caller's level is ignored. Channel "VideoEncoder" with text "ready" becomes
// "VideoEncoder:ready."; a null channel becomes "noname".
void WVncLog::write(int, const char* logname, const char* text) {
  if (!ModuleLogger().IsOpen()) return;
  std::string line = logname ? logname : "noname";
  line += ':';
  line += text ? text : "";
  line += '.';
  ModuleLogger().Write(kVncLineLevel, __FILE__, __LINE__, line.c_str());
}

WVncLog& WVncLog::instance() {
  static WVncLog logger;
  return logger;
}

}  // namespace vnclog
