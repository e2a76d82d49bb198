#include "platform/winport/FatalBox.h"

#include <cstdio>
#include <mutex>

namespace winport {

namespace {

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;  // guarded by g_sinkLock

}  // namespace

void SetFatalBoxLogSink(std::function<void(const std::string& text)> sink) {
  std::lock_guard<std::mutex> hold(g_sinkLock);
  g_sink = std::move(sink);
}

void FatalBox(const std::string& text) {
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  std::fflush(stderr);
  std::lock_guard<std::mutex> hold(g_sinkLock);
  if (g_sink) g_sink(text);
}

}  // namespace winport
