#include "gantrel/framework/framelogger.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "base/WLock.h"
#include "base/log/LogMessage.h"
#include "gantrel/framework/framelog.h"
#include "gantrel/framework/ilogcenter.h"
#include "gantrel/framework/iwlog.h"

namespace {

constexpr int kCentreLoggerLevel = Corvalink::LOG_LEVEL_TRACE;

WBASELIB::WLock& HelperLock() {
  static WBASELIB::WLock lock;
  return lock;
}

// Guarded by HelperLock(). The centre is held by one reference while any user has a
// logger open through it.
ILogCenter* g_logCenter = nullptr;
int32_t g_logCenterUsers = 0;
IWLog* g_moduleLogger = nullptr;
std::vector<void (*)()> g_releaseClosers;  // guarded by HelperLock()

// The framework's stream logger. The pair is written only while the sink is not
// installed; FrameLog's own lock keeps it steady for every line in progress.
class FrameworkStreamSink final : public IFrameLogSink {
 public:
  bool IsFrameLogEnabled(int level) override {
    return m_mgr && m_handle && m_mgr->GetLogLevel(m_handle) <= static_cast<Corvalink::LogLevel>(level);
  }
  void WriteFrameLog(int level, const char* file, int line, const char* text) override {
    if (!IsFrameLogEnabled(level)) return;
    Corvalink::LogMessageGuard guard(m_mgr, m_handle, static_cast<Corvalink::LogLevel>(level), file, line);
    guard.Printf("%s", text);
  }
  // Formats straight into the record's line.
  void WriteFrameLogV(int level, const char* file, int line, const char* format, va_list args) override {
    std::unique_ptr<Corvalink::ILogMessage> message(
        m_mgr->CreateMessage(m_handle, static_cast<Corvalink::LogLevel>(level), file, line));
    if (message) message->Printf(format, args);
  }

  Corvalink::ILogMgr* m_mgr = nullptr;
  uint64_t m_handle = 0;
  IFrameLogSink* m_previous = nullptr;
  bool m_installed = false;
};

FrameworkStreamSink g_frameworkSink;  // guarded by HelperLock()

}  // namespace

HRESULT FrameCreateLogger(IUnknown* framework, const wchar_t* name, int level, int outputMask, IWLog** out) {
  if (!framework || !name) return E_FAIL;
  IWLogAllocator* allocator = nullptr;
  HRESULT hr = framework->QueryInterface(IID_IWLogAllocator, reinterpret_cast<void**>(&allocator));
  if (FAILED(hr)) return hr;
  hr = allocator->CreateLog(name, level, static_cast<uint32_t>(outputMask), out);
  allocator->Release();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT FrameReleaseLogger(IWLog* logger) {
  if (logger) logger->Release();
  return 0;
}

HRESULT FrameCreateModuleLogger(IUnknown* framework, const wchar_t* name, int level, int outputMask) {
  WBASELIB::WAutoLock guard(&HelperLock());
  if (g_moduleLogger) return S_OK;
  return FrameCreateLogger(framework, name, level, outputMask, &g_moduleLogger);
}

HRESULT FrameReleaseModuleLogger() {
  WBASELIB::WAutoLock guard(&HelperLock());
  FrameReleaseLogger(g_moduleLogger);
  g_moduleLogger = nullptr;
  return 0;
}

IWLog* FrameGetModuleLogger() {
  WBASELIB::WAutoLock guard(&HelperLock());
  if (g_moduleLogger) g_moduleLogger->AddRef();
  return g_moduleLogger;
}

HRESULT FrameOpenLogCenterLogger(IUnknown* framework, const char* name, int writerMask, Corvalink::ILogMgr** logMgr,
                                 uint64_t* logger) {
  if (!framework || !name || !logMgr || !logger) return E_FAIL;
  WBASELIB::WAutoLock guard(&HelperLock());
  if (!g_logCenter) {
    const HRESULT hr = framework->QueryInterface(IID_ILogCenter, reinterpret_cast<void**>(&g_logCenter));
    if (FAILED(hr)) {
      g_logCenter = nullptr;
      return hr;
    }
  }
  *logMgr = g_logCenter->GetLogMgr();
  *logger = g_logCenter->RegisterLogger(name, static_cast<uint32_t>(writerMask), kCentreLoggerLevel, nullptr);
  if (*logger) {
    ++g_logCenterUsers;
    return S_OK;
  }
  *logMgr = nullptr;
  // Other users keep the centre they hold.
  if (g_logCenterUsers < 1) {
    g_logCenter->Release();
    g_logCenter = nullptr;
    g_logCenterUsers = 0;
  }
  return E_INVALIDARG;
}

HRESULT FrameCloseLogCenterLogger(uint64_t logger) {
  WBASELIB::WAutoLock guard(&HelperLock());
  if (!g_logCenter) return 0;
  if (logger) {
    g_logCenter->UnregisterLogger(logger);
    --g_logCenterUsers;
  }
  if (g_logCenterUsers < 1) {
    g_logCenter->Release();
    g_logCenter = nullptr;
    g_logCenterUsers = 0;
  }
  return 0;
}

HRESULT FrameStreamLogger::Open(IUnknown* framework) {
  std::unique_lock<std::shared_mutex> guard(m_openLock);
  if (m_handle.load() != 0) return S_OK;
  uint64_t handle = 0;
  const HRESULT hr = FrameOpenLogCenterLogger(framework, m_name, 1, &m_mgr, &handle);
  if (FAILED(hr)) {
    m_mgr = nullptr;
    return hr;
  }
  m_handle.store(handle, std::memory_order_release);
  return hr;
}

void FrameStreamLogger::Close() {
  std::unique_lock<std::shared_mutex> guard(m_openLock);
  const uint64_t handle = m_handle.exchange(0);
  if (handle == 0) return;
  m_mgr = nullptr;
  FrameCloseLogCenterLogger(handle);
}

void FrameStreamLogger::Write(int level, const char* file, int line, const char* text) {
  if (!IsOpen()) return;
  std::shared_lock<std::shared_mutex> guard(m_openLock);
  const uint64_t handle = m_handle.load(std::memory_order_acquire);
  const auto logLevel = static_cast<Corvalink::LogLevel>(level);
  if (m_mgr == nullptr || handle == 0 || m_mgr->GetLogLevel(handle) > logLevel) return;
  Corvalink::LogMessageGuard lineGuard(m_mgr, handle, logLevel, file, line);
  lineGuard.Printf("%s", text);
}

void FrameCloseAtFrameworkRelease(void (*close)()) {
  if (!close) return;
  WBASELIB::WAutoLock guard(&HelperLock());
  if (std::find(g_releaseClosers.begin(), g_releaseClosers.end(), close) == g_releaseClosers.end())
    g_releaseClosers.push_back(close);
}

void FrameReleaseLogCenterUsers() {
  std::vector<void (*)()> closers;
  {
    WBASELIB::WAutoLock guard(&HelperLock());
    closers.swap(g_releaseClosers);
  }
  // Outside the helper lock: a module's close takes its own lock before this one.
  for (void (*close)() : closers) close();
  WBASELIB::WAutoLock guard(&HelperLock());
  if (g_logCenter) g_logCenter->Release();
  g_logCenter = nullptr;
  g_logCenterUsers = 0;
}

HRESULT FrameOpenFrameworkLogger(IUnknown* framework, const char* name, int writerMask) {
  if (!framework || !name) return E_FAIL;
  WBASELIB::WAutoLock guard(&HelperLock());
  if (g_frameworkSink.m_installed) return S_OK;
  const HRESULT hr =
      FrameOpenLogCenterLogger(framework, name, writerMask, &g_frameworkSink.m_mgr, &g_frameworkSink.m_handle);
  if (FAILED(hr)) {
    g_frameworkSink.m_mgr = nullptr;
    g_frameworkSink.m_handle = 0;
    return hr;
  }
  g_frameworkSink.m_previous = SetFrameLogSink(&g_frameworkSink);
  g_frameworkSink.m_installed = true;
  return S_OK;
}

HRESULT FrameCloseFrameworkLogger() {
  WBASELIB::WAutoLock guard(&HelperLock());
  if (g_frameworkSink.m_installed) {
    // Waits for lines in progress; a sink that was there before comes back.
    SetFrameLogSink(g_frameworkSink.m_previous);
    g_frameworkSink.m_previous = nullptr;
    g_frameworkSink.m_installed = false;
  }
  FrameCloseLogCenterLogger(g_frameworkSink.m_handle);
  g_frameworkSink.m_mgr = nullptr;
  g_frameworkSink.m_handle = 0;
  return 0;
}

int32_t FrameLogCenterUserCount() {
  WBASELIB::WAutoLock guard(&HelperLock());
  return g_logCenterUsers;
}

bool FrameLogCenterHeld() {
  WBASELIB::WAutoLock guard(&HelperLock());
  return g_logCenter != nullptr;
}
