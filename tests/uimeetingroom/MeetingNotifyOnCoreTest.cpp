// The meeting window's notify on the real meeting core: uibridge meeting (the container,
// the in-meeting adaptor, CMeetingRoomNotify and the recording window) and a peer, corecli
// join --meeting, in one room of the fake server in room mode. What the peer sends reaches
// the window as converted objects, printed with their fields.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/MeetingRoomClients.h"
#include "tests/support/TempDir.h"

namespace {

constexpr size_t kWindow = 0;  // user 5001, the window under test
constexpr size_t kPeer = 1;    // user 5002, the room's chair

// The last message of the window's output that starts with `message`, with the lines of
// the objects it carries (a line ending in '{' opens an object; indented lines and '}'
// continue it).
std::string Message(const std::string& printed, const std::string& message) {
  size_t start = printed.rfind("\n" + message);
  if (start == std::string::npos) return std::string();
  ++start;
  size_t end = printed.find('\n', start);
  while (end != std::string::npos && end + 1 < printed.size()) {
    const size_t next = printed.find('\n', end + 1);
    const bool opens = next != std::string::npos && printed[next - 1] == '{';
    if (!opens && printed[end + 1] != ' ' && printed[end + 1] != '}') break;
    end = next;
  }
  return printed.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class MeetingNotifyOnCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(servers.Listening());
    ASSERT_TRUE(window.Join(kWindow));
    ASSERT_TRUE(peer.Join(kPeer));
    ASSERT_TRUE(window.Shows(kWindow, "OnUserEnter user:5002\n"));
  }
  // Sends the peer's request and waits for the window's message line.
  ::testing::AssertionResult Hears(const std::string& request, const std::string& line) {
    peer.Request(kPeer, request);
    return window.Shows(kWindow, line, 15000);
  }

  testsupport::TempDir dir;
  testsupport::RoomWithTwoFronts servers{dir, testsupport::ChairUser(5002), 2};
  testsupport::MeetingClients window{dir, servers, {UIBRIDGE_PATH, "meeting"}, {}};
  testsupport::MeetingClients peer{dir, servers, {CORECLI_PATH, "join"}};
};

TEST_F(MeetingNotifyOnCore, ThePeersMessagesReachTheWindowAsConvertedObjects) {
  // An object's lines are whole once a later message has arrived.
  ASSERT_TRUE(Hears("chat 0 hello from the chair", "OnChatMsg "));
  EXPECT_TRUE(Hears("lock 1", "OnSetRoomLock 1\n"));
  const std::string entered = Message(window.Printed(kWindow), "OnUserEnter user:5002");
  EXPECT_NE(entered.find("dwUserID = 5002;"), std::string::npos) << entered;
  EXPECT_NE(entered.find("bUserRight = 3;"), std::string::npos) << entered;
  const std::string chat = Message(window.Printed(kWindow), "OnChatMsg ");
  EXPECT_NE(chat.find("src_user_id = 5002;"), std::string::npos) << chat;
  EXPECT_NE(chat.find("dst_user_id = 0;"), std::string::npos) << chat;
  EXPECT_NE(chat.find("\"hello from the chair\""), std::string::npos) << chat;

  EXPECT_TRUE(Hears("mute 5001 1", "OnUserAudioOutMute 5001 1\n"));
  EXPECT_TRUE(Hears("data 5001 2", "OnUserDataState 5001 2\n"));
  EXPECT_TRUE(Hears("audio 2", "OnUserAudioState 5002 0 2\n"));
  EXPECT_TRUE(Hears("avinfo 1 1", "OnUserAVInfoState 5002\n"));
  EXPECT_TRUE(Hears("role attendee Chat 1", "OnRolePermissionNotify attendee Chat YES\n"));
  EXPECT_TRUE(Hears("perm 5001 Chat 1", "OnUserPermissionNotify 5001 Chat 1\n"));
  EXPECT_TRUE(Hears("video 1 2", "OnUserVideoState 5002 2 1\n"));
  EXPECT_TRUE(Hears("mark 1", "OnUserWBMarkState 5002 1\n"));
  EXPECT_TRUE(Hears("room-chat 0", "OnRoomEnableChat NO\n"));
  EXPECT_TRUE(Hears("user-chat 5001 0", "OnUserEnableChat 5001 NO\n"));

  // The caption's 24-bit colour 0xFF8000 as channels of 1.
  EXPECT_TRUE(Hears("caption FF8000 Welcome to the room",
                    "OnMeetingCharNotify 1 1 Welcome to the room 10 rgba(1.000,0.502,0.000,1.000) 24\n"));
  EXPECT_TRUE(Hears("caption-close", "OnMeetingCharClose\n"));

  // The room's layout of two screens: the first (screen 0, mode 3), the full-mode flag as
  // sent and the new form.
  ASSERT_TRUE(Hears("layout 0 3 5", "OnWndState "));
  ASSERT_TRUE(window.Shows(kWindow, "} NO YES\n"));
  std::string layout = Message(window.Printed(kWindow), "OnWndState ");
  EXPECT_NE(layout.find("layoutMode = 3;"), std::string::npos) << layout;
  EXPECT_EQ(layout.find("layoutMode = 5;"), std::string::npos) << layout;

  // A state told by the peer, as the answer to a state request: both flags YES.
  ASSERT_TRUE(Hears("tell 5001 4 6", "} YES YES\n"));
  layout = Message(window.Printed(kWindow), "OnWndState ");
  EXPECT_NE(layout.find("layoutMode = 4;"), std::string::npos) << layout;

  // A vote's answers and abstention go to its creator (the window here), its close to all.
  ASSERT_TRUE(Hears("vote-result 78 5001 0:1 1:0,2", "OnVoteResult 5002 78 NO"));
  ASSERT_TRUE(Hears("vote-result 79 5001 giveup", "OnVoteResult 5002 79 YES"));
  EXPECT_TRUE(Hears("vote-close 78", "OnCloseVote 5002 78\n"));
  const std::string answered = Message(window.Printed(kWindow), "OnVoteResult 5002 78");
  EXPECT_NE(answered.find("itemIndex = 0;\n  itemSelectList = (1);"), std::string::npos) << answered;
  EXPECT_NE(answered.find("itemIndex = 1;\n  itemSelectList = (0, 2);"), std::string::npos) << answered;
  EXPECT_EQ(Message(window.Printed(kWindow), "OnVoteResult 5002 79"), "OnVoteResult 5002 79 YES ()");

  // Remote video parameters asked with noise reduction on arrive with it off.
  ASSERT_TRUE(Hears("setv 5001 640 denoise", "OnSetVideoParamByRemote "));

  EXPECT_EQ(peer.Leave(kPeer), 0) << peer.Printed(kPeer);
  EXPECT_TRUE(window.Shows(kWindow, "OnUserLeave 5002\n"));
  const std::string video = Message(window.Printed(kWindow), "OnSetVideoParamByRemote ");
  EXPECT_NE(video.find("nWidth = 640;"), std::string::npos) << video;
  EXPECT_NE(video.find("bDenoise = 0;"), std::string::npos) << video;
  EXPECT_EQ(window.Leave(kWindow), 0) << window.Printed(kWindow);
  EXPECT_EQ(window.Printed(kWindow).find("unknown request"), std::string::npos);
  EXPECT_EQ(peer.Printed(kPeer).find("unknown request"), std::string::npos) << peer.Printed(kPeer);
}

}  // namespace
