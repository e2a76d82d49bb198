// The output's layout rules as the mixer sees them: the default input, the crop-mode
// rule, stacking, what a change of settings touches and the frames that change an input.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kelpdeskoutput/OutputFixture.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/videomix/VideoMixPro.h"

namespace outputtest {
namespace {

// Index of the first call that starts with the text, or -1.
long IndexOf(const std::vector<std::string>& calls, const std::string& text) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].rfind(text, 0) == 0) return long(i);
  return -1;
}

struct DefaultCase {
  const char* name;
  bool audioRequest;  // a request with an audio input came first
  int32_t hasAudio;
  bool defaultPicture;  // else the no-media picture
};

class DefaultInput : public OutputTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultInput, CoversTheCanvasUntilAListNamesVideoInputs) {
  context.SetInput(kAudioInput, 1);
  context.SetInput(101, 3);
  const DefaultCase& c = GetParam();
  if (c.audioRequest) {
    ASSERT_EQ(Request(Audio(c.hasAudio, {kAudioInput}), MixerParam(1280, 720, 25), Layout(1280, 720, {})), 0);
  }
  // A later list without audio inputs keeps the flag.
  if (c.audioRequest) mixer().ClearCalls();
  ASSERT_EQ(Request(Audio(1, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {})), 0);
  // Every request without video inputs places it again.
  EXPECT_EQ(mixer().CallsStarting("AddInput 99"),
            std::vector<std::string>{"AddInput 99 under -1 kind 1 crop 1 rect 0 0 1280 720 picture"});
  const Output& out = output();
  EXPECT_EQ(mixer().LastPicture(), c.defaultPicture ? &out.DefaultVideoPicture().info : &out.NoMediaPicture().info);
  EXPECT_EQ(static_cast<videomix::VideoMixPro*>(mixer().Inner())->Stacking(), std::vector<uint32_t>{99});

  mixer().ClearCalls();
  ASSERT_EQ(Request(Audio(1, {kAudioInput}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), 0);
  const std::vector<std::string> calls = mixer().Calls();
  const long removed = IndexOf(calls, "RemoveInput 99");
  const long added = IndexOf(calls, "AddInput 101");
  ASSERT_GE(removed, 0);
  EXPECT_LT(removed, added);
  EXPECT_EQ(output().VideoInputs().count(streammanager::DefaultVideoInputHandle), 0u);
  EXPECT_EQ(static_cast<videomix::VideoMixPro*>(mixer().Inner())->Stacking(), std::vector<uint32_t>{101});
}

INSTANTIATE_TEST_SUITE_P(Audio, DefaultInput,
                         ::testing::Values(DefaultCase{"NoAudioListYet", false, 0, false},
                                           DefaultCase{"AudioFlagSet", true, 1, true},
                                           DefaultCase{"AudioFlagClear", true, 0, false}),
                         [](const ::testing::TestParamInfo<DefaultCase>& p) { return std::string(p.param.name); });

struct CropCase {
  uint16_t width, height;
  uint32_t expected;
};

class CropModeRule : public OutputTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropModeRule, AppliesOnceTheFirstFrameIsKnown) {
  const CropCase& c = GetParam();
  context.SetInput(101, 3);
  context.SetInput(102, 0);  // its type is not known when the layout comes
  const auto layout = Layout(1280, 720, {{101, 1, 0, 0, 640, 360, 2}, {102, 2, 640, 0, 640, 360, 2}});
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), layout), 0);
  // Added from the layout: the crop mode as given.
  EXPECT_EQ(mixer().CallsStarting("AddInput"),
            std::vector<std::string>{"AddInput 101 under -1 kind 1 crop 2 rect 0 0 640 360"});

  RawFrame frame(c.width, c.height);
  mixer().ClearCalls();
  ASSERT_TRUE(context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())));
  const std::string crop = " crop " + std::to_string(c.expected) + " ";
  ASSERT_EQ(mixer().CallsStarting("ResetInput").size(), 1u);
  EXPECT_NE(mixer().CallsStarting("ResetInput")[0].find(crop), std::string::npos) << "resolution change";

  context.SetInput(102, 3);
  ASSERT_TRUE(context.Feed(102, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())));
  ASSERT_EQ(mixer().CallsStarting("AddInput").size(), 1u);
  EXPECT_EQ(mixer().CallsStarting("AddInput")[0], "AddInput 102 under -1 kind 1" + crop + "rect 640 0 640 360")
      << "late add";

  mixer().ClearCalls();
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), layout), 0);
  EXPECT_EQ(mixer().CallsStarting("  101"),
            std::vector<std::string>{"  101 kind 1" + crop + "rect 0 0 640 360"})
      << "full layout reset";
}

INSTANTIATE_TEST_SUITE_P(Sizes, CropModeRule,
                         ::testing::Values(CropCase{1280, 720, 2}, CropCase{720, 1280, 3}, CropCase{480, 480, 3}),
                         [](const ::testing::TestParamInfo<CropCase>& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST_F(OutputTest, StacksByListPositionAndPutsALateInputUnderTheNextHigherOne) {
  // Handles in another order than the list: the table keeps them by handle.
  for (uint32_t handle : {101u, 102u, 103u}) context.SetInput(handle, 3);
  context.SetInput(104, 0);
  context.SetInput(105, 0);
  const auto layout = Layout(1280, 720,
                             {{103, 1, 0, 0, 320, 180},
                              {101, 3, 320, 0, 320, 180},
                              {102, 4, 640, 0, 320, 180},
                              {104, 2, 960, 0, 320, 180},
                              {105, 5, 0, 360, 320, 180}});
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), layout), 0);
  EXPECT_EQ(mixer().CallsStarting("ResetAllInputs"), std::vector<std::string>{"ResetAllInputs 103 101 102"});

  RawFrame frame(320, 180);
  context.SetInput(104, 3);
  context.SetInput(105, 3);
  mixer().ClearCalls();
  ASSERT_TRUE(context.Feed(104, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())));
  ASSERT_TRUE(context.Feed(105, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())));
  const auto adds = mixer().CallsStarting("AddInput");
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].rfind("AddInput 104 under 101 ", 0), 0u) << adds[0];
  EXPECT_EQ(adds[1].rfind("AddInput 105 under -1 ", 0), 0u) << adds[1];
  EXPECT_EQ(static_cast<videomix::VideoMixPro*>(mixer().Inner())->Stacking(),
            (std::vector<uint32_t>{103, 104, 101, 102, 105}));
}

TEST_F(OutputTest, AnEncodedInputAddedByItsFirstFrameReachesTheMixer) {
  context.SetInput(103, 0);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{103, 1, 0, 0, 640, 360}})), 0);
  context.SetInput(103, 2);
  MediaDataDesc desc;
  desc.mediaType = 2;
  desc.codecId = 3;
  desc.width = 640;
  desc.height = 360;
  desc.key = 1;
  const uint8_t bytes[] = {0, 0, 0, 1, 0x65, 0x88, 0x84};
  mixer().ClearCalls();
  ASSERT_TRUE(context.Feed(103, desc, bytes, sizeof bytes));
  ASSERT_TRUE(context.Feed(103, desc, bytes, sizeof bytes));
  EXPECT_EQ(mixer().CallsStarting("AddInput"),
            std::vector<std::string>{"AddInput 103 under -1 kind 0 crop 1 rect 0 0 640 360"});
  EXPECT_EQ(mixer().Writes(), 2u);
  EXPECT_EQ(static_cast<videomix::VideoMixPro*>(mixer().Inner())->Stacking(), std::vector<uint32_t>{103});
}

TEST_F(OutputTest, AFrameThatAddsItsInputDuringTheLayoutKeepsTheRequestGood) {
  context.SetInput(101, 3);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {})), 0);
  RawFrame frame(64, 64);
  // The reader's first frame comes between the table entry and the layout's own add.
  mixer().BeforeNextAdd([&] { context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())); });
  EXPECT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), 0);
  EXPECT_EQ(static_cast<videomix::VideoMixPro*>(mixer().Inner())->Stacking(), std::vector<uint32_t>{101});
  context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
  EXPECT_EQ(mixer().Writes(), 2u);
}

struct SettingsCase {
  const char* name;
  uint32_t width, height, frameRate, quality;
  size_t setOutputParams;
};

class SecondRequest : public OutputTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SecondRequest, ChangesTheMixerOnlyForANewCanvas) {
  context.SetInput(101, 3);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), 0);
  const SettingsCase& c = GetParam();
  mixer().ClearCalls();
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(c.width, c.height, c.frameRate, c.quality),
                    Layout(c.width, c.height, {{101, 1, 0, 0, 640, 360}})),
            0);
  EXPECT_EQ(mixer().CallsStarting("SetOutputParam").size(), c.setOutputParams);
  // The layout change holds the mixer and lets it run again.
  const auto calls = mixer().Calls();
  EXPECT_EQ(calls.front(), "Enable 0");
  EXPECT_EQ(calls.back(), "Enable 1");
}

INSTANTIATE_TEST_SUITE_P(Changes, SecondRequest,
                         ::testing::Values(SettingsCase{"FrameRateOnly", 1280, 720, 30, 2, 0},
                                           SettingsCase{"QualityOnly", 1280, 720, 25, 3, 0},
                                           SettingsCase{"NewCanvas", 1920, 1080, 25, 2, 1}),
                         [](const ::testing::TestParamInfo<SettingsCase>& p) { return std::string(p.param.name); });

TEST_F(OutputTest, ALargerPictureInASmallRectangleResetsTheInputOnce) {
  context.SetInput(101, 3);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), 0);
  RawFrame frame(1280, 720);
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size())));
  EXPECT_EQ(mixer().CallsStarting("ResetInput"),
            std::vector<std::string>{"ResetInput 101 under -2 kind 1 crop 1 rect 0 0 640 360"});
  EXPECT_EQ(mixer().Writes(), 5u);
}

TEST_F(OutputTest, TheSevenHundredFiftiethFrameLogsItsRate) {
  testsupport::TextLogRecorder log;
  kelpdesk::SetAssistantLog(&log);
  context.SetInput(101, 3);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 64, 64}})), 0);
  RawFrame frame(64, 64);
  const std::string rate = "Output::OnMediaDataForVideo, Frames[750]";
  for (int i = 0; i < 749; ++i) context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
  EXPECT_EQ(log.CountContaining(rate), 0u);
  context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
  EXPECT_EQ(log.CountContaining(rate), 1u);
  // The count starts again.
  for (int i = 0; i < 749; ++i) context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
  EXPECT_EQ(log.CountContaining(rate), 1u);
  kelpdesk::ClearAssistantLog();
}

TEST_F(OutputTest, RemovedAndUnlistedInputsLeaveTheMixerAndTheirBooking) {
  for (uint32_t handle : {101u, 102u}) context.SetInput(handle, 3);
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25),
                    Layout(1280, 720, {{101, 1, 0, 0, 640, 360}, {102, 2, 640, 0, 640, 360}})),
            0);
  mixer().ClearCalls();
  ASSERT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), 0);
  EXPECT_EQ(mixer().CallsStarting("RemoveInput"), std::vector<std::string>{"RemoveInput 102"});
  EXPECT_FALSE(context.Booked(102));
  output().RemoveMediaInput(3, 101);
  EXPECT_EQ(mixer().CallsStarting("RemoveInput"), (std::vector<std::string>{"RemoveInput 102", "RemoveInput 101"}));
  EXPECT_TRUE(output().VideoInputs().empty());
  RawFrame frame(64, 64);
  mixer().ClearCalls();
  context.Feed(101, frame.desc, frame.planes.data(), uint32_t(frame.planes.size()));
  EXPECT_EQ(mixer().Writes(), 0u);
}

TEST_F(OutputTest, FailedBookingsFailTheRequest) {
  context.SetInput(kAudioInput, 1, 7);
  EXPECT_EQ(Request(Audio(1, {kAudioInput}), MixerParam(1280, 720, 25), Layout(1280, 720, {})), 7);
  context.SetInput(101, 3, 9);
  mixer().ClearCalls();
  EXPECT_EQ(Request(Audio(0, {}), MixerParam(1280, 720, 25), Layout(1280, 720, {{101, 1, 0, 0, 640, 360}})), E_FAIL);
  // The mixer stays held.
  EXPECT_EQ(mixer().Calls().back(), "Enable 0");
  EXPECT_TRUE(output().VideoInputs().empty());
}

TEST(OutputBitRate, DoublesWithEveryTriplingOfThePixels) {
  struct Case {
    uint32_t width, height, level, expected;
  };
  for (const Case& c : {Case{320, 240, 2, 250000}, Case{640, 360, 2, 500000}, Case{640, 360, 1, 250000},
                        Case{640, 360, 3, 750000}, Case{640, 360, 0, 0}, Case{640, 360, 4, 0},
                        Case{1920, 1080, 2, 2000000}}) {
    EXPECT_EQ(Output::GetBitRate(c.width, c.height, 25, c.level), c.expected)
        << c.width << "x" << c.height << " level " << c.level;
  }
}

TEST(OutputInit, NeedsAFactoryAndAMixerToLayOut) {
  Output output;
  testsupport::OutputTestContext context;
  EXPECT_EQ(output.Init(&context, nullptr, nullptr, Pcm(16000, 1)), E_FAIL);
  RecordingFactory factory(MixerFramework());
  factory.RefuseMixer(true);
  Output refused;
  ASSERT_EQ(refused.Init(&context, nullptr, &factory, Pcm(16000, 1)), 0);
  const MixerOutputParam mixerParam = MixerParam(1280, 720, 25);
  const auto audio = Audio(0, {});
  const auto video = Layout(1280, 720, {});
  EXPECT_EQ(refused.SetOutputParam(&audio, &mixerParam, &video), E_FAIL);
}

}  // namespace
}  // namespace outputtest
