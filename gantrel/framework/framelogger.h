#pragma once
// The logger helpers every component module uses: text loggers (IWLog) from the
// framework's log allocator, stream loggers registered with the framework's log centre,
// and the framework's own stream logger behind FRAME_LOG.
//
// Threads: any thread may open and close loggers; one lock guards the shared log-centre
// pointer with its user count, the module text logger and the framework logger's pair.
// The framework logger is opened and closed on the start-up and release path.
#include <atomic>
#include <cstdint>
#include <shared_mutex>

#include "base/log/LogDefine.h"
#include "gantrel/framework/frameunknown.h"

class IWLog;

// E_FAIL for a null framework or name; else the allocator's CreateLog result.
HRESULT FrameCreateLogger(IUnknown* framework, const wchar_t* name, int level, int outputMask, IWLog** out);
// Releases the logger when it is not null; 0.
HRESULT FrameReleaseLogger(IWLog* logger);

// The text logger shared by the modules of this process, made on first request.
HRESULT FrameCreateModuleLogger(IUnknown* framework, const wchar_t* name, int level, int outputMask);
HRESULT FrameReleaseModuleLogger();
// The module text logger (a reference added), or null.
IWLog* FrameGetModuleLogger();

// Registers a stream logger at level 2 with the framework's log centre. E_FAIL for a
// null argument, the query's failure when the framework has no log centre, and
// E_INVALIDARG (*logMgr null) when the centre gave no handle.
HRESULT FrameOpenLogCenterLogger(IUnknown* framework, const char* name, int writerMask, Corvalink::ILogMgr** logMgr,
                                 uint64_t* logger);
// Unregisters the logger; the log centre is let go when its last user closed. 0.
HRESULT FrameCloseLogCenterLogger(uint64_t logger);
// Runs `close` once when the framework is released, before its log centre goes: a
// module of this program is never asked to unload, so a logger it keeps open through
// FrameOpenLogCenterLogger is closed there instead of outliving the centre. Registering
// a function again keeps one entry.
void FrameCloseAtFrameworkRelease(void (*close)());
// The framework's release: runs the close functions registered, then lets go of the
// log centre whatever logger is still open, so that the next start queries its own.
void FrameReleaseLogCenterUsers();

// A module's stream logger: registered with the log centre once, from the module's first
// component until the module is let go. Lines written while it is closed, or below its
// level, go nowhere. Any thread writes; a close waits for the lines in progress, so the
// manager a line uses stays alive until it is written.
class FrameStreamLogger {
 public:
  explicit FrameStreamLogger(const char* name) : m_name(name) {}
  FrameStreamLogger(const FrameStreamLogger&) = delete;
  FrameStreamLogger& operator=(const FrameStreamLogger&) = delete;

  // FrameOpenLogCenterLogger's result; S_OK while already open.
  HRESULT Open(IUnknown* framework);
  void Close();
  bool IsOpen() const { return m_handle.load(std::memory_order_acquire) != 0; }
  void Write(int level, const char* file, int line, const char* text);

 private:
  const char* const m_name;
  std::shared_mutex m_openLock;  // exclusive to open and close, shared to write
  Corvalink::ILogMgr* m_mgr = nullptr;
  std::atomic<uint64_t> m_handle{0};
};

// Opens the framework's own stream logger and sends every FRAME_LOG line to it.
HRESULT FrameOpenFrameworkLogger(IUnknown* framework, const char* name, int writerMask);
// Stops sending FRAME_LOG lines to it and closes it. 0.
HRESULT FrameCloseFrameworkLogger();

// The users of the shared log centre (for inspection).
int32_t FrameLogCenterUserCount();
bool FrameLogCenterHeld();
