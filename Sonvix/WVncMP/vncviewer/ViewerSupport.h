#pragma once
// What the viewer classes share: their log channel, the report of a call the classes
// cannot make sense of (logged, and the caller goes on with a neutral value), the
// localized texts they show and the key-repeat threshold that stands for "a tap".
// Threads: any.
#include <string>

#include "rfb/LogWriter.h"

namespace vncviewer {

rfb::LogWriter& ViewerLog();
// Logs an internal inconsistency; the caller returns its neutral value.
void ReportInconsistency(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The main bundle's text for the key, or its English default ("ServerClosed",
// "ServerError", "defaultProfileName").
std::string LocalizedText(const std::string& key);
// Seconds: the X server's auto-repeat delay when a display is open, else 0.66.
double KeyRepeatThreshold();

}  // namespace vncviewer
