#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "platform/audio/AudioBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SoundLevels, RequestedVolumesAreClampedAndLowOnesMute) {
  struct Case {
    float requested;
    float volume;
    bool mute;
  } cases[] = {
      {0.40f, 0.40f, false}, {1.0f, 1.0f, false},  {1.7f, 1.0f, false}, {0.005f, 0.005f, false},
      {0.004f, 0.0f, true},  {-0.3f, 0.0f, true},  {kNaN, 0.0f, true},
      {std::numeric_limits<float>::infinity(), 1.0f, false},
  };
  for (const Case& c : cases) {
    const NSSoundVolume::Level level = NSSoundVolume::levelFor(c.requested);
    EXPECT_EQ(level.mute, c.mute) << c.requested;
    EXPECT_FLOAT_EQ(level.volume, c.volume) << c.requested;
  }
}

TEST(SoundLevels, NoDeviceReadsAsUnknown) {
  platform::audio::SetAudioBackend(nullptr);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), -1);
  EXPECT_EQ(NSSoundVolume::systemVolume(), 0.0f);
  EXPECT_EQ(NSSoundVolume::systemMicphone(), 0.0f);
}

class SoundHelpers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_pulse.Running()) << m_pulse.Log(); }
  void TearDown() override { NSSoundVolume::stopVolumeListeners(); }

  // Half volume, unmuted, as pactl sets it.
  static void Reset(const std::string& kind) {
    const std::string device = testsupport::PulseSoundServer::Device(kind);
    ASSERT_EQ(testsupport::Shell("pactl set-" + kind + "-volume " + device + " 50% && pactl set-" + kind + "-mute " +
                                 device + " 0"),
              0);
  }

  testsupport::PulseSoundServer m_pulse;
};

TEST_F(SoundHelpers, OutputVolumeIsWhatTheServerReads) {
  NSSoundVolume::setSystemVolume(0.40f);
  EXPECT_NEAR(m_pulse.Percent("sink"), 40, 1);
  EXPECT_NEAR(NSSoundVolume::systemVolume(), 0.40f, 0.01f);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), 0);
}

// What each setter leaves on the device, for each side.
TEST_F(SoundHelpers, SettersClampAndMuteOnTheDevice) {
  struct Case {
    float requested;
    int percent;  // -1: not checked (muted)
    bool muted;
  } cases[] = {{0.004f, -1, true}, {kNaN, -1, true}, {-1.0f, -1, true}, {1.7f, 100, false}, {0.75f, 75, false}};
  for (const char* kind : {"sink", "source"}) {
    const bool output = std::string(kind) == "sink";
    for (const Case& c : cases) {
      Reset(kind);
      if (output) {
        NSSoundVolume::setSystemVolume(c.requested);
      } else {
        NSSoundVolume::setSystemMicphone(c.requested);
      }
      EXPECT_EQ(m_pulse.Muted(kind), c.muted) << kind << " " << c.requested;
      EXPECT_EQ(output ? NSSoundVolume::isDefautVolumeMute() : NSSoundVolume::isDefautMicphoneMute(), c.muted ? 1 : 0)
          << kind << " " << c.requested;
      if (c.percent >= 0) {
        EXPECT_NEAR(m_pulse.Percent(kind), c.percent, 1) << kind << " " << c.requested;
      }
    }
  }
}

TEST_F(SoundHelpers, MuteIsAppliedAndRead) {
  Reset("source");
  NSSoundVolume::applyMuteForMicphone(true);
  EXPECT_TRUE(m_pulse.Muted("source"));
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), 1);
  NSSoundVolume::applyMuteForMicphone(false);
  EXPECT_FALSE(m_pulse.Muted("source"));
  Reset("sink");
  NSSoundVolume::applyMuteForVolume(true);
  EXPECT_TRUE(m_pulse.Muted("sink"));
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), 1);
}

// Notifications of one name: the thread each came on and the level read there.
struct Observed {
  std::thread::id thread;
  float level = -1;
  int count = 0;
};

Id Observe(const std::string& name, Observed* seen, float (*read)()) {
  return NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                  [seen, read](const NSNotification&) {
                                                                    seen->thread = std::this_thread::get_id();
                                                                    seen->level = read();
                                                                    ++seen->count;
                                                                  });
}

TEST_F(SoundHelpers, VolumeChangesArePostedOnTheMainThread) {
  Reset("source");
  Reset("sink");
  Observed input, output;
  Id inputToken = Observe(NSSoundVolume::kAudioInputVolumeChange, &input, &NSSoundVolume::systemMicphone);
  Id outputToken = Observe(NSSoundVolume::kAudioOutputVolumeChange, &output, &NSSoundVolume::systemVolume);
  NSSoundVolume::startVolumeListeners();
  ASSERT_EQ(testsupport::Shell("pactl set-source-volume corvamic 57%"), 0);
  auto& loop = platform::ProcessMainLoop();
  ASSERT_TRUE(loop.PumpUntil([&] { return input.count > 0; }, 15000));
  EXPECT_EQ(input.thread, std::this_thread::get_id());
  EXPECT_NEAR(input.level, 0.57f, 0.01f);

  ASSERT_EQ(testsupport::Shell("pactl set-sink-mute corva 1"), 0);
  ASSERT_TRUE(loop.PumpUntil([&] { return output.count > 0; }, 15000));
  EXPECT_EQ(output.thread, std::this_thread::get_id());

  NSSoundVolume::stopVolumeListeners();
  NSNotificationCenter::defaultCenter().removeObserver(inputToken.get());
  NSNotificationCenter::defaultCenter().removeObserver(outputToken.get());
}

}  // namespace
