#include "rfb/LogWriter.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "rfb/util.h"

namespace rfb {

namespace {

std::mutex& ChannelListLock() {
  static std::mutex lock;
  return lock;
}
LogWriter* g_channels = nullptr;

struct HeapText {
  char* text = nullptr;
  ~HeapText() { delete[] text; }
};

}  // namespace

LogWriter::LogWriter(const char* name_) : name(name_) {
  std::lock_guard<std::mutex> guard(ChannelListLock());
  next = g_channels;
  g_channels = this;
}

LogWriter::~LogWriter() {
  std::lock_guard<std::mutex> guard(ChannelListLock());
  for (LogWriter** at = &g_channels; *at; at = &(*at)->next) {
    if (*at == this) {
      *at = next;
      break;
    }
  }
}

void LogWriter::vwrite(int lineLevel, const char* format, va_list args) {
  Logger* const target = logger.load(std::memory_order_acquire);
  if (!target || lineLevel > level.load(std::memory_order_acquire)) return;
  target->vPrintf(lineLevel, name, format, args);
}

void LogWriter::write(int lineLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vwrite(lineLevel, format, args);
  va_end(args);
}

#define RFB_LOGWRITER_FORM(method, lineLevel)   \
  void LogWriter::method(const char* format, ...) { \
    va_list args;                                 \
    va_start(args, format);                       \
    vwrite(lineLevel, format, args);              \
    va_end(args);                                 \
  }
RFB_LOGWRITER_FORM(error, LEVEL_ERROR)
RFB_LOGWRITER_FORM(info, LEVEL_INFO)
RFB_LOGWRITER_FORM(debug, LEVEL_DEBUG)
#undef RFB_LOGWRITER_FORM

LogWriter* LogWriter::find(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> guard(ChannelListLock());
  for (LogWriter* at = g_channels; at; at = at->next) {
    if (strcasecmp(at->name, name) == 0) return at;
  }
  return nullptr;
}

bool LogWriter::SetLogParams(const char* params) {
  HeapText channelName, rest, loggerName, levelText;
  if (!splitAt(params, ':', &channelName.text, &rest.text) ||
      !splitAt(rest.text, ':', &loggerName.text, &levelText.text)) {
    std::fprintf(stderr, "failed to parse log params:%s\n", params ? params : "");
    return false;
  }
  const int newLevel = std::atoi(levelText.text);
  Logger* target = nullptr;
  if (loggerName.text[0] != '\0') {
    target = Logger::find(loggerName.text);
    if (!target) std::fprintf(stderr, "no logger found! %s\n", loggerName.text);
  }
  if (std::strcmp(channelName.text, "*") == 0) {
    std::lock_guard<std::mutex> guard(ChannelListLock());
    for (LogWriter* at = g_channels; at; at = at->next) {
      at->setLog(target);
      at->setLevel(newLevel);
    }
    return true;
  }
  LogWriter* channel = find(channelName.text);
  if (!channel) {
    std::fprintf(stderr, "no logwriter found! %s\n", channelName.text);
    return false;
  }
  channel->setLog(target);
  channel->setLevel(newLevel);
  return true;
}

LogParameter::LogParameter()
    : StringParameter("Log",
                      "Specifies which log output should be directed to which target logger, and the level of "
                      "output to log. Format is <log>:<target>:<level>[, ...].",
                      "") {}

bool LogParameter::setParam(const char* v) {
  if (isImmutable()) return true;
  // A null text is refused (by the string setter) before any channel is unbound.
  if (!v) return StringParameter::setParam(v);
  LogWriter::SetLogParams("*::0");
  StringParameter::setParam(v);
  const std::string text = v;
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(from, comma - from);
    if (!item.empty() && !LogWriter::SetLogParams(item.c_str())) return false;
    from = comma + 1;
  }
  return true;
}

LogParameter logParams;

}  // namespace rfb
