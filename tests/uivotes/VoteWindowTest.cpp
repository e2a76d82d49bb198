/*
 * Brings up the real meeting window over a scripted room of three members and takes it down again.
 * SetUp installs the services and the whiteboard fake; Enter then builds the room, opens the
 * window and fills in room, window and area, so a test calls it before votes() or RoomCalls().
 */
#include "tests/uivotes/VoteWindowTest.h"

#include "platform/main_loop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/meeting/services/MeetingServices.h"

namespace votetest {

std::string Text(const char* key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

void VoteWindowTest::SetUp() {
  MeetingWindowTest::SetUp();
  InstallDataAreaServices();
  testsupport::FakeWhiteBoardController::Install([](const std::string&) {}, &wb);
}

void VoteWindowTest::TearDown() {
  // The window closes while its room still exists, and the whiteboard fake goes after both.
  CloseWindow();
  room.reset();
  testsupport::FakeWhiteBoardController::Uninstall();
  MeetingWindowTest::TearDown();
}

void VoteWindowTest::Enter(uint8_t localDataState) {
  const std::set<std::string> names = {"Whiteboard", "Voteshare"};
  room = std::make_unique<testsupport::ScriptedMeetingRoom>(
      std::vector<testsupport::ScriptedParticipant>{{kLocal, "chair", "attendee", 3, localDataState, 1, {}},
                                                    {kGuest, "guest", "attendee", 1, 0, 1, {}},
                                                    {kThird, "third", "attendee", 1, 0, 1, {}}},
      testsupport::ScriptedRoles{{"attendee", names}});
  frames.instanceAndInitAction();
  frames.showKQWindow();
  frames.startMeetingRoom();
  platform::ProcessMainLoop().RunUntilIdle();
  window = KQWndMainFrameCtrl::instance();
  area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
  ASSERT_TRUE(area);
  ASSERT_TRUE(area->multipleVoteManage());
  // Whatever entering the meeting sent is dropped, so tests can compare the trace with exact
  // lists.
  room->ClearCalls();
}

std::vector<std::string> VoteWindowTest::RoomCalls(const std::string& prefix) const {
  std::vector<std::string> out;
  // rfind limited to position 0 can match only at the start of the call.
  for (const auto& call : room->Calls())
    if (call.rfind(prefix, 0) == 0) out.push_back(call);
  return out;
}

}  // namespace votetest
