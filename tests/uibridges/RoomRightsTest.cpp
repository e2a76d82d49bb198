// Permissions and exclusive rights in a joined meeting: the role table and the grants
// come from the fake room server (6631, 6635), the helpers answer from the real engine,
// and operate-rights requests go out as 6530 and are answered by scripted 6630 replies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uibridges/MeetingAdaptorFixture.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"

namespace meetingadaptor {

// A user who is not the local one. Replies that name this id as the holder say that the right is
// taken by somebody else, so the tests need it to differ from `me`.
constexpr uint32_t kOther = 4002;

// Each test starts in a joined meeting. It sends room notices through Notice, UserPermission and
// Reply, which return once the window has heard them, and reads outgoing requests with RightsSent.
// Completions made by Note leave their trace in `answers`.
class RoomRights : public MeetingAdaptor {
 protected:
  // The local user's role holds chat; whiteboard and share rights come per user. The
  // table comes in two parts.
  std::vector<std::string> RoleTable() const override {
    // Only the second part carries RoleEnd. The roles of both parts must add up: the first test
    // counts two, so a second part that replaced the first would show there.
    return {R"(<cmd id="6631"><Role><RoleCode val="attendee"/><Permissions><Chat val="1">)"
            R"(<OperatePublicChat val="1"/><OperatePrivateChat val="1"/></Chat></Permissions></Role></cmd>)",
            R"(<cmd id="6631"><Role><RoleCode val="presenter"/><Permissions><Whiteboard val="1"/></Permissions>)"
            R"(</Role><RoleEnd/></cmd>)"};
  }
  void SetUp() override {
    MeetingAdaptor::SetUp();
    // Taken from the last command the server holds once the join is over, and copied, so commands
    // that follow do not change the session the notices go to.
    session = server->Commands().back().sessionId;
    // The room's id of the local user (the user manager's, not the front server's).
    me = container->GetUserManager()->GetLocalUserID();
    // The manager is shared by the whole process, so a request or flag left by the test before
    // would otherwise still be in it.
    RolePermissionManager::shared().reset();
  }
  uint16_t Session() const { return session; }
  // Sends a notice of the room and waits until the window heard `heard`.
  void Notice(const std::string& xml, const std::string& heard) {
    // The wait below looks at recorded calls, so an earlier call with the same beginning would end
    // it before this notice had arrived.
    record.Clear();
    // A failed ASSERT leaves only this helper; the test that called it runs on, and its own
    // expectations then fail as well.
    ASSERT_TRUE(SUCCEEDED(server->Send(Session(), xml, ConfPacking::kStored)));
    const auto arrived = [&] {
      for (const std::string& call : record.Calls())
        if (call.rfind(heard, 0) == 0) return true;
      return false;
    };
    // The main loop has to turn for the notice to get through. On a timeout the message shows what
    // was awaited and everything the window did hear.
    ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil(arrived, 5000)) << heard << "\n" << record.Text();
  }
  // A grant (1), denial (0) or drop (2) of one permission for the local user.
  void UserPermission(const std::string& name, int value) {
    const std::string line = "<cmd id=\"6635\"><UserID val=\"" + std::to_string(me) + "\"/><" + name + " val=\"" +
                             std::to_string(value) + "\"/></cmd>";
    // Waits for the very user, name and value just sent. With user 7 and a denied Chat that is
    // "Main1.OnUserPermissionNotify 7 Chat 0", so a helper asked afterwards sees the change.
    Notice(line, "Main1.OnUserPermissionNotify " + std::to_string(me) + " " + name + " " + std::to_string(value));
  }
  // The server's answer to an operate-rights request.
  void Reply(int result, int operate, int rights, uint32_t holder, int index = 0) {
    // In these tests operation 1 applies for a right, 4 asks who holds it and 0 releases it; right
    // type 1 is the layout. A negative result is a failure, and holder 0 means that nobody has the
    // right.
    const std::string xml = "<cmd id=\"6630\"><Result val=\"" + std::to_string(result) + "\"/><Operation val=\"" +
                            std::to_string(operate) + "\"/><RightType val=\"" + std::to_string(rights) +
                            "\"/><OccupiedUserID val=\"" + std::to_string(holder) + "\"/><RightIndex val=\"" +
                            std::to_string(index) + "\"/></cmd>";
    Notice(xml, "Main1.OnOperateRights");
  }
  // The operate-rights requests written since the last call, as "operate/rights/user/index".
  std::vector<std::string> RightsSent(const std::function<void()>& run) {
    std::vector<std::string> requests;
    for (const std::string& text : Sent(run)) {
      // Whatever else was written during the run is dropped, so the lists compared in the tests
      // hold rights requests alone, in the order they were sent.
      if (text.find("id=\"6530\"") == std::string::npos) continue;
      const auto value = [&](const char* name) {
        const std::string key = std::string("<") + name + " val=\"";
        const size_t at = text.find(key);
        // A missing field becomes "?", which makes the comparison fail visibly. For <UserID
        // val="4002"/> found at 10, the key is 13 long, the value starts at 23, the closing quote
        // is at 27, and 27 - 10 - 13 gives the 4 characters.
        return at == std::string::npos
                   ? std::string("?")
                   : text.substr(at + key.size(), text.find('"', at + key.size()) - at - key.size());
      };
      requests.push_back(value("Operation") + "/" + value("RightType") + "/" + value("UserID") + "/" +
                         value("RightIndex"));
    }
    return requests;
  }
  RolePermissionManager& Manager() { return RolePermissionManager::shared(); }
  // A completion that appends "<name>:YES|NO:<reply's rights index or nil>".
  OperateRightsDataObj::Callback Note(const std::string& name) {
    // The callback copies the name but keeps a pointer to the fixture, so it must not run after
    // its test has ended.
    return [this, name](bool granted, const std::shared_ptr<OperateRightsDataObj>& reply) {
      // A completion can come without any reply, as on leaving the room; "nil" keeps that apart
      // from a reply whose index is 0.
      answers.push_back(name + ":" + (granted ? "YES" : "NO") + ":" +
                        (reply ? std::to_string(reply->rights_index) : std::string("nil")));
    };
  }
  std::vector<std::string> answers;
  uint16_t session = 0;
  uint32_t me = 0;
  // "operate/rights/<me>/index"
  std::string Mine(int operate, int rights, int index) const {
    // Must keep the format of RightsSent, since the tests compare the two as text: for user 7,
    // Mine(4, 1, 0) is "4/1/7/0".
    return std::to_string(operate) + "/" + std::to_string(rights) + "/" + std::to_string(me) + "/" +
           std::to_string(index);
  }
};

// The rows show how the grants combine. `enable` needs a Create permission, `whiteBoard` needs
// Whiteboard, and `whiteBoardShare` needs both. Denying Chat alone also takes away public and
// private chat, although the role grants all three.
TEST_F(RoomRights, ShareAndChatHelpersAnswerWhatTheRoomGranted) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> grants;  // for the local user, in order
    bool enable, whiteBoard, whiteBoardShare, screen, chat, publicChat, privateChat;
  } cases[] = {
      {"whiteboard without create", {{"Whiteboard", 1}}, false, true, false, false, true, true, true},
      {"create without whiteboard", {{"CreateWhiteboard", 1}}, true, false, false, false, true, true, true},
      {"both", {{"Whiteboard", 1}, {"CreateWhiteboard", 1}}, true, true, true, false, true, true, true},
      {"screen share", {{"Appshare", 1}, {"CreateAppshare", 1}}, true, false, false, true, true, true, true},
      {"chat denied over a chat role", {{"Chat", 0}}, false, false, false, false, false, false, false},
  };
  // Both parts of the role table arrived.
  ASSERT_TRUE(Manager().roleInfoList());
  EXPECT_EQ(Manager().roleInfoList()->count(), 2u);
  for (const Case& c : cases) {
    for (const auto& [name, value] : c.grants) UserPermission(name, value);
    auto share = Manager().shareHelper();
    auto chat = Manager().chatHelper();
    ASSERT_TRUE(share && chat) << c.name;
    EXPECT_EQ(share->enable(), c.enable) << c.name;
    EXPECT_EQ(share->whiteBoard(), c.whiteBoard) << c.name;
    EXPECT_EQ(share->document(), share->whiteBoard()) << c.name;
    EXPECT_EQ(share->whiteBoardShare(), c.whiteBoardShare) << c.name;
    EXPECT_EQ(share->screen(), c.screen) << c.name;
    EXPECT_EQ(share->screenShareOther(), share->screen()) << c.name;
    EXPECT_EQ(chat->enable(), c.chat) << c.name;
    EXPECT_EQ(chat->publicChat(), c.publicChat) << c.name;
    EXPECT_EQ(chat->privateChat(), c.privateChat) << c.name;
    // Drops the grants, so the next row starts from the role alone. Without this the Whiteboard of
    // the first row would still hold in the second, which expects `whiteBoard` to be false.
    // Sending 0 would not do, as that is a denial and overrides the role.
    for (const auto& [name, value] : c.grants) UserPermission(name, 2);
  }
}

// The room has the last word over the setter: no role in the table holds OnlineInvitation, so the
// true set by hand is gone once the helper has been asked, from the answer and from the stored
// flag alike.
TEST_F(RoomRights, OnlineInvitationOverwritesTheFlagSetByHand) {
  auto invitation = Manager().invitationHelper();
  ASSERT_TRUE(invitation);
  invitation->setOnlineInvitation(true);
  EXPECT_FALSE(invitation->isOnlineInvitation());
  EXPECT_FALSE(invitation->m_flagOnlineInvitation);
  UserPermission("OnlineInvitation", 1);
  // A helper kept from before the notice asks the same engine.
  EXPECT_TRUE(invitation->isOnlineInvitation());
  EXPECT_TRUE(invitation->m_flagOnlineInvitation);
}

TEST_F(RoomRights, AChatNoticeReachesTheObserversOfChat) {
  auto owner = std::make_shared<NSObject>();
  std::vector<std::string> heard;
  // The block writes to the local `heard` by reference, so the observer has to be removed before
  // the test returns.
  kq_addObserverWithPermissions(owner, {NSNumber::numberWithInteger(44)},
                                [&](const Id&, const NSNotification& note) { heard.push_back(note.name()); });
  UserPermission("Chat", 0);
  // Both loops are run dry before the check. Comparing the whole list then also shows that one
  // notice was not reported twice.
  platform::ProcessMainLoop().RunUntilIdle();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(heard, std::vector<std::string>{"KQChatNotify"});
  NSNotificationCenter::defaultCenter().removeObserver(owner.get());
}

TEST_F(RoomRights, OneReplyAnswersEveryWaitingRequestOfItsKindNewestFirst) {
  // A second request of the same kind is not merged into the first: both go out, each with its own
  // index.
  EXPECT_EQ(RightsSent([&] {
              Manager().requestOperateRights(1, 6, me, 1, Note("first"));
              Manager().requestOperateRights(1, 6, me, 2, Note("second"));
            }),
            (std::vector<std::string>{Mine(1, 6, 1), Mine(1, 6, 2)}));
  Reply(0, 4, 6, me);  // a query reply answers no apply
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(Manager().operateRights().size(), 2u);
  // One reply ends both requests, and both completions get index 2 from the reply, even the one
  // that had asked for 1.
  Reply(0, 1, 6, me, 2);
  EXPECT_EQ(answers, (std::vector<std::string>{"second:YES:2", "first:YES:2"}));
  EXPECT_TRUE(Manager().operateRights().empty());
}

TEST_F(RoomRights, AnApplyGrantedToAnotherUserIsRefused) {
  // The result 0 alone is not enough for a YES: the reply must also name the requesting user as
  // holder. The completion still gets the reply, hence index 0 and not "nil".
  Sent([&] { Manager().requestOperateRights(1, 4, me, 0, Note("screen")); });
  Reply(0, 1, 4, kOther);
  EXPECT_EQ(answers, std::vector<std::string>{"screen:NO:0"});
}

TEST_F(RoomRights, LeavingTheRoomAnswersEveryWaitingRequestOnce) {
  Sent([&] {
    Manager().requestOperateRights(1, 6, me, 0, Note("board"));
    Manager().requestOperateRights(4, 1, me, 0, Note("layout"));
  });
  // No server reply is involved here, so the completions get NO with a null reply. The two
  // requests differ in kind and are answered in the order they were queued.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  EXPECT_EQ(answers, (std::vector<std::string>{"board:NO:nil", "layout:NO:nil"}));
  EXPECT_TRUE(Manager().operateRights().empty());
  // A late reply finds nothing waiting, so the count stays at two.
  Reply(0, 1, 6, me);
  EXPECT_EQ(answers.size(), 2u);
}

// Follows the chain of sharedWithLayoutRights: apply for the share, then query the layout, then
// apply for the layout if nobody holds it. The completion runs once, at the point where the chain
// ends.
TEST_F(RoomRights, ShareThenLayout) {
  // Refused share: NO once, no layout query.
  EXPECT_EQ(RightsSent([&] { Manager().sharedWithLayoutRights(1, 4, me, 0, Note("refused")); }),
            std::vector<std::string>{Mine(1, 4, 0)});
  EXPECT_TRUE(RightsSent([&] { Reply(-2, 1, 4, me); }).empty());
  EXPECT_EQ(answers, std::vector<std::string>{"refused:NO:0"});
  // Layout held by another: the query's answer, no apply.
  answers.clear();
  Sent([&] { Manager().sharedWithLayoutRights(1, 6, me, 0, Note("held")); });
  EXPECT_EQ(RightsSent([&] { Reply(0, 1, 6, me, 3); }), std::vector<std::string>{Mine(4, 1, 0)});
  EXPECT_TRUE(RightsSent([&] { Reply(0, 4, 1, kOther); }).empty());
  // The share was granted, so the answer is YES although the layout stays with the other user.
  // Index 3 is from the share reply; the query reply carried 0.
  EXPECT_EQ(answers, std::vector<std::string>{"held:YES:3"});
  EXPECT_FALSE(Manager().isCanAutoLayout);
  // Layout free: an apply, and the completion gets the share reply.
  answers.clear();
  Sent([&] { Manager().sharedWithLayoutRights(1, 6, me, 0, Note("free")); });
  EXPECT_EQ(RightsSent([&] { Reply(0, 1, 6, me, 5); }), std::vector<std::string>{Mine(4, 1, 0)});
  // Holder 0 marks the layout as free, which is what triggers the apply. The completion keeps
  // waiting until that apply is answered.
  EXPECT_EQ(RightsSent([&] { Reply(0, 4, 1, 0); }), std::vector<std::string>{Mine(1, 1, 0)});
  EXPECT_TRUE(answers.empty());
  Reply(0, 1, 1, me);
  // The last reply had index 0, so the 5 shows that the share reply was kept through both layout
  // steps.
  EXPECT_EQ(answers, std::vector<std::string>{"free:YES:5"});
  EXPECT_TRUE(Manager().isCanAutoLayout);
  EXPECT_TRUE(Manager().operateRights().empty());
}

TEST_F(RoomRights, ACompletionThatQueuesWaitsForItsOwnReply) {
  Sent([&] {
    // The completion queues a request of the kind being answered. That one must stay out of the
    // current round, or a single reply would answer it too and a completion that always asks again
    // would never come to an end.
    Manager().requestOperateRights(1, 6, me, 0, [this](bool, const std::shared_ptr<OperateRightsDataObj>&) {
      answers.push_back("outer");
      Manager().requestOperateRights(1, 6, me, 0, Note("inner"));
    });
  });
  Reply(0, 1, 6, me);
  EXPECT_EQ(answers, std::vector<std::string>{"outer"});
  EXPECT_EQ(Manager().operateRights().size(), 1u);
  Reply(0, 1, 6, me);
  EXPECT_EQ(answers, (std::vector<std::string>{"outer", "inner:YES:0"}));
}

TEST_F(RoomRights, LayoutRepliesSetTheAutoLayoutAndTheReleaseEndsAHostHandBack) {
  // No request is waiting in this test, so the flag is set by the replies themselves and not by a
  // completion.
  Reply(0, 1, 1, me);
  EXPECT_TRUE(Manager().isCanAutoLayout);
  Reply(0, 4, 1, kOther);
  EXPECT_FALSE(Manager().isCanAutoLayout);
  Reply(-1, 4, 1, me);  // a failed reply changes nothing
  EXPECT_FALSE(Manager().isCanAutoLayout);
  int gaveUp = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(kNotificationGiveUpHost, nullptr, nullptr,
                                                                        [&](const NSNotification&) { ++gaveUp; });
  // A release on its own posts nothing; it counts as a host hand-back only while `isGiveHost` is
  // set.
  Reply(0, 0, 1, me);
  EXPECT_EQ(gaveUp, 0);
  Manager().isGiveHost = true;
  // Even a failed release, here -3, ends the hand-back: the notification goes out once and the
  // flag is cleared.
  Reply(-3, 0, 1, me);
  EXPECT_EQ(gaveUp, 1);
  EXPECT_FALSE(Manager().isGiveHost);
  // The block counts into the local `gaveUp`, so it must not stay registered past the end of the
  // test.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
}

}  // namespace meetingadaptor
