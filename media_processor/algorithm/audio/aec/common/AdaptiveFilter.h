#pragma once
// The linear echo path: per spectral bin a short complex FIR over the far-end values of
// past frames predicts the echo, which is subtracted from the microphone spectrum in
// place. Each bin keeps an adaptive filter (normalised LMS) and a held filter that only
// changes by copying; the output takes whichever errs less, and smoothed error powers
// decide copies and clear diverged filters. AdaptiveFilter_Mono_First measures the clock
// drift between microphone and loudspeaker on the same frame (ClockDrift.h).
//
// One state per echo canceller, used by its frame pipeline's thread only. Everything a
// canceller writes lives in its own state; the phase tables are built once and only read,
// so several cancellers may run at once.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/ClockDrift.h"
#include "media_processor/algorithm/audio/aec/common/FrequencyTransform.h"
#include "media_processor/algorithm/audio/aec/common/NoisePSD.h"

constexpr int ADAPTIVE_FILTER_SLOTS = 3;  // one per microphone channel; 1 and 2 also snapshots
constexpr int ADAPTIVE_FILTER_BANDS = 6;
// Exclusive ends of the six bands of bins, the first starting at LOW_BIN.
extern const int ParsPartTab[ADAPTIVE_FILTER_BANDS];

// Regions of bins with their tap counts (frames of far-end history).
constexpr int REGION1_END = 40;   // bins 2..39, 13 taps (room for 16)
constexpr int REGION2_END = 280;  // bins 40..279, 8 taps
constexpr int REGION1_TAPS = 13;
constexpr int REGION1_ROOM = 16;
constexpr int REGION2_TAPS = 8;
constexpr int REGION3_TAPS = 4;  // bins 280..limit-1

struct AdaptiveFilterState {
  // Coefficients indexed [slot][bin][tap]; bins below a region's start are unused.
  SpectrumBin adaptive1[ADAPTIVE_FILTER_SLOTS][REGION1_END][REGION1_ROOM];
  SpectrumBin held1[ADAPTIVE_FILTER_SLOTS][REGION1_END][REGION1_ROOM];
  SpectrumBin adaptive2[ADAPTIVE_FILTER_SLOTS][REGION2_END][REGION2_TAPS];
  SpectrumBin held2[ADAPTIVE_FILTER_SLOTS][REGION2_END][REGION2_TAPS];
  SpectrumBin adaptive3[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS][REGION3_TAPS];
  SpectrumBin held3[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS][REGION3_TAPS];
  // Far-end value of each bin in past frames.
  SpectrumBin history1[REGION1_END][REGION1_ROOM];
  SpectrumBin history2[REGION2_END][REGION2_TAPS];
  SpectrumBin history3[NUMBER_OF_BANDS][REGION3_TAPS];
  int32_t historyIndex;  // newest slot of history1, 0..12
  int32_t frameCount;    // newest slots of history2 and history3: mod 8 and mod 4

  float errorPowerA[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS];  // adaptive filter's error
  float errorPowerB[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS];  // held filter's error
  float micPower[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS];

  // Outputs of the last frame.
  float echoPower[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS];
  float residualPower[ADAPTIVE_FILTER_SLOTS][NUMBER_OF_BANDS];
  float totalResidual[ADAPTIVE_FILTER_SLOTS];  // regions 1 and 2
  float bandFar[ADAPTIVE_FILTER_BANDS];
  float bandEcho[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float bandMic[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float bandResidual[ADAPTIVE_FILTER_SLOTS][ADAPTIVE_FILTER_BANDS];
  float farPower[NUMBER_OF_BANDS];
  int32_t usedMicCount;
  int32_t usedMics[ADAPTIVE_FILTER_SLOTS];

  double clockScale;  // clock correction for the far-end reference, 1.0 at init
  ClockDriftState clockDrift;
  SpectrumBin crossSpectrum[REGION2_END];
  SpectrumBin normalisedCross[PHASE_TABLE_BINS];
};

// The band (0..5) of a bin 2..958.
int AdaptiveFilter_Band(int bin);

// Zeroes the record; clockScale 1.0; the drift state at its start.
void AdaptiveFilter_Mono_Init(AdaptiveFilterState* This);

// One frame. spectra[c]: channel c's 960 bins (interleaved re, im); channel BestMic's is
// replaced by the echo-cancelled spectrum, and bins limit..959 of channel 0 are cleared.
// farEnd: the aligned reference spectrum. coupling: six floats per channel. noise: the
// channels' noise records one after the other. mode: talk state, 2 for far-end single talk.
// 2 <= limit <= 959. secondaryMic is not used. Returns 0.
float AdaptiveFilter_Mono_Second(float* const* spectra, const float* farEnd, int32_t BestMic,
                                 int32_t secondaryMic, int32_t NumberOfMics, const float* coupling,
                                 const NoisePSDState* noise, int32_t mode, int32_t limit,
                                 AdaptiveFilterState* This);

// Measures the drift on this frame's spectra (not modified) against the filters of slot 1,
// and writes the far-end value into the histories' next slots. mode: talk state, only 2
// (far-end single talk) is accepted; nConvergeCount above 8 selects fine mode.
// secondaryMic, coupling and unused are not used. Returns the accepted delay in samples,
// or 1000.0 when nothing was accepted; clockScale follows accepted delays.
float AdaptiveFilter_Mono_First(float* const* spectra, const float* farEnd, int32_t BestMic, int32_t secondaryMic,
                                int32_t NumberOfMics, const float* coupling, const NoisePSDState* noise,
                                int32_t mode, int32_t nConvergeCount, int32_t unused, AdaptiveFilterState* This);
