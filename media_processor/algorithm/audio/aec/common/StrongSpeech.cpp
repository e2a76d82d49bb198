/*
 * Turns a 10 ms block into 18 band powers, tracks a slowly rising minimum per band and derives
 * flags from the power above those minima. DetectStrongSpeech runs the chain in a fixed order:
 * resample, band powers, history, RunningMin, FarEndSignalDetect, so the excess is measured
 * against minima that already include the current block. Decimate8k is independent of that state
 * and keeps its filter memory in the caller's history.
 */
#include "media_processor/algorithm/audio/aec/common/StrongSpeech.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/DetectorTables.h"
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/algorithm/audio/aec/common/FixedPoint.h"

namespace {

constexpr int kStrongFold = 120;
constexpr int32_t kStrongStartMinimum = 10000000;

// The Q12 analysis window (the far-end echo detector's, truncated) and the Q12 modulation
// of the 120-point DFT, built once (thread-safe static initialisation).
struct StrongSpeechTables {
  int32_t window[STRONG_SPEECH_BLOCK];
  int32_t cosine[STRONG_SPEECH_BANDS][30];
  int32_t sine[STRONG_SPEECH_BANDS][30];
  StrongSpeechTables() {
    const float* h = FarEndEchoWindow();
    for (int i = 0; i < STRONG_SPEECH_BLOCK; ++i) window[i] = int32_t(h[i] * 4096.0f);
    for (int k = 0; k < STRONG_SPEECH_BANDS; ++k)
      for (int c = 0; c < 30; ++c) {
        const double phase = 2.0 * M_PI * (k + 1) * c / kStrongFold;
        // The cap holds a rounded cosine of 1.0 at 4095 instead of 4096; -4096 remains possible.
        cosine[k][c] = std::min<int32_t>(int32_t(std::lround(std::cos(phase) * 4096.0)), 4095);
        sine[k][c] = std::min<int32_t>(int32_t(std::lround(std::sin(phase) * 4096.0)), 4095);
      }
  }
};

const StrongSpeechTables& StrongTables() {
  static const StrongSpeechTables tables;
  return tables;
}

// 10 ms at the state's rate to 480 samples at 48 kHz; false for another rate.
bool StrongTo48k(const int16_t* x, int32_t rate, int16_t* out) {
  switch (rate) {
    case 48000:
      std::memcpy(out, x, sizeof(int16_t) * STRONG_SPEECH_BLOCK);
      return true;
    case 32000:
      for (int i = 0; i < 160; ++i) {
        // The output points fall at thirds of the input spacing, with weights of about 0.67 and
        // 0.33 that add up to 32768. The last pair has no following sample, so x[319] stands in
        // for it.
        const int32_t a = x[2 * i], b = x[2 * i + 1], next = i < 159 ? x[2 * i + 2] : x[319];
        out[3 * i] = int16_t(a);
        out[3 * i + 1] = Sat16(((b * 21955) >> 15) + ((a * 10813) >> 15));
        out[3 * i + 2] = Sat16(((b * 21955) >> 15) + ((next * 10813) >> 15));
      }
      return true;
    case 16000:
    case 8000: {
      const int repeat = rate == 16000 ? 3 : 6;
      for (int i = 0; i < STRONG_SPEECH_BLOCK; ++i) out[i] = x[i / repeat];
      return true;
    }
    default:
      return false;
  }
}

// Fixed-point band powers of bins 1..18 of the windowed block folded to 120 samples.
void StrongBandPowers(const int16_t* s, int32_t* power) {
  const StrongSpeechTables& t = StrongTables();
  int64_t f[kStrongFold];
  // Adding the four 120-sample quarters makes a 120-point DFT give every fourth bin of the
  // 480-point one. Bin k then lies at k * 400 Hz, for example bin 18 at 7200 Hz.
  for (int c = 0; c < kStrongFold; ++c) {
    int64_t sum = 0;
    for (int m = 0; m < 4; ++m) sum += int64_t(t.window[c + kStrongFold * m]) * s[c + kStrongFold * m];
    f[c] = sum;
  }
  for (int k = 1; k <= STRONG_SPEECH_BANDS; ++k) {
    // c = 0, 30, 60, 90: the cosines and sines there are 0 and +-1.
    const int sign = (k & 1) ? -1 : 1;  // (-1)^k
    const int quarter = k % 4;           // e^(-j pi k / 2) = (-j)^k
    const int64_t cos30[4] = {1, 0, -1, 0}, sin30[4] = {0, 1, 0, -1};
    int64_t re = f[0] + sign * f[60] + cos30[quarter] * (f[30] + sign * f[90]);
    int64_t im = -sin30[quarter] * (f[30] + sign * f[90]);
    // These terms have unit factors, while the loop below shifts by 15 and multiplies by Q12
    // values. A shift of 15 - 12 = 3 brings both to the same scale before they are added.
    re >>= 3;
    im >>= 3;
    for (int c = 1; c < 30; ++c) {
      // Samples c, 120 - c, 60 - c and 60 + c share one cosine and one sine up to sign, so 29
      // table entries cover the remaining 116 samples.
      const int64_t even = (f[c] + f[kStrongFold - c] + sign * (f[60 - c] + f[60 + c])) >> 15;
      const int64_t odd = (f[c] - f[kStrongFold - c] + sign * (f[60 + c] - f[60 - c])) >> 15;
      re += even * t.cosine[k - 1][c];
      im -= odd * t.sine[k - 1][c];
    }
    // The larger shifts hold the lowest bands down: bands 1 and 2 come out at a quarter of the
    // amplitude scale of band 4 and above, band 3 at half. The clamp bounds a power to 2 * 8192^2
    // = 134217728, which fits 32 bits.
    const int shift = k <= 2 ? 12 : (k == 3 ? 11 : 10);
    const int64_t r = std::clamp<int64_t>(re >> shift, -8192, 8192);
    const int64_t i = std::clamp<int64_t>(im >> shift, -8192, 8192);
    power[k - 1] = int32_t(r * r + i * i);
  }
}

}  // namespace

const int32_t* StrongSpeechWindow() { return StrongTables().window; }

void DetectStrongSpeech_Init(int32_t rate, DetectStrongSpeechState* d) {
  std::memset(d, 0, sizeof(*d));
  for (int b = 0; b < STRONG_SPEECH_BANDS; ++b) {
    d->minimum[b] = kStrongStartMinimum;
    d->candidate[b] = kStrongStartMinimum;
  }
  d->sampleRate = rate;
  // No look-back before the first mute: the ring holds nothing to replay yet, and a lag
  // taken at the start would only be caught up by dropping the speaker's first words.
  d->fadeLeft = 0;
}

// A lower mean replaces the minimum at once and restarts the count. Otherwise the candidate
// gathers the lowest mean from the 201st block on, and at block 601 it becomes the minimum, which
// lets the floor rise when the background gets louder. Restarting at 200 keeps candidate tracking
// on, so the next replacement can follow 401 blocks later.
void RunningMin(DetectStrongSpeechState* d) {
  for (int b = 0; b < STRONG_SPEECH_BANDS; ++b) {
    const int32_t* h = d->history[b];
    const int32_t a = int32_t((int64_t(h[0]) + h[1] + h[2] + h[3]) >> 2);
    if (a < d->minimum[b]) {
      d->minimum[b] = a;
      d->candidate[b] = kStrongStartMinimum;
      d->count[b] = 0;
    } else {
      d->count[b] += 1;
      if (d->count[b] > 200 && a < d->candidate[b]) d->candidate[b] = a;
    }
    if (d->count[b] > 600) {
      d->minimum[b] = d->candidate[b];
      d->candidate[b] = kStrongStartMinimum;
      d->count[b] = 200;
    }
  }
}

int32_t FarEndSignalDetect(const int32_t* powers, DetectStrongSpeechState* d) {
  int64_t sum = 0;
  for (int b = 0; b < STRONG_SPEECH_BANDS; ++b) {
    // The product needs 64 bits, as a minimum can exceed 21 million. A power of 50000 over a
    // minimum of 300 adds 20000; a band below 100 times its minimum adds nothing.
    const int64_t excess = int64_t(powers[b]) - 100 * int64_t(d->minimum[b]);
    if (excess >= 0) sum += excess;
  }
  std::memmove(d->sums + 1, d->sums, sizeof(int64_t) * 7);
  d->sums[0] = sum;
  // An onset is four sums in a row that do not fall, the oldest already above 99999. The decrement
  // below runs in the same block, so callers see 19 after a trigger.
  if (sum >= d->sums[1] && d->sums[1] >= d->sums[2] && d->sums[2] >= d->sums[3] && d->sums[3] > 99999)
    d->onsetHold = 20;
  if (d->onsetHold > 0) d->onsetHold -= 1;
  d->quiet = sum < 90000;
  d->lastSum = sum;
  d->strong = sum > 4000000;
  return d->strong;
}

int32_t DetectStrongSpeech(const int16_t* block16, DetectStrongSpeechState* d) {
  StrongTo48k(block16, d->sampleRate, d->block);
  int32_t power[STRONG_SPEECH_BANDS];
  StrongBandPowers(d->block, power);
  d->blockIndex = (d->blockIndex + 1) % 4;
  for (int b = 0; b < STRONG_SPEECH_BANDS; ++b) d->history[b][d->blockIndex] = power[b];
  RunningMin(d);
  return FarEndSignalDetect(power, d);
}

void Decimate8k(int32_t rate, const int16_t* in, int16_t* out80, int32_t* history) {
  const int16_t* taps;
  int tapCount, step;
  switch (rate) {
    case 48000:
      taps = kSpeechGateDecimate48k, tapCount = 66, step = 6;
      break;
    case 32000:
      taps = kSpeechGateDecimate32k, tapCount = 44, step = 4;
      break;
    case 16000:
      taps = kSpeechGateDecimate16k, tapCount = 22, step = 2;
      break;
    default:
      return;
  }
  // The front of history holds the last tapCount - 1 inputs, so the filter runs across block
  // borders without a gap. At 48 kHz that is 65 old samples plus 480 new ones, 545 of the 1024
  // entries.
  const int kept = tapCount - 1, count = 80 * step;
  for (int i = 0; i < count; ++i) history[kept + i] = in[i];
  for (int j = 0; j < count; j += step) {
    int32_t sum = 0;
    for (int k = 0; k < tapCount; ++k) sum += (history[j - k + kept] * taps[k]) >> 15;
    out80[j / step] = Sat16(sum);
  }
  std::memmove(history, history + count, sizeof(int32_t) * kept);
}
