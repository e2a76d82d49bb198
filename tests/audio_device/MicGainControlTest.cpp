// The microphone gain control on the virtual backend's input volume: clipping counts and
// decreases, raises on boosted speech, the starting volume by device name, the stop of
// raising after three clip-driven decreases, and that nothing is touched while the
// control is off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "media_processor/audio_device/AecWrappers.h"
#include "media_processor/audio_device/AudioVolumeControl.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/TempDir.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;
using platform::audio::VirtualBackend;

// Gives each test an enabled control, its own virtual backend and a real echo canceller. The tests
// also write the control's counters and holds directly, to reach a state without feeding the
// frames that lead to it.
class MicGainControl : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    AudioVolumeControl_Init(&m_control);
    AudioVolumeControl_SetEnabled(&m_control, true);
    m_aec = AecCreate((m_dir.path() + "/").c_str());
    ASSERT_NE(m_aec, nullptr);
  }
  void TearDown() override {
    AecDestroy(&m_aec);
    AudioVolumeControl_Free(&m_control);
    platform::audio::SetAudioBackend(nullptr);
  }
  // The backend takes the volume as a fraction while the control reports percent, so a microphone
  // added at 0.72 reads back as 72.
  uint32_t AddMic(const std::string& name, float volume) {
    const uint32_t id = m_backend->AddDevice({"uid:" + name, name, platform::audio::Transport::Other, 1, 0});
    m_backend->DefineControl(id, Direction::Input, Control::Volume, 0, true, volume);
    return id;
  }
  int Volume(uint32_t id) { return AudioVolumeControl_GetVolume(&m_control, id, true); }
  // Counts writes to the volume control, so a write that stores the value already there is noticed
  // too.
  int Writes(uint32_t id) { return m_backend->ControlWrites(id, Direction::Input, Control::Volume, 0); }

  testsupport::TempDir m_dir;
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  AudioVolumeControl m_control{};
  CAEC* m_aec = nullptr;
};

// Builds a frame of 960 samples at 1000, with the clipped ones spread seven apart and alternating
// between -20000 and 20000, so both signs have to be counted. At most 138 fit: the last then lies
// at index 137 * 7 = 959.
std::vector<int16_t> FrameWithClips(int clipped) {
  std::vector<int16_t> frame(960, 1000);
  for (int i = 0; i < clipped; ++i) frame[i * 7] = (i % 2 != 0) ? 20000 : -20000;
  return frame;
}

TEST_F(MicGainControl, ClippedSamplesAccumulateAcrossFrames) {
  const struct {
    std::vector<int> clipsPerFrame;
    // The answer turns true above 10 clipped samples: 10 and then 1 make 11 and pass, while 5 and
    // 5 make 10 and don't.
    bool lastResult;
  } cases[] = {{{11}, true}, {{10}, false}, {{10, 1}, true}, {{5, 5}, false}, {{0, 0, 11}, true}};
  for (const auto& c : cases) {
    m_control.clipCount = 0;
    bool result = false;
    for (int clips : c.clipsPerFrame) result = AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(clips).data(), 960);
    EXPECT_EQ(result, c.lastResult) << c.clipsPerFrame.size();
  }
}

// Clipped samples count over the last 50 frames only: clicks a second or more apart never
// add up, and a burst answered by a decrease is forgotten, also while the control is off.
TEST_F(MicGainControl, ClipsCountOverTheLastSecondAndAreClearedEitherWay) {
  const struct {
    std::vector<std::pair<int, int>> clipsAfterFrames;  // (quiet frames before, clips)
    bool lastResult;
  } cases[] = {
      {{{0, 6}, {48, 6}}, true},    // within the window
      {{{0, 6}, {49, 6}}, false},   // the first has left it
      {{{0, 6}, {200, 6}}, false},  // long apart
      {{{0, 11}, {60, 0}}, false},  // a burst slides out
  };
  for (const auto& c : cases) {
    AudioVolumeControl_ClearClips(&m_control);
    // A running hold would keep the frames of this case from being counted.
    m_control.decreaseHold = 0;
    bool result = false;
    for (const auto& [quiet, clips] : c.clipsAfterFrames) {
      for (int i = 0; i < quiet; ++i) AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(0).data(), 960);
      // The clipped frame is itself part of the window: the first one, 48 quiet frames and this
      // one make exactly 50, so 6 + 6 = 12 clips count. One more quiet frame pushes the first 6
      // out.
      result = AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(clips).data(), 960);
    }
    EXPECT_EQ(result, c.lastResult) << c.clipsAfterFrames.size() << " " << c.clipsAfterFrames.back().first;
  }
  for (bool on : {false, true}) {
    const uint32_t mic = AddMic(std::string("cleared") + (on ? "on" : "off"), 0.25f);  // too low to turn down
    AudioVolumeControl_SetEnabled(&m_control, on);
    AudioVolumeControl_ClearClips(&m_control);
    m_control.decreaseHold = 0;
    ASSERT_TRUE(AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(12).data(), 960));
    // At 25 the volume is under the floor for clip-driven decreases, so the result is 0 with the
    // control on as well as off, yet the clips must be cleared in both cases.
    EXPECT_EQ(AudioVolumeControl_DecreaseMicGain(&m_control, mic, m_aec, true), 0) << on;
    EXPECT_EQ(m_control.clipCount, 0) << on;
    // A quiet frame is judged next to show that the window's history went too; zeroing the total
    // alone could let the old 12 clips come back.
    EXPECT_FALSE(AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(0).data(), 960)) << on;
  }
}

TEST_F(MicGainControl, DecreaseStepsFollowClipCountAndVolume) {
  // The step is 5 points, multiplied by the clip count only when the volume is above 50: 25 clips
  // take 72 down by 10, while 60 clips take 40 down by just 5. The result is 1 when the volume was
  // lowered and 0 when it was left alone.
  const struct {
    int start, clipCount, expected, result;
  } cases[] = {
      {72, 25, 62, 1},  // two steps of 5 above 20 clips
      {72, 60, 57, 1},  // three above 50
      {72, 15, 67, 1},
      {40, 60, 35, 1},  // one step at 50 or below
      {30, 25, 30, 0},  // clipping never pulls below 31
      {72, 9, 72, 0},   // too few clips
  };
  for (const auto& c : cases) {
    // Every case gets its own microphone, so no case starts from a volume that an earlier one
    // changed.
    const uint32_t mic = AddMic("mic" + std::to_string(c.start) + "_" + std::to_string(c.clipCount), c.start / 100.0f);
    m_control.clipCount = c.clipCount;
    m_control.decreaseHold = 0;
    EXPECT_EQ(AudioVolumeControl_DecreaseMicGain(&m_control, mic, m_aec, true), c.result) << c.start << "/" << c.clipCount;
    EXPECT_EQ(Volume(mic), c.expected) << c.start << "/" << c.clipCount;
  }
}

// One decrease starts two holds: clipping is not counted for the next 50 frames, and raising is
// blocked for longer.
TEST_F(MicGainControl, DecreaseHoldsOffCountingAndRaising) {
  const uint32_t mic = AddMic("held", 0.72f);
  m_control.clipCount = 25;
  ASSERT_EQ(AudioVolumeControl_DecreaseMicGain(&m_control, mic, m_aec, true), 1);
  EXPECT_EQ(m_control.clipCount, 0);
  for (int frame = 0; frame < 50; ++frame)
    EXPECT_FALSE(AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(40).data(), 960));
  EXPECT_EQ(m_control.clipCount, 0);
  // This is the 51st frame after the decrease. The hold is over, and its 40 clips are enough by
  // themselves.
  EXPECT_TRUE(AudioVolumeControl_DetectClipping(&m_control, FrameWithClips(40).data(), 960));
  // The result is 1 although the volume stays at 62, so 1 from this call does not mean that a
  // raise took place.
  EXPECT_EQ(AudioVolumeControl_IncreaseMicGain(&m_control, mic, m_aec, true, 1000.0f), 1);
  EXPECT_EQ(Volume(mic), 62) << "no raise within 5 s of a decrease";
}

TEST_F(MicGainControl, RaiseStepsFollowVolume) {
  const struct {
    int start, expected;
  } cases[] = {{45, 65}, {60, 70}, {80, 85}, {95, 97}, {99, 100}, {100, 100}};
  // The step shrinks as the volume grows: 20 points at 45, 10 at 60, 5 at 80 and 2 at 95. At 99
  // the step of 2 is cut off at 100.
  for (const auto& c : cases) {
    const uint32_t mic = AddMic("raise" + std::to_string(c.start), c.start / 100.0f);
    // A hold left by the previous case would block this raise.
    m_control.increaseHold = 0;
    EXPECT_EQ(AudioVolumeControl_IncreaseMicGain(&m_control, mic, m_aec, true, 1000.0f), 1);
    EXPECT_EQ(Volume(mic), c.expected) << c.start;
  }
}

TEST_F(MicGainControl, RaiseNeedsSpeechLevelAndNoHold) {
  const struct {
    bool speech;
    float level;
    // Each case breaks one condition and meets the other two: no speech, a level of 500 where 1000
    // is enough, or a hold still running.
    int hold;
  } cases[] = {{false, 1000.0f, 0}, {true, 500.0f, 0}, {true, 1000.0f, 1}};
  for (const auto& c : cases) {
    const uint32_t mic = AddMic("quiet" + std::to_string(c.level) + std::to_string(c.hold), 0.45f);
    m_control.increaseHold = c.hold;
    AudioVolumeControl_IncreaseMicGain(&m_control, mic, m_aec, c.speech, c.level);
    EXPECT_EQ(Volume(mic), 45);
  }
}

TEST_F(MicGainControl, ThreeClipDecreasesStopRaisingForGood) {
  const uint32_t mic = AddMic("clipper", 0.90f);
  for (int i = 0; i < 3; ++i) {
    m_control.clipCount = 25;
    // Each decrease leaves a hold and clears the clip count, so both are set again to make the
    // three follow directly: 90, 80, 70, 60.
    m_control.decreaseHold = 0;
    ASSERT_EQ(AudioVolumeControl_DecreaseMicGain(&m_control, mic, m_aec, true), 1);
  }
  const int after = Volume(mic);
  EXPECT_EQ(after, 60);
  // With the hold cleared and a level far above what a raise needs, only the count of clip-driven
  // decreases can keep the volume at 60.
  m_control.increaseHold = 0;
  AudioVolumeControl_IncreaseMicGain(&m_control, mic, m_aec, true, 5000.0f);
  EXPECT_EQ(Volume(mic), after);
}

TEST_F(MicGainControl, StartingVolumeByDeviceName) {
  const struct {
    const char* name;
    // The name match is case-sensitive, as the lower-case lifecam gets the ordinary 60, and BLUE
    // without Yeti is not enough for 80.
    int expected;
  } cases[] = {{"Microsoft LifeCam HD-3000", 80},
               {"BLUE Yeti USB Microphone", 80},
               {"Built-in Microphone", 60},
               {"USB Audio Device", 60},
               {"microsoft lifecam", 60},
               {"BLUE Snowball", 60}};
  for (const auto& c : cases) {
    // The start of 30 differs from both expected volumes, so a control that did nothing would fail
    // every case.
    const uint32_t mic = AddMic(c.name, 0.30f);
    AudioVolumeControl_SetInitialMicGain(&m_control, mic);
    EXPECT_EQ(Volume(mic), c.expected) << c.name;
  }
}

TEST_F(MicGainControl, VolumeIsNeverTouchedWhileOff) {
  AudioVolumeControl_SetEnabled(&m_control, false);
  const uint32_t mic = AddMic("Microsoft LifeCam", 0.72f);
  AudioVolumeControl_SetInitialMicGain(&m_control, mic);
  // With the control on, 60 clips would take this microphone from 72 to 57.
  m_control.clipCount = 60;
  AudioVolumeControl_DecreaseMicGain(&m_control, mic, m_aec, true);
  m_control.increaseHold = 0;
  AudioVolumeControl_IncreaseMicGain(&m_control, mic, m_aec, true, 5000.0f);
  EXPECT_EQ(Writes(mic), 0);
  EXPECT_EQ(Volume(mic), 72);
}

TEST_F(MicGainControl, WithoutEchoCancellerNothingIsDone) {
  const uint32_t mic = AddMic("noaec", 0.72f);
  // The clip count and, below, the level would both justify a change, so the -1 comes from the
  // absent echo canceller alone.
  m_control.clipCount = 60;
  EXPECT_EQ(AudioVolumeControl_DecreaseMicGain(&m_control, mic, nullptr, true), -1);
  EXPECT_EQ(AudioVolumeControl_IncreaseMicGain(&m_control, mic, nullptr, true, 5000.0f), -1);
  EXPECT_EQ(Writes(mic), 0);
}

}  // namespace
