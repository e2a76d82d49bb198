#pragma once
// Fixed tables of the residual-echo stage. The regions of ParsPartTab (AdaptiveFilter.h)
// group bins for the echo envelope and the speech detector; the gain bands group them for
// the post filter's smoothing across bins.
constexpr int GAIN_BANDS = 5;

// Exclusive ends of the five gain bands; band 0 starts at LOW_BIN.
extern const int GainBandEdges[GAIN_BANDS];

struct GainProfileRow {
  float slope;      // gain per unit of smoothed speech measure
  int window;       // bins averaged across; 0 for none
  float reference;  // the value the slope was derived from; carried, not read
};

// For the five frames after one with near-end speech: gentler, with a higher floor.
extern const GainProfileRow SoftGainProfile[GAIN_BANDS];
extern const GainProfileRow HardGainProfile[GAIN_BANDS];
