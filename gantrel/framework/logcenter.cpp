/*
 * Keeps a table of registered loggers and a table of configured levels, both keyed by lower-case
 * name, and brings the first into line with the second. Init fetches the manager and fills the
 * level table through LoadConfig; RegisterLogger creates a logger and then runs ApplyConfig, so a
 * configured level replaces the one the caller passed. Calls that create, destroy or attach take a
 * counted use of the manager first. Uninit empties both tables, takes the manager pointer away and
 * waits for that count to reach zero before releasing.
 */
#include "gantrel/framework/logcenter.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "gantrel/framework/framelog.h"
#include "platform/paths.h"

namespace {

constexpr int kDefaultLevel = Corvalink::LOG_LEVEL_TRACE;
constexpr uint32_t kServerSaveDays = 30;
constexpr uint32_t kClientSaveDays = 7;

// The folder part of a path: before the last "/", else the last "\", else ".".
std::string FolderOf(const std::string& path) {
  // With "conf/a/LogConfig.xml" the cut gives "conf/a". A backslash is looked for only when the
  // path has no "/" at all, and a bare file name gives ".".
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// TinyXML steps over a whole UTF-8 sequence at a time, past the end of its text too when
// the file ends inside one; so the file is read here and parsed with zeros behind it.
bool ParseXmlFile(const std::string& path, TiXmlDocument* doc) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  // If the text ends in the first byte of a three-byte sequence, a step of three lands two bytes
  // past the text, which is still inside these zeros.
  text.append(4, '\0');
  doc->Parse(text.c_str());
  return !doc->Error();
}

}  // namespace

LogCenter::LogCenter(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("LogCenter", outer, factory) {}

LogCenter::~LogCenter() { m_monitor.Stop(); }

std::string LogCenter::DefaultConfigPath() { return platform::DocumentsDir() + "LogConfig.xml"; }

std::string LogCenter::LowerCase(const char* text) {
  std::string lower(text ? text : "");
  for (char& c : lower) {
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 names stay intact.
    // Both tables must use this same folding, or a configured name would not find its logger.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

Corvalink::ILogMgr* LogCenter::GetLogMgr() {
  // The pointer handed out is not counted as a use, so Uninit does not wait for whoever holds it.
  WBASELIB::WAutoLock guard(&m_centreLock);
  return m_pLogMgr;
}

void LogCenter::Init(const char* configPath, const char* workFolder, bool runServer) {
  Corvalink::ILogMgr* mgr = Corvalink::GetLogMgr();
  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    m_serverMode = runServer;
    m_pLogMgr = mgr;
  }
  // Without a configuration path the manager is still kept, so loggers can register; they then get
  // an empty folder and the level they ask for.
  if (!mgr || !configPath || !*configPath) return;
  mgr->SetLogSaveDays(runServer ? kServerSaveDays : kClientSaveDays);

  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    m_configPath = configPath;
  }
  m_monitor.SetWatchFolder(FolderOf(configPath).c_str());
  m_monitor.AddWatchFile(configPath, this);
  LoadConfig();

  if (workFolder) {
    std::string folder(workFolder);
    // "logs" becomes "logs/", while "logs/" and an empty text stay as they are. RegisterLogger
    // copies this folder into each logger's parameters, so a value set here reaches only loggers
    // registered afterwards.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    WBASELIB::WAutoLock guard(&m_centreLock);
    m_logFolder = std::move(folder);
  }
}

void LogCenter::Uninit() {
  m_monitor.Stop();
  Corvalink::ILogMgr* mgr = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    m_loggers.clear();
    m_config.clear();
    mgr = m_pLogMgr;
    // Clearing the pointer under the lock makes every later UseManager answer null, so the count
    // can only fall from here on. A second Uninit finds null and returns, which keeps it to one
    // release per Init.
    m_pLogMgr = nullptr;
  }
  if (!mgr) return;
  // No new use can start now; the ones in progress may be joining writer threads.
  {
    std::unique_lock<std::mutex> users(m_usersMutex);
    // The centre lock must be free during this wait: a RegisterLogger in progress takes it again
    // after CreateLogger, and could otherwise never finish its use.
    m_usersDone.wait(users, [&] { return m_managerUsers == 0; });
  }
  Corvalink::ReleaseLogMgr();
}

Corvalink::ILogMgr* LogCenter::UseManager() {
  WBASELIB::WAutoLock guard(&m_centreLock);
  if (!m_pLogMgr) return nullptr;
  // The count rises while the centre lock is still held. Uninit clears the pointer under that
  // lock, so a caller either gets null or is already counted when Uninit starts to wait.
  std::lock_guard<std::mutex> users(m_usersMutex);
  ++m_managerUsers;
  return m_pLogMgr;
}

void LogCenter::DoneWithManager() {
  std::lock_guard<std::mutex> users(m_usersMutex);
  // Notifying with the mutex held keeps Uninit from going on before the notification has been
  // made.
  if (--m_managerUsers == 0) m_usersDone.notify_all();
}

uint64_t LogCenter::RegisterLogger(const char* name, uint32_t writerMask, int level, LoggerLevelCallback callback) {
  if (!name) return 0;
  Corvalink::LoggerParam param;
  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    param.szFolder = m_logFolder;
    param.bScramble = m_serverMode ? 0 : 1;
  }
  // Names are at most 63 characters; a longer one is cut, never overrun.
  std::strncpy(param.szName, name, sizeof(param.szName) - 1);
  param.dwWriterTypes = writerMask;

  // From here each path with a non-null manager must reach DoneWithManager, or Uninit would wait
  // forever.
  Corvalink::ILogMgr* mgr = UseManager();
  if (!mgr) return 0;
  const uint64_t handle = mgr->CreateLogger(&param, static_cast<Corvalink::LogLevel>(level));
  if (handle != 0) {
    WBASELIB::WAutoLock guard(&m_centreLock);
    // An Uninit that came meanwhile has forgotten every logger: this one is not kept.
    if (m_pLogMgr == mgr) {
      // Registering a name again, in whatever case, replaces the entry; configured levels then go
      // to the handle stored last.
      m_loggers[LowerCase(name)] = LoggerCallBackInfo{handle, level, callback};
      // The lock is recursive, so this nested call is allowed. The level callback may run in here,
      // before the caller has received its handle.
      ApplyConfig();
    }
  }
  DoneWithManager();
  if (handle == 0) FRAME_LOG("Register logger for %s failed", name);
  return handle;
}

int LogCenter::UnregisterLogger(uint64_t handle) {
  if (handle == 0) return 0;
  {
    // The entry goes before the logger does, so that ApplyConfig cannot set a level on a handle
    // already destroyed. A handle not in the table is still passed on to the manager.
    WBASELIB::WAutoLock guard(&m_centreLock);
    for (auto it = m_loggers.begin(); it != m_loggers.end(); ++it) {
      if (it->second.handle == handle) {
        m_loggers.erase(it);
        break;
      }
    }
  }
  Corvalink::ILogMgr* mgr = UseManager();
  if (!mgr) return 0;
  mgr->DestroyLogger(handle);
  DoneWithManager();
  return 0;
}

HRESULT LogCenter::AddLogWriterByName(const char* name, Corvalink::ILogWriter* writer) {
  if (!name || !writer) return E_FAIL;
  Corvalink::ILogMgr* mgr = UseManager();
  if (!mgr) return E_FAIL;
  const bool added = mgr->AddLogWriterByName(name, writer);
  DoneWithManager();
  return added ? S_OK : E_FAIL;
}

HRESULT LogCenter::RemoveLogWriterByName(const char* name, Corvalink::ILogWriter* writer) {
  if (!name || !writer) return E_FAIL;
  Corvalink::ILogMgr* mgr = UseManager();
  if (!mgr) return E_FAIL;
  const bool removed = mgr->RemoveLogWriterByName(name, writer);
  DoneWithManager();
  return removed ? S_OK : E_FAIL;
}

void LogCenter::OnFileUpdate() {
  // After an incomplete read the new table is in place but running loggers keep their levels; its
  // entries are applied at the next registration.
  if (LoadConfig()) ApplyConfig();
}

bool LogCenter::LoadConfig() {
  // Read and logged without the lock: an error line waits until it is written.
  std::string path;
  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    path = m_configPath;
  }
  TiXmlDocument doc;
  if (path.empty() || !ParseXmlFile(path, &doc)) {
    FrameLog(Corvalink::LOG_LEVEL_FATAL, __FILE__, __LINE__, "Load log config file %s failed.\n", path.c_str());
    // The table from an earlier read stays in force here, whereas a file that parses but has no
    // LogList empties it.
    return false;
  }
  std::map<std::string, int> config;
  const TiXmlElement* list = doc.FirstChildElement("LogList");
  bool complete = list != nullptr;
  for (const TiXmlElement* log = list ? list->FirstChildElement("Log") : nullptr; log;
       log = log->NextSiblingElement("Log")) {
    const char* name = log->Attribute("Name");
    const char* levelText = log->Attribute("Level");
    if (!name || !levelText) {
      complete = false;
      break;
    }
    // Text that is no number, such as "high", reads as 0, falls below INFO and so gets the default
    // level.
    int level = std::atoi(levelText);
    if (level < Corvalink::LOG_LEVEL_INFO || level > Corvalink::LOG_LEVEL_FATAL) {
      FrameLog(Corvalink::LOG_LEVEL_ERROR, __FILE__, __LINE__,
               "Invalid logger level :%d for logger :%s use default level.\n", level, name);
      level = kDefaultLevel;
    }
    config.emplace(LowerCase(name), level);  // a name given twice: the first counts
  }
  // Entries before an incomplete one still count.
  WBASELIB::WAutoLock guard(&m_centreLock);
  m_config = std::move(config);
  return complete;
}

void LogCenter::ApplyConfig() {
  WBASELIB::WAutoLock guard(&m_centreLock);
  for (const auto& [name, level] : m_config) {
    const auto it = m_loggers.find(name);
    // Configured names without a logger are passed over; they count once that name registers.
    if (it == m_loggers.end() || it->second.level == level) continue;
    LoggerCallBackInfo& info = it->second;
    FRAME_LOG("LogLevel changed %d to %d for %s", info.level, level, name.c_str());
    if (m_pLogMgr) m_pLogMgr->SetLogLevel(info.handle, static_cast<Corvalink::LogLevel>(level));
    // Stored before the callback runs, so a callback that comes back into ApplyConfig finds the
    // levels equal and is not called again. A logger at 2 with 4 configured is thus told once.
    info.level = level;
    if (info.callback) info.callback(info.handle, level);
  }
}
