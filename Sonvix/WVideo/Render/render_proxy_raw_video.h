#pragma once
// Renders uncompressed planar 4:2:0 pictures: each written picture is drawn at once on
// the writer's thread (camera preview, raw remote pictures), with the overlay texts drawn
// into a copy. Raises the render event when the format changes and every two seconds.
// WriteFrame runs on the writer's thread, RenderTick on an executor, settings anywhere;
// the render lock (base) guards the render object and the picture format.
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "base/WFlexBuffer.h"
#include "base/WPoolTemplate.h"

namespace wvideo {

class RenderProxyRawVideo : public RenderProxyBase {
 public:
  RenderProxyRawVideo(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid);
  ~RenderProxyRawVideo() override;

  void Start() override;
  void Stop() override;
  void WriteFrame(const VideoSampleInfo* frame) override;
  int SavePicture(const wchar_t* path) override;
  int PauseRender(bool pause) override;
  int ReadLastFrame(uint8_t*, uint32_t*) override { return 0; }
  HRESULT ReadLastPicture(uint8_t*, uint32_t, uint32_t*, BITMAPINFOHEADER*) override { return kRenderNotImpl; }
  void SetSyncTime(IPlaySyncTime*) override {}
  void GetState(VideoRenderState* state) override;
  void SetReversedDataCallback(IReversedDataCb*) override {}
  void RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) override;
  bool IsPaused() override { return m_paused.load(); }
  void SetCommonDataSink(ICommonDataSink*) override {}
  void SetStateFlag(bool) override {}
  HRESULT StartStatistic() override { return E_FAIL; }
  HRESULT StopStatistic() override { return E_FAIL; }
  HRESULT GetStatistic(uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return E_FAIL; }
  HRESULT StartFrameRateReport(uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT StopFrameRateReport() override { return E_FAIL; }
  HRESULT StartStuckStatistic() override { return E_FAIL; }
  HRESULT StopStuckStatistic() override { return E_FAIL; }
  HRESULT GetStuckStatistic(const char*, ICartonStatsSink*) override { return E_FAIL; }

  void Flush() override;
  void DoDrawLastFrame() override {}
  void RecreateHWDecoder() override {}

 private:
  void DrawRaw(const uint8_t* bytes, uint32_t length);
  void LogRawStatistics(uint32_t now);

  WBASELIB::WPoolTemplate<WBASELIB::WFlexBuffer> m_framePool{2, 0};
  BITMAPINFOHEADER m_format{};  // guarded by m_renderLock
  uint32_t m_drawRate = 0;
  uint32_t m_rateStart = 0;
  uint32_t m_rateFrames = 0;
  bool m_formatChanged = false;  // guarded by m_renderLock
  bool m_savePending = false;    // guarded by m_renderLock
  char m_savePath[1024] = {};    // UTF-8; guarded by m_renderLock
  std::vector<uint8_t> m_overlayCopy;  // guarded by m_renderLock
  uint32_t m_drawnCount = 0;
  uint32_t m_statStart = 0;
  uint32_t m_stmid;
  std::atomic<bool> m_paused{false};
};

}  // namespace wvideo
