/*
 * Small helpers for the viewer classes. The log channel and the key-repeat figure are built on
 * first use and then kept, and texts are looked up in the main bundle with a built-in English
 * table behind it.
 */
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include "platform/foundation/NSBundle.h"
#include "platform/screen/KeyRepeat.h"

namespace vncviewer {

rfb::LogWriter& ViewerLog() {
  static rfb::LogWriter log("RFBViewer");
  return log;
}

void ReportInconsistency(const char* format, ...) {
  // vsnprintf cuts longer text to 255 characters and the terminator.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ViewerLog().error("internal inconsistency: %s", text);
}

std::string LocalizedText(const std::string& key) {
  static const std::map<std::string, std::string> kEnglish = {
      {"ServerClosed", "The server closed the connection."},
      {"ServerError", "The connection failed: %s"},
      {"defaultProfileName", "Default Profile"},
  };
  const auto english = kEnglish.find(key);
  // An unknown key becomes its own fallback, so it shows on screen by name.
  const std::string fallback = english == kEnglish.end() ? key : english->second;
  auto bundle = NSBundle::mainBundle();
  if (!bundle) return fallback;
  auto text = bundle->localizedString(key, fallback, "Localizable");
  return text ? text->utf8() : fallback;
}

double KeyRepeatThreshold() {
  // Read once: the profiles decode it for every connection.
  static const double threshold = platform::AutoRepeatDelaySeconds().value_or(0.66);
  return threshold;
}

}  // namespace vncviewer
