/*
 * Runs echo cancellation and echo-delay detection over pairs of WAV files. Both commands load
 * their inputs with ReadPcmWav, require equal rates and feed the two signals in step, one frame of
 * each at a time. RunApm writes the processed microphone signal back as WAV. RunEchoDelay instead
 * waits for a result that OnDelay may deliver from another thread through DelayResult.
 */
#include "tools/audiotool/EchoCommands.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/waudio/EchoDelayCalc.h"
#include "Sonvix/waudio/webrtc/WebRTCAECProcessor.h"
#include "Sonvix/waudiofilter/PcmFormat.h"

namespace {

struct WavPcm {
  uint32_t rate = 0;
  uint16_t channels = 0;
  // Interleaved when there are two channels, so sizes count samples of all channels together.
  std::vector<int16_t> samples;
};

uint32_t LittleEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  // Starts at the highest byte: 44 AC 00 00 becomes 0xAC44, 44100. The caller makes sure the bytes
  // exist.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

// 16-bit PCM WAV, walking its chunks; false (after a message) for anything else.
bool ReadPcmWav(const char* path, WavPcm* wav) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    std::fprintf(stderr, "audiotool: %s is not a WAV file\n", path);
    return false;
  }
  bool haveFormat = false;
  // Goes on only while a full 8-byte chunk header is left, so the reads of the id and size stay in
  // bounds.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = LittleEndian(&bytes[at + 4], 4);
    const size_t body = at + 8;
    // A chunk that claims more than the file holds is cut at the end of the file. Comparing with
    // the remaining bytes avoids an overflow in body + size.
    const size_t end = size > bytes.size() - body ? bytes.size() : body + size;
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && end - body >= 16) {
      // Format tag 1 is integer PCM; the bit depth is at offset 14. A data chunk is accepted only
      // after a format chunk that passes this test.
      haveFormat = LittleEndian(&bytes[body], 2) == 1 && LittleEndian(&bytes[body + 14], 2) == 16;
      wav->channels = uint16_t(LittleEndian(&bytes[body + 2], 2));
      wav->rate = LittleEndian(&bytes[body + 4], 4);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0 && haveFormat) {
      wav->samples.resize((end - body) / 2);
      std::memcpy(wav->samples.data(), &bytes[body], wav->samples.size() * 2);
      return wav->channels >= 1 && wav->channels <= 2 && wav->rate > 0;
    }
    // RIFF chunks are padded to an even length, so a body of 5 bytes is followed by one pad byte.
    at = end + (size & 1);
  }
  std::fprintf(stderr, "audiotool: %s is not 16-bit PCM\n", path);
  return false;
}

bool WritePcmWav(const char* path, uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  std::string out = "RIFF";
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
  };
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36, so 100 samples
  // give 236.
  put(36 + dataBytes, 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(channels, 2);
  put(rate, 4);
  // Bytes per second, then bytes per sample frame: 48 kHz stereo gives 192000 and 4.
  put(rate * channels * 2, 4);
  put(channels * 2u, 2);
  put(16, 2);
  out += "data";
  put(dataBytes, 4);
  out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  if (!file) std::fprintf(stderr, "audiotool: cannot write %s\n", path);
  return bool(file);
}

// Carries the detector's answer to the waiting thread. The other fields mean something only once
// reported is true, and all are accessed under the lock while the detector may still call back.
struct DelayResult {
  std::mutex lock;
  std::condition_variable done;
  bool reported = false;
  int result = 0;
  int delay = -1;
};

int OnDelay(void* user, int result, int delayMs) {
  DelayResult* state = static_cast<DelayResult*>(user);
  std::lock_guard<std::mutex> guard(state->lock);
  state->reported = true;
  state->result = result;
  state->delay = delayMs;
  state->done.notify_all();
  return 0;
}

}  // namespace

int RunApm(int argc, char** argv) {
  if (argc < 5) return 2;
  // -1 means no --delay was given, which leaves 0 usable as an explicit delay.
  int delayMs = -1;
  bool useThread = false;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
      delayMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--thread") == 0) {
      useThread = true;
    } else {
      return 2;
    }
  }
  WavPcm mic, ref;
  if (!ReadPcmWav(argv[2], &mic) || !ReadPcmWav(argv[3], &ref)) return 1;
  if (mic.rate != ref.rate || mic.channels != ref.channels) {
    std::fprintf(stderr, "audiotool: mic and ref differ in rate or channels\n");
    return 1;
  }
  WAVEFORMATEX nearFormat, farFormat, outFormat;
  audio_filter::MakePcmFormat(&nearFormat, mic.rate, mic.channels);
  farFormat = outFormat = nearFormat;
  waudio::CWebRTCAECProcessor processor(useThread);
  // Init gets non-const formats; if the near rate comes back changed, the file's rate counts as
  // refused, since samples are passed on without resampling.
  if (!processor.Init(&nearFormat, &farFormat, &outFormat) || nearFormat.nSamplesPerSec != mic.rate) {
    std::fprintf(stderr, "audiotool: the echo processor does not take %u Hz\n", mic.rate);
    return 1;
  }
  processor.SetAEC(1);
  if (delayMs >= 0) processor.SetEchoDelayTime(delayMs);
  // GetFrameSamples counts per channel, so a stereo frame takes twice as many values in the
  // interleaved vectors.
  const size_t frame = size_t(processor.GetFrameSamples()) * mic.channels;
  // The shorter file sets the length, and an incomplete last frame is dropped from the output.
  const size_t frames = std::min(mic.samples.size(), ref.samples.size()) / frame;
  std::vector<int16_t> out(frames * frame);
  for (size_t i = 0; i < frames; ++i) {
    // The played frame goes in before the captured frame of the same index, so the reference is
    // there when its echo is processed.
    processor.PutPlayData(&ref.samples[i * frame], processor.GetFrameSamples());
    processor.ProcessCaptureData(&mic.samples[i * frame], processor.GetFrameSamples(), &out[i * frame], nullptr);
  }
  std::printf("frames %zu delay_ms %d\n", frames, processor.GetAecDelay());
  return WritePcmWav(argv[4], mic.rate, mic.channels, out) ? 0 : 1;
}

int RunEchoDelay(const char* nearPath, const char* farPath) {
  WavPcm nearWav, farWav;
  if (!ReadPcmWav(nearPath, &nearWav) || !ReadPcmWav(farPath, &farWav)) return 1;
  if (nearWav.rate != farWav.rate) {
    std::fprintf(stderr, "audiotool: near and far differ in rate\n");
    return 1;
  }
  // Declared before the detector, so it is destroyed after it and the pointer given to Start stays
  // valid for the detector's whole life.
  DelayResult state;
  waudio::EchoDelayDetect detect;
  // Below 100 Hz a 10 ms frame has no sample and the feeding loop would never end.
  if (nearWav.rate < 100 || !detect.Start(&state, int(nearWav.rate), nearWav.channels, int(farWav.rate), farWav.channels, OnDelay)) {
    std::fprintf(stderr, "audiotool: the delay detector does not take these formats\n");
    return 1;
  }
  // 10 ms per channel, 441 samples at 44.1 kHz. The files may differ in channel count, hence a
  // separate stride for each.
  const uint32_t samples = nearWav.rate / 100;
  const size_t nearFrame = samples * nearWav.channels;
  const size_t farFrame = samples * farWav.channels;
  for (size_t i = 0; (i + 1) * nearFrame <= nearWav.samples.size() && (i + 1) * farFrame <= farWav.samples.size(); ++i) {
    {
      std::lock_guard<std::mutex> guard(state.lock);
      // Stops feeding as soon as a result is in; later data would not be used.
      if (state.reported) break;
    }
    detect.PutData(&nearWav.samples[i * nearFrame], &farWav.samples[i * farFrame], samples);
  }
  std::unique_lock<std::mutex> lock(state.lock);
  // A full buffer is reported by the worker; a shorter input only by Reset.
  if (!state.done.wait_for(lock, std::chrono::seconds(10), [&state] { return state.reported; })) {
    // OnDelay takes this same mutex, so holding it across Reset would block the report that Reset
    // is meant to bring out.
    lock.unlock();
    detect.Reset();
    lock.lock();
  }
  // Only a result of 1 counts as a delay found; anything else prints "no delay" and returns 1.
  if (!state.reported || state.result != 1) {
    std::printf("no delay\n");
    return 1;
  }
  std::printf("delay_ms %d correlation %.3f\n", state.delay, double(detect.LastCorrelation()));
  return 0;
}
