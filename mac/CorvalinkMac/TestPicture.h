#pragma once
// The virtual camera's moving test picture, its frame number in a band across the top:
// the camera draws it, and a receiver's check regenerates the sent picture of a number.
#include <cstdint>

namespace corvalinkmac {

// The virtual camera's picture size and rate.
constexpr int kVirtualCameraWidth = 640;
constexpr int kVirtualCameraHeight = 360;
constexpr int kVirtualCameraFps = 15;

// The frame number the virtual camera wrote into a picture's top band (BGRA, at least
// the camera's size), or -1 when the band holds no number.
int ReadFrameNumber(const uint8_t* bgra, int width, int height, int stride);

// The virtual camera's picture of frame `number` into bgra (width * height * 4 bytes).
void DrawTestPicture(uint32_t number, uint8_t* bgra, int width, int height);

}  // namespace corvalinkmac
