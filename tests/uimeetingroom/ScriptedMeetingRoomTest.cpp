// The scripted room the meeting window's tests build on: its participants answer through
// the participant-table adaptor, its role table through the real permission helpers, what
// the adaptors send is recorded, and a table of delegate calls reaches the window. Also:
// the in-meeting adaptor and the data-container adaptor released in the middle of a burst
// of 500 entering users (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"

namespace {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

class ScriptedRoom : public ::testing::Test {
 protected:
  ScriptedMeetingRoom room{{{kLocal, "me", "attendee", 1, 0, 1, {}}, {kGuest, "guest", "attendee", 1, 0, 1, {1, 2}}},
                           {{"attendee", {"Audio", "Video"}}, {"chair", {"Audio", "Video", "Chat"}}}};
  std::vector<std::string> heard;
  std::shared_ptr<testsupport::FakeMeetingWindow> window =
      std::make_shared<testsupport::FakeMeetingWindow>([this](const std::string& line) { heard.push_back(line); });
};

TEST_F(ScriptedRoom, ParticipantsAndRolesAnswerThroughTheRealAdaptorsAndHelpers) {
  auto data = room.DataContainer();
  ASSERT_TRUE(data->userMgr);
  EXPECT_EQ(data->userMgr->getLocalUserID(), kLocal);
  auto guest = std::make_shared<RoomUserInfoObj>();
  ASSERT_TRUE(data->userMgr->getUser(kGuest, guest.get()));
  EXPECT_EQ(guest->dwUserID, kGuest);
  auto cameras = guest->vclMgr ? guest->vclMgr->getChannelMap() : nullptr;
  ASSERT_TRUE(cameras);
  EXPECT_EQ(cameras->count(), 2u);
  EXPECT_FALSE(data->userMgr->getUser(4999, guest.get()));

  auto audio = RolePermissionManager::shared().audioHelper();
  ASSERT_TRUE(audio);
  EXPECT_TRUE(audio->enable());
}

// Window code reaches participants through the shared adaptor: it answers the room's
// table while the room lives, and what it answered before once the room is gone.
TEST(ScriptedRoomShared, TheSharedAdaptorAnswersTheRoomsParticipants) {
  ConfDataContainerAdaptor* shared = ConfDataContainerAdaptor::getInstance();
  const std::shared_ptr<UserMgrAdaptor> before = shared->userMgr;
  {
    ScriptedMeetingRoom room{{{kLocal, "me", "attendee", 1, 0, 1, {}}, {kGuest, "guest", "attendee", 1, 0, 1, {}}},
                             {{"attendee", {"Audio"}}}};
    ASSERT_TRUE(shared->userMgr);
    EXPECT_EQ(shared->userMgr->getLocalUserID(), kLocal);
    auto guest = std::make_shared<RoomUserInfoObj>();
    ASSERT_TRUE(shared->userMgr->getUser(kGuest, guest.get()));
    EXPECT_EQ(guest->dwUserID, kGuest);
  }
  EXPECT_TRUE(shared->userMgr == before) << "the room left its own participants behind";
}

TEST_F(ScriptedRoom, WhatTheAdaptorsSendIsRecorded) {
  auto meeting = room.Enter(window);
  room.ClearCalls();
  meeting->UserAudioState(kGuest, 1, 2);
  meeting->UserVideoState(kGuest, 2, 0);
  meeting->RoomLock(1);
  room.Audio()->setCapVolume(40);
  room.MultiAV()->startRecvMedia(kGuest, 2, 1, 7);
  auto recorder = room.Recorder();
  recorder->startRecord();
  recorder->stopRecord();
  const std::vector<std::string> calls = room.Calls();
  for (const char* call : {"Room.UserAudioState(4002,1,2)", "Room.UserVideoState(4002,2,0)", "Room.RoomLock(1)",
                           "AudioDevice.SetCapVolume(40)", "Recorder.StartRecord()", "Recorder.StopRecord()"})
    EXPECT_TRUE(Has(calls, call)) << call << " not in\n" << Joined(calls);
  EXPECT_TRUE(Has(calls, "MultiAVMP.StartRecvMediaDefault(4002,2,1,7)")) << Joined(calls);
}

TEST_F(ScriptedRoom, ATableOfDelegateCallsReachesTheWindowConverted) {
  room.AddParticipant({4003, "late", "attendee", 1, 0, 1, {}});
  auto meeting = room.Enter(window);
  heard.clear();
  std::string failed;
  ASSERT_TRUE(room.Play({"OnUserEnter(4003)", "OnSetRoomLock(1)", "OnUserAudioState(4002,1,2)",
                         "OnMeetingCharNotify(1,1,Hello,10,16744448,24)", "OnUserLeave(4003)"},
                        &failed))
      << failed;
  EXPECT_EQ(heard, (std::vector<std::string>{"OnUserEnter user:4003", "OnSetRoomLock 1", "OnUserAudioState 4002 1 2",
                                             "OnMeetingCharNotify 1 1 Hello 10 rgba(1.000,0.502,0.000,1.000) 24",
                                             "OnUserLeave 4003"}))
      << Joined(heard);
  EXPECT_FALSE(room.Play({"OnNoSuchCall(1)"}, &failed));
  EXPECT_EQ(failed, "OnNoSuchCall(1)");
  // An id past 32 bits is no participant's, not 4003's wrapped.
  heard.clear();
  EXPECT_FALSE(room.Play({"OnUserEnter(4294971299)"}, &failed));
  EXPECT_EQ(heard, std::vector<std::string>{}) << Joined(heard);
}

// 500 users enter; the window reads each from the participant table and, at the 250th,
// the meeting's adaptors are let go. Nothing reaches the freed adaptors or their notify,
// and the window hears nothing more.
TEST_F(ScriptedRoom, TheAdaptorsReleasedWhile500UsersEnterAreNotReached) {
  std::shared_ptr<MeetingRoomStateAdaptor> meeting;
  std::shared_ptr<ConfDataContainerAdaptor> data = room.DataContainer();
  std::weak_ptr<UserMgrAdaptor> usersGone = data->userMgr;
  size_t read = 0;
  size_t heardAfter = 0;
  auto reader = std::make_shared<testsupport::FakeMeetingWindow>([&](const std::string& line) {
    if (!data) ++heardAfter;
    if (!data || line.rfind("OnUserEnter user:", 0) != 0) return;
    auto user = std::make_shared<RoomUserInfoObj>();
    if (data->userMgr->getUser(std::stoul(line.substr(17)), user.get())) ++read;
    if (read == 250) {
      meeting.reset();
      data.reset();
    }
  });
  meeting = room.Enter(reader);
  std::weak_ptr<MeetingRoomStateAdaptor> meetingGone = meeting;
  std::vector<std::string> entering;
  for (uint32_t id = 5000; id < 5500; ++id) {
    room.AddParticipant({id, "user" + std::to_string(id), "attendee", 1, 0, 1, {}});
    entering.push_back("OnUserEnter(" + std::to_string(id) + ")");
  }
  ASSERT_TRUE(room.Play(entering));
  platform::ProcessMainLoop().RunUntilIdle();
  EXPECT_EQ(read, 250u);
  EXPECT_EQ(heardAfter, 0u);
  EXPECT_TRUE(meetingGone.expired());
  EXPECT_TRUE(usersGone.expired());
}

}  // namespace
