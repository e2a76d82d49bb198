#pragma once
// LogCenter ("LogCenter"): the framework's registry of stream loggers, aggregated into
// the framework object. It holds the process-wide log manager from Init to Uninit and
// gives each logger that registers the level LogConfig.xml sets for its name:
//
//   <LogList>
//     <Log Name="Network" Level="4"/>   <!-- 1 INFO ... 5 FATAL; names ignore case -->
//   </LogList>
//
// The file is read once, at Init; a change takes effect at the next start.
//
// Threads: any component thread may register and unregister. m_centreLock (recursive)
// guards both tables and the manager pointer; m_usersMutex the count of calls in
// progress on the manager. Those calls run without the centre lock, on a use taken under
// it (UseManager ... DoneWithManager): creating and destroying a logger joins that
// logger's writer thread, whose writers may log through the centre. Uninit takes the
// manager away under the lock, then waits, without it, for the uses in progress before
// it releases the manager. Only level changes (ApplyConfig) reach the manager under the
// lock, and level callbacks run with it held. A writer may log through the centre from
// its writer thread, but not register, unregister or add writers there: the manager's
// own lock comes before a logger's.
// Lock order: m_centreLock, then m_usersMutex, then the manager's own locks.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/framework/ilogcenter.h"

// Would pass changes of watched files to their IFileUpdateNotify; this system watches
// nothing, so its operations are empty and its thread never runs.
class CFileUpdateMonitor final : public WBASELIB::WThread {
 public:
  ~CFileUpdateMonitor() override {
    Stop();
    StopThread();
  }
  void SetWatchFolder(const char* /*folder*/) {}
  void AddWatchFile(const char* /*path*/, IFileUpdateNotify* /*notify*/) { WBASELIB::WAutoLock guard(&m_lock); }
  int ThreadProcEx() override { return 0; }
  void Stop() {}

 private:
  WBASELIB::WLock m_lock;
};

class LogCenter : public FRAMEWORKSDK::CFrameUnknown, public ILogCenter, public IFileUpdateNotify {
 public:
  LogCenter(IUnknown* outer, IComponentFactory* factory);
  ~LogCenter() override;

  FRAME_DECLARE_IUNKNOWN()

  Corvalink::ILogMgr* GetLogMgr() override;
  uint64_t RegisterLogger(const char* name, uint32_t writerMask, int level, LoggerLevelCallback callback) override;
  int UnregisterLogger(uint64_t handle) override;
  HRESULT AddLogWriterByName(const char* name, Corvalink::ILogWriter* writer) override;
  HRESULT RemoveLogWriterByName(const char* name, Corvalink::ILogWriter* writer) override;

  void OnFileUpdate() override;

  // Reads the configuration file into the configuration table; false when it cannot be
  // read, has no LogList, or a Log element lacks Name or Level.
  virtual bool LoadConfig();
  // Gives every registered logger its configured level where that differs.
  virtual void ApplyConfig();

  // Takes the log manager; with a configuration path, sets the manager's save days (30
  // for a server, 7 for a client), reads the file, and keeps workFolder as the folder of
  // the loggers' files (null or empty: the log root).
  void Init(const char* configPath, const char* workFolder, bool runServer);
  // Forgets every logger and configuration entry and releases the log manager.
  void Uninit();

  // "<Documents>/LogConfig.xml".
  static std::string DefaultConfigPath();

 private:
  struct LoggerCallBackInfo {
    uint64_t handle = 0;
    int level = 0;
    LoggerLevelCallback callback = nullptr;
  };

  static std::string LowerCase(const char* text);
  // The manager, held for one call; null once Uninit has begun. Each non-null needs a
  // DoneWithManager.
  Corvalink::ILogMgr* UseManager();
  void DoneWithManager();

  WBASELIB::WLock m_centreLock;
  std::mutex m_usersMutex;
  std::condition_variable m_usersDone;
  int m_managerUsers = 0;  // guarded by m_usersMutex
  std::string m_configPath;                             // guarded by m_centreLock
  std::map<std::string, LoggerCallBackInfo> m_loggers;  // lower-case name; guarded by m_centreLock
  std::map<std::string, int> m_config;                  // lower-case name -> level; m_centreLock
  CFileUpdateMonitor m_monitor;
  Corvalink::ILogMgr* m_pLogMgr = nullptr;  // guarded by m_centreLock; process-wide, not owned
  bool m_serverMode = false;                // guarded by m_centreLock
  std::string m_logFolder;                  // "" or ending in "/" or "\"; guarded by m_centreLock
};
