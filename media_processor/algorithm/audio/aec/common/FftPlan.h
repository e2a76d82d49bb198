#pragma once
// Plan-based complex FFT of any length from 2 up, for the noise suppressor's 960-point
// transforms: the unnormalised forward DFT out[k] = sum in[n] e^(-j2pi kn/N), by
// recursive decimation in time with radix 8..2 butterflies and a generic butterfly for
// the prime factors above 7. A plan is one block, read-only after creation: any number
// of threads may run it at once, each with its own buffers. Runs allocate nothing when
// the caller lends them a work buffer (the audio thread does).
#include <cstdint>
#include <memory>

struct FftComplex {
  float re;
  float im;
};

struct FftPlan {
  int32_t N;
  int32_t StageCount;
  int32_t MaxGenericRadix;    // the largest generic stage's radix; 0 when there is none
  FftComplex* FullTwiddles;   // w[i] = e^(j2pi i/N), N values; only with a generic stage
  int32_t* Radix;             // per stage
  int32_t* Remainder;         // the length left after the stage
  int32_t* TwiddleOffset;     // where the stage's block starts in StageTwiddles
  FftComplex* StageTwiddles;  // the stages' blocks, last stage first
};

// No plan for N below 2 (a length of 1 has no stages), above 2^27, or when the block
// cannot be had.
FftPlan* FftPlanCreate(int32_t N);
void FftPlanFree(FftPlan* plan);

struct FftPlanDeleter {
  void operator()(FftPlan* plan) const { FftPlanFree(plan); }
};
using FftPlanPtr = std::unique_ptr<FftPlan, FftPlanDeleter>;

// Complex values a work buffer needs so that any run of the plan allocates nothing.
int32_t FftWorkLength(const FftPlan* plan);

// N values in, N out; in may equal out (no other overlap). work: null, and the run
// allocates its temporaries once, or a buffer of workLength values owned by the caller.
// Returns false, with out untouched, when the temporaries cannot be allocated or the
// work buffer is shorter than the run needs.
bool FftRun(const FftPlan* plan, const FftComplex* in, FftComplex* out, FftComplex* work = nullptr,
            int32_t workLength = 0);
