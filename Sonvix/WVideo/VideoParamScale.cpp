/*
 * Chooses the size, frame rate and bit rate a stream is encoded with, from the user's request, the
 * window it is shown in and the network's bit rate. In profile 0 the size is fitted to the window
 * and the bit rate follows from the area. In the other profiles a price table rules: ApplyProfile
 * sets the limits, StepResolution picks the resolution level the bit rate pays for, and
 * UpdateFrameRate then picks the frame rate at that level, so they run in this order. No method
 * here takes a lock, so callers must not overlap.
 */
#include "Sonvix/WVideo/VideoParamScale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/WVideo/video_encparam_calc.h"

namespace WVideo {

namespace {

constexpr const char* kScaleSource = "Sonvix/WVideo/VideoParamScale";

constexpr uint32_t kMaxSide = 8192;

uint64_t AreaOf(uint32_t width, uint32_t height) { return uint64_t(width) * height; }

uint32_t PixelsOf(uint64_t area) { return uint32_t(std::min<uint64_t>(area, std::numeric_limits<uint32_t>::max())); }

uint32_t ToBitrate(double value) {
  // Written this way round so that NaN also gives 0. Converting a double beyond the 32-bit range
  // would be undefined, hence the cap below.
  if (!(value > 0)) return 0;
  if (value >= double(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return uint32_t(value);
}

}  // namespace

// clang-format off
const double kH265BitrateFactor[8][9] = {
    //  0     1     2     3     4     5     6     7     8
    {2.6,  1.8,  1.46, 1.27, 1.2,  1.04, 0.96, 0.78, 0.62},  // 0
    {1.8,  1.34, 1.06, 0.96, 0.97, 0.84, 0.82, 0.73, 0.65},  // 1
    {1.83, 1.12, 0.91, 0.86, 0.85, 0.75, 0.72, 0.65, 0.59},  // 2
    {1.22, 0.81, 0.69, 0.71, 0.72, 0.67, 0.64, 0.59, 0.56},  // 3
    {0.95, 0.7,  0.68, 0.71, 0.7,  0.66, 0.65, 0.62, 0.59},  // 4
    {0.76, 0.64, 0.56, 0.59, 0.6,  0.59, 0.58, 0.57, 0.56},  // 5
    {0.77, 0.69, 0.6,  0.61, 0.59, 0.58, 0.51, 0.5,  0.48},  // 6
    {0.67, 0.65, 0.65, 0.62, 0.57, 0.59, 0.57, 0.49, 0.48},  // 7
};
// clang-format on

VideoParamScale::VideoParamScale() {
  ApplyProfile();
  m_result = m_user;
}

uint32_t VideoParamScale::Table(int level, int frameRateLevel) const {
  const auto& table = m_nCodec == kCodecH265 ? kDefaultBitrateH265Kbps : kDefaultBitrateKbps;
  return uint32_t(table[level][frameRateLevel]) * 1000;
}

// The H.265 share of an H.264 bit rate. A frame rate without a level uses column 6, which gives
// 0.96 for the smallest area level.
double VideoParamScale::Factor(uint64_t area, uint16_t frameRate) {
  const int rateLevel = VideoEncParamCalc::GetFrameRateLevel(frameRate);
  return kH265BitrateFactor[VideoEncParamCalc::GetResolutionLevel(PixelsOf(area))][rateLevel < 0 ? 6 : rateLevel];
}

void VideoParamScale::SetProfile(uint32_t profile) {
  WVideo_Log(kScaleSource, __LINE__, "set profile,stmid[%d] profile[%d].", m_nStreamId, int(profile));
  if (profile > 3 || profile == m_nProfile) return;
  m_nProfile = profile;
  // Only the limits change here; m_result keeps its values until a later setter computes them
  // again.
  ApplyProfile();
}

void VideoParamScale::ApplyProfile() {
  // A user rate above 60 has no level of its own: it is priced as 60.
  const int userLevel = VideoEncParamCalc::PlanFrameRateLevel(m_user.nFrameRate);
  switch (m_nProfile) {
    case 0:
      m_nMinFrLevel = 0;
      m_nMaxFrLevel = 8;
      break;
    case 1:
      m_nMinFrLevel = 1;
      m_nMaxFrLevel = std::min(6, userLevel);
      break;
    case 2:
      m_nMinFrLevel = 1;
      m_nMaxFrLevel = std::min(4, userLevel);
      break;
    case 3:
      m_nMinFrLevel = 1;
      m_nMaxFrLevel = std::min(2, userLevel);
      break;
    default:
      WVideo_Log(kScaleSource, __LINE__, "invalid profile,stmid[%d] prfile[%d].", m_nStreamId, int(m_nProfile));
      return;
  }
  // The smaller of window and user picture limits the resolution. The current level is only ever
  // lowered here; climbing is left to StepResolution.
  const uint64_t area = std::min(AreaOf(m_nWndWidth, m_nWndHeight), AreaOf(m_user.nWidth, m_user.nHeight));
  m_nMaxResLevel = VideoEncParamCalc::GetResolutionLevel(PixelsOf(area));
  m_nMaxBitrate = Table(m_nMaxResLevel, m_nMaxFrLevel);
  m_nCurLevel = std::min(m_nCurLevel, m_nMaxResLevel);
}

void VideoParamScale::SetUserEncParam(const VideoScaleParam& request, int32_t codec) {
  m_user = request;
  m_nCodec = codec;
  if (codec == kCodecH265) {
    // The user's H.265 rate is kept as its H.264 equivalent, so one set of formulas serves both:
    // at a factor of 0.6, 1200000 becomes about 2000000. CalcBitrate multiplies by the factor
    // again at the end.
    m_user.nBitrate = ToBitrate(m_user.nBitrate / Factor(AreaOf(m_user.nWidth, m_user.nHeight), m_user.nFrameRate));
  }
  WVideo_Log(kScaleSource, __LINE__, "userEncParam stmid[%d] w[%d] h[%d] fsp[%d]; winsize [%d, %d]\n", m_nStreamId,
             m_user.nWidth, m_user.nHeight, m_user.nFrameRate, m_nWndWidth, m_nWndHeight);
  m_user.nWidth = uint16_t(m_user.nWidth / 8 * 8);
  m_user.nHeight = uint16_t(m_user.nHeight / 8 * 8);

  if (m_nProfile != 0) {
    ApplyProfile();
    if (m_result.nBitrate > m_nMaxBitrate) {
      m_result.nWidth = request.nWidth;
      m_result.nHeight = request.nHeight;
      m_result.nFrameRate = request.nFrameRate;
    }
    m_result.nBitrate = m_nMaxBitrate;
    StepResolution();
    // The fitted size can lie in another level than the one aimed at, so the level is taken from
    // the real size before the frame rate is priced.
    m_nCurLevel = VideoEncParamCalc::GetResolutionLevel(PixelsOf(AreaOf(m_result.nWidth, m_result.nHeight)));
    UpdateFrameRate();
    return;
  }
  m_result = m_user;
  m_result.nSpare = 0;
  if (AreaOf(m_nWndWidth, m_nWndHeight) < AreaOf(m_user.nWidth, m_user.nHeight)) {
    FitResolution(&m_result.nWidth, &m_result.nHeight, m_nWndWidth, m_nWndHeight, m_user.nWidth, m_user.nHeight);
  } else {
    // With the source as its own target nothing shrinks; the call only rounds the sides down to
    // multiples of 8 and caps them.
    FitResolution(&m_result.nWidth, &m_result.nHeight, m_user.nWidth, m_user.nHeight, m_user.nWidth, m_user.nHeight);
  }
  m_result.nBitrate = CalcBitrate();
}

void VideoParamScale::SetWndSize(const VideoWndInfo* windows, uint32_t count) {
  if (windows == nullptr || count == 0) return;
  uint16_t width = windows[count - 1].nWidth;
  uint16_t height = windows[count - 1].nHeight;
  // The last window in the array decides. One of 160x120 has 19200 pixels and is treated as
  // 320x240.
  if (AreaOf(width, height) < 76800) {
    width = 320;
    height = 240;
  }
  if (width == m_nWndWidth && height == m_nWndHeight) return;
  WVideo_Log(kScaleSource, __LINE__, "SetWndSize stmid[%d] w[%d] h[%d]\n", m_nStreamId, width, height);
  m_nWndWidth = width;
  m_nWndHeight = height;

  if (m_nProfile != 0) {
    // Saved before ApplyProfile overwrites it, as the test below needs it. A stream the network
    // held under the old cap keeps its rate if the new cap allows it.
    const uint32_t oldMax = m_nMaxBitrate;
    ApplyProfile();
    // A stream that ran at the old cap follows the new one, up or down.
    if (m_result.nBitrate > m_nMaxBitrate || m_result.nBitrate == oldMax) {
      m_result.nBitrate = m_nMaxBitrate;
      StepResolution();
      UpdateFrameRate();
    }
    return;
  }
  if (AreaOf(m_nWndWidth, m_nWndHeight) > AreaOf(m_user.nWidth, m_user.nHeight)) {
    m_result = m_user;
    m_result.nSpare = 0;
    FitResolution(&m_result.nWidth, &m_result.nHeight, m_user.nWidth, m_user.nHeight, m_user.nWidth, m_user.nHeight);
  } else {
    FitResolution(&m_result.nWidth, &m_result.nHeight, m_nWndWidth, m_nWndHeight, m_user.nWidth, m_user.nHeight);
  }
  m_result.nBitrate = CalcBitrate();
}

// Profile 0 ignores the network rate. A rate above the cap counts as the cap, so changes up there
// recompute nothing.
void VideoParamScale::SetNetBitrate(uint32_t bitrate) {
  if (m_nProfile == 0) return;
  const uint32_t capped = std::min(m_nMaxBitrate, bitrate);
  if (capped == m_result.nBitrate) return;
  m_result.nBitrate = capped;
  StepResolution();
  UpdateFrameRate();
}

void VideoParamScale::GetResult(VideoScaleParam* result) const {
  if (result != nullptr) *result = m_result;
}

void VideoParamScale::StepResolution() {
  const uint32_t bitrate = m_result.nBitrate;
  const int fmin = m_nMinFrLevel;
  const int fmax = std::min(5, m_nMaxFrLevel);
  // The level falls when the rate cannot pay for the lowest frame rate and climbs when it exceeds
  // the price at fmax. In between it stays, so small swings of the network rate do not flip the
  // resolution.
  if (bitrate < Table(m_nCurLevel, fmin)) {
    // Down to the highest level the bit rate still pays for at the lowest frame rate;
    // level 0 stays, whatever it costs.
    int level = m_nCurLevel - 1;
    while (level > 0 && bitrate < Table(level, fmin)) --level;
    m_nCurLevel = std::max(level, 0);
  } else {
    while (bitrate > Table(m_nCurLevel, fmax) && m_nCurLevel <= 6 && m_nCurLevel < m_nMaxResLevel) ++m_nCurLevel;
  }
  uint32_t targetWidth = kResolutionLevelSize[m_nCurLevel].width;
  uint32_t targetHeight = kResolutionLevelSize[m_nCurLevel].height;
  if (AreaOf(m_user.nWidth, m_user.nHeight) < AreaOf(targetWidth, targetHeight)) {
    targetWidth = m_user.nWidth;
    targetHeight = m_user.nHeight;
  }
  FitResolution(&m_result.nWidth, &m_result.nHeight, targetWidth, targetHeight, m_user.nWidth, m_user.nHeight);
}

void VideoParamScale::UpdateFrameRate() {
  int level = m_nMaxFrLevel;
  // Stops at the first level that is too dear and takes the one before. If levels 1 to 3 cost
  // 400000, 600000 and 900000, a rate of 700000 gives level 2. The lowest level stands even when
  // it is not paid for.
  for (int i = m_nMinFrLevel; i <= m_nMaxFrLevel; ++i) {
    if (Table(m_nCurLevel, i) > m_result.nBitrate) {
      level = i == m_nMinFrLevel ? i : i - 1;
      break;
    }
  }
  m_result.nFrameRate = kFrameRateOfLevel[level];
}

void VideoParamScale::FitResolution(uint16_t* outWidth, uint16_t* outHeight, uint32_t targetWidth,
                                    uint32_t targetHeight, uint32_t sourceWidth, uint32_t sourceHeight) {
  // Also keeps a gcd of 0 from becoming a divisor below.
  if (sourceWidth == 0 || sourceHeight == 0) {
    *outWidth = 0;
    *outHeight = 0;
    return;
  }
  // Each step takes 8 units of the reduced aspect ratio off both sides, so the shape is kept. For
  // 1280x720 the divisor is 80 and the step 128x72. With a target of 640x360 the loop stops at
  // 768x432, because the next step would only equal the target area, not exceed it.
  const uint32_t divisor = std::gcd(sourceWidth, sourceHeight);
  const uint64_t stepWidth = 8ull * sourceWidth / divisor;
  const uint64_t stepHeight = 8ull * sourceHeight / divisor;
  const uint64_t targetArea = AreaOf(targetWidth, targetHeight);
  uint64_t width = sourceWidth;
  uint64_t height = sourceHeight;
  // A source whose sides share less than 8 has steps larger than itself: it stays whole.
  while (width > stepWidth && height > stepHeight && (width - stepWidth) * (height - stepHeight) > targetArea) {
    width -= stepWidth;
    height -= stepHeight;
  }
  *outWidth = uint16_t(std::min<uint64_t>(width / 8 * 8, kMaxSide));
  *outHeight = uint16_t(std::min<uint64_t>(height / 8 * 8, kMaxSide));
}

uint32_t VideoParamScale::CalcBitrate() const {
  const double exponent = std::log(2.0) / std::log(3.0);
  const double area = double(AreaOf(m_result.nWidth, m_result.nHeight));
  const double userArea = double(AreaOf(m_user.nWidth, m_user.nHeight));
  // The exponent is about 0.63, so three times the area costs twice the bits: 10000 per frame at
  // 56320 pixels, about 20000 at 168960. Times the frame rate this is the cap, which also stands
  // in when the user gave no rate.
  const uint64_t perFrame = uint64_t(10000 * std::pow(area / 56320, exponent));
  const uint64_t cap = perFrame * m_result.nFrameRate;
  double bitrate = double(m_user.nBitrate != 0 && m_user.nBitrate < cap ? m_user.nBitrate : cap);
  // The user's rate scaled down to the fitted area, never below it.
  if (area > 0 && userArea > 0) {
    // At a third of the user's area the floor is half the user's rate, so 3000000 keeps about
    // 1500000 even where the cap is lower.
    bitrate = std::max(bitrate, std::trunc(m_user.nBitrate / std::pow(userArea / area, exponent)));
  }
  if (m_nCodec == kCodecH265) bitrate *= Factor(AreaOf(m_result.nWidth, m_result.nHeight), m_result.nFrameRate);
  return ToBitrate(bitrate);
}

}  // namespace WVideo
