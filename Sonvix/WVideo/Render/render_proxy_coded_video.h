#pragma once
// Renders coded H.264 / H.265 frames as the media receivers deliver them: writes queue
// each frame in the render buffer; executor ticks take the due frame, decode it (a
// self-rendering hardware decoder when offered, software after two failed key frames)
// and draw the picture. Keeps the last key frame, hands pictures to the raw-data
// callback and reports frame rates to the receiver.
//
// WriteFrame: the receiver's thread (reception counters and the buffer's own lock).
// RenderTick: an executor, under the decode token and the render lock. Settings and
// queries: any thread, under the render lock; the report lock guards the receiver's
// callback.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "Sonvix/WVideo/Render/video_render_buffer.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "base/WFlexBuffer.h"
#include "base/WSemaphore.h"

namespace wvideo {

// The SVC item of the extension: its 32-bit word, or false when there is none.
bool GetSvcInfoFromFrame(const uint8_t* data, uint32_t length, uint32_t* info);

// Pictures beyond this side, in pixels, are refused: a crafted header would otherwise
// size the decode buffer in gigabytes.
inline constexpr uint32_t kMaxCodedPictureSide = 4096;

class RenderProxyCodecVideo : public RenderProxyBase {
 public:
  RenderProxyCodecVideo(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid);
  ~RenderProxyCodecVideo() override;

  void Start() override;
  void Stop() override;
  void WriteFrame(const VideoSampleInfo* frame) override;
  int SavePicture(const wchar_t* path) override;
  int PauseRender(bool pause) override;
  int ReadLastFrame(uint8_t* buffer, uint32_t* length) override;
  HRESULT ReadLastPicture(uint8_t* buffer, uint32_t length, uint32_t* outLength, BITMAPINFOHEADER* format) override;
  void SetSyncTime(IPlaySyncTime* clock) override;
  void GetState(VideoRenderState* state) override;
  void SetReversedDataCallback(IReversedDataCb* callback) override;
  void RenderTick(uint32_t now, uint32_t* elapsed, uint32_t* next) override;
  bool IsPaused() override { return m_paused.load(); }
  void SetCommonDataSink(ICommonDataSink* sink) override;
  void SetStateFlag(bool flag) override { m_stateFlag.store(flag ? 1 : 0); }
  HRESULT StartStatistic() override;
  HRESULT StopStatistic() override;
  HRESULT GetStatistic(uint32_t* recvFps, uint32_t* bufferMs, uint32_t* decodeMs, uint32_t* drawMs) override;
  HRESULT StartFrameRateReport(uint32_t intervalMs, uint32_t parameter) override;
  HRESULT StopFrameRateReport() override;
  HRESULT StartStuckStatistic() override;
  HRESULT StopStuckStatistic() override;
  HRESULT GetStuckStatistic(const char* key, ICartonStatsSink* sink) override;

  void Flush() override;
  void DoDrawLastFrame() override;
  void RecreateHWDecoder() override;

  // For tests: the decode buffer's capacity in bytes and the picture format.
  uint32_t DecodeBufferCapacity();
  BITMAPINFOHEADER PictureFormat();

 private:
  bool SoftDecAndDraw(uint8_t* frame, uint32_t length);
  bool ReCreateDecoder(const uint8_t* frame, uint32_t temporal, uint32_t spatial);
  bool UpdataRenderWH();
  void DrawPicture();
  void CloseDecoder();
  void CheckFrameRateReport(uint32_t now, uint32_t timeStamp);
  void LogDecodeStatistics(uint32_t now);

  const uint32_t m_stmid;
  VideoCoderHandle m_decoder{};
  jwutil::JwBytesObjectPool m_pool;
  CVideoRenderBuffer m_buffer;
  jwutil::JwBytesObject* m_lastKeyFrame = nullptr;  // guarded by m_renderLock
  BITMAPINFOHEADER m_format{};                      // guarded by m_renderLock
  bool m_formatSet = false;
  VideoSampleInfo m_callbackFrame{};
  std::vector<uint8_t> m_decodeBuffer;  // guarded by m_renderLock; empty when freed
  WBASELIB::WFlexBuffer m_flipBuffer;
  // Reception window (writer's thread).
  uint32_t m_recvStart = 0;
  uint64_t m_recvBytes = 0;
  uint32_t m_recvFrames = 0;
  std::atomic<uint32_t> m_recvFrameRate{0};
  std::atomic<uint32_t> m_recvBitRate{0};
  // 5-second decode window (executor).
  uint32_t m_decodedCount = 0;
  uint32_t m_drawnCount = 0;
  uint32_t m_decStart = 0;
  std::atomic<uint32_t> m_decodedFrameRate{0};
  WBASELIB::WSemaphore m_decodeToken{1, 1};
  std::atomic<bool> m_paused{false};
  bool m_needRecreate = false;
  std::atomic<bool> m_stopped{false};
  bool m_newSize = false;
  uint8_t m_codecId = 0;
  uint8_t m_temporal = 1;
  uint8_t m_spatial = 1;
  uint32_t m_width8 = 0;  // decoded
  uint32_t m_height8 = 0;
  std::atomic<uint32_t> m_shownWidth8{0};
  std::atomic<uint32_t> m_shownHeight8{0};
  uint32_t m_hwFailures = 0;
  // Frame-rate report.
  std::atomic<uint32_t> m_lastReport{0};  // ticks and StopFrameRateReport
  IReversedDataCb* m_reversed = nullptr;  // guarded by m_reportLock
  WBASELIB::WLock m_reportLock;
  std::atomic<int> m_reportInterval{-1};
  std::atomic<uint32_t> m_reportParameter{0};
  std::atomic<ICommonDataSink*> m_commonSink{nullptr};
  std::atomic<bool> m_firstPicturePending{false};
  // Statistics.
  std::atomic<bool> m_statisticOn{false};
  std::atomic<uint32_t> m_statStart{0};
  std::atomic<uint32_t> m_statRecv{0};
  std::atomic<uint32_t> m_statDecoded{0};
  std::atomic<uint32_t> m_statDecodeTime{0};
  std::atomic<uint32_t> m_statDrawTime{0};
  std::atomic<bool> m_upsideDown{false};
  std::atomic<uint8_t> m_stateFlag{0};
};

}  // namespace wvideo
