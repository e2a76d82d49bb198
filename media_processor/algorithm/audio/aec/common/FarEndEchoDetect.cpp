/*
 * Brings both signals to 48 kHz, takes eight band powers from the first half of each frame and
 * correlates the microphone's current onset in the five lower bands with the reference's onsets of
 * the last 128 frames. Agreement between the bands' best lags sets the delay, and the correlation
 * at the delay held when the frame began decides the result. The three upper bands only feed a
 * separate level that takes no part in that decision. The filters and rings advance once per call,
 * so reference and microphone frames must come in matching pairs and in order.
 */
#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

// 480 samples fold into 120, so one DFT bin spans 48000 / 120 = 400 Hz.
constexpr int kFold = 120;
constexpr int kEchoBins = 8;  // DFT bins 1..8 of the folded block: 400..3200 Hz
constexpr int kMaxAgreedLag = 75;
constexpr float kMinMicPower = 20000.0f;
constexpr float kAgreement = 0.6f;

struct EchoDetectTables {
  float window[FAR_END_ECHO_WINDOW];
  float cosine[kEchoBins][kFold];
  float sine[kEchoBins][kFold];
  EchoDetectTables() {
    const double twoPi = 2.0 * M_PI;
    for (int n = 0; n < FAR_END_ECHO_WINDOW; ++n) {
      const double x = twoPi * n / (FAR_END_ECHO_WINDOW - 1);
      window[n] = float(0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x));
    }
    for (int k = 0; k < kEchoBins; ++k)
      for (int c = 0; c < kFold; ++c) {
        cosine[k][c] = float(std::cos(twoPi * (k + 1) * c / kFold));
        sine[k][c] = float(std::sin(twoPi * (k + 1) * c / kFold));
      }
  }
};

const EchoDetectTables& DetectTables() {
  // Built on the first call; the language guarantees that concurrent first calls construct it
  // once.
  static const EchoDetectTables tables;
  return tables;
}

// Band powers of the first 480 samples of a frame.
void BandPowers(const float* s, float* power) {
  const EchoDetectTables& t = DetectTables();
  float folded[kFold];
  for (int c = 0; c < kFold; ++c) {
    float sum = 0.0f;
    // Adding the four windowed quarters gives exactly every fourth bin of the 480-point DFT, so
    // eight bands cost 120 products per sum instead of 480.
    for (int m = 0; m < 4; ++m) sum += t.window[c + kFold * m] * s[c + kFold * m];
    folded[c] = sum;
  }
  for (int k = 0; k < kEchoBins; ++k) {
    float re = 0.0f, im = 0.0f;
    for (int c = 0; c < kFold; ++c) {
      re += folded[c] * t.cosine[k][c];
      im -= folded[c] * t.sine[k][c];
    }
    power[k] = re * re + im * im;
  }
}

// Brings one 20 ms frame to 48 kHz; other rates are left as they are.
void To48k(const int16_t* in, int32_t rate, float* out) {
  if (rate == 48000) {
    for (int n = 0; n < FAR_END_ECHO_FRAME; ++n) out[n] = in[n];
  } else if (rate == 32000) {
    // Two input samples become three by linear interpolation: a = 0, b = 3 and next = 6 give 0,
    // 2.01 and 3.99.
    for (int i = 0; i < 320; ++i) {
      const float a = in[2 * i], b = in[2 * i + 1];
      // The last group has no following sample within the frame, so it repeats sample 639.
      const float next = i < 319 ? in[2 * i + 2] : in[639];
      out[3 * i] = a;
      out[3 * i + 1] = 0.67f * b + 0.33f * a;
      out[3 * i + 2] = 0.67f * b + 0.33f * next;
    }
  } else if (rate == 16000) {
    for (int i = 0; i < 320; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
  }
}

}  // namespace

const float* FarEndEchoWindow() { return DetectTables().window; }

int32_t FarEndEchoDetect_Init(int32_t sampleRate, FarEndEchoDetectState* state) {
  AEC_ASSERT(state != NULL);
  std::memset(state, 0, sizeof(*state));
  std::fill(std::begin(state->delayedMin), std::end(state->delayedMin), 1e8f);
  std::fill(std::begin(state->delayedCand), std::end(state->delayedCand), 1e8f);
  std::fill(std::begin(state->micMin), std::end(state->micMin), 1e8f);
  std::fill(std::begin(state->micCand), std::end(state->micCand), 1e8f);
  state->sampleRate = sampleRate;
  return sampleRate == 16000 || sampleRate == 32000 || sampleRate == 48000;
}

int32_t FarEndEchoDetect(const int16_t* ref, const int16_t* mic, int32_t /*mode*/, FarEndEchoDetectState* s) {
  To48k(ref, s->sampleRate, s->refFrame);
  To48k(mic, s->sampleRate, s->micFrame);
  float refPower[kEchoBins], micPower[kEchoBins];
  BandPowers(s->refFrame, refPower);
  BandPowers(s->micFrame, micPower);

  const int i = s->ringIndex;
  const int D = int(s->delay);
  float best[FAR_END_ECHO_BANDS], lag[FAR_END_ECHO_BANDS];
  float atDelay = 0.0f;
  for (int b = 0; b < FAR_END_ECHO_BANDS; ++b) {
    s->powerRing[b][i] = refPower[b];
    const float mr = std::sqrt(refPower[b]), mm = std::sqrt(micPower[b]);
    s->micLevel[b] = 0.975f * s->micLevel[b] + 0.025f * mm;
    s->fastRef[b] = 0.8f * s->fastRef[b] + 0.2f * mr;
    s->fastMic[b] = 0.8f * s->fastMic[b] + 0.2f * mm;
    s->slowRef[b] = 0.975f * s->slowRef[b] + 0.025f * mr;
    s->slowMic[b] = 0.975f * s->slowMic[b] + 0.025f * mm;
    const float dr = s->fastRef[b] - s->slowRef[b];
    s->onsetRing[b][i] = dr;
    s->devRef[b] = 0.975f * s->devRef[b] + 0.025f * dr * dr;
    // Kept beside the onset in the same slot, so that a past onset is normalised by the deviation
    // of its own time.
    s->invDevRing[b][i] = 1.0f / (std::sqrt(s->devRef[b]) + 0.001f);
    const float dm = s->fastMic[b] - s->slowMic[b];
    s->devMic[b] = 0.975f * s->devMic[b] + 0.025f * dm * dm;
    const float nm = 1.0f / (std::sqrt(s->devMic[b]) + 0.001f);
    best[b] = 0.0f;
    lag[b] = 0.0f;
    for (int l = 0; l < FAR_END_ECHO_LAGS; ++l) {
      // The index counts down, so slot i + l was written l frames ago: after slot 0 comes slot
      // 127, and from there l = 1 wraps back to 0.
      const int j = (l + i) % FAR_END_ECHO_LAGS;
      // The reference is the older side here, so l is directly the echo's delay in 20 ms frames.
      s->corr[b][l] = 0.975f * s->corr[b][l] + 0.025f * dm * s->onsetRing[b][j];
      const float rho = s->invDevRing[b][j] * s->corr[b][l] * nm;
      if (rho > best[b]) {
        best[b] = rho;
        lag[b] = float(l);
      }
    }
    if (D >= 0 && D < FAR_END_ECHO_LAGS)
      atDelay += s->invDevRing[b][(D + i) % FAR_END_ECHO_LAGS] * s->corr[b][D] * nm;
  }

  // The microphone's high bands.
  for (int b = FAR_END_ECHO_BANDS; b < kEchoBins; ++b) {
    const float q = 3.0f * std::sqrt(micPower[b]);
    float* ring = s->highRing[b];
    // Slots i + 1 and i + 2 hold the previous two frames, so u is positive only when the middle
    // frame exceeds the sum of its neighbours: 3, 10, 2 gives 5, while a steady 10 gives 0. Four
    // slots suffice, and as 128 is a multiple of 4 the order survives the index wrap.
    const float u = std::max(0.0f, ring[(i + 1) % 4] - (q + ring[(i + 2) % 4]));
    ring[i % 4] = q;
    s->micLevel[b] = u <= s->micLevel[b] ? 0.985f * s->micLevel[b] + 0.015f * u : 0.96f * s->micLevel[b] + 0.04f * u;
  }

  float meanBest = 0.0f, meanLag = 0.0f;
  for (int b = 0; b < FAR_END_ECHO_BANDS; ++b) {
    meanBest += best[b];
    meanLag += lag[b];
  }
  meanBest *= 0.2f;
  meanLag *= 0.2f;
  float spread = 0.0f;
  for (int b = 0; b < FAR_END_ECHO_BANDS; ++b) spread = std::max(spread, std::fabs(meanLag - lag[b]));
  if (meanBest > kAgreement && spread < 2.0f && meanLag >= 0.0f && meanLag < kMaxAgreedLag) {
    // lastMeanLag outlives frames that fail the test, so a lag that returns to within 2 of it is
    // adopted at once; a larger jump needs a second qualifying frame near the new value.
    s->stableCount = std::fabs(s->lastMeanLag - meanLag) < 2.0f ? s->stableCount + 1 : 0;
    s->lastMeanLag = meanLag;
    if (s->stableCount > 0) {
      s->delay = meanLag;
      s->stableCount = 0;
    }
  } else {
    s->stableCount = 0;
  }

  int32_t aligned = 0.2f * atDelay > kAgreement && s->delay >= 0.0f && std::fabs(s->delay - meanLag) < 2.0f &&
                    spread < 2.0f;
  // The power of the microphone's 1200 Hz band alone decides whether the frame is loud enough; the
  // delay and the averages have been updated regardless.
  if (micPower[2] < kMinMicPower) aligned = 0;
  s->ringIndex = i == 0 ? FAR_END_ECHO_LAGS - 1 : i - 1;
  return aligned;
}
