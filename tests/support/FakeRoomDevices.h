#pragma once
// Fakes of the room's local devices and file manager: an audio device with set
// microphones and speakers, a video device with set cameras (which also answers
// IVideoRenderManager as the camera's preview) and a file manager that counts its
// logouts. Names are "<prefix> <index>" ("Microphone", "Speaker", "Camera", "Input")
// unless the test names the devices; camera ids are their positions unless set.
//
// Each answers its interface ids and counts references: a test's own object is never
// deleted by them; one made by the component kit (FakeComponents.h) deletes itself at
// the last release. Every call goes into a ComponentTrace when one is set, and results
// come from SetResult ("StartCapture" -> code). The audio device's energies come from
// scripts, from any thread (the energy sampler's).
//
// Threads: main thread, like the core that calls them; the energy queries, the scripts
// and the trace from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "tests/support/RenderEvents.h"
#include "tests/support/RenderManagerDefaults.h"
#include "clientcommon/meetingcore/DevPriorList.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "gantrel/framework/frameunknown.h"
#include "tests/support/AudioDeviceStubs.h"
#include "tests/support/VideoDeviceStubs.h"
#include "tests/support/FileManagerStubs.h"

namespace testsupport {

// One ordered record of the fakes' calls: "<Tag>.<Operation>(<arguments>)" and the
// calling thread.
class ComponentTrace {
 public:
  void Add(const std::string& call);
  std::vector<std::string> Calls() const;
  std::vector<std::thread::id> Threads() const;
  // The calls that start with `prefix`, in order.
  std::vector<std::string> CallsOf(const std::string& prefix) const;
  void Clear();

 private:
  mutable std::mutex m_lock;
  std::vector<std::string> m_calls;
  std::vector<std::thread::id> m_threads;
};

// Reference counting, interface answers, scripted results and tracing shared by the
// component fakes.
class FakeComponentBase : public FRAMEWORKSDK::INonDelegatingUnknown {
 public:
  explicit FakeComponentBase(std::string tag) : m_tag(std::move(tag)) {}
  uint32_t NonDelegatingAddRef() override { return ++m_refs; }
  uint32_t NonDelegatingRelease() override;
  uint32_t RefCount() const { return m_refs.load(); }
  // Made by the kit: deleted at the last release.
  void SetOwnedByReferences() { m_owned = true; }
  // Null: calls are no longer traced (the kit's trace goes before what others still hold).
  void SetTrace(ComponentTrace* trace) { m_trace.store(trace); }
  const std::string& Tag() const { return m_tag; }
  // The code an operation answers (default 0).
  void SetResult(const std::string& operation, HRESULT code);

 protected:
  HRESULT Note(const std::string& operation, const std::string& arguments = "");
  HRESULT ResultOf(const std::string& operation);

 private:
  std::string m_tag;
  std::atomic<uint32_t> m_refs{0};
  bool m_owned = false;
  std::atomic<ComponentTrace*> m_trace{nullptr};
  std::mutex m_resultLock;
  std::map<std::string, HRESULT> m_results;
};

#define FAKE_COMPONENT_IUNKNOWN()                                                                      \
  HRESULT QueryInterface(REFIID iid, void** out) override { return NonDelegatingQueryInterface(iid, out); } \
  uint32_t AddRef() override { return NonDelegatingAddRef(); }                                         \
  uint32_t Release() override { return NonDelegatingRelease(); }

// The render manager's per-render operations that the media processor calls, traced.
#define FAKE_RENDER_MANAGER_STREAM_OPERATIONS()                                                                 \
  uint32_t GetRenderStreamId(uint32_t renderId) override { return renderId; }                                    \
  HRESULT SetSyncTime(uint32_t renderId, IPlaySyncTime*) override { return Note("SetSyncTime", std::to_string(renderId)); } \
  HRESULT WriteData(uint32_t renderId, const uint8_t*, uint32_t length, const BITMAPINFOHEADER*) override {                   \
    return Note("WriteData", std::to_string(renderId) + "," + std::to_string(length));                         \
  }                                                                                                            \
  HRESULT GetRenderWinPos(uint32_t renderId, VideoRenderRect*) override {                                      \
    return Note("GetRenderWinPos", std::to_string(renderId));                                                       \
  }                                                                                                            \
  HRESULT SetCommonDataSink(uint32_t renderId, ICommonDataSink*) override {                                    \
    return Note("SetCommonDataSink", std::to_string(renderId));                                                \
  }                                                                                                            \
  HRESULT RemoveCommonDataSink(uint32_t renderId) override {                                                   \
    return Note("RemoveCommonDataSink", std::to_string(renderId));                                             \
  }                                                                                                            \
  HRESULT SetReversedDataCallback(uint32_t renderId, IReversedDataCb*) override {                              \
    return Note("SetReversedDataCallback", std::to_string(renderId));                                          \
  }                                                                                                            \
  HRESULT StopStatistic(uint32_t renderId) override { return Note("StopStatistic", std::to_string(renderId)); } \
  HRESULT StartStuckStatistic(uint32_t renderId) override {                                                    \
    return Note("StartStuckStatistic", std::to_string(renderId));                                              \
  }                                                                                                            \
  HRESULT StopStuckStatistic(uint32_t renderId) override {                                                     \
    return Note("StopStuckStatistic", std::to_string(renderId));                                               \
  }                                                                                                            \
  HRESULT GetStuckStatistic(uint32_t renderId, const char*, IJwpMds*) override {                               \
    return Note("GetStuckStatistic", std::to_string(renderId));                                                \
  }                                                                                                            \
  HRESULT StartFrameRateReport(uint32_t renderId, uint32_t intervalMs, uint32_t) override {                    \
    return Note("StartFrameRateReport", std::to_string(renderId) + "," + std::to_string(intervalMs));          \
  }                                                                                                            \
  HRESULT StopFrameRateReport(uint32_t renderId) override {                                                    \
    return Note("StopFrameRateReport", std::to_string(renderId));                                              \
  }                                                                                                            \
  HRESULT SetTemporalSvc(uint32_t renderId, int32_t flag) override {                                           \
    return Note("SetTemporalSvc", std::to_string(renderId) + "," + std::to_string(flag));                      \
  }

class FakeAudioDevice final : public IAudioDevice, public FakeComponentBase {
 public:
  explicit FakeAudioDevice(int32_t captureCount = 1, int32_t playCount = 1)
      : FakeComponentBase("AudioDevice"), m_captureCount(captureCount), m_playCount(playCount) {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int32_t GetCapDevicesCount() override {
    std::lock_guard<std::mutex> hold(m_nameLock);
    return m_captureCount;
  }
  HRESULT GetCapDeviceInfo(int32_t index, void* buffer, uint32_t bytes) override;
  int32_t GetPlayDevicesCount() override {
    std::lock_guard<std::mutex> hold(m_nameLock);
    return m_playCount;
  }
  HRESULT GetPlayDeviceInfo(int32_t index, void* buffer, uint32_t bytes) override;
  HRESULT StartCapture(int32_t index) override { return Note("StartCapture", std::to_string(index)); }
  HRESULT StopCapture() override { return Note("StopCapture"); }
  HRESULT StartPlay(int32_t index) override { return Note("StartPlay", std::to_string(index)); }
  HRESULT StopPlay() override { return Note("StopPlay"); }
  // Traced as "SetParam(id,value,size)", the value read as the size says.
  HRESULT SetParam(uint32_t id, const void* value, uint32_t size) override;
  uint32_t AddSource(int32_t kind, const void* description) override;
  HRESULT RemoveSource(uint32_t sourceId) override { return Note("RemoveSource", std::to_string(sourceId)); }
  HRESULT GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  // The volumes and mutes set are what the getters answer (untraced); capture volume
  // reads may be scripted with SetDeviceCapVolume.
  HRESULT SetCapVolume(int32_t volume) override {
    m_capVolume = volume;
    return Note("SetCapVolume", std::to_string(volume));
  }
  HRESULT SetPlayVolume(int32_t volume) override {
    m_playVolume = volume;
    return Note("SetPlayVolume", std::to_string(volume));
  }
  HRESULT SetCapMute(bool mute) override {
    m_capMute = mute;
    return Note("SetCapMute", std::to_string(int(mute)));
  }
  HRESULT SetPlayMute(bool mute) override {
    m_playMute = mute;
    return Note("SetPlayMute", std::to_string(int(mute)));
  }
  HRESULT GetCapMute(bool* mute) override { return mute ? (*mute = m_capMute.load(), S_OK) : E_POINTER; }
  HRESULT GetPlayMute(bool* mute) override { return mute ? (*mute = m_playMute.load(), S_OK) : E_POINTER; }
  HRESULT GetCapVolume(uint32_t* volume, uint32_t*, uint32_t*) override {
    return volume ? (*volume = uint32_t(m_capVolume.load()), S_OK) : E_POINTER;
  }
  HRESULT GetPlayVolume(uint32_t* volume, uint32_t*, uint32_t*) override {
    return volume ? (*volume = uint32_t(m_playVolume.load()), S_OK) : E_POINTER;
  }
  // What the device's own volume reads give from now on (as a user turning a knob).
  void SetDeviceCapVolume(int32_t volume) { m_capVolume = volume; }
  void SetDevicePlayVolume(int32_t volume) { m_playVolume = volume; }
  HRESULT NotifyAudioDeviceChange() override { return Note("NotifyAudioDeviceChange"); }
  HRESULT StartDelayDetect(const char* file, uint32_t size) override {
    return Note("StartDelayDetect", std::string(file ? file : "") + "," + std::to_string(size));
  }
  HRESULT StopDelayDetect() override { return Note("StopDelayDetect"); }
  // The callback is kept for the test to play the device's reports through.
  HRESULT SetAuidoDeviceCallback(IAudioDeviceCallback* callback) override {
    m_callback = callback;
    return Note("SetAuidoDeviceCallback", callback ? "callback" : "0");
  }
  IAudioDeviceCallback* Callback() const { return m_callback.load(); }
  // 16 kHz mono 16-bit PCM.
  HRESULT GetCapDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddRawCapDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveRawCapDataSink(IAudioDataSink* sink) override;
  // Hands one block to every raw capture sink (any thread); the number reached.
  size_t DeliverRawCapture(const uint8_t* data, uint32_t length);
  HRESULT SetCapInputType(int32_t type) override { return Note("SetCapInputType", std::to_string(type)); }
  HRESULT SetPlaySoftMute(bool mute) override {
    softMute = mute;
    ++softMuteCalls;
    return Note("SetPlaySoftMute", std::to_string(int(mute)));
  }
  HRESULT GetPlaySoftMute(bool* mute) override { return mute ? (*mute = softMute, S_OK) : E_POINTER; }
  HRESULT SetAudioEngine(int32_t engine) override { return Note("SetAudioEngine", std::to_string(engine)); }
  HRESULT StopAudioDevice() override { return Note("StopAudioDevice"); }
  HRESULT GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  HRESULT GetPlayDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddMixDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveMixDataSink(IAudioDataSink* sink) override;
  // The media processor's stream operations, traced.
  uint32_t GetStreamId() override { return 100; }
  uint32_t GetSourceStreamId(uint32_t renderId) override { return renderId; }
  HRESULT SetSyncTime(uint32_t sourceId, IPlaySyncTime*) override { return Note("SetSyncTime", std::to_string(sourceId)); }
  HRESULT WriteSourceData(uint32_t sourceId, const uint8_t*, uint32_t length) override {
    return Note("WriteSourceData", std::to_string(sourceId) + "," + std::to_string(length));
  }
  HRESULT SetReversedDataCallback(uint32_t sourceId, IReversedDataCb*) override {
    return Note("SetReversedDataCallback", std::to_string(sourceId));
  }
  HRESULT StopStatistic() override { return Note("StopStatistic"); }
  HRESULT StopSourceStatistic(uint32_t sourceId) override { return Note("StopSourceStatistic", std::to_string(sourceId)); }
  HRESULT StartSourceTrace(uint32_t sourceId) override { return Note("StartSourceTrace", std::to_string(sourceId)); }
  HRESULT StopSourceTrace(uint32_t sourceId) override { return Note("StopSourceTrace", std::to_string(sourceId)); }
  HRESULT GetSourceTrace(uint32_t sourceId, const char*, IJwpMds*) override {
    return Note("GetSourceTrace", std::to_string(sourceId));
  }
  HRESULT SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t) override {
    return Note("SetSourceReportInterval", std::to_string(sourceId) + "," + std::to_string(intervalMs));
  }
  HRESULT ClearSourceReportInterval(uint32_t sourceId) override {
    return Note("ClearSourceReportInterval", std::to_string(sourceId));
  }
  FAKE_AUDIO_DEVICE_UNUSED_OPERATIONS_BUT_CONTROLS_AND_MEETING_SINKS(HRESULT(0x80004001u))
  // The meeting recorder's sinks: kept, and played by PlayChunk, SystemChunk and
  // CaptureChunk.
  HRESULT AddPlayDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemovePlayDataSink(IAudioDataSink* sink) override;
  HRESULT AddSysPlayDataSink(IAudioDataSink* sink) override;
  HRESULT RemoveSysPlayDataSink(IAudioDataSink* sink) override;
  HRESULT GetSysPlayDataFormat(WAVEFORMATEX* format) override;
  HRESULT AddProcessedCapDataSink(IAudioDataSink* sink, uint64_t value) override;
  HRESULT RemoveProcessedCapDataSink(IAudioDataSink* sink) override;
  // Hands one chunk to every sink of that kind, under its lock (any thread); how many
  // sinks were reached. The system sound's sinks are given the value 0.
  size_t PlayChunk(const uint8_t* data, uint32_t length);
  size_t SystemChunk(const uint8_t* data, uint32_t length);
  size_t CaptureChunk(const uint8_t* data, uint32_t length);
  // How many sinks of each kind are registered: played, system, processed capture.
  size_t MeetingSinkCount();

  bool softMute = false;
  int softMuteCalls = 0;

  // Devices named in order; the count becomes the number of names.
  void SetMicrophones(const std::vector<std::wstring>& names) {
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_captureNames = names;
    m_captureCount = int32_t(names.size());
  }
  void SetSpeakers(const std::vector<std::wstring>& names) {
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_playNames = names;
    m_playCount = int32_t(names.size());
  }
  void SetMicrophoneCount(int32_t count) {
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_captureCount = count;
  }
  // The devices the engine uses now, which the index 255 names (-1: 255 names none).
  void SetDevicesInUse(int32_t capture, int32_t play) {
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_captureInUse = capture;
    m_playInUse = play;
  }
  // The name query of that microphone fails from now on (a device the system lists but
  // cannot describe).
  void RefuseMicrophoneName(int32_t index) {
    std::lock_guard<std::mutex> hold(m_nameLock);
    m_refusedCapture.insert(index);
  }
  // The id the next AddSource answers (then one more each time); 0 makes it fail.
  void SetNextSourceId(uint32_t id) { m_nextSourceId = id; }

  // The playback format GetPlayDataFormat answers (48 kHz stereo unless set).
  void SetPlayFormat(uint32_t rate, uint16_t channels);
  // Called once, on the asking thread, at the next GetPlayDataFormat: lets a test land
  // a call exactly there.
  void OnNextPlayFormat(std::function<void()> call) {
    std::lock_guard<std::mutex> hold(m_formatCallLock);
    m_formatCall = std::move(call);
  }
  // Plays the audio engine: hands one mix frame to every mix sink, under the sink lock
  // (any thread). The number of sinks reached.
  size_t DeliverMix(const uint8_t* data, uint32_t length, uint32_t tag);
  size_t MixSinkCount();

  // Energies answer from scripts, in order: the capture energy and each source's; past
  // the end of a script (or for a source without one) 0.
  void SetCaptureEnergies(std::vector<int32_t> energies);
  void SetSourceEnergies(uint32_t sourceId, std::vector<int32_t> energies);
  // How often the capture energy was asked for.
  uint32_t CaptureEnergyQueries();

  // For an index below count: names[index] when there is one, else "<prefix> <index>".
  static bool Name(const std::vector<std::wstring>& names, const wchar_t* prefix, int32_t index, int32_t count,
                   wchar_t* out, uint32_t chars = kDeviceNameChars);

 private:
  // Meetings read the names on their own threads while a test plugs devices in.
  std::mutex m_nameLock;
  std::vector<std::wstring> m_captureNames;  // guarded by m_nameLock, as the six below
  std::set<int32_t> m_refusedCapture;
  std::vector<std::wstring> m_playNames;
  int32_t m_captureCount;
  int32_t m_playCount;
  int32_t m_captureInUse = -1;
  int32_t m_playInUse = -1;
  uint32_t m_nextSourceId = 1;
  WAVEFORMATEX m_playFormat{};
  std::mutex m_formatCallLock;
  std::function<void()> m_formatCall;  // guarded by m_formatCallLock
  std::atomic<bool> m_capMute{false}, m_playMute{false};
  std::atomic<int32_t> m_capVolume{0}, m_playVolume{0};
  std::atomic<IAudioDeviceCallback*> m_callback{nullptr};
  std::mutex m_rawLock;  // the capture thread delivers while the main thread adds and removes
  std::vector<IAudioDataSink*> m_rawSinks;
  std::mutex m_mixLock;  // the engine's thread delivers while the main thread adds and removes
  std::vector<IAudioDataSink*> m_mixSinks;
  // The meeting recorder's sinks with their values; the play thread delivers.
  std::mutex m_meetingSinkLock;
  std::vector<std::pair<IAudioDataSink*, uint64_t>> m_playSinks;  // guarded by m_meetingSinkLock, as the two below
  std::vector<IAudioDataSink*> m_systemSinks;
  std::vector<std::pair<IAudioDataSink*, uint64_t>> m_processedSinks;
  std::mutex m_energyLock;  // the sampler's thread reads the scripts
  std::vector<int32_t> m_captureEnergies;
  uint32_t m_captureQueries = 0;
  std::map<uint32_t, std::vector<int32_t>> m_sourceEnergies;
  std::map<uint32_t, size_t> m_sourceQueries;
};

class FakeVideoDevice final : public IVideoDevice, public RenderManagerDefaults<IVideoRenderManager>,
                              public FakeComponentBase, public RenderEvents {
 public:
  explicit FakeVideoDevice(int32_t cameraCount = 1) : FakeComponentBase("VideoDevice"), m_cameraCount(cameraCount) {}
  // The kit names each one: "VideoDevice#0", ...
  explicit FakeVideoDevice(std::string tag) : FakeComponentBase(std::move(tag)), m_cameraCount(0) {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int32_t GetCapDevicesCount() override { return m_cameraCount; }
  HRESULT GetCapDeviceInfo(int32_t index, wchar_t* buffer, uint32_t chars) override {
    return FakeAudioDevice::Name(m_names, L"Camera", index, m_cameraCount, buffer, chars) ? S_OK : E_INVALIDARG;
  }
  int32_t GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t capacity) override;
  HRESULT NotifyCapDeviceChange() override { return Note("NotifyCapDeviceChange"); }
  HRESULT StartCapture(const Video_Param* param) override;
  HRESULT StopCapture() override { return Note("StopCapture"); }
  HRESULT SetParam(const Video_Param* param) override;
  HRESULT GetParam(Video_Param* param) override;
  int32_t GetVideoInputCount() override { return 1; }
  HRESULT GetVideoInputInfo(int32_t index, wchar_t* buffer, uint32_t chars, int32_t* type) override {
    if (type) *type = 0;
    return FakeAudioDevice::Name({}, L"Input", index, 1, buffer, chars) ? S_OK : E_INVALIDARG;
  }
  HRESULT Enable(bool enable) override { return Note("Enable", std::to_string(int(enable))); }
  HRESULT AddRender2(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId, void* view) override;
  HRESULT RemoveRender(uint32_t renderId) override {
    Forget(renderId);
    return Note("RemoveRender", std::to_string(renderId));
  }
  FAKE_RENDER_MANAGER_VIEW_OPERATIONS()
  uint32_t GetStreamId() override { return 200; }
  HRESULT StopStatistic() override { return Note("StopStatistic"); }
  FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS_BUT_TEXT_AND_PICTURE(HRESULT(0x80004001u))
  // Traced as "Enable2(0,/path/picture.png)"; "Enable2(1,)" for the camera again.
  HRESULT Enable2(bool enable, const char* imagePath) override {
    return Note("Enable2", std::to_string(int(enable)) + "," + (imagePath ? imagePath : "(null)"));
  }
  // Traced as "SetText3(index,text|0,colour,num,den,x,y)", the text in UTF-8.
  HRESULT SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                   int32_t y) override;
  // The local preview as the application's devices open it: as AddRender2.
  HRESULT AddRender(void* window, const WBASE_NOTIFY* notify, uint32_t* renderId) override {
    return AddRender2(window, notify, renderId, window);
  }
  HRESULT SetDisplayMode(uint32_t renderId, int32_t mode) override {
    return Note("SetDisplayMode", std::to_string(renderId) + "," + std::to_string(mode));
  }
  HRESULT SetRenderRect(uint32_t renderId, const VideoRenderRect* rect) override {
    if (!rect) return E_POINTER;
    return Note("SetRenderRect", std::to_string(renderId) + "," + std::to_string(rect->left) + "," +
                                     std::to_string(rect->top) + "," + std::to_string(rect->right) + "," +
                                     std::to_string(rect->bottom));
  }
  void GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height, int32_t* spatialLayers,
                  int32_t* temporalLayers, int32_t* codec) override;
  FAKE_RENDER_MANAGER_STREAM_OPERATIONS()

  // Cameras named in order; the count becomes the number of names. Ids are the
  // positions unless SetCameraIds gives others.
  void SetCameras(const std::vector<std::wstring>& names) {
    m_names = names;
    m_cameraCount = int32_t(names.size());
  }
  void SetCameraIds(const std::vector<int32_t>& ids) { m_ids = ids; }
  void SetCameraCount(int32_t count) { m_cameraCount = count; }
  // The parameters of the last StartCapture or SetParam.
  Video_Param LastParam() const { return m_param; }
  // The id the next AddRender2 hands out (0: the render is refused with id 0); the ids
  // after it count up from it.
  void SetNextRenderId(uint32_t id) { m_nextRender = id; }
  // What GetState answers for a render (zeros for any other).
  void SetRenderState(uint32_t renderId, const VideoRenderState& state) { m_renderStates[renderId] = state; }
  HRESULT GetState(uint32_t renderId, VideoRenderState* state) override {
    if (!state) return E_POINTER;
    auto found = m_renderStates.find(renderId);
    *state = found == m_renderStates.end() ? VideoRenderState{} : found->second;
    return S_OK;
  }

 private:
  std::vector<std::wstring> m_names;
  std::vector<int32_t> m_ids;
  int32_t m_cameraCount;
  Video_Param m_param;
  uint32_t m_nextRender = 1;
  std::map<uint32_t, VideoRenderState> m_renderStates;
};

// Counts logouts; not reference counted (the test owns it).
class FakeFileManager final : public FileManagerStubs {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(ISessionManager2*, const wchar_t*, const wchar_t*) override { return S_OK; }
  HRESULT Login(uint16_t, const char*, const char*, int32_t, uint32_t, int32_t, const char*, const wchar_t*,
                const char*, const char*, const char*, IFileListNotify*) override {
    return S_OK;
  }
  HRESULT Logout() override {
    ++logouts;
    return S_OK;
  }
  int logouts = 0;
};

}  // namespace testsupport
