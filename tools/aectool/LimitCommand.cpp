/*
 * Plays a WAV file through the speaker limiter as the engine would, chunk by chunk. RunLimit reads
 * and checks the file, tells one limiter the talk state before each chunk, lets it change the
 * samples in place and writes them back out. The chunks go in order through the same limiter.
 */
#include "tools/aectool/LimitCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media_processor/audio_device/AudioLimiter.h"
#include "tools/aectool/Wav.h"

namespace aectool {
namespace {

// The engine pulls 20 ms of 48 kHz mono 16-bit audio at a time.
constexpr int kChunkBytes = 1920;
constexpr int kChunkSamples = kChunkBytes / 2;
constexpr uint32_t kRate = 48000;

int Usage() {
  fprintf(stderr,
          "usage: aectool limit in.wav out.wav [--double-talk FROM:TO]\n"
          "  runs 48 kHz mono 16-bit audio through the speaker limiter in 20 ms chunks;\n"
          "  chunks FROM up to, not including, TO are played in double talk\n");
  return 2;
}

// Accepts only FROM:TO with FROM at least 0 and TO not below FROM. "10:20" selects chunks 10 to
// 19, which is 200 ms up to 400 ms; equal numbers select nothing.
bool ParseRange(const char* text, long* from, long* to) {
  char* end = nullptr;
  *from = strtol(text, &end, 10);
  if (end == text || *end != ':' || *from < 0) return false;
  const char* second = end + 1;
  *to = strtol(second, &end, 10);
  return end != second && *end == '\0' && *to >= *from;
}

}  // namespace

int RunLimit(int argc, char** argv) {
  if (argc != 2 && argc != 4) return Usage();
  // Without the option both ends stay -1, an empty range, so no chunk counts as double talk.
  long dtFrom = -1;
  long dtTo = -1;
  if (argc == 4 && (strcmp(argv[2], "--double-talk") != 0 || !ParseRange(argv[3], &dtFrom, &dtTo))) return Usage();

  WavAudio audio;
  std::string reason;
  if (!ReadWav(argv[0], &audio, &reason)) {
    fprintf(stderr, "aectool limit: %s: %s\n", argv[0], reason.c_str());
    return 1;
  }
  if (audio.sampleRate != kRate || audio.channels != 1) {
    fprintf(stderr, "aectool limit: %s is %u Hz with %u channels; 48000 Hz mono is needed\n", argv[0],
            audio.sampleRate, audio.channels);
    return 1;
  }

  AudioLimiter limiter;
  AudioLimiter_Init(&limiter);
  const size_t total = audio.samples.size();
  for (size_t at = 0, chunk = 0; at < total; at += kChunkSamples, ++chunk) {
    const long index = static_cast<long>(chunk);
    AudioLimiter_UpdateTalkState(&limiter, index >= dtFrom && index < dtTo);
    // The last chunk may be shorter; its length is passed in bytes, two per sample.
    const size_t count = std::min<size_t>(kChunkSamples, total - at);
    AudioLimiter_Process(&limiter, audio.samples.data() + at, static_cast<int>(count * 2));
  }
  AudioLimiter_Free(&limiter);

  if (!WriteWav(argv[1], audio, &reason)) {
    fprintf(stderr, "aectool limit: %s\n", reason.c_str());
    return 1;
  }
  return 0;
}

}  // namespace aectool
