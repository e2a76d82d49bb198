#include "Sonvix/wmultiavmp/GlobalInterface.h"

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "base/WClock.h"

namespace wmultiavmp {

namespace {

template <class Interface>
void ReleaseInterface(Interface*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

template <class Interface>
HRESULT Query(IUnknown* object, REFIID iid, Interface** out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace

// ------------------------------------------------------------- CGlobalInterface

CGlobalInterface::~CGlobalInterface() { Release(); }

HRESULT CGlobalInterface::Initialize(IUnknown* framework, IUnknown* audioDevice, IUnknown* videoRenderManager,
                                     IUnknown* vncRenderManager, IUnknown* sessionManager,
                                     sonvix::IJwpConnection* connection) {
  if (audioDevice) {
    const HRESULT hr = Query(audioDevice, IID_IAudioDevice, &m_pAudioDevice);
    if (FAILED(hr)) {
      AVMP_LOG(2, "Initialize Create Audio Device Component failed.\n");
      return hr;
    }
  }
  if (videoRenderManager) {
    const HRESULT hr = Query(videoRenderManager, IID_IVideoRenderManager, &m_pVideoRenderManager);
    if (FAILED(hr)) {
      AVMP_LOG(2, "Initialize Create Render Manager Component failed.\n");
      return hr;
    }
  }
  if (vncRenderManager) {
    const HRESULT hr = Query(vncRenderManager, IID_IVncRenderManager, &m_pVncRenderManager);
    if (FAILED(hr)) {
      AVMP_LOG(2, "Initialize Create Render Manager Component failed.\n");
      return hr;
    }
    if (FAILED(Query(vncRenderManager, IID_IInnerVncViewRM, &m_pVncInnerRenderManager))) {
      m_pVncInnerRenderManager = nullptr;
      AVMP_LOG(2, "Initialize Create vnc inner rm Component failed.\n");
    }
  }
  HRESULT hr = sessionManager ? Query(sessionManager, IID_ISessionManager2, &m_pSessionManager) : E_POINTER;
  if (FAILED(hr)) {
    m_pSessionManager = nullptr;
    AVMP_LOG(2, "Initialize Create Session Manager Component failed.\n");
    return hr;
  }
  hr = framework ? Query(framework, IID_ITimerAllocator, &m_pTimerAllocator) : E_POINTER;
  if (FAILED(hr)) {
    m_pTimerAllocator = nullptr;
    AVMP_LOG(2, "Initialize Create Timer Allocator Component failed.\n");
    return hr;
  }
  hr = Query(framework, IID_IConfigCenter, &m_pConfigCenter);
  if (FAILED(hr)) {
    m_pConfigCenter = nullptr;
    AVMP_LOG(2, "Initialize Create Config Center Component failed.\n");
    return hr;
  }
  m_pJwpConnection = connection;
  if (connection) {
    connection->AddRef();
    void* business = nullptr;
    m_pJwpAv = SUCCEEDED(connection->QueryBusiness(IID_IJwpAv, &business)) ? static_cast<IJwpAv*>(business) : nullptr;
  }
  return S_OK;
}

void CGlobalInterface::SetSessionManager(ISessionManager2* manager) {
  if (manager) manager->AddRef();
  ReleaseInterface(m_pSessionManager);
  m_pSessionManager = manager;
}

void CGlobalInterface::Release() {
  ReleaseInterface(m_pTimerAllocator);
  ReleaseInterface(m_pSessionManager);
  ReleaseInterface(m_pVideoRenderManager);
  ReleaseInterface(m_pVncRenderManager);
  ReleaseInterface(m_pVncInnerRenderManager);
  ReleaseInterface(m_pAudioDevice);
  ReleaseInterface(m_pConfigCenter);
  m_pJwpAv = nullptr;
  ReleaseInterface(m_pJwpConnection);
  WBASELIB::WAutoLock guard(&m_lock);
  m_clocks.clear();
}

CAVPlaySyncTime* CGlobalInterface::GetPlaySyncTime(const std::string& key) {
  WBASELIB::WAutoLock guard(&m_lock);
  std::unique_ptr<CAVPlaySyncTime>& clock = m_clocks[key];
  if (!clock) clock = std::make_unique<CAVPlaySyncTime>();
  return clock.get();
}

size_t CGlobalInterface::GetPlaySyncTimeCount() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_clocks.size();
}

}  // namespace wmultiavmp
