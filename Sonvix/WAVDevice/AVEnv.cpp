/*
 * Builds and holds the screen-capture service, the device manager and the audio engine, and
 * answers interface queries for them, so that a caller reaches each part through one object.
 * CreateInstance hands out a single environment; SingletonLock is held there and during a release,
 * so creation and destruction exclude each other. Monitor sinks go to the attached monitor, or
 * wait in m_pending until RegisterListener brings one.
 */
#include "Sonvix/WAVDevice/AVEnv.h"

#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "Sonvix/WAVDevice/HardWareManager.h"
#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/ScreenCapServiceImpl.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "gantrel/framework/framecreate.h"

#define AVENV_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/AVEnv", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

// Recursive: the release that destroys the environment clears the pointer while it
// still holds the lock.
WBASELIB::WLock& SingletonLock() {
  static WBASELIB::WLock lock;
  return lock;
}
CAVEnv* g_singleton = nullptr;  // guarded by SingletonLock()

}  // namespace

CAVEnv::CAVEnv(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) : CFrameUnknown("AVEnv", outer, factory) {
  m_pScreenCap = new screen_capture_lib::ScreenCapServiceImpl(nullptr);
  m_pDevManager = new CGlobalDeviceManager();
  m_pScreenCap->NonDelegatingAddRef();
  m_pDevManager->NonDelegatingAddRef();
  // The query takes its own reference, so the one from CreateAudioEngine is given back; a failed
  // query leaves the engine null.
  if (IUnknown* engine = CreateAudioEngine()) {
    void* answer = nullptr;
    if (engine->QueryInterface(IID_IAudioEngine, &answer) == S_OK) m_pAudioEngine = static_cast<IAudioEngine*>(answer);
    engine->Release();
  }
  // Checked only here, when the service and the manager exist, because the destructor uses both
  // without a null test.
  if (!factory) {
    *hr = E_FAIL;
    return;
  }
  *hr = m_pDevManager->Initialize(m_pAudioEngine) ? S_OK : E_FAIL;
}

CAVEnv::~CAVEnv() {
  // The manager was initialised with the engine, so it shuts down before it.
  m_pDevManager->UnInitialize();
  if (m_pAudioEngine) m_pAudioEngine->UnInitialize();
  {
    WBASELIB::WAutoLock hold(&m_envLock);
    m_pending.clear();
  }
  {
    WBASELIB::WAutoLock hold(&SingletonLock());
    // An environment whose construction failed never became the singleton and must not clear the
    // pointer.
    if (g_singleton == this) g_singleton = nullptr;
  }
  m_pDevManager->NonDelegatingRelease();
  if (m_pAudioEngine) m_pAudioEngine->Release();
  m_pScreenCap->NonDelegatingRelease();
}

FRAMEWORKSDK::INonDelegatingUnknown* CAVEnv::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr) {
  if (!hr) return nullptr;
  WBASELIB::WAutoLock hold(&SingletonLock());
  if (g_singleton) {
    // The reference stands in for the framework's next AddRef, so the environment
    // cannot go away between this answer and that call.
    WBASELIB::WAutoLock count(&g_singleton->m_lock);
    // Example: an m_lRef of 1 becomes 2 and m_creatorRefs becomes 1; the framework's AddRef then
    // lowers m_creatorRefs to 0 and leaves m_lRef at 2.
    ++g_singleton->m_lRef;
    ++g_singleton->m_creatorRefs;
    *hr = S_OK;
    return g_singleton;
  }
  AVENV_LOG("Call Interface CAVEnv::CreateInstance\n");
  CAVEnv* environment = FRAMEWORKSDK::NewComponent<CAVEnv>(outer, factory, hr);
  if (environment) g_singleton = environment;
  return environment;
}

uint32_t CAVEnv::NonDelegatingAddRef() {
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_creatorRefs > 0) {
      --m_creatorRefs;
      return uint32_t(m_lRef);
    }
  }
  return CFrameUnknown::NonDelegatingAddRef();
}

uint32_t CAVEnv::NonDelegatingRelease() {
  // Taken before the count drops, so CreateInstance cannot pick up an environment whose destructor
  // is about to run.
  WBASELIB::WAutoLock hold(&SingletonLock());
  return CFrameUnknown::NonDelegatingRelease();
}

HRESULT CAVEnv::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IAVEnv) return FrameGetInterface(static_cast<IAVEnv*>(this), out);
  if (iid == IID_IScreenCapService) return m_pScreenCap->NonDelegatingQueryInterface(iid, out);
  if (iid == IID_IMonitor) return FrameGetInterface(static_cast<IMonitor*>(this), out);
  if (iid == IID_IAVDevManager) return m_pDevManager->NonDelegatingQueryInterface(iid, out);
  if (iid == IID_IAudioEngine) return m_pAudioEngine ? m_pAudioEngine->QueryInterface(iid, out) : E_NOINTERFACE;
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CAVEnv::RegisterListener(IJwpMds* provider) {
  WBASELIB::WAutoLock hold(&m_envLock);
  if (!provider) {
    m_pMonitor = nullptr;
    return S_OK;
  }
  IMonitor* monitor = nullptr;
  provider->GetMonitor(&monitor);
  m_pMonitor = monitor;
  // Sinks are handed over in the order in which they were added, and the list is emptied so that a
  // second registration does not add them again.
  if (m_pMonitor) {
    for (const auto& [sink, userData] : m_pending) m_pMonitor->AddMonitorDataSink(sink, userData);
    m_pending.clear();
  }
  return S_OK;
}

bool CAVEnv::GetHardwareInfo(HardwareInfo* info) {
  if (!info) return false;
  jwutil::GetProcessHardwareInfo(info);
  return true;
}

void CAVEnv::SetForbidRender(bool forbid) { m_pDevManager->SetForbidRender(forbid); }

bool CAVEnv::CreateObject(REFIID iid, void** out) {
  if (!out) return false;
  *out = nullptr;
  if (iid != IID_IVideoFrameParser) return false;
  auto* parser = new (std::nothrow) videotools::VideoFrameParser(nullptr, nullptr);
  if (!parser) return false;
  // The caller's reference: its Release destroys the parser.
  if (parser->NonDelegatingQueryInterface(IID_IVideoFrameParser, out) != S_OK) {
    // No reference was handed out, so the object is deleted directly instead of released.
    delete parser;
    *out = nullptr;
    return false;
  }
  return true;
}

HRESULT CAVEnv::AddMonitorDataSink(IMonitorDataSink* sink, void* userData) {
  WBASELIB::WAutoLock hold(&m_envLock);
  // The comma discards the monitor's answer: the caller gets S_OK either way.
  if (m_pMonitor) return m_pMonitor->AddMonitorDataSink(sink, userData), S_OK;
  m_pending.emplace_back(sink, userData);
  return S_OK;
}

HRESULT CAVEnv::RemoveMonitorDataSink(IMonitorDataSink* sink) {
  WBASELIB::WAutoLock hold(&m_envLock);
  if (m_pMonitor) return m_pMonitor->RemoveMonitorDataSink(sink), S_OK;
  // Drops each waiting entry of the sink, since the list may hold it more than once.
  m_pending.remove_if([sink](const auto& pair) { return pair.first == sink; });
  return S_OK;
}

uint16_t CAVEnv::GetNetworkType() {
  WBASELIB::WAutoLock hold(&m_envLock);
  return m_pMonitor ? m_pMonitor->GetGlobalSessionOption() : 0;
}

}  // namespace av_device
