#pragma once
// WLogAllocator ("LogAllocator"): the framework's factory of text loggers, aggregated
// into the framework object, and WLogger ("WLogger"), one named text logger.
//
// A logger writes "<root>/log/YYYY-MM-DD/<name>-HH-MM-SS.log", where root is the work
// folder given to the allocator before the logger was made, or the Documents folder. It
// starts a new file on a new local day and after 10 MiB. The allocator's thread removes
// day folders whose modification time is LogSaveDays old: at start and every hour.
//
// Threads: any thread may create loggers and write. A logger's m_lock serialises its
// writing and its file (header, prefix and message of one call stay together); its level
// is atomic. The allocator's m_lock guards the table and the work folder; the clean-up
// thread reads the folder under it. Loggers are never deleted before their allocator.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "base/WThread.h"
#include "gantrel/framework/iwlog.h"

class WLogAllocator;

class WLogger final : public IWLog, public FRAMEWORKSDK::CFrameUnknown {
 public:
  // A new file is started once this many bytes are in the open one.
  static constexpr uint32_t kFileSizeLimit = 0xA00000;

  WLogger(WLogAllocator* owner, const wchar_t* name, int level, uint32_t mask, bool flag,
          const std::wstring& workFolder);
  ~WLogger() override;

  FRAME_DECLARE_IUNKNOWN()

  // At 0 the logger stays alive, file open, in its allocator's table.
  uint32_t NonDelegatingRelease() override;

  HRESULT SetLevel(int level) override;
  HRESULT SetOutput(uint32_t mask) override;
  int GetLevel() override;
  uint32_t GetOutput() override;
  const wchar_t* GetName() override;
  HRESULT LevelPrintfW(int level, const wchar_t* format, ...) override;
  HRESULT LevelPrintf(int level, const char* format, ...) override __attribute__((format(printf, 3, 4)));
  HRESULT LevelVPrintfW(int level, const wchar_t* format, va_list args) override;
  HRESULT LevelVPrintf(int level, const char* format, va_list args) override __attribute__((format(printf, 3, 0)));
  HRESULT PrintfW(const wchar_t* format, ...) override;
  HRESULT Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  HRESULT VPrintfW(const wchar_t* format, va_list args) override;
  HRESULT VPrintf(const char* format, va_list args) override __attribute__((format(printf, 2, 0)));

 private:
  HRESULT WriteMessageW(const wchar_t* format, va_list args);
  HRESULT WriteMessage(const char* format, va_list args);
  // Under m_lock: the time line when the second changed (and a new file on a new day),
  // then the prefix, then the text.
  void WriteLine(std::string text);
  void WritePiece(const std::string& text);
  // Under m_lock. Closes any open file and opens a new one named after now.
  void OpenFile();
  void CloseFile();

  const bool m_flag;  // stored; drives nothing
  const uint32_t m_creationMask;
  std::atomic<int> m_level{0};
  const std::wstring m_name;
  WLogAllocator* const m_pAllocator;  // not owned: the allocator owns this logger
  std::string m_prefix;               // ASCII name + "  :  "
  const std::wstring m_workFolder;

  // Guarded by m_lock.
  bool m_debugOutput = false;
  bool m_fileOutput = false;
  bool m_stdOutput = false;
  time_t m_lastLineTime = 0;
  FILE* m_file = nullptr;
  uint32_t m_written = 0;
};

class WLogAllocator final : public IWLogAllocator, public FRAMEWORKSDK::CFrameUnknown, public WBASELIB::WThread {
 public:
  WLogAllocator(IUnknown* outer, IComponentFactory* factory);
  ~WLogAllocator() override;

  FRAME_DECLARE_IUNKNOWN()

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT CreateLog(const wchar_t* name, int level, uint32_t mask, IWLog** out) override;
  HRESULT CreateLogEx(const wchar_t* name, int level, uint32_t mask, bool flag, IWLog** out) override;
  HRESULT SetLogSaveDays(int days) override;

  // Server mode keeps day folders 30 days, a client 7; starts the clean-up thread.
  void Init(bool runServer);
  // Loggers made afterwards write under folder; null is ignored.
  void SetLogFolder(const wchar_t* folder);
  void StopCleanupThread();

  // One clean-up pass over the log root (the thread runs it hourly).
  void CheckLogSaveDays();
  int GetLogSaveDays() const { return m_logSaveDays.load(); }

  // "<work folder>/log/", or "<Documents>/log/" without a work folder.
  static std::string LogRoot(const std::wstring& workFolder);

 private:
  int ThreadProcEx() override;

  std::map<std::wstring, std::unique_ptr<WLogger>> m_loggers;  // guarded by m_lock
  bool m_serverMode = false;                                    // guarded by m_lock
  std::atomic<int> m_logSaveDays{30};
  std::atomic<bool> m_stopCleanup{false};
  std::wstring m_workFolder;  // guarded by m_lock
};
