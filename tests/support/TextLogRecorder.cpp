#include "tests/support/TextLogRecorder.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

std::vector<std::string> TextLogRecorder::Lines() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lines;
}

size_t TextLogRecorder::Count(const std::string& line) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return size_t(std::count(m_lines.begin(), m_lines.end(), line));
}

size_t TextLogRecorder::CountContaining(const std::string& text) {
  std::lock_guard<std::mutex> hold(m_mutex);
  return size_t(std::count_if(m_lines.begin(), m_lines.end(),
                              [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

void TextLogRecorder::Clear() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lines.clear();
}

HRESULT TextLogRecorder::LevelPrintf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = LevelVPrintf(level, format, args);
  va_end(args);
  return hr;
}

HRESULT TextLogRecorder::LevelVPrintf(int, const char* format, va_list args) { return VPrintf(format, args); }

HRESULT TextLogRecorder::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = VPrintf(format, args);
  va_end(args);
  return hr;
}

HRESULT TextLogRecorder::VPrintf(const char* format, va_list args) {
  if (!format) return E_POINTER;
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(size_t(length > 0 ? length : 0), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lines.push_back(std::move(line));
  return S_OK;
}

}  // namespace testsupport
