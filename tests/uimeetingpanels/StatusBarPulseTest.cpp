// The status bar against a pulseaudio of the test's own through the platform audio
// layer, read and moved with pactl: the sliders set the default devices, a change made
// outside moves the slider, and parameters applied from elsewhere leave the devices
// alone unless the user allowed it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/PulseSoundServer.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"
#include "ui/meeting/services/AudioDeviceSource.h"
#include "ui/meeting/services/NSSoundVolume.h"

namespace status_bar_pulse_tests {

constexpr int kWaitMs = 10000;

testsupport::ScriptedParticipant Me() {
  testsupport::ScriptedParticipant me;
  me.id = 4001;
  me.name = "me";
  return me;
}

class StatusBarPulse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  void SetUp() override {
    ASSERT_TRUE(pulse.Running()) << pulse.Log();
    NSUserDefaults::resetStandardUserDefaults();
    meeting_audio::SetAudioDeviceMaker([this] { return room.Audio(); });
    bar = KQViewStatusBarCtrl::make();
    bar->host.checkNetState = [] { return int64_t(5); };
    bar->view();
  }
  void TearDown() override {
    NSSoundVolume::stopVolumeListeners();
    if (bar) bar->destroy();
    bar.reset();
    NSRunLoop::runUntilIdle();
    meeting_audio::SetAudioDeviceMaker(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }
  static int Pactl(const std::string& args) { return testsupport::Shell("pactl " + args); }
  // Pumps the main loop (the watcher's notifications, the bar's delayed reset) until
  // the condition holds or the wait ends.
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      usleep(20 * 1000);
      NSRunLoop::advance(50);
    }
    return true;
  }

  testsupport::TempHome home;
  testsupport::PulseSoundServer pulse;
  testsupport::FakeMeetingServices services;
  testsupport::ScriptedMeetingRoom room{{Me()}, {{"attendee", {}}}};
  std::shared_ptr<KQViewStatusBarCtrl> bar;
};

TEST_F(StatusBarPulse, TheSlidersMoveTheDefaultDevicesAndFollowThem) {
  bar->slider_Micro->setIntegerValue(40);
  bar->slider_Micro->sendAction();
  EXPECT_NEAR(pulse.Percent("source"), 40, 1);
  EXPECT_FALSE(pulse.Muted("source"));
  bar->slider_Micro->setIntegerValue(0);
  bar->slider_Micro->sendAction();
  EXPECT_TRUE(pulse.Muted("source"));

  NSSoundVolume::startVolumeListeners();
  ASSERT_EQ(Pactl("set-sink-volume " + testsupport::PulseSoundServer::Device("sink") + " 25%"), 0);
  EXPECT_TRUE(PumpUntil([&] { return bar->slider_Volume->intValue() == 25; })) << bar->slider_Volume->intValue();
  // 57 % lies just below 0.57 on the server's scale: the raised read still shows 57.
  ASSERT_EQ(Pactl("set-sink-volume " + testsupport::PulseSoundServer::Device("sink") + " 57%"), 0);
  EXPECT_TRUE(PumpUntil([&] { return bar->slider_Volume->intValue() == 57; })) << bar->slider_Volume->intValue();
}

TEST_F(StatusBarPulse, AppliedParametersMoveTheDevicesOnlyWhenAllowed) {
  ASSERT_EQ(Pactl("set-source-volume " + testsupport::PulseSoundServer::Device("source") + " 50%"), 0);
  ASSERT_EQ(Pactl("set-sink-volume " + testsupport::PulseSoundServer::Device("sink") + " 50%"), 0);
  AudioParamObj param;
  param.nCapVolume = 30;
  param.nPlayVolume = 70;
  bar->OnSetAudioParam(param);
  EXPECT_EQ(bar->slider_Micro->intValue(), 30);
  EXPECT_EQ(bar->slider_Volume->intValue(), 70);
  EXPECT_NEAR(pulse.Percent("source"), 50, 1);
  EXPECT_NEAR(pulse.Percent("sink"), 50, 1);

  NSUserDefaults::standardUserDefaults().setBool(true, KQViewStatusBarCtrl::kRemoteAudioParamMovesSystemVolume);
  bar->OnSetAudioParam(param);
  EXPECT_NEAR(pulse.Percent("source"), 30, 1);
  EXPECT_NEAR(pulse.Percent("sink"), 70, 1);
}

}  // namespace status_bar_pulse_tests
