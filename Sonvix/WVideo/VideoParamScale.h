#pragma once
// Chooses the size, frame rate and bit rate of a single-layer stream from the user's
// request, the largest receiver window and the network bit rate. Profiles 1 to 3 step
// through the levels of the default bit-rate table; profile 0 keeps the user's frame rate
// and derives the bit rate from the picture area. Each video processor owns one and
// calls it under its own lock; the object has no lock of its own.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"

namespace WVideo {

// A request or a result: bit rate in bits per second.
struct VideoScaleParam {
  uint16_t nWidth = 0;
  uint16_t nHeight = 0;
  uint16_t nFrameRate = 0;
  uint16_t nSpare = 0;
  uint32_t nBitrate = 0;
};

// Converts a user bit rate meant for H.264 to H.265 and back: [resolution level][frame-rate level].
extern const double kH265BitrateFactor[8][9];

class VideoParamScale {
 public:
  VideoParamScale();

  void SetProfile(uint32_t profile);
  void SetUserEncParam(const VideoScaleParam& request, int32_t codec);
  void SetWndSize(const VideoWndInfo* windows, uint32_t count);
  void SetNetBitrate(uint32_t bitrate);
  void GetResult(VideoScaleParam* result) const;

  // The largest size on the source's aspect grid (steps of 8 units) whose area stays above
  // the target's, sides multiples of 8 and at most 8192; 0 x 0 for a source with a zero side.
  static void FitResolution(uint16_t* outWidth, uint16_t* outHeight, uint32_t targetWidth, uint32_t targetHeight,
                            uint32_t sourceWidth, uint32_t sourceHeight);

  // The cap the profile and window put on the bit rate, and the resolution level stepped to.
  uint32_t MaxBitrate() const { return m_nMaxBitrate; }
  int CurrentLevel() const { return m_nCurLevel; }
  // The request as stored: an H.265 rate converted, the sides truncated to multiples of 8.
  const VideoScaleParam& UserRequest() const { return m_user; }

 private:
  void ApplyProfile();
  void StepResolution();
  void UpdateFrameRate();
  uint32_t CalcBitrate() const;
  // Bits per second at (resolution level, frame-rate level) for the stored codec.
  uint32_t Table(int level, int frameRateLevel) const;
  // The H.265 factor at an area and frame rate; a rate above 60 reads column 6.
  static double Factor(uint64_t area, uint16_t frameRate);

  int32_t m_nStreamId = -1;
  uint32_t m_nProfile = 1;
  VideoScaleParam m_user{3840, 2160, 60, 0, 12900000};
  VideoScaleParam m_result;
  uint16_t m_nWndWidth = 3840;
  uint16_t m_nWndHeight = 2160;
  int32_t m_nCodec = -1;
  int m_nMaxFrLevel = 0;
  int m_nMinFrLevel = 0;
  int m_nMaxResLevel = 0;
  uint32_t m_nMaxBitrate = 0;
  int m_nCurLevel = 7;
};

}  // namespace WVideo
