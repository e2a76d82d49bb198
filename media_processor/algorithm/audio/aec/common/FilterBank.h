#pragma once
// The weighted overlap-add filter bank between 20 ms frames of 16-bit samples and the
// 960-bin spectra of FrequencyTransform.h: pre-emphasis, a 5760-tap low-delay window folded
// into one 1920-point real transform per frame (hop 960), and the mirror path back with
// de-emphasis. With FilterBankWindowA on both sides and the spectrum unchanged, the output
// is the input delayed by 2880 samples.
//
// One state per analysed or synthesised stream, used by one thread at a time. States may
// run on several threads at once: the reversed window copies are built once and only read,
// and the folded block lives on the caller's stack. The windows, emphasis and transforms
// run on the vector level of AecSimd_Current().
#include <cstdint>

constexpr int FILTER_BANK_HOP = 960;
constexpr int FILTER_BANK_LENGTH = 6 * FILTER_BANK_HOP;

// Oldest sample of the six-frame span first (synthesis order).
extern const float FilterBankWindowA[FILTER_BANK_LENGTH];
extern const float FilterBankWindowB[FILTER_BANK_LENGTH];

// Holds pointers into itself: initialise in place, do not copy.
struct FilterBankState {
  float emphasisMemory;
  float data[FILTER_BANK_LENGTH];
  float* segment[6];       // the six 960-sample parts of data, oldest (next output) first
  const float* window[6];  // the six parts of the window in use
};

// windowTable is FilterBankWindowA or FilterBankWindowB; the analysis reads it reversed.
void FilterBank_AnalysisInit(const float* windowTable, FilterBankState* state);
// 960 samples in, 960 complex bins (1920 floats) out.
void FilterBank_Analysis(const int16_t* samples, float* spectrum, FilterBankState* state);
void FilterBank_SynthesisInit(const float* windowTable, FilterBankState* state);
// `spectrum` is scratch afterwards. Values beyond the 16-bit range saturate.
void FilterBank_Synthesis(float* spectrum, int16_t* samples, FilterBankState* state);
