/*
 * Runs a duplex voice engine: captured microphone frames pass through echo cancellation, denoising
 * and gain control to the client, while client playout goes to the speaker. The capture unit's
 * thread posts frames to a queue, whose worker runs MicDataProcess. The playout unit's thread
 * pulls client audio in getAudioData, writes it to a speaker ring and a reference ring, and feeds
 * the reference to the canceller. The two directions watch each other's call counters through
 * atomics, so that each waits for the other at first but carries on when it stops. Control calls
 * reach settings and canceller state through queue tasks, and runAudioUnit must come before device
 * selection.
 */
#include "media_processor/audio_device/AudioUnitCapture.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "media_processor/algorithm/audio/aec/common/AudioResampler.h"
#include "media_processor/algorithm/audio/aec/common/DetectSpeech8k.h"
#include "media_processor/algorithm/audio/aec/common/RnnDenoise.h"
#include "media_processor/audio_device/AecDebugLog.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "platform/paths.h"

namespace {

// At 48 kHz, mono, 16-bit, 48000 bytes hold 24000 samples, or half a second of audio.
constexpr int kEngineRingBytes = 48000;
// Counts frames that went through the canceller, not captured frames: at 20 ms each, 500 of them
// are ten seconds.
constexpr int kSaveEveryFrames = 500;
// 20 ms at the detector's 8 kHz rate, the same time span as one captured frame.
constexpr int kSpeechSamples = 160;
// The microphone gain is raised only when the canceller's own gain and the speech level both pass
// their limits: gain 5 with level 600 raises it, gain 5 with level 400 does not.
constexpr float kRaiseAecGain = 4.0f;
constexpr float kRaiseLevel = 500.0f;
// Lines the render and capture threads may log: the first few, then one in a thousand.
constexpr uint32_t kEngineFreeLogLines = 8;
// The render thread's lines, noted as bits.
constexpr uint32_t kRenderReferenceWriteLine = 1;
constexpr uint32_t kRenderSpeakerWriteLine = 2;
constexpr uint32_t kRenderShortReadLine = 4;
// Half a second of one direction's calls without one of the other's: the other stopped.
constexpr int kStalledCaptureFrames = 25;
constexpr int kStalledPlayoutSamples = 24000;
constexpr uint32_t kLostPlayout = 1;
constexpr uint32_t kLostCapture = 2;

// fetch_add returns the count before this call, so calls 1 to 8 are logged, then calls 1001, 2001
// and so on. Relaxed order is enough because the counter guards no other data.
bool ShouldLog(std::atomic<uint32_t>* count) {
  const uint32_t n = count->fetch_add(1, std::memory_order_relaxed);
  return n < kEngineFreeLogLines || n % 1000 == 0;
}

// Wall-clock time in nanosecond units but with whole-second steps, so chunks written within the
// same second carry equal stamps.
uint64_t NowStamp() { return static_cast<uint64_t>(std::time(nullptr)) * 1000000000ull; }

}  // namespace

// The object must be owned by a shared_ptr, since runAudioUnit hands out weak references through
// shared_from_this. When Init fails, the half-built engine is destroyed here, so the destructor
// has to cope with members that were never made.
std::shared_ptr<AudioUnitCapture> AudioUnitCapture::Create(const std::string& dataFolder) {
  std::shared_ptr<AudioUnitCapture> engine(new (std::nothrow) AudioUnitCapture(dataFolder));
  if (!engine || !engine->Init()) return nullptr;
  return engine;
}

// The holder is allocated once and not deleted, so no destructor runs at process exit. A failed
// creation is remembered too: later calls return the same null and do not try again.
AudioUnitCapture* AudioUnitCapture::sharedAudioUnitCapture() {
  static std::mutex creation;
  static std::shared_ptr<AudioUnitCapture>* engine = nullptr;
  std::lock_guard<std::mutex> hold(creation);
  if (engine == nullptr) engine = new std::shared_ptr<AudioUnitCapture>(Create());
  return engine->get();
}

AudioUnitCapture::AudioUnitCapture(const std::string& dataFolder)
    : m_folder(dataFolder.empty() ? platform::DataDir() : dataFolder),
      m_queue([this](const uint8_t* frame, int length) { MicDataProcess(frame, length); }) {
  // The names are appended directly to the folder, so the folder has to end in a separator for the
  // files to lie inside it: "data/" gives "data/.AECParam", but "data" gives "data.AECParam".
  m_settings.path = m_folder + ".AECParam";
  m_settings.statePath = m_folder + ".AECParam2";
}

bool AudioUnitCapture::Init() {
  ClkRatioEstimator_Init(&m_clock);
  if (!AudioDeviceMgr_Create(&m_deviceMgr)) return false;
  AudioVolumeControl_Init(&m_volume);
  AudioLimiter_Init(&m_limiter);
  m_resampler = new (std::nothrow) AudioResampler();
  if (m_resampler == nullptr || AudioResampler_Init(m_resampler, 48000, 8000) != 0) return false;
  m_rnn = RnnDenoise_Create();
  if (m_rnn == nullptr) return false;
  // Started last, because the worker's frame processing uses the resampler and the denoiser made
  // above.
  if (!m_queue.Start()) {
    AecDebugLog("AECQueue could not be started\n");
    return false;
  }
  return true;
}

// The order matters. The listener goes first so that no device change rebuilds the lists, then the
// units so that no thread touches the rings, then the queue so that no task uses the canceller,
// and only then is what they shared freed.
AudioUnitCapture::~AudioUnitCapture() {
  if (m_listening) AudioDeviceMgr_RemoveListener(m_deviceMgr);
  if (m_sinkChan) m_sinkChan->stopAudioUnit();
  if (m_srcChan) m_srcChan->stopAudioUnit();
  m_queue.Stop();
  CAEC* aec = m_aec.exchange(nullptr);
  AecDestroy(&aec);
  FreeArrays();
  ReleaseRingbuffer();
  AudioDeviceMgr_Destroy(&m_deviceMgr);
  AudioVolumeControl_Free(&m_volume);
  AudioLimiter_Free(&m_limiter);
  ClkRatioEstimator_Free(&m_clock);
  if (m_resampler != nullptr) AudioResampler_Free(m_resampler);
  delete m_resampler;
  RnnDenoise_Destroy(m_rnn);
}

void AudioUnitCapture::setCallback(RealAudioCaptureCallback capture, RealAudioPlayoutCallback playout,
                                   RealAudioDeviceChangeCallback deviceChange) {
  // Each callback is swapped atomically on its own, not as a set, so a running unit may briefly
  // see a new one beside an old one. The users load the pointer once and test that copy, so a null
  // stored in between is harmless.
  m_capCb.store(capture);
  m_playCb.store(playout);
  m_devCb.store(deviceChange);
}

void AudioUnitCapture::muteMicrophone(bool mute) {
  if (m_srcChan) m_srcChan->setIsMuted(mute);
}

void AudioUnitCapture::FreeArrays() {
  // Readers follow the array pointers while holding this mutex, so freeing under it means none of
  // them can be left with a dangling entry.
  std::lock_guard<std::mutex> hold(m_devMutex);
  for (AudioDeviceArray** array : {&m_inputArray, &m_outputArray}) {
    if (*array == nullptr) continue;
    AudioDeviceMgr_FreeInputArray(*array);
    delete *array;
    *array = nullptr;
  }
}

void AudioUnitCapture::BuildArrays() {
  auto* input = new (std::nothrow) AudioDeviceArray{};
  auto* output = new (std::nothrow) AudioDeviceArray{};
  if (input != nullptr && AudioDeviceMgr_InitInputArray(m_deviceMgr, input))
    AudioDeviceMgr_FillInputArray(m_deviceMgr, input);
  if (output != nullptr && AudioDeviceMgr_InitOutputArray(m_deviceMgr, output))
    AudioDeviceMgr_FillOutputArray(m_deviceMgr, output);
  // Built aside and swapped in, so a reader waits only for the swap.
  std::lock_guard<std::mutex> hold(m_devMutex);
  // After the swaps the locals hold the previous arrays, which the loop below frees. If an
  // allocation failed, the member becomes null and the count getters report -1.
  std::swap(input, m_inputArray);
  std::swap(output, m_outputArray);
  for (AudioDeviceArray* old : {input, output}) {
    if (old == nullptr) continue;
    AudioDeviceMgr_FreeInputArray(old);
    delete old;
  }
}

void AudioUnitCapture::OnAudioDeviceChanged(void* engine) {
  auto* self = static_cast<AudioUnitCapture*>(engine);
  // The lists are rebuilt before the client hears of the change, so a callback that asks for
  // devices sees the new ones. BuildArrays has released its mutex by then, so the callback may
  // call the list getters without deadlock.
  self->BuildArrays();
  if (RealAudioDeviceChangeCallback callback = self->m_devCb.load()) callback();
  AecDebugLog("Notify caller about device change\n");
}

void AudioUnitCapture::initialize() {
  BuildArrays();
  // The lists are refreshed on each call, but the handler is registered once. If registration
  // fails, the flag stays false and the next call tries again.
  if (!m_listening) m_listening = AudioDeviceMgr_SetChangeHandler(m_deviceMgr, &OnAudioDeviceChanged, this);
}

void AudioUnitCapture::uninitialize() {
  stopAudioUnit();  // the capture and playout callbacks run only on the units' threads
  setCallback(nullptr, nullptr, nullptr);
  if (m_listening) AudioDeviceMgr_RemoveListener(m_deviceMgr);
  m_listening = false;
  FreeArrays();
}

// The playout thread reads both ring pointers without a lock, so the units must be stopped before
// this runs; runAudioUnit does so through stopAudioUnit.
void AudioUnitCapture::ReleaseRingbuffer() {
  for (_ring_buffer_internal** ring : {&m_spkRing, &m_aecRing}) {
    if (*ring == nullptr) continue;
    RingBuffer_Release(*ring);
    delete *ring;
    *ring = nullptr;
  }
}

void AudioUnitCapture::InitRingbuffer() {
  ReleaseRingbuffer();
  for (_ring_buffer_internal** ring : {&m_spkRing, &m_aecRing}) {
    auto* made = new (std::nothrow) _ring_buffer_internal{};
    // A ring is published only when it is fully set up. On failure its pointer stays null, and
    // getAudioData then plays silence instead of using it.
    if (made == nullptr || RingBuffer_Init(made, kEngineRingBytes) != MPC_S_OK) {
      AecDebugLog("ring buffer could not be made\n");
      delete made;
      continue;
    }
    made->sampleRate = 48000;
    made->bytesPerSample = 2.0f;
    *ring = made;
  }
}

// Restarts from a stopped state: lists, canceller and rings are made before the units that use
// them start. The result is 0 even when a device could not be opened; the presence flags carry
// that outcome, and the other direction runs alone.
int AudioUnitCapture::runAudioUnit() {
  stopAudioUnit();
  AecLog("SDK version %s\n", "1.1.0.1");
  initialize();
  CAEC* aec = AecCreate(m_folder.c_str());
  AecSetDataFile(aec, m_settings.statePath.c_str());
  m_aec.store(aec);
  InitRingbuffer();
  // These two fields belong to the queue's worker, so they are reset there rather than on the
  // control thread. Clearing the frame count also brings back the silent lead-in at the start of
  // capture.
  m_queue.RunAndWait([this] {
    m_doubleTalk = false;
    m_micDataCount = 0;
  });
  m_micRunning.store(false);
  m_spkRunning.store(false);

  m_sinkChan = std::make_unique<AudioUnitSinkChan>();
  m_sinkChan->setMuted(false);
  m_sinkChan->setInputDelegate(std::weak_ptr<AudioUnitInputChanDelegate>(shared_from_this()));
  const bool speaker = m_sinkChan->configAudioUnitforSink() == 0;
  if (!speaker) AecDebugLog("configure sink audio failed");
  m_srcChan = std::make_unique<AudioUnitSourceChan>();
  m_srcChan->setDelegate(std::weak_ptr<AudioUnitOutputChanDelegate>(shared_from_this()));
  const bool mic = m_srcChan->configAudioUnitforSource() == 0;
  if (!mic) AecDebugLog("configure source audio failed");
  // The ids must be stored before the names are looked up, because the lookup reads them.
  m_curMicId.store(m_srcChan->getCurrentMicID());
  m_curSpkId.store(m_sinkChan->getCurrentSpkID());
  UpdateCurrentAudioDeviceName();
  // Set before either unit starts: each direction waits for the other only when it exists.
  m_spkPresent.store(speaker);
  m_micPresent.store(mic);
  // The call totals keep growing across restarts. Taking the present totals as already seen keeps
  // calls from an earlier run from passing for a live other direction.
  m_captureSeenPlayouts.store(m_playoutCalls.load());
  m_framesWithoutPlayout.store(0);
  m_playoutSeenCaptures.store(m_captureCalls.load());
  m_samplesWithoutCapture.store(0);
  m_notedLosses.store(0);
  if (speaker && m_sinkChan->startAudioUnit() != 0) m_spkPresent.store(false);
  if (mic && m_srcChan->startAudioUnit() != 0) m_micPresent.store(false);
  // A direction missing at open is reported here, and not again should it stop later.
  m_spkLossReported.store(!m_spkPresent.load());
  m_micLossReported.store(!m_micPresent.load());
  if (!m_spkPresent.load()) AecDebugLog("no playout device: capture runs on its own clock\n");
  if (!m_micPresent.load()) AecDebugLog("no capture device: playout runs on its own clock\n");
  return 0;
}

// The units stop first, as their threads use the canceller directly or post frames for it. The
// exchange leaves null behind, so a second stop finds nothing to destroy.
int AudioUnitCapture::stopAudioUnit() {
  if (m_sinkChan) m_sinkChan->stopAudioUnit();
  if (m_srcChan) m_srcChan->stopAudioUnit();
  // The echo canceller goes on the queue, after the frames, resets and pauses queued
  // before the close; a reset or pause queued after it finds none.
  m_queue.RunAndWait([this] {
    // Written out here because no later frame may come to carry the notes into the log.
    WriteNotedLogs();
    CAEC* aec = m_aec.exchange(nullptr);
    AecDestroy(&aec);
  });
  return 0;
}

int AudioUnitCapture::resetAudioUnit() {
  m_queue.RunAndWait([this] {
    CAEC* aec = m_aec.load();
    if (aec == nullptr) {
      AecDebugLog("invalid call to resetAudioUnit\n");
      return;
    }
    AecDebugLog("Reset resetAudioUnit\n");
    AudioVolumeControl_SetInitialMicGain(&m_volume, m_curMicId.load());
    // Loads the settings saved for the current microphone and speaker, so the device names have to
    // be up to date before a reset is asked for.
    RestoreOnQueue();
    AecResetGain(aec);
    AecResetDelayTracking(aec);
    // Starts the muted lead-in again, so the client gets silence while the canceller settles on
    // the new state.
    m_micDataCount = 0;
    m_maxErle.store(0);
    m_resets.fetch_add(1);
  });
  return 0;
}

int AudioUnitCapture::pauseAudioUnit() {
  // This is where the engine writes the settings file by itself; the periodic save in
  // MicDataProcess only refreshes the record in memory. The units keep running.
  SaveAudioSettings(true);
  m_pauses.fetch_add(1);
  return 0;
}

int AudioUnitCapture::getCaptureDeviceCount() {
  std::lock_guard<std::mutex> hold(m_devMutex);
  // -1 means that no list exists, as before initialize or after uninitialize, while 0 means a list
  // without devices.
  return m_inputArray != nullptr ? m_inputArray->Count : -1;
}

int AudioUnitCapture::getPlaybackDeviceCount() {
  std::lock_guard<std::mutex> hold(m_devMutex);
  return m_outputArray != nullptr ? m_outputArray->Count : -1;
}

bool AudioUnitCapture::getCaptureDeviceName(int index, char* name) {
  std::lock_guard<std::mutex> hold(m_devMutex);
  if (m_inputArray == nullptr) {
    AecDebugLog("capture device array is not initialized.\n");
    return false;
  }
  // The index must lie within both the allocated slots and the filled ones, and a slot may still
  // be empty.
  if (index < 0 || index >= m_inputArray->Capacity || index >= m_inputArray->Count ||
      m_inputArray->Items[index] == nullptr) {
    AecDebugLog("Invalid capture device index %d of %d", index, m_inputArray->Count);
    return false;
  }
  const char* item = m_inputArray->Items[index]->Name;
  std::memcpy(name, item, std::strlen(item));
  return true;
}

bool AudioUnitCapture::getPlaybackDeviceName(int index, char* name) {
  std::lock_guard<std::mutex> hold(m_devMutex);
  if (m_outputArray == nullptr) {
    AecDebugLog("Playback device array is not initialized.\n");
    return false;
  }
  if (index < 0 || index >= m_outputArray->Capacity || index >= m_outputArray->Count ||
      m_outputArray->Items[index] == nullptr) {
    AecDebugLog("Invalid Playback device index %d of %d", index, m_outputArray->Count);
    return false;
  }
  const char* item = m_outputArray->Items[index]->Name;
  std::memcpy(name, item, std::strlen(item));
  return true;
}

bool AudioUnitCapture::DeviceUID(bool input, int index, char* uid, int size) {
  if (uid == nullptr || size <= 0) return false;
  std::lock_guard<std::mutex> hold(m_devMutex);
  AudioDeviceArray* array = input ? m_inputArray : m_outputArray;
  if (array == nullptr || index < 0 || index >= array->Capacity || index >= array->Count ||
      array->Items[index] == nullptr || array->Items[index]->UniqueId == nullptr)
    return false;
  const char* item = array->Items[index]->UniqueId;
  // The size counts the terminator: a buffer of 8 takes at most 7 characters. A longer id is cut
  // short and still reported as success.
  const size_t length = std::min<size_t>(std::strlen(item), static_cast<size_t>(size) - 1);
  std::memcpy(uid, item, length);
  uid[length] = '\0';
  return true;
}

bool AudioUnitCapture::getCaptureDeviceUID(int index, char* uid, int size) { return DeviceUID(true, index, uid, size); }

bool AudioUnitCapture::getPlaybackDeviceUID(int index, char* uid, int size) { return DeviceUID(false, index, uid, size); }

// The list index is turned into a unique id and then into a device id, so a list rebuilt in the
// meantime cannot redirect the choice. The unit must exist, so a selection before the first
// runAudioUnit returns false. The current id changes only once the unit has accepted the device.
bool AudioUnitCapture::SelectDevice(bool input, int index) {
  std::string uniqueId;
  {
    // The id is copied under the lock because a device change may free the entry. The lock ends
    // before the backend is asked, so list readers do not wait for it.
    std::lock_guard<std::mutex> hold(m_devMutex);
    AudioDeviceArray* array = input ? m_inputArray : m_outputArray;
    const int count = array != nullptr ? array->Count : 0;
    if (array == nullptr || index < 0 || index >= array->Capacity || index >= count ||
        array->Items[index] == nullptr) {
      AecDebugLog(input ? "Invalid capture device index %d of %d" : "Invalid playback device index %d of %d", index,
                  count);
      return false;
    }
    uniqueId = array->Items[index]->UniqueId;
  }
  uint32_t id = 0;
  if (!AudioDeviceMgr_FindDeviceId(m_deviceMgr, uniqueId.c_str(), &id)) return false;
  if (input) {
    if (!m_srcChan || !m_srcChan->setCaptureDevice(id)) return false;
    m_curMicId.store(id);
  } else {
    if (!m_sinkChan || !m_sinkChan->setPlaybackDevice(id)) return false;
    m_curSpkId.store(id);
  }
  // The names have to change before the reset, which restores the record found under them.
  UpdateCurrentAudioDeviceName();
  resetAudioUnit();
  return true;
}

bool AudioUnitCapture::setCaptureDeviceID(int index) { return SelectDevice(true, index); }

bool AudioUnitCapture::setPlaybackDeviceID(int index) { return SelectDevice(false, index); }

bool AudioUnitCapture::setPlaybackVolume(int volume) {
  if (volume < 0 || volume > 100) return false;
  AudioLimiter_SetVolume(&m_limiter, volume);
  // Volume 50 gives a scale of 0.5. The playout thread reads it afresh for each chunk, so a change
  // takes effect with the next one.
  m_playoutScale.store(static_cast<float>(volume) / 100.0f);
  AecDebugLog("setPlaybackVolume %d\n", volume);
  return true;
}

bool AudioUnitCapture::setCaptureVolume(int volume) {
  if (volume < 0 || volume > 100) return false;
  return AudioVolumeControl_SetVolume(&m_volume, m_curMicId.load(), volume, true);
}

void AudioUnitCapture::setMicGainControl(bool on) { AudioVolumeControl_SetEnabled(&m_volume, on); }

void AudioUnitCapture::UpdateCurrentAudioDeviceName() {
  // Asked of the backend here, on the control thread (that may allocate and take the
  // backend's lock); "AECQueue" only copies the fixed buffers.
  char mic[sizeof(m_settings.micName)] = {};
  // Zeroed first, so a device with id 0 gets an empty name instead of keeping the previous one.
  char spk[sizeof(m_settings.spkName)] = {};
  if (const uint32_t id = m_curMicId.load(); id != 0) AudioDeviceMgr_GetDeviceName(m_deviceMgr, id, mic);
  if (const uint32_t id = m_curSpkId.load(); id != 0) AudioDeviceMgr_GetDeviceName(m_deviceMgr, id, spk);
  m_queue.RunAndWait([&] {
    std::memcpy(m_settings.micName, mic, sizeof(mic));
    std::memcpy(m_settings.spkName, spk, sizeof(spk));
  });
}

bool AudioUnitCapture::SaveOnQueue(bool writeFile) {
  // The highest ERLE is tracked in an atomic outside the settings, so it is copied in before the
  // record is built from them. Must run on the queue, as m_settings has no lock of its own.
  m_settings.maxErle = m_maxErle.load();
  return AudioSettings_Save(&m_settings, m_aec.load(), &m_clock, writeFile);
}

bool AudioUnitCapture::RestoreOnQueue() { return AudioSettings_Restore(&m_settings, m_aec.load()); }

bool AudioUnitCapture::SaveAudioSettings(bool writeFile) {
  bool saved = false;
  // RunAndWait returns after the task has run, which is why the lambda may write to a local by
  // reference.
  m_queue.RunAndWait([&] { saved = SaveOnQueue(writeFile); });
  return saved;
}

bool AudioUnitCapture::RestoreSavedAudioSettings() {
  bool restored = false;
  m_queue.RunAndWait([&] { restored = RestoreOnQueue(); });
  return restored;
}

// The task runs on the queue and may use the pointer freely there, but must not keep it: after it
// returns, the worker may change the settings again.
void AudioUnitCapture::WithSettings(const std::function<void(AudioSettingsContext*)>& task) {
  m_queue.RunAndWait([&] { task(&m_settings); });
}

// The fill is in bytes, and 0 also stands for a missing ring.
int AudioUnitCapture::speakerRingFill() { return m_spkRing != nullptr ? m_spkRing->GetReadLength(m_spkRing) : 0; }

// Runs on the capture unit's thread, so it only updates atomics and hands the frame to the queue.
// Frames are dropped until the playout has made its first call, unless there is no playout to wait
// for.
void AudioUnitCapture::outputAudioBuffer(void* bytes, unsigned length, unsigned) {
  m_captureCalls.fetch_add(1, std::memory_order_relaxed);
  m_micPresent.store(true);
  m_micRunning.store(true);
  // A playout that stopped (its device gone or failed) is no longer waited for, and the
  // canceller passes the microphone through until it runs again.
  if (const uint64_t playouts = m_playoutCalls.load(std::memory_order_relaxed);
      playouts != m_captureSeenPlayouts.load(std::memory_order_relaxed)) {
    m_captureSeenPlayouts.store(playouts, std::memory_order_relaxed);
    m_framesWithoutPlayout.store(0, std::memory_order_relaxed);
  } else if (m_spkPresent.load() &&
             m_framesWithoutPlayout.fetch_add(1, std::memory_order_relaxed) + 1 >= kStalledCaptureFrames) {
    // The 25th capture call in a row without a new playout call gets here. Clearing both flags
    // lets that very frame through the test below, and MicDataProcess then bypasses the canceller.
    m_spkPresent.store(false);
    m_spkRunning.store(false);
    // The exchange lets only the first loss of a run be noted. No notice is posted, since the
    // capture frames that follow bring the worker to the note.
    if (!m_spkLossReported.exchange(true)) m_notedLosses.fetch_or(kLostPlayout);
  }
  if (!m_spkRunning.load() && m_spkPresent.load()) return;
  if (length != kFrameBytes) {
    if (ShouldLog(&m_captureLogs)) {
      // The length is kept for the worker to log. This buffer is not queued as a frame, so a
      // notice is posted in its place.
      m_notedBadLength.store(length);
      m_queue.PostNotice();
    }
    return;
  }
  m_queue.PostFrame(bytes);
}

void AudioUnitCapture::NoteRenderLog(uint32_t line) {
  // The three render messages share one counter, so frequent errors of one kind also thin out the
  // others.
  if (ShouldLog(&m_renderLogs)) m_notedRenderLines.fetch_or(line);
}

void AudioUnitCapture::WriteNotedLogs() {
  // Each exchange takes the note and clears it, so it is logged once. Events of the same kind
  // since the last visit merge into one line. For the bad length, -1 means none, which keeps a
  // length of 0 reportable.
  const uint32_t losses = m_notedLosses.exchange(0);
  if (losses & kLostPlayout) AecDebugLog("playout device stopped: capture runs on its own clock\n");
  if (losses & kLostCapture) AecDebugLog("capture device stopped: playout runs on its own clock\n");
  if (const int64_t length = m_notedBadLength.exchange(-1); length >= 0)
    AecDebugLog("Invalid data length from microphone %d\n", static_cast<int>(length));
  const uint32_t lines = m_notedRenderLines.exchange(0);
  if (lines & kRenderReferenceWriteLine) AecDebugLog("_pAECRingBuffer::Write error, ignored!\n");
  if (lines & kRenderSpeakerWriteLine) AecDebugLog("_pSpeakerRingBuffer::Write error, ignored!\n");
  if (lines & kRenderShortReadLine) AecDebugLog("pRingBuffer 2 GetReadLength not enough data\n");
}

// Runs on the queue's worker. Pending log notes are written even when there is no frame to
// process. Otherwise one frame goes through cancellation, denoising and gain control, and then to
// the client.
void AudioUnitCapture::MicDataProcess(const uint8_t* bytes, int length) {
  WriteNotedLogs();
  if (bytes == nullptr || length != kFrameBytes) return;
  int16_t frame[kFrameSamples];
  // Copied into an int16_t array, so the samples are aligned, and the raw capture stays intact
  // beside the processed output.
  std::memcpy(frame, bytes, kFrameBytes);
  int16_t out[kFrameSamples] = {};
  CAEC* aec = m_aec.load();
  ClkRatioEstimator_UpdateMic(&m_clock, m_curMicId.load());
  const float ratio = ClkRatioEstimator_Estimate(&m_clock, aec);
  // Without a playout there is no reference: the canceller passes the microphone through.
  if (m_enableAec.load() && m_spkRunning.load()) {
    ++m_frameCount;
    AecStats stats{0, 1.0, 0.0f, 0.0f};
    AecGetStats(aec, &stats);
    if (stats.erle > m_maxErle.load()) m_maxErle.store(stats.erle);
    // Speech is detected further down, on this function's output, so the flag passed in here
    // describes an earlier frame. The highest ERLE is raised just before, so it already covers the
    // latest statistics.
    m_doubleTalk = AecProcessFrame(aec, frame, out, m_speechDetected, ratio, m_maxErle.load());
    AudioLimiter_UpdateTalkState(&m_limiter, m_doubleTalk);
    if (m_frameCount >= kSaveEveryFrames) {
      // False keeps this in memory, so frame processing does not wait for a settings-file write.
      SaveOnQueue(false);
      m_frameCount = 0;
    }
  } else {
    // Without echo cancellation, or a reference, the microphone goes on as it was captured.
    std::memcpy(out, frame, kFrameBytes);
  }
  if (m_enableRnn.load()) RnnDenoiseFrame(m_rnn, out, kFrameBytes, out);

  const uint32_t micId = m_curMicId.load();
  // Clipping is looked for in the raw capture, as processing could hide it. A clipped frame lowers
  // the gain and skips speech detection, so m_speechDetected keeps its last value.
  if (!AudioVolumeControl_DetectClipping(&m_volume, frame, kFrameSamples)) {
    int16_t low[kSpeechSamples];
    // Anything but a full 160 samples skips detection, since the rest of the array would be
    // uninitialized.
    if (AudioResampler_Process(m_resampler, out, kFrameSamples, low, kSpeechSamples) == kSpeechSamples) {
      uint8_t speech = 0;
      float level = 0;
      DetectSpeech8k(low, kSpeechSamples, &speech, &level);
      m_speechDetected = speech != 0;
      if (AecGetGain(aec) > kRaiseAecGain && m_speechDetected && level > kRaiseLevel)
        AudioVolumeControl_IncreaseMicGain(&m_volume, micId, aec, true, level);
    }
  } else {
    if (ShouldLog(&m_clipLogs)) AecDebugLog("audio clipping\n");
    AudioVolumeControl_DecreaseMicGain(&m_volume, micId, aec, true);
  }
  // The first kMutedFrames frames after an open or a reset reach the client as zeros. They have
  // still passed through all the steps above, so the canceller and gain control adapt during the
  // silence.
  if (m_micDataCount < kMutedFrames) {
    ++m_micDataCount;
    std::memset(out, 0, kFrameBytes);
  }
  if (RealAudioCaptureCallback callback = m_capCb.load()) callback(out, kFrameSamples, 1);
}

// Runs on the playout unit's thread. It tops up the rings with at most one client chunk per call,
// moves whole reference frames to the canceller, then fills the buffer from the speaker ring.
void AudioUnitCapture::getAudioData(void* buffer, unsigned length, unsigned) {
  // Cleared first, so that each early return below plays silence.
  std::memset(buffer, 0, length);
  m_playoutCalls.fetch_add(1, std::memory_order_relaxed);
  m_spkPresent.store(true);
  m_spkRunning.store(true);
  // A capture that stopped is no longer waited for: playout goes on on its own clock.
  if (const uint64_t captures = m_captureCalls.load(std::memory_order_relaxed);
      captures != m_playoutSeenCaptures.load(std::memory_order_relaxed)) {
    m_playoutSeenCaptures.store(captures, std::memory_order_relaxed);
    m_samplesWithoutCapture.store(0, std::memory_order_relaxed);
  } else if (m_micPresent.load() &&
             m_samplesWithoutCapture.fetch_add(int(length / 2), std::memory_order_relaxed) + int(length / 2) >=
                 kStalledPlayoutSamples) {
    m_micPresent.store(false);
    m_micRunning.store(false);
    if (!m_micLossReported.exchange(true)) {
      m_notedLosses.fetch_or(kLostCapture);
      // With capture stopped, no frame would bring the worker to the note, so it is woken
      // explicitly.
      m_queue.PostNotice();
    }
  }
  if (!m_micRunning.load() && m_micPresent.load()) return;
  _ring_buffer_internal* speaker = m_spkRing;
  _ring_buffer_internal* reference = m_aecRing;
  if (speaker == nullptr || reference == nullptr) return;
  ClkRatioEstimator_UpdateSpk(&m_clock, m_curSpkId.load());
  // The client is asked for more only while the ring is below its lead, which bounds the delay
  // between the client's audio and the speaker.
  if (speaker->GetReadLength(speaker) < kSpeakerLead) {
    int16_t chunk[kFrameSamples] = {};
    // Set to a full frame of zeros beforehand, so without a callback silence is queued and the
    // reference goes on. The callback may lower the byte count, and the clamps below keep it
    // within the chunk.
    int chunkBytes = kFrameBytes;
    int samples = kFrameSamples / 2;
    if (RealAudioPlayoutCallback callback = m_playCb.load())
      callback(reinterpret_cast<uint8_t*>(chunk), &chunkBytes, &samples);
    if (chunkBytes < 0) chunkBytes = 0;
    if (chunkBytes > kFrameBytes) chunkBytes = kFrameBytes;
    const float scale = m_playoutScale.load(std::memory_order_relaxed);
    if (scale < 1.0f) {
      for (int i = 0; i < chunkBytes / 2; ++i) chunk[i] = static_cast<int16_t>(static_cast<float>(chunk[i]) * scale);
    }
    // Scaling and limiting come before both writes, so the canceller's reference holds the same
    // samples as the speaker ring.
    AudioLimiter_Process(&m_limiter, chunk, chunkBytes);
    if (chunkBytes > 0) {
      const uint64_t now = NowStamp();
      if (reference->Write(reference, chunk, chunkBytes, now) < chunkBytes) {
        NoteRenderLog(kRenderReferenceWriteLine);
        return;
      }
      if (speaker->Write(speaker, chunk, chunkBytes, now) < chunkBytes) {
        NoteRenderLog(kRenderSpeakerWriteLine);
        return;
      }
    }
  }
  CAEC* aec = m_aec.load();
  // Only whole frames are handed on; a shorter remainder stays in the ring until a later chunk
  // completes it.
  while (reference->GetReadLength(reference) >= kFrameBytes) {
    int16_t far[kFrameSamples];
    if (reference->Read(reference, far, kFrameBytes, nullptr) < kFrameBytes) {
      NoteRenderLog(kRenderShortReadLine);
      break;
    }
    AecPutFarEnd(aec, far);
  }
  // Checked again because the client may have delivered too little. Playing waits until the lead
  // is there, and the buffer stays silent until then.
  if (speaker->GetReadLength(speaker) < kSpeakerLead) return;
  if (speaker->Read(speaker, buffer, static_cast<int>(length), nullptr) < static_cast<int>(length)) {
    NoteRenderLog(kRenderShortReadLine);
    // A short read may have filled part of the buffer, so it is cleared again and the request
    // plays as plain silence.
    std::memset(buffer, 0, length);
  }
}
