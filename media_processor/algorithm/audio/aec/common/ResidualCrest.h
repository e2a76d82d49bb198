#pragma once
// Whether the output has a strongly peaked excitation (voiced speech, clicks) rather than
// steady noise: each 20 ms frame at 48 kHz is decimated to 8 kHz, whitened by an order-18
// linear predictor, and the crest factor (peak over RMS) of the residual, averaged over
// the last eight frames, is compared with 3.7. One state per owner (the AudioCore), used
// by its processing thread; no allocation.
#include <cstdint>

constexpr int RESIDUAL_CREST_FRAME = 960;
constexpr int RESIDUAL_CREST_LOW_FRAME = 160;
constexpr int RESIDUAL_CREST_ORDER = 18;

struct ResidualCrestState {
  float decimatorHistory[204];  // the last input samples
  float lowRateHistory[20];     // the last 8 kHz samples
  float crestHistory[50];       // newest last
  int32_t silentLeft;           // frames a silent residual still vetoes
};

// All histories zero.
void ResidualCrest_Init(ResidualCrestState* state);
// One frame of 960 samples; 1 when the mean crest of the eight newest frames exceeds 3.7.
// A frame whose residual is all zeros has no crest: the answer is 0 while it is among the
// eight newest.
int32_t ResidualCrest_Detect(ResidualCrestState* state, const int16_t* samples);
// 960 samples at 48 kHz to 160 at 8 kHz through the 205-tap decimator.
void ResidualCrest_Decimate(ResidualCrestState* state, const int16_t* samples, float* lowRate);
// Levinson-Durbin recursion on r[0..order]: lpc[1..order] (lpc[0] unused) and the
// reflection coefficients reflection[1..order]; returns the final prediction error. A
// non-positive error stops the recursion, leaving the higher coefficients 0.
double LevinsonDurbin(const float* r, int32_t order, float* lpc, float* reflection, double* error);
