#pragma once
// G.722.1 function interface (7 kHz mode: 16000 Hz mono, 20 ms frames of 320 samples,
// bitrate / 400 payload bytes per frame, 16-bit code words stored least-significant
// byte first). The codec's constant tables are not part of this build, so no state can
// be made: the create functions answer null ("unavailable") and log it, and encode and
// decode answer 0. Sizes are checked first, as a working codec would.
#include <cstdint>

// Bytes of one 20 ms frame of 16 kHz mono PCM, the codec's input and output.
inline constexpr uint32_t kG7221FrameBytes = 640;

// Payload bytes of one frame at the bit rate.
inline constexpr uint32_t G7221PayloadBytes(int bitrate) { return bitrate > 0 ? uint32_t(bitrate) / 400 : 0; }

// False: this build cannot make a G.722.1 state.
bool G7221_IsAvailable();

void* G7221_EncoderCreate(int bitrate);
// Bytes written, or 0 for a null state or an input other than 640 bytes.
int G7221_Encode(void* state, const uint8_t* input, int inputBytes, uint8_t* output);
void G7221_EncoderFree(void* state);

void* G7221_DecoderCreate(int bitrate);
// 640, or 0 for a null state or an input other than bitrate / 400 bytes.
int G7221_Decode(void* state, const uint8_t* input, int inputBytes, uint8_t* output);
void G7221_DecoderFree(void* state);
