#pragma once
// The real meeting window with its real data area over the scripted room, for the vote
// tests: the chair (data state 2 unless told otherwise) and two members, every one of
// them allowed to start votes. The room's trace holds what reaches the room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace votetest {

constexpr uint32_t kLocal = 4001;
constexpr uint32_t kGuest = 4002;
constexpr uint32_t kThird = 4003;

// The text of a key of the string table.
std::string Text(const char* key);

class VoteWindowTest : public testsupport::MeetingWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The meeting entered with the local user at that data state.
  void Enter(uint8_t localDataState = 2);
  std::vector<std::string> RoomCalls(const std::string& prefix) const;
  MultipleVoteManage& votes() { return *area->multipleVoteManage(); }

  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<testsupport::ScriptedMeetingRoom> room;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
};

}  // namespace votetest
