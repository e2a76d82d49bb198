#pragma once
// av_device::CVideoDevice ("VideoDevice"): one local video stream. A camera source of
// the device manager's table, or the still picture while the camera is off, feeds the
// stream's video processor; its encoded pictures go out to every registered sink.
// Capture runs exactly while the stream has a sink or a local preview render.
//
// Threads: callers from the user interface, the media sessions and the meeting core;
// the processor thread runs the frame and parameter-request callbacks, the encoder
// threads the fan-out. Locks, in the order they may be taken:
//   m_lock (recursive) -> the processor's own lock -> m_sinkLock.
// m_lock guards the source, the processor and the stored parameters. The processor calls
// the frame callback, the parameter request and the fan-out with its own lock held, so
// none of those takes m_lock; m_sinkLock is never held while calling the processor.
// m_procLock is a leaf guarding only the processor pointer for the operations that do not
// take m_lock (statistics, SetV1NetBitrate, AdjustSpatialLayer).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WVideo/CamCaptureSource/DisableVideoCaptureMac.h"
#include "Sonvix/WVideo/IVideoEncDataSink.h"
#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/VideoProcessor.h"
#include "base/WLock.h"

namespace av_device {

// Events a mode 5 notify record receives: (message, code, capture device index, 0, user).
constexpr uint32_t kVideoEventCaptureStart = 4100;
constexpr uint32_t kVideoEventCaptureStop = 4101;

class CVideoDevice final : public IVideoDevice,
                           public IVideoEncSource,
                           public IVideoRenderManager,
                           public IVideoEncDataSink,
                           public FRAMEWORKSDK::CFrameUnknown {
 public:
  CVideoDevice(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~CVideoDevice() override;

  // The class table's creator: null for a null hr.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // IVideoDevice
  uint32_t GetStreamId() override { return m_nStreamId; }
  int32_t GetCapDevicesCount() override;
  HRESULT GetCapDeviceInfo(int32_t index, wchar_t* buffer, uint32_t chars) override;
  int32_t GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t capacity) override;
  HRESULT NotifyCapDeviceChange() override;
  HRESULT StartCapture(const Video_Param* param) override;
  HRESULT StopCapture() override;
  int32_t GetProcessorState() override;
  HRESULT SetUseExternalImageData() override;
  HRESULT SetParam(const Video_Param* param) override;
  HRESULT GetParam(Video_Param* param) override;
  HRESULT ShowPropertyPage(void* owner) override;
  HRESULT ShowConfigPage(void* owner) override;
  HRESULT ShowCrossbar(void* owner) override;
  int32_t GetVideoInputCount() override;
  HRESULT GetVideoInputInfo(int32_t index, wchar_t* buffer, uint32_t chars, int32_t* type) override;
  HRESULT GetVideoColor(int32_t property, int32_t* value) override;
  HRESULT SetVideoColor(int32_t property, int32_t value) override;
  HRESULT SetVideoInput(int32_t index, int32_t type, bool byIndex) override;
  HRESULT SetText(const wchar_t* text) override;
  HRESULT SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y) override;
  HRESULT SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                   int32_t y) override;
  HRESULT Enable(bool enable) override;
  HRESULT WriteVideoSample(double sampleTime, uint8_t* buffer, int32_t length) override;
  HRESULT Reserved1() override { return S_OK; }
  HRESULT Reserved2() override { return S_OK; }
  HRESULT SetEventNotify(const WBASE_NOTIFY* notify) override;
  HRESULT SetCaptureVideoFrameCallback(void* context, VideoCaptureFrameCallback callback) override;
  HRESULT SetTextEx(VideoSampleInfo* sample) override;
  HRESULT Enable2(bool enable, const char* imagePath) override;
  HRESULT StartStatistic() override;
  HRESULT StopStatistic() override;
  HRESULT GetStatistic(int32_t* inputFps, int32_t* processMs, int32_t* encodeMs, int32_t* processMaxMs,
                       int32_t* encodeMaxMs, int32_t* kbps) override;
  void GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height, int32_t* spatialLayers,
                     int32_t* temporalLayers, int32_t* codec) override;
  HRESULT ResetProcessor() override;
  HRESULT SetSegmentBgSource(const char* path) override;
  HRESULT RegisterBitrateAdjustListener(void* listener) override;
  HRESULT AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) override;

  // IVideoEncSource
  HRESULT EnableEncDataOutput(bool enable) override;
  HRESULT AdjustVideoParamByWndSize(const WndSize* sizes, uint32_t count) override;
  HRESULT SetV0NetBitRate(uint32_t bitrate) override;
  HRESULT ForceEncodeVideoKeyFrame() override;
  HRESULT RemoveEncDataSink(IVideoEncDataSink* sink) override;
  HRESULT SetV1NetBitrate(uint32_t bitrate, uint32_t second) override;
  HRESULT AdjustSpatialLayer() override;

  // The fan-out (the processor's sink).
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override;
  void OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) override;
  void OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) override;

  // IVideoRenderManager: the local preview (VideoDevicePreview.cpp). Reserved1 and
  // Reserved2 above serve both interfaces.
  uint32_t GetRenderStreamId(uint32_t) override { return 0; }
  HRESULT AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) override;
  HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) override;
  HRESULT AddRender3(void*, uint32_t*) override { return S_OK; }
  HRESULT SetSyncTime(uint32_t, IPlaySyncTime*) override { return wvideo::kRenderNotImpl; }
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
  HRESULT ReadLastFrame(uint32_t, uint8_t*, uint32_t*) override { return wvideo::kRenderNotImpl; }
  HRESULT SetRawDataCallback(uint32_t renderId, uint64_t user, wvideo::RenderRawDataCallback data,
                             wvideo::RenderWindowSizeCallback size) override;
  HRESULT SetRenderWnd(uint32_t renderId, void* window) override;
  HRESULT GetWndRect(uint32_t renderId, VideoRenderRect* rect) override;
  HRESULT PauseRender(uint32_t, bool) override { return S_OK; }
  HRESULT GetRenderWinPos(uint32_t, VideoRenderRect*) override { return S_OK; }
  HRESULT SetRenderRect(uint32_t, const VideoRenderRect*) override { return S_OK; }
  HRESULT SetCommonDataSink(uint32_t, ICommonDataSink*) override { return S_OK; }
  HRESULT RemoveCommonDataSink(uint32_t) override { return S_OK; }
  HRESULT SetReversedDataCallback(uint32_t, IReversedDataCb*) override { return S_OK; }
  HRESULT SetTemporalSvc(uint32_t, int32_t) override { return S_OK; }
  HRESULT ReadLastPicture(uint32_t renderId, uint8_t* buffer, uint32_t length, uint32_t* outLength,
                          BITMAPINFOHEADER* format) override;
  HRESULT WriteFrame(uint32_t renderId, const VideoSampleInfo* frame) override;
  HRESULT StartStatistic(uint32_t) override { return E_FAIL; }
  HRESULT StopStatistic(uint32_t) override { return E_FAIL; }
  HRESULT GetStatistic(uint32_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return E_FAIL; }
  HRESULT StartStuckStatistic(uint32_t) override { return E_FAIL; }
  HRESULT StopStuckStatistic(uint32_t) override { return E_FAIL; }
  HRESULT GetStuckStatistic(uint32_t, const char*, IJwpMds*) override { return E_FAIL; }
  HRESULT StartFrameRateReport(uint32_t, uint32_t, uint32_t) override { return E_FAIL; }
  HRESULT StopFrameRateReport(uint32_t) override { return E_FAIL; }
  HRESULT SetStateFlag(uint32_t, bool) override { return S_OK; }

  // For tests and tools.
  WBASELIB::WLock& DeviceLock() { return m_lock; }
  bool IsCapturing();
  size_t SinkCount();
  IVideoDevSource* CurrentSource();
  std::shared_ptr<WVideo::CVideoProcessor> Processor();
  wvideo::RenderProxyManager& Renders() { return m_renderProxyManager; }
  // Encoded pictures the processor handed over, forwarded or not.
  uint32_t EncodedFrames() const { return m_encodedFrames.load(); }

 private:
  // Render data types, and the stored nVideoCsp values that pick them.
  static constexpr uint32_t kFourCCText = WVideo::MakeFourCC('T', 'E', 'X', 'T');
  static constexpr uint32_t kFourCCH264 = WVideo::MakeFourCC('H', '2', '6', '4');
  static constexpr uint32_t kFourCCH265 = WVideo::MakeFourCC('H', '2', '6', '5');
  static constexpr uint32_t kFourCCI420 = WVideo::MakeFourCC('I', '4', '2', '0');
  enum { kCspText = 13, kCspH264 = 14, kCspH265 = 15 };

  HRESULT CheckDevice();
  HRESULT InternalStartCapture(Video_Param* param);
  HRESULT InternalStopCapture();
  HRESULT InternalSetParam(const Video_Param* param);
  bool SetProcessor();
  void CloseProcessor();
  HRESULT Control(int code, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0);
  void SendEvent(uint32_t code, int32_t deviceIndex);
  // Under m_lock: the sinks learn the SVC mode and the bit-rate range.
  void ArmEncoder();
  Video_Param StoredParam();
  void StoreParam(const Video_Param& param);
  // Under m_lock.
  void SetSource(IVideoDevSource* source);
  void UpdateSourceParam();

  static void OnProcessedFrame(void* user, VideoSampleInfo* sample);
  static void OnParamRequest(void* user, const BITMAPINFOHEADER* format, const Video_Encoder_Param* param,
                             VideoCaptureInfo* out);

  IAVDevManager* m_pDevManager = nullptr;  // one reference, or null
  WBASELIB::WLock m_lock;
  IVideoDevSource* m_pDevSource = nullptr;  // guarded by m_lock; not owned
  std::atomic<IVideoDevSource*> m_requestSource{nullptr};  // the same, for the parameter request
  uint32_t m_nStreamId = 0;
  WBASELIB::WLock m_sinkLock;
  std::vector<std::pair<IVideoEncDataSink*, uint64_t>> m_sinks;  // guarded by m_sinkLock
  std::atomic<bool> m_bOutputEnabled{true};
  std::mutex m_paramLock;    // a leaf: the parameter request takes it on the processor thread
  Video_Param m_videoParam;  // guarded by m_paramLock
  bool m_bSetInputPending = false;
  int32_t m_nVideoInputType = 2;
  WBASE_NOTIFY m_notify;  // guarded by m_lock
  bool m_bCaptureDataEnabled = true;
  std::string m_strDisabledImagePath;
  wvideo::RenderProxyManager m_renderProxyManager;
  std::mutex m_procLock;
  std::shared_ptr<WVideo::CVideoProcessor> m_hProcessor;  // written under m_lock and m_procLock
  // The processor whose thread may call back; read without m_lock on that thread.
  std::atomic<WVideo::CVideoProcessor*> m_liveProcessor{nullptr};
  VideoSampleInfo m_extSample{};
  WBASELIB::WLock m_frameCbLock;
  void* m_pFrameCbObj = nullptr;                  // guarded by m_frameCbLock
  VideoCaptureFrameCallback m_pfnFrameCb = nullptr;  // guarded by m_frameCbLock
  int32_t m_bSvcMode = 0;                         // guarded by m_lock
  WVideo::CDisableVideoCaptureMac m_disableSource;
  std::string m_strSegmentBgSource;  // guarded by m_lock
  void* m_pBitrateListener = nullptr;
  // A key frame asked for while m_lock was busy; the next processed picture takes it.
  std::atomic<bool> m_keyFramePending{false};
  std::atomic<uint32_t> m_encodedFrames{0};
};

}  // namespace av_device
