#include "Sonvix/waudiofilter/G7221.h"

#include "Sonvix/waudiofilter/WAudioFilterLog.h"

bool G7221_IsAvailable() { return false; }

void* G7221_EncoderCreate(int bitrate) {
  WAUDIOFILTER_LOG("WARNING:G.722.1 encoder unavailable in this build, bitrate %d.\n", bitrate);
  return nullptr;
}

int G7221_Encode(void* state, const uint8_t* input, int inputBytes, uint8_t* output) {
  if (!state || !input || !output || inputBytes != int(kG7221FrameBytes)) return 0;
  return 0;
}

void G7221_EncoderFree(void* /*state*/) {}

void* G7221_DecoderCreate(int bitrate) {
  WAUDIOFILTER_LOG("WARNING:G.722.1 decoder unavailable in this build, bitrate %d.\n", bitrate);
  return nullptr;
}

int G7221_Decode(void* state, const uint8_t* input, int /*inputBytes*/, uint8_t* output) {
  if (!state || !input || !output) return 0;
  return 0;
}

void G7221_DecoderFree(void* /*state*/) {}
