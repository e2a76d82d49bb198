#pragma once
// Fixed-point converters of 16-bit mono audio between 44.1 kHz and 48 kHz, in blocks of
// 147 samples at 44.1 kHz to 160 at 48 kHz. Each direction keeps its own history block
// (from Rate441To48_Create), used by one thread at a time.
#include <cstdint>

constexpr int kRate441To48HistoryLength = 975;  // 15 samples of history, room for 960 inputs

// A zeroed history block; null when memory runs out.
int16_t* Rate441To48_Create();
void Rate441To48_Free(int16_t* history);

// Convert the whole blocks of `count` inputs (147 at 44.1 kHz, 160 at 48 kHz) and return
// the samples written (160 or 147 per block), saturated to 16 bits. `remainder`, when
// given, receives count x 480 mod 441 (count x 441 mod 480).
int Rate441To48(int16_t* history, const int16_t* in, int count, int16_t* out, int* remainder = nullptr);
int Rate48To441(int16_t* history, const int16_t* in, int count, int16_t* out, int* remainder = nullptr);
