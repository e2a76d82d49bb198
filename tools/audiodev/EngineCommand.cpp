/*
 * Simulates an echo path on a virtual clock and measures how much of it the engine removes. One
 * loop advances the backend 1 ms at a time; meanwhile OnPlayout feeds the far signal to the engine
 * and OnCapture collects what comes back, both through g_run. Afterwards the microphone signal is
 * recomputed from the played samples, the response and the near signal, and its energy is compared
 * with that of the collected audio. The backend must be installed and g_run set before the engine
 * opens.
 */
#include "tools/audiodev/EngineCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "media_processor/audio_device/AudioLib.h"
#include "platform/audio/VirtualBackend.h"
#include "tools/aectool/Wav.h"

namespace {

using platform::audio::Direction;

struct EngineRun {
  std::vector<int16_t> far;
  size_t farPos = 0;  // render thread only
  std::mutex mutex;
  std::vector<int16_t> sent;
};
// The callbacks take no user pointer, so they reach the run through this global and dereference it
// without a null check. It is set before the engine opens and cleared only after the close.
EngineRun* g_run = nullptr;

void OnCapture(int16_t* samples, int count, int) {
  std::lock_guard<std::mutex> hold(g_run->mutex);
  g_run->sent.insert(g_run->sent.end(), samples, samples + count);
}

// The length is in bytes, so 1920 means 960 samples. Past the end of the far signal the output is
// zeros, which keeps playout running through the tail.
void OnPlayout(uint8_t* buffer, int* length, int*) {
  auto* out = reinterpret_cast<int16_t*>(buffer);
  const int samples = *length / 2;
  for (int i = 0; i < samples; ++i, ++g_run->farPos)
    out[i] = g_run->farPos < g_run->far.size() ? g_run->far[g_run->farPos] : 0;
}

void OnDeviceChange() {}

bool ReadMono48k(const std::string& path, std::vector<int16_t>* out) {
  aectool::WavAudio audio;
  std::string reason;
  if (!aectool::ReadWav(path, &audio, &reason)) {
    std::fprintf(stderr, "audiodev: %s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  if (audio.channels != 1 || audio.sampleRate != 48000) {
    std::fprintf(stderr, "audiodev: %s is not 48 kHz mono\n", path.c_str());
    return false;
  }
  *out = std::move(audio.samples);
  return true;
}

double Energy(const std::vector<double>& x, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < x.size(); ++i) sum += x[i] * x[i];
  return sum;
}

}  // namespace

int RunEngineCommand(const EngineCommandOptions& options) {
  EngineRun run;
  std::vector<int16_t> near;
  if (!ReadMono48k(options.far, &run.far) || !ReadMono48k(options.near, &near)) return 1;
  std::vector<float> response{0.5f};
  if (!options.response.empty()) {
    std::vector<int16_t> taps;
    if (!ReadMono48k(options.response, &taps)) return 1;
    response.assign(taps.size(), 0.0f);
    // Full scale maps to 1.0, so a tap of 16384 becomes 0.5.
    for (size_t i = 0; i < taps.size(); ++i) response[i] = static_cast<float>(taps[i]) / 32768.0f;
  }
  if (options.delayMs < 0 || options.delayMs > 1000) {
    std::fprintf(stderr, "audiodev: --delay must be 0..1000 ms\n");
    return 1;
  }
  // 48 samples per millisecond: a 20 ms delay is 960 samples.
  const int delayFrames = options.delayMs * 48;

  using platform::audio::VirtualBackend;
  auto backend = std::make_shared<VirtualBackend>(VirtualBackend::ClockMode::Virtual);
  const uint32_t speaker =
      backend->AddDevice({"virtual:speaker", "Virtual speaker", platform::audio::Transport::Other, 0, 1});
  const uint32_t mic =
      backend->AddDevice({"virtual:mic", "Virtual microphone", platform::audio::Transport::Other, 1, 0});
  backend->SetDefault(Direction::Output, speaker);
  backend->SetDefault(Direction::Input, mic);
  backend->SetAcoustics(mic, speaker, response, delayFrames, near, 0);
  platform::audio::SetAudioBackend(backend);

  g_run = &run;
  AudioUnitCapture* engine = AudioUnitCapture::sharedAudioUnitCapture();
  if (engine == nullptr || OpenRealAudioEngine(&OnCapture, &OnPlayout, &OnDeviceChange) != 0) {
    std::fprintf(stderr, "audiodev: the engine did not open\n");
    return 1;
  }
  // Rounds the longer input up to whole milliseconds and adds a 200 ms tail: 48001 samples give
  // 1001 + 200 = 1201 ms.
  const size_t totalMs = (std::max(run.far.size(), near.size()) + 47) / 48 + 200;
  for (size_t ms = 0; ms < totalMs; ++ms) {
    backend->Advance(1000000);
    // Waiting after every 20 steps keeps virtual time from running far ahead of the engine's
    // queue.
    if (ms % 20 == 19) engine->WaitForQueue();
  }
  engine->WaitForQueue();
  const std::vector<int16_t> played = backend->Played(speaker);
  CloseRealAudioEngine();
  g_run = nullptr;

  std::vector<int16_t> sent;
  {
    std::lock_guard<std::mutex> hold(run.mutex);
    sent = run.sent;
  }
  aectool::WavAudio out{48000, 1, sent};
  std::string reason;
  if (!aectool::WriteWav(options.out, out, &reason)) {
    std::fprintf(stderr, "audiodev: %s: %s\n", options.out.c_str(), reason.c_str());
    platform::audio::SetAudioBackend(nullptr);
    return 1;
  }

  // The microphone as the room made it, aligned with the frames the callback received
  // (the capture channel frames from the device clock's start; the first frames went
  // before playout had begun).
  const size_t producedFrames = totalMs * 48 / 960;
  // Lines up the two signals from the end. With 510 frames of 20 ms produced and 508 received, the
  // first received frame is number 2.
  const size_t firstFrame = producedFrames > sent.size() / 960 ? producedFrames - sent.size() / 960 : 0;
  std::vector<double> micSignal(sent.size());
  std::vector<double> sentSignal(sent.begin(), sent.end());
  for (size_t i = 0; i < sent.size(); ++i) {
    const int64_t n = static_cast<int64_t>(firstFrame * 960 + i);
    double sum = 0;
    for (size_t k = 0; k < response.size(); ++k) {
      // Signed arithmetic, because early samples reach back before playout: n = 900 with a delay
      // of 960 gives -60, which adds nothing.
      const int64_t x = n - delayFrames - static_cast<int64_t>(k);
      if (x >= 0 && x < static_cast<int64_t>(played.size())) sum += response[k] * played[x];
    }
    if (n < static_cast<int64_t>(near.size())) sum += near[n];
    micSignal[i] = sum;
  }
  const size_t muted = 51 * 960;
  // Starts 48960 samples (1.02 s) in and reports whole seconds only; a shorter remainder is not
  // printed.
  for (size_t from = muted, second = 1; from + 48000 <= sent.size(); from += 48000, ++second) {
    const double micEnergy = Energy(micSignal, from, 48000);
    const double sentEnergy = Energy(sentSignal, from, 48000);
    // Adding 1.0 to both energies keeps the ratio finite when either is zero; two silent signals
    // give 0 dB.
    const double erle = 10.0 * std::log10((micEnergy + 1.0) / (sentEnergy + 1.0));
    std::printf("second %zu: mic %.1f dB, sent %.1f dB, ERLE %.1f dB\n", second,
                10.0 * std::log10(micEnergy / 48000 + 1e-9), 10.0 * std::log10(sentEnergy / 48000 + 1e-9), erle);
  }
  platform::audio::SetAudioBackend(nullptr);
  return 0;
}
