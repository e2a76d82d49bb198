/*
 * Puts the audio SDK's global functions behind the manager, echo-control and volume interfaces.
 * Device lists are asked from the SDK on each call, with an extra entry 0 in front for the system
 * default, so entry n is SDK device n - 1. The three processing switches are cached here and
 * changed under m_configLock; device selection runs under m_deviceLock. Audio takes another path:
 * the static callbacks look up the current manager, published by the constructor and withdrawn by
 * the destructor, and hand it the frames. InitAudioManager brings the cache and the SDK into step.
 */
#include "Sonvix/waudio/RealAudioManager.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cstring>

#include "Sonvix/waudio/WAudioModule.h"
#include "base/charset.h"
#include "media_processor/audio_device/AudioLib.h"

namespace waudio {

namespace {

// The SDK's name functions take a buffer but no size, so the names are read into a local array of
// this length first.
constexpr uint32_t kSdkNameBytes = 256;

// Entries 0 and 1 both give SDK device 0, entry 3 gives 2. Negative values also give 0, so a
// caller that must refuse them has to test the index itself.
int SdkIndex(int index) { return index > 0 ? index - 1 : 0; }

// Raw 0..65535 to the SDK's 0..100, rounded so that a percent the engine set comes back.
int RawToSdkPercent(uint32_t raw) {
  // 32767 is 49.9992 percent and rounds to 50, where truncation would give 49. The clamp keeps
  // larger values at 100.
  return static_cast<int>(std::lround(static_cast<double>(std::min<uint32_t>(raw, 65535)) * 100.0 / 65535.0));
}

}  // namespace

const wchar_t* const RealAudioManager::kDefaultCaptureName = L"系统默认采集";
const wchar_t* const RealAudioManager::kDefaultPlayName = L"系统默认播放";

RealAudioManager::RealAudioManager(bool use48k, bool stereo) : m_use48k(use48k), m_stereo(stereo) {
  WAUDIO_LOG("RealAudioManager::Construction.");
  // Comes last because a callback may use the manager from here on; the members are already
  // initialised by then.
  WAudio_PublishRealManager(this);
}

RealAudioManager::~RealAudioManager() {
  WAUDIO_LOG("LibRealAudioManager:: Deconstruction.");
  // Runs in the body, before any member is destroyed, so that callbacks stop finding this manager
  // while it is still whole.
  WAudio_WithdrawRealManager(this);
}

void RealAudioManager::InitAudioManager() {
  RealAudioInitialize(true);
  // Held over the SDK call and the three stores, so a concurrent switch change cannot slip in
  // between and leave the cache differing from the SDK.
  WBASELIB::WAutoLock hold(&m_configLock);
  SetRealAudioConfig(true, true, true);
  // The cache says what the SDK now runs with, so a first switch-off reaches it.
  m_nAEC.store(1);
  m_nANS.store(1);
  m_nAGC.store(1);
  WAUDIO_LOG("RealAudioManager::InitAudioManager.");
}

// The SDK takes the three switches together, so the two unchanged ones are sent again from the
// cache: with all on, SetAGC(0) sends true, true, false. The order is AEC, ANS, AGC. Comparing,
// storing and sending share one lock, or two callers could send their settings in the wrong order.
void RealAudioManager::ChangeSwitch(std::atomic<int>& stored, int on, const char* logFormat) {
  WBASELIB::WAutoLock hold(&m_configLock);
  if (stored.load() == on) return;
  stored.store(on);
  WAUDIO_LOG(logFormat, on);
  SetRealAudioConfig(m_nAEC.load() != 0, m_nANS.load() != 0, m_nAGC.load() != 0);
}

void RealAudioManager::SetAEC(int on) { ChangeSwitch(m_nAEC, on, "RealAudioManager::SetRealAudioConfig. m_nAEC == %d"); }
void RealAudioManager::SetAGC(int on) { ChangeSwitch(m_nAGC, on, "RealAudioManager::SetRealAudioConfig. m_nAGC == %d"); }
void RealAudioManager::SetANS(int on) { ChangeSwitch(m_nANS, on, "RealAudioManager::SetRealAudioConfig. m_nANS == %d"); }

// Unlike the three switches, this is sent on every call, even when the value is unchanged.
void RealAudioManager::SetCapVolumeAutoAdjust(int on) {
  WBASELIB::WAutoLock hold(&m_configLock);
  m_capVolumeAuto.store(on);
  RealAudioSetMicGainControl(on != 0);
}

int RealAudioManager::SetSpeakerVolume(uint32_t volume) {
  if (!m_volumePassThrough) return 1;
  const int percent = RawToSdkPercent(volume);
  WAUDIO_LOG("***** RealSetPlayVolume. vol == %d", percent);
  if (RealAudioSetPlayoutVolume(percent) != 0) return 0;
  // Stored only after the SDK accepted it, and as the raw value, so the getter does not return a
  // rounded one: 1000 is sent as 2 percent but read back as 1000.
  m_speakerVolume.store(std::min<uint32_t>(volume, 65535));
  return 1;
}

int RealAudioManager::SpeakerVolume(uint32_t* volume) {
  if (volume == nullptr) return 0;
  *volume = m_speakerVolume.load();
  return 1;
}

int RealAudioManager::SetMicrophoneVolume(uint32_t volume) {
  if (!m_volumePassThrough) return 1;
  const int percent = RawToSdkPercent(volume);
  WAUDIO_LOG("***** RealSetCaptureVolume. vol == %d", percent);
  if (RealAudioSetCaptureVolume(percent) != 0) return 0;
  m_microphoneVolume.store(std::min<uint32_t>(volume, 65535));
  return 1;
}

int RealAudioManager::MicrophoneVolume(uint32_t* volume) {
  if (volume == nullptr) return 0;
  *volume = m_microphoneVolume.load();
  return 1;
}

// Three SDK devices make four entries. With none, or a negative answer, the default entry is
// dropped too and the list is empty.
int RealAudioManager::DeviceCount(int sdkCount) { return sdkCount > 0 ? sdkCount + 1 : 0; }

int RealAudioManager::DeviceName(bool capture, int index, wchar_t* name, uint32_t capacity) {
  if (name == nullptr || capacity == 0) return -1;
  // Leaves an empty string on the failure paths. The size is in bytes and bounded by the caller's
  // buffer: a capacity of 16 with a 4-byte wchar_t clears 64 bytes.
  std::memset(name, 0, std::min<size_t>(kSdkNameBytes, capacity * sizeof(wchar_t)));
  const int sdkIndex = SdkIndex(index);
  const int count = capture ? ::RealAudioGetCaptureDevsCount() : ::RealAudioGetPlayoutDevsCount();
  char sdkName[kSdkNameBytes] = {};
  // The sign is tested on index, since sdkIndex is 0 for a negative one and would pass as the
  // first device.
  if (index >= 0 && sdkIndex < count) {
    if (capture) {
      RealAudioGetCaptureDevsName(sdkIndex, sdkName);
    } else {
      RealAudioGetPlayoutDevsName(sdkIndex, sdkName);
    }
  }
  sdkName[kSdkNameBytes - 1] = '\0';
  if (index < 0 || sdkIndex >= count || sdkName[0] == '\0') {
    WAUDIO_LOG(capture ? "RealAudioGetCaptureDevsName failed. dev_id == %d" : "RealAudioGetPlayoutDevsName failed. dev_id == %d",
               sdkIndex);
    return -1;
  }
  // Entry 0 gets its fixed name only after SDK device 0 has delivered a name, so it fails when
  // there is no usable device. A long name is cut to capacity - 1 characters to leave room for the
  // terminator.
  if (index == 0) {
    const wchar_t* fixed = capture ? kDefaultCaptureName : kDefaultPlayName;
    const size_t length = std::min<size_t>(std::wcslen(fixed), capacity - 1);
    std::wmemcpy(name, fixed, length);
    name[length] = L'\0';
    return 0;
  }
  WBASELIB::Utf8ToWide(sdkName, name, capacity);
  name[capacity - 1] = L'\0';
  return 0;
}

int RealAudioManager::RealAudioGetCaptureDevsCount() {
  WAUDIO_LOG("RealAudioManager::RealAudioGetCaptureDevsCount.");
  // The leading :: is needed: without it the name finds this member, which would call itself
  // without end.
  return DeviceCount(::RealAudioGetCaptureDevsCount());
}

int RealAudioManager::RealGetCapDevName(int index, wchar_t* name, uint32_t capacity) {
  WAUDIO_LOG("RealAudioManager::RealGetCapDevName.");
  return DeviceName(true, index, name, capacity);
}

int RealAudioManager::RealGetPlayDevCount() {
  WAUDIO_LOG("RealAudioManager::RealGetPlayDevCount.");
  return DeviceCount(RealAudioGetPlayoutDevsCount());
}

int RealAudioManager::RealGetPlayDevName(int index, wchar_t* name, uint32_t capacity) {
  WAUDIO_LOG("***** RealGetPlayDevName.");
  return DeviceName(false, index, name, capacity);
}

int RealAudioManager::RealGetCapDevUniqueId(int index, char* uid, uint32_t capacity) {
  if (uid == nullptr || capacity == 0 || index < 0) return -1;
  uid[0] = '\0';
  // Entry 0 follows whatever the default is: it is known by its fixed name alone.
  if (index == 0) return 0;
  return RealAudioGetCaptureDevsUID(index - 1, uid, static_cast<int>(capacity));
}

int RealAudioManager::RealGetPlayDevUniqueId(int index, char* uid, uint32_t capacity) {
  if (uid == nullptr || capacity == 0 || index < 0) return -1;
  uid[0] = '\0';
  if (index == 0) return 0;
  return RealAudioGetPlayoutDevsUID(index - 1, uid, static_cast<int>(capacity));
}

// Mono 16-bit at 48 kHz: 48000 samples x 2 bytes = 96000 bytes per second. The other fields keep
// what the caller put there, and format must not be null.
void RealAudioManager::FillDeviceFormat(WAVEFORMATEX* format) {
  format->nChannels = 1;
  format->nSamplesPerSec = 48000;
  format->nAvgBytesPerSec = 96000;
  format->nBlockAlign = 2;
}

bool RealAudioManager::RealAudioSetCaptureDevID(int index, WAVEFORMATEX* format) {
  WBASELIB::WAutoLock hold(&m_deviceLock);
  FillDeviceFormat(format);
  m_pMicrophoneId = SdkIndex(index);
  // The SDK answers -1 also when the device is already the selected one.
  ::RealAudioSetCaptureDevID(m_pMicrophoneId);
  WAUDIO_LOG("RealAudioManager::RealAudioSetCaptureDevID. m_pMicrophoneId == %d", m_pMicrophoneId);
  return true;
}

bool RealAudioManager::RealAudioSetPlayoutDevID(int index, WAVEFORMATEX* format) {
  WBASELIB::WAutoLock hold(&m_deviceLock);
  FillDeviceFormat(format);
  m_pSpeakerId = SdkIndex(index);
  ::RealAudioSetPlayoutDevID(m_pSpeakerId);
  WAUDIO_LOG("RealAudioManager::RealAudioSetPlayoutDevID. m_pSpeakerId == %d", m_pSpeakerId);
  return true;
}

// count is taken as the number of 16-bit samples, so 480 become 960 bytes. The local object holds
// the manager until the call returns; with no manager the frame is dropped.
void RealAudioManager::OnCaptureData(int16_t* samples, int count, int) {
  WAudioCurrentManager current;
  if (current.get() == nullptr || samples == nullptr || count <= 0) return;
  current.get()->PutCaptureData(reinterpret_cast<const uint8_t*>(samples), static_cast<uint32_t>(count) * 2u);
}

void RealAudioManager::OnPlayoutData(uint8_t* buffer, int* length, int* samples) {
  // 480 samples are 10 ms at 48 kHz; they are reported even when the buffer arguments are
  // unusable.
  if (samples != nullptr) *samples = 480;
  if (buffer == nullptr || length == nullptr || *length <= 0) return;
  WAudioCurrentManager current;
  if (current.get() == nullptr) {
    // Without a manager the buffer is filled with silence, or its old content could be played.
    std::memset(buffer, 0, static_cast<size_t>(*length));
    return;
  }
  current.get()->GetPlayData(buffer, static_cast<uint32_t>(*length));
}

void RealAudioManager::OnDeviceChange() {}

}  // namespace waudio
