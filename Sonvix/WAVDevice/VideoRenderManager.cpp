#include "Sonvix/WAVDevice/VideoRenderManager.h"

#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"

#define VRM_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/VideoRenderManager", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

// Values a render can plausibly report; anything beyond is reported as zeros.
constexpr uint32_t kMaxStateSide = 4096;
constexpr uint32_t kMaxStateFrameRate = 500;
constexpr uint32_t kMaxStateBitrate = 0xC800000;
constexpr uint32_t kMaxStateEncoderId = 100;

HRESULT Ok(bool done) { return done ? S_OK : E_FAIL; }

// The render buffer's stall records as the quality reporter's stall reports.
class MdsStallSink final : public ICartonStatsSink {
 public:
  explicit MdsStallSink(IJwpMds* mds) : m_mds(mds) {}
  int32_t OnCartonStats(const char* key, uint8_t mediaKind, uint32_t startTick, uint32_t durationMs,
                        uint8_t) override {
    return int32_t(m_mds->OnCartonStats(key, mediaKind, startTick, durationMs));
  }

 private:
  IJwpMds* const m_mds;
};

}  // namespace

bool ReadRenderState(wvideo::RenderProxyManager& renders, uint32_t renderId, VideoRenderState* state) {
  wvideo::VideoRenderState inner{};
  if (!renders.GetState(renderId, &inner)) return false;
  state->nFrameRate = inner.frameRate;
  state->nBitrate = inner.bitRate;
  state->nEncoderID = inner.codecId;
  state->dwWidth = inner.width;
  state->dwHeight = inner.height;
  state->bStateFlag = uint8_t(inner.stateFlag);
  return true;
}

CVideoRenderManager::CVideoRenderManager(IUnknown* outer, IComponentFactory* factory, HRESULT* hr)
    : CFrameUnknown("VideoRenderManager", outer, factory) {
  VRM_LOG("CVideoRenderManager constructor");
  if (factory) {
    void* env = nullptr;
    if (factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &env) != S_OK || !env) {
      VRM_LOG("CreateComponent IAVEnv failed");
    } else {
      auto* avEnv = static_cast<IAVEnv*>(env);
      void* manager = nullptr;
      if (avEnv->QueryInterface(IID_IAVDevManager, &manager) == S_OK && manager)
        m_pDevManager = static_cast<IAVDevManager*>(manager);
      else
        VRM_LOG("QueryInterface IID_IAVDevManager Component failed");
      avEnv->Release();
    }
  }
  m_renders.SetThreadNum(2);
  if (hr) *hr = S_OK;
}

CVideoRenderManager::~CVideoRenderManager() {
  VRM_LOG("~CVideoRenderManager");
  {
    WBASELIB::WAutoLock guard(&m_mapLock);
    m_streams.clear();
  }
  if (m_pDevManager) m_pDevManager->Release();
  m_pDevManager = nullptr;
}

FRAMEWORKSDK::INonDelegatingUnknown* CVideoRenderManager::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                        HRESULT* hr) {
  VRM_LOG("Call CreateInstance");
  return FRAMEWORKSDK::NewComponent<CVideoRenderManager>(outer, factory, hr);
}

HRESULT CVideoRenderManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IVideoRenderManager) {
    *out = static_cast<IVideoRenderManager*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

uint32_t CVideoRenderManager::NewStreamId() { return m_pDevManager ? CGlobalDeviceManager::NewStreamId() : 0; }

void CVideoRenderManager::RecordStream(uint32_t renderId, uint32_t streamId) {
  if (!m_pDevManager) return;
  WBASELIB::WAutoLock guard(&m_mapLock);
  m_streams.emplace(renderId, streamId);  // an existing entry stays
}

uint32_t CVideoRenderManager::GetRenderStreamId(uint32_t renderId) {
  WBASELIB::WAutoLock guard(&m_mapLock);
  auto it = m_streams.find(renderId);
  return it == m_streams.end() ? 0 : it->second;
}

HRESULT CVideoRenderManager::AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) {
  if (!notify || !renderId) return E_FAIL;
  const uint32_t stmid = NewStreamId();
  VRM_LOG("AddRender stmid[%d] hWnd[%p] pNotify[%p]", int(stmid), window, static_cast<const void*>(notify));
  const uint32_t id = m_renders.AddRender(window, notify, stmid, WVideo::FOURCC_H264);
  RecordStream(id, stmid);
  *renderId = id;
  return S_OK;
}

HRESULT CVideoRenderManager::AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void*) {
  return static_cast<IVideoRenderManager*>(this)->AddRender(window, notify, renderId);
}

HRESULT CVideoRenderManager::AddRender3(void* dataSink, uint32_t* renderId) {
  if (!dataSink || !renderId) {
    VRM_LOG("Invalid param, pDataSink = %p, pRenderID = %p", dataSink, static_cast<void*>(renderId));
    return E_FAIL;
  }
  const uint32_t stmid = NewStreamId();
  const uint32_t id = m_renders.AddRender2(dataSink, stmid, WVideo::FOURCC_H264);
  RecordStream(id, stmid);
  VRM_LOG("Call AddRender3, render id = %d", int(id));
  *renderId = id;
  return S_OK;
}

HRESULT CVideoRenderManager::SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) {
  VRM_LOG("SetSyncTime dwRenderID[%d]", int(renderId));
  return Ok(m_renders.SetSyncTime(renderId, clock));
}

HRESULT CVideoRenderManager::RemoveRender(uint32_t renderId) {
  VRM_LOG("RemoveRender dwRenderID[%d], stmid[%d]", int(renderId), int(GetRenderStreamId(renderId)));
  m_renders.PreDestroyRender(renderId);
  m_renders.DestroyRender(renderId);
  WBASELIB::WAutoLock guard(&m_mapLock);
  m_streams.erase(renderId);
  return S_OK;
}

HRESULT CVideoRenderManager::WriteData(uint32_t renderId, const uint8_t* data, uint32_t length,
                                       const BITMAPINFOHEADER* format) {
  const bool forbid = m_pDevManager && m_pDevManager->IsForbidRender();
  return Ok(m_renders.WriteData(renderId, data, length, format, forbid));
}

HRESULT CVideoRenderManager::Show(uint32_t renderId, bool show) {
  VRM_LOG("Show dwRenderID[%d] bShow[%d]", int(renderId), int(show));
  return Ok(m_renders.Show(renderId, show));
}

HRESULT CVideoRenderManager::ShowText(uint32_t renderId, const wchar_t* text) {
  return Ok(m_renders.ShowText(renderId, text));
}

HRESULT CVideoRenderManager::OnDraw(uint32_t renderId) { return Ok(m_renders.OnDraw(renderId)); }

HRESULT CVideoRenderManager::SavePicture(uint32_t renderId, const wchar_t* path) {
  VRM_LOG("SavePicture dwRenderID[%d]", int(renderId));
  return Ok(m_renders.SavePicture(renderId, path) != 0);
}

HRESULT CVideoRenderManager::GetState(uint32_t renderId, VideoRenderState* state) {
  if (!state) return E_POINTER;
  if (!ReadRenderState(m_renders, renderId, state)) return E_FAIL;
  if (state->dwWidth > kMaxStateSide || state->dwHeight > kMaxStateSide || state->nFrameRate > kMaxStateFrameRate ||
      state->nBitrate > kMaxStateBitrate || state->nEncoderID > kMaxStateEncoderId) {
    VRM_LOG("GetState error:dwWidth[%d],dwHeight[%d],nFrameRate[%d],nBitrate[%d],nEncoderID[%d]",
            int(state->dwWidth), int(state->dwHeight), int(state->nFrameRate), int(state->nBitrate),
            int(state->nEncoderID));
    state->nFrameRate = state->nBitrate = state->nEncoderID = state->dwWidth = state->dwHeight = 0;
  }
  return S_OK;
}

HRESULT CVideoRenderManager::ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num,
                                       uint32_t den, int32_t x, int32_t y) {
  return Ok(m_renders.ShowText2(renderId, text, colour, num, den, x, y));
}

HRESULT CVideoRenderManager::ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour,
                                       uint32_t num, uint32_t den, int32_t x, int32_t y) {
  return Ok(m_renders.ShowText3(renderId, index, text, colour, num, den, x, y));
}

HRESULT CVideoRenderManager::SetDisplayMode(uint32_t renderId, int32_t mode) {
  VRM_LOG("SetDisplayMode dwRenderID[%d] mode[%d]", int(renderId), int(mode));
  return Ok(m_renders.SetDisplayMode(renderId, uint8_t(mode)));
}

HRESULT CVideoRenderManager::ReadLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* size) {
  if (!size) return E_POINTER;
  if (m_renders.ReadLastFrame(renderId, buffer, size) != 0) return S_OK;
  if (!m_renders.FindRender(renderId)) *size = 0;
  return E_FAIL;
}

HRESULT CVideoRenderManager::SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                                                wvideo::RenderWindowSizeCallback size) {
  VRM_LOG("SetRawDataCallback dwRenderID[%d]", int(renderId));
  m_renders.SetRawDataCallback(renderId, user, data, size);
  return S_OK;
}

HRESULT CVideoRenderManager::SetRenderWnd(uint32_t renderId, void* window) {
  VRM_LOG("SetRenderWnd dwRenderID[%d] hWnd[%p]", int(renderId), window);
  m_renders.SetRenderWnd(renderId, window);
  return S_OK;
}

HRESULT CVideoRenderManager::GetWndRect(uint32_t renderId, VideoRenderRect* rect) {
  if (!rect) return E_POINTER;
  return Ok(m_renders.GetWndRect(renderId, rect));
}

HRESULT CVideoRenderManager::PauseRender(uint32_t renderId, bool pause) {
  VRM_LOG("PauseRender dwRenderID[%d] bPause[%d]", int(renderId), int(pause));
  return Ok(m_renders.PauseRender(renderId, pause) != 0);
}

HRESULT CVideoRenderManager::GetRenderWinPos(uint32_t renderId, VideoRenderRect* rect) {
  if (!rect) return E_POINTER;
  return Ok(m_renders.GetRenderWinPos(renderId, rect));
}

HRESULT CVideoRenderManager::SetRenderPos(uint32_t renderId, const VideoRenderRect* rect) {
  // Answers S_OK whatever comes, as the slot always did; the placement is the render's.
  if (!rect) return S_OK;
  VRM_LOG("SetRenderPos dwRenderID[%d] [%d,%d,%d,%d]", int(renderId), int(rect->left), int(rect->top),
          int(rect->right), int(rect->bottom));
  m_renders.SetRenderPos(renderId, rect);
  return S_OK;
}

HRESULT CVideoRenderManager::SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) {
  if (!rect) return E_POINTER;
  return Ok(m_renders.SetRenderRect(renderId, rect));
}

HRESULT CVideoRenderManager::SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) {
  return m_renders.SetCommonDataSink(renderId, sink);
}

HRESULT CVideoRenderManager::RemoveCommonDataSink(uint32_t renderId) {
  return m_renders.SetCommonDataSink(renderId, nullptr);
}

HRESULT CVideoRenderManager::SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) {
  VRM_LOG("SetReversedDataCallback dwRenderID[%d]", int(renderId));
  return Ok(m_renders.SetReversedDataCallback(renderId, callback));
}

HRESULT CVideoRenderManager::ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length,
                                             uint32_t* outLength, BITMAPINFOHEADER* format) {
  return m_renders.ReadLastPicture(renderId, buffer, length, outLength, format);
}

HRESULT CVideoRenderManager::WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) {
  if (!frame) return E_FAIL;
  return Ok(m_renders.WriteFrame(renderId, frame));
}

HRESULT CVideoRenderManager::StartStatistic(uint32_t renderId) { return m_renders.StartStatistic(renderId); }
HRESULT CVideoRenderManager::StopStatistic(uint32_t renderId) { return m_renders.StopStatistic(renderId); }
HRESULT CVideoRenderManager::GetStatistic(uint32_t renderId, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  return m_renders.GetStatistic(renderId, a, b, c, d);
}
HRESULT CVideoRenderManager::StartStuckStatistic(uint32_t renderId) { return m_renders.StartStuckStatistic(renderId); }
HRESULT CVideoRenderManager::StopStuckStatistic(uint32_t renderId) { return m_renders.StopStuckStatistic(renderId); }

HRESULT CVideoRenderManager::GetStuckStatistic(uint32_t renderId, const char* key, IJwpMds* sink) {
  if (!key || !sink) return E_FAIL;
  MdsStallSink adapter(sink);
  return m_renders.GetStuckStatistic(renderId, key, &adapter);
}

HRESULT CVideoRenderManager::StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t parameter) {
  return m_renders.StartFrameRateReport(renderId, intervalMs, parameter);
}
HRESULT CVideoRenderManager::StopFrameRateReport(uint32_t renderId) {
  return m_renders.StopFrameRateReport(renderId);
}
HRESULT CVideoRenderManager::SetStateFlag(uint32_t renderId, bool flag) {
  return m_renders.SetStateFlag(renderId, flag);
}

}  // namespace av_device
