/*
 * Feeds the layer planner and the scaler thousands of random requests and checks properties that
 * must hold for every result, not exact values. The planner tests make one request per round on a
 * fresh calculator and walk the layers it returns. The scaler test keeps one object through ten
 * random calls, because its result depends on the state that earlier calls left behind.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Sonvix/WVideo/VideoParamScale.h"
#include "Sonvix/WVideo/video_encparam_calc.h"

namespace {

using WVideo::VideoEncParamCalc;

constexpr int kRequests = 10000;
// The random picks index this table with 0 to 4, so that range has to change along with the number
// of entries.
constexpr int32_t kCodecs[] = {2, 3, 6, 7, 9};

// Random requests from a fixed seed; a quarter of the captures are standard sizes,
// landscape or portrait, the rest any size 16 to 3840 wide.
TEST(PlannerProperties, LayerPlansAscendStayPositiveAndKeepToTheBudget) {
  // The fixed seed repeats the same requests on each run with one standard library; the
  // distribution's algorithm may differ between libraries, so a request number from a failure is
  // not portable.
  std::mt19937 random(73);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int n = 0; n < kRequests; ++n) {
    int width = pick(16, 3840);
    int height = pick(16, 2160);
    if (pick(0, 3) == 0) {
      const WVideo::StandardCapture& s = WVideo::kStandardCapture[pick(0, WVideo::kStandardCaptures - 1)];
      width = s.width;
      // The table stores a width and a pixel total, so the height comes from dividing them.
      height = int(s.pixels / s.width);
      if (pick(0, 1)) std::swap(width, height);
    }
    std::vector<VideoWndInfo> windows(size_t(pick(0, 3)));
    for (VideoWndInfo& w : windows) w = {uint16_t(pick(0, 3840)), uint16_t(pick(0, 2160)), 0};
    const uint32_t count = uint32_t(windows.size());
    // The count is taken before this padding, so the added zero windows are not announced, and
    // data() points at real entries even when the count is 0.
    windows.resize(4);
    const uint64_t budget = uint64_t(pick(0, 20000000));
    const int frameRate = pick(1, 120);
    EncoderSvcInfo plan;
    const int layers = VideoEncParamCalc().CalcEnc(kCodecs[pick(0, 4)], width, height, frameRate, windows.data(),
                                                   count, budget, &plan);
    SCOPED_TRACE(testing::Message() << "request " << n << ": " << width << "x" << height << "@" << frameRate
                                    << " budget " << budget);
    // These two stop the test on failure, because the count is used below to index the plan's
    // arrays.
    ASSERT_GE(layers, 1);
    ASSERT_LE(layers, 3);
    uint64_t above = 0;  // bits of the layers over layer 0
    uint64_t first = 0;
    for (int k = 0; k < layers; ++k) {
      EXPECT_GT(plan.nWidth[k], 0);
      EXPECT_GT(plan.nHeight[k], 0);
      EXPECT_TRUE(plan.nTemporalLayers[k] == 2 || plan.nTemporalLayers[k] == 3);
      if (k > 0) {
        EXPECT_GE(plan.nWidth[k], plan.nWidth[k - 1]);
        EXPECT_GE(plan.nHeight[k], plan.nHeight[k - 1]);
        EXPECT_GT(int64_t(plan.nWidth[k]) * plan.nHeight[k], int64_t(plan.nWidth[k - 1]) * plan.nHeight[k - 1]);
      }
      uint64_t rate = 0;
      for (int t = 0; t < plan.nTemporalLayers[k]; ++t) rate += plan.nBitrate[k][t];
      (k == 0 ? first : above) += rate;
    }
    // The upper layers together may use only what layer 0 leaves. With a budget of 500,000, a
    // first layer of 200,000 leaves them 300,000; one of 600,000 leaves 0, and the comparison
    // keeps the unsigned subtraction from wrapping.
    EXPECT_LE(above, budget > first ? budget - first : 0);
  }
}

TEST(PlannerProperties, ScaledLayersHaveSidesInStepsOf8) {
  std::mt19937 random(7373);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int n = 0; n < kRequests; ++n) {
    const int width = pick(1, 3840);
    const int height = pick(1, 2160);
    const VideoWndInfo window{uint16_t(pick(0, 3840)), uint16_t(pick(0, 2160)), 0};
    EncoderSvcInfo plan;
    const int layers = VideoEncParamCalc().CalcEncByScale(3, width, height, pick(1, 60), &window, 1,
                                                          uint64_t(pick(0, 20000000)), &plan, 3);
    // Only the upper limit is checked, so a plan without layers passes and the loop is skipped.
    ASSERT_LE(layers, 3);
    for (int k = 0; k < layers; ++k) {
      EXPECT_GT(plan.nWidth[k], 0) << width << "x" << height;
      EXPECT_GT(plan.nHeight[k], 0) << width << "x" << height;
      EXPECT_EQ(plan.nWidth[k] % 8, 0) << width << "x" << height;
      EXPECT_EQ(plan.nHeight[k] % 8, 0) << width << "x" << height;
    }
  }
}

// Random calls in random order: after each, the result fits the stored request.
TEST(PlannerProperties, ScaledResultsNeverExceedTheUserSizeOr8192) {
  std::mt19937 random(737373);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // 1,000 scalers with ten calls each give 10,000 checked results.
  for (int n = 0; n < kRequests / 10; ++n) {
    WVideo::VideoParamScale scale;
    scale.SetUserEncParam({uint16_t(pick(0, 20000)), uint16_t(pick(0, 20000)), uint16_t(pick(0, 120)), 0,
                           uint32_t(pick(0, 20000000))},
                          kCodecs[pick(0, 4)]);
    for (int call = 0; call < 10; ++call) {
      switch (pick(0, 3)) {
        case 0:
          scale.SetProfile(uint32_t(pick(0, 4)));
          break;
        case 1:
          scale.SetUserEncParam({uint16_t(pick(0, 20000)), uint16_t(pick(0, 20000)), uint16_t(pick(0, 120)), 0,
                                 uint32_t(pick(0, 20000000))},
                                kCodecs[pick(0, 4)]);
          break;
        case 2: {
          const VideoWndInfo window{uint16_t(pick(0, 8000)), uint16_t(pick(0, 8000)), 0};
          scale.SetWndSize(&window, 1);
          break;
        }
        default:
          scale.SetNetBitrate(uint32_t(pick(0, 20000000)));
      }
      WVideo::VideoScaleParam result;
      scale.GetResult(&result);
      // The limits come from the request the scaler has stored, whichever call set it. A stored
      // width of 20000 allows up to 8192, one of 1280 up to 1280.
      const WVideo::VideoScaleParam& user = scale.UserRequest();
      ASSERT_LE(result.nWidth, std::min<int>(user.nWidth, 8192)) << "scaler " << n << ", call " << call;
      ASSERT_LE(result.nHeight, std::min<int>(user.nHeight, 8192)) << "scaler " << n << ", call " << call;
    }
  }
}

}  // namespace
