// The status bar's online count in the meeting window with its own member panel and
// bar: a burst of entries that the member list takes in with a deferred rebuild still
// ends with the bar showing the list's count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/camera/Camera.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/panels/KQViewStatusBarCtrl.h"

namespace online_count_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

// The test starts a meeting with one scripted participant, adds two more and plays their entries
// back to back, so the member list puts off part of its rebuilding. Moving the virtual clock on by
// the throttle lets the deferred rebuild run, after which the list's count and the bar's text are
// compared with the same number. The fixture changes process-wide settings, such as text metrics
// and the shared configuration, and puts them back afterwards. Participants made here carry an id
// and a name and leave the other fields at their defaults.
ScriptedParticipant Person(uint32_t id, const std::string& name) {
  ScriptedParticipant person;
  person.id = id;
  person.name = name;
  return person;
}

class OnlineCount : public ::testing::Test {
 protected:
  // Time in the run loop then moves by the test's own advance calls, so the throttle can be
  // crossed without a real wait.
  static void SetUpTestSuite() { NSRunLoop::useVirtualClock(); }
  void SetUp() override {
    TextSystem::useFixedMetrics();
    NSUserDefaults::resetStandardUserDefaults();
    platform::camera::SetCameraBackend(&cameras);
    ConfDataContainerAdaptor::getInstance()->config = nullptr;
    MediaAuthorization::setAudioCheck([] { return true; });
    // Clears any maker set by an earlier test; the casts in the test below need the real member
    // panel and status bar.
    MeetingPanelFactory::setMeetingUserMaker(nullptr);
    MeetingPanelFactory::setStatusBarMaker(nullptr);
  }
  void TearDown() override {
    // The frame is destroyed and its queued work run before the settings it was built under are
    // changed back.
    KQWndMainFrameCtrl::destroyMainFrame();
    platform::ProcessMainLoop().RunUntilIdle();
    MediaAuthorization::setAudioCheck(nullptr);
    ConfDataContainerAdaptor::getInstance()->config = m_config;
    platform::camera::SetCameraBackend(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
    TextSystem::usePango();
  }

  // Read when the fixture is constructed, before SetUp sets the shared config to null, so TearDown
  // has the earlier value to restore.
  std::shared_ptr<ConfConfigAdaptor> m_config = ConfDataContainerAdaptor::getInstance()->config;
  testsupport::TempHome home;
  platform::camera::VirtualCameras cameras;
  testsupport::FakeMeetingServices services;
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room = std::make_unique<ScriptedMeetingRoom>(
      std::vector<ScriptedParticipant>{Person(4001, "me")}, testsupport::ScriptedRoles{{"attendee", {"Chat"}}});
};

TEST_F(OnlineCount, TheBarShowsTheMemberListsCountAfterABurstOfEntries) {
  NSRunLoop::advance(10000);  // no rebuild request of an earlier test within the throttle
  frames.instanceAndInitAction();
  frames.showKQWindow();
  frames.startMeetingRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  auto ctrl = KQWndMainFrameCtrl::instance();
  ASSERT_TRUE(ctrl);
  // A panel of another type makes the cast give null, which the asserts below catch before it is
  // used.
  auto members = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(ctrl->viewCtrl_MeetingUser);
  auto bar = std::dynamic_pointer_cast<KQViewStatusBarCtrl>(ctrl->viewCtrl_StatusBar);
  ASSERT_TRUE(members);
  ASSERT_TRUE(bar);
  // This only puts the person into the room's data; the entry is announced to the window when the
  // events are played.
  room->AddParticipant(Person(4002, "ann"));
  room->AddParticipant(Person(4003, "bob"));
  // Within the member list's throttle: its rebuilds after the first are deferred.
  ASSERT_TRUE(room->Play({"OnUserEnter(4002)", "OnUserEnter(4003)"}));
  // Carries the clock across the whole throttle interval, so the rebuild held back by the burst
  // comes due.
  NSRunLoop::advance(KQViewMeetingUserCtrl::kThrottleMs);
  // The one who was there from the start plus two entries make 3. The list is checked first, so a
  // failure shows whether the list or just the bar is behind.
  EXPECT_EQ(members->participantsCount(), 3);
  EXPECT_EQ(bar->lab_OnlineCountData->stringValue(), "3");
}

}  // namespace online_count_test
