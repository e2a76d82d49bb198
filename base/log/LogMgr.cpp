/*
 * Keeps named loggers in a registry and routes each line to the right one by handle. Creation
 * fills the name and handle maps under m_lock and then publishes the logger in a slot, which the
 * write path reads through atomics. Destruction runs the other way: the slot and maps are cleared
 * first, and only then is the logger shut down and returned to the pool. A background thread
 * deletes expired day folders. Create the manager through GetLogMgr, which installs the writer
 * factory first, because loggers ask that factory for their built-in writers.
 */
#include "base/log/LogMgr.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/log/FileLogWriter.h"
#include "base/log/LogMessage.h"
#include "base/log/LogPlatform.h"
#include "platform/clock.h"
#include "platform/paths.h"

namespace Corvalink {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

WBASELIB::WLock g_instanceLock;
std::atomic<LogMgr*> g_instance{nullptr};

// Local midnight of a folder named exactly "YYYY-MM-DD"; false for any other name.
bool DayFolderStart(const std::string& name, time_t* start) {
  // The length test comes first, so the fixed indexes used below stay inside the string.
  if (name.size() != 10 || name[4] != '-' || name[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  // Reads n digits from position at: for "2024-03-07", number(5, 2) goes 0, then 3.
  const auto number = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (name[i] - '0');
    return v;
  };
  const int year = number(0, 4);
  const int month = number(5, 2);
  const int day = number(8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // tm counts years from 1900 and months from 0, so "2024-03-07" becomes 124, 2, 7; tm_isdst = -1
  // lets mktime work out whether daylight saving applies on that date.
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  if (t == time_t(-1)) return false;
  *start = t;
  return true;
}

// Seconds since the folder last changed; 0 when unknown, which keeps the folder.
int64_t SecondsSinceModified(const std::string& path, int64_t now) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto sys = std::chrono::file_clock::to_sys(written);
  const int64_t at = std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
  // A time stamp in the future counts as changed just now, so the result is never negative.
  return now > at ? now - at : 0;
}

}  // namespace

// The thread starts in the body, after every member is initialised, because ThreadProcEx reads
// m_stop, m_lock and m_logFolders.
LogMgr::LogMgr() : m_pool(kLoggerPoolStep), m_random(std::random_device{}()) { StartThread(); }

// The clean-up thread must end before the pool and the other members go, since it still uses them.
LogMgr::~LogMgr() {
  m_stop = true;
  StopThread();
  // Each logger writes what it still holds, then its thread ends.
  m_pool.FreeAll();
}

// The pointer stays valid only while the caller itself holds m_lock; after that DestroyLogger may
// recycle the logger. Callers therefore lock first and rely on the lock being re-entrant.
Logger* LogMgr::FindLogger(uint64_t handle) {
  WBASELIB::WAutoLock guard(&m_lock);
  auto it = m_handles.find(handle);
  return it == m_handles.end() ? nullptr : it->second;
}

// Returns 0 for a null param, a full registry or a failed allocation. A name already registered
// yields its existing handle, and the new param and level are then ignored.
uint64_t LogMgr::CreateLogger(const LoggerParam* param, LogLevel level) {
  if (!param) return 0;
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_names.size() >= kMaxLoggers) return 0;
  const std::string name(param->szName, strnlen(param->szName, sizeof(param->szName)));
  if (auto it = m_names.find(name); it != m_names.end()) return it->second->GetHandle();

  Logger* logger = AllocLogger(param);
  if (!logger) return 0;
  const uint64_t handle = logger->GetHandle();
  m_names[logger->GetName()] = logger;
  m_handles[handle] = logger;
  Slot& slot = SlotOf(handle);
  slot.logger.store(logger, std::memory_order_relaxed);
  slot.level.store(level, std::memory_order_relaxed);
  // The handle is stored last, with release: a reader that loads it with acquire and finds a match
  // also sees the logger and level stored above.
  slot.handle.store(handle, std::memory_order_release);

  // Pairs sort by name first, so one name's records are adjacent. This attaches writers recorded
  // before the logger existed or left from an earlier logger of that name.
  for (auto it = m_writerRecords.lower_bound({name, nullptr}); it != m_writerRecords.end() && it->first == name; ++it) {
    logger->AddLogWriter(it->second);
  }
  if (param->dwWriterTypes & LOG_WRITER_FILE) m_logFolders.insert(LogFolderOf(*param));
  return handle;
}

// Picks the lowest free slot and starts a pooled logger there. The caller publishes the slot, so
// m_lock must stay held until then or a second call could pick the same one.
Logger* LogMgr::AllocLogger(const LoggerParam* param) {
  WBASELIB::WAutoLock guard(&m_lock);
  uint32_t free = kMaxLoggers;
  for (uint32_t i = 0; i < kMaxLoggers; ++i) {
    if (m_slots[i].handle.load(std::memory_order_relaxed) == 0) {
      free = i;
      break;
    }
  }
  if (free == kMaxLoggers) return nullptr;
  Logger* logger = m_pool.Alloc();
  if (!logger) return nullptr;
  uint64_t handle;
  do {
    // With slot 5 and a random value of 3 the handle is 3 * 1024 + 5 = 3077, and SlotOf gets back
    // 3077 & 1023 = 5. Zero is drawn again because it means "no logger".
    handle = (m_random() << kSlotBits) | free;
  } while (handle == 0 || m_handles.count(handle));
  logger->Init(this, handle, param);
  return logger;
}

// Uninit has to finish before the pool gets the object back: it ends the writer thread and waits
// for writes in progress.
void LogMgr::FreeLogger(Logger* logger) {
  if (!logger) return;
  logger->Uninit();
  m_pool.Free(logger);
}

// Writer records are kept, so a logger created later under the same name gets its writers again.
void LogMgr::DestroyLogger(uint64_t handle) {
  Logger* logger = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_handles.find(handle);
    if (it == m_handles.end()) return;
    logger = it->second;
    m_handles.erase(it);
    // The name must be read before FreeLogger, because Uninit clears the parameters that hold it.
    m_names.erase(logger->GetName());
    Slot& slot = SlotOf(handle);
    slot.handle.store(0, std::memory_order_release);
    slot.logger.store(nullptr, std::memory_order_relaxed);
    slot.level.store(LOG_LEVEL_FATAL, std::memory_order_relaxed);
  }
  // Runs outside m_lock, since Uninit waits for queued lines to be written and would hold up other
  // callers meanwhile.
  FreeLogger(logger);
}

// The record is stored under the logger's name, not its handle, so it outlives the logger. The
// writer is kept as a bare pointer and is not deleted here.
bool LogMgr::AddLogWriter(uint64_t handle, ILogWriter* writer) {
  if (!handle || !writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  Logger* logger = FindLogger(handle);
  if (!logger) return false;
  m_writerRecords.insert({logger->GetName(), writer});
  logger->AddLogWriter(writer);
  return true;
}

bool LogMgr::RemoveLogWriter(uint64_t handle, ILogWriter* writer) {
  if (!handle || !writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  Logger* logger = FindLogger(handle);
  if (!logger) return false;
  m_writerRecords.erase({logger->GetName(), writer});
  // Takes the logger's lock, under which its writers run, so on return this logger's thread is no
  // longer inside the writer.
  logger->RemoveLogWriter(writer);
  return true;
}

// Works before a logger of that name exists: the record waits until CreateLogger picks it up.
bool LogMgr::AddLogWriterByName(const char* name, ILogWriter* writer) {
  if (!name || !writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_writerRecords.insert({name, writer});
  if (auto it = m_names.find(name); it != m_names.end()) it->second->AddLogWriter(writer);
  return true;
}

bool LogMgr::RemoveLogWriterByName(const char* name, ILogWriter* writer) {
  if (!name || !writer) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_writerRecords.erase({name, writer});
  if (auto it = m_names.find(name); it != m_names.end()) it->second->RemoveLogWriter(writer);
  return true;
}

// Does not compare the level with the slot's. An ERROR or FATAL line blocks the caller until the
// logger has processed or dropped it.
void LogMgr::WriteLog(uint64_t handle, const char* data, uint32_t length, LogLevel level) {
  if (!handle) return;
  Slot& slot = SlotOf(handle);
  if (slot.handle.load(std::memory_order_acquire) != handle) return;
  Logger* logger = slot.logger.load(std::memory_order_relaxed);
  // A pooled logger handed to a new name in the meantime carries another handle; once
  // held, it keeps this one until the line is queued.
  if (!logger || !logger->HoldForWrite(handle)) return;
  logger->WriteLog(data, length, level);
  logger->LetGo();
}

void LogMgr::SetLogLevel(uint64_t handle, LogLevel level) {
  if (!handle) return;
  WBASELIB::WAutoLock guard(&m_lock);
  // Slots are reused, so without this test a stale handle could change the level of the slot's
  // next logger.
  if (!m_handles.count(handle)) return;
  SlotOf(handle).level.store(level, std::memory_order_relaxed);
}

// An unknown or stale handle reads as LOG_LEVEL_FATAL.
LogLevel LogMgr::GetLogLevel(uint64_t handle) {
  if (!handle) return LOG_LEVEL_FATAL;
  const Slot& slot = SlotOf(handle);
  if (slot.handle.load(std::memory_order_acquire) != handle) return LOG_LEVEL_FATAL;
  return LogLevel(slot.level.load(std::memory_order_relaxed));
}

void LogMgr::SetLogSaveDays(uint32_t days) { m_saveDays = days; }

ILogMessage* LogMgr::CreateMessage(uint64_t handle, LogLevel level, const char* file, int line) {
  // The record copies the prefix into its line as it starts.
  WBASELIB::WReadAutoLock hold(m_prefixLock);
  return new LogMessage(this, m_prefix, handle, level, file, line);
}

void LogMgr::SetPrefix(const char* prefix) {
  if (!prefix) return;
  WBASELIB::WWriteAutoLock hold(m_prefixLock);
  // Longer prefixes are cut to 511 characters, leaving room for the closing zero.
  const size_t n = strnlen(prefix, kPrefixBytes - 1);
  memmove(m_prefix, prefix, n);
  m_prefix[n] = '\0';
}

// Affects loggers registered now; later ones start with the level given to CreateLogger.
void LogMgr::SetAllLogLevels(LogLevel level) {
  WBASELIB::WAutoLock guard(&m_lock);
  for (const auto& [handle, logger] : m_handles) SlotOf(handle).level.store(level, std::memory_order_relaxed);
}

int LogMgr::ThreadProcEx() {
  bool scanned = false;
  int64_t lastScan = 0;
  while (!m_stop.load() && !IsStopSignalled()) {
    const int64_t now = int64_t(platform::WallUs() / 1000000u);
    // The first pass scans at once; after that, short waits let the thread notice a stop well
    // before the hour is over.
    if (scanned && now - lastScan < kCleanupIntervalSeconds) {
      WaitForStop(100);
      continue;
    }
    CleanUpOnce(now);
    scanned = true;
    lastScan = now;
  }
  return 0;
}

void LogMgr::CleanUpOnce(int64_t now) {
  std::set<std::string> folders;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    // Works on a copy, so slow disk work does not hold m_lock.
    folders = m_logFolders;
  }
  folders.insert(platform::LogRoot());
  const int64_t saveDays = m_saveDays.load();
  std::vector<std::string> names;
  for (const std::string& folder : folders) {
    logplatform::GetSubFolders(folder.c_str(), names);
    for (const std::string& name : names) {
      time_t start = 0;
      if (!DayFolderStart(name, &start)) continue;
      const std::string path = folder + name;
      // Its date and its last change must both be old enough: a folder still being
      // written to (a clock set wrong) stays.
      int64_t age = (now - int64_t(start)) / kSecondsPerDay;
      // With 30 days to keep, a folder dated 31 days ago but changed 2 days ago gets age 2 and
      // stays.
      age = std::min(age, SecondsSinceModified(path, now) / kSecondsPerDay);
      // The age > 0 test keeps folders less than a day old even when the days to keep are set to
      // 0.
      if (age > 0 && age >= saveDays) logplatform::RemoveFolder(path.c_str());
    }
  }
}

LogMgr* LogMgr::GetInstance() {
  if (LogMgr* mgr = g_instance.load(std::memory_order_acquire)) return mgr;
  WBASELIB::WAutoLock guard(&g_instanceLock);
  // Checked again under the lock, as another thread may have created the manager since the first
  // load.
  if (!g_instance.load()) g_instance.store(new LogMgr());
  return g_instance.load();
}

void LogMgr::ReleaseInstance() {
  WBASELIB::WAutoLock guard(&g_instanceLock);
  // Declared after the guard, so the old manager is fully destroyed before the lock opens and
  // GetInstance can build a new one.
  std::unique_ptr<LogMgr> mgr(g_instance.exchange(nullptr));
}

ILogMgr* GetLogMgr() {
  InstallLinuxLogWriterFactory();
  return LogMgr::GetInstance();
}

void ReleaseLogMgr() {
  // The manager goes first, so its loggers are gone before the factory they take writers from.
  LogMgr::ReleaseInstance();
  ReleaseLinuxLogWriterFactory();
}

}  // namespace Corvalink
