#pragma once
// The picture converter as plain functions, and the picture-format functions used across
// the engine. The converter's messages go to the standard output.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"

// A converter, or null.
void* TImage_Convert_Create();
// False for a null handle or a pair that cannot be converted.
bool TImage_Convert_SetFormat(void* handle, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output, bool vflip);
// 0 on success; -1 for a null handle or a refused picture.
int TImage_Convert_Process(void* handle, const uint8_t* src, uint32_t srcLength, int srcStride, uint8_t* dst,
                           int dstStride);
// Deletes the converter and clears the handle.
void TImage_Convert_Destroy(void** handle);

// The format a colour-space code stands for (1 "I420" ... 12 "BGRA"); false for another code.
bool VideoCspToBitmapInfo(int csp, int width, int height, BITMAPINFOHEADER* out);
// True when the input is planar I420 already. out (may be null) gets the input, made
// I420 when it was not.
bool GetI420Format(const BITMAPINFOHEADER& input, BITMAPINFOHEADER* out);
