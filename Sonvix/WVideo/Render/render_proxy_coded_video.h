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
// callback. The render event, the first-picture notice and the frame-rate report go out
// after the render lock is let go; the raw-data callback runs under it, since the picture
// it is handed lives in the decode buffer that Stop frees under that lock. Once Stop has
// run, a tick opens nothing: it looks at the stopped flag again under the render lock.
//
// The byte-object pool is shared with the other coded proxies of the render proxy
// manager; each holder keeps it alive, so a proxy that outlives its manager still gives
// its frames back to a live pool.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_base.h"
#include "Sonvix/WVideo/Render/video_render_buffer.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "base/LogLimiter.h"
#include "base/WFlexBuffer.h"
#include "base/WSemaphore.h"

namespace wvideo {

// The SVC item of the extension: its 32-bit word, or false when there is none.
bool GetSvcInfoFromFrame(const uint8_t* data, uint32_t length, uint32_t* info);

// Pictures beyond this side, in pixels, are refused: a crafted header would otherwise
// size the decode buffer in gigabytes.
inline constexpr uint32_t kMaxCodedPictureSide = 4096;

// For tests: called by a tick that has a frame to decode, after its stopped check and
// before it takes the render lock. Null removes it.
using CodedTickHook = void (*)();
void SetCodedTickHookForTesting(CodedTickHook hook);

class RenderProxyCodecVideo : public RenderProxyBase {
 public:
  // Without a pool the proxy makes one of its own.
  RenderProxyCodecVideo(uint32_t renderId, void* window, const WBASE_NOTIFY* notify, uint32_t stmid,
                        std::shared_ptr<jwutil::JwBytesObjectPool> pool = nullptr);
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
  // What a decoded frame has to tell its receivers once the render lock is let go.
  struct DrawNotices {
    bool formatChanged = false;
    bool firstPicture = false;
    bool report = false;
    uint32_t now = 0;
    uint32_t timeStamp = 0;
  };
  bool SoftDecAndDraw(uint8_t* frame, uint32_t length);
  bool DecodeAndDraw(uint8_t* frame, uint32_t length, DrawNotices* notices);
  bool ReCreateDecoder(const uint8_t* frame, uint32_t temporal, uint32_t spatial);
  bool UpdataRenderWH();
  // True when the first picture since a common data sink was set has been drawn.
  bool DrawPicture();
  void CloseDecoder();
  void CheckFrameRateReport(uint32_t now, uint32_t timeStamp);
  void LogDecodeStatistics(uint32_t now);
  // Faults of a sender's frames come at its frame rate: one line a second of each kind.
  // Decode-token holder only.
  enum FrameFault { kRefusedSize, kLayerChange, kFormatChange, kFrameFaultKinds };
  bool AllowFrameFaultLog(FrameFault fault);

  const uint32_t m_stmid;
  VideoCoderHandle m_decoder{};
  const std::shared_ptr<jwutil::JwBytesObjectPool> m_pool;  // before the buffer: outlives its frames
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
  WBASELIB::LogLimiter m_frameFaultLog[kFrameFaultKinds];
  // The codec ids whose decoder failed to open, each with the tick of its last try
  // (under the render lock).
  static constexpr uint32_t kUndecodableRetryMs = 1000;
  uint16_t m_undecodableCodecs = 0;  // bit n: codec id n
  uint32_t m_undecodableSince[16] = {};
  uint8_t m_undecodableCodec = 0;    // the last to fail
  uint32_t m_undecodableFrames = 0;  // dropped since the last try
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
