#pragma once
// The process's one floating-point speech detector (TonalDetector), shared by every
// caller under its own mutex. The microphone path feeds it 160 samples at 8 kHz.
#include <cstdint>

// True when speech is held; the flag also goes to *speech and the speech level (16-bit
// scale) to *level. Either output may be null.
bool DetectSpeech8k(const int16_t* samples, int count, uint8_t* speech, float* level);
