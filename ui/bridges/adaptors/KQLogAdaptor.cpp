#include "ui/bridges/adaptors/KQLogAdaptor.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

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
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string line;
  if (length > 0) {
    std::vector<char> buffer(size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    line.assign(buffer.data(), size_t(length));
  }
  va_end(args);
  WriteKQLogLine("KQLogWithFormat:", line);
}
