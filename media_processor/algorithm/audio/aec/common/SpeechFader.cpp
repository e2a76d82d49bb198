/*
 * Runs the gate's output through a ring of stored 10 ms blocks and mutes it to the alternative
 * signal. LookBack stores the incoming block, reads back the one fadeLeft slots older, updates the
 * run counters and hands the result to fader for mixing. The lag, the ring and the strong and
 * quiet flags live in the DetectStrongSpeechState, so LookBack acts on the flags of the latest
 * detection.
 */
#include "media_processor/algorithm/audio/aec/common/SpeechFader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFadeRamp = 960;

// Q10 cross-fade ramps over 960 entries, built once.
struct FadeRamps {
  int32_t fadeOut[kFadeRamp];
  int32_t fadeIn[kFadeRamp];
  FadeRamps() {
    for (int i = 0; i < kFadeRamp; ++i) {
      fadeOut[i] = 1024 * (959 - i) / 959;
      fadeIn[i] = 1024 * i / 959;
    }
  }
};

const FadeRamps& Ramps() {
  static const FadeRamps ramps;
  return ramps;
}

void FaderShape(int32_t rate, int* n, int* step) {
  switch (rate) {
    case 48000: *n = 480, *step = 33; break;
    case 32000: *n = 320, *step = 50; break;
    case 16000: *n = 160, *step = 100; break;
    default: *n = 80, *step = 200; break;
  }
}

// The block length of the look-back ring at a rate, at most the ring's row.
int LookBackLength(int32_t rate) { return std::clamp(rate / 100, 1, STRONG_SPEECH_BLOCK); }

// The remainder of a negative index is negative in C++, hence the added ring length: Ring(-10) is
// (-10 + 13) % 13 = 3.
int Ring(int index) { return ((index % STRONG_SPEECH_LOOKBACK) + STRONG_SPEECH_LOOKBACK) % STRONG_SPEECH_LOOKBACK; }

}  // namespace

void fader_Init(int32_t rate, Fader* f) {
  f->weight = 32767;
  f->sampleRate = rate;
}

void fader(int32_t toSignal, int16_t* out, const int16_t* alt, Fader* f) {
  int n, step;
  FaderShape(f->sampleRate, &n, &step);
  if (toSignal == 1) {
    // Mixing at 32767 would still scale by 32767/32768, so a settled fader returns early and
    // leaves the block bit-exact.
    if (f->weight == 32767) return;
    for (int i = 0; i < n; ++i) {
      f->weight = std::min(f->weight + step, 32767);
      out[i] = int16_t(((f->weight * out[i]) >> 15) + (((32767 - f->weight) * alt[i]) >> 15));
    }
    return;
  }
  if (f->weight == 0) {
    std::memcpy(out, alt, sizeof(int16_t) * size_t(n));
    return;
  }
  for (int i = 0; i < n; ++i) {
    f->weight = std::max(f->weight - step, 0);
    out[i] = int16_t(((f->weight * out[i]) >> 15) + (((32767 - f->weight) * alt[i]) >> 15));
  }
}

void LookBack(int16_t* out, const int16_t* alt, int32_t speech, int32_t restart, SpeechGateRuns* runs,
              DetectStrongSpeechState* d, Fader* f) {
  const FadeRamps& ramps = Ramps();
  const int n = LookBackLength(d->sampleRate);
  const int s = kFadeRamp / n;
  std::memcpy(d->frames[d->writeIndex], out, sizeof(int16_t) * size_t(n));
  const int r = Ring(d->writeIndex - d->fadeLeft);
  if (restart) *runs = {};
  // Catching up drops one block of delay per call, during speech but in a quiet block, where the
  // splice is least audible. With writeIndex 2 and fadeLeft 12 it fades from slot 3 to slot 4; the
  // next call starts at slot 5.
  if (speech >= 1 && d->quiet == 1 && d->fadeLeft >= 1) {
    d->fadeLeft -= 1;
    const int next = Ring(d->writeIndex - d->fadeLeft);
    for (int i = 0; i < n; ++i)
      out[i] = int16_t(((ramps.fadeOut[s * i] * d->frames[r][i]) >> 10) + ((ramps.fadeIn[s * i] * d->frames[next][i]) >> 10));
  } else {
    std::memcpy(out, d->frames[r], sizeof(int16_t) * size_t(n));
  }
  if (speech == 0 && d->strong == 1) runs->quietRun += 1;
  if (speech == 1) runs->quietRun = runs->longRun = 0;
  // Six strong blocks without speech start longRun, which then also counts blocks that are not
  // strong. The mute therefore comes after 56 blocks at the earliest.
  if (runs->quietRun > 5) runs->longRun += 1;
  if (runs->longRun > 50) {
    runs->quietRun = runs->longRun = 0;
    runs->muted = 1;
  }
  if (speech == 0 && runs->muted) {
    fader(0, out, alt, f);
    // Twelve is the longest lag a 13-slot ring can hold; it takes effect from the next block.
    d->fadeLeft = 12;
  } else {
    if (d->countdown > 0) d->countdown -= 1;
    fader(1, out, alt, f);
  }
  d->writeIndex = (d->writeIndex + 1) % STRONG_SPEECH_LOOKBACK;
}
