/*
 * Captures from one input device and delivers fixed 1920-byte frames at 48 kHz, whatever rate and
 * period the device uses. configAudioUnitforSource opens the stream, checks its period and makes
 * the buffers; startAudioUnit refuses to run until all of that has succeeded. Each callback then
 * enters Capture, which converts if needed, writes to the ring and passes every complete frame
 * through outputAudioBuffer to the delegate. The ring, converter and staging buffer belong to the
 * capture thread while the stream runs, so they are released only after it is closed.
 */
#include "media_processor/audio_device/AudioUnitSourceChan.h"

#include <chrono>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "media_processor/audio_device/AecDebugLog.h"

namespace {

constexpr int kOutRate = 48000;
// Half a second at 48 kHz mono 16-bit, which takes 96000 bytes a second.
constexpr int kRingBytes = 48000;
// Framing leaves less than one frame in the ring, so a chunk this long always fits.
constexpr int kRingChunkBytes = kRingBytes - AudioUnitSourceChan::kFrameBytes;
constexpr int kConfigFailed = -1;

// The period to ask for, in frames: 10 ms at most rates (441 at 44100, 480 at 48000), but 128 at
// 16000 and 8000, which is 8 and 16 ms, and 512 at 192000, about 2.7 ms. The device may grant
// another size, so the configuration reads the real one back.
int BufferFramesFor(int rate) {
  if (rate == 16000 || rate == 8000) return 128;
  if (rate == 192000) return 512;
  return rate / 100;
}

// The steady clock never goes back when the wall clock is adjusted, so neither do the stamps taken
// from it.
uint64_t MonotonicNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

AudioUnitSourceChan::~AudioUnitSourceChan() {
  // The stream goes first: its callback writes to the buffers that ReleaseBuffers frees.
  deleteAudioUnit();
  ReleaseBuffers();
}

void AudioUnitSourceChan::setDelegate(std::weak_ptr<AudioUnitOutputChanDelegate> delegate) {
  std::lock_guard<std::mutex> guard(m_delegateMutex);
  m_delegate = std::move(delegate);
}

// Can be called repeatedly and after a partly failed InitBuffers: m_ringReady guards the ring,
// swr_free accepts a null converter and nulls the pointer, and the staging pointer is cleared
// after the delete.
void AudioUnitSourceChan::ReleaseBuffers() {
  m_buffersReady = false;
  if (m_ringReady) RingBuffer_Release(&m_ring);
  m_ringReady = false;
  swr_free(&m_converter);
  delete[] m_staging;
  m_staging = nullptr;
  m_stagingSamples = 0;
}

// On failure it may leave some of the buffers made; the caller cleans up with ReleaseBuffers.
bool AudioUnitSourceChan::InitBuffers() {
  m_nMainMicFrameSize = m_sampleRate * 20 / 1000;
  if (RingBuffer_Init(&m_ring, kRingBytes) != MPC_S_OK) {
    AecDebugLog("failed to allocate output buffers\n");
    return false;
  }
  m_ringReady = true;
  m_ring.sampleRate = kOutRate;
  m_ring.bytesPerSample = 2;
  // Room for the largest callback after conversion, plus what the converter may hold back.
  m_stagingSamples = static_cast<int>(int64_t{kMaxCallbackFrames} * kOutRate / m_sampleRate) + 256;
  m_staging = new (std::nothrow) int16_t[m_stagingSamples];
  if (m_staging == nullptr) {
    AecDebugLog("failed to allocate output buffers\n");
    return false;
  }
  // The converter stays null at 48 kHz, and Capture takes a null converter as the sign to use the
  // device's samples directly.
  if (m_sampleRate == kOutRate) return true;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&m_converter, &mono, AV_SAMPLE_FMT_S16, kOutRate, &mono, AV_SAMPLE_FMT_S16,
                          m_sampleRate, 0, nullptr) < 0 ||
      swr_init(m_converter) < 0) {
    AecDebugLog("InitSampleRateConvert::AudioConverterNew() failed! ");
    swr_free(&m_converter);
    return false;
  }
  return true;
}

int AudioUnitSourceChan::configAudioUnitforSource() {
  // A reconfiguration gives back everything the previous one held.
  deleteAudioUnit();
  ReleaseBuffers();
  auto backend = platform::audio::GetAudioBackend();
  if (!backend) {
    AecDebugLog("InitAudioUnit::AudioComponentFindNext failed!");
    return kConfigFailed;
  }
  // The default is looked up only while no device is chosen. The id goes into a local first, so a
  // failed lookup leaves m_inputDevice at 0 and the next configuration looks again.
  if (m_inputDevice == 0) {
    uint32_t id = 0;
    const bool found = backend->DefaultDevice(platform::audio::Direction::Input, &id) && id != 0;
    AecDebugLog("[%s] after AudioHardwareGetProperty, err = %ld", "-[AudioUnitSourceChan configAudioUnitforSource]",
                found ? 0L : -1L);
    if (!found) {
      AecDebugLog("failed to get default input device\n");
      return kConfigFailed;
    }
    m_inputDevice = id;
  }
  // The stream is opened at the device's own rate, which also sizes the staging buffer and sets up
  // the converter, so this must come before InitBuffers.
  m_sampleRate = backend->NativeInputRate(m_inputDevice);
  const int request = BufferFramesFor(m_sampleRate);
  std::unique_ptr<platform::audio::AudioStream> stream;
  const platform::audio::OpenStatus status = backend->OpenInputAtRate(
      m_inputDevice, m_sampleRate, request, [this](const int16_t* samples, int frames) { Capture(samples, frames); },
      &stream);
  switch (status) {
    case platform::audio::OpenStatus::Ok:
      break;
    case platform::audio::OpenStatus::FormatRefused:
      AecDebugLog("Configure: kaudUnitProperty_StreamFormat failed: status = %ld\n", static_cast<long>(status));
      return kConfigFailed;
    // Any other status, a missing or busy device included, ends the configuration; unlike the
    // playout channel, this one does not fall back to the default device.
    default:
      AecDebugLog("Configure: kAudioOutputUnitProperty_EnableIO: enable input failed: status = %ld\n",
                  static_cast<long>(status));
      return kConfigFailed;
  }
  AecDebugLog("Active microphone device ID: %d\n", static_cast<int>(m_inputDevice));
  // Without the device's sizes the buffers are not made, and the channel refuses to start.
  int minimum = 0, maximum = 0;
  if (!stream->PeriodRange(&minimum, &maximum)) {
    AecDebugLog("Configure: AudioHardwareGetProperty: failed: status = %ld\n", -1L);
    stream->Close();
    return kConfigFailed;
  }
  AecDebugLog("Configure: BufFrameSizeRange.mMinimum = %f, BufFrameSizeRange.mMaximum = %f\n",
              static_cast<double>(minimum), static_cast<double>(maximum));
  // The granted period may differ from the requested one, and it is the granted one that is
  // checked against kMaxCallbackFrames below.
  if (!stream->GrantedPeriod(&m_nFrameSize)) {
    AecDebugLog("Configure: failed to get audio sample size\n");
    stream->Close();
    return kConfigFailed;
  }
  AecDebugLog("Configure: IO buffer size: %i\n", m_nFrameSize);
  // Every buffer of such a device would be dropped: a silent microphone that looks
  // configured. Refuse it instead, so that the engine sees the failure.
  if (m_nFrameSize < 1 || m_nFrameSize > kMaxCallbackFrames) {
    AecDebugLog("Configure: IO buffer size %i outside 1..%i frames\n", m_nFrameSize, kMaxCallbackFrames);
    stream->Close();
    return kConfigFailed;
  }
  AecDebugLog("Configure: m_nSampleRate : %i\n", m_sampleRate);
  m_nFrameSizeInSamples = m_sampleRate / 100 * 2;
  m_nAudBufSizeInSamples = 50 * m_nFrameSizeInSamples;
  if (!InitBuffers()) {
    stream->Close();
    ReleaseBuffers();
    return kConfigFailed;
  }
  m_unit = std::move(stream);
  // Set last, once ring, staging buffer and converter all exist: startAudioUnit and Capture both
  // refuse to work without it.
  m_buffersReady = true;
  AecDebugLog("Configure: AudioUnitInitialize succeed.\n");
  return 0;
}

int AudioUnitSourceChan::startAudioUnit() {
  if (!m_unit || !m_buffersReady) {
    AecDebugLog("failed to start audio unit for source: not configured\n");
    return kConfigFailed;
  }
  const int status = m_unit->Start();
  if (status != 0) AecDebugLog("failed to start audio unit for source, status = %d\n", status);
  return status;
}

int AudioUnitSourceChan::stopAudioUnit() {
  if (!m_unit) return 0;
  if (m_unit->Stop() != 0) AecDebugLog("failed to stop audio unit for source");
  const int closed = m_unit->Close();
  if (closed != 0) AecDebugLog("failed to uninitialize audio unit for source");
  m_unit.reset();
  return closed;
}

int AudioUnitSourceChan::deleteAudioUnit() {
  if (!m_unit) return 0;
  const int stopped = m_unit->Stop();
  if (stopped != 0) AecDebugLog("DeleteAudioUnit : failed to stop audio unit\n");
  if (m_unit->Close() != 0) AecDebugLog("DeleteAudioUnit : failed to uninitialize audio unit\n");
  m_unit.reset();
  return stopped;
}

bool AudioUnitSourceChan::setCaptureDevice(uint32_t id) {
  if (m_inputDevice == 0 || id == m_inputDevice) return false;
  AecDebugLog("mic device change: old = %d, new = %d", static_cast<int>(m_inputDevice), static_cast<int>(id));
  m_inputDevice = id;
  stopAudioUnit();
  // Starts only after a full configuration. The true below says that the device was switched, not
  // that the new one is capturing.
  if (configAudioUnitforSource() == 0) startAudioUnit();
  return true;
}

void AudioUnitSourceChan::outputAudioBuffer(void* bytes, unsigned length) {
  // Muted frames still go to the delegate as zeros, so its flow of frames does not stop during a
  // mute.
  if (m_muted.load(std::memory_order_relaxed)) std::memset(bytes, 0, length);
  std::shared_ptr<AudioUnitOutputChanDelegate> delegate;
  {
    std::unique_lock<std::mutex> guard(m_delegateMutex, std::try_to_lock);
    if (!guard.owns_lock()) {
      m_contended.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    // The shared pointer keeps the delegate alive for the call, which is made without the lock so
    // that setters are not held up by the frame's processing.
    delegate = m_delegate.lock();
  }
  if (delegate) delegate->outputAudioBuffer(bytes, length, kOutRate);
}

// Turns callbacks of any length up to kMaxCallbackFrames into whole frames; the remainder waits in
// the ring. At 48 kHz with 512-frame callbacks, the first leaves 1024 bytes, and the second brings
// 2048, which gives one frame and leaves 128.
void AudioUnitSourceChan::Capture(const int16_t* samples, int frames) {
  // The staging buffer is sized for kMaxCallbackFrames, so a longer callback could not be
  // converted in one go.
  if (frames <= 0 || frames > kMaxCallbackFrames || !m_buffersReady) return;
  const uint64_t now = MonotonicNs();
  const int16_t* block = samples;
  int blockSamples = frames;
  if (m_converter != nullptr) {
    auto* out = reinterpret_cast<uint8_t*>(m_staging);
    const auto* in = reinterpret_cast<const uint8_t*>(samples);
    // The count can be smaller than the rate ratio suggests, even 0, since the converter may hold
    // samples back for the next call; a negative result is an error and drops this callback.
    blockSamples = swr_convert(m_converter, &out, m_stagingSamples, &in, frames);
    if (blockSamples < 0) return;
    block = m_staging;
  }
  // A long buffer at a low rate converts to more than the ring holds (4096 frames at
  // 8 kHz are 49152 bytes): it goes in chunks, framed between them.
  const auto* bytes = reinterpret_cast<const uint8_t*>(block);
  int left = blockSamples * 2;
  int done = 0;
  do {
    const int chunk = left < kRingChunkBytes ? left : kRingChunkBytes;
    if (chunk > 0) {
      // Later chunks are stamped by their position in the block: after a first chunk of 46080
      // bytes, 23040 samples, the next one is stamped 480 ms later.
      const uint64_t stamp = now + static_cast<uint64_t>(done / 2) * 1000000000ull / kOutRate;
      if (m_ring.Write(&m_ring, bytes + done, chunk, stamp) != chunk) return;
    }
    done += chunk;
    left -= chunk;
    // Draining below one frame after every write is what makes the next chunk fit: at most 1919
    // bytes remain, and 1919 + 46080 is less than 48000. A full first chunk written to an empty
    // ring gives exactly 24 frames.
    while (m_ring.GetReadLength(&m_ring) >= kFrameBytes) {
      uint64_t stamp = 0;
      if (m_ring.Read(&m_ring, m_frame, kFrameBytes, &stamp) != kFrameBytes) return;
      outputAudioBuffer(m_frame, kFrameBytes);
    }
  } while (left > 0);
}
