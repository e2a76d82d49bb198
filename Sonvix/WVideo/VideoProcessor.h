#pragma once
// The per-stream engine between a capture source and the encoder. Every captured picture
// is checked against the capture format on the caller's thread and copied into a pool of
// three buffers; the processor thread runs it through the pre-processing node and hands
// it to the encoder thread. Between pictures the encoder is re-planned when the request,
// the receivers' windows or the network bit rate changed.
//
// Threads: OnVideoSample, OnEncodedSample and WriteVideoSample on the capture thread;
// ThreadProcEx on the processor thread; everything else on the device's thread.
// The capture thread only hands pictures over (raw and camera-coded alike): it never
// takes m_lock, so a slow conversion, preview or encoder reopen on the processor thread
// drops pictures at the hand-over (counted) instead of stalling capture.
// Locks: m_lock (recursive) guards the formats, the parameters, the node and the
// planners; the frame callback of the node and the parameter request callback run
// with it held. m_intakeLock guards what the hand-over reads: the capture format's copy
// and the limiter; it is taken after m_lock, and held only for those. The reason, the mode
// and the statistics counters are atomics. m_callbackLock only guards the frame callback
// pair that OnEncodedSample calls without m_lock. m_wndLock alone guards the receivers'
// window list: their sizes arrive on a network thread that holds the sender's locks, while
// the processor thread calls into the sender with m_lock held.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "Sonvix/WVideo/FrameRateControl.h"
#include "Sonvix/WVideo/IVideoEncDataSink.h"
#include "Sonvix/WVideo/PreProcess/VideoPreProcessBase.h"
#include "Sonvix/WVideo/VideoEncoderThread.h"
#include "Sonvix/WVideo/VideoParamScale.h"
#include "Sonvix/WVideo/WFlexVideoFrame.h"
#include "base/WLock.h"
#include "base/WThread.h"

namespace WVideo {

constexpr uint32_t kMaxVideoWnds = 9;

// The windows receivers show the stream in.
struct VideoWndList {
  VideoWndInfo wnd[kMaxVideoWnds];
  uint32_t nCount;
};

// (user, encoder input format, current encoder parameters, out: what the source now gives).
using VideoParamRequestCallback = void (*)(void* user, const BITMAPINFOHEADER* format,
                                           const Video_Encoder_Param* param, VideoCaptureInfo* out);

class CVideoProcessor : public WBASELIB::WThread, public CVideoDataCallbackDev {
 public:
  static constexpr uint32_t kRawFrameBytes = 786432;
  static constexpr uint32_t kCaptureReportMs = 5000;

  // Encode modes and adjust reasons.
  enum { kModeNone = 0, kModeAvc = 1, kModeSvc = 2 };
  enum { kReasonNone = 0, kReasonParam = 1, kReasonWindows = 2, kReasonProbe = 3, kReasonDropLayer = 4 };

  CVideoProcessor(uint32_t streamId, IVideoEncDataSink* sink);
  ~CVideoProcessor() override;

  bool StartProcessor();
  void StopProcessor();

  HRESULT OnVideoSample(VideoSampleInfo* sample) override;
  HRESULT OnEncodedSample(VideoSampleInfo* sample, void* extra) override;
  void WriteVideoSample(VideoSampleInfo* sample);
  bool SetParam(VideoCaptureInfo info);

  void SetFrameCallback(ProcessedFrameCallback callback, void* user);
  void SetParamRequestCallback(VideoParamRequestCallback callback, void* user);
  void SetRenderHwnd(void* window);
  void SetRenderDisplayMode(int32_t mode);
  void SetSegmentBgSource(const char* source);
  void ReleaseSurfacetexture();
  int32_t GetProcessorState();
  int32_t SetText(const wchar_t* text);
  int32_t SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y);
  int32_t SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y);
  void EnableEncode(bool enable);
  int32_t ForceKeyFrame();

  // Encoder parameter control.
  void SetSvcMode(bool svc);
  void AnnounceBitrateRange();
  bool SetV0NetBitRate(uint32_t bitrate);
  bool SetV1NetBitrate(uint32_t probeKbps, int32_t times);
  void AdjustSpatialLayer();
  void AdjustVideoParamByWndSize(const VideoWndList& list);
  VideoWndList WindowList();
  void CheckToAdjustAvcEnc();
  void CheckToAdjustSvcEnc();
  int32_t SetEncoderParam(const BITMAPINFOHEADER& format, const Video_Encoder_Param& param, uint32_t maxBitrate,
                          bool limited);
  // A list of more than 9 windows keeps its first 9.
  static void InitWndList(VideoWndList* list, const VideoWndInfo* entries, uint32_t count);

  void StartStatistic();
  void StopStatistic();
  HRESULT GetStatistic(int32_t* inputFps, int32_t* processMs, int32_t* encodeMs, int32_t* processMaxMs,
                       int32_t* encodeMaxMs, int32_t* kbps);
  void GetStatistic2(int32_t* frameRate, int32_t* bitRate, int32_t* width, int32_t* height, int32_t* spatialLayers,
                     int32_t* temporalLayers, int32_t* codecId);

  // For tests and tools: the state the operations above leave behind.
  int32_t GetAdjustReason() const { return m_adjustReason.load(); }
  int32_t GetEncodeMode() const { return m_encodeMode.load(); }
  Video_Encoder_Param GetCurrentEncoderParam();
  Video_Param GetRequestedParam();
  BITMAPINFOHEADER GetEncoderInputFormat();
  bool HasNode();
  uint32_t GetWrittenFrames() const { return m_writtenFrames.load(); }
  // Since the start: pictures the hand-over took (queued or dropped), and those it dropped
  // because the pool was full.
  uint32_t GetHandedOverFrames() const { return m_handedOver.load(); }
  uint32_t GetDroppedFrames() const { return m_droppedFrames.load(); }
  uint32_t GetQueuedFrames() { return m_pool.GetDataCount(); }
  CVideoEncoderThread& EncoderThread() { return m_encThread; }

 protected:
  int ThreadProcEx() override;

 private:
  void RequestSourceParam();
  // Under m_lock: the hand-over sees m_capFormat from now on.
  void PublishCaptureFormat();
  void WriteCodedSample(VideoSampleInfo* sample);
  void ProcessRawData(VideoSampleInfo* sample);
  std::shared_ptr<CVideoPreProcessBase> CreateNode(uint32_t type, uint32_t streamId);
  BITMAPINFOHEADER ApplyNodeParam(const VideoCaptureInfo& info);
  void ReportCaptureStatistics();
  void Count() {
    m_writtenFrames.fetch_add(1);
    m_handedOver.fetch_add(1);
  }

  WBASELIB::WLock m_lock;
  CVideoEncoderThread m_encThread;
  VideoFramePool m_pool{kVideoFramePoolCount, kRawFrameBytes};
  BITMAPINFOHEADER m_capFormat{};
  BITMAPINFOHEADER m_procFormat{};
  BITMAPINFOHEADER m_encFormat{};
  Video_Param m_reqParam;
  Video_Encoder_Param m_curEncParam;
  WBASELIB::WLock m_intakeLock;
  BITMAPINFOHEADER m_intakeFormat{};  // guarded by m_intakeLock
  CFrameRateControl m_capLimiter;      // guarded by m_intakeLock
  std::atomic<bool> m_sourceParamWanted{false};
  std::atomic<uint32_t> m_droppedFrames{0};
  std::atomic<uint32_t> m_handedOver{0};
  std::atomic<bool> m_dropping{false};
  WBASELIB::WLock m_wndLock;
  VideoWndList m_wndList{};  // guarded by m_wndLock
  uint64_t m_lastNetBitrate = 0;
  std::atomic<int32_t> m_encodeMode{kModeNone};
  std::atomic<int32_t> m_adjustReason{kReasonNone};
  const uint32_t m_streamId;
  std::atomic<uint32_t> m_writtenFrames{0};
  uint32_t m_capReportStart = 0;  // processor thread only
  bool m_capReportStarted = false;
  IVideoEncDataSink* const m_sink;
  std::shared_ptr<CVideoPreProcessBase> m_node;
  uint32_t m_nodeType;
  VideoParamRequestCallback m_paramRequest = nullptr;
  void* m_paramRequestUser = nullptr;
  VideoParamScale m_scale;
  uint32_t m_lastCodedWidth = 0;
  uint32_t m_lastCodedHeight = 0;
  WBASELIB::WLock m_callbackLock;
  ProcessedFrameCallback m_frameCallback = nullptr;
  void* m_frameCallbackUser = nullptr;
  std::atomic<bool> m_statOn{false};
  std::atomic<uint32_t> m_statStart{0};
  std::atomic<uint32_t> m_inputFrames{0};
  std::atomic<uint32_t> m_processMsSum{0};
  std::atomic<uint32_t> m_processMsMax{0};
  std::atomic<uint32_t> m_processCount{0};
  std::string m_bgSource;
};

}  // namespace WVideo
