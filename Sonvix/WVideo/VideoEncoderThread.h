#pragma once
// The encoder thread ("vencthr") of one local stream. The processor hands it
// pre-processed pictures (WriteFrame, on the processor thread); they cross a pool of 3
// buffers, are thinned to the encode rate and encoded on this thread, and every encoded
// picture goes to the sink. Camera-coded pictures skip the pool and reach the sink on
// the processor thread. Asynchronous encoders deliver on their own threads through
// OnVideoFrameEncoded.
//
// Locks: m_encLock guards the encoder object and every encode call (the sink is called
// under it on this thread); m_statLock guards the per-layer counters and the encode-time
// sums. The rate window of GetStatistic2 and the flags are atomics. WriteFrame never
// takes m_encLock, so a slow encode or sink never holds up the processor.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/FrameRateControl.h"
#include "Sonvix/WVideo/IVideoEncDataSink.h"
#include "Sonvix/WVideo/VideoEncProcessor.h"
#include "Sonvix/WVideo/WFlexVideoFrame.h"
#include "base/WLock.h"
#include "base/WThread.h"

namespace WVideo {

class CVideoEncoderThread : public WBASELIB::WThread, public VideoCodecPluginCallback {
 public:
  static constexpr uint32_t kPoolFrameBytes = 460928;
  static constexpr uint32_t kReportWindowMs = 5000;

  CVideoEncoderThread(uint32_t streamId, IVideoEncDataSink* sink);
  ~CVideoEncoderThread() override;

  bool Start();
  // Ends the thread, then closes and frees the encoder.
  void Stop();
  bool SetParam(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param);
  // format: the encoder input the node prepares textures for; may be null. A "TEXT"
  // sample's node field is the CVideoPreProcessBase that can prepare it.
  void WriteFrame(const VideoSampleInfo& sample, const BITMAPINFOHEADER* format);
  void EnableEncode(bool enable) { m_encodeEnabled.store(enable); }
  void ForceKeyFrame() { m_keyRequest.store(true); }
  bool IsHardwareEncoder();
  // From an asynchronous encoder's thread.
  void OnVideoFrameEncoded(VideoEncodedFrame* frame) override;

  void StartStatistic(uint32_t now);
  void StopStatistic() { m_statOn.store(false); }
  // 0, or E_FAIL when an out pointer is null.
  int32_t GetStatistic(uint32_t now, uint32_t* averageMs, uint32_t* maximumMs, uint32_t* kbps);
  void GetStatistic2(uint32_t* frameRate, uint32_t* bitRate, uint32_t* width, uint32_t* height, uint32_t* spatialLayers,
                     uint32_t* temporalLayers, uint32_t* codecId);

  uint32_t GetLastKeyFrameTime() const { return m_lastKeyTime.load(); }
  // Pictures handed in by WriteFrame whose encode has not finished yet.
  uint32_t GetPendingFrames() const { return m_pending.load(); }

 protected:
  int ThreadProcEx() override;

 private:
  void EncodeBuffer(WFlexVideoFrame* frame);
  void SendCodedFrame(const VideoSampleInfo& sample, uint8_t codec);
  void UpdateStatistics(const VideoEncodedFrame& frame);

  WBASELIB::WLock m_encLock;
  std::atomic<uint8_t> m_hardware{0};
  std::unique_ptr<CVideoEncProcessor> m_encoder;  // guarded by m_encLock
  std::atomic<bool> m_hasEncoder{false};          // m_encoder exists; written under m_encLock
  CFrameRateControl m_limiter;                    // processor thread only
  VideoFramePool m_pool{kVideoFramePoolCount, kPoolFrameBytes};
  std::atomic<uint32_t> m_pending{0};
  std::atomic<uint32_t> m_imageSize{0};
  std::atomic<uint32_t> m_width{0};
  std::atomic<uint32_t> m_height{0};
  IVideoEncDataSink* const m_sink;
  std::atomic<bool> m_encodeEnabled{false};
  Video_Encoder_Param m_param{};  // guarded by m_encLock
  // What other threads read of m_param.
  std::atomic<int32_t> m_spatialLayers{1};
  std::atomic<int32_t> m_encoderId{0};
  std::atomic<int32_t> m_temporalLayers{1};
  std::atomic<int32_t> m_codecInForce{0};
  const uint32_t m_streamId;
  std::atomic<uint32_t> m_lastKeyTime{0};
  // The 5-second report window; guarded by m_statLock.
  uint64_t m_layerBytes[kVideoEncodedLayers] = {};
  uint32_t m_layerFrames[kVideoEncodedLayers] = {};
  uint32_t m_reportStart = 0;
  std::atomic<bool> m_keyRequest{false};
  // Encode-time statistics; guarded by m_statLock.
  WBASELIB::WLock m_statLock;
  std::atomic<bool> m_statOn{false};
  uint32_t m_statStart = 0;
  uint32_t m_encodeMsSum = 0;
  uint32_t m_encodeMsMax = 0;
  uint32_t m_encodeCount = 0;
  uint64_t m_encodedBytes = 0;
  std::atomic<uint32_t> m_encodeStart{0};
  // The rate window of GetStatistic2.
  std::atomic<uint64_t> m_rateBytes{0};
  std::atomic<uint32_t> m_rateFrames{0};
  std::atomic<uint32_t> m_rateStart{0};
};

}  // namespace WVideo
