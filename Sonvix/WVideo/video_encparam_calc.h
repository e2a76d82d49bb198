#pragma once
// Prices a picture size and frame rate (resolution levels, frame-rate levels, the default
// bit-rate tables) and plans the spatial and temporal layers of an SVC stream from the
// capture size, the receivers' windows and a bit-rate budget. Stateless: any thread may
// call it.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"

namespace WVideo {

inline constexpr int32_t kCodecH265 = 9;
inline constexpr int kResolutionLevels = 8;
inline constexpr int kFrameRateLevels = 9;

// The size each resolution level stands for, and the frame rate of each frame-rate level.
struct LevelSize {
  uint16_t width;
  uint16_t height;
};
extern const LevelSize kResolutionLevelSize[kResolutionLevels];
extern const uint16_t kFrameRateOfLevel[kFrameRateLevels];

// Default bit rates in kbit/s: [resolution level][frame-rate level].
extern const uint16_t kDefaultBitrateKbps[kResolutionLevels][kFrameRateLevels];
extern const uint16_t kDefaultBitrateH265Kbps[kResolutionLevels][kFrameRateLevels];

// One of the six capture sizes the planner knows by their pixel count.
struct StandardCapture {
  uint32_t pixels;
  uint16_t width;  // landscape; a portrait capture swaps the sides
  uint16_t height;
  int layerCount;
  int layerSet[3];  // standard indices, smallest first
  int frameRateCap;
};
inline constexpr int kStandardCaptures = 6;
extern const StandardCapture kStandardCapture[kStandardCaptures];

class VideoEncParamCalc {
 public:
  virtual ~VideoEncParamCalc() = default;

  static int GetResolutionLevel(uint32_t pixels);
  // -1 above 60 frames per second (the rate is taken as 16 bits).
  static int GetFrameRateLevel(uint16_t frameRate);
  // The level a planner prices a rate at: above 60 counts as 60.
  static int PlanFrameRateLevel(int32_t frameRate);

  // Bits per second.
  static uint32_t GetDefaultBitrate(int32_t codec, uint32_t pixels, int32_t frameRate);
  static uint32_t GetDefaultBitrate(int32_t codec, int32_t width, int32_t height, int32_t frameRate);

  // The share of temporal layer t in a layer of `bitrate` split into `layers`.
  static uint32_t DefaultTLayerBr(uint32_t bitrate, int layers, int t);

  // Plans up to 3 spatial layers into `out` and answers how many; layers beyond stay as
  // they were. An empty window list counts as one window of the capture size (written
  // into the list's first entry when there is one). Layer 0 is planned whatever the
  // budget; 0 only when no layer fits the capture.
  int CalcEnc(int32_t codec, int32_t width, int32_t height, int32_t frameRate, VideoWndInfo* windows,
              uint32_t windowCount, uint64_t budget, EncoderSvcInfo* out) const;
  // The same for a capture of no standard size: layers of a quarter, half and the full
  // capture, sides multiples of 8.
  int CalcEncByScale(int32_t codec, int32_t width, int32_t height, int32_t frameRate, const VideoWndInfo* windows,
                     uint32_t windowCount, uint64_t budget, EncoderSvcInfo* out, int maxTemporalLayers) const;
};

}  // namespace WVideo
