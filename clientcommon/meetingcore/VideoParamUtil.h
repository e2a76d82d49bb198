#pragma once
// The default capture sizes offered to the user and to remote changes, and the two
// corrections of a video parameter record that rest on them. The bitrates are computed
// once, before main runs, from the size and frame rate of each entry.
//
// Threads: any thread; the table is only read after start-up.
#include <cstdint>

struct VideoParam;

struct DefaultVideoSize {
  int32_t nWidth;
  int32_t nHeight;
  char szLabel[32];
  int32_t nFrameRate;
  int32_t nBitrate;
};

namespace VideoParamUtil {

constexpr int kDefaultSizeCount = 4;

// The entry 0 to 3; null for any other index.
const DefaultVideoSize* GetDefaultParams(int index);
// The entry a requested width snaps to: entry 0 up to its own width, else the largest
// entry whose width the request reaches.
int DefaultIndexForWidth(int32_t width);
// Landscape (portrait false) or portrait: swaps width and height when they disagree.
void CorrectVideoParamByOrientation(VideoParam* param, bool portrait);
// Replaces width and height by the default size the width snaps to.
void CorrectVideoParamByWidth(VideoParam* param);

}  // namespace VideoParamUtil
