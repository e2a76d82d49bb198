/*
 * Keeps the recorded calls in memory and, when the environment names a file, appends them there
 * too, under one lock.
 */
#include "windows/client/standins/ui/UiRecord.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace uistandins {

namespace {

std::mutex g_recordLock;
std::vector<std::string> g_calls;  // guarded by g_recordLock

}  // namespace

void Record(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_recordLock);
  g_calls.push_back(line);
  const char* path = std::getenv(kRecordVariable);
  if (path == nullptr || *path == 0) return;
  // Closing after each line flushes it, so another process can read the call at once; a file that
  // can't be opened is skipped.
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::vector<std::string> RecordedCalls() {
  std::lock_guard<std::mutex> hold(g_recordLock);
  return g_calls;
}

void ClearRecordedCalls() {
  std::lock_guard<std::mutex> hold(g_recordLock);
  g_calls.clear();
}

}  // namespace uistandins
