#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "Sonvix/WVideo/EncoderBitrate.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "Sonvix/WVideo/video_encparam_calc.h"

namespace {

using WVideo::VideoEncParamCalc;

class EncParamCalc : public testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
  }
  void TearDown() override { WVideo_Release(); }
};

struct Layer {
  int width;
  int height;
  int frameRate;
  std::vector<uint32_t> split;  // one bit rate per temporal layer
};

std::vector<Layer> LayersOf(const EncoderSvcInfo& plan, int count) {
  std::vector<Layer> layers;
  for (int k = 0; k < count; ++k) {
    Layer layer{plan.nWidth[k], plan.nHeight[k], plan.nFrameRate[k], {}};
    for (int t = 0; t < plan.nTemporalLayers[k]; ++t) layer.split.push_back(plan.nBitrate[k][t]);
    layers.push_back(layer);
  }
  return layers;
}

std::string Describe(const std::vector<Layer>& layers) {
  std::string text;
  for (const Layer& l : layers) {
    text += std::to_string(l.width) + "x" + std::to_string(l.height) + "@" + std::to_string(l.frameRate) + " [";
    for (uint32_t r : l.split) text += std::to_string(r) + " ";
    text += "] ";
  }
  return text;
}

// The planner's own examples, each a whole plan.
TEST_F(EncParamCalc, PlansTheWorkedExamples) {
  struct Case {
    const char* name;
    int width, height, frameRate;
    std::vector<VideoWndInfo> windows;
    uint64_t budget;
    std::vector<Layer> plan;
  };
  const Layer small{320, 176, 15, {112500, 112500}};
  const std::vector<Case> cases = {
      {"720p for a 720p window", 1280, 720, 30, {{1280, 720, 0}}, 10000000,
       {small, {640, 360, 15, {270000, 270000}}, {1280, 720, 30, {700000, 350000, 350000}}}},
      {"720p for a 360p window", 1280, 720, 30, {{1280, 720, 0}, {640, 360, 0}}, 10000000,
       {small, {640, 360, 30, {360000, 180000, 180000}}}},
      {"budget below the second layer", 1280, 720, 30, {{1280, 720, 0}}, 500000, {small}},
      {"budget of 0", 1280, 720, 30, {{1280, 720, 0}}, 0, {small}},
      {"budget below the first layer", 1280, 720, 30, {{1280, 720, 0}}, 100000, {small}},
      {"portrait, no window", 720, 1280, 30, {}, 10000000,
       {{176, 320, 15, {112500, 112500}},
        {360, 640, 15, {270000, 270000}},
        {720, 1280, 30, {700000, 350000, 350000}}}},
      {"1600x1200 scaled", 1600, 1200, 30, {{1600, 1200, 0}}, 10000000,
       {{400, 296, 15, {130500, 130500}},
        {800, 600, 15, {281500, 281500}},
        {1600, 1200, 30, {1500000, 750000, 750000}}}},
      {"10 fps", 1280, 720, 10, {{1280, 720, 0}}, 10000000,
       {{320, 176, 10, {50000, 50000}}, {640, 360, 10, {120000, 120000}}, {1280, 720, 10, {239500, 239500}}}},
      {"4K capture keeps its 60", 3840, 2160, 60, {{3840, 2160, 0}}, 100000000,
       {{640, 360, 15, {270000, 270000}},
        {1920, 1080, 30, {1500000, 750000, 750000}},
        {3840, 2160, 60, {6450000, 3225000, 3225000}}}},
  };
  for (const Case& c : cases) {
    std::vector<VideoWndInfo> windows = c.windows;
    windows.resize(std::max<size_t>(windows.size(), 1));
    EncoderSvcInfo plan;
    const int layers = VideoEncParamCalc().CalcEnc(3, c.width, c.height, c.frameRate, windows.data(),
                                                   uint32_t(c.windows.size()), c.budget, &plan);
    EXPECT_EQ(Describe(LayersOf(plan, layers)), Describe(c.plan)) << c.name;
  }
}

// An empty list plans for the capture size and leaves it in the caller's first entry.
TEST_F(EncParamCalc, AnEmptyWindowListIsTheCaptureSize) {
  VideoWndInfo window{};
  EncoderSvcInfo plan;
  EXPECT_EQ(VideoEncParamCalc().CalcEnc(3, 1280, 720, 30, &window, 0, 10000000, &plan), 3);
  EXPECT_EQ(window.nWidth, 1280);
  EXPECT_EQ(window.nHeight, 720);
  EXPECT_EQ(VideoEncParamCalc().CalcEnc(3, 1280, 720, 30, nullptr, 0, 10000000, &plan), 3);
}

// Planned again into the same record, a layer with fewer temporal layers keeps no share
// of the older plan, so the record's total is the new plan's.
TEST_F(EncParamCalc, APlanLeavesNoShareOfAnOlderOne) {
  VideoWndInfo window{1280, 720, 0};
  EncoderSvcInfo plan;
  ASSERT_EQ(VideoEncParamCalc().CalcEnc(3, 1280, 720, 30, &window, 1, 10000000, &plan), 3);
  ASSERT_EQ(VideoEncParamCalc().CalcEnc(3, 1280, 720, 10, &window, 1, 10000000, &plan), 3);
  EXPECT_EQ(plan.nTemporalLayers[2], 2);
  EXPECT_EQ(plan.nBitrate[2][2], 0u);
}

TEST_F(EncParamCalc, LevelsChangeExactlyAtTheirEdges) {
  const std::pair<uint32_t, int> pixels[] = {
      {0, 0},       {76800, 0},   {76801, 1},   {172800, 1},  {172801, 2},  {307200, 2},
      {307201, 3},  {480000, 3},  {480001, 4},  {921600, 4},  {921601, 5},  {1296000, 5},
      {1296001, 6}, {2073600, 6}, {2073601, 7}, {8294400, 7}, {UINT32_MAX, 7},
  };
  for (const auto& [count, level] : pixels) EXPECT_EQ(VideoEncParamCalc::GetResolutionLevel(count), level) << count;

  // A rate above 60 has no level, yet every planner prices it as 60.
  const std::pair<int, int> rates[] = {
      {0, 0},  {5, 0},  {6, 1},  {10, 1}, {11, 2}, {15, 2}, {16, 3}, {18, 3},  {19, 4},
      {20, 4}, {25, 5}, {26, 6}, {30, 6}, {45, 7}, {46, 8}, {60, 8}, {61, -1}, {120, -1},
  };
  for (const auto& [rate, level] : rates) {
    EXPECT_EQ(VideoEncParamCalc::GetFrameRateLevel(uint16_t(rate)), level) << rate;
    const int priced = level < 0 ? 8 : level;
    EXPECT_EQ(VideoEncParamCalc::PlanFrameRateLevel(rate), priced) << rate;
    EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(3, 921600u, rate), WVideo::kDefaultBitrateKbps[4][priced] * 1000u)
        << rate;
    EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(9, 76800u, rate), WVideo::kDefaultBitrateH265Kbps[0][priced] * 1000u)
        << rate;
  }
  // The rate is taken as 16 bits, yet a planner's rate past 16 bits is still above 60.
  EXPECT_EQ(VideoEncParamCalc::GetFrameRateLevel(uint16_t(65536 + 30)), 6);
  for (const int rate : {65536 + 5, 65536 + 30, INT32_MAX}) {
    EXPECT_EQ(VideoEncParamCalc::PlanFrameRateLevel(rate), 8) << rate;
    EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(3, 921600u, rate), 2450000u) << rate;
  }
}

TEST_F(EncParamCalc, TablesAreOrderedAndEveryLevelStaysInItsLimits) {
  for (int l = 0; l < WVideo::kResolutionLevels; ++l) {
    const WVideo::LevelSize size = WVideo::kResolutionLevelSize[l];
    EXPECT_EQ(VideoEncParamCalc::GetResolutionLevel(uint32_t(size.width) * size.height), l);
    for (int f = 1; f < WVideo::kFrameRateLevels; ++f) {
      EXPECT_GT(WVideo::kDefaultBitrateKbps[l][f], WVideo::kDefaultBitrateKbps[l][f - 1]) << l << "," << f;
      EXPECT_GT(WVideo::kDefaultBitrateH265Kbps[l][f], WVideo::kDefaultBitrateH265Kbps[l][f - 1]) << l << "," << f;
    }
    for (int f = 0; l > 0 && f < WVideo::kFrameRateLevels; ++f) {
      EXPECT_GT(WVideo::kDefaultBitrateKbps[l][f], WVideo::kDefaultBitrateKbps[l - 1][f]) << l << "," << f;
    }
  }
  for (int f = 0; f < WVideo::kFrameRateLevels; ++f) {
    EXPECT_EQ(VideoEncParamCalc::GetFrameRateLevel(WVideo::kFrameRateOfLevel[f]), f);
  }
  for (int i = 0; i < WVideo::kStandardCaptures; ++i) {
    const WVideo::StandardCapture& s = WVideo::kStandardCapture[i];
    // The layer is the nominal size (by which captures are found) with its sides cut to 8.
    EXPECT_EQ(s.pixels % s.width, 0u) << i;
    EXPECT_EQ(s.pixels / s.width / 8 * 8, s.height) << i;
    EXPECT_EQ(s.width % 8, 0) << i;
    ASSERT_LE(s.layerCount, 3);
    EXPECT_EQ(s.layerSet[s.layerCount - 1], i) << i;  // the top layer is the capture's own size
    for (int k = 1; k < s.layerCount; ++k) EXPECT_LT(s.layerSet[k - 1], s.layerSet[k]) << i;
  }
  // A few entries read straight from the table, in bits per second.
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(3, 1280, 720, 30), 1400000u);
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(2, 320, 240, 5), 50000u);
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(6, 3840, 2160, 60), 12900000u);
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(9, 1920, 1080, 60), 3100000u);
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(9, 3840, 2160, 45), 5245000u);
  EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(9, 1280, 720, 5), 229000u);
  // Sides whose product passes 32 bits price as the top level, and a negative side as no picture.
  const std::tuple<int, int, uint32_t> sides[] = {
      {65536, 65536, 7700000}, {65536, 65537, 7700000}, {-1280, 720, 300000}, {1280, -720, 300000}};
  for (const auto& [width, height, rate] : sides) {
    EXPECT_EQ(VideoEncParamCalc::GetDefaultBitrate(3, width, height, 30), rate) << width << "x" << height;
  }
}

TEST_F(EncParamCalc, SplitsALayerOverItsTemporalLayers) {
  struct Case {
    uint32_t rate;
    int layers;
    std::vector<uint32_t> split;
  };
  const Case cases[] = {
      {1000001, 1, {1000001}},
      {1000001, 2, {500000, 500000}},
      {1000001, 3, {500000, 250000, 250000}},
      {1000001, 4, {1000001, 1000001, 1000001, 1000001}},  // no split for 4: each gets it all
  };
  for (const Case& c : cases) {
    for (int t = 0; t < c.layers; ++t) {
      EXPECT_EQ(VideoEncParamCalc::DefaultTLayerBr(c.rate, c.layers, t), c.split[size_t(t)]) << c.layers << "/" << t;
    }
  }
  const std::vector<std::string> log = testsupport::TakeCallbackLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.front(), "Sonvix/WVideo/video_encparam_calc: DefaultTLayerBr fatal fail layernum:4");
}

// A capture too small for any layer plans none, and the caller's layers stay as they were.
TEST_F(EncParamCalc, NeverPlansALayerWithAZeroSide) {
  struct Case {
    int width, height;
    VideoWndInfo window;  // none when 0 x 0
    std::vector<Layer> plan;
  };
  const Case cases[] = {
      {0, 0, {}, {}},
      {4, 4, {}, {}},
      {16, 4, {}, {}},
      {-8, 720, {}, {}},
      {23048, 10, {320, 240, 0}, {}},  // the window makes half the top, and half has no height
      {16, 16, {}, {{16, 16, 15, {112500, 112500}}}},
  };
  for (const Case& c : cases) {
    testsupport::TakeCallbackLog();
    VideoWndInfo window = c.window;
    EncoderSvcInfo plan;
    plan.nWidth[0] = 99;
    const int layers = VideoEncParamCalc().CalcEnc(3, c.width, c.height, 30, &window, window.nWidth > 0 ? 1 : 0,
                                                   10000000, &plan);
    EXPECT_EQ(Describe(LayersOf(plan, layers)), Describe(c.plan)) << c.width << "x" << c.height;
    if (c.plan.empty()) {
      EXPECT_EQ(plan.nWidth[0], 99);
      const std::vector<std::string> log = testsupport::TakeCallbackLog();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find("CalcEncByScale no layer fits capture"), std::string::npos);
    }
  }
}

// A window well below a large capture makes half or a quarter of it the top layer, and
// no layer is planned above that top.
TEST_F(EncParamCalc, ScaledPlansStopAtTheTopTheWindowChose) {
  struct Case {
    int width, height;
    VideoWndInfo window;
    std::vector<Layer> plan;
  };
  const Case cases[] = {
      {1600, 1200, {800, 600, 0}, {{400, 296, 15, {130500, 130500}}, {800, 600, 30, {562500, 281250, 281250}}}},
      {1600, 1200, {320, 240, 0}, {{400, 296, 15, {130500, 130500}}}},
      {2560, 1440, {1280, 720, 0}, {{640, 360, 15, {270000, 270000}}, {1280, 720, 30, {700000, 350000, 350000}}}},
      // Below 57,600 pixels a lower size is left out.
      {800, 480, {800, 480, 0}, {{400, 240, 15, {130500, 130500}}, {800, 480, 30, {562500, 281250, 281250}}}},
  };
  for (const Case& c : cases) {
    VideoWndInfo window = c.window;
    EncoderSvcInfo plan;
    const int layers = VideoEncParamCalc().CalcEnc(3, c.width, c.height, 30, &window, 1, 10000000, &plan);
    EXPECT_EQ(Describe(LayersOf(plan, layers)), Describe(c.plan)) << c.width << "x" << c.height;
  }
  // The record holds at most 4 temporal layers, whatever maximum the caller passes.
  EncoderSvcInfo plan;
  ASSERT_EQ(VideoEncParamCalc().CalcEncByScale(3, 1600, 1200, 30, nullptr, 0, 10000000, &plan, 9), 3);
  EXPECT_EQ(plan.nTemporalLayers[2], 4);
}

// The one sum the processor, the encoder thread and the video device all log and plan by.
TEST(EncoderBitrate, SumsEveryTemporalLayerOfTheLayersInUse) {
  Video_Encoder_Param param;
  for (uint32_t s = 0; s < kMaxSpatialLayers; ++s)
    for (uint32_t t = 0; t < kMaxTemporalLayers; ++t) param.svc.nBitrate[s][t] = (s + 1) * 1000 + t;
  const uint32_t layer0 = WVideo::LayerBitrate(param.svc, 0);
  EXPECT_EQ(layer0, kMaxTemporalLayers * 1000 + kMaxTemporalLayers * (kMaxTemporalLayers - 1) / 2);
  uint32_t all = 0;
  for (uint32_t s = 0; s < kMaxSpatialLayers; ++s) all += WVideo::LayerBitrate(param.svc, int(s));
  const struct {
    int32_t spatialLayers;
    uint32_t total;
  } cases[] = {{0, 0}, {-3, 0}, {1, layer0}, {int32_t(kMaxSpatialLayers), all}, {int32_t(kMaxSpatialLayers) + 5, all}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spatialLayers);
    param.nSpatialLayers = c.spatialLayers;
    EXPECT_EQ(WVideo::TotalBitrate(param), c.total);
    EXPECT_EQ(WVideo::TotalBitrate(param, c.spatialLayers), c.total);
  }
}

// Rates from the caller's record add up past 32 bits: the sum stays at the top, never
// wrapping to a small rate.
TEST(EncoderBitrate, LargeRatesSaturate) {
  Video_Encoder_Param param;
  param.nSpatialLayers = int32_t(kMaxSpatialLayers);
  for (uint32_t s = 0; s < kMaxSpatialLayers; ++s)
    for (uint32_t t = 0; t < kMaxTemporalLayers; ++t) param.svc.nBitrate[s][t] = 0x40000000u;
  EXPECT_EQ(WVideo::LayerBitrate(param.svc, 0), UINT32_MAX);
  EXPECT_EQ(WVideo::TotalBitrate(param), UINT32_MAX);
  param.svc.nBitrate[0][0] = 0;
  param.svc.nBitrate[0][1] = 0;
  param.svc.nBitrate[0][2] = 0;
  EXPECT_EQ(WVideo::LayerBitrate(param.svc, 0), 0x40000000u);
  EXPECT_EQ(WVideo::TotalBitrate(param), UINT32_MAX);
}

}  // namespace
