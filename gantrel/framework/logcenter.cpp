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
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

Corvalink::ILogMgr* LogCenter::GetLogMgr() {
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
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    WBASELIB::WAutoLock guard(&m_centreLock);
    m_logFolder = std::move(folder);
  }
}

void LogCenter::Uninit() {
  m_monitor.Stop();
  WBASELIB::WAutoLock guard(&m_centreLock);
  m_loggers.clear();
  m_config.clear();
  if (m_pLogMgr) Corvalink::ReleaseLogMgr();
  m_pLogMgr = nullptr;
}

// Each operation that reaches the manager holds the centre's lock until it is done:
// Uninit releases the manager under the same lock, so it never goes while in use.
uint64_t LogCenter::RegisterLogger(const char* name, uint32_t writerMask, int level, LoggerLevelCallback callback) {
  if (!name) return 0;
  uint64_t handle = 0;
  {
    WBASELIB::WAutoLock guard(&m_centreLock);
    if (!m_pLogMgr) return 0;
    Corvalink::LoggerParam param;
    param.szFolder = m_logFolder;
    param.bScramble = m_serverMode ? 0 : 1;
    // Names are at most 63 characters; a longer one is cut, never overrun.
    std::strncpy(param.szName, name, sizeof(param.szName) - 1);
    param.dwWriterTypes = writerMask;

    handle = m_pLogMgr->CreateLogger(&param, static_cast<Corvalink::LogLevel>(level));
    if (handle != 0) {
      m_loggers[LowerCase(name)] = LoggerCallBackInfo{handle, level, callback};
      ApplyConfig();
      return handle;
    }
  }
  FRAME_LOG("Register logger for %s failed", name);
  return 0;
}

int LogCenter::UnregisterLogger(uint64_t handle) {
  if (handle == 0) return 0;
  WBASELIB::WAutoLock guard(&m_centreLock);
  if (!m_pLogMgr) return 0;
  m_pLogMgr->DestroyLogger(handle);
  for (auto it = m_loggers.begin(); it != m_loggers.end(); ++it) {
    if (it->second.handle == handle) {
      m_loggers.erase(it);
      break;
    }
  }
  return 0;
}

HRESULT LogCenter::AddLogWriterByName(const char* name, Corvalink::ILogWriter* writer) {
  if (!name || !writer) return E_FAIL;
  WBASELIB::WAutoLock guard(&m_centreLock);
  if (!m_pLogMgr) return E_FAIL;
  return m_pLogMgr->AddLogWriterByName(name, writer) ? S_OK : E_FAIL;
}

HRESULT LogCenter::RemoveLogWriterByName(const char* name, Corvalink::ILogWriter* writer) {
  if (!name || !writer) return E_FAIL;
  WBASELIB::WAutoLock guard(&m_centreLock);
  if (!m_pLogMgr) return E_FAIL;
  return m_pLogMgr->RemoveLogWriterByName(name, writer) ? S_OK : E_FAIL;
}

void LogCenter::OnFileUpdate() {
  if (LoadConfig()) ApplyConfig();
}

bool LogCenter::LoadConfig() {
  WBASELIB::WAutoLock guard(&m_centreLock);
  TiXmlDocument doc;
  if (m_configPath.empty() || !ParseXmlFile(m_configPath, &doc)) {
    FrameLog(Corvalink::LOG_LEVEL_FATAL, __FILE__, __LINE__, "Load log config file %s failed.\n", m_configPath.c_str());
    return false;
  }
  m_config.clear();
  const TiXmlElement* list = doc.FirstChildElement("LogList");
  if (!list) return false;
  for (const TiXmlElement* log = list->FirstChildElement("Log"); log; log = log->NextSiblingElement("Log")) {
    const char* name = log->Attribute("Name");
    const char* levelText = log->Attribute("Level");
    if (!name || !levelText) return false;
    int level = std::atoi(levelText);
    if (level < Corvalink::LOG_LEVEL_INFO || level > Corvalink::LOG_LEVEL_FATAL) {
      FrameLog(Corvalink::LOG_LEVEL_ERROR, __FILE__, __LINE__,
               "Invalid logger level :%d for logger :%s use default level.\n", level, name);
      level = kDefaultLevel;
    }
    m_config.emplace(LowerCase(name), level);  // a name given twice: the first counts
  }
  return true;
}

void LogCenter::ApplyConfig() {
  WBASELIB::WAutoLock guard(&m_centreLock);
  for (const auto& [name, level] : m_config) {
    const auto it = m_loggers.find(name);
    if (it == m_loggers.end() || it->second.level == level) continue;
    LoggerCallBackInfo& info = it->second;
    FRAME_LOG("LogLevel changed %d to %d for %s", info.level, level, name.c_str());
    if (m_pLogMgr) m_pLogMgr->SetLogLevel(info.handle, static_cast<Corvalink::LogLevel>(level));
    info.level = level;
    if (info.callback) info.callback(info.handle, level);
  }
}
