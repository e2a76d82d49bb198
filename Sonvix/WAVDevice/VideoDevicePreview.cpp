#include "Sonvix/WAVDevice/VideoDevice.h"

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"

// The video device's local preview: its embedded render proxy manager holds the renders.
#define VDEV_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/VideoDevice", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

HRESULT PreviewResult(bool done) { return done ? S_OK : E_FAIL; }

}  // namespace

HRESULT CVideoDevice::AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) {
  int32_t csp;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    csp = StoredParam().CapParam.nVideoCsp;
    VDEV_LOG("AddRender start stmid[%d] hWnd[%p] nVideoCsp[%d] m_hProcessor [%p]", int(m_nStreamId), window,
             int(csp), static_cast<void*>(m_hProcessor.get()));
  }
  if (!notify || !renderId) return E_FAIL;
  uint32_t type = kFourCCI420;
  void* renderWindow = window;
  if (csp == kCspH265 || csp == kCspH264) {
    type = csp == kCspH265 ? kFourCCH265 : kFourCCH264;
    m_renderProxyManager.SetThreadNum(1);
  } else if (csp == kCspText) {
    type = kFourCCText;
    renderWindow = nullptr;
  }
  *renderId = m_renderProxyManager.AddRender(renderWindow, notify, 0, type);
  VDEV_LOG("AddRender end stmid[%d] renderId[%d] hWnd[%p]", int(m_nStreamId), int(*renderId), window);
  HRESULT hr = CheckDevice();
  if (hr != S_OK) {
    VDEV_LOG("AddRender, Chech device failed, stmid[%d] hr[%d]", int(m_nStreamId), int(hr));
    return hr;
  }
  WBASELIB::WAutoLock hold(&m_lock);
  if (type == kFourCCText && m_hProcessor) m_hProcessor->SetRenderHwnd(window);
  return S_OK;
}

HRESULT CVideoDevice::RemoveRender(uint32_t renderId) {
  VDEV_LOG("RemoveRender stmid[%d] dwRenderID[%d]", int(m_nStreamId), int(renderId));
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_hProcessor) m_hProcessor->SetRenderHwnd(nullptr);
  }
  m_renderProxyManager.PreDestroyRender(renderId);
  CheckDevice();
  m_renderProxyManager.DestroyRender(renderId);
  return S_OK;
}

HRESULT CVideoDevice::AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void*) {
  return static_cast<IVideoRenderManager*>(this)->AddRender(window, notify, renderId);
}

HRESULT CVideoDevice::WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                                const BITMAPINFOHEADER* format) {
  const bool forbid = m_pDevManager && m_pDevManager->IsForbidRender();
  return PreviewResult(m_renderProxyManager.WriteData(renderId, data, length, format, forbid));
}

HRESULT CVideoDevice::SetRenderPos(uint32_t renderId, const VideoRenderRect* rect) {
  // Answers S_OK whatever comes, as the slot always did; the placement is the render's.
  if (rect) m_renderProxyManager.SetRenderPos(renderId, rect);
  return S_OK;
}

HRESULT CVideoDevice::Show(uint32_t renderId, bool show) {
  VDEV_LOG("Call Interface Show stmid[%d] dwRenderID[%d] bShow[%d]\n", int(m_nStreamId), int(renderId), int(show));
  return PreviewResult(m_renderProxyManager.Show(renderId, show));
}

HRESULT CVideoDevice::ShowText(uint32_t renderId, const wchar_t* text) {
  return PreviewResult(m_renderProxyManager.ShowText(renderId, text));
}

HRESULT CVideoDevice::OnDraw(uint32_t renderId) { return PreviewResult(m_renderProxyManager.OnDraw(renderId)); }

HRESULT CVideoDevice::SavePicture(uint32_t renderId, const wchar_t* path) {
  VDEV_LOG("Call Interface SavePicture stmid[%d] dwRenderID[%d]\n", int(m_nStreamId), int(renderId));
  return PreviewResult(m_renderProxyManager.SavePicture(renderId, path) != 0);
}

HRESULT CVideoDevice::GetState(uint32_t renderId, VideoRenderState* state) {
  if (!state) return E_POINTER;
  return ReadRenderState(m_renderProxyManager, renderId, state) ? S_OK : E_FAIL;
}

HRESULT CVideoDevice::ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den,
                                int32_t x, int32_t y) {
  return PreviewResult(m_renderProxyManager.ShowText2(renderId, text, colour, num, den, x, y));
}

HRESULT CVideoDevice::ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour,
                                uint32_t num, uint32_t den, int32_t x, int32_t y) {
  return PreviewResult(m_renderProxyManager.ShowText3(renderId, index, text, colour, num, den, x, y));
}

HRESULT CVideoDevice::SetDisplayMode(uint32_t renderId, int32_t mode) {
  VDEV_LOG("Call Interface SetDisplayMode stmid[%d] dwRenderID[%d] nMode[%d]\n", int(m_nStreamId), int(renderId),
           int(mode));
  if (!m_renderProxyManager.SetDisplayMode(renderId, uint8_t(mode))) return E_FAIL;
  WBASELIB::WAutoLock hold(&m_lock);
  if (m_hProcessor) m_hProcessor->SetRenderDisplayMode(mode);
  return S_OK;
}

HRESULT CVideoDevice::SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                                         wvideo::RenderWindowSizeCallback size) {
  VDEV_LOG("Call Interface SetRawDataCallback stmid[%d] dwRenderID[%d]", int(m_nStreamId), int(renderId));
  m_renderProxyManager.SetRawDataCallback(renderId, user, data, size);
  return S_OK;
}

HRESULT CVideoDevice::SetRenderWnd(uint32_t renderId, void* window) {
  VDEV_LOG("Call Interface SetRenderWnd stmid[%d] dwRenderID[%d] hWnd[%d]", int(m_nStreamId), int(renderId),
           int(reinterpret_cast<intptr_t>(window)));
  m_renderProxyManager.SetRenderWnd(renderId, window);
  return S_OK;
}

HRESULT CVideoDevice::GetWndRect(uint32_t renderId, VideoRenderRect* rect) {
  if (!rect) return E_POINTER;
  return PreviewResult(m_renderProxyManager.GetWndRect(renderId, rect));
}

HRESULT CVideoDevice::ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length, uint32_t* outLength,
                                      BITMAPINFOHEADER* format) {
  return m_renderProxyManager.ReadLastPicture(renderId, buffer, length, outLength, format);
}

HRESULT CVideoDevice::WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) {
  return PreviewResult(m_renderProxyManager.WriteFrame(renderId, frame));
}

}  // namespace av_device
