#include "gantrel/sessionmanager/SessionLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<SessLogSink> g_sink{nullptr};

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

void SetSessLogSink(SessLogSink sink) { g_sink.store(sink, std::memory_order_release); }

void SessLog(const char* logger, int level, const char* file, int line, const char* fmt, ...) {
  const SessLogSink sink = g_sink.load(std::memory_order_acquire);
  if (sink == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  sink(logger, level, BaseName(file ? file : ""), line, text);
}
