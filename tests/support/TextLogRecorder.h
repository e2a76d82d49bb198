#pragma once
// A text logger (IWLog) that keeps every line it is given, for tests that check what a
// component logs. Any thread may log; m_mutex guards the lines.
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/framework/iwlog.h"

namespace testsupport {

class TextLogRecorder final : public IWLog {
 public:
  std::vector<std::string> Lines();
  size_t Count(const std::string& line);
  // Lines that contain the text.
  size_t CountContaining(const std::string& text);
  // Waits up to timeoutMs for a line equal to `line`; true once one was logged.
  bool WaitFor(const std::string& line, uint32_t timeoutMs);
  void Clear();

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetLevel(int) override { return S_OK; }
  HRESULT SetOutput(uint32_t) override { return S_OK; }
  int GetLevel() override { return 5; }
  uint32_t GetOutput() override { return 0; }
  const wchar_t* GetName() override { return L"recorder"; }
  HRESULT LevelPrintfW(int, const wchar_t*, ...) override { return S_OK; }
  HRESULT LevelPrintf(int level, const char* format, ...) override;
  HRESULT LevelVPrintfW(int, const wchar_t*, va_list) override { return S_OK; }
  HRESULT LevelVPrintf(int level, const char* format, va_list args) override;
  HRESULT PrintfW(const wchar_t*, ...) override { return S_OK; }
  HRESULT Printf(const char* format, ...) override;
  // Wide lines are kept as their ASCII bytes (others become '?').
  HRESULT VPrintfW(const wchar_t* format, va_list args) override;
  HRESULT VPrintf(const char* format, va_list args) override;

 private:
  std::mutex m_mutex;
  std::condition_variable m_logged;
  std::vector<std::string> m_lines;  // guarded by m_mutex
};

}  // namespace testsupport
