#include "Sonvix/WVncMP/component/VNCRenderManager.h"

#include "gantrel/framework/componentfactory.h"
#include "rdr/Exception.h"
#include "rfb/LogWriter.h"

namespace vncview {

namespace {
rfb::LogWriter rmLog("VncRenderManager");
}

CVNCRenderManager::CVNCRenderManager(IUnknown* outer, IComponentFactory* factory)
    : FRAMEWORKSDK::CFrameUnknown("VncRenderManager", outer, factory), m_pComponentFactory(factory) {
  rmLog.info("Enter fun CVNCRenderManager");
  if (m_pComponentFactory) m_pComponentFactory->AddRef();
}

CVNCRenderManager::~CVNCRenderManager() {
  rmLog.info("Enter fun ~CVNCRenderManager");
  std::map<uint32_t, IVncViewMP*> left;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    left.swap(m_renders);
  }
  // Renders nobody removed still have a worker thread: stop them before letting go.
  for (auto& [id, viewer] : left) {
    viewer->StopView();
    viewer->Release();
  }
  if (m_pComponentFactory) m_pComponentFactory->Release();
}

HRESULT CVNCRenderManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return HRESULT(0x80004003u);
  // Only the screen-share id: a caller after the video engine's manager must not get this one.
  if (iid == wmultiavmp::IID_IVncRenderManager)
    return FrameGetInterface(static_cast<wmultiavmp::IVncRenderManager*>(this), out);
  if (iid == wmultiavmp::IID_IInnerVncViewRM)
    return FrameGetInterface(static_cast<wmultiavmp::IInnerVncViewRM*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

IVncViewMP* CVNCRenderManager::Find(uint32_t renderId) {
  const auto it = m_renders.find(renderId);
  return it == m_renders.end() ? nullptr : it->second;
}

HRESULT CVNCRenderManager::AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    rmLog.info("Call Interface AddRender2 hWnd[%p] pNotify[%p], renderID[%d]", window, static_cast<const void*>(notify),
               int(m_nextId));
  }
  if (!notify || !renderId || !view || !m_pComponentFactory) return kFail;
  void* made = nullptr;
  if (FAILED(m_pComponentFactory->CreateComponent(CLSID_VncViewMP, IID_IVncViewMP, nullptr, &made)) || !made)
    return kFail;
  auto* viewer = static_cast<IVncViewMP*>(made);
  WBASELIB::WAutoLock guard(&m_lock);
  m_renders[m_nextId] = viewer;
  *renderId = m_nextId++;
  try {
    if (FAILED(viewer->Initialize(nullptr, notify))) {
      rmLog.error("AddRender2 Initialize failed");
      return kFail;
    }
    if (FAILED(viewer->StartNoNetView(static_cast<const VncViewState*>(view)))) {
      rmLog.error("AddRender2 StartNoNetView failed");
      return kFail;
    }
  } catch (const rdr::SystemException& e) {
    rmLog.error("AddRender2 SystemException:%s", e.str());
    return kFail;
  } catch (const rdr::Exception& e) {
    rmLog.error("AddRender2 Exception:%s", e.str());
    return kFail;
  }
  return 0;
}

HRESULT CVNCRenderManager::RemoveRender(uint32_t renderId) {
  rmLog.info("DestroyRender renderid:%d", int(renderId));
  IVncViewMP* viewer = nullptr;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    const auto it = m_renders.find(renderId);
    if (it == m_renders.end()) return 0;
    viewer = it->second;
    m_renders.erase(it);
  }
  // Out of the map, so no other caller reaches it: stopped without the lock held.
  viewer->StopView();
  viewer->Release();
  return 0;
}

HRESULT CVNCRenderManager::WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                                     const BITMAPINFOHEADER*) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  if (!viewer) return kFail;
  // What the viewer answered: a packet it refused is not reported as taken.
  return viewer->WriteVncData(data, length);
}

HRESULT CVNCRenderManager::GetState(uint32_t renderId, VideoRenderState* state) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  if (!viewer || !state) return kFail;
  VNCScreenInfo info;
  info.nReserved = state->nEncoderID;
  viewer->GetRemoteScreenInfo(&info);
  state->nFrameRate = info.nFrameRate;
  state->nBitrate = info.nBitRate;
  state->dwWidth = info.nWidth;
  state->dwHeight = info.nHeight;
  return 0;
}

HRESULT CVNCRenderManager::SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                                              wvideo::RenderWindowSizeCallback) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  if (!viewer) return kFail;
  // The frame descriptor is not a video sample: the callback is kept as a context only
  // (no window of this system offers the pixel buffer it would be called with).
  (void)data;
  return viewer->RegisterRawCallback(reinterpret_cast<void*>(uintptr_t(user)), nullptr);
}

HRESULT CVNCRenderManager::SetRenderWnd(uint32_t renderId, void* window) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  if (!viewer) return kFail;
  VncViewState config;
  viewer->GetViewState(&config);
  config.pWindow = window;
  return viewer->SetConfig(&config);
}

HRESULT CVNCRenderManager::SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  return viewer ? viewer->SetRawCallback(sink) : kFail;
}

HRESULT CVNCRenderManager::RemoveCommonDataSink(uint32_t renderId) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  return viewer ? viewer->SetRawCallback(nullptr) : kFail;
}

HRESULT CVNCRenderManager::SetRenderConfig(uint32_t renderId, const VncViewState* config) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  return viewer ? viewer->SetConfig(config) : kFail;
}

HRESULT CVNCRenderManager::GetRenderConfig(uint32_t renderId, VncViewState* config) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  return viewer ? viewer->GetViewState(config) : kFail;
}

HRESULT CVNCRenderManager::SetRenderMode(uint32_t renderId, int32_t kind, VNCRenderSink* sink) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  return viewer ? viewer->SetRenderCallback(kind, sink) : kFail;
}

HRESULT CVNCRenderManager::NotifySessionEvent(uint32_t renderId, uint32_t eventCode) {
  WBASELIB::WAutoLock guard(&m_lock);
  IVncViewMP* viewer = Find(renderId);
  rmLog.info("NotifySessionEvent event:%d, render:%p", int(eventCode), static_cast<void*>(viewer));
  if (viewer) viewer->PostViewMessage(1108, eventCode, 0);
  return 0;
}

}  // namespace vncview
