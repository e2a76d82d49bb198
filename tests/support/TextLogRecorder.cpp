#include "tests/support/TextLogRecorder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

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

bool TextLogRecorder::WaitFor(const std::string& line, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> hold(m_mutex);
  return m_logged.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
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
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(std::move(line));
  }
  m_logged.notify_all();
  return S_OK;
}

HRESULT TextLogRecorder::VPrintfW(const wchar_t* format, va_list args) {
  if (!format) return E_POINTER;
  std::vector<wchar_t> buffer(4096);
  if (std::vswprintf(buffer.data(), buffer.size(), format, args) < 0) buffer[0] = L'\0';
  std::string line;
  for (const wchar_t* c = buffer.data(); *c; ++c) line += *c < 0x80 ? char(*c) : '?';
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lines.push_back(std::move(line));
  }
  m_logged.notify_all();
  return S_OK;
}

}  // namespace testsupport
