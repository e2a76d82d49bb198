// The meeting room keeps the whiteboard's access mode in step with the local user's
// whiteboard permissions and the operate right, on the whiteboard of the meeting's file
// share component (the kit's, which traces every call).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/winsessions/ProtocolKit.h"
#include "tests/winshare/ShareKit.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sharetest {
namespace {

using meetingcore::MeetingRoom;

class RoomWhiteBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    Kit().Trace().Clear();
    ASSERT_TRUE(container.Init(AppPump(), nullptr));
    FillRoom(*container.GetMeetingConfig(), {});
    ASSERT_TRUE(container.InitShareComponents(AppPump()));
    meetingcore::FileShareComponent* files = container.GetFileShareComponent();
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->LoginFileServer(L"/data"));
    ASSERT_EQ(files->InitWBComponent(), S_OK);
    meetingcore::RoomUserInfo local;
    local.dwUserID = kRoomUserId;
    local.strRole = L"speaker";
    container.GetUserManager()->SetLocalUser(local);
    room = std::make_unique<MeetingRoom>(&container);
    ASSERT_TRUE(room->InitMeeting());
    // The speaker may create and save whiteboards, but not mark them.
    Deliver(R"(<cmd id="6631"><RoleEnd/><Role><RoleCode val="speaker"/><Permissions>)"
            R"(<CreateWhiteboard val="1"/><SaveWhiteboard val="1"/></Permissions></Role></cmd>)");
  }
  void TearDown() override { room.reset(); }

  // A notice of the room server, read by the meeting server's reader and routed by the room.
  void Deliver(const std::string& xml) {
    sessiontest::Reply reply(xml);
    meetingcore::SessionData data;
    ASSERT_TRUE(reader.Process(&reply.cmd, &data)) << xml;
    room->OnMeetingServerMessage(data);
  }
  void OperateRights(int result, int operation, uint32_t user) {
    Deliver(R"(<cmd id="6630"><Result val=")" + std::to_string(result) + R"("/><Operation val=")" +
            std::to_string(operation) + R"("/><RightType val="1"/><OccupiedUserID val=")" + std::to_string(user) +
            R"("/><RightIndex val="0"/></cmd>)");
  }
  std::vector<std::string> AccessModes() {
    std::vector<std::string> modes = Kit().Trace().CallsOf("MultiWhiteBoard.SetAccessMode");
    Kit().Trace().Clear();
    return modes;
  }

  meetingcore::MeetingDataContainer container;
  meetingcore::MeetingServerEventProcess reader;
  std::unique_ptr<MeetingRoom> room;
};

using Modes = std::vector<std::string>;

TEST_F(RoomWhiteBoard, TheAccessModeFollowsThePermissionsAndTheOperateRight) {
  Kit().Trace().Clear();
  room->StartMeetingCompleted();
  EXPECT_EQ(AccessModes(), Modes{"MultiWhiteBoard.SetAccessMode(6)"}) << "create and save, replacing the mode";

  OperateRights(0, 1, kRoomUserId);
  EXPECT_EQ(room->OperateRightHolder(), kRoomUserId);
  EXPECT_EQ(AccessModes(), Modes{"MultiWhiteBoard.SetAccessMode(24,2)"}) << "the operate bits granted alone";

  room->StartMeetingCompleted();
  EXPECT_EQ(AccessModes(), Modes{"MultiWhiteBoard.SetAccessMode(30)"}) << "the holder's full mode";

  OperateRights(0, 0, kRoomUserId);
  EXPECT_EQ(room->OperateRightHolder(), 0u);
  EXPECT_EQ(AccessModes(), Modes{}) << "a release by the holder sets nothing";
}

TEST_F(RoomWhiteBoard, ARefusedOperateRightWithdrawsTheBitsFromTheHolder) {
  OperateRights(0, 1, kRoomUserId);
  ASSERT_EQ(AccessModes(), Modes{"MultiWhiteBoard.SetAccessMode(24,2)"});
  OperateRights(5, 1, kRoomUserId);
  EXPECT_EQ(room->OperateRightHolder(), 0u);
  EXPECT_EQ(AccessModes(), Modes{"MultiWhiteBoard.SetAccessMode(24,1)"});

  OperateRights(0, 1, kRoomUserId + 1);
  EXPECT_EQ(room->OperateRightHolder(), kRoomUserId + 1);
  EXPECT_EQ(AccessModes(), Modes{}) << "another user's right leaves the local whiteboard alone";
}

// A change of the local user's own or role right to create, mark or save whiteboards
// grants (2) or withdraws (1) that one bit; state 2 hands the user back to the role and
// withdraws it too. Other users, other roles and other rights leave the whiteboard alone.
TEST_F(RoomWhiteBoard, TheLocalUsersWhiteBoardRightsReachTheWhiteBoard) {
  const std::string local = std::to_string(kRoomUserId);
  struct Case {
    std::string notice;
    Modes modes;
  };
  const Case cases[] = {
      {R"(<cmd id="6632"><RoleCode val="speaker"/><MarkWhiteboard val="1"/></cmd>)",
       {"MultiWhiteBoard.SetAccessMode(1,2)"}},
      {R"(<cmd id="6632"><RoleCode val="speaker"/><SaveWhiteboard val="0"/></cmd>)",
       {"MultiWhiteBoard.SetAccessMode(4,1)"}},
      {R"(<cmd id="6632"><RoleCode val="attendee"/><CreateWhiteboard val="0"/></cmd>)", {}},
      {R"(<cmd id="6632"><RoleCode val="speaker"/><ViewUserInfo val="1"/></cmd>)", {}},
      {R"(<cmd id="6635"><UserID val=")" + local + R"("/><MarkWhiteboard val="2"/></cmd>)",
       {"MultiWhiteBoard.SetAccessMode(1,1)"}},
      {R"(<cmd id="6635"><UserID val=")" + local + R"("/><CreateWhiteboard val="0"/></cmd>)",
       {"MultiWhiteBoard.SetAccessMode(2,1)"}},
      {R"(<cmd id="6635"><UserID val=")" + local + R"("/><SaveWhiteboard val="1"/></cmd>)",
       {"MultiWhiteBoard.SetAccessMode(4,2)"}},
      {R"(<cmd id="6635"><UserID val=")" + std::to_string(kRoomUserId + 1) + R"("/><MarkWhiteboard val="1"/></cmd>)",
       {}},
  };
  Kit().Trace().Clear();
  for (const Case& c : cases) {
    Deliver(c.notice);
    EXPECT_EQ(AccessModes(), c.modes) << c.notice;
  }
}

}  // namespace
}  // namespace sharetest
