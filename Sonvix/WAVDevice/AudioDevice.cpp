/*
 * Carries audio between the engine and the sinks, encoder and mix groups of one device. The data
 * callbacks count bytes, mix playout and copy blocks into a pool; a worker thread takes the blocks
 * out, delivers them, encodes capture frame by frame, mixes playout with capture and writes the
 * periodic log lines. Control calls reach the engine under m_engineLock, while requested
 * directions and switches are also stored here so that a later engine initialisation can apply
 * them. Mutes, device indices and source ids are atomics because callbacks and worker read them
 * without that lock.
 */
#include "Sonvix/WAVDevice/AudioDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/GlobalDeviceManager.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/WClock.h"
#include "base/charset.h"
#include "base/log/LogJson.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/iconfigcenter.h"
#include "media_processor/audio_device/AudioLib.h"

#define ADEV_LOG(...) ::av_device::AVDeviceLog(2, "Sonvix/WAVDevice/AudioDevice", __LINE__, __VA_ARGS__)

namespace av_device {

namespace {

constexpr HRESULT kFail = HRESULT(0x80004005u);
constexpr HRESULT kNoInterface = HRESULT(0x80004002u);
constexpr HRESULT kPointer = HRESULT(0x80004003u);

// One clock serves the whole process: SetClock changes it for every device at once, and null
// brings back the system tick count.
std::atomic<CAudioDevice::MillisecondClock> g_clock{nullptr};
// Shared by every device: they only feed the periodic lines.
std::atomic<uint32_t> g_rawBytes{0};
std::atomic<uint32_t> g_processedBytes{0};
std::atomic<uint32_t> g_playBytes{0};

// Copies the four bytes instead of dereferencing, since the untyped parameter pointer need not be
// aligned for an int32_t. The caller must supply at least four readable bytes.
int32_t ReadInt(const void* value) {
  int32_t number = 0;
  std::memcpy(&number, value, sizeof number);
  return number;
}

}  // namespace

// --- Construction ---

void CAudioDevice::SetClock(MillisecondClock clock) { g_clock.store(clock); }

uint32_t CAudioDevice::Now() {
  MillisecondClock clock = g_clock.load();
  return clock ? clock() : WBASELIB::WGetTickCount();
}

// Builds the device in the order in which its parts depend on each other: engine interfaces, mix
// groups, processor, then the worker that uses them. The result is set to failure first, so an
// early return needs no further code, and only the end of the body reports success. A missing
// configuration centre or environment is logged and tolerated, which leaves the matching pointers
// null.
CAudioDevice::CAudioDevice(IUnknown* outer, IComponentFactory* factory, HRESULT* hr)
    : CFrameUnknown("AudioDevice", outer, factory) {
  *hr = kFail;
  if (factory) {
    void* config = nullptr;
    if (factory->QueryInterface(IID_IConfigCenter, &config) != S_OK || !config)
      ADEV_LOG("ERR:CAudioDevice QueryInterface IConfigCenter Component failed.\n");
    else
      m_config = static_cast<IConfigCenter*>(config);
    void* env = nullptr;
    if (factory->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &env) != S_OK || !env) {
      ADEV_LOG("ERR:CAudioDevice CreateComponent IAVEnv failed.\n");
    } else {
      auto* avEnv = static_cast<IAVEnv*>(env);
      void* manager = nullptr;
      void* engine = nullptr;
      // Once the environment exists, both of its interfaces are required: lacking either one ends
      // the construction, and avEnv is released on each way out.
      if (avEnv->QueryInterface(IID_IAVDevManager, &manager) != S_OK || !manager) {
        ADEV_LOG("QueryInterface IID_IAVDevManager Component failed.\n");
        avEnv->Release();
        return;
      }
      m_devManager = static_cast<IAVDevManager*>(manager);
      if (avEnv->QueryInterface(IID_IAudioEngine, &engine) != S_OK || !engine) {
        ADEV_LOG("QueryInterface IID_IAudioEngine Component failed.\n");
        avEnv->Release();
        return;
      }
      m_engine = static_cast<IAudioEngine*>(engine);
      m_engine->UpdateAudioDevice();
      avEnv->Release();
    }
  }
  m_streamId = CGlobalDeviceManager::NewStreamId();
  m_streamId2 = CGlobalDeviceManager::NewStreamId();
  ADEV_LOG("INF:CAudioDevice local stmid[%d].\n", m_streamId);

  // The groups, the processor and the engine are all given this one format, 48000 samples per
  // second on one channel. With 16-bit samples, 10 ms are 480 samples or 960 bytes.
  audio_filter::MakePcmFormat(&m_format, 48000, 1);
  m_accumulation.assign(kAccumulationBytes, 0);

  m_playerGroup = new (std::nothrow) audio_filter::CAudioGroup();
  // The player group is required, whereas the processed group below is optional: later code tests
  // m_processedGroup for null and then encodes the capture without any content mixed in.
  if (!m_playerGroup || !m_playerGroup->Create(m_format)) {
    ADEV_LOG("ERR:m_pPlayerMixGroup start stmid[%d].\n", m_streamId);
    delete m_playerGroup;
    m_playerGroup = nullptr;
    return;
  }
  m_processedGroup = new (std::nothrow) audio_filter::CAudioGroup();
  if (m_processedGroup && m_processedGroup->Create(m_format)) {
    m_localCapSrcId = m_processedGroup->AddSource(audio_filter::AUDIO_SOURCE_RAW, &m_format, 0);
  } else {
    ADEV_LOG("m_pProcessedMixGroup start stmid[%d]", m_streamId);
    delete m_processedGroup;
    m_processedGroup = nullptr;
  }

  AudioProcesserParam param;
  param.codecId = 0;
  param.inputFormat = m_format;
  m_processer = WAudio_Processer_Create(true, &param, m_config, m_streamId);
  if (!m_processer) {
    ADEV_LOG("WAudio_Processer_Create Failed stmid[%d].\n", m_streamId);
    return;
  }
  // Set before the thread starts, because the worker compares the time with this clock as soon as
  // an in/out group exists.
  m_inOutClock = Now();
  if (!StartThread()) {
    ADEV_LOG("ERR:CAudioDevice worker did not start stmid[%d].\n", m_streamId);
    return;
  }
  m_statisticBytes.store(0);
  *hr = S_OK;
}

// Teardown follows who uses what. The pool and the worker stop first, since the worker encodes
// with the processor and writes to the groups. The engine comes next, since its play callback
// mixes from m_playerGroup. Only then are the processor, the groups and the interface references
// given up.
CAudioDevice::~CAudioDevice() {
  ADEV_LOG("Destruction AudioDevice stmid[%d]", m_streamId);
  m_pool.SetStop(true);
  StopThread();
  {
    WBASELIB::WAutoLock hold(&m_engineLock);
    // The device shuts the engine down only if it had initialised it itself. The engine comes from
    // the environment, which the process shares, so another device may be using it.
    if (m_engine && m_engineInitialised.exchange(false)) m_engine->UnInitialize();
  }
  WAudio_Processer_Destroy(m_processer);
  m_processer = nullptr;
  delete m_playerGroup;
  delete m_processedGroup;
  {
    WBASELIB::WAutoLock hold(&m_mixSinks.lock);
    delete m_inOutGroup;
    m_inOutGroup = nullptr;
  }
  if (m_config) m_config->Release();
  if (m_devManager) m_devManager->Release();
  if (m_engine) m_engine->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* CAudioDevice::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                  HRESULT* hr) {
  ADEV_LOG("CreateInstance");
  return FRAMEWORKSDK::NewComponent<CAudioDevice>(outer, factory, hr);
}

HRESULT CAudioDevice::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return kPointer;
  if (iid == IID_IAudioDevice) {
    *out = static_cast<IAudioDevice*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IAudioEncSource) {
    *out = static_cast<IAudioEncSource*>(this);
    AddRef();
    return S_OK;
  }
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// --- Engine start and stop ---

HRESULT CAudioDevice::SetAudioEngine(int32_t engine) {
  ADEV_LOG("SetAudioEngine stmid[%d] nEngineIndex[%d]", m_streamId, engine);
  WBASELIB::WAutoLock hold(&m_engineLock);
  m_engineIndex = engine;
  return S_OK;
}

HRESULT CAudioDevice::StartCapture(int32_t index) { return StartDirection(true, index); }
HRESULT CAudioDevice::StartPlay(int32_t index) { return StartDirection(false, index); }
HRESULT CAudioDevice::StopCapture() { return StopDirection(true); }
HRESULT CAudioDevice::StopPlay() { return StopDirection(false); }

HRESULT CAudioDevice::StartDirection(bool capture, int32_t index) {
  ADEV_LOG(capture ? "StartCapture stmid[%d] nDevIndex[%d]" : "StartPlay stmid[%d] nDevIndex[%d]", m_streamId,
           index);
  // Index and request are recorded before the engine is touched, because InitAudioEngine starts
  // the directions marked as requested. StartCapture(0) followed by StartPlay(1) thus gives one
  // initialisation, which starts capture, and then one direct StartPlay(1) on the engine.
  // InitAudioEngine takes m_engineLock again, so the lock has to be recursive.
  WBASELIB::WAutoLock hold(&m_engineLock);
  (capture ? m_captureIndex : m_playIndex).store(index);
  (capture ? m_captureRequested : m_playRequested).store(true);
  RefreshDeviceName(capture);
  if (m_engineInitialised.load() && m_engine)
    return capture ? m_engine->StartCapture(index) : m_engine->StartPlay(index);
  return InitAudioEngine();
}

HRESULT CAudioDevice::StopDirection(bool capture) {
  ADEV_LOG(capture ? "StopCapture stmid[%d]" : "StopPlay stmid[%d]", m_streamId);
  (capture ? m_captureRequested : m_playRequested).store(false);
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kNoInterface;
  capture ? m_engine->StopCapture() : m_engine->StopPlay();
  // The engine stays initialised as long as the other direction is requested. With both running,
  // StopPlay ends only playout; a StopCapture after it finds no request left and uninitialises the
  // engine, so the next start goes through InitAudioEngine again.
  const bool otherRequested = capture ? m_playRequested.load() : m_captureRequested.load();
  if (!otherRequested) {
    m_engineInitialised.store(false);
    return m_engine->UnInitialize();
  }
  return S_OK;
}

HRESULT CAudioDevice::InitAudioEngine() {
  WBASELIB::WAutoLock hold(&m_engineLock);
  ADEV_LOG("InitAudioEngine stmid[%d]", m_streamId);
  if (m_engineInitialised.load()) return S_OK;
  if (!m_engine) {
    ADEV_LOG("InitAudioEngine stmid[%d] fail[0x%x]", m_streamId, unsigned(kFail));
    return kFail;
  }
  const HRESULT init = m_engine->Initialize(static_cast<IAudioEngineCallback*>(this), &m_format);
  // A failed Initialize is followed by UnInitialize, and the initialised flag stays false, so the
  // next start tries again. The request flags are kept for that attempt.
  if (init != S_OK) {
    ADEV_LOG("InitAudioEngine stmid[%d] Init Fail[0x%x]", m_streamId, unsigned(init));
    m_engine->UnInitialize();
    return init;
  }
  HRESULT result = S_OK;
  if (m_captureRequested.load()) result = m_engine->StartCapture(m_captureIndex.load());
  if (m_playRequested.load()) result = m_engine->StartPlay(m_playIndex.load());
  // A freshly initialised engine is sent the switches that SetParam has stored, which is how
  // values set before the first start reach it. Each row is an id and an int32_t value, hence the
  // size of four.
  const int32_t switches[][2] = {{kAudioParamAec, m_aec.load()},
                                 {kAudioParamAns, m_ans.load()},
                                 {kAudioParamAgc, m_agc.load()},
                                 {kAudioParamAutoCapVolume, m_autoCapVolume.load()}};
  for (const auto& entry : switches) SetParam(uint32_t(entry[0]), &entry[1], 4);
  SetCapMute(m_capMute.load() != 0);
  SetPlayMute(m_playMute.load() != 0);
  m_engineInitialised.store(true);
  return result;
}

HRESULT CAudioDevice::StartAudioDevice(int32_t captureIndex, int32_t playIndex) {
  ADEV_LOG("StartAudioDevice stmid[%d] nCapDev[%d] nPlayDev[%d]", m_streamId, captureIndex, playIndex);
  HRESULT result = StartCapture(captureIndex);
  if (result != S_OK) return result;
  result = StartPlay(playIndex);
  // When playout fails, capture is stopped again, and the caller gets the playout error, not the
  // result of that stop.
  if (result != S_OK) {
    StopCapture();
    return result;
  }
  return S_OK;
}

HRESULT CAudioDevice::StopAudioDevice() {
  ADEV_LOG("StopAudioDevice stmid[%d]", m_streamId);
  StopCapture();
  StopPlay();
  return S_OK;
}

// Stores the name that the log lines show for the current device. The queries run before
// m_nameLock is taken, so that lock is not held during calls to the engine or the manager. A query
// that writes nothing leaves the zeroed buffer, and the stored name becomes empty.
void CAudioDevice::RefreshDeviceName(bool capture) {
  wchar_t wide[256] = {};
  if (capture)
    GetCapDeviceInfo(m_captureIndex.load(), wide, sizeof wide);
  else
    GetPlayDeviceInfo(m_playIndex.load(), wide, sizeof wide);
  char text[1024] = {};
  WBASELIB::WideToUtf8(wide, text, sizeof text);
  char* field = capture ? m_capDevName : m_playDevName;
  const size_t needed = std::strlen(text) + 1;
  // The size includes the terminator: a UTF-8 name of 511 bytes fits the 512-byte field, while one
  // of 512 bytes does not, and the previous name then stays in place.
  if (needed > sizeof m_capDevName) {
    if (capture)
      ADEV_LOG("GetCurCapDevName stmid[%d] capture device name is too long [%d > %d]", m_streamId, int(needed),
               int(sizeof m_capDevName));
    else
      ADEV_LOG("ERR:CAudioDevice::GetCurPlayDevName stmid[%d] play device name is too long [%d > %d]!\n",
               m_streamId, int(needed), int(sizeof m_playDevName));
    return;
  }
  std::lock_guard<std::mutex> hold(m_nameLock);
  std::memcpy(field, text, needed);
}

// Keeps the stored indices and requests in step with the reported device changes, without calling
// the engine. A device that has gone also loses its request, which counts as that direction being
// stopped: a later StopPlay then finds no capture request and uninitialises the engine. A moved
// device changes only its index.
void CAudioDevice::HandleDeviceChangeCallback(int32_t kind, int32_t index) {
  ADEV_LOG("CAudioDevice::HandleDeviceChangeCallback Change Type[%d],DevID[%d] \n", kind, index);
  switch (kind) {
    case kCaptureDeviceGone: {
      m_captureIndex.store(-1);
      m_captureRequested.store(false);
      std::lock_guard<std::mutex> hold(m_nameLock);
      m_capDevName[0] = 0;
      break;
    }
    case kCaptureDeviceMoved:
      m_captureIndex.store(index);
      break;
    case kPlayDeviceGone: {
      m_playIndex.store(-1);
      m_playRequested.store(false);
      std::lock_guard<std::mutex> hold(m_nameLock);
      m_playDevName[0] = 0;
      break;
    }
    case kPlayDeviceMoved:
      m_playIndex.store(index);
      break;
    default:
      break;
  }
}

// --- Formats and devices ---

namespace {
HRESULT CopyFormat(const WAVEFORMATEX& from, WAVEFORMATEX* to) {
  if (!to) return kPointer;
  *to = from;
  return S_OK;
}
}  // namespace

HRESULT CAudioDevice::GetPlayDataFormat(WAVEFORMATEX* format) {
  ADEV_LOG("GetPlayDataFormat stmid[%d]", m_streamId);
  return CopyFormat(m_format, format);
}

HRESULT CAudioDevice::GetMixDataFormat(WAVEFORMATEX* format) {
  ADEV_LOG("GetMixDataFormat stmid[%d]", m_streamId);
  return CopyFormat(m_format, format);
}

HRESULT CAudioDevice::GetCapDataFormat(WAVEFORMATEX* format) { return CopyFormat(m_format, format); }

HRESULT CAudioDevice::GetEngineInfo(WAVEFORMATEX* format) {
  if (!format) return kPointer;
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kFail;
  m_engine->GetEngineInfo(format);
  return S_OK;
}

int32_t CAudioDevice::GetCapDevicesCount() { return m_devManager ? int32_t(m_devManager->GetAudioCapDevCount()) : 0; }

HRESULT CAudioDevice::GetCapDeviceInfo(int32_t index, void* buffer, uint32_t bytes) {
  ADEV_LOG("GetCapDeviceInfo stmid[%d] nDevIndex[%d]", m_streamId, index);
  if (!m_devManager) return kNoInterface;
  if (!buffer) return kPointer;
  return m_devManager->GetAudioCapDevInfo(uint32_t(index), static_cast<wchar_t*>(buffer),
                                          bytes / uint32_t(sizeof(wchar_t)));
}

int32_t CAudioDevice::GetPlayDevicesCount() {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? int32_t(m_engine->GetPlayDevCount()) : 0;
}

HRESULT CAudioDevice::GetPlayDeviceInfo(int32_t index, void* buffer, uint32_t bytes) {
  ADEV_LOG("GetPlayDeviceInfo stmid[%d] nDevIndex[%d]", m_streamId, index);
  WBASELIB::WAutoLock hold(&m_engineLock);
  // Without an engine the call succeeds and leaves the buffer as it was, so a caller has to clear
  // it beforehand, as RefreshDeviceName does.
  if (!m_engine) return S_OK;
  if (!buffer) return kPointer;
  // The engine writes up to 512 wide characters: a smaller buffer gets a copy.
  wchar_t name[512] = {};
  const HRESULT result = m_engine->GetPlayDevInfo(uint32_t(index), name);
  const uint32_t chars = bytes / uint32_t(sizeof(wchar_t));
  if (chars == 0) return result;
  // One character is kept back for the terminator. A buffer of 256 characters gets 255 and a zero
  // at index 255; one of 1000 gets 511 and a zero at index 511.
  const uint32_t copy = std::min<uint32_t>(chars - 1, 511);
  std::memcpy(buffer, name, copy * sizeof(wchar_t));
  static_cast<wchar_t*>(buffer)[copy] = 0;
  return result;
}

uint32_t CAudioDevice::GetEncoderCount() {
  ADEV_LOG("Call Interface CAudioDevice::GetEncoderCount stmid[%d]", m_streamId);
  return WAudio_Processer_GetEncoderCount(m_processer);
}

HRESULT CAudioDevice::GetEncoderInfo(int32_t index, uint32_t* encoderId, uint32_t* bitrate, wchar_t*, uint32_t) {
  ADEV_LOG("GetEncoderInfo stmid[%d] nEncoderIndex[%d]", m_streamId, index);
  if (!encoderId || !bitrate) return kPointer;
  // The processor fills this in through an untyped pointer, so the layout has to match what it
  // writes: the id first, then the bitrate. The name buffer in the signature is not used.
  struct {
    uint32_t id;
    uint32_t bitrate;
  } info{};
  if (!WAudio_Processer_GetEncoderInfo(m_processer, uint8_t(index), &info)) return kFail;
  *encoderId = info.id;
  *bitrate = info.bitrate;
  return S_OK;
}

// --- Sinks ---

HRESULT CAudioDevice::AddCapDataSink(IAudioDataSink* sink, uint64_t value) {
  ADEV_LOG("AddCapDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  if (!sink) return kPointer;
  m_capSinks.Add(sink, value);
  // The count is read after the change, so ResetRealAudioEngine is called when exactly one sink is
  // listed. RemoveCapDataSink is the counterpart and calls PauseRealAudioEngine at zero.
  if (m_capSinks.count.load() == 1) ResetRealAudioEngine();
  return S_OK;
}

HRESULT CAudioDevice::RemoveCapDataSink(IAudioDataSink* sink) {
  ADEV_LOG("RemoveCapDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  m_capSinks.Remove(sink);
  if (m_capSinks.count.load() == 0) PauseRealAudioEngine();
  return S_OK;
}

HRESULT CAudioDevice::AddRawCapDataSink(IAudioDataSink* sink, uint64_t value) {
  if (!sink) return kPointer;
  m_rawSinks.Add(sink, value);
  return S_OK;
}

HRESULT CAudioDevice::RemoveRawCapDataSink(IAudioDataSink* sink) {
  m_rawSinks.Remove(sink);
  return S_OK;
}

HRESULT CAudioDevice::AddProcessedCapDataSink(IAudioDataSink* sink, uint64_t value) {
  if (!sink) return kPointer;
  m_processedSinks.Add(sink, value);
  return S_OK;
}

HRESULT CAudioDevice::RemoveProcessedCapDataSink(IAudioDataSink* sink) {
  m_processedSinks.Remove(sink);
  return S_OK;
}

bool CAudioDevice::CreateInOutGroup() {
  // The caller holds the mix-sink lock. m_inOutGroup is assigned last, when both source ids are in
  // place, and a failed creation leaves it null so that the next AddMixDataSink tries again.
  auto* group = new (std::nothrow) audio_filter::CAudioGroup();
  if (!group || !group->Create(m_format)) {
    ADEV_LOG("ERR:m_pInOutMixGroup start stmid[%d]", m_streamId);
    delete group;
    return false;
  }
  m_playSrcId = group->AddSource(audio_filter::AUDIO_SOURCE_RAW, &m_format, 0);
  m_mixCapSrcId = group->AddSource(audio_filter::AUDIO_SOURCE_RAW, &m_format, 0);
  m_inOutGroup = group;
  ADEV_LOG("m_pInOutMixGroup[%p] PlaySrcID[%d] MixCapProcSrcID[%d] .\n", static_cast<void*>(group), m_playSrcId,
           m_mixCapSrcId);
  return true;
}

HRESULT CAudioDevice::AddMixDataSink(IAudioDataSink* sink, uint64_t value) {
  ADEV_LOG("AddMixDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  if (!sink) return kPointer;
  WBASELIB::WAutoLock hold(&m_mixSinks.lock);
  // The group lives only while there are mix sinks, so a device without one spends no time on this
  // mix. A failed creation is answered with 1, which is neither S_OK nor a negative error code, so
  // callers have to compare with S_OK.
  if (!m_inOutGroup) {
    if (!CreateInOutGroup()) return 1;
    // The clock starts with the group. If it kept its value from construction, a sink added 60
    // seconds later would be sent 6000 overdue mixes of 10 ms, one for each pass of the worker.
    m_inOutClock = Now();
  }
  m_mixSinks.Add(sink, value);
  return S_OK;
}

HRESULT CAudioDevice::RemoveMixDataSink(IAudioDataSink* sink) {
  ADEV_LOG("RemoveMixDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  WBASELIB::WAutoLock hold(&m_mixSinks.lock);
  m_mixSinks.Remove(sink);
  // The worker writes to the group and mixes it under this same lock, so it cannot be inside the
  // group when the removal of the last sink deletes it.
  if (m_mixSinks.count.load() == 0 && m_inOutGroup) {
    ADEV_LOG("delete m_pInOutMixGroup[%p] stmid[%d]", static_cast<void*>(m_inOutGroup), m_streamId);
    delete m_inOutGroup;
    m_inOutGroup = nullptr;
    m_playSrcId = m_mixCapSrcId = 0;
  }
  return S_OK;
}

uint32_t CAudioDevice::InOutPlaySource() {
  WBASELIB::WAutoLock hold(&m_mixSinks.lock);
  return m_inOutGroup ? m_playSrcId : 0;
}

uint32_t CAudioDevice::InOutCaptureSource() {
  WBASELIB::WAutoLock hold(&m_mixSinks.lock);
  return m_inOutGroup ? m_mixCapSrcId : 0;
}

HRESULT CAudioDevice::SetSourceType(uint32_t type) {
  // Only the low byte decides: 1 turns on the delivery of encoded frames to the capture sinks,
  // while 0 and 256 both turn it off. Encoding itself goes on, since local playback uses the same
  // frames.
  m_deliverEncoded.store((type & 0xFF) != 0);
  return S_OK;
}

// --- Engine callbacks: copy into the pool and return ---

bool CAudioDevice::Queue(const uint8_t* data, uint32_t bytes, uint32_t kind) {
  // When the pool has no free buffer the block is dropped, and the engine's thread goes on. A
  // buffer that cannot take the data is handed back to the free side, since the pool would
  // otherwise lose one buffer each time.
  CAudioBuffer* buffer = m_pool.GetFreeBuffer(0);
  if (!buffer) return false;
  if (!buffer->SetData(data, bytes)) {
    m_pool.PutFreeBuffer(buffer);
    return false;
  }
  buffer->kind = kind;
  // Counted before the worker can see the block. The other way round, m_handled could overtake
  // m_queued, and WaitForWorker could read a target that misses a block already in the pool.
  m_queued.fetch_add(1);
  m_pool.PutDataBuffer(buffer);
  return true;
}

// Counts each block for the rate line and the statistic before looking at the mute, so both go on
// while capture is muted. Only then does it decide whether a copy is worth queueing: there must be
// a raw sink and the block must not be empty.
void CAudioDevice::HandleCaptureDataCallback(const uint8_t* data, uint32_t bytes) {
  const uint32_t total = g_rawBytes.fetch_add(bytes) + bytes;
  const uint32_t now = Now();
  // Unsigned subtraction gives the right distance even when the millisecond tick wraps: from
  // 0xFFFFFFF0 to 0x10 it is 32.
  const uint32_t elapsed = now - m_rawReportTime.load();
  if (elapsed >= kReportIntervalMs) {
    // Bytes times 500 over milliseconds gives 16-bit samples per second: 96000 bytes in 1000 ms
    // are 96000 * 500 / 1000 = 48000. The rate is stored before the due flag is raised, because
    // the worker reads it as soon as it finds the flag.
    m_rawReportRate.store(uint32_t(total * 500u / elapsed));
    m_rawReportTime.store(now);
    g_rawBytes.store(0);
    m_rawReportDue.store(true);
  }
  if (m_statisticOn.load()) m_statisticBytes.fetch_add(bytes);
  if (m_capMute.load() != 0) return;
  if (m_rawSinks.count.load() == 0) return;
  if (data && bytes) Queue(data, bytes, CAudioBuffer::kRawCapture);
}

void CAudioDevice::HandleCaptureProcessedCallback(const uint8_t* data, uint32_t bytes) {
  const uint32_t total = g_processedBytes.fetch_add(bytes) + bytes;
  const uint32_t now = Now();
  const uint32_t elapsed = now - m_processedReportTime.load();
  if (elapsed >= kReportIntervalMs) {
    // Eight bits per byte over milliseconds gives kilobits per second: 96000 bytes in 1000 ms come
    // to 768.
    m_processedReportKbps.store(uint32_t(total * 8u / elapsed));
    m_processedReportTime.store(now);
    g_processedBytes.store(0);
    m_processedReportDue.store(true);
  }
  if (m_capMute.load() != 0) return;
  // A processed block can go to the capture sinks, the in/out mix, the processed sinks and local
  // playback. It is copied into the pool only when at least one of these is active.
  if (m_capSinks.count.load() == 0 && m_mixSinks.count.load() == 0 && m_processedSinks.count.load() == 0 &&
      !m_playLocal.load()) {
    // Stale bytes must not be encoded later; the worker owns the buffer and applies it.
    m_resetAccumulation.store(true);
    return;
  }
  if (data && bytes) Queue(data, bytes, CAudioBuffer::kProcessedCapture);
}

void CAudioDevice::HandlePlayDataCallback(uint8_t* buffer, uint32_t bytes) {
  if (!buffer || bytes == 0) return;
  // The figures only: the worker writes the line, this thread never logs.
  const uint32_t total = g_playBytes.fetch_add(bytes) + bytes;
  const uint32_t now = Now();
  const uint32_t elapsed = now - m_playReportTime.load();
  if (elapsed >= kReportIntervalMs) {
    m_playReportRate.store(uint32_t(uint64_t(total) * 500u / elapsed));
    m_playReportTime.store(now);
    g_playBytes.store(0);
    m_playReportDue.store(true);
  }
  // The engine plays what the buffer holds, so it is cleared when there is no group to fill it.
  if (!m_playerGroup) {
    std::memset(buffer, 0, bytes);
    return;
  }
  // The result is read as signed, so a negative code inside the unsigned return value also counts
  // as nothing mixed, and no sink is given a huge length.
  const auto mixed = int32_t(m_playerGroup->Mix(m_reversedData.load(), buffer, bytes));
  if (mixed <= 0) return;
  // The sources are drained all the same; only silence is played and passed on.
  if (m_playSoftMute.load()) std::memset(buffer, 0, uint32_t(mixed));
  if (m_playSinks.count.load() != 0 || m_mixSinks.count.load() != 0)
    Queue(buffer, uint32_t(mixed), CAudioBuffer::kPlayout);
}

namespace {
// The device whose notification this thread is making, and how many deep: a target that
// clears itself from inside a notification must not wait for its own call.
thread_local const void* t_notifying = nullptr;
thread_local uint32_t t_notifyDepth = 0;
}  // namespace

// Calls the target without holding m_callbackLock, so the target can call back into the device.
// The call is first counted under the lock, and SetAuidoDeviceCallback waits on that count before
// it returns. With no target set, nothing is counted or called.
template <class Call>
void CAudioDevice::Notify(Call call) {
  IAudioDeviceCallback* callback = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    callback = m_callback;
    if (!callback) return;
    ++m_callbackCalls;
  }
  // The thread's previous marker is kept and restored because notifications can nest. If this
  // device notifies again from inside its own notification, the depth goes from 1 to 2. If another
  // device does so, its depth starts at 1, and the outer pair comes back afterwards.
  const void* outer = t_notifying;
  const uint32_t outerDepth = t_notifyDepth;
  t_notifying = this;
  t_notifyDepth = outer == this ? outerDepth + 1 : 1;
  call(callback);
  t_notifying = outer;
  t_notifyDepth = outerDepth;
  std::lock_guard<std::mutex> hold(m_callbackLock);
  --m_callbackCalls;
  // All waiters are woken, because each one compares the count with its own depth.
  m_callbackIdle.notify_all();
}

void CAudioDevice::HandleDelayDetectCallback(int32_t state, int32_t delay) {
  ADEV_LOG("HandleDelayDetectCallback state:%d,nDelay:%d \n", state, delay);
  Notify([state, delay](IAudioDeviceCallback* callback) { callback->OnDelayDetect(state, delay); });
}

void CAudioDevice::HandleCaptureHowlChanged(int32_t state) {
  ADEV_LOG("HandleCaptureHowlChanged stmid:%d, howl:%d", m_streamId, state);
  // A delay result is passed on at once by the calling thread, but a howl change is posted and
  // reaches the target from the worker. The state passes through uint32_t so that widening adds no
  // sign bits: -1 travels as 0xFFFFFFFF, and HandleMessage turns it back into -1.
  PostMessage(kHowlMessage, nullptr, uint64_t(uint32_t(state)));
}

// --- Worker ---

int CAudioDevice::ThreadProcEx() {
  // One pass handles at most one block, makes at most one in/out mix, writes the log lines that
  // are due and empties the message queue. The raw, processed, capture, play and mix sinks are
  // thus called from this one thread, and the accumulation buffer needs no lock. A slow sink holds
  // up everything behind it.
  if (IsStopSignalled()) return 0;
  for (;;) {
    if (CAudioBuffer* buffer = m_pool.GetDataBuffer(5)) {
      Handle(buffer);
      m_pool.PutFreeBuffer(buffer);
      PullContent();
      // Raised only after the block was delivered and the content pull made, so WaitForWorker
      // returns when the block's effects are complete, not merely when it has left the pool.
      m_handled.fetch_add(1);
    }
    const uint32_t now = Now();
    {
      WBASELIB::WAutoLock hold(&m_mixSinks.lock);
      if (m_inOutGroup && now - m_inOutClock >= 10) {
        // Advances by 10 and not to the current time, so that time lost in a slow pass is made up.
        // With the clock at 1000 and the time at 1025, this pass and the next each mix 10 ms and
        // bring the clock to 1020; the other 5 ms wait.
        m_inOutClock += 10;
        DeliverInOutMix();
      }
    }
    WriteReports();
    WBASE_MSG message;
    const int got = GetMessage(0, &message);
    // Zero ends the loop. One means a message was fetched, after which the rest of the queue is
    // emptied too. Other results just let the pass go on.
    if (got == 0) break;
    if (got == 1) {
      HandleMessage(message);
      while (PeekMessage(&message)) HandleMessage(message);
    }
    if (IsStopSignalled()) break;
  }
  return 0;
}

void CAudioDevice::HandleMessage(const WBASE_MSG& message) {
  if (message.type != kHowlMessage) return;
  const auto state = int32_t(uint32_t(message.value));
  Notify([state](IAudioDeviceCallback* callback) { callback->OnHowlChanged(state); });
}

void CAudioDevice::Handle(CAudioBuffer* buffer) {
  const uint8_t* data = buffer->GetBuffer();
  const uint32_t length = buffer->GetDataLen();
  switch (buffer->kind) {
    case CAudioBuffer::kRawCapture:
      m_rawSinks.Deliver(data, length);
      break;
    case CAudioBuffer::kProcessedCapture: {
      {
        // The mix-sink lock covers only the write into the group. It is given up before the sinks
        // and the encoder run, so that AddMixDataSink and the capture sinks do not hold each other
        // up.
        WBASELIB::WAutoLock hold(&m_mixSinks.lock);
        if (m_inOutGroup) m_inOutGroup->WriteSourceData(m_mixCapSrcId, data, length);
      }
      DeliverProcessed(data, length);
      break;
    }
    case CAudioBuffer::kPlayout: {
      {
        WBASELIB::WAutoLock hold(&m_mixSinks.lock);
        if (m_inOutGroup) m_inOutGroup->WriteSourceData(m_playSrcId, data, length);
      }
      m_playSinks.Deliver(data, length);
      break;
    }
    default:
      break;
  }
}

// The processed sinks get the block as it came, before content is mixed in. Encoding needs a
// consumer, either a capture sink or local playback. While a content source exists the block goes
// only into the group and PullContent encodes the mix; encoding it here as well would send the
// same speech twice.
void CAudioDevice::DeliverProcessed(const uint8_t* data, uint32_t length) {
  if (m_processedSinks.count.load() != 0) m_processedSinks.Deliver(data, length);
  if (m_capSinks.count.load() == 0 && !m_playLocal.load()) return;
  if (m_contentProcSrcId.load() != 0 && m_processedGroup) {
    // The content pull encodes the mix of this and the content.
    m_processedGroup->WriteSourceData(m_localCapSrcId, data, length);
    return;
  }
  EncodeAndDeliver(data, length);
}

void CAudioDevice::PullContent() {
  const uint32_t id = m_contentProcSrcId.load();
  if (id == 0 || !m_processedGroup) {
    // Forgetting the id makes the next content source begin with a fresh clock.
    m_contentPulledId = 0;
    return;
  }
  const uint32_t now = Now();
  // A new source, or one that has replaced the last, only starts the clock. The first mix follows
  // when 10 ms have passed, so there is some audio in the group to take.
  if (id != m_contentPulledId) {
    m_contentPulledId = id;
    m_contentClock = now;
    return;
  }
  if (now - m_contentClock < 10) return;
  // After a pause in capture (muted, stalled) the clock is behind, and raw blocks make
  // pulls too: catch up at most kContentCatchUpMs, not the whole pause at one pull per
  // block, which would feed the encoder faster than real time.
  if (now - m_contentClock > kContentCatchUpMs) m_contentClock = now - kContentCatchUpMs;
  // 10 ms of audio per 10 ms of clock, as the in/out mix: the encoder gets real time.
  m_contentClock += 10;
  const uint32_t mixed = m_processedGroup->Mix(false, m_contentBuffer, kMixBytes);
  m_contentMixesSeen.fetch_add(1);
  // The group is drained either way; only a consumer makes the mix worth encoding.
  if (int32_t(mixed) > 0 && (m_capSinks.count.load() != 0 || m_playLocal.load()))
    EncodeAndDeliver(m_contentBuffer, std::min(mixed, kMixBytes));
}

// Capture blocks and encoder frames need not have the same size, and m_accumulation bridges the
// two. With two and a half frames collected, two are encoded and the half moves to the front for
// the next call. Only the worker comes here, so m_fill needs no lock.
void CAudioDevice::EncodeAndDeliver(const uint8_t* data, uint32_t length) {
  // A reset asked for on the capture thread is applied here, before the append, so the
  // two never interleave.
  if (m_resetAccumulation.exchange(false)) m_fill = 0;
  // Comparing with the remaining room avoids a sum that could wrap. m_fill never exceeds
  // kAccumulationBytes, because this test stands before each addition, so the subtraction cannot
  // go below zero.
  if (length > kAccumulationBytes - m_fill) {
    // Cannot happen with the engine's 10 ms blocks; refuse rather than overrun.
    m_droppedBlocks.fetch_add(1);
    return;
  }
  std::memcpy(m_accumulation.data() + m_fill, data, length);
  m_fill += length;
  uint32_t at = 0;
  while (m_fill - at >= kFrameBytes) {
    audio_filter::AudioCodecFrame frame;
    frame.input = m_accumulation.data() + at;
    frame.inputLen = kFrameBytes;
    frame.output = m_encoded;
    frame.outputCapacity = kEncodedBytes;
    m_processorCalls.fetch_add(1);
    // A frame may give no output, and that is not treated as an error: its input counts as used
    // either way. A length beyond the output buffer is refused, since the sinks would read past
    // its end.
    if (WAudio_Processer_Process(m_processer, &frame) && frame.outputLen != 0 && frame.outputLen <= kEncodedBytes) {
      // Local playback is fed the encoded frame, not the captured samples, which matches the
      // encoded source that SetPlayLocal adds. It does not depend on m_deliverEncoded, which
      // governs the capture sinks alone.
      if (const uint32_t local = m_playLocalSrcId.load(); local != 0 && m_playerGroup)
        m_playerGroup->WriteSourceData(local, m_encoded, frame.outputLen);
      if (m_deliverEncoded.load()) m_capSinks.Deliver(m_encoded, frame.outputLen);
    }
    at += kFrameBytes;
  }
  m_fill -= at;
  // The two ranges can overlap, hence memmove. Nothing is moved when no frame was used or when no
  // bytes are left over.
  if (m_fill > 0 && at > 0) std::memmove(m_accumulation.data(), m_accumulation.data() + at, m_fill);
}

void CAudioDevice::DeliverInOutMix() {
  // Under the mix-sink lock.
  const uint32_t mixed = m_inOutGroup->Mix(false, m_mixBuffer, kMixBytes);
  if (int32_t(mixed) <= 0) return;
  // The sink list's lock is already held by the worker's pass, hence DeliverHeld and not Deliver.
  m_mixSinks.DeliverHeld(m_mixBuffer, mixed);
}

// One "audiocap" or "audioplay" line: the device's name is copied under its lock first.
void CAudioDevice::WriteDeviceReport(const char* title, const char (&deviceName)[512], int deviceId, uint32_t rate) {
  char name[512];
  {
    std::lock_guard<std::mutex> hold(m_nameLock);
    // The parameter is a reference to an array of exactly 512 characters, so copying the size of
    // the local array cannot run past the source. The line is built from the copy after the lock
    // is released, so a device change does not wait for the log.
    std::memcpy(name, deviceName, sizeof name);
  }
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", title);
  json.AddInt("stmid", int(m_streamId));
  json.AddInt("devid", deviceId);
  json.AddString("devname", name);
  json.AddInt("samrt", int(rate));
  json.EndObject();
  ADEV_LOG("%s", json.ToString());
}

void CAudioDevice::WriteReports() {
  // The exchange reads and clears the flag in one step, so a report is written once, and one that
  // falls due during the writing is left for the next pass.
  if (m_rawReportDue.exchange(false))
    WriteDeviceReport("audiocap", m_capDevName, m_captureIndex.load(), m_rawReportRate.load());
  if (m_playReportDue.exchange(false))
    WriteDeviceReport("audioplay", m_playDevName, m_playIndex.load(), m_playReportRate.load());
  if (m_processedReportDue.exchange(false))
    ADEV_LOG("INF:CAudioDevice::HandleCaptureProcessedCallback stmid[%d] br[%d kbps].\n", m_streamId,
             int(m_processedReportKbps.load()));
}

void CAudioDevice::WaitForWorker() {
  // Waits for the blocks queued up to this moment, not for later ones, so it ends even while
  // capture goes on. A worker that has finished would never raise m_handled, hence the IsRunning
  // test.
  const uint64_t target = m_queued.load();
  while (m_handled.load() < target && IsRunning()) WBASELIB::WSleep(1);
}

// --- Parameters ---

HRESULT CAudioDevice::SetParam(uint32_t id, const void* value, uint32_t size) {
  // Offers the parameter to the engine first and then does the device's own part. The AEC, ANS,
  // AGC, VAD and automatic volume values are stored whether or not anyone accepted them, and
  // InitAudioEngine later sends them, except VAD, to the engine. The result tells only whether the
  // engine or the processor took the value.
  if (!value) return kPointer;
  const int32_t number = ReadInt(value);
  if (size == 4) ADEV_LOG("SetParam stmid[%d] ParamType = %d,Value = %d", m_streamId, int(id), number);
  bool handled = false;
  {
    WBASELIB::WAutoLock hold(&m_engineLock);
    if (m_engine && m_engine->IsParamSupported(id)) {
      m_engine->SetParam(id, value, size);
      handled = true;
    }
  }
  switch (id) {
    case kAudioParamAec:
      m_aec.store(number);
      break;
    case kAudioParamAns:
    case kAudioParamAgc:
      // The processor is asked only when the engine did not take the switch, so that noise
      // suppression or gain control is not switched on in both places for the same signal.
      if (!handled) handled = WAudio_Processer_SetParam(m_processer, id, value, size);
      (id == kAudioParamAns ? m_ans : m_agc).store(number);
      break;
    case kAudioParamVad:
      // Silence suppression is the send-side processor's: it gets the switch even when
      // the engine takes it too.
      if (WAudio_Processer_SetParam(m_processer, id, value, size)) handled = true;
      m_vad.store(number);
      break;
    case kAudioParamAutoCapVolume:
      m_autoCapVolume.store(number);
      // Turning automatic volume on also lifts a capture mute; turning it off leaves the mute as
      // it is.
      if (number != 0 && m_capMute.load() != 0) SetCapMute(false);
      break;
    case 4105:
    case 4117:
      handled = WAudio_Processer_SetParam(m_processer, id, value, size);
      break;
    case 4106:
      // The value is an on switch, the opposite of a mute: nonzero unmutes and zero mutes. The
      // stored state is compared first, so SetCapMute runs only on a change. Parameter 4107 does
      // the same for playout.
      if (number != 0 && m_capMute.load() != 0) SetCapMute(false);
      if (number == 0 && m_capMute.load() == 0) SetCapMute(true);
      break;
    case 4107:
      if (number != 0 && m_playMute.load() != 0) SetPlayMute(false);
      if (number == 0 && m_playMute.load() == 0) SetPlayMute(true);
      break;
    case 4121:
      m_reversedData.store(number != 0);
      break;
    default:
      break;
  }
  return handled ? S_OK : kFail;
}

HRESULT CAudioDevice::GetParam(uint32_t id, void* out, uint32_t size) {
  if (!out) return kPointer;
  // The stored values are written as an int32_t, so the output must have room for four bytes.
  auto write = [out](int32_t number) {
    std::memcpy(out, &number, sizeof number);
    return S_OK;
  };
  switch (id) {
    case kAudioParamAec:
      return write(m_aec.load());
    case kAudioParamAns:
      return write(m_ans.load());
    case kAudioParamVad:
      return write(m_vad.load());
    case kAudioParamAgc:
      return write(m_agc.load());
    case kAudioParamAutoCapVolume:
      return write(m_autoCapVolume.load());
    case 4121:
      return write(m_reversedData.load() ? 1 : 0);
    case kAudioParamEncoderId:
    case 4115:
    case 4117:
      return WAudio_Processer_GetParam(m_processer, id, out, size) ? S_OK : kFail;
    case 4128:
    case kAudioParamHowlDetect: {
      // These two values are kept by the engine and not here, so reading them needs its lock and
      // fails without an engine. Any error of the engine is reported as kFail.
      WBASELIB::WAutoLock hold(&m_engineLock);
      if (!m_engine) return kFail;
      return m_engine->GetParam(id, out, size) == S_OK ? S_OK : kFail;
    }
    default:
      return kFail;
  }
}

// --- Volumes, mutes, energies, input type ---

HRESULT CAudioDevice::SetCapVolume(int32_t volume) {
  ADEV_LOG("SetCapVolume stmid[%d] nVolume[%d]", m_streamId, volume);
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kNoInterface;
  // Volume zero and mute are kept in step: a volume of 0 mutes, and a later 40 unmutes before it
  // is set. SetCapMute takes m_engineLock again, so this relies on the lock being recursive.
  if (volume != 0 && m_capMute.load() != 0) SetCapMute(false);
  if (volume == 0 && m_capMute.load() == 0) SetCapMute(true);
  return m_engine->SetCapVolume(uint32_t(volume));
}

HRESULT CAudioDevice::SetPlayVolume(int32_t volume) {
  ADEV_LOG("SetPlayVolume stmid[%d] nVolume[%d", m_streamId, volume);
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kNoInterface;
  // The same coupling as for the capture volume, applied to the playout mute.
  if (volume != 0 && m_playMute.load() != 0) SetPlayMute(false);
  if (volume == 0 && m_playMute.load() == 0) SetPlayMute(true);
  return m_engine->SetPlayVolume(uint32_t(volume));
}

HRESULT CAudioDevice::SetCapMute(bool mute) {
  ADEV_LOG("SetCapMute stmid[%d] bMute[%d]", m_streamId, int(mute));
  // Stored before the engine is asked, and even when there is none: the capture callbacks test
  // this flag themselves, and InitAudioEngine passes it on to the engine.
  m_capMute.store(mute ? 1 : 0);
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kNoInterface;
  return m_engine->SetCapMute(mute ? 1 : 0);
}

HRESULT CAudioDevice::SetPlayMute(bool mute) {
  ADEV_LOG("SetPlayMute stmid[%d] bMute[%d]", m_streamId, int(mute));
  // HandlePlayDataCallback does not look at this flag, so the silence has to come from the engine.
  // The stored value serves InitAudioEngine and the volume coupling.
  m_playMute.store(mute ? 1 : 0);
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (!m_engine) return kNoInterface;
  return m_engine->SetPlayMute(mute ? 1 : 0);
}

namespace {
// One body for the four mute getters, with the engine's method given as a member pointer; the
// caller holds m_engineLock. The output is written even when the engine reports an error, and is
// then false unless the engine had set the byte.
HRESULT ReadMute(IAudioEngine* engine, HRESULT (IAudioEngine::*get)(uint8_t*), bool* mute) {
  if (!mute) return kPointer;
  if (!engine) return kNoInterface;
  uint8_t value = 0;
  const HRESULT result = (engine->*get)(&value);
  *mute = value != 0;
  return result;
}
}  // namespace

HRESULT CAudioDevice::GetCapMute(bool* mute) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return ReadMute(m_engine, &IAudioEngine::GetCapMute, mute);
}

HRESULT CAudioDevice::GetPlayMute(bool* mute) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return ReadMute(m_engine, &IAudioEngine::GetPlayMute, mute);
}

HRESULT CAudioDevice::GetSysCapMute(bool* mute) {
  ADEV_LOG("GetSysCapMute stmid[%d]", m_streamId);
  WBASELIB::WAutoLock hold(&m_engineLock);
  return ReadMute(m_engine, &IAudioEngine::GetSysCapMute, mute);
}

HRESULT CAudioDevice::GetSysPlayMute(bool* mute) {
  ADEV_LOG("GetSysPlayMute stmid[%d]", m_streamId);
  WBASELIB::WAutoLock hold(&m_engineLock);
  return ReadMute(m_engine, &IAudioEngine::GetSysPlayMute, mute);
}

HRESULT CAudioDevice::GetCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->GetCapVolume(volume, maximum, minimum) : kNoInterface;
}

HRESULT CAudioDevice::GetSysCapVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->GetSysCapVolume(volume, maximum, minimum) : kNoInterface;
}

HRESULT CAudioDevice::GetPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->GetPlayVolume(volume, maximum, minimum) : kNoInterface;
}

HRESULT CAudioDevice::GetSysPlayVolume(uint32_t* volume, uint32_t* maximum, uint32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->GetSysPlayVolume(volume, maximum, minimum) : kNoInterface;
}

namespace {
// Volumes and energies of sources and of the device are reported on a fixed scale from 0 to 100.
// Each output is optional, and a null pointer is skipped.
void WriteLevel(int32_t level, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  if (energy) *energy = level;
  if (maximum) *maximum = 100;
  if (minimum) *minimum = 0;
}
}  // namespace

HRESULT CAudioDevice::GetPlayEnergy(int32_t* energy, int32_t* maximum, int32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  // Without an engine the level is 0 and the call still succeeds, so a level meter needs no
  // special case.
  WriteLevel(m_engine ? m_engine->GetPlayEnergy() : 0, energy, maximum, minimum);
  return S_OK;
}

HRESULT CAudioDevice::GetCapEnergy(int32_t* energy, int32_t* maximum, int32_t* minimum) {
  WBASELIB::WAutoLock hold(&m_engineLock);
  WriteLevel(m_engine ? m_engine->GetCapEnergy() : 0, energy, maximum, minimum);
  return S_OK;
}

HRESULT CAudioDevice::GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) {
  return GetCapEnergy(energy, maximum, minimum);
}

HRESULT CAudioDevice::SetCapInputType(int32_t type) {
  ADEV_LOG("SetCapInputType stmid[%d] dwInputType[%d]", m_streamId, type);
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->SetCapInputType(type) : kNoInterface;
}

HRESULT CAudioDevice::GetCapInputType(int32_t* type) {
  ADEV_LOG("GetCapInputType stmid[%d]", m_streamId);
  if (!type) return kPointer;
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->GetCapInputType(type) : kNoInterface;
}

// --- Echo delay, device changes, notifications ---

HRESULT CAudioDevice::StartDelayDetect(const char* file, uint32_t size) {
  ADEV_LOG("StartDelayDetect pfilename:%s, nSize:%d", file ? file : "", int(size));
  WBASELIB::WAutoLock hold(&m_engineLock);
  // Both directions are needed, because the delay lies between what is played and what is
  // captured. The test looks at the request flags, not at whether the engine really runs.
  if (m_captureRequested.load() && m_playRequested.load() && m_engine) return m_engine->StartDelayDetect(file, size);
  ADEV_LOG("StartDelayDetect failed,audio device not opened");
  return kFail;
}

HRESULT CAudioDevice::StopDelayDetect() {
  ADEV_LOG("StopDelayDetect");
  WBASELIB::WAutoLock hold(&m_engineLock);
  if (m_captureRequested.load() && m_playRequested.load() && m_engine) return m_engine->StopDelayDetect();
  ADEV_LOG("StopDelayDetect failed,audio device not opened");
  return kFail;
}

HRESULT CAudioDevice::SetEchoDelayTime(int32_t delayMs) {
  ADEV_LOG("CAudioDevice::SetEchoDelayTime delay:%d\n", delayMs);
  WBASELIB::WAutoLock hold(&m_engineLock);
  return m_engine ? m_engine->SetEchoDelayTime(delayMs) : 1;
}

HRESULT CAudioDevice::NotifyAudioDeviceChange() {
  ADEV_LOG("NotifyAudioDeviceChange");
  WBASELIB::WAutoLock hold(&m_engineLock);
  // With no engine there is no device list to refresh, which counts as success. An engine error is
  // reduced to kFail.
  if (!m_engine) return S_OK;
  return m_engine->UpdateAudioDevice() != S_OK ? kFail : S_OK;
}

HRESULT CAudioDevice::SetAuidoDeviceCallback(IAudioDeviceCallback* callback) {
  ADEV_LOG("SetAuidoDeviceCallback pCallBack:%p", static_cast<void*>(callback));
  std::unique_lock<std::mutex> hold(m_callbackLock);
  // The new target is in place before the wait, so calls that begin from now on go to it, and the
  // wait covers those already under way. Called from inside a notification at depth 1 while a
  // second thread is also notifying, the count is 2 and the wait ends when it reaches 1.
  m_callback = callback;
  // Our own calls under way on this thread cannot end while we wait.
  const uint32_t own = t_notifying == this ? t_notifyDepth : 0;
  m_callbackIdle.wait(hold, [this, own] { return m_callbackCalls <= own; });
  return S_OK;
}

// --- Statistics ---

HRESULT CAudioDevice::StartStatistic() {
  // One reading of the clock serves the device, the engine and the processor, so their windows
  // begin together. Counting is switched on only after the start time and the byte count are
  // reset, so that a new window begins at zero.
  const uint32_t now = Now();
  m_statisticStart.store(now);
  m_statisticBytes.store(0);
  m_statisticOn.store(true);
  {
    WBASELIB::WAutoLock hold(&m_engineLock);
    if (m_engine) m_engine->StartStatistic(now);
  }
  WAudio_Processer_StartStatistic(m_processer, now);
  return S_OK;
}

HRESULT CAudioDevice::StopStatistic() {
  m_statisticOn.store(false);
  {
    WBASELIB::WAutoLock hold(&m_engineLock);
    if (m_engine) m_engine->StopStatistic();
  }
  WAudio_Processer_StopStatistic(m_processer);
  return S_OK;
}

HRESULT CAudioDevice::GetStatistic(uint32_t* captureRate, uint32_t* engineAverage, uint32_t* processorAverage,
                                   uint32_t* engineMaximum, uint32_t* processorMaximum, uint32_t* encodedKbps) {
  // All six outputs are required. The test comes before anything is changed, so a refused call
  // leaves the outputs and the running window as they were.
  if (!captureRate || !engineAverage || !processorAverage || !engineMaximum || !processorMaximum || !encodedKbps)
    return kFail;
  const uint32_t now = Now();
  WAVEFORMATEX engineFormat{};
  GetEngineInfo(&engineFormat);
  *captureRate = *engineAverage = *processorAverage = *engineMaximum = *processorMaximum = *encodedKbps = 0;
  const uint32_t elapsed = now - m_statisticStart.load();
  // Each read closes the window and opens the next, so the rate covers the time since the last
  // read. For two channels, 1920000 bytes in 10000 ms give 1920000 * 500 / (10000 * 2) = 48000
  // samples per second. The zeroed format has no channels when there is no engine; the rate then
  // stays 0 and the division is avoided, as it is when no time has passed.
  if (elapsed > 0 && engineFormat.nChannels > 0) {
    const uint64_t bytes = m_statisticBytes.exchange(0);
    *captureRate = uint32_t(bytes * 500u / (uint64_t(elapsed) * engineFormat.nChannels));
    m_statisticStart.store(now);
  }
  {
    WBASELIB::WAutoLock hold(&m_engineLock);
    if (m_engine) m_engine->GetStatistic(now, engineAverage, engineMaximum);
  }
  WAudio_Processer_GetStatistic(m_processer, now, processorAverage, processorMaximum, encodedKbps);
  return S_OK;
}

// --- Content source, play-local and remote-encoded sinks ---

namespace {
constexpr HRESULT kInvalidArg = HRESULT(0x80070057u);
constexpr int32_t kContentType = 1;
}  // namespace

// Content goes into two groups: the player group, so that it is heard here, and the processed
// group, so that it is encoded together with the capture. Both sources carry the same stream id.
// The player source is the required one; without it the other is removed too. RemoveContentSource
// takes m_contentLock again, so that lock must be recursive.
HRESULT CAudioDevice::AddContentSource(int32_t type, const WAVEFORMATEX* format) {
  if (!format) return kPointer;
  ADEV_LOG("AddContentSource type:%d, fmt:%d,%d", type, int(format->nSamplesPerSec), int(format->nChannels));
  if (type != kContentType) return kInvalidArg;
  WBASELIB::WAutoLock hold(&m_contentLock);
  // A second content source replaces the first.
  if (m_contentPlayerSrcId.load() != 0 || m_contentProcSrcId.load() != 0) RemoveContentSource(type);
  const uint32_t streamId = m_devManager ? CGlobalDeviceManager::NewStreamId() : 0;
  m_contentPlayerSrcId.store(m_playerGroup ? m_playerGroup->AddSource(audio_filter::AUDIO_SOURCE_RAW, format, streamId)
                                           : 0);
  if (const uint32_t id = m_contentPlayerSrcId.load(); id != 0) {
    // The map lock is taken inside the content lock here and in RemoveContentSource, while the
    // other methods take it alone. Keep that order, since the reverse could deadlock.
    std::lock_guard<std::mutex> map(m_sourceMapLock);
    m_sourceStreams[id] = streamId;
  }
  if (m_processedGroup)
    m_contentProcSrcId.store(m_processedGroup->AddSource(audio_filter::AUDIO_SOURCE_RAW, format, streamId));
  // A format the groups cannot take (not 16-bit PCM) makes no source: say so.
  if (m_contentPlayerSrcId.load() == 0) {
    RemoveContentSource(type);
    return kFail;
  }
  return S_OK;
}

HRESULT CAudioDevice::RemoveContentSource(int32_t type) {
  ADEV_LOG("RemoveContentSource type:%d", type);
  if (type != kContentType) return kInvalidArg;
  WBASELIB::WAutoLock hold(&m_contentLock);
  // The id is swapped for zero before the source is removed, so writers and the worker find no
  // source from then on, and a second removal has nothing to do. PullContent reads the processed
  // id without the content lock and depends on this.
  if (const uint32_t id = m_contentPlayerSrcId.exchange(0); id != 0) {
    if (m_playerGroup) m_playerGroup->RemoveSource(id);
    std::lock_guard<std::mutex> map(m_sourceMapLock);
    m_sourceStreams.erase(id);
  }
  if (const uint32_t id = m_contentProcSrcId.exchange(0); id != 0 && m_processedGroup)
    m_processedGroup->RemoveSource(id);
  return S_OK;
}

HRESULT CAudioDevice::WriteContentData(int32_t type, const uint8_t* data, uint32_t length) {
  if (type != kContentType) return kInvalidArg;
  if (!data) return kPointer;
  WBASELIB::WAutoLock hold(&m_contentLock);
  // Content does not pass through the pool: the calling thread writes it straight into both
  // groups. The lock keeps a replacement of the source from falling between the two writes, and
  // the results of the writes are not reported.
  if (const uint32_t id = m_contentPlayerSrcId.load(); id != 0 && m_playerGroup)
    m_playerGroup->WriteSourceData(id, data, length);
  if (const uint32_t id = m_contentProcSrcId.load(); id != 0 && m_processedGroup)
    m_processedGroup->WriteSourceData(id, data, length);
  return S_OK;
}

HRESULT CAudioDevice::SetPlayLocal(bool play) {
  ADEV_LOG("SetPlayLocal stmid[%d] bPlay[%d]", m_streamId, int(play));
  WBASELIB::WAutoLock hold(&m_contentLock);
  // A repeated request keeps the source already there. It is of the encoded kind and gets no
  // format, because its data are the frames that EncodeAndDeliver produces. m_playLocal is set
  // last, when the id is in place, so the first frame encoded for it has somewhere to go.
  if (play && m_playLocalSrcId.load() == 0 && m_playerGroup)
    m_playLocalSrcId.store(m_playerGroup->AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0));
  if (!play) {
    if (const uint32_t id = m_playLocalSrcId.exchange(0); id != 0 && m_playerGroup) m_playerGroup->RemoveSource(id);
  }
  m_playLocal.store(play);
  return S_OK;
}

HRESULT CAudioDevice::GetPlayLocal(bool* play) {
  ADEV_LOG("GetPlayLocal stmid[%d]", m_streamId);
  if (!play) return kPointer;
  *play = m_playLocal.load();
  return S_OK;
}

HRESULT CAudioDevice::AddRemoteEncodedDataSink(uint32_t sourceId, IAudioDataSink* sink, uint64_t value) {
  ADEV_LOG("AddRemoteEncodedDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  if (!sink) return kPointer;
  WBASELIB::WAutoLock hold(&m_remoteSinkLock);
  // The sink pointer is the key, so a sink listens to one source at a time. Adding it again, even
  // with another source id, changes nothing and still returns S_OK.
  const bool listed = std::any_of(m_remoteSinks.begin(), m_remoteSinks.end(),
                                  [sink](const RemoteSinkEntry& e) { return e.sink == sink; });
  if (!listed) m_remoteSinks.push_back({sourceId, sink, value});
  return S_OK;
}

HRESULT CAudioDevice::RemoveRemoteEncodedDataSink(IAudioDataSink* sink) {
  ADEV_LOG("RemoveRemoteEncodedDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  WBASELIB::WAutoLock hold(&m_remoteSinkLock);
  auto it = std::find_if(m_remoteSinks.begin(), m_remoteSinks.end(),
                         [sink](const RemoteSinkEntry& e) { return e.sink == sink; });
  if (it == m_remoteSinks.end()) return kFail;
  m_remoteSinks.erase(it);
  return S_OK;
}

HRESULT CAudioDevice::WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t length) {
  if (!data) return kPointer;
  {
    // The sinks get the packet whether or not anything is played here, so a kFail from the test
    // below does not mean that they missed it. They are called under the lock: once a removal has
    // returned on another thread, the sink gets no more calls, but a slow sink holds up the
    // caller.
    WBASELIB::WAutoLock hold(&m_remoteSinkLock);
    for (const RemoteSinkEntry& entry : m_remoteSinks)
      if (entry.sourceId == sourceId) entry.sink->OnAudioData(data, length, entry.value);
  }
  // Nothing is played: the packet would only age in the source's queue.
  if (!m_playRequested.load() || !m_playerGroup) return kFail;
  return m_playerGroup->WriteSourceData(sourceId, data, length) ? S_OK : kFail;
}

// --- Playout sources ---

namespace {
// Stall records of a source handed to the quality reporter.
class MdsTraceSink final : public ICartonStatsSink {
 public:
  // The reporter is borrowed and no reference is taken, so this object must not outlive the
  // caller's pointer.
  explicit MdsTraceSink(IJwpMds* mds) : m_mds(mds) {}
  int32_t OnCartonStats(const char* key, uint8_t kind, uint32_t startTick, uint32_t durationMs, uint8_t) override {
    return int32_t(m_mds->OnCartonStats(key, kind, startTick, durationMs));
  }

 private:
  IJwpMds* const m_mds;
};
}  // namespace

uint32_t CAudioDevice::GetSourceStreamId(uint32_t renderId) {
  std::lock_guard<std::mutex> hold(m_sourceMapLock);
  auto it = m_sourceStreams.find(renderId);
  // Zero means that the id is unknown, or that the source was added without a device manager and
  // so was given stream id 0.
  return it == m_sourceStreams.end() ? 0 : it->second;
}

// The description must be null or point to a WAVEFORMATEX for every kind: an encoded source does
// not pass it on, but the log line still reads it. An id of 0 means that no source was made, and
// then nothing enters the stream map.
uint32_t CAudioDevice::AddSource(int32_t kind, const void* description) {
  if (!m_playerGroup) return 0;
  const uint32_t remote = m_devManager ? CGlobalDeviceManager::NewStreamId() : 0;
  const auto* format = static_cast<const WAVEFORMATEX*>(description);
  // Encoded frames carry their own format.
  const void* parameter = kind == int32_t(audio_filter::AUDIO_SOURCE_ENCODED) ? nullptr : description;
  const uint32_t id = m_playerGroup->AddSource(uint32_t(kind), parameter, remote);
  ADEV_LOG("AddSource stmid[%d] SourceID[%d] remotestmid[%d], type:%d, audiofmt:%d,%d", m_streamId, id, remote,
           kind, format ? int(format->nSamplesPerSec) : 0, format ? int(format->nChannels) : 0);
  if (id != 0) {
    std::lock_guard<std::mutex> hold(m_sourceMapLock);
    m_sourceStreams[id] = remote;
  }
  return id;
}

HRESULT CAudioDevice::RemoveSource(uint32_t sourceId) {
  ADEV_LOG("RemoveSource stmid[%d] dwSourceID[%d]", m_streamId, sourceId);
  // The map entry goes whatever the group answers, so that no stream id outlives its source. The
  // result tells only whether the group knew the id.
  const bool removed = m_playerGroup && m_playerGroup->RemoveSource(sourceId);
  {
    std::lock_guard<std::mutex> hold(m_sourceMapLock);
    m_sourceStreams.erase(sourceId);
  }
  return removed ? S_OK : kFail;
}

HRESULT CAudioDevice::SetSyncTime(uint32_t sourceId, IPlaySyncTime* clock) {
  ADEV_LOG("SetSyncTime stmid[%d]", m_streamId);
  return m_playerGroup && m_playerGroup->SetSyncTime(sourceId, clock) ? S_OK : kFail;
}

int32_t CAudioDevice::SourceIsExist(uint32_t sourceId) {
  ADEV_LOG("SourceIsExist stmid[%d] dwSourceID[%d]", m_streamId, sourceId);
  return m_playerGroup && m_playerGroup->SourceIsExist(sourceId) ? 1 : 0;
}

HRESULT CAudioDevice::SetSourceVolume(uint32_t sourceId, int32_t volume) {
  ADEV_LOG("SetSourceVolume stmid[%d] dwSourceID[%d] nVolume[%d]", m_streamId, sourceId, volume);
  // A negative volume becomes 0; cast directly, -1 would turn into 4294967295. An id the group
  // does not know is not reported, since the call returns S_OK in any case.
  if (m_playerGroup) m_playerGroup->SetSourceVolume(sourceId, uint32_t(std::max(volume, 0)));
  return S_OK;
}

HRESULT CAudioDevice::GetSourceVolume(uint32_t sourceId, int32_t* volume, int32_t* maximum, int32_t* minimum) {
  WriteLevel(m_playerGroup ? int32_t(m_playerGroup->GetSourceVolume(sourceId)) : 0, volume, maximum, minimum);
  return S_OK;
}

HRESULT CAudioDevice::GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) {
  WriteLevel(m_playerGroup ? int32_t(m_playerGroup->GetSourceEnergy(sourceId)) : 0, energy, maximum, minimum);
  return S_OK;
}

HRESULT CAudioDevice::SetSourceForceMix(uint32_t sourceId, bool force) {
  if (m_playerGroup) m_playerGroup->SetSourceForceMix(sourceId, force);
  return S_OK;
}

HRESULT CAudioDevice::SetReversedDataCallback(uint32_t sourceId, IReversedDataCb* callback) {
  ADEV_LOG("Call Interface CAudioDevice::SetReversedDataCallback stmid[%d]\n", m_streamId);
  return m_playerGroup && m_playerGroup->SetReversedDataCallback(sourceId, callback) ? S_OK : kFail;
}

int32_t CAudioDevice::GroupSourceControl(uint32_t sourceId, uint32_t* sampleRate, uint32_t* channels) {
  uint32_t rate = 0, count = 0;
  // The answer is 1 or 0, not an HRESULT. The values go into locals first, so a failed lookup
  // leaves the caller's outputs untouched, and either output may be null.
  if (!m_playerGroup || !m_playerGroup->GetSourceCodecInfo(sourceId, &rate, &count)) return 0;
  if (sampleRate) *sampleRate = rate;
  if (channels) *channels = count;
  return 1;
}

HRESULT CAudioDevice::StartSourceStatistic(uint32_t sourceId) {
  return m_playerGroup ? m_playerGroup->StartSourceStatistic(sourceId) : kFail;
}

HRESULT CAudioDevice::StopSourceStatistic(uint32_t sourceId) {
  return m_playerGroup ? m_playerGroup->StopSourceStatistic(sourceId) : kFail;
}

HRESULT CAudioDevice::GetSourceStatistic(uint32_t sourceId, uint32_t* packetRate, uint32_t* queueDelay,
                                         uint32_t* decodeTime, uint32_t* reserved) {
  // The outputs are cleared before the checks, so a caller that ignores the result reads zeros and
  // not old figures. One null pointer still fails the call, after the others have been cleared.
  for (uint32_t* out : {packetRate, queueDelay, decodeTime, reserved})
    if (out) *out = 0;
  if (!packetRate || !queueDelay || !decodeTime || !reserved || !m_playerGroup) return kFail;
  return m_playerGroup->GetSourceStatistic(sourceId, packetRate, queueDelay, decodeTime, reserved);
}

HRESULT CAudioDevice::StartSourceTrace(uint32_t sourceId) {
  return m_playerGroup ? m_playerGroup->StartSourceTrace(sourceId) : kFail;
}

HRESULT CAudioDevice::StopSourceTrace(uint32_t sourceId) {
  return m_playerGroup ? m_playerGroup->StopSourceTrace(sourceId) : kFail;
}

HRESULT CAudioDevice::GetSourceTrace(uint32_t sourceId, const char* streamName, IJwpMds* monitor) {
  if (!streamName || !monitor || !m_playerGroup) return kFail;
  // The adapter lives on this stack frame, so the group has to finish with it before the call
  // returns and must not keep the pointer.
  MdsTraceSink sink(monitor);
  return m_playerGroup->GetSourceTrace(sourceId, streamName, &sink);
}

HRESULT CAudioDevice::SetSourceReportInterval(uint32_t sourceId, uint32_t intervalMs, uint32_t sequence) {
  // The group takes the interval as a signed number: 2147483648 would arrive as a negative one, so
  // it is refused here along with zero.
  if (intervalMs == 0 || intervalMs > uint32_t(INT32_MAX) || !m_playerGroup) return kFail;
  return m_playerGroup->SetSourceReportInterval(sourceId, int32_t(intervalMs), sequence);
}

HRESULT CAudioDevice::ClearSourceReportInterval(uint32_t sourceId) {
  return m_playerGroup ? m_playerGroup->ClearSourceReportInterval(sourceId) : kFail;
}

// --- Play sinks and soft mute ---

HRESULT CAudioDevice::AddPlayDataSink(IAudioDataSink* sink, uint64_t value) {
  ADEV_LOG("AddPlayDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  if (!sink) return kPointer;
  m_playSinks.Add(sink, value);
  return S_OK;
}

HRESULT CAudioDevice::RemovePlayDataSink(IAudioDataSink* sink) {
  ADEV_LOG("RemovePlayDataSink stmid[%d] pSink[%p]", m_streamId, static_cast<void*>(sink));
  m_playSinks.Remove(sink);
  return S_OK;
}

// This device offers no capture of the system's playout: nothing is registered.
HRESULT CAudioDevice::AddSysPlayDataSink(IAudioDataSink* sink) {
  ADEV_LOG("AddSysPlayDataSink pSink[%p]", static_cast<void*>(sink));
  return sink ? S_OK : kPointer;
}

HRESULT CAudioDevice::RemoveSysPlayDataSink(IAudioDataSink* sink) {
  ADEV_LOG("RemoveSysPlayDataSink pSink[%p]", static_cast<void*>(sink));
  return sink ? S_OK : kPointer;
}

HRESULT CAudioDevice::GetSysPlayDataFormat(WAVEFORMATEX*) { return S_OK; }

HRESULT CAudioDevice::SetPlaySoftMute(bool mute) {
  ADEV_LOG("SetPlaySoftMute stmid[%d] bMute[%d]", m_streamId, int(mute));
  // Takes effect in HandlePlayDataCallback from the next playout block on. Unlike SetPlayMute it
  // does not reach the engine and plays no part in the volume coupling, so the two mutes are
  // independent, and lifting one leaves the other in force.
  m_playSoftMute.store(mute);
  return S_OK;
}

HRESULT CAudioDevice::GetPlaySoftMute(bool* mute) {
  ADEV_LOG("GetPlaySoftMute stmid[%d]", m_streamId);
  if (!mute) return kPointer;
  *mute = m_playSoftMute.load();
  return S_OK;
}

}  // namespace av_device
