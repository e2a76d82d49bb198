#pragma once
// "VideoRenderManager" (av_device::CVideoRenderManager): the renders of other
// participants' video. A thin façade over the render proxy manager, which owns the
// renders and their executor threads; this class gives each render a stream id from
// the device manager and keeps the render id -> stream id map.
//
// Threads: the user interface and the media receivers call at once. m_mapLock guards
// only the stream map and is never held while calling the render proxy manager.
#include <cstdint>
#include <map>

#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "base/WLock.h"

namespace av_device {

// A render proxy manager's state as the interface answers it; false for an unknown render.
bool ReadRenderState(wvideo::RenderProxyManager& renders, uint32_t renderId, VideoRenderState* state);

class CVideoRenderManager final : public IVideoRenderManager, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CVideoRenderManager(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~CVideoRenderManager() override;

  // The class table's creator: null for a null hr or a failed construction.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  uint32_t GetRenderStreamId(uint32_t renderId) override;
  HRESULT AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) override;
  HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) override;
  HRESULT AddRender3(void* dataSink, uint32_t* renderId) override;
  HRESULT SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) override;
  HRESULT RemoveRender(uint32_t renderId) override;
  HRESULT WriteData(uint32_t renderId, const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format) override;
  HRESULT SetRenderPos(uint32_t renderId, const VideoRenderRect* rect) override;
  HRESULT Show(uint32_t renderId, bool show) override;
  HRESULT ShowText(uint32_t renderId, const wchar_t* text) override;
  HRESULT OnDraw(uint32_t renderId) override;
  HRESULT SavePicture(uint32_t renderId, const wchar_t* path) override;
  HRESULT GetState(uint32_t renderId, VideoRenderState* state) override;
  HRESULT ShowText2(uint32_t renderId, const wchar_t* text, uint32_t colour, uint32_t num, uint32_t den, int32_t x,
                    int32_t y) override;
  HRESULT ShowText3(uint32_t renderId, int32_t index, const wchar_t* text, uint32_t colour, uint32_t num,
                    uint32_t den, int32_t x, int32_t y) override;
  HRESULT SetDisplayMode(uint32_t renderId, int32_t mode) override;
  HRESULT ReadLastFrame(uint32_t renderId, uint8_t* buffer, uint32_t* size) override;
  HRESULT SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                             wvideo::RenderWindowSizeCallback size) override;
  HRESULT SetRenderWnd(uint32_t renderId, void* window) override;
  HRESULT GetWndRect(uint32_t renderId, VideoRenderRect* rect) override;
  HRESULT PauseRender(uint32_t renderId, bool pause) override;
  HRESULT GetRenderWinPos(uint32_t renderId, VideoRenderRect* rect) override;
  HRESULT SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) override;
  HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) override;
  HRESULT Reserved1() override { return S_OK; }
  HRESULT Reserved2() override { return S_OK; }
  HRESULT RemoveCommonDataSink(uint32_t renderId) override;
  HRESULT SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) override;
  HRESULT SetTemporalSvc(uint32_t, int32_t) override { return S_OK; }
  HRESULT ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length, uint32_t* outLength,
                          BITMAPINFOHEADER* format) override;
  HRESULT WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) override;
  HRESULT StartStatistic(uint32_t renderId) override;
  HRESULT StopStatistic(uint32_t renderId) override;
  HRESULT GetStatistic(uint32_t renderId, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) override;
  HRESULT StartStuckStatistic(uint32_t renderId) override;
  HRESULT StopStuckStatistic(uint32_t renderId) override;
  HRESULT GetStuckStatistic(uint32_t renderId, const char* key, IJwpMds* sink) override;
  HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t parameter) override;
  HRESULT StopFrameRateReport(uint32_t renderId) override;
  HRESULT SetStateFlag(uint32_t renderId, bool flag) override;

  wvideo::RenderProxyManager* Renders() { return &m_renders; }

 private:
  uint32_t NewStreamId();
  void RecordStream(uint32_t renderId, uint32_t streamId);

  IAVDevManager* m_pDevManager = nullptr;  // one reference, or null
  std::map<uint32_t, uint32_t> m_streams;  // render id -> stream id; guarded by m_mapLock
  WBASELIB::WLock m_mapLock;
  wvideo::RenderProxyManager m_renders;
};

}  // namespace av_device
