#include "Sonvix/waudiofilter/G7221.h"


bool G7221_IsAvailable() { return false; }

// The callers say once per stream that the codec is missing: a line per attempt would
// repeat for every packet of a G.722.1 peer.
void* G7221_EncoderCreate(int /*bitrate*/) { return nullptr; }

int G7221_Encode(void* state, const uint8_t* input, int inputBytes, uint8_t* output) {
  if (!state || !input || !output || inputBytes != int(kG7221FrameBytes)) return 0;
  return 0;
}

void G7221_EncoderFree(void* /*state*/) {}

void* G7221_DecoderCreate(int /*bitrate*/) { return nullptr; }

int G7221_Decode(void* state, const uint8_t* input, int /*inputBytes*/, uint8_t* output) {
  if (!state || !input || !output) return 0;
  return 0;
}

void G7221_DecoderFree(void* /*state*/) {}
