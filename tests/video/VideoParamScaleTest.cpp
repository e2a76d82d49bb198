/*
 * Feeds a stream's encoder settings, window sizes and network rates to a scaler and compares the
 * size, frame rate and bit rate it settles on. The table test turns short step records into calls
 * through Apply and reads the outcome back as one string through Text. The other tests look at the
 * log lines, the stored request and the static FitResolution, which needs no scaler object. The
 * fixture starts the library with a recording log callback and then empties that log, so a test
 * sees just the lines it caused.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoParamScale.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"

namespace {

using WVideo::VideoParamScale;
using WVideo::VideoScaleParam;

class ParamScale : public testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
  }
  void TearDown() override { WVideo_Release(); }
};

// Packs the whole result into one string such as "1280x720@30 1400000", so a single comparison
// covers all four values and a failure prints them together.
std::string Text(const VideoParamScale& scale) {
  VideoScaleParam r;
  scale.GetResult(&r);
  return std::to_string(r.nWidth) + "x" + std::to_string(r.nHeight) + "@" + std::to_string(r.nFrameRate) + " " +
         std::to_string(r.nBitrate);
}

// One call on the scaler: 'p' profile, 'u' user request (codec in `value`), 'w' window,
// 'n' network bit rate.
struct Step {
  char op;
  uint32_t value;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t frameRate = 0;
  uint32_t bitrate = 0;
};

// An op outside the four letters makes no call, so such a step would simply show the previous
// result again.
void Apply(VideoParamScale& scale, const Step& s) {
  switch (s.op) {
    case 'p':
      scale.SetProfile(s.value);
      break;
    case 'u':
      scale.SetUserEncParam({s.width, s.height, s.frameRate, 0, s.bitrate}, int32_t(s.value));
      break;
    case 'w': {
      // The 4K entry comes first so that a scaler reading the wrong entry would keep a larger
      // picture than the small-window cases expect.
      const VideoWndInfo windows[2] = {{3840, 2160, 0}, {s.width, s.height, 7}};  // the last one counts
      scale.SetWndSize(windows, 2);
      break;
    }
    case 'n':
      scale.SetNetBitrate(s.value);
      break;
  }
}

Step Profile(uint32_t p) { return {'p', p}; }
// The codec travels in the unsigned `value` field and Apply casts it back to int32_t.
Step User(int32_t codec, uint16_t w, uint16_t h, uint16_t f, uint32_t br) { return {'u', uint32_t(codec), w, h, f, br}; }
Step Window(uint16_t w, uint16_t h) { return {'w', 0, w, h}; }
Step Net(uint32_t br) { return {'n', br}; }

// Each case runs its steps on a new scaler and checks the result after every one.
TEST_F(ParamScale, FollowsRequestsWindowsAndNetworkRates) {
  // The steps of one case build on each other. A step whose expected text is empty is still
  // applied, but its result is not checked.
  struct Case {
    const char* name;
    std::vector<std::pair<Step, std::string>> steps;
  };
  // The sizes follow from pixel counts. 1280x720 shrinks in steps of 128x72; for a 640x360 window
  // 768x432 (331,776 pixels) stays, because the next step down only equals the window's 230,400
  // and is not above it. For 320x240 the answer is 384x216: 82,944 is above 76,800, while 256x144
  // is below.
  const Case cases[] = {
      {"worked example, profile 1",
       {{User(3, 1280, 720, 30, 1500000), "1280x720@30 1400000"},
        {Window(1280, 720), "1280x720@30 1400000"},
        {Net(600000), "1280x720@10 600000"},  // level 1 costs 479,000, level 2 719,000
        {Net(300000), "768x432@10 300000"}}},
      {"the window before the request",
       // The 4K default steps down the grid to the last size above the window's area.
       {{Window(1280, 720), "1408x792@30 1400000"}, {User(3, 1280, 720, 30, 1500000), "1280x720@30 1400000"}}},
      {"a small window counts as 320x240, and again does nothing",
       {{User(3, 1280, 720, 30, 1500000), "1280x720@30 1400000"},
        {Window(200, 100), "384x216@30 300000"},
        {Window(320, 240), "384x216@30 300000"},
        {Profile(2), "384x216@30 300000"},
        {Window(200, 100), "384x216@30 300000"}}},
      {"profile 2 stops at 20 frames per second",
       {{Profile(2), ""}, {User(3, 1280, 720, 30, 1500000), "1280x720@20 900000"}}},
      {"profile 0 keeps the user's rate and ignores the network",
       {{Profile(0), ""},
        {User(3, 1280, 720, 30, 1500000), "1280x720@30 1500000"},
        {Net(300000), "1280x720@30 1500000"},
        {Window(640, 360), "768x432@30 918420"}}},
      {"profile 0 prices a rate of 0 by the area",
       {{Profile(0), ""}, {Window(640, 360), ""}, {User(3, 1280, 720, 30, 0), "768x432@30 918420"}}},
      {"H.265 in profile 0 converts the rate there and back",
       {{Profile(0), ""}, {User(9, 480, 360, 15, 1000000), "480x360@15 999999"}}},
      {"a user rate above 60 is priced as 60",
       {{User(3, 1280, 720, 120, 1500000), "1280x720@30 1400000"},
        {Net(600000), "1280x720@10 600000"}}},
      {"a bit rate below level 0 keeps level 0 at its lowest rate",
       {{User(3, 1280, 720, 30, 1500000), ""}, {Net(20000), "384x216@10 20000"}}},
      {"at level 0 a rate below its lowest still fits the request",
       {{Window(200, 100), "384x216@30 300000"}, {User(3, 1283, 720, 5, 1500000), "384x216@5 50000"}}},
      {"profile 4 changes nothing",
       {{User(3, 1280, 720, 30, 1500000), "1280x720@30 1400000"},
        {Profile(4), "1280x720@30 1400000"},
        {Net(600000), "1280x720@10 600000"}}},
  };
  for (const Case& c : cases) {
    VideoParamScale scale;
    for (const auto& [step, expected] : c.steps) {
      Apply(scale, step);
      if (!expected.empty()) {
        EXPECT_EQ(Text(scale), expected) << c.name << ", step " << step.op;
      }
    }
  }
}

TEST_F(ParamScale, LogsWhatTheCallerChanged) {
  VideoParamScale scale;
  // The log shows the width as requested, 1283, while the stored request holds 160 * 8 = 1280.
  Apply(scale, User(3, 1283, 720, 30, 1500000));
  Apply(scale, Window(200, 100));
  // This equals the 320x240 that the previous window was raised to, so it writes no line: four
  // calls, three lines.
  Apply(scale, Window(320, 240));
  Apply(scale, Profile(4));
  const std::vector<std::string> expected = {
      "Sonvix/WVideo/VideoParamScale: userEncParam stmid[-1] w[1283] h[720] fsp[30]; winsize [3840, 2160]\n",
      "Sonvix/WVideo/VideoParamScale: SetWndSize stmid[-1] w[320] h[240]\n",
      "Sonvix/WVideo/VideoParamScale: set profile,stmid[-1] profile[4].",
  };
  EXPECT_EQ(testsupport::TakeCallbackLog(), expected);
  EXPECT_EQ(scale.MaxBitrate(), 300000u);
  EXPECT_EQ(scale.UserRequest().nWidth, 1280);  // sides cut to multiples of 8
}

TEST_F(ParamScale, StoresAnH265RateAsItsH264Equivalent) {
  VideoParamScale scale;
  scale.SetUserEncParam({480, 360, 15, 0, 1000000}, 9);  // factor 1.06
  // 1000000 / 1.06 = 943396.2, cut to an integer. Multiplying back gives 999999.8, cut again,
  // hence the 999999 in the profile 0 case of the table.
  EXPECT_EQ(scale.UserRequest().nBitrate, 943396u);
  scale.SetUserEncParam({480, 360, 120, 0, 1000000}, 9);  // no level: column 6, factor 0.82
  // With a factor below 1 the stored rate is higher than the requested one: 1000000 / 0.82 =
  // 1219512.2.
  EXPECT_EQ(scale.UserRequest().nBitrate, 1219512u);
}

TEST_F(ParamScale, EmptyWindowListsChangeNothing) {
  VideoParamScale scale;
  Apply(scale, User(3, 1280, 720, 30, 1500000));
  const VideoWndInfo window{640, 360, 0};
  // A valid pointer with a count of 0 and a null pointer with a count of 3 are both ignored. Had
  // the 640x360 window been taken, the picture would have shrunk.
  scale.SetWndSize(&window, 0);
  scale.SetWndSize(nullptr, 3);
  EXPECT_EQ(Text(scale), "1280x720@30 1400000");
}

TEST_F(ParamScale, FitsASourceIntoATargetOnItsAspectGrid) {
  struct Case {
    uint32_t targetWidth, targetHeight, sourceWidth, sourceHeight;
    uint16_t width, height;
  };
  // The last row has source and target equal at 9000, yet the result stops at 8192 on each side.
  const Case cases[] = {
      {1920, 1080, 1920, 1080, 1920, 1080},
      {640, 360, 1920, 1080, 768, 432},
      {640, 480, 1280, 720, 768, 432},  // steps of 128 x 72
      {1, 1, 1280, 720, 128, 72},       // the smallest step stays
      {0, 0, 0, 0, 0, 0},               // no source: nothing to divide by
      {640, 360, 0, 720, 0, 0},
      {640, 360, 1280, 0, 0, 0},
      {320, 240, 1283, 721, 1280, 720},  // sides sharing less than 8 cannot step
      {9000, 9000, 9000, 9000, 8192, 8192},
  };
  for (const Case& c : cases) {
    // Starting from 1 shows that the 0x0 answers are written by the call and not left over from
    // before.
    uint16_t width = 1;
    uint16_t height = 1;
    VideoParamScale::FitResolution(&width, &height, c.targetWidth, c.targetHeight, c.sourceWidth, c.sourceHeight);
    EXPECT_EQ(width, c.width) << c.sourceWidth << "x" << c.sourceHeight << " into " << c.targetWidth;
    EXPECT_EQ(height, c.height) << c.sourceWidth << "x" << c.sourceHeight << " into " << c.targetWidth;
  }
}

}  // namespace
