#pragma once
// A member panel over a scripted room on the virtual clock, and the participants'
// records changed in the room's user manager. Main thread only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"

namespace member_tests {

using testsupport::ScriptedParticipant;
using testsupport::ScriptedRoles;

// Every permission the rows and the panel ask about.
inline std::set<std::string> AllRights() {
  return {"Audio", "AudioCanBeBroadcasted", "BroadcastOthersAudio", "BroadcastOwnAudio", "Video",
          "VideoCanBeBroadcasted", "BroadcastOthersVideo", "BroadcastOwnVideo", "ViewParticipant", "ViewUserInfo",
          "ConfigOthersPresenter"};
}

inline ScriptedParticipant Person(uint32_t id, const std::string& name, std::vector<uint8_t> cameras = {}) {
  ScriptedParticipant person;
  person.id = id;
  person.name = name;
  person.openCameras = std::move(cameras);
  return person;
}

inline std::string Text(const std::string& key) {
  if (key.empty()) return "";
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

class MemberPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
  // The last rebuild request of an earlier test lies far back.
  void SetUp() override { NSRunLoop::advance(10000); }
  void TearDown() override {
    if (panel) panel->destroy();
    panel.reset();
    NSRunLoop::runUntilIdle();
    room.reset();
  }

  // The first participant is the local user. The panel is loaded unless told otherwise.
  void UseRoom(const std::vector<ScriptedParticipant>& people, const std::set<std::string>& rights = AllRights(),
               bool load = true) {
    panel.reset();
    room.reset();
    room = std::make_unique<testsupport::ScriptedMeetingRoom>(people, ScriptedRoles{{"attendee", rights}});
    if (!load) return;
    panel = KQViewMeetingUserCtrl::make();
    panel->view();
  }

  std::shared_ptr<RoomUserInfoObj> User(uint32_t id) {
    auto user = std::make_shared<RoomUserInfoObj>();
    EXPECT_TRUE(room->DataContainer()->userMgr->getUser(id, user.get())) << id;
    return user;
  }
  // Changes the participant's record in the room and answers the new record.
  std::shared_ptr<RoomUserInfoObj> Change(uint32_t id, const std::function<void(RoomUserInfoObj&)>& change) {
    auto user = User(id);
    change(*user);
    EXPECT_TRUE(room->DataContainer()->userMgr->modifyUser(id, user.get())) << id;
    return User(id);
  }
  static void Audio(RoomUserInfoObj& user, uint8_t state) {
    user.audioChannel->bHasAudio = 1;
    user.audioChannel->bState = state;
  }
  // The participant's camera 0 in that state (it must have one).
  static void Camera(RoomUserInfoObj& user, uint8_t state) { user.vclMgr->setChannelState(0, state); }

  std::string CountText(const std::weak_ptr<KQSwitchButtonItem>& item) {
    auto shown = item.lock();
    return shown ? shown->text() : "(none)";
  }

  testsupport::FakeMeetingServices services;
  std::unique_ptr<testsupport::ScriptedMeetingRoom> room;
  std::shared_ptr<KQViewMeetingUserCtrl> panel;
};

}  // namespace member_tests
