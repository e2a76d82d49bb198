/*
 * Keeps one output stream open on a playout device and fills it from a delegate.
 * configAudioUnitforSink binds the stream to Render and startAudioUnit sets it going; from then on
 * Render asks for data through getAudioData, which passes the request to the delegate. Setters and
 * the render thread share the weak delegate pointer under m_delegateMutex. An open stream is
 * stopped and closed before another is configured or the channel goes away, because its callback
 * holds this.
 */
#include "media_processor/audio_device/AudioUnitSinkChan.h"

#include <cstring>

#include "media_processor/audio_device/AecDebugLog.h"

using platform::audio::Direction;
using platform::audio::OpenStatus;

namespace {

constexpr int kSinkFailed = -1;

}  // namespace

AudioUnitSinkChan::~AudioUnitSinkChan() { deleteAudioUnit(); }

void AudioUnitSinkChan::setInputDelegate(std::weak_ptr<AudioUnitInputChanDelegate> delegate) {
  std::lock_guard<std::mutex> guard(m_delegateMutex);
  m_delegate = std::move(delegate);
}

int AudioUnitSinkChan::configAudioUnitforSink() {
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) {
    AecLog("InitAudioUnit::AudioComponentFindNext failed!");
    return kSinkFailed;
  }
  // 0 means no device chosen yet; the default's id is stored in the member, so later
  // configurations reopen the same device.
  if (m_outputDevice == 0 && !backend->DefaultDevice(Direction::Output, &m_outputDevice)) {
    AecLog("failed to get default input device\n");
    return kSinkFailed;
  }
  AecDebugLog("####Active speaker ID: %d\n", static_cast<int>(m_outputDevice));
  auto render = [this](int16_t* buffer, int frames) { Render(buffer, frames); };
  std::unique_ptr<platform::audio::AudioStream> unit;
  OpenStatus status = backend->OpenOutput(m_outputDevice, kFramesPerPeriod, render, &unit);
  // Only a missing or busy device is worth a second try on the default. That try overwrites
  // m_outputDevice, so getCurrentSpkID reports the device really opened and not the one asked for.
  if (status == OpenStatus::NoDevice || status == OpenStatus::Busy) {
    AecLog("failed to set AU output device, try default output device\n");
    if (!backend->DefaultDevice(Direction::Output, &m_outputDevice)) {
      AecLog("failed to get default input device 2\n");
      return kSinkFailed;
    }
    status = backend->OpenOutput(m_outputDevice, kFramesPerPeriod, render, &unit);
    if (status == OpenStatus::NoDevice || status == OpenStatus::Busy) {
      AecLog("failed to set AU default output device, end!\n");
      return kSinkFailed;
    }
  }
  if (status == OpenStatus::FormatRefused) {
    AecLog("Failed to set format on input scope of output bus.Error=%ld.", static_cast<long>(status));
    return kSinkFailed;
  }
  // The stream stays local until here, so a failed configuration never leaves a half-opened one in
  // m_unit.
  m_unit = std::move(unit);
  return 0;
}

int AudioUnitSinkChan::startAudioUnit() { return m_unit ? m_unit->Start() : 0; }

// The unit is dropped even when Stop or Close fails, so a second call finds none and returns 0.
// The result reflects Close only; deleteAudioUnit returns Stop's result instead.
int AudioUnitSinkChan::stopAudioUnit() {
  if (!m_unit) return 0;
  if (m_unit->Stop() != 0) AecLog("failed to stop audio unit for sink");
  int closed = m_unit->Close();
  if (closed != 0) AecLog("failed to uninitialize audio unit for sink");
  m_unit.reset();
  return closed != 0 ? 1 : 0;
}

int AudioUnitSinkChan::deleteAudioUnit() {
  if (!m_unit) return 0;
  int stopped = m_unit->Stop();
  if (stopped != 0) AecLog("DeleteAudioUnit : failed to stop audio unit\n");
  if (m_unit->Close() != 0) AecLog("DeleteAudioUnit : failed to uninitialize audio unit\n");
  m_unit.reset();
  return stopped;
}

bool AudioUnitSinkChan::setPlaybackDevice(uint32_t id) {
  if (m_outputDevice == 0 || id == m_outputDevice) return false;
  AecDebugLog("Playback device change: old=%d, new=%d", static_cast<int>(m_outputDevice),
              static_cast<int>(id));
  // The id is stored first because configAudioUnitforSink opens whatever m_outputDevice names.
  m_outputDevice = id;
  stopAudioUnit();
  configAudioUnitforSink();
  startAudioUnit();
  return true;
}

void AudioUnitSinkChan::getAudioData(void* buffer, unsigned length, unsigned rate) {
  std::shared_ptr<AudioUnitInputChanDelegate> delegate;
  {
    std::unique_lock<std::mutex> guard(m_delegateMutex, std::try_to_lock);
    if (!guard.owns_lock()) {
      // A control thread is setting the delegate: silence now beats a late period.
      std::memset(buffer, 0, length);
      m_contended.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    // The shared pointer keeps the delegate alive through the call below, which runs after the
    // lock is released, so a setter never waits for a whole render request.
    delegate = m_delegate.lock();
  }
  if (delegate) delegate->getAudioData(buffer, length, rate);
}

void AudioUnitSinkChan::Render(int16_t* buffer, int frames) {
  if (m_muted) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * 2);
    return;
  }
  if (frames % kFramesPerPeriod != 0) {
    getAudioData(buffer, static_cast<unsigned>(frames) * 2, 48000);
    return;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(buffer);
  // 1024 bytes are 512 frames of 16-bit mono, so a request for 1536 frames becomes three asks at
  // byte offsets 0, 1024 and 2048.
  for (int i = 0; i < frames * 2 / 1024; ++i) getAudioData(bytes + 1024 * i, 1024, 48000);
}
