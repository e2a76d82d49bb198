#include "ui/meeting/services/NSSoundVolume.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Sonvix/waudio/VolumeMac.h"
#include "platform/PeriodicTimer.h"
#include "platform/audio/AudioBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"

const std::string NSSoundVolume::kAudioInputVolumeChange = "KQAudioInputVolumeChangeNofication";
const std::string NSSoundVolume::kAudioOutputVolumeChange = "KQAudioOutputVolumeChangeNofication";

namespace {

using platform::audio::Direction;

constexpr float kMuteBelow = 0.005f;
constexpr uint32_t kWatchPeriodUs = 200000;

// One direction of a VolumeMac: the calls differ only in their names.
struct Side {
  int (waudio::VolumeMac::*open)(uint32_t);
  int (waudio::VolumeMac::*getVolume)(uint32_t*);
  int (waudio::VolumeMac::*setVolume)(uint32_t);
  int (waudio::VolumeMac::*getMute)(bool*);
  int (waudio::VolumeMac::*setMute)(int);
};

const Side kOutput{&waudio::VolumeMac::OpenSpeaker, &waudio::VolumeMac::SpeakerVolume,
                   &waudio::VolumeMac::SetSpeakerVolume, &waudio::VolumeMac::SpeakerMute,
                   &waudio::VolumeMac::SetSpeakerMute};
const Side kInput{&waudio::VolumeMac::OpenMicrophone, &waudio::VolumeMac::MicrophoneVolume,
                  &waudio::VolumeMac::SetMicrophoneVolume, &waudio::VolumeMac::MicrophoneMute,
                  &waudio::VolumeMac::SetMicrophoneMute};

constexpr float kRawMax = 65535.0f;

// -1 when the volume cannot be read.
float ReadVolume(waudio::VolumeMac& control, const Side& side) {
  uint32_t raw = 0;
  if ((control.*side.getVolume)(&raw) != 1) return -1;
  return float(raw) / kRawMax;
}

int ReadMute(waudio::VolumeMac& control, const Side& side) {
  bool mute = false;
  if ((control.*side.getMute)(&mute) != 1) return -1;
  return mute ? 1 : 0;
}

// The default device of that side, opened afresh: the default may have moved.
bool OpenDefault(waudio::VolumeMac& control, const Side& side) { return (control.*side.open)(0) == 1; }

float SystemLevel(const Side& side) {
  waudio::VolumeMac control;
  if (!OpenDefault(control, side)) return 0;
  float volume = ReadVolume(control, side);
  return volume < 0 ? 0 : volume;
}

void SetSystemLevel(const Side& side, float requested) {
  const NSSoundVolume::Level level = NSSoundVolume::levelFor(requested);
  waudio::VolumeMac control;
  if (!OpenDefault(control, side)) return;
  if (level.mute) {
    (control.*side.setMute)(1);
    return;
  }
  (control.*side.setMute)(0);
  (control.*side.setVolume)(uint32_t(std::lround(level.volume * kRawMax)));
}

int SystemMute(const Side& side) {
  waudio::VolumeMac control;
  if (!OpenDefault(control, side)) return -1;
  return ReadMute(control, side);
}

void ApplyMute(const Side& side, bool mute) {
  waudio::VolumeMac control;
  if (OpenDefault(control, side)) (control.*side.setMute)(mute ? 1 : 0);
}

// Reads both default devices on its timer thread and posts a notification on the main
// loop when a side's volume or mute changed. The devices are reopened when the layer's
// listener reports a new default. Everything but m_reopen belongs to the timer thread.
class VolumeWatcher {
 public:
  VolumeWatcher() : m_timer(kWatchPeriodUs, [this] { Tick(); }) {}
  ~VolumeWatcher() { Stop(); }

  bool Start() {
    if (auto backend = platform::audio::GetAudioBackend()) {
      m_backend = backend;
      m_token = backend->AddListener([this](platform::audio::Change change) {
        if (change != platform::audio::Change::DeviceList) m_reopen = true;
      });
    }
    // The baseline is read before start returns: a change made after it is reported.
    Tick();
    return m_timer.Start();
  }
  void Stop() {
    m_timer.Stop();
    if (m_backend && m_token) m_backend->RemoveListener(m_token);
    m_token = 0;
    m_backend.reset();
  }

 private:
  struct Seen {
    float volume = -1;
    int mute = -1;
    bool known = false;
  };

  void Tick() {
    if (m_reopen.exchange(false) || !m_opened) {
      m_opened = OpenDefault(m_control, kOutput) & OpenDefault(m_control, kInput);
    }
    Check(kOutput, &m_output, NSSoundVolume::kAudioOutputVolumeChange);
    Check(kInput, &m_input, NSSoundVolume::kAudioInputVolumeChange);
  }

  void Check(const Side& side, Seen* seen, const std::string& name) {
    Seen now{ReadVolume(m_control, side), ReadMute(m_control, side), true};
    const bool changed = seen->known && (now.volume != seen->volume || now.mute != seen->mute);
    *seen = now;
    if (!changed) return;
    platform::ProcessMainLoop().Post([name] { NSNotificationCenter::defaultCenter().postNotification(name); });
  }

  waudio::VolumeMac m_control;
  bool m_opened = false;
  Seen m_output, m_input;
  std::atomic<bool> m_reopen{false};
  std::shared_ptr<platform::audio::AudioBackend> m_backend;
  int m_token = 0;
  platform::PeriodicTimer m_timer;
};

std::mutex g_watcherMutex;
std::unique_ptr<VolumeWatcher> g_watcher;  // guarded by g_watcherMutex

}  // namespace

NSSoundVolume::Level NSSoundVolume::levelFor(float requested) {
  // NaN compares false with everything: it must not reach the mixer as a level.
  float volume = std::isnan(requested) ? 0.0f : std::fmin(std::fmax(requested, 0.0f), 1.0f);
  if (volume < kMuteBelow) return {0.0f, true};
  return {volume, false};
}

float NSSoundVolume::systemVolume() { return SystemLevel(kOutput); }
float NSSoundVolume::systemMicphone() { return SystemLevel(kInput); }
void NSSoundVolume::setSystemVolume(float volume) { SetSystemLevel(kOutput, volume); }
void NSSoundVolume::setSystemMicphone(float volume) { SetSystemLevel(kInput, volume); }
int NSSoundVolume::isDefautVolumeMute() { return SystemMute(kOutput); }
int NSSoundVolume::isDefautMicphoneMute() { return SystemMute(kInput); }
void NSSoundVolume::applyMuteForVolume(bool mute) { ApplyMute(kOutput, mute); }
void NSSoundVolume::applyMuteForMicphone(bool mute) { ApplyMute(kInput, mute); }

void NSSoundVolume::startVolumeListeners() {
  std::lock_guard<std::mutex> guard(g_watcherMutex);
  if (g_watcher) return;
  auto watcher = std::make_unique<VolumeWatcher>();
  if (watcher->Start()) g_watcher = std::move(watcher);
}

void NSSoundVolume::stopVolumeListeners() {
  std::unique_ptr<VolumeWatcher> watcher;
  {
    std::lock_guard<std::mutex> guard(g_watcherMutex);
    watcher = std::move(g_watcher);
  }
  watcher.reset();
}
