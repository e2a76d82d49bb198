// The audio energy manager on the virtual clock over a recording audio device: callbacks
// per user and key every 0.3 s, replacement under a used key, stop and start, no device,
// and callbacks that change the registrations while a pass runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CUserManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/meeting/services/AudioDeviceSource.h"
#include "ui/meeting/video/AudioEnergyManager.h"

namespace audio_energy_tests {

using testsupport::FakeAudioDevice;
using testsupport::ScriptedMeetingRoom;

constexpr uint32_t kMe = 4001;
constexpr uint32_t kGuest = 4002;
constexpr uint32_t kGuestSource = 77;

testsupport::ScriptedParticipant Person(uint32_t id, const std::string& name, int32_t terminal = 1) {
  testsupport::ScriptedParticipant person;
  person.id = id;
  person.name = name;
  person.terminalType = terminal;
  return person;
}

class AudioEnergy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    // The core assigns the received audio source; the interface only reads it.
    RoomUserInfo* guest = room.container().m_userMgr.GetUser(kGuest);
    ASSERT_TRUE(guest);
    guest->audioChannel.dwSourceID = kGuestSource;
    meeting_audio::SetAudioDeviceMaker([this]() -> std::unique_ptr<AudioDeviceAdaptor> {
      if (!hasDevice) return nullptr;
      return std::make_unique<AudioDeviceAdaptor>(&device);
    });
  }
  void TearDown() override {
    manager->stop();
    NSRunLoop::runUntilIdle();
    meeting_audio::SetAudioDeviceMaker(nullptr);
  }

  AudioEnergyManager::EnergyCallback Record(const std::string& tag) {
    return [this, tag](int64_t user, int64_t energy) {
      calls.push_back(tag + ":" + std::to_string(user) + "=" + std::to_string(energy) + "@" +
                      std::to_string(NSRunLoop::nowMs() - start));
    };
  }

  ScriptedMeetingRoom room{{Person(kMe, "me"), Person(kGuest, "guest")}, {{"attendee", {}}}};
  FakeAudioDevice device;
  bool hasDevice = true;
  std::shared_ptr<AudioEnergyManager> manager = AudioEnergyManager::instance();
  std::vector<std::string> calls;
  uint64_t start = NSRunLoop::nowMs();
};

TEST_F(AudioEnergy, TwoKeysForOneUserAreBothCalledEveryPass) {
  device.SetSourceEnergies(kGuestSource, {10, 20, 30, 40});
  device.SetCaptureEnergies({5});
  manager->addUserEnergy(kGuest, "a", Record("a"));
  manager->addUserEnergy(kGuest, "b", Record("b"));
  manager->addUserEnergy(kMe, "me", Record("me"));
  manager->start();
  NSRunLoop::advance(300);
  NSRunLoop::advance(300);
  // The source is read once per callback: a and b see successive samples.
  EXPECT_EQ(calls, (std::vector<std::string>{"me:4001=5@300", "a:4002=10@300", "b:4002=20@300", "me:4001=0@600",
                                             "a:4002=30@600", "b:4002=40@600"}));
}

TEST_F(AudioEnergy, RegistrationsFollowTheirTable) {
  struct Case {
    const char* name;
    std::function<void()> steps;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a key used again replaces its callback",
       [&] {
         manager->addUserEnergy(kGuest, "k", Record("old"));
         manager->addUserEnergy(kGuest, "k", Record("new"));
         manager->start();
         NSRunLoop::advance(300);
       },
       {"new:4002=0@300"}},
      {"after stop nothing is called until start, and the old registrations are gone",
       [&] {
         manager->addUserEnergy(kGuest, "old", Record("old"));
         manager->start();
         manager->stop();
         manager->addUserEnergy(kGuest, "fresh", Record("fresh"));
         NSRunLoop::advance(900);
         manager->start();
         NSRunLoop::advance(300);
       },
       {"fresh:4002=0@1200"}},
      {"start again restarts: the first tick one period later",
       [&] {
         manager->addUserEnergy(kGuest, "k", Record("k"));
         manager->start();
         NSRunLoop::advance(200);
         manager->start();
         NSRunLoop::advance(200);
         NSRunLoop::advance(100);
       },
       {"k:4002=0@500"}},
      {"removing one key keeps the other; removing the user drops both",
       [&] {
         manager->addUserEnergy(kGuest, "a", Record("a"));
         manager->addUserEnergy(kGuest, "b", Record("b"));
         manager->removeUserEnergy(kGuest, "a");
         manager->removeUserEnergy(kGuest, "never");
         manager->removeUserEnergy(9999, "a");
         manager->start();
         NSRunLoop::advance(300);
         manager->removeUserEnergy(kGuest);
         NSRunLoop::advance(300);
       },
       {"b:4002=0@300"}},
      {"without an audio device every callback gets 0",
       [&] {
         device.SetCaptureEnergies({50, 50});
         hasDevice = false;
         manager->addUserEnergy(kMe, "me", Record("me"));
         manager->start();
         NSRunLoop::advance(600);
       },
       {"me:4001=0@300", "me:4001=0@600"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->stop();
    hasDevice = true;
    calls.clear();
    start = NSRunLoop::nowMs();
    c.steps();
    EXPECT_EQ(calls, c.expected);
  }
}

TEST_F(AudioEnergy, ACallbackMayRemoveAndAddDuringAPass) {
  manager->addUserEnergy(kGuest, "a", [this](int64_t, int64_t) {
    calls.push_back("a");
    manager->removeUserEnergy(kGuest, "a");
    manager->removeUserEnergy(kMe);
    manager->addUserEnergy(kGuest, "c", Record("c"));
  });
  manager->addUserEnergy(kMe, "me", Record("me"));
  manager->start();
  NSRunLoop::advance(300);
  // The local user's entry comes first in the pass.
  NSRunLoop::advance(300);
  EXPECT_EQ(calls, (std::vector<std::string>{"me:4001=0@300", "a", "c:4002=0@600"}));
}

TEST_F(AudioEnergy, TheLocalUserIsTheOneTheRoomNamesNow) {
  // The record kept from an earlier meeting names another id: the local user has since
  // rejoined as 4001 and is still sampled from the microphone.
  auto earlier = std::make_shared<RoomUserInfoObj>();
  earlier->dwUserID = 4999;
  manager->setLocalUserInfo(earlier);
  device.SetCaptureEnergies({9});
  device.SetSourceEnergies(0, {3});
  manager->addUserEnergy(kMe, "me", Record("me"));
  manager->getEnergy();
  EXPECT_EQ(device.CaptureEnergyQueries(), 1u);
  EXPECT_EQ(calls, (std::vector<std::string>{"me:4001=9@0"}));
  manager->setLocalUserInfo(nullptr);
}

}  // namespace audio_energy_tests
