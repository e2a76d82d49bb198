#pragma once
// Fixed-point converters of 16-bit mono audio by 2 and by 4 (48-tap linear-phase
// low-pass, Q15). One object carries the history of one conversion path and is used by
// one thread at a time; objects may be created and freed on any thread (the shared
// coefficient tables are built once and never change).
#include <cstdint>

struct Resampler2x4x;

// Null when memory runs out.
Resampler2x4x* Resampler2x4x_Create();
void Resampler2x4x_Free(Resampler2x4x* resampler);

// Each converts the whole blocks of `count` input samples (4 for Up4, 8 for Up2, 16 for
// the down-converters) and returns the samples written: 4, 2, 1/4 and 1/2 of them.
int Resampler2x4x_Up4(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out);
int Resampler2x4x_Up2(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out);
int Resampler2x4x_Down4(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out);
int Resampler2x4x_Down2(Resampler2x4x* resampler, const int16_t* in, int count, int16_t* out);
