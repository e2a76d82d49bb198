#include "ui/bridges/adaptors/KQLogAdaptor.h"

#include <cstdarg>
#include <cstdio>

#include "base/FormatText.h"
#include "clientcommon/meetingcore/CoreLog.h"

namespace {

void WriteKQLogLine(const char* tag, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", tag, text.c_str());
  // The text may hold '%' of a user's name: an argument, never the format.
  meetingcore::CoreLog("%s", text.c_str());
}

}  // namespace

void KQLogAdaptor::Log(const std::string& text) { WriteKQLogLine("KQLog:", text); }

void KQLogAdaptor::LogWithFormat(const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::string line = WBASELIB::FormatTextV(format, args);
  va_end(args);
  WriteKQLogLine("KQLogWithFormat:", line);
}
