#pragma once
// The screen-share host's frame tap: what it hands for each captured desktop picture.
#include <cstdint>

// One captured desktop picture as the host's frame tap hands it: 32-bit pixels, B, G, R, A
// in memory ("ARGB" as a little-endian word), rows of stride bytes, size bytes in all.
struct VncShareFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};
// Called on the host's capture thread; returns 0.
using VncShareFrameCallback = int32_t (*)(void* owner, const VncShareFrame* frame);
