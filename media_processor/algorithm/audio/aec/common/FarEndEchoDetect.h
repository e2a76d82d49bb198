#pragma once
// Tells once per 20 ms frame whether the microphone carries an echo of the far end at a
// stable delay, without an adaptive filter: the onsets of five sub-band envelopes (400 to
// 2000 Hz) of the microphone are correlated with those of the reference over the last
// 128 frames; a lag on which the bands agree in two successive frames becomes the delay,
// and the echo counts as aligned while the correlation at that delay is high and the
// microphone loud enough. Each owner keeps its own state (an echo canceller, the wrapper,
// the capture engine's ExtraEchoDetect) and calls from one thread.
#include <cstdint>

constexpr int FAR_END_ECHO_LAGS = 128;
constexpr int FAR_END_ECHO_BANDS = 5;
constexpr int FAR_END_ECHO_FRAME = 960;  // samples at 48 kHz
constexpr int FAR_END_ECHO_WINDOW = 480;

// The analysis window (a Blackman window over 480 samples).
const float* FarEndEchoWindow();

struct FarEndEchoDetectState {
  float fastRef[5], fastMic[5], slowRef[5], slowMic[5];
  float devRef[5], devMic[5];
  float onsetRing[5][FAR_END_ECHO_LAGS];
  float invDevRing[5][FAR_END_ECHO_LAGS];
  float corr[5][FAR_END_ECHO_LAGS];  // by lag
  float powerRing[5][FAR_END_ECHO_LAGS];
  float micLevel[8];
  float ratio[5], peakDelayed[5], peakAge[5];
  int32_t echoCount, missCount, stableCount;
  float delay;  // agreed lag in frames
  float lastMeanLag;
  float corrPeak[5], delayedSmooth[5], micSmooth[5], corrSecond[5];
  int32_t corrAge[5];
  float delayedHist[5][4], delayedMin[5], delayedCand[5];
  int32_t delayedCount[5];
  float micHist[8][4], micMin[8], micCand[8];
  int32_t micCount[8];
  int32_t holdCount, reserved1, talkCount;
  float highRing[8][4];
  float refFrame[FAR_END_ECHO_FRAME], micFrame[FAR_END_ECHO_FRAME];  // the inputs at 48 kHz
  int32_t sampleRate;
  int32_t ringIndex;  // 0..127, counting down
  int32_t reserved2, reserved3;
};

// 1 for 16000, 32000 or 48000, else 0; the state is set up either way (at another rate
// the frames are then read as they are, without conversion).
int32_t FarEndEchoDetect_Init(int32_t sampleRate, FarEndEchoDetectState* state);
// ref and mic: 20 ms of 16-bit samples at the state's rate. mode: 2. Bit 0 of the
// result: aligned echo.
int32_t FarEndEchoDetect(const int16_t* ref, const int16_t* mic, int32_t mode, FarEndEchoDetectState* state);
