#pragma once
// Decimation filters of the speech gate (Q15, to 8 kHz from 48, 32 and 16 kHz) and of the
// residual crest detector (48 to 8 kHz). DetectorTables.cpp is written by
// design_detector_tables.py.
#include <cstdint>

extern const int16_t kSpeechGateDecimate48k[66];
extern const int16_t kSpeechGateDecimate32k[44];
extern const int16_t kSpeechGateDecimate16k[22];
extern const float kResidualCrestDecimator[205];
