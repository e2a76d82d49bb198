/*
 * Checks NSSoundVolume at three depths: the plain rule from a requested level to volume and mute,
 * the operations on a virtual sound system with their exact log lines, and the effect on a
 * PulseAudio server as pactl and the server helper see it. The backend, the log callback and the
 * volume watcher are shared by the process, so the fixtures undo what their tests set. Change
 * notices arrive only while a test pumps the main loop, and every observer is removed before the
 * locals it writes to go out of scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/main_loop.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/TempDir.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;

// NaN compares false with every number, so a clamp made of plain less and greater tests would let
// it through; hence its own rows below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The mute limit includes 0.005 itself: 0.005f gives volume 0 with mute, while 0.0051f stays as it
// is, unmuted. Too large a request, infinity included, becomes 1, but NaN mutes, so a meaningless
// request never ends up loud.
TEST(SoundLevels, RequestedVolumesAreClampedAndLowOnesMute) {
  struct Case {
    float requested;
    float volume;
    bool mute;
  } cases[] = {
      {0.40f, 0.40f, false}, {1.0f, 1.0f, false},  {1.7f, 1.0f, false}, {0.005f, 0.0f, true},
      {0.0051f, 0.0051f, false}, {0.004f, 0.0f, true},  {-0.3f, 0.0f, true},  {kNaN, 0.0f, true},
      {std::numeric_limits<float>::infinity(), 1.0f, false},
  };
  for (const Case& c : cases) {
    const NSSoundVolume::Level level = NSSoundVolume::levelFor(c.requested);
    EXPECT_EQ(level.mute, c.mute) << c.requested;
    EXPECT_FLOAT_EQ(level.volume, c.volume) << c.requested;
  }
}

// Mute has a third answer, -1, for a state that could not be read. A level has none, so 0 stands
// both for silence and for no device.
TEST(SoundLevels, NoDeviceReadsAsUnknown) {
  platform::audio::SetAudioBackend(nullptr);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), -1);
  EXPECT_EQ(NSSoundVolume::systemVolume(), 0.0f);
  EXPECT_EQ(NSSoundVolume::systemMicphone(), 0.0f);
}

// The operations on the virtual sound system, its controls defined by the test: what each
// leaves on the device and the exact lines it logs.
class SystemSound : public ::testing::Test {
 protected:
  // The card is added without controls and without being a default; a test gets either only
  // through Define or through its own calls, which lets some tests leave one out.
  void SetUp() override {
    SetUiLogCallback([this](const std::string& line) { logged.push_back(line); });
    platform::audio::VirtualDeviceSpec spec;
    spec.uniqueId = "card";
    spec.name = "Card";
    spec.inputChannels = 1;
    spec.outputChannels = 2;
    card = sound->AddDevice(spec);
    platform::audio::SetAudioBackend(sound);
  }
  void TearDown() override {
    // The callback captures the fixture, so it must not outlive it, and the next test must not
    // find this one's backend.
    platform::audio::SetAudioBackend(nullptr);
    SetUiLogCallback(nullptr);
  }
  // The card as both defaults, each side with a level and (when given) a mute control.
  void Define(float level, std::optional<bool> muteSettable = true, float mute = 0) {
    // The level control is always settable here. Passing nullopt leaves the mute control out
    // altogether, which is a different case from one that exists but refuses writes (false). Tests
    // call this again to start a new case on the same card.
    for (Direction direction : {Direction::Input, Direction::Output}) {
      sound->SetDefault(direction, card);
      sound->DefineControl(card, direction, Control::Volume, 0, true, level);
      if (muteSettable) sound->DefineControl(card, direction, Control::Mute, 0, *muteSettable, mute);
    }
  }
  float Level(Direction direction) { return sound->ControlValue(card, direction, Control::Volume, 0); }
  float Mute(Direction direction) { return sound->ControlValue(card, direction, Control::Mute, 0); }
  // A write count can tell a control left alone from one written with the value it already had.
  int Writes(Direction direction, Control control) { return sound->ControlWrites(card, direction, control, 0); }
  // Taking the lines also empties the list, so each check covers only what was logged since the
  // one before.
  std::vector<std::string> Logged() { return std::exchange(logged, {}); }
  std::string Hex() {
    char text[16];
    // Formats the id as the log lines do, so 42 becomes 0x2a. The longest text is 0x with eight
    // digits and the ending zero, 11 characters, well within the buffer.
    std::snprintf(text, sizeof text, "0x%x", card);
    return text;
  }

  std::shared_ptr<platform::audio::VirtualBackend> sound = std::make_shared<platform::audio::VirtualBackend>();
  uint32_t card = 0;
  std::vector<std::string> logged;
};

using Lines = std::vector<std::string>;

TEST_F(SystemSound, WithoutADefaultOutputNothingChangesAndEachStepSaysSo) {
  // The card has working controls but is nobody's default, so what fails below is the search for a
  // device and not the access to it.
  sound->DefineControl(card, Direction::Output, Control::Volume, 0, true, 0.5f);
  sound->DefineControl(card, Direction::Output, Control::Mute, 0, true, 0);
  EXPECT_EQ(NSSoundVolume::GetDefaultOutputAudioDeviceID(), 0u);
  EXPECT_EQ(Logged(), Lines{"Unable to get output audio device"});
  EXPECT_EQ(NSSoundVolume::systemVolume(), 0.0f);
  EXPECT_EQ(Logged(), Lines{"Unable to get output audio device"});
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1);
  EXPECT_EQ(Logged(), (Lines{"Unable to get output audio device", "Volume Device unknown"}));
  NSSoundVolume::setSystemVolume(0.3f);
  EXPECT_EQ(Logged(), (Lines{"Unable to get output audio device", "Volume Device unknown"}));
  NSSoundVolume::applyMuteForVolume(true);
  EXPECT_EQ(Logged(), (Lines{"Unable to get output audio device", "Volume Device unknown"}));
  // The microphone side has its own wording, so the two sides' lines cannot be swapped unnoticed.
  NSSoundVolume::setSystemMicphone(0.3f);
  EXPECT_EQ(Logged(), (Lines{"Unable to get output audio input device", "Micphone Device unknown"}));
  // Neither count can be negative, so a sum of 0 means that neither control was written.
  EXPECT_EQ(Writes(Direction::Output, Control::Volume) + Writes(Direction::Output, Control::Mute), 0);
  EXPECT_EQ(Level(Direction::Output), 0.5f);

  platform::audio::SetAudioBackend(nullptr);
  // With no backend at all these two functions also answer 0, each with a text different from the
  // one GetDefaultOutputAudioDeviceID logs.
  EXPECT_EQ(NSSoundVolume::defaultInputDevice(), 0u);
  EXPECT_EQ(Logged(), Lines{"Unable to get default audio input device"});
  EXPECT_EQ(NSSoundVolume::defaultOutputDevice(), 0u);
  EXPECT_EQ(Logged(), Lines{"Unable to get default Output audio device"});
}

TEST_F(SystemSound, ALevelReadsRaisedByAHalfPercentAndCappedAtOne) {
  struct Case {
    float level;
    float read;
  } cases[] = {{0.5f, 0.505f}, {1.0f, 1.005f}, {1.2f, 1.0f}, {0.0f, 0.005f}, {-0.1f, 0.0f}, {0.57f, 0.575f}};
  for (const Case& c : cases) {
    Define(c.level);
    EXPECT_EQ(NSSoundVolume::systemVolume(), float(double(c.read))) << c.level;
    EXPECT_EQ(NSSoundVolume::systemMicphone(), float(double(c.read))) << c.level;
  }
  // A caller truncating the percent shows the level's own, not the one below it.
  Define(0.57f);
  // 0.57 reads as 0.575, which is about 57.5 percent and truncates to 57. The added half percent
  // leaves room for a level the device stores slightly below its percent.
  EXPECT_EQ(int(NSSoundVolume::systemVolume() * 100.0f), 57);
  EXPECT_EQ(NSSoundVolume::GetDefaultOutputAudioDeviceID(), card);
  EXPECT_EQ(Logged(), Lines{});
}

TEST_F(SystemSound, ALevelWithoutAControlOrUnreadableReadsZeroAndIsLogged) {
  // The card is the default on both sides but has no controls, so the device is found and the read
  // itself fails; the lines now carry its id.
  sound->SetDefault(Direction::Output, card);
  sound->SetDefault(Direction::Input, card);
  EXPECT_EQ(NSSoundVolume::systemVolume(), 0.0f);
  EXPECT_EQ(NSSoundVolume::systemMicphone(), 0.0f);
  EXPECT_EQ(Logged(), (Lines{"No volume control for Volume device " + Hex(),
                             "No input control for Micphone device " + Hex()}));
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), -1);
  EXPECT_EQ(Logged(), (Lines{"Error while getting Volume mute status", "Error while getting micphone mute status"}));
}

// A backend that answers NaN (or a mute outside 0..1) has not read the device: the
// callers truncate these values to slider percents, which NaN has none of.
TEST_F(SystemSound, ALevelOrMuteReadAsNaNIsAFailedRead) {
  Define(kNaN, true, kNaN);
  EXPECT_EQ(NSSoundVolume::systemVolume(), 0.0f);
  EXPECT_EQ(NSSoundVolume::systemMicphone(), 0.0f);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), -1);
  EXPECT_EQ(Logged(), (Lines{"Unable to read volume for Volume device " + Hex(),
                             "Unable to read input for Micphone device " + Hex(),
                             "Error while getting Volume mute status", "Error while getting micphone mute status"}));
  // These values must be refused before any conversion to int, since converting 1e12 or infinity
  // to an int is undefined in C++.
  for (float mute : {-1.0f, 1e12f, std::numeric_limits<float>::infinity()}) {
    Define(0.5f, true, mute);
    EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), -1) << mute;
    EXPECT_EQ(Logged(), Lines{"Error while getting Volume mute status"}) << mute;
  }
}

// What setSystemVolume: leaves for each requested level, and what it logs.
TEST_F(SystemSound, SettingTheSpeakerClampsMutesBelowAHalfPercentAndUnmutesAbove) {
  const float nearest = 0.005f;  // the float nearest 0.005 lies just below it
  // Guards the premise of the nearest row: as a double the value is below 0.005, so it belongs to
  // the muting side even under a strict comparison.
  ASSERT_LT(double(nearest), 0.005);
  // A muting request leaves the old level of 0.5 on the device, even where the line says reset to
  // 0.00, so unmuting later brings back the former loudness. Numbers in the lines are padded to
  // five characters: 1.50 gets one space in front, nan gets two and -0.20 none. A low request
  // within 0..1 mutes without a line.
  struct Case {
    float requested;
    float level;  // the device's level after
    float mute;   // the device's mute after (it starts at 1 when the case unmutes, else 0)
    Lines lines;
  } cases[] = {
      {1.5f, 1.0f, 0, {"Tentative volume ( 1.50) was out of range; reset to  1.00"}},
      {-0.2f, 0.5f, 1, {"Tentative volume (-0.20) was out of range; reset to  0.00"}},
      {kNaN, 0.5f, 1, {"Tentative volume (  nan) was out of range; reset to  0.00"}},
      {0.004f, 0.5f, 1, {}},
      {nearest, 0.5f, 1, {}},
      {0.0f, 0.5f, 1, {}},
      {0.01f, 0.01f, 0, {}},
      {0.4f, 0.4f, 0, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from the opposite mute state, so the expected one can only come from a
    // write by the setter.
    const bool unmutes = c.mute == 0;
    Define(0.5f, true, unmutes ? 1.0f : 0.0f);
    NSSoundVolume::setSystemVolume(c.requested);
    EXPECT_EQ(Level(Direction::Output), c.level) << c.requested;
    EXPECT_EQ(Mute(Direction::Output), c.mute) << c.requested;
    EXPECT_EQ(Logged(), c.lines) << c.requested;
    EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), int(c.mute)) << c.requested;
  }
  // The microphone side logs its own out-of-range text.
  Define(0.5f);
  NSSoundVolume::setSystemMicphone(2.0f);
  EXPECT_EQ(Level(Direction::Input), 1.0f);
  EXPECT_EQ(Logged(), Lines{"Tentative Input ( 2.00) was out of range; reset to  1.00"});
}

TEST_F(SystemSound, ADeviceWithoutAMuteControlTakesALevelButNotAMute) {
  Define(0.5f, std::nullopt);
  // The level is written although the line reports a failure: what could not be done is the unmute
  // that goes with a level above the limit.
  NSSoundVolume::setSystemVolume(0.3f);
  EXPECT_EQ(Level(Direction::Output), 0.3f);
  EXPECT_EQ(Logged(), Lines{"Unable to set volume for device " + Hex()});
  // A request of 0 is carried out as a mute, and with no control for it the level stays at 0.5 and
  // is not lowered to 0.
  NSSoundVolume::setSystemMicphone(0.0f);
  EXPECT_EQ(Level(Direction::Input), 0.5f);
  EXPECT_EQ(Logged(), Lines{"The Micphone device " + Hex() + " does not have a volume to set"});
  NSSoundVolume::setSystemMicphone(0.6f);
  EXPECT_EQ(Level(Direction::Input), 0.6f);
  EXPECT_EQ(Logged(), Lines{"Unable to set Micphone for device " + Hex()});
  // Without a mute property, a mute is neither applied nor logged.
  NSSoundVolume::applyMuteForVolume(true);
  EXPECT_EQ(Logged(), Lines{});
}

TEST_F(SystemSound, AMuteThatCannotBeSetChangesNothing) {
  Define(0.5f, false);
  // Silence is asked for through the mute control, so its refusal gives two lines, one from the
  // mute and one from the setter, and the level is not lowered instead.
  NSSoundVolume::setSystemVolume(0.0f);
  EXPECT_EQ(Logged(), (Lines{"Should mute Volume device " + Hex() + " but did not success",
                             "The volume of device " + Hex() + " cannot be set"}));
  NSSoundVolume::setSystemMicphone(0.001f);
  EXPECT_EQ(Logged(), (Lines{"Should mute Micphone device " + Hex() + " but did not success",
                             "The Micphone of device " + Hex() + " cannot be set"}));
  // Called directly, the mute functions stay silent about a control that cannot be set; only the
  // setters log it.
  NSSoundVolume::applyMuteForMicphone(true);
  NSSoundVolume::applyMuteForVolume(false);
  EXPECT_EQ(Logged(), Lines{});
  for (Direction direction : {Direction::Input, Direction::Output}) {
    EXPECT_EQ(Writes(direction, Control::Mute), 0);
    EXPECT_EQ(Writes(direction, Control::Volume), 0);
    EXPECT_EQ(Level(direction), 0.5f);
  }
  // A level still goes through; its unmute write fails and is logged.
  NSSoundVolume::setSystemVolume(0.7f);
  // The level's write does not depend on the unmute, so 0.7 is on the device even though the line
  // below is logged.
  EXPECT_EQ(Level(Direction::Output), 0.7f);
  EXPECT_EQ(Logged(), Lines{"Unable to set volume for device " + Hex()});
}

TEST_F(SystemSound, ALevelThatCannotBeSetIsLoggedAndKept) {
  sound->SetDefault(Direction::Output, card);
  // Here the level control is the one that refuses writes, the reverse of the test before, and the
  // mute control would accept them.
  sound->DefineControl(card, Direction::Output, Control::Volume, 0, false, 0.5f);
  sound->DefineControl(card, Direction::Output, Control::Mute, 0, true, 0);
  NSSoundVolume::setSystemVolume(0.8f);
  EXPECT_EQ(Level(Direction::Output), 0.5f);
  EXPECT_EQ(Logged(), Lines{"The volume of device " + Hex() + " cannot be set"});
}

TEST_F(SystemSound, MuteIsAppliedAndReadOnBothSides) {
  Define(0.5f);
  NSSoundVolume::applyMuteForVolume(true);
  NSSoundVolume::applyMuteForMicphone(true);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), 1);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), 1);
  NSSoundVolume::applyMuteForMicphone(false);
  EXPECT_EQ(NSSoundVolume::isDefautMicphoneMute(), 0);
  // Muting and unmuting leave the level as it was.
  EXPECT_EQ(Level(Direction::Input), 0.5f);
  EXPECT_EQ(Logged(), Lines{});
}

// Two users of the watcher at once (the meeting window's status bar and a tool): the
// first stop leaves it running for the other, the last one stops it.
TEST_F(SystemSound, TheWatcherRunsFromTheFirstStartToTheLastStop) {
  Define(0.5f);
  int notices = 0;
  // The callback counts in a local variable, so the token has to be removed before this test
  // returns.
  Id token = NSNotificationCenter::defaultCenter().addObserverForName(
      NSSoundVolume::kAudioOutputVolumeChange, nullptr, nullptr, [&](const NSNotification&) { ++notices; });
  auto& loop = platform::ProcessMainLoop();
  ASSERT_TRUE(NSSoundVolume::startVolumeListeners());
  // Starts are counted: after two of them the first stop must leave the watcher running, which the
  // change to 0.3 then proves by its notice.
  ASSERT_TRUE(NSSoundVolume::startVolumeListeners());
  NSSoundVolume::stopVolumeListeners();
  ASSERT_TRUE(sound->SetControl(card, Direction::Output, Control::Volume, 0, 0.3f));
  EXPECT_TRUE(loop.PumpUntil([&] { return notices > 0; }, 5000));

  NSSoundVolume::stopVolumeListeners();
  // Notices already queued are delivered before the counter is cleared, so a late one for 0.3 is
  // not taken for a sign that the watcher still runs.
  loop.RunUntilIdle();
  notices = 0;
  // A new level is needed here, as a watcher still running would have nothing to report for an
  // unchanged one.
  ASSERT_TRUE(sound->SetControl(card, Direction::Output, Control::Volume, 0, 0.6f));
  // Five of the watcher's periods.
  EXPECT_FALSE(loop.PumpUntil([&] { return notices > 0; }, 1000));
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  EXPECT_EQ(Logged(), Lines{});
}

// A level and a mute that read as NaN stay what they were: the watcher posts nothing.
TEST_F(SystemSound, AWatchedNaNIsNoChange) {
  // NaN differs even from itself, so a watcher comparing old and new values plainly would see a
  // change in every period.
  Define(kNaN, true, kNaN);
  int notices = 0;
  Id token = NSNotificationCenter::defaultCenter().addObserverForName(
      NSSoundVolume::kAudioOutputVolumeChange, nullptr, nullptr, [&](const NSNotification&) { ++notices; });
  ASSERT_TRUE(NSSoundVolume::startVolumeListeners());
  EXPECT_FALSE(platform::ProcessMainLoop().PumpUntil([&] { return notices > 0; }, 1000));
  NSSoundVolume::stopVolumeListeners();
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

class SoundHelpers : public ::testing::Test {
 protected:
  // A failed assertion here makes the test framework skip the test body, so no test runs without
  // its server.
  void SetUp() override { ASSERT_TRUE(m_pulse.Running()) << m_pulse.Log(); }
  // Also stops the watcher when a test ended before its own stop. After a test that did stop it,
  // this is one stop more than there were starts, so surplus stops have to be harmless.
  void TearDown() override { NSSoundVolume::stopVolumeListeners(); }

  // Half volume, unmuted, as pactl sets it.
  static void Reset(const std::string& kind) {
    // The commands are joined by &&, so a failure of either one fails the assertion. That
    // assertion leaves only this function; the calling test goes on.
    const std::string device = testsupport::PulseSoundServer::Device(kind);
    ASSERT_EQ(testsupport::Shell("pactl set-" + kind + "-volume " + device + " 50% && pactl set-" + kind + "-mute " +
                                 device + " 0"),
              0);
  }

  testsupport::PulseSoundServer m_pulse;
};

TEST_F(SoundHelpers, OutputVolumeIsWhatTheServerReads) {
  Reset("sink");
  NSSoundVolume::setSystemVolume(0.40f);
  EXPECT_EQ(m_pulse.Percent("sink"), 40);
  // The reading is the 40 percent just set plus the half percent that every reading within range
  // gets.
  EXPECT_NEAR(NSSoundVolume::systemVolume(), 0.405f, 0.001f);
  EXPECT_EQ(NSSoundVolume::isDefautVolumeMute(), 0);
  // Zero mutes the sink and leaves its volume.
  NSSoundVolume::setSystemVolume(0.0f);
  EXPECT_TRUE(m_pulse.Muted("sink"));
  EXPECT_EQ(m_pulse.Percent("sink"), 40);
  ASSERT_EQ(testsupport::Shell("pactl set-sink-volume @DEFAULT_SINK@ 25%"), 0);
  // The level is changed from outside and must show at once, so it is read from the server and not
  // remembered from the last set. The sink is still muted here, which does not affect the level
  // read.
  EXPECT_NEAR(NSSoundVolume::systemVolume(), 0.255f, 0.0005f);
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
      // Every case starts unmuted at 50 percent, so a mute or a level seen below was left by this
      // setter and not by the case before.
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
        // One percent of slack allows for the server's own volume steps and the rounding to whole
        // percents.
        EXPECT_NEAR(m_pulse.Percent(kind), c.percent, 1) << kind << " " << c.requested;
      }
    }
  }
}

// Each mute is confirmed twice, by the server's state and by the function that reads it back, so a
// setter and a reader wrong in the same way would still fail.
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
  // No reading is negative, so -1 shows that no notice has come.
  float level = -1;
  int count = 0;
};

// The callback writes through the given pointer, so the record must live until the token is
// removed.
Id Observe(const std::string& name, Observed* seen, float (*read)()) {
  return NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr,
                                                                  [seen, read](const NSNotification&) {
                                                                    seen->thread = std::this_thread::get_id();
                                                                    // The level is read inside the callback, on the
                                                                    // thread that delivers the notice, just as a real
                                                                    // observer would do it.
                                                                    seen->level = read();
                                                                    ++seen->count;
                                                                  });
}

TEST_F(SoundHelpers, VolumeChangesArePostedOnTheMainThread) {
  // Both devices are reset before anyone observes or watches, so these changes are not counted as
  // notices.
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
  // 57 percent reads as 0.575 with the added half percent, which the tolerance of 0.01 covers.
  EXPECT_NEAR(input.level, 0.57f, 0.01f);

  // A mute alone, with the level unchanged, must also post the volume notice.
  ASSERT_EQ(testsupport::Shell("pactl set-sink-mute corva 1"), 0);
  ASSERT_TRUE(loop.PumpUntil([&] { return output.count > 0; }, 15000));
  EXPECT_EQ(output.thread, std::this_thread::get_id());

  // The watcher is stopped before the observers are removed, and both happen before the two
  // records they write to go out of scope.
  NSSoundVolume::stopVolumeListeners();
  NSNotificationCenter::defaultCenter().removeObserver(inputToken.get());
  NSNotificationCenter::defaultCenter().removeObserver(outputToken.get());
}

}  // namespace
