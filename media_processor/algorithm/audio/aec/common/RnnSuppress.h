#pragma once
// The recurrent-network noise suppressor: 480-sample calls at 48 kHz, 22 band gains from a
// small int8 network fed with 42 band features, a pitch filter between the harmonics, and
// windowed overlap-add synthesis. Each owner creates its own state, which holds every
// working buffer, so a call allocates nothing and any number of suppressors run side by
// side (one thread per state at a time). The model is a constant table set read through
// the state, so tests can put in a stub.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FftPlan.h"
#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"

constexpr int RNN_FRAME = 480;
constexpr int RNN_WINDOW = 960;
constexpr int RNN_BINS = 481;
constexpr int RNN_BANDS = 22;
constexpr int RNN_FEATURES = 42;
constexpr int RNN_CEPS_MEMORY = 8;
constexpr int RNN_PITCH_HISTORY = RNN_PITCH_BUFFER;  // 1728
constexpr int RNN_GAINED_BINS = 400;                                  // 20 kHz and up are removed

constexpr int RNN_DENSE_UNITS = 24;
constexpr int RNN_VAD_UNITS = 24;
constexpr int RNN_NOISE_UNITS = 48;
constexpr int RNN_DENOISE_UNITS = 96;
constexpr int RNN_MAX_UNITS = RNN_DENOISE_UNITS;
constexpr int RNN_MAX_INPUTS = RNN_VAD_UNITS + RNN_NOISE_UNITS + RNN_FEATURES;  // 114

enum RnnActivation : int32_t { RNN_ACT_TANH = 0, RNN_ACT_SIGMOID = 1, RNN_ACT_RELU = 2 };

// Weight of input j for output i at j * outputs + i; all values are 256 times the real ones.
struct RnnDenseLayer {
  const int8_t* bias;
  const int8_t* weights;
  int32_t inputs;
  int32_t outputs;
  int32_t activation;
};

// Gates in the order update, reset, candidate; both weight blocks have stride 3 * outputs.
// activation is the candidate's.
struct RnnGruLayer {
  const int8_t* bias;
  const int8_t* inputWeights;
  const int8_t* recurrentWeights;
  int32_t inputs;
  int32_t outputs;
  int32_t activation;
};

struct RnnModel {
  RnnDenseLayer inputDense;     // 42 -> 24, tanh
  RnnGruLayer vadGru;           // 24 -> 24, ReLU
  RnnDenseLayer vadOutput;      // 24 -> 1, sigmoid
  RnnGruLayer noiseGru;         // 90 -> 48, ReLU
  RnnGruLayer denoiseGru;       // 114 -> 96, ReLU
  RnnDenseLayer denoiseOutput;  // 96 -> 22, sigmoid
};

// The project's trained weights (RnnModelWeights.cpp, written by train_denoise_weights.py).
extern const RnnModel kRnnDefaultModel;
// True when every layer of model has the sizes and activations above.
bool RnnModelHasShapes(const RnnModel& model);

struct RnnComplex {
  float re;
  float im;
};

struct RnnState {
  const RnnModel* model;
  const FftPlan* plan;  // shared, read-only
  // Carried between calls.
  float analysisMemory[RNN_FRAME];
  float synthesisOverlap[RNN_FRAME];
  float cepstralMemory[RNN_CEPS_MEMORY][RNN_BANDS];
  int32_t cepstralIndex;
  // The high-passed input of the last 1728 samples, its period and pitch gain.
  RnnPitchAnalysis pitch;
  float highPassMemory[2];
  float lastGain[RNN_BANDS];
  float vadState[RNN_VAD_UNITS];
  float noiseState[RNN_NOISE_UNITS];
  float denoiseState[RNN_DENOISE_UNITS];
  // Working buffers of one call.
  float filtered[RNN_FRAME];
  float windowed[RNN_WINDOW];
  RnnComplex X[RNN_BINS];
  RnnComplex P[RNN_BINS];
  float Ex[RNN_BANDS], Ep[RNN_BANDS], Exp[RNN_BANDS];
  float features[RNN_FEATURES];
  float gains[RNN_BANDS];
  float binGain[RNN_BINS];
  float layerInput[RNN_MAX_INPUTS];
  float denseOut[RNN_DENSE_UNITS];
  float gruZ[RNN_MAX_UNITS], gruR[RNN_MAX_UNITS], gruH[RNN_MAX_UNITS];
  FftComplex fftIn[RNN_WINDOW];
  FftComplex fftOut[RNN_WINDOW];
  FftComplex* fftWork;
  int32_t fftWorkLength;
};

// Null (logged) when memory or the FFT plan cannot be had. model must outlive the state;
// null takes kRnnDefaultModel.
RnnState* RnnState_Create(const RnnModel* model = nullptr);
void RnnState_Destroy(RnnState* state);

// One 480-sample call; in and out are on the 16-bit scale and may be the same buffer.
// Returns the voice-activity probability, 0 for a silent frame.
float rnn_suppress_frame(RnnState* state, float* out, const float* in);

// The stages, for the feature extraction of the trainer and for tests.
void HighPassBiquad(float* y, float mem[2], const float* x, int n);
void BandEnergy(float* bandE, const RnnComplex* X);
void BandCorrelation(float* bandE, const RnnComplex* X, const RnnComplex* P);
void BandGainInterp(float* binGain, const float* bandGain);
void BandDct(float* out, const float* in);
const float* RnnWindow();  // 960 values
// 1 when silent, else 0; fills state->X, P, Ex, Ep, Exp and features from in (high-passed).
int compute_frame_features(RnnState* state, const float* in);
// The 22 gains and the voice-activity probability from state->features.
void compute_rnn(RnnState* state, float* gains, float* vad);

float FastExp(float y);
float SigmoidFast(float x);
float TanhFast(float x);
float ReluScaled(float x);
