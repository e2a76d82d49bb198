/*
 * Carries PCM between the audio devices and the application's callbacks in 10 ms frames,
 * converting where the formats differ. Captured bytes enter at PutCaptureData and leave through
 * ProcessCaptureFrame. The playout device pulls through GetPlayData, which has ProducePlayFrame
 * fill frames and, when the far-end reference is on, pass them to the echo processor. Streams
 * start and stop under m_lock, with m_capLock and m_playLock guarding what the audio threads read.
 * Those threads only try their lock, and drop input or play silence instead of waiting.
 * InitBeforeRun has to come first, since it allocates the frame buffers.
 */
#include "Sonvix/waudio/AudioManagerBase.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/waudio/AudioParamIds.h"
#include "Sonvix/waudio/VolumeMac.h"
#include "Sonvix/waudio/WAudioModule.h"
#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"
#include "gantrel/framework/iconfigcenter.h"
#include "platform/paths.h"
#include "platform/private_file.h"

namespace waudio {

namespace {

constexpr int32_t kStatisticInvalidPointer = static_cast<int32_t>(0x80004005);

// The fallback covers both a missing config center and a key without a value.
int64_t ConfigInt(const char* key, int64_t fallback) {
  IConfigCenter* config = WAudio_GetConfigCenter();
  int64_t value = fallback;
  if (config == nullptr || !config->GetInt64(key, &value)) return fallback;
  return value;
}

// Local value only: a server must never be able to start recording a user's audio.
bool RecordSwitch() {
  IConfigCenter* config = WAudio_GetConfigCenter();
  bool on = false;
  return config != nullptr && config->LocalGetBool("sonvix.test.audio.engine.record", &on) && on;
}

// Null when the folder or the file cannot be had. WriteDump skips a null file, so a failed dump
// does not disturb the audio.
FILE* OpenDump(const char* name) {
  const std::string folder = platform::DataDir();
  if (!platform::EnsureDir(folder)) return nullptr;
  return platform::OpenPrivateFile(folder + name, false);
}

void WriteDump(FILE* file, const void* data, uint32_t bytes) {
  if (file != nullptr) fwrite(data, 1, bytes, file);
}

// Bytes in 10 ms of a format: 16-bit mono at 48000 Hz is 96000 / 100 = 960.
uint32_t FrameBytes(const WAVEFORMATEX& format) { return format.nAvgBytesPerSec / 100; }

// Raw 0..65535 to percent, as the engine reads volumes.
uint32_t RawToPercent(uint32_t raw) { return static_cast<uint32_t>(raw * 100u + 65500u) / 65535u; }

}  // namespace

// Every format starts as the application's, so GetCapFormat has a usable answer before any device
// is opened.
CAudioManagerBase::CAudioManagerBase() {
  audio_filter::MakePcmFormat(&m_appFormat, 48000, 1);
  m_aecNear = m_aecFar = m_aecOut = m_playDevFormat = m_capDevFormat = m_appFormat;
}

// Does not close the devices, so both streams must have been stopped: m_dataProc and m_aecControl
// point into the processor released here. Each dump is closed under the lock its writer holds.
CAudioManagerBase::~CAudioManagerBase() {
  {
    std::lock_guard<std::mutex> play(m_playLock);
    CloseLocalFile();
    if (m_playDump != nullptr) fclose(m_playDump);
    m_playDump = nullptr;
  }
  {
    std::lock_guard<std::mutex> capture(m_capLock);
    if (m_capDump != nullptr) fclose(m_capDump);
    m_capDump = nullptr;
  }
  m_ownedAec.reset();
  m_ownedVolume.reset();
  WAUDIO_LOG("CAudioManagerBase Call Destruction.");
}

// One object serves as data path and control. It is created at the first request, and the result
// may be null.
IAECDataProc* CAudioManagerBase::GetAECDataProc() {
  if (!m_aecTried) CreateAECProcessor();
  return m_ownedAec.get();
}

IAECControl* CAudioManagerBase::GetAECControl() {
  if (!m_aecTried) CreateAECProcessor();
  return m_ownedAec.get();
}

IVolumeControl* CAudioManagerBase::GetVolumeControl() {
  if (!m_ownedVolume) m_ownedVolume = std::make_unique<VolumeMac>();
  return m_ownedVolume.get();
}

// Answers with an empty id, so a caller that ignores the return value does not read stale text. A
// buffer without room is left alone.
int CAudioManagerBase::RealGetCapDevUniqueId(int, char* uid, uint32_t capacity) {
  if (uid != nullptr && capacity > 0) uid[0] = '\0';
  return 0;
}

int CAudioManagerBase::RealGetPlayDevUniqueId(int, char* uid, uint32_t capacity) {
  if (uid != nullptr && capacity > 0) uid[0] = '\0';
  return 0;
}

// The flag is set first so that there is a single attempt, even if it creates nothing. Terminal
// types 1 and 3 force engine 1, and only engine 0 has a processor here, so on those terminals
// m_ownedAec stays null and audio runs without echo processing.
void CAudioManagerBase::CreateAECProcessor() {
  m_aecTried = true;
  int engineType = static_cast<int>(ConfigInt("sonvix.audio.process.engine", 0));
  const int terminalType = static_cast<int>(ConfigInt("sonvix.terminal.type", 0));
  WAUDIO_LOG("CreateAECProcessor engineType=%d, terminalType:%d", engineType, terminalType);
  if (terminalType == 1 || terminalType == 3) engineType = 1;
  if (engineType == 0) m_ownedAec = std::make_unique<CWebRTCAECProcessor>();
}

// True with the converter not ready means that no conversion is needed; users test IsReady and
// otherwise pass the data through. The Reset keeps a converter of an earlier format pair from
// staying active.
bool CAudioManagerBase::SetConverter(audio_filter::AudioWaveFormatTrans* trans, const WAVEFORMATEX& from,
                                     const WAVEFORMATEX& to) {
  trans->Reset();
  if (from.nChannels == to.nChannels && from.nSamplesPerSec == to.nSamplesPerSec) return true;
  return trans->Init(from, to);
}

// Works once: later calls return true and do not read the configuration again. An echo processor
// that refuses to start is not an error; both its pointers become null and audio goes on without
// it.
bool CAudioManagerBase::InitBeforeRun(const WAVEFORMATEX*) {
  WBASELIB::WAutoLock control(&m_lock);
  if (m_initialised) return true;
  const int terminalType = static_cast<int>(ConfigInt("sonvix.terminal.type", 0));
  m_captureMode = terminalType == 3 ? kTerminalCaptureMode
                                    : static_cast<int>(ConfigInt("sonvix.audio.capture.mode", m_captureMode));
  m_playMode = static_cast<int>(ConfigInt("sonvix.audio.play.mode", m_playMode));

  IVolumeControl* volume = GetVolumeControl();
  IAECControl* aecControl = GetAECControl();
  IAECDataProc* dataProc = aecControl != nullptr ? GetAECDataProc() : nullptr;
  m_aecNear = m_aecFar = m_aecOut = m_appFormat;
  // Init gets the three formats by pointer and may change them, so the converters are set up only
  // afterwards.
  if (aecControl != nullptr && !aecControl->Init(&m_aecNear, &m_aecFar, &m_aecOut)) {
    aecControl = nullptr;
    dataProc = nullptr;
    WAUDIO_LOG("Audio PrePorcessor Init Failed");
  }
  const bool record = RecordSwitch();

  // Configuration and engine setup are finished by now, which keeps the time short in which the
  // audio threads find their locks taken. This is where both are held together: m_capLock first,
  // then m_playLock.
  std::lock_guard<std::mutex> capture(m_capLock);
  std::lock_guard<std::mutex> play(m_playLock);
  m_volume = volume;
  m_aecControl = aecControl;
  m_dataProc = dataProc;
  if (m_dataProc != nullptr) {
    if (!SetConverter(&m_outToApp, m_aecOut, m_appFormat)) WAUDIO_LOG("InitBeforeRun out converter not set up");
    if (!SetConverter(&m_farTrans, m_appFormat, m_aecFar)) WAUDIO_LOG("InitBeforeRun far converter not set up");
  }
  m_capDevFormat = m_aecNear;
  m_playDevFormat = m_appFormat;
  m_capMeter.Init();
  m_playMeter.Init();
  // Allocated here, on the control thread, so that the audio paths need no allocation.
  // kFrameBufferBytes bounds each frame, and PutCaptureData and GetPlayData refuse a larger one.
  m_playScratch.reset(new uint8_t[kFrameBufferBytes]());
  m_capAccum.reset(new uint8_t[kFrameBufferBytes]());
  m_capConverted.reset(new uint8_t[kFrameBufferBytes]());
  m_playCarry.reset(new uint8_t[kFrameBufferBytes]());
  m_farScratch.reset(new uint8_t[kFrameBufferBytes]());
  m_capFill = 0;
  m_carryLen = 0;
  if (record) {
    m_capDump = OpenDump("capfile.pcm");
    m_playDump = OpenDump("playfile.pcm");
  }
  m_initialised = true;
  WAUDIO_LOG("InitBeforeRun capmode:%d, paymode:%d, [App SampleRate %d Channel %d] [Aec SampleRate %d Channel %d]",
             m_captureMode, m_playMode, int(m_appFormat.nSamplesPerSec), int(m_appFormat.nChannels),
             int(m_aecOut.nSamplesPerSec), int(m_aecOut.nChannels));
  return true;
}

// Restarting a running capture stops it first, and StopCapture takes m_lock again, so that lock
// must allow re-entry by its thread. If the device does not open, capture stays stopped.
bool CAudioManagerBase::StartCapture(int index, void* user, CaptureDataCallback callback) {
  WBASELIB::WAutoLock control(&m_lock);
  WAUDIO_LOG("StartCapture deviceId=%d", index);
  if (m_capturing.load()) StopCapture();
  WAVEFORMATEX deviceFormat = m_aecNear;
  {
    std::lock_guard<std::mutex> capture(m_capLock);
    // Leftover bytes belong to the previous device and must not be joined to the first bytes of
    // the new one.
    m_capFill = 0;
  }
  // Called without m_capLock, as the device may start delivering into PutCaptureData from here on.
  if (!RealAudioSetCaptureDevID(index, &deviceFormat)) return false;
  {
    std::lock_guard<std::mutex> capture(m_capLock);
    m_capDevFormat = deviceFormat;
    m_capIndex = index;
    m_capUser = user;
    m_capCallback = callback;
    if (m_dataProc != nullptr) {
      SetConverter(&m_capToNear, m_capDevFormat, m_aecNear);
      SetConverter(&m_capToFar, m_capDevFormat, m_aecFar);
    }
    if (!SetConverter(&m_capTrans, m_capDevFormat, m_appFormat)) WAUDIO_LOG("StartCapture converter not set up");
    // Cleared a second time: bytes that arrived since the device opened were collected while
    // m_capDevFormat still held the old format.
    m_capFill = 0;
  }
  if (m_volume != nullptr && m_volume->OpenMicrophone(static_cast<uint32_t>(index)) != 1)
    WAUDIO_LOG("ERR:OpenMicrophone failed,nDeviceID=%d.", index);
  // Reference frames queued before this start do not match the new capture, so they are dropped.
  if (m_aecControl != nullptr) m_aecControl->Reset();
  m_capturing.store(true);
  WAUDIO_LOG("StartCapture CapChns[%d] CapSamps[%d],AecChns[%d] AecSamles[%d]", int(deviceFormat.nChannels),
             int(deviceFormat.nSamplesPerSec), int(m_aecNear.nChannels), int(m_aecNear.nSamplesPerSec));
  return true;
}

// The device is closed before the callback is cleared. PutCaptureData holds m_capLock while it
// calls the callback, so once this returns, m_capUser is no longer used and its owner may release
// it.
void CAudioManagerBase::StopCapture() {
  WBASELIB::WAutoLock control(&m_lock);
  WAUDIO_LOG("StopCapture");
  CloseCaptureDevice();
  if (m_volume != nullptr) m_volume->CloseMicrophone();
  std::lock_guard<std::mutex> capture(m_capLock);
  m_capTrans.Reset();
  m_capToNear.Reset();
  m_capToFar.Reset();
  m_capCallback = nullptr;
  m_capUser = nullptr;
  m_capturing.store(false);
}

// Follows the order of StartCapture, except that conversion runs from the application's format to
// the device's.
bool CAudioManagerBase::StartPlay(int index, void* user, PlayDataCallback callback) {
  WBASELIB::WAutoLock control(&m_lock);
  if (m_playing.load()) StopPlay();
  WAVEFORMATEX deviceFormat = m_appFormat;
  {
    std::lock_guard<std::mutex> play(m_playLock);
    m_carryLen = 0;
  }
  if (!RealAudioSetPlayoutDevID(index, &deviceFormat)) return false;
  {
    std::lock_guard<std::mutex> play(m_playLock);
    m_playDevFormat = deviceFormat;
    m_playIndex = index;
    m_playUser = user;
    m_playCallback = callback;
    if (!SetConverter(&m_playTrans, m_appFormat, m_playDevFormat)) WAUDIO_LOG("StartPlay converter not set up");
    // The device may have asked for data between opening and this point. What was carried over
    // then is in the old format.
    m_carryLen = 0;
  }
  if (m_volume != nullptr && m_volume->OpenSpeaker(static_cast<uint32_t>(index)) != 1)
    WAUDIO_LOG("ERR:OpenSpeaker failed,nDeviceID=%d.", index);
  if (m_aecControl != nullptr) m_aecControl->Reset();
  m_playing.store(true);
  WAUDIO_LOG("INF:CAudioManagerBase::StartPlay PlayChns[%d] PlaySamps[%d],AecChns[%d] AecSamles[%d]",
             int(deviceFormat.nChannels), int(deviceFormat.nSamplesPerSec), int(m_aecFar.nChannels),
             int(m_aecFar.nSamplesPerSec));
  return true;
}

// As with capture, m_playLock makes sure that no callback is still running with m_playUser when
// this returns.
void CAudioManagerBase::StopPlay() {
  WBASELIB::WAutoLock control(&m_lock);
  ClosePlayDevice();
  if (m_volume != nullptr) m_volume->CloseSpeaker();
  std::lock_guard<std::mutex> play(m_playLock);
  m_playTrans.Reset();
  m_playCallback = nullptr;
  m_playUser = nullptr;
  m_playing.store(false);
}

uint32_t CAudioManagerBase::CaptureFill() {
  std::lock_guard<std::mutex> capture(m_capLock);
  return m_capFill;
}

// Cuts device blocks of any size into 10 ms frames. With 960-byte frames, 200 bytes waiting and
// 2000 arriving, 760 complete the first frame, 960 are processed directly and 280 are kept. If a
// control call holds the lock, the block is counted as dropped, because the device thread must not
// wait.
void CAudioManagerBase::PutCaptureData(const uint8_t* data, uint32_t bytes) {
  std::unique_lock<std::mutex> capture(m_capLock, std::try_to_lock);
  if (!capture.owns_lock()) {
    m_droppedCapture.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const uint32_t frame = FrameBytes(m_capDevFormat);
  if (!m_capAccum || data == nullptr || frame == 0 || frame > kFrameBufferBytes) return;
  // The bytes kept are fewer than one frame, so they fit into m_capAccum. This relies on
  // StartCapture clearing m_capFill when the format changes; otherwise the subtraction below could
  // wrap.
  if (m_capFill + bytes < frame) {
    std::memcpy(m_capAccum.get() + m_capFill, data, bytes);
    m_capFill += bytes;
    return;
  }
  if (m_capFill > 0) {
    const uint32_t needed = frame - m_capFill;
    std::memcpy(m_capAccum.get() + m_capFill, data, needed);
    data += needed;
    bytes -= needed;
    m_capFill = 0;
    ProcessCaptureFrame(m_capAccum.get(), frame);
  }
  // Whole frames are taken straight from the device's memory without a copy.
  while (bytes >= frame) {
    ProcessCaptureFrame(data, frame);
    data += frame;
    bytes -= frame;
  }
  std::memcpy(m_capAccum.get(), data, bytes);
  m_capFill = bytes;
}

// Runs with m_capLock held and calls the application twice: kind 1 with the raw device frame, even
// when muted, and kind 0 with the application's format. The callback must not call StopCapture,
// GetCapFormat or CaptureFill, as they would lock the same non-recursive mutex again.
void CAudioManagerBase::ProcessCaptureFrame(const uint8_t* frame, uint32_t bytes) {
  WriteDump(m_capDump, frame, bytes);
  if (m_capCallback != nullptr) m_capCallback(m_capUser, 1, frame, bytes);
  m_farRef.store(false);
  const uint8_t* data = frame;
  uint32_t length = bytes;
  if (m_capTrans.IsReady()) {
    // On input the length is the room in the buffer, on return the bytes written. If the
    // conversion fails, only the raw frame has been delivered.
    length = kFrameBufferBytes;
    if (!m_capTrans.Trans(frame, bytes, m_capConverted.get(), &length)) return;
    data = m_capConverted.get();
  }
  // Measured before the mute check, so the level keeps moving while the microphone is muted.
  m_capMeter.CalcEnergy(data, length);
  if (!m_capMute.load() && m_capCallback != nullptr) m_capCallback(m_capUser, 0, data, length);
}

// Serves requests of any size from whole frames and carries the rest over. With 960-byte frames a
// first request for 1024 uses one frame plus 64 bytes of a second and keeps 896. The next 1024
// take those 896 plus 128 of a new frame and keep 832.
void CAudioManagerBase::GetPlayData(uint8_t* buffer, uint32_t bytes) {
  if (buffer == nullptr) return;
  std::unique_lock<std::mutex> play(m_playLock, std::try_to_lock);
  const uint32_t frame = play.owns_lock() ? FrameBytes(m_playDevFormat) : 0;
  // Silence is the answer when the lock is taken, before InitBeforeRun or for an unusable format,
  // so the device does not play leftover memory.
  if (frame == 0 || !m_playCarry || frame > kFrameBufferBytes) {
    std::memset(buffer, 0, bytes);
    return;
  }
  uint8_t* const start = buffer;
  const uint32_t requested = bytes;
  if (m_carryLen >= bytes) {
    std::memcpy(buffer, m_playCarry.get(), bytes);
    m_carryLen -= bytes;
    // The two ranges may overlap, which memcpy does not allow.
    std::memmove(m_playCarry.get(), m_playCarry.get() + bytes, m_carryLen);
  } else {
    std::memcpy(buffer, m_playCarry.get(), m_carryLen);
    buffer += m_carryLen;
    bytes -= m_carryLen;
    m_carryLen = 0;
    while (bytes >= frame) {
      ProducePlayFrame(buffer, frame);
      buffer += frame;
      bytes -= frame;
    }
    if (bytes > 0) {
      // The carry buffer is empty at this point, so it can take the whole frame; its unused tail
      // then moves to the front.
      ProducePlayFrame(m_playCarry.get(), frame);
      std::memcpy(buffer, m_playCarry.get(), bytes);
      m_carryLen = frame - bytes;
      std::memmove(m_playCarry.get(), m_playCarry.get() + bytes, m_carryLen);
    }
  }
  WriteDump(m_playDump, start, requested);
}

// Makes one device frame. The order matters: the test signal replaces the application's audio,
// mute comes after both, and the echo processor is then given what will really be heard, which is
// zeros when muted.
void CAudioManagerBase::ProducePlayFrame(uint8_t* out, uint32_t bytes) {
  uint8_t* work = out;
  uint32_t appBytes = bytes;
  if (m_playTrans.IsReady()) {
    // Works backwards from the device's bytes to the application bytes needed to produce them,
    // limited to the scratch buffer.
    appBytes = std::min(m_playTrans.GetInputLen(bytes), kFrameBufferBytes);
    work = m_playScratch.get();
  }
  if (m_playCallback != nullptr) {
    // Called even while the test file plays, so the application's stream keeps advancing.
    // m_playLock is held here: a callback that calls StopPlay or StopDelayDetect would block on
    // itself.
    m_playCallback(m_playUser, this, work, appBytes);
  } else {
    std::memset(work, 0, appBytes);
  }
  if (m_detecting.load()) {
    bool ended = false;
    const uint32_t got = ReadLocalFileData(work, appBytes, &ended);
    // The file rarely ends on a frame boundary. The rest of its last frame is silenced, as it
    // still holds the application's audio.
    if (ended || got < appBytes) {
      m_detecting.store(false);
      std::memset(work + got, 0, appBytes - got);
    }
  }
  if (m_playMute.load()) std::memset(work, 0, appBytes);
  // m_aecControl needs no check of its own, because InitBeforeRun sets m_dataProc only together
  // with it. In loopback mode playout is not fed as the reference.
  if (m_dataProc != nullptr && m_farRef.load() && !m_loopbackRef.load() && m_aecControl->GetAEC() != 0) {
    const uint8_t* far = work;
    uint32_t farBytes = appBytes;
    if (m_farTrans.IsReady()) {
      farBytes = kFrameBufferBytes;
      if (!m_farTrans.Trans(work, appBytes, m_farScratch.get(), &farBytes)) farBytes = 0;
      far = m_farScratch.get();
    }
    // PutPlayData counts samples per channel, so bytes are divided by the block size: 960 bytes of
    // 16-bit mono are 480 samples. The lower bound of 1 prevents a division by zero.
    const uint32_t align = std::max<uint32_t>(m_aecFar.nBlockAlign, 1);
    if (farBytes > 0) m_dataProc->PutPlayData(reinterpret_cast<const int16_t*>(far), farBytes / align);
  }
  m_playMeter.CalcEnergy(work, appBytes);
  if (m_playTrans.IsReady()) {
    uint32_t written = bytes;
    if (!m_playTrans.Trans(work, appBytes, out, &written)) written = 0;
    // A short or failed conversion is filled up with silence, so the device does not play stale
    // bytes.
    if (written < bytes) std::memset(out + written, 0, bytes - written);
  }
}

// Plays a test file in place of the application's audio while the echo processor measures the
// delay. Refused while another run is active.
bool CAudioManagerBase::StartDelayDetect(const char* name, uint32_t length, void* user,
                                         DelayDetectNotify callback) {
  WBASELIB::WAutoLock control(&m_lock);
  if (m_detecting.load()) return false;
  // The name need not be terminated: at most length characters are looked at.
  const size_t nameLength = name != nullptr ? strnlen(name, length) : 0;
  WAUDIO_LOG("CAudioManagerBase::StartDelayDetect pFileName:%s, nSize:%d\n", name != nullptr ? name : "",
             static_cast<int>(length));
  // A longer name is refused rather than cut: a cut name may name another file.
  if (nameLength == 0 || nameLength > kMaxTestFileName) return false;
  const std::string path(name, nameLength);

  // Read whole and converted here, on the control thread, before it plays: the render
  // thread only copies from memory (no file reads, no allocation).
  std::vector<uint8_t> pcm;
  const bool loaded = LoadTestFile(path, &pcm);
  {
    std::lock_guard<std::mutex> play(m_playLock);
    // Releases the previous file on this thread. The render thread sees either the old data or the
    // complete new data, since everything is swapped under m_playLock.
    CloseLocalFile();
    m_testFileName = path;
    m_detectUser = user;
    m_detectCallback = callback;
    m_testPcm.swap(pcm);
    m_testPos = 0;
    m_testLoaded = loaded;
  }
  // Must stay outside m_playLock: a processor that cannot start may report at once through
  // DelayDetectCallback, which takes that lock.
  if (m_aecControl != nullptr) m_aecControl->StartDelayDetect(this, &CAudioManagerBase::DelayDetectCallback);
  // Set last, so the test signal does not play before the detector has been asked to listen.
  m_detecting.store(true);
  return true;
}

// Reads the file into memory in the application's format. Without a WAV header it counts as raw
// 16000 Hz mono. A file shorter than a header is refused, as is one whose format cannot be
// converted.
bool CAudioManagerBase::LoadTestFile(const std::string& path, std::vector<uint8_t>* pcm) {
  pcm->clear();
  FILE* file = platform::OpenRegularFileForReading(path);
  if (file == nullptr) {
    WAUDIO_LOG("ReadLocalFileData openFile failed!! fileName:%s. \n", path.c_str());
    return false;
  }
  WAUDIO_LOG("ReadLocalFileData openFile OK!! fileName:%s. \n", path.c_str());
  WAVEFORMATEX fileFormat{};
  audio_filter::MakePcmFormat(&fileFormat, 16000, 1);
  uint8_t header[kWavHeaderBytes];
  if (fread(header, 1, sizeof(header), file) < sizeof(header)) {
    fclose(file);
    return false;
  }
  if (CheckWavHeader(header)) {
    uint16_t channels = 0;
    uint32_t rate = 0;
    // In the canonical WAV header the channel count is at byte 22 and the sample rate at byte 24,
    // both little-endian. Copying avoids an unaligned read.
    std::memcpy(&channels, header + 22, 2);
    std::memcpy(&rate, header + 24, 4);
    audio_filter::MakePcmFormat(&fileFormat, rate, channels);
  } else {
    // The bytes just read were audio and not a header, so they are read again as such.
    rewind(file);
  }
  std::vector<uint8_t> raw;
  uint8_t chunk[16384];
  for (size_t got; (got = fread(chunk, 1, sizeof(chunk), file)) > 0;) {
    // The last piece is cut so that raw ends at exactly kMaxTestFileBytes, and the loop then
    // stops. raw never exceeds the limit, so the subtraction cannot wrap.
    if (raw.size() + got > kMaxTestFileBytes) {
      WAUDIO_LOG("ReadLocalFileData file longer than %u bytes, the rest is not played\n", kMaxTestFileBytes);
      got = kMaxTestFileBytes - raw.size();
    }
    raw.insert(raw.end(), chunk, chunk + got);
    if (raw.size() >= kMaxTestFileBytes) break;
  }
  fclose(file);
  audio_filter::AudioWaveFormatTrans trans;
  if (!SetConverter(&trans, fileFormat, m_appFormat)) return false;
  if (!trans.IsReady()) {
    pcm->swap(raw);
    return true;
  }
  if (!raw.empty() && !trans.TransAppend(raw.data(), uint32_t(raw.size()))) return false;
  pcm->assign(trans.GetOutBuffer(), trans.GetOutBuffer() + trans.GetOutLen());
  return true;
}

// Runs on the render thread under m_playLock. Only a short read counts as the end: 2000 bytes read
// in steps of 960 give 960, 960 and then 80 with ended set, while a file of whole frames ends one
// call later with 0 bytes.
uint32_t CAudioManagerBase::ReadLocalFileData(uint8_t* out, uint32_t bytes, bool* ended) {
  *ended = true;
  if (!m_testLoaded) return 0;
  const uint32_t got = uint32_t(std::min<size_t>(bytes, m_testPcm.size() - m_testPos));
  std::memcpy(out, m_testPcm.data() + m_testPos, got);
  m_testPos += got;
  *ended = got < bytes;
  if (*ended) {
    WAUDIO_LOG("ReadLocalFileData Reach the end of the file\n");
    // Kind 2 tells the user that the file has ended, and it is sent once because m_testLoaded is
    // cleared below. The callback runs with m_playLock held and must not call StopDelayDetect.
    if (m_detectCallback != nullptr) m_detectCallback(m_detectUser, 2, 0);
    // The buffer is freed by the next start or stop, on a control thread.
    m_testLoaded = false;
  }
  return got;
}

// The caller holds m_playLock.
void CAudioManagerBase::CloseLocalFile() {
  if (m_testPcm.empty() && !m_testLoaded) return;
  m_testLoaded = false;
  m_testPos = 0;
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<uint8_t>().swap(m_testPcm);
  WAUDIO_LOG("CloseLocalFile fileName:%s. \n", m_testFileName.c_str());
}

// Receives the echo processor's report. The callback is copied under m_playLock but called after
// its release, so it can use functions that take this lock; without a callback the answer is -1.
int CAudioManagerBase::DelayDetectCallback(void* manager, int kind, int delay) {
  auto* self = static_cast<CAudioManagerBase*>(manager);
  WAUDIO_LOG("CAudioManagerBase::DelayDetectCallback nDelay:%d", delay);
  DelayDetectNotify callback = nullptr;
  void* user = nullptr;
  {
    std::lock_guard<std::mutex> play(self->m_playLock);
    callback = self->m_detectCallback;
    user = self->m_detectUser;
  }
  return callback != nullptr ? callback(user, kind, delay) : -1;
}

void CAudioManagerBase::StopDelayDetect() {
  WBASELIB::WAutoLock control(&m_lock);
  {
    std::lock_guard<std::mutex> play(m_playLock);
    // File and flag change under one lock, so no play frame sees a run whose file is already gone.
    CloseLocalFile();
    m_detecting.store(false);
  }
  if (m_aecControl != nullptr) m_aecControl->StopDelayDetect();
}

void CAudioManagerBase::SetEchoDelayTime(int ms) {
  WBASELIB::WAutoLock control(&m_lock);
  if (m_aecControl != nullptr) m_aecControl->SetEchoDelayTime(ms);
}

bool CAudioManagerBase::GetCapFormat(WAVEFORMATEX* out) {
  if (out == nullptr) return false;
  // StartCapture replaces the format under this lock; without it the copy could mix two formats.
  std::lock_guard<std::mutex> capture(m_capLock);
  *out = m_capDevFormat;
  return true;
}

// Does nothing outside the loopback capture mode or when the state stays the same. Switching on
// selects reference mode 1 with a preset delay of 10 ms. Switching off sends 0, which
// CAECProcessor treats as no preset.
void CAudioManagerBase::SetLoopbackRef(bool on) {
  if (on == m_loopbackRef.load() || m_captureMode != kLoopbackCaptureMode) return;
  m_loopbackRef.store(on);
  if (m_aecControl == nullptr) return;
  m_aecControl->SetLoopbackRef(on ? 1 : 0);
  m_aecControl->SetEchoDelayTime(on ? 10 : 0);
}

// Every value is exactly 4 bytes and is copied out, so the caller's pointer need not be aligned.
// Echo settings return true even without a processor, where they have no effect.
bool CAudioManagerBase::SetParam(uint32_t id, const void* value, uint32_t size) {
  if (value == nullptr || size != 4) return false;
  int32_t v = 0;
  std::memcpy(&v, value, 4);
  WBASELIB::WAutoLock control(&m_lock);
  IAECControl* aec = m_aecControl;
  switch (id) {
    case kAudioParamAec:
      if (aec != nullptr) aec->SetAEC(v);
      return true;
    case kAudioParamAns:
      if (aec != nullptr) aec->SetANS(v);
      return true;
    case kAudioParamVad:
      if (aec != nullptr) aec->SetVAD(v);
      return true;
    case kAudioParamAgc:
      if (aec != nullptr) aec->SetAGC(v);
      return true;
    case kAudioParamAutoCapVolume:
      if (aec != nullptr) aec->SetCapVolumeAutoAdjust(v);
      return true;
    case kAudioParamCapVolume:
      // Percent to the raw scale, rounding down: 50 becomes 32767. RawToPercent rounds up, so
      // GetParam gives 50 again rather than 49.
      return m_volume != nullptr && m_volume->SetMicrophoneVolume(static_cast<uint32_t>(v) * 65535u / 100u) == 1;
    case kAudioParamPlayVolume:
      return m_volume != nullptr && m_volume->SetSpeakerVolume(static_cast<uint32_t>(v) * 65535u / 100u) == 1;
    case kAudioParamCapMute:
      // Only the low byte decides: 256 counts as not muted.
      m_capMute.store((v & 0xFF) != 0);
      return true;
    case kAudioParamPlayMute:
      m_playMute.store((v & 0xFF) != 0);
      return true;
    case kAudioParamInputType:
      return m_volume != nullptr && m_volume->SelectInputByType(v) == 1;
    case kAudioParamLoopbackRef:
      WAUDIO_LOG("SetParam AUDIO_PARAM_LOOPBACK_REF [%d]", v);
      SetLoopbackRef(v != 0);
      return true;
    case kAudioParamFarEndRef:
      m_farRef.store(v != 0);
      return true;
    default:
      return false;
  }
}

// The statistic is the one 8-byte value; all others are 4 bytes. Reading an echo setting without a
// processor gives 0 and succeeds, while volumes and input type need m_volume.
bool CAudioManagerBase::GetParam(uint32_t id, void* out, uint32_t size) {
  if (out == nullptr) return false;
  if (id == kAudioParamStatistic) {
    if (size != 8) return false;
    WBASELIB::WAutoLock control(&m_lock);
    const int64_t statistic = m_ownedAec ? m_ownedAec->GetStatistic() : 0;
    std::memcpy(out, &statistic, 8);
    return true;
  }
  if (size != 4) return false;
  // Ids in this range are moved down by 4 and answered by the cases below.
  if (id >= kAudioParamSysCapVolume && id <= kAudioParamSysPlayMute) id -= 4;
  WBASELIB::WAutoLock control(&m_lock);
  IAECControl* aec = m_aecControl;
  int32_t v = 0;
  bool ok = true;
  switch (id) {
    case kAudioParamAec:
      v = aec != nullptr ? aec->GetAEC() : 0;
      break;
    case kAudioParamAns:
      v = aec != nullptr ? aec->GetANS() : 0;
      break;
    case kAudioParamVad:
      v = aec != nullptr ? aec->GetVAD() : 0;
      break;
    case kAudioParamAgc:
      v = aec != nullptr ? aec->GetAGC() : 0;
      break;
    case kAudioParamAutoCapVolume:
      v = aec != nullptr ? aec->GetCapVolumeAutoAdjust() : 0;
      break;
    case kAudioParamCapVolume:
    case kAudioParamPlayVolume: {
      if (m_volume == nullptr) return false;
      uint32_t raw = 0;
      ok = (id == kAudioParamCapVolume ? m_volume->MicrophoneVolume(&raw) : m_volume->SpeakerVolume(&raw)) == 1;
      v = static_cast<int32_t>(RawToPercent(raw));
      break;
    }
    case kAudioParamCapMute:
      v = m_capMute.load() ? 1 : 0;
      break;
    case kAudioParamPlayMute:
      v = m_playMute.load() ? 1 : 0;
      break;
    case kAudioParamInputType:
      if (m_volume == nullptr) return false;
      ok = m_volume->GetInputType(&v) == 1;
      break;
    case kAudioParamLoopbackRef:
      v = m_loopbackRef.load() ? 1 : 0;
      break;
    case kAudioParamFarEndRef:
      v = m_farRef.load() ? 1 : 0;
      break;
    default:
      return false;
  }
  // Written even when the volume control reported an error, so the caller must look at the result
  // before using the value.
  std::memcpy(out, &v, 4);
  return ok;
}

int CAudioManagerBase::StartStatistic(uint32_t timeMs) {
  m_statStart.store(timeMs);
  m_statisticOn.store(true);
  return 0;
}

int CAudioManagerBase::StopStatistic() {
  m_statisticOn.store(false);
  return 0;
}

// Reports the average and the latest value, then starts a new period at timeMs. With nothing
// counted or no time passed it also returns 0 but leaves the outputs alone, so the caller should
// preset them.
int CAudioManagerBase::GetStatistic(uint32_t timeMs, uint32_t* average, uint32_t* value) {
  if (average == nullptr || value == nullptr) return kStatisticInvalidPointer;
  const uint32_t count = m_statCount.load();
  // The signed difference survives a wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10 it
  // is 32. The count check also prevents a division by zero.
  if (static_cast<int32_t>(timeMs - m_statStart.load()) <= 0 || count == 0) return 0;
  *average = m_statSum.load() / count;
  *value = m_statValue.load();
  m_statSum.store(0);
  m_statValue.store(0);
  m_statCount.store(0);
  m_statStart.store(timeMs);
  return 0;
}

}  // namespace waudio
