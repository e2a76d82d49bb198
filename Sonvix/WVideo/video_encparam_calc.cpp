/*
 * Plans the spatial layers of a stream from the capture size, the frame rate, the last receiver
 * window and a bit budget. CalcEnc serves captures whose pixel count is in kStandardCapture and
 * passes other sizes to CalcEncByScale, which derives layers by dividing the capture. Both walk
 * from the smallest layer up, price each one from the default bit rate tables and stop at the
 * first upper layer the remaining budget cannot pay. The return value is the number of layers
 * written; entries of the result beyond it are left untouched.
 */
#include "Sonvix/WVideo/video_encparam_calc.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "Sonvix/WVideo/WVideo.h"

namespace WVideo {

namespace {

constexpr const char* kCalcSource = "Sonvix/WVideo/video_encparam_calc";

// Upper pixel count of resolution levels 0 to 6; level 7 is everything above.
constexpr uint32_t kLevelMaxPixels[kResolutionLevels - 1] = {76800, 172800, 307200, 480000, 921600, 1296000, 2073600};

constexpr uint32_t kMinLayerPixels = 57600;

// Stops at zero because an unsigned wrap would leave a huge budget and let every further layer
// through.
uint64_t LessBudget(uint64_t budget, uint32_t rate) { return budget > rate ? budget - rate : 0; }

int64_t Area(int64_t width, int64_t height) { return width * height; }

// The area of the last window, or of the capture when there is none.
int64_t LastWindowArea(const VideoWndInfo* windows, uint32_t count, int32_t width, int32_t height) {
  if (windows == nullptr || count == 0) return Area(width, height);
  return Area(windows[count - 1].nWidth, windows[count - 1].nHeight);
}

void WriteLayer(EncoderSvcInfo* out, int k, int32_t width, int32_t height, int32_t frameRate, int temporalLayers,
                uint32_t rate) {
  out->nWidth[k] = width;
  out->nHeight[k] = height;
  out->nFrameRate[k] = frameRate;
  out->nTemporalLayers[k] = temporalLayers;
  // Entries above the layer's temporal count are cleared, so an older plan's share
  // never reads as part of this one.
  for (int t = 0; t < int(kMaxTemporalLayers); ++t) {
    out->nBitrate[k][t] = t < temporalLayers ? VideoEncParamCalc::DefaultTLayerBr(rate, temporalLayers, t) : 0;
  }
}

}  // namespace

// The first seven sizes multiply out to the limits in kLevelMaxPixels, so the two tables must
// change together.
const LevelSize kResolutionLevelSize[kResolutionLevels] = {
    {320, 240}, {480, 360}, {640, 480}, {800, 600}, {1280, 720}, {1440, 900}, {1920, 1080}, {3840, 2160},
};

// Highest frame rate of each bit rate column; GetFrameRateLevel has the same limits written out in
// its comparisons.
const uint16_t kFrameRateOfLevel[kFrameRateLevels] = {5, 10, 15, 18, 20, 25, 30, 45, 60};

// clang-format off
const uint16_t kDefaultBitrateKbps[kResolutionLevels][kFrameRateLevels] = {
    //  0     1     2     3     4     5     6      7      8
    {  50,  100,  225,  240,  255,  275,  300,   450,   650},  // 0
    {  87,  173,  261,  314,  346,  434,  521,   750,  1000},  // 1
    { 120,  240,  540,  580,  610,  670,  720,  1080,  1440},  // 2
    { 187,  375,  563,  675,  700,  900, 1125,  1530,  2150},  // 3
    { 239,  479,  719,  863,  900, 1100, 1400,  2000,  2450},  // 4
    { 384,  768, 1153, 1383, 1537, 1921, 2305,  3500,  4500},  // 5
    { 480,  960, 1440, 1728, 1920, 2400, 3000,  4600,  6400},  // 6
    {1500, 2600, 3700, 4300, 4900, 6200, 7700, 10700, 12900},  // 7
};

const uint16_t kDefaultBitrateH265Kbps[kResolutionLevels][kFrameRateLevels] = {
    //  0     1     2     3     4     5     6     7     8
    { 130,  180,  220,  230,  240,  260,  290,  350,  400},  // 0
    { 157,  233,  277,  304,  336,  366,  431,  550,  650},  // 1
    { 220,  270,  330,  372,  392,  450,  520,  700,  850},  // 2
    { 230,  305,  393,  483,  505,  610,  725,  905, 1210},  // 3
    { 229,  339,  489,  613,  630,  730,  910, 1230, 1450},  // 4
    { 294,  498,  653,  823,  927, 1151, 1355, 2000, 2500},  // 5
    { 370,  670,  870, 1058, 1150, 1410, 1530, 2300, 3100},  // 6
    {1000, 1700, 2400, 2700, 3000, 3700, 4400, 5245, 6200},  // 7
};

// Rows must stay in ascending pixel order, and the layer sets hold row numbers of this same table.
// The pixel counts are those of 320x180 and 960x540, while the heights are cut to multiples of 8,
// so a 960x540 capture matches row 2 and is planned as 960x536.
const StandardCapture kStandardCapture[kStandardCaptures] = {
    //  pixels    width height layers  set         fps cap
    {   57600,   320,  176,   1,  {0, 0, 0},  15},  // 0
    {  230400,   640,  360,   2,  {0, 1, 0},  15},  // 1
    {  518400,   960,  536,   3,  {0, 1, 2},  30},  // 2
    {  921600,  1280,  720,   3,  {0, 1, 3},  30},  // 3
    { 2073600,  1920, 1080,   3,  {0, 1, 4},  30},  // 4
    { 8294400,  3840, 2160,   3,  {1, 4, 5},  60},  // 5
};
// clang-format on

int VideoEncParamCalc::GetResolutionLevel(uint32_t pixels) {
  for (int level = 0; level < kResolutionLevels - 1; ++level) {
    if (pixels <= kLevelMaxPixels[level]) return level;
  }
  return kResolutionLevels - 1;
}

// Rounds up to the next column: 16 to 18 give level 3, 19 and 20 give level 4. Above 60 the answer
// is -1, which must not be used as an index.
int VideoEncParamCalc::GetFrameRateLevel(uint16_t frameRate) {
  if (frameRate < 6) return 0;
  if (frameRate <= 10) return 1;
  if (frameRate < 16) return 2;
  if (frameRate < 19) return 3;
  if (frameRate <= 20) return 4;
  if (frameRate < 26) return 5;
  if (frameRate <= 30) return 6;
  if (frameRate < 46) return 7;
  if (frameRate <= 60) return 8;
  return -1;
}

int VideoEncParamCalc::PlanFrameRateLevel(int32_t frameRate) {
  // Checked before the cut to 16 bits, which would turn 65,541 into 5.
  if (frameRate > 60) return kFrameRateLevels - 1;
  const int level = GetFrameRateLevel(uint16_t(frameRate));
  // Negative rates can still get here without a level: -1 becomes 65,535 in the cast and ends in
  // the top column.
  return level < 0 ? kFrameRateLevels - 1 : level;
}

uint32_t VideoEncParamCalc::GetDefaultBitrate(int32_t codec, uint32_t pixels, int32_t frameRate) {
  const auto& table = codec == kCodecH265 ? kDefaultBitrateH265Kbps : kDefaultBitrateKbps;
  // The tables hold kbps and the result is in bit/s: 921,600 pixels at 15 fps is level 4, column
  // 2, so 719,000 outside H.265.
  return uint32_t(table[GetResolutionLevel(pixels)][PlanFrameRateLevel(frameRate)]) * 1000;
}

uint32_t VideoEncParamCalc::GetDefaultBitrate(int32_t codec, int32_t width, int32_t height, int32_t frameRate) {
  // Taken in 64 bits: a product past 32 bits would wrap to a small level.
  const int64_t area = Area(std::max(width, 0), std::max(height, 0));
  return GetDefaultBitrate(codec, uint32_t(std::min<int64_t>(area, UINT32_MAX)), frameRate);
}

uint32_t VideoEncParamCalc::DefaultTLayerBr(uint32_t bitrate, int layers, int t) {
  switch (layers) {
    case 1:
      return bitrate;
    case 2:
      return bitrate / 2;
    case 3:
      // The base layer takes half and the other two a quarter each: 720,000 splits into 360,000,
      // 180,000 and 180,000.
      return uint32_t(bitrate * (t == 0 ? 0.5 : 0.25));
    default:
      WVideo_Log(kCalcSource, __LINE__, "DefaultTLayerBr fatal fail layernum:%d", layers);
      return bitrate;
  }
}

int VideoEncParamCalc::CalcEnc(int32_t codec, int32_t width, int32_t height, int32_t frameRate,
                               VideoWndInfo* windows, uint32_t windowCount, uint64_t budget,
                               EncoderSvcInfo* out) const {
  if (out == nullptr) return 0;
  if (windows == nullptr) windowCount = 0;
  // Writes the capture size into the caller's array, which therefore needs room for one entry even
  // when the count is 0.
  if (windowCount == 0 && windows != nullptr) {
    windows[0].nWidth = uint16_t(width);
    windows[0].nHeight = uint16_t(height);
    windowCount = 1;
  }
  const int64_t area = Area(width, height);
  const StandardCapture* found = std::find_if(std::begin(kStandardCapture), std::end(kStandardCapture),
                                              [&](const StandardCapture& s) { return s.pixels == area; });
  // The sign check comes first because two negative sides multiply to a positive area that could
  // match a row.
  if (width <= 0 || height <= 0 || found == std::end(kStandardCapture)) {
    return CalcEncByScale(codec, width, height, frameRate, windows, windowCount, budget, out, 3);
  }
  const int i = int(found - kStandardCapture);

  int j = 0;
  // Picks the row nearest to the last window's area, never above the capture's own row; a tie goes
  // to the larger row. A 1920x1080 capture shown at 640x360 gets row 1, hence two layers: 225,000
  // at 15 fps and 720,000 at 30 fps.
  if (i > 0) {
    const int64_t window = LastWindowArea(windows, windowCount, width, height);
    for (int k = 1; k <= i; ++k) {
      if (std::llabs(int64_t(kStandardCapture[k].pixels) - window) <=
          std::llabs(int64_t(kStandardCapture[j].pixels) - window)) {
        j = k;
      }
    }
  }

  const bool portrait = height > width;
  const int layers = kStandardCapture[j].layerCount;
  const int32_t topRate = std::min(frameRate, 30);
  int written = 0;
  for (int k = 0; k < layers; ++k) {
    const StandardCapture& r = kStandardCapture[kStandardCapture[j].layerSet[k]];
    int32_t f = std::min(r.frameRateCap, frameRate);
    // Row 1 is capped at 15 fps as a lower layer, but as the top layer it may run at up to 30.
    if (k == layers - 1 && &r == &kStandardCapture[1]) f = topRate;
    const uint32_t rate = GetDefaultBitrate(codec, r.pixels, f);
    // The first layer is written even when the budget is too small, so a matched capture yields at
    // least one layer.
    if (k > 0 && budget < rate) break;
    WriteLayer(out, k, portrait ? r.height : r.width, portrait ? r.width : r.height, f, f >= 20 ? 3 : 2, rate);
    budget = LessBudget(budget, rate);
    ++written;
  }
  return written;
}

int VideoEncParamCalc::CalcEncByScale(int32_t codec, int32_t width, int32_t height, int32_t frameRate,
                                      const VideoWndInfo* windows, uint32_t windowCount, uint64_t budget,
                                      EncoderSvcInfo* out, int maxTemporalLayers) const {
  if (out == nullptr) return 0;
  struct Size {
    int32_t width;
    int32_t height;
    int64_t area() const { return Area(width, height); }
  };
  const int32_t w = std::max(width, 0);
  const int32_t h = std::max(height, 0);
  // Quarter, half and full size with sides cut to multiples of 8: 1000x562 gives 248x136, 496x280
  // and 1000x560.
  const Size sizes[3] = {{w / 32 * 8, h / 32 * 8}, {w / 16 * 8, h / 16 * 8}, {w / 8 * 8, h / 8 * 8}};

  const int64_t area = Area(w, h);
  const int64_t window = LastWindowArea(windows, windowCount, w, h);
  int top = 2;
  // Steps down a size only when the window is strictly nearer to the smaller area. For 1000x562
  // and a 400x300 window the distances are 442,000 and 20,500, so the half size becomes the top.
  if (area >= 230400 && std::llabs(area - window) > std::llabs(area / 4 - window)) {
    top = 1;
    if (area >= 921600 && std::llabs(area / 4 - window) > std::llabs(area / 16 - window)) top = 0;
  }

  int layers = 1;
  if (sizes[top].area() >= kMinLayerPixels) {
    // Relies on the ascending rows: the last one that fits sets the upper limit on layers.
    for (const StandardCapture& s : kStandardCapture) {
      if (s.pixels <= sizes[top].area()) layers = s.layerCount;
    }
  }
  const int temporalMax = std::clamp(maxTemporalLayers, 1, int(kMaxTemporalLayers));

  int written = 0;
  // The walk ends at the top size: a larger layer would outgrow the receivers' windows.
  for (int s = 0; s <= top && written < layers; ++s) {
    const Size& size = sizes[s];
    // A layer with a zero side cannot be encoded.
    if (size.width == 0 || size.height == 0) continue;
    // Small lower layers are skipped, but the top size stays however small it is. With 1000x562 at
    // 30 fps and no window, 248x136 drops out and two layers remain, at 261,000 and 1,400,000.
    if (s < top && size.area() < kMinLayerPixels) continue;
    int32_t f = frameRate;
    if (size.area() < 129601) {
      f = 15;
    } else if (size.area() < 518400) {
      // Middle sizes may reach 30 fps only as the last of the planned layers; below that they stay
      // at 15 or less.
      f = std::min(frameRate, written == layers - 1 ? 30 : 15);
    }
    const uint32_t rate = GetDefaultBitrate(codec, size.width, size.height, f);
    if (written > 0 && budget < rate) break;
    WriteLayer(out, written, size.width, size.height, f, f >= 20 ? temporalMax : 2, rate);
    budget = LessBudget(budget, rate);
    ++written;
  }
  // Reached when the sides round to zero, as with a capture narrower than 8 pixels; callers must
  // be ready for 0 layers.
  if (written == 0) WVideo_Log(kCalcSource, __LINE__, "CalcEncByScale no layer fits capture %dx%d", width, height);
  return written;
}

}  // namespace WVideo
