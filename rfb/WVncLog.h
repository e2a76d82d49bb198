#pragma once
// The logger "WVNCLOG", which carries every RFB log channel into the screen-sharing
// module's stream logger "vncmp" as "<channel>:<text>." at level 2 (TRACE), only while
// that logger is open and its level is 2 or lower. Any thread may write; the module
// opens and closes the logger.
#include "gantrel/framework/frameunknown.h"
#include "rfb/Logger.h"

namespace vnclog {

inline constexpr const char* kVncModuleLoggerName = "vncmp";
inline constexpr const char* kVncLoggerName = "WVNCLOG";

// Registers "vncmp" with the framework's log centre (FrameOpenLogCenterLogger's
// result; S_OK while already open) and closes it at the framework's release.
HRESULT VncModuleLogOpen(IUnknown* framework);
void VncModuleLogClose();
bool VncModuleLogIsOpen();

class WVncLog : public rfb::Logger {
 public:
  WVncLog();
  void write(int level, const char* logname, const char* text) override;
  // The process-wide logger (not registered until the module registers it).
  static WVncLog& instance();
};

}  // namespace vnclog
