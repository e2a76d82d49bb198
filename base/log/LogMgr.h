#pragma once
// The process-wide stream-log manager: a registry of named loggers with their levels,
// the records of the log statements, and a clean-up thread that removes old day folders
// once an hour.
//
// Threads: any thread may call the interface; the clean-up thread runs ThreadProcEx.
// m_lock (re-entrant) guards the name and handle registries, the writer records, the
// known log folders and the pool hand-out. A slot per registered logger carries its
// handle, level and logger in atomics, so GetLogLevel and WriteLog take no lock of the
// manager; WriteLog holds its logger for the whole write, so the logger cannot be handed
// to a new name meanwhile. m_prefixLock guards the prefix: SetPrefix writes it, each
// record copies it as it starts. Lock order: m_lock, then a logger's lock, then pool and
// queue locks; writer threads never take m_lock.
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WRWLock.h"
#include "base/WThread.h"
#include "base/log/LogDefine.h"
#include "base/log/Logger.h"

namespace Corvalink {

class LogMgr final : public ILogMgr, public WBASELIB::WThread {
 public:
  static constexpr uint32_t kMaxLoggers = 1024;
  static constexpr uint32_t kDefaultSaveDays = 30;
  // The prefix field: at most 511 characters and the closing zero.
  static constexpr size_t kPrefixBytes = 512;
  static constexpr int64_t kCleanupIntervalSeconds = 3600;
  // Loggers are pooled in small blocks (each one owns a 10,000-entry queue); a freed
  // logger object is handed out again after the others of the pool, oldest first.
  static constexpr int kLoggerPoolStep = 16;

  LogMgr();
  ~LogMgr() override;

  uint64_t CreateLogger(const LoggerParam* param, LogLevel level) override;
  void DestroyLogger(uint64_t handle) override;
  bool AddLogWriter(uint64_t handle, ILogWriter* writer) override;
  bool RemoveLogWriter(uint64_t handle, ILogWriter* writer) override;
  bool AddLogWriterByName(const char* name, ILogWriter* writer) override;
  bool RemoveLogWriterByName(const char* name, ILogWriter* writer) override;
  void WriteLog(uint64_t handle, const char* data, uint32_t length, LogLevel level) override;
  void SetLogLevel(uint64_t handle, LogLevel level) override;
  LogLevel GetLogLevel(uint64_t handle) override;
  void SetLogSaveDays(uint32_t days) override;
  ILogMessage* CreateMessage(uint64_t handle, LogLevel level, const char* file, int line) override;
  void SetPrefix(const char* prefix) override;
  void SetAllLogLevels(LogLevel level) override;

  Logger* AllocLogger(const LoggerParam* param);
  void FreeLogger(Logger* logger);
  int ThreadProcEx() override;

  static LogMgr* GetInstance();
  static void ReleaseInstance();

 private:
  // The low bits of a handle name its slot; the rest are random.
  static constexpr int kSlotBits = 10;
  static_assert((1u << kSlotBits) == kMaxLoggers);

  struct Slot {
    std::atomic<uint64_t> handle{0};
    std::atomic<int32_t> level{LOG_LEVEL_FATAL};
    std::atomic<Logger*> logger{nullptr};
  };

  Slot& SlotOf(uint64_t handle) { return m_slots[handle & (kMaxLoggers - 1)]; }
  Logger* FindLogger(uint64_t handle);
  void CleanUpOnce(int64_t now);

  std::map<std::string, Logger*> m_names;
  std::map<uint64_t, Logger*> m_handles;
  Slot m_slots[kMaxLoggers];
  WBASELIB::WElementAllocator<Logger> m_pool;
  std::atomic<uint32_t> m_saveDays{kDefaultSaveDays};
  std::atomic<bool> m_stop{false};
  char m_prefix[kPrefixBytes] = {};  // guarded by m_prefixLock
  WBASELIB::WRWLock m_prefixLock;
  std::set<std::pair<std::string, ILogWriter*>> m_writerRecords;
  // Folders holding day folders of the loggers created so far, for the clean-up.
  std::set<std::string> m_logFolders;
  std::mt19937_64 m_random;
  WBASELIB::WLock m_lock;
};

}  // namespace Corvalink
