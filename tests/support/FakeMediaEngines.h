#pragma once
// Stand-ins for the audio engine, the video engine with its A/V environment and the
// screen-sharing host and viewer, as the Multi-AV module uses them, until those engines
// exist. Each answers its interface ids, keeps the contract the module relies on,
// records every call as text ("WriteSourceData(7,12)") and keeps what was written per
// id. The encoder sources replay frames the test gives them, on the test's thread
// (standing in for the encoder thread).
//
// The objects are owned by the test; AddRef and Release only count (RefCount()), so a
// test can check that every reference taken was given back.
//
// Threads: any thread may call; m_mutex guards the records. Sinks are called without it.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "tests/support/AudioDeviceStubs.h"
#include "tests/support/VideoDeviceStubs.h"
#include "tests/support/RenderManagerDefaults.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// Per-source state the audio device and the render managers share.
struct FakeRenderTarget {
  uint32_t streamId = 0;
  IPlaySyncTime* clock = nullptr;
  IReversedDataCb* reversed = nullptr;
  ICommonDataSink* commonSink = nullptr;
  bool cartonStats = false;
  uint32_t rttInterval = 0;
  uint32_t rect[4] = {0, 0, 0, 0};
  int32_t temporalSvc = 0;
};

// What every fake keeps: the reference count and the call record.
class FakeEngineRecord {
 public:
  int32_t RefCount() const { return m_refs.load(); }
  std::vector<std::string> Calls();
  bool Called(const std::string& call);
  // Bytes written per id, in order.
  std::vector<Bytes> WrittenTo(uint32_t id);

 protected:
  uint32_t AddRefCount() { return uint32_t(++m_refs); }
  uint32_t ReleaseCount() { return uint32_t(--m_refs); }
  void Note(const std::string& call);
  void NoteWrite(const std::string& call, uint32_t id, const uint8_t* data, uint32_t length);
  HRESULT Answer(REFIID iid, void** out, const std::vector<std::pair<const IID*, void*>>& interfaces);
  // Records the call, then sets one member of a per-id target under the lock.
  template <typename T>
  HRESULT SetTarget(const std::string& call, std::map<uint32_t, FakeRenderTarget>& targets, uint32_t id,
                    T FakeRenderTarget::*member, T value) {
    Note(call);
    std::lock_guard<std::mutex> hold(m_mutex);
    targets[id].*member = value;
    return S_OK;
  }

  std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::map<uint32_t, std::vector<Bytes>> m_written;

 private:
  std::atomic<int32_t> m_refs{0};
};

// What the fakes answer to the meeting core's device operations, which the media
// processor never calls (E_NOTIMPL).
constexpr HRESULT kNotCalled = HRESULT(0x80004001u);

#define FAKE_ENGINE_REFCOUNT()                                   \
  uint32_t AddRef() override { return AddRefCount(); }           \
  uint32_t Release() override { return ReleaseCount(); }

class FakeAudioDevice final : public IAudioDevice, public FakeEngineRecord {
 public:
  explicit FakeAudioDevice(uint32_t captureStreamId = 100) : m_captureStreamId(captureStreamId) {}
  // A playback source known by its render id.
  void AddSource(uint32_t renderId, uint32_t streamId);
  FakeRenderTarget Source(uint32_t renderId);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  uint32_t GetStreamId() override { return m_captureStreamId; }
  uint32_t GetSourceStreamId(uint32_t renderId) override;
  HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) override;
  HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) override;
  HRESULT SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) override;
  HRESULT StopSourceStatistic(uint32_t sourceId) override;
  HRESULT StopStatistic() override;
  HRESULT StartSourceTrace(uint32_t sourceId) override;
  HRESULT StopSourceTrace(uint32_t sourceId) override;
  HRESULT GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* mds) override;
  HRESULT SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) override;
  HRESULT ClearSourceReportInterval(uint32_t sourceId) override;
  // The meeting core's device operations: the media processor never calls them.
  int32_t GetCapDevicesCount() override { return 0; }
  HRESULT GetCapDeviceInfo(int32_t, void*, uint32_t) override { return kNotCalled; }
  int32_t GetPlayDevicesCount() override { return 0; }
  HRESULT GetPlayDeviceInfo(int32_t, void*, uint32_t) override { return kNotCalled; }
  HRESULT StartCapture(int32_t) override { return kNotCalled; }
  HRESULT StopCapture() override { return kNotCalled; }
  HRESULT StartPlay(int32_t) override { return kNotCalled; }
  HRESULT StopPlay() override { return kNotCalled; }
  HRESULT SetParam(uint32_t, const void*, uint32_t) override { return kNotCalled; }
  uint32_t AddSource(int32_t, const void*) override { return 0; }
  HRESULT RemoveSource(uint32_t) override { return kNotCalled; }
  HRESULT GetSourceEnergy(uint32_t, int32_t*, int32_t*, int32_t*) override { return kNotCalled; }
  HRESULT SetCapVolume(int32_t) override { return kNotCalled; }
  HRESULT SetPlayVolume(int32_t) override { return kNotCalled; }
  HRESULT SetCapMute(bool) override { return kNotCalled; }
  HRESULT SetPlayMute(bool) override { return kNotCalled; }
  HRESULT SetCapInputType(int32_t) override { return kNotCalled; }
  HRESULT SetPlaySoftMute(bool) override { return kNotCalled; }
  HRESULT SetAudioEngine(int32_t) override { return kNotCalled; }
  HRESULT StopAudioDevice() override { return kNotCalled; }
  HRESULT GetEngineStatistic2(int32_t*, int32_t*, int32_t*) override { return kNotCalled; }
  HRESULT GetPlayDataFormat(WAVEFORMATEX*) override { return kNotCalled; }
  HRESULT AddMixDataSink(IAudioDataSink*, uint64_t) override { return kNotCalled; }
  HRESULT RemoveMixDataSink(IAudioDataSink*) override { return kNotCalled; }
  FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS(kNotCalled)

 private:
  uint32_t m_captureStreamId;
  std::map<uint32_t, FakeRenderTarget> m_sources;  // guarded by m_mutex
};

// An encoded audio frame as the audio engine writes it: the full 6-byte header (codec,
// the fixed bit 4, timestamp = number x duration, duration code, no extension), then
// the frame number as u32 little-endian and the payload.
Bytes MakeAudioFrame(uint32_t number, uint8_t codec, uint8_t durationCode, const Bytes& payload);

class FakeAudioEncSource final : public wmultiavmp::IAudioEncSource, public FakeEngineRecord {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  HRESULT AddDataSink(wmultiavmp::IAudioDataSink* sink, uint64_t context) override;
  HRESULT RemoveDataSink(wmultiavmp::IAudioDataSink* sink) override;
  HRESULT SetParam(uint32_t id, const void* value, uint32_t length) override;
  HRESULT GetParam(uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT SetSourceType(uint32_t) override { return S_OK; }

  // Hands each frame to every sink, in order.
  void Replay(const std::vector<Bytes>& frames);
  uint32_t TargetBitrate();
  size_t SinkCount();

 private:
  std::map<wmultiavmp::IAudioDataSink*, uint64_t> m_sinks;  // guarded by m_mutex
  uint32_t m_targetBitrate = 0;
};

class FakeVideoDevice final : public IVideoDevice, public FakeEngineRecord {
 public:
  explicit FakeVideoDevice(uint32_t captureStreamId = 200) : m_captureStreamId(captureStreamId) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  uint32_t GetStreamId() override { return m_captureStreamId; }
  FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS(kNotCalled)
  void GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height, int32_t* spatialLayers,
                  int32_t* temporalLayers, int32_t* codec) override;
  HRESULT StopStatistic() override;
  // The meeting core's camera operations: the media processor never calls them.
  int32_t GetCapDevicesCount() override { return 0; }
  HRESULT GetCapDeviceInfo(int32_t, wchar_t*, uint32_t) override { return kNotCalled; }
  int32_t GetCurCapDeviceInfo(VideoCapDevInfo*, int32_t) override { return 0; }
  HRESULT NotifyCapDeviceChange() override { return kNotCalled; }
  HRESULT StartCapture(const Video_Param*) override { return kNotCalled; }
  HRESULT StopCapture() override { return kNotCalled; }
  HRESULT SetParam(const Video_Param*) override { return kNotCalled; }
  HRESULT GetParam(Video_Param*) override { return kNotCalled; }
  int32_t GetVideoInputCount() override { return 0; }
  HRESULT GetVideoInputInfo(int32_t, wchar_t*, uint32_t, int32_t*) override { return kNotCalled; }
  HRESULT Enable(bool) override { return kNotCalled; }

  // What GetStatistic2 answers: frame rate, bitrate, width, height, spatial and temporal
  // layers, codec.
  int32_t encInfo[7] = {25, 1000000, 1280, 720, 1, 1, 1};

 private:
  uint32_t m_captureStreamId;
};

// One layer of a frame to replay.
struct FakeVideoLayer {
  Bytes data;
  uint16_t width = 1280;
  uint16_t height = 720;
  int8_t spatialLayer = 0;
  int8_t temporalLayer = 0;
  bool key = false;
};

class FakeVideoEncSource final : public wmultiavmp::IVideoEncSource, public FakeEngineRecord {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  HRESULT EnableEncDataOutput(bool) override { return kNotCalled; }
  HRESULT AddEncDataSink(wmultiavmp::IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) override;
  HRESULT RemoveEncDataSink(wmultiavmp::IVideoEncDataSink* sink) override;
  HRESULT SetV0NetBitRate(uint32_t bitrate) override;
  HRESULT SetV1NetBitrate(uint32_t bitrate, uint32_t second) override;
  HRESULT ForceEncodeVideoKeyFrame() override;
  HRESULT AdjustSpatialLayer() override;
  HRESULT AdjustVideoParamByWndSize(const WndSize* sizes, uint32_t count) override;

  // The parameters reported with OnEncParamChanged.
  VideoEncLayerParam params;
  // Answered for the video device's interface when set: a camera is both.
  IVideoDevice* device = nullptr;
  // Annex-B frames (start codes included), one layer each; a frame starting with an
  // IDR or SPS unit is marked key.
  void ReplayAnnexB(const std::vector<Bytes>& frames, uint8_t codec = 1, uint32_t frameMs = 40);
  // Frames of several layers each (the layered encoder).
  // The first frame is captured at startMs.
  void ReplayLayered(const std::vector<std::vector<FakeVideoLayer>>& frames, uint8_t codec = 1,
                     uint32_t frameMs = 40, uint32_t startMs = 0);
  size_t SinkCount();
  int32_t LastSvcMode();

 private:
  void Deliver(const VideoEncodedFrame& frame);
  std::vector<wmultiavmp::IVideoEncDataSink*> m_sinks;  // guarded by m_mutex
  int32_t m_svcMode = 0;
};

// A render manager of video (answers its interface id) or of screen sharing (answers
// the VNC render manager's id and, when asked to, IInnerVncViewRM).
class FakeRenderManager final : public RenderManagerDefaults<wmultiavmp::IVncRenderManager>,
                                public wmultiavmp::IInnerVncViewRM,
                                public FakeEngineRecord {
 public:
  enum Kind { kVideo, kVnc };
  explicit FakeRenderManager(Kind kind, bool answersInner = true) : m_kind(kind), m_answersInner(answersInner) {}
  // The object as an application hands it over.
  IUnknown* Unknown() { return static_cast<wmultiavmp::IVncRenderManager*>(this); }
  void AddTarget(uint32_t renderId, uint32_t streamId);
  FakeRenderTarget Target(uint32_t renderId);
  void SetWndRect(uint32_t renderId, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
  // Reports a render event (or viewer data) through the target's common data sink.
  int32_t FireRenderEvent(uint32_t renderId, uint32_t event, int32_t flag);
  int32_t FireCommonData(uint32_t renderId, const Bytes& data);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  uint32_t GetRenderStreamId(uint32_t renderId) override;
  HRESULT WriteData(uint32_t renderId, const uint8_t* data, uint32_t length, const BITMAPINFOHEADER* format) override;
  HRESULT SetSyncTime(uint32_t renderId, IPlaySyncTime* clock) override;
  HRESULT SetReversedDataCallback(uint32_t renderId, IReversedDataCb* callback) override;
  HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink* sink) override;
  HRESULT RemoveCommonDataSink(uint32_t renderId) override;
  HRESULT GetRenderWinPos(uint32_t renderId, VideoRenderRect* rect) override;
  HRESULT SetTemporalSvc(uint32_t renderId, int32_t flag) override;
  HRESULT StopStatistic(uint32_t renderId) override;
  HRESULT StartStuckStatistic(uint32_t renderId) override;
  HRESULT StopStuckStatistic(uint32_t renderId) override;
  HRESULT GetStuckStatistic(uint32_t renderId, const char* streamName, IJwpMds* mds) override;
  HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t sequence) override;
  HRESULT StopFrameRateReport(uint32_t renderId) override;
  HRESULT NotifySessionEvent(uint32_t renderId, uint32_t eventCode) override;
  // Windows are the user interface's: the media processor never adds a render.
  HRESULT AddRender2(void*, const WBASE_NOTIFY*, uint32_t*, void*) override { return kNotCalled; }
  HRESULT RemoveRender(uint32_t) override { return kNotCalled; }

 private:
  // Runs f on the target of a known render id under the lock; E_FAIL for an unknown one.
  template <class F>
  HRESULT OnTarget(uint32_t renderId, F f);

  Kind m_kind;
  bool m_answersInner;
  std::map<uint32_t, FakeRenderTarget> m_targets;  // guarded by m_mutex
};

class FakeAVEnv final : public wmultiavmp::IAVEnv, public FakeEngineRecord {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  HRESULT RegisterListener(IJwpMds* mds) override;
  bool GetHardwareInfo(wmultiavmp::AVHardwareInfo* info) override;
  void SetForbidRender(bool) override {}
  bool CreateObject(REFIID, void** out) override;
  IJwpMds* Mds();
  // The GPU text GetHardwareInfo answers (a machine without one answers "").
  void SetGpu(const std::string& gpu);

 private:
  IJwpMds* m_mds = nullptr;  // guarded by m_mutex
  std::string m_gpu = "Test GPU";  // guarded by m_mutex
};

// The screen-sharing host as a sender's source: it writes what the test shares through
// every sender added, and records the session events it is told.
class FakeVncSource final : public wmultiavmp::IAvmpVncSource, public FakeEngineRecord {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  FAKE_ENGINE_REFCOUNT()
  HRESULT AddSender(wmultiavmp::IAvmpVncSender* sender) override;
  HRESULT RemoveSender(wmultiavmp::IAvmpVncSender* sender) override;
  HRESULT Notify(uint32_t code, const uint8_t* data, uint32_t length) override;

  // Writes the bytes through every sender; the results in sender order.
  std::vector<HRESULT> Share(const Bytes& data);
  size_t SenderCount();

 private:
  std::vector<wmultiavmp::IAvmpVncSender*> m_senders;  // guarded by m_mutex
};

}  // namespace testsupport
