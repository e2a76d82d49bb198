// A vote started in the real meeting window on the real meeting core, in this process,
// in a room of the fake room server: the voter window closes, the editor becomes its
// ballot in the same tab under the same name, and only then the start reaches the
// server, its fields read back with xmllint. Cancel and the voter window's own close
// send nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/support/StartupFrontPeers.h"
#include "tests/support/StartupFrontService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/uimeetingroom/OnCoreRoom.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQTabBarItemButton.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/votes/KQReceiveVoteVC.h"
#include "ui/dataarea/votes/KQVoteUserListVC.h"
#include "ui/dataarea/votes/MultipleVoteManage.h"
#include "ui/dataarea/votes/VoteResultCellView.h"
#include "ui/dataarea/votes/VoteUserListCell.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/services/MeetingServices.h"

namespace vote_start_on_core_test {

// This bounds each wait rather than setting its length: a wait ends as soon as its condition
// holds, so a passing test does not spend the 20 seconds.
constexpr uint32_t kWaitMs = 20000;
constexpr uint32_t kLocal = 5001;  // the room login's RoomUserID
constexpr int32_t kMarkerRight = 99;  // a query no one else makes: answered in order, it orders the test

// The room server, the meeting core and the window run in one process with the test, so nothing
// arrives unless the test runs the loop. Sync() orders what the window sends to the server and
// Mark() orders what the server sends to the window; a check that something did not happen means
// little without one of them before it. The fixture holds strong references to the window, its
// data area and the editor, and Leave() has to drop them before the room can close.
class VoteStartOnCore : public ::testing::Test {
 protected:
  // The data-area maker and the white board go in before Enter(), because the window takes its
  // data area while it is being entered and Enter() expects the real controller there. A failed
  // ASSERT inside Enter() leaves Enter() alone; gtest then skips the test body but still runs
  // TearDown().
  void SetUp() override {
    ASSERT_TRUE(testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
    TextSystem::useFixedMetrics();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    testsupport::FakeWhiteBoardController::Install([](const std::string&) {}, &wb);
    Enter();
  }

  // The room is left first, while the maker and the white board its window was built with are
  // still installed.
  void TearDown() override {
    Leave();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingServices::setDataAreaMaker(nullptr);
    TextSystem::usePango();
  }

  // The fake room with two guests; the local user may start votes and is made presenter.
  void Enter() {
    // The login lines come from the shared join script. The three 6501 lines added below are all
    // answers to the one room login: the room with its user, the role table, then the guests.
    std::string script = oncore::JoinScriptLogin();
    ASSERT_FALSE(script.empty());
    // Alice's role here has to match the RoleCode of the next answer, since that is the entry
    // carrying the vote and white-board permissions.
    script += R"(6501 compressed <cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/></RoomInfo>)"
              R"(<UserInfo><DisplayName val="Alice"/><Role val="chair"/></UserInfo></cmd>)"
              "\n";
    script += R"(6501 stored <cmd id="6631"><Role><RoleCode val="chair"/><Permissions><Voteshare val="1"/>)"
              R"(<Whiteboard val="1"/></Permissions></Role><RoleEnd/></cmd>)"
              "\n";
    // Two guests, 4002 and 4003, make three users together with the local 5001, which is the count
    // waited for at the end of this method.
    script += R"(6501 stored <cmd id="6602"><User><UserID val="4002"/><Right val="1"/><UserLevel val="0"/>)"
              R"(<Name val="guest"/><DisplayName val="guest"/><Role val="attendee"/><DataState val="0"/>)"
              R"(<VNCState val="0"/></User><User><UserID val="4003"/><Right val="1"/><UserLevel val="0"/>)"
              R"(<Name val="third"/><DisplayName val="third"/><Role val="attendee"/><DataState val="0"/>)"
              R"(<VNCState val="0"/></User></cmd>)"
              "\n";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the server reads it.
    std::ofstream(dir / "room.script") << script;
    std::string error;
    server = oncore::StartRoomServer(dir / "room.script", &error);
    ASSERT_TRUE(server) << error;
    window = oncore::EnterRoom(*server, frames, kWaitMs);
    ASSERT_TRUE(window) << "the meeting window shows";
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    // From here on Leave() has a room to leave. Had an earlier step failed, it would skip the
    // window's part and just drop the server.
    entered = true;
    ASSERT_TRUE(Sync());
    // Later matches overwrite earlier ones, so the session kept is that of the last room login.
    // Send() needs it to push commands into the room.
    for (const auto& command : server->Commands())
      if (command.commandId == 6501) session = command.sessionId;
    // Data state 2 is what the wait below reads back as the presenter. A successful Send() does
    // not mean the window has applied it, hence the wait on the user table.
    ASSERT_TRUE(SUCCEEDED(server->Send(session, R"(<cmd id="6609"><UserID val="5001"/><DataState val="2"/></cmd>)",
                                       testsupport::ConfPacking::kStored)));
    ASSERT_TRUE(NSRunLoop::runUntil(
        [] {
          RoomUserInfoObj local;
          auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get();
          return users && users->getLocalUser(&local) && local.bDataState == 2;
        },
        kWaitMs))
        << "the local user is presenter";
    ASSERT_TRUE(NSRunLoop::runUntil([this] { return UserCount() == 3; }, kWaitMs)) << "the two guests are listed";
  }

  // Safe to reach after a partial Enter(): the window's part runs when the room was entered, and
  // the server is dropped either way.
  void Leave() {
    if (entered) {
      // The permission manager is shared by the whole process and outlives this room, so its
      // operate rights are cleared before the next test enters another one.
      RolePermissionManager::shared().clearOperateRights();
      // LeaveRoom() waits until the window has expired, so it gets a weak reference and the three
      // strong ones are released first. One left behind would make it wait out the full kWaitMs.
      std::weak_ptr<KQWndMainFrameCtrl> ctrl = window;
      editor.reset();
      area.reset();
      window.reset();
      oncore::LeaveRoom(ctrl, kWaitMs);
      entered = false;
    }
    // The server goes last, so that it is still there to talk to while the window and the client
    // leave.
    server.reset();
  }

  // Without a user manager the list stays empty and the count is 0, so a wait on this can start
  // before the manager exists.
  static size_t UserCount() {
    auto list = NSMutableArray::make();
    if (auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get()) users->getUserList(list.get());
    return list->count();
  }

  // True means that an answer came, not that the right was granted: both callback arguments are
  // ignored.
  bool Operate(int32_t operate, int32_t right, int32_t index) {
    // The flag is shared with the callback because an answer may come after the wait has timed
    // out, when this call's locals are gone.
    auto answered = std::make_shared<bool>(false);
    RolePermissionManager::shared().requestOperateRights(
        operate, right, static_cast<int32_t>(kLocal), index,
        [answered](bool, const std::shared_ptr<OperateRightsDataObj>&) { *answered = true; });
    return NSRunLoop::runUntil([answered] { return *answered; }, kWaitMs);
  }

  // Returns once every command written before now has reached the server: two queries
  // the room answers in order.
  bool Sync() {
    // The second query is not sent until the first is answered, and not at all if that one timed
    // out. The worst case is therefore two waits, 40 seconds, before this returns false.
    return Operate(RolePermissionManager::kQuery, kMarkerRight, 0) && Operate(RolePermissionManager::kQuery, kMarkerRight, 0);
  }

  // The vote starts the server received, as their texts.
  std::vector<std::string> Starts() {
    // A 6700 command is an envelope for several messages: 6739 is a start, 6740 a stop and 6743 an
    // answer, so the inner id has to be looked for in the text. The search covers everything
    // received since the server started, which makes the count cumulative over a test.
    std::vector<std::string> out;
    for (const auto& command : server->Commands())
      if (command.commandId == 6700 && command.text.find("id=\"6739\"") != std::string::npos) out.push_back(command.text);
    return out;
  }

  // Each call overwrites the same file. The expression stands in single quotes on the shell's
  // command line, so it may hold double quotes but no single ones.
  std::string XPath(const std::string& xml, const std::string& expression) {
    testsupport::WriteFile(dir / "cmd.xml", xml);
    std::string answer = testsupport::ShellOutput("xmllint --xpath '" + expression + "' " + dir / "cmd.xml");
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  // A new editor with a vote of two questions, the second of three choices.
  void Compose() {
    // The window makes the editor itself, and the loop is run until idle so that work it posted is
    // done before the vote list is read.
    window->createNewVote();
    NSRunLoop::runUntilIdle();
    auto& votes = *area->multipleVoteManage();
    ASSERT_EQ(votes.voteItems.size(), 1u);
    editor = std::dynamic_pointer_cast<KQEditVoteContentVC>(votes.voteItems[0]);
    ASSERT_TRUE(editor);
    editor->view();
    // The texts go straight into the editor's model instead of being typed. A new model is relied
    // on to hold one question with two choices, which are filled by index below.
    auto& model = *editor->voteInfo;
    model.topic = "Lunch";
    model.desc = "Where and when";
    model.subVoteInfos[0]->subTopic = "Place";
    (*model.subVoteInfos[0]->items)[0]->content = "Harbour";
    (*model.subVoteInfos[0]->items)[1]->content = "Hill";
    // A new question also comes with two choices, so one is appended to make three. Clearing
    // isRadio makes it multiple choice, which the start test expects as Type 2, against Type 1 for
    // the first question.
    auto second = std::make_shared<SubVoteInfoModel>();
    second->subTopic = "Time";
    second->isRadio = false;
    (*second->items)[0]->content = "Noon";
    (*second->items)[1]->content = "One";
    second->items->push_back(std::make_shared<VoteItemModel>());
    second->items->back()->content = "Two";
    model.subVoteInfos.push_back(second);
  }

  // Presses start; `inWindow` runs inside the voter window's modal run, which on the
  // real clock lasts until something ends it.
  void StartWith(const std::function<void()>& inWindow) {
    // Guards the posted step: if the click returns without having run it, the flag is cleared and
    // the step does nothing when the loop reaches it later, rather than touching a test that has
    // moved on.
    auto alive = std::make_shared<bool>(true);
    // Posted before the click, because the click does not return while the voter window is modal;
    // the modal run itself picks this step up.
    NSRunLoop::post([alive, inWindow, this] {
      if (!*alive) return;
      if (!editor->userListVC || !NSApplication::shared()->runsModalSession(*editor->selectUserWnd)) {
        ADD_FAILURE() << "the voter window is not modal";
        // Without this the click below would not return, and the failure just recorded would
        // become a hang.
        if (editor->selectUserWnd) NSApplication::shared()->stopModalForWindow(*editor->selectUserWnd, 0);
        return;
      }
      inWindow();
      // The run ends with the steps; should it not, it ends here for the test to go on.
      NSRunLoop::post([this] {
        // The steps may have closed the window or let it go, so it is looked up again here instead
        // of being captured beforehand.
        auto voters = editor ? editor->selectUserWnd : nullptr;
        if (!voters || !NSApplication::shared()->runsModalSession(*voters)) return;
        ADD_FAILURE() << "the voter window stayed modal";
        NSApplication::shared()->stopModalForWindow(*voters, 0);
      });
    });
    // Blocks for the whole modal run. That is why the steps given by the tests can refer to the
    // tests' own locals.
    editor->startVoteButton->performClick();
    *alive = false;
  }

  // What the room relays to the local user: a member's 6700 of that message.
  void Relay(uint32_t from, const std::string& msg) {
    // The message is wrapped as the room would deliver it, from the given member to the local
    // user. The sender decides whose answer it is, so a test can speak for a guest, for the
    // creator himself or for a stranger.
    const std::string cmd = "<cmd id=\"6700\"><SrcUserID val=\"" + std::to_string(from) + "\"/><DstUserID val=\"" +
                            std::to_string(kLocal) + "\"/>" + msg + "</cmd>";
    ASSERT_TRUE(SUCCEEDED(server->Send(session, cmd, testsupport::ConfPacking::kStored)));
  }
  void RelayAnswer(uint32_t from, uint64_t voteId, bool giveUp, const std::string& rets) {
    // A vote id travels as its low 32 bits read as signed: 3000000000 is written as -1294967296.
    // Item and Sel in `rets` count questions and choices from 0.
    Relay(from, "<msg id=\"6743\"><ID val=\"" + std::to_string(static_cast<int32_t>(voteId)) + "\"/><Giveup val=\"" +
                    (giveUp ? "1" : "0") + "\"/>" + rets + "</msg>");
  }
  // Returns once everything the room sent before has reached the window: a data-state
  // change of the first guest, sent after it, has.
  bool Mark() {
    // The state alternates 1, 0, 1 and so on, starting from the 0 the script gave the guest.
    // Sending the same value twice would let the wait succeed on the old state before the new
    // command arrived.
    const int state = ++marks % 2;
    const std::string cmd = "<cmd id=\"6609\"><UserID val=\"4002\"/><DataState val=\"" + std::to_string(state) + "\"/></cmd>";
    if (!SUCCEEDED(server->Send(session, cmd, testsupport::ConfPacking::kStored))) return false;
    return NSRunLoop::runUntil(
        [state] {
          auto list = NSMutableArray::make();
          if (auto* users = ConfDataContainerAdaptor::getInstance()->userMgr.get()) users->getUserList(list.get());
          for (const Id& element : list->items())
            if (auto user = ns_cast<RoomUserInfoObj>(element); user && user->dwUserID == 4002) return user->bDataState == state;
          return false;
        },
        kWaitMs);
  }
  // The counterpart of Starts() for message 6740, cumulative in the same way: a second press that
  // sends nothing leaves the count at 1.
  std::vector<std::string> Stops() {
    std::vector<std::string> out;
    for (const auto& command : server->Commands())
      if (command.commandId == 6700 && command.text.find("id=\"6740\"") != std::string::npos) out.push_back(command.text);
    return out;
  }

  testsupport::TempDir dir;
  // Stays 0 until Enter() finds the room login among the server's commands.
  uint16_t session = 0;
  int marks = 0;
  MainFrameClass frames;
  std::unique_ptr<testsupport::FakeConfServer> server;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
  std::shared_ptr<KQEditVoteContentVC> editor;
  bool entered = false;
};

// The order is proved from inside the swap: an observer of the local start notification flushes
// the connection and counts the starts at the server at that moment. Afterwards the ballot, its
// tab and each field of the one start are checked.
TEST_F(VoteStartOnCore, TheWindowClosesTheBallotTakesTheTabAndOnlyThenTheStartReachesTheServer) {
  Compose();
  // The vote id, the tab and the name are taken from the editor now, to be compared with the
  // ballot that replaces it.
  const uint64_t voteId = editor->int_UserData;
  auto tab = editor->item();
  ASSERT_TRUE(tab);
  const int64_t tabId = tab->itemID();
  const std::string name = editor->name;
  // Synced first, so that an empty list means nothing was sent and not that something is still on
  // its way.
  ASSERT_TRUE(Sync());
  ASSERT_TRUE(Starts().empty()) << "the editor alone sends nothing";

  // What holds when the manager hears the start, once everything written before it has
  // reached the server: the window closed, no start at the server.
  bool heard = false, windowOpenAtSwap = true, synced = false;
  // This and the flags above start at values that fail the checks, so an observer that is not
  // called cannot pass for a correct order.
  size_t startsAtSwap = 99;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName(
      kLocalStartVoteNotification, nullptr, nullptr, [&](const NSNotification&) {
        heard = true;
        windowOpenAtSwap = editor->selectUserWnd && editor->selectUserWnd->isVisible();
        // Runs the loop inside the notification. A start written before the swap would reach the
        // server here and be counted on the next line.
        synced = Sync();
        startsAtSwap = Starts().size();
      });
  std::vector<uint64_t> chosen;
  StartWith([&] {
    auto& list = *editor->userListVC;
    ASSERT_EQ(list.userList.size(), 3u);
    // The first guest in the list's order does not vote.
    long skipped = -1;
    // If the list reads 5001, 4002, 4003, row 1 is skipped and `chosen` becomes 5001, 4003. The
    // order is kept because the ballot and the start are compared with it position by position.
    for (size_t row = 0; row < list.userList.size(); ++row) {
      if (skipped < 0 && list.userList[row]->userID != kLocal) {
        skipped = static_cast<long>(row);
        continue;
      }
      chosen.push_back(list.userList[row]->userID);
    }
    ASSERT_GE(skipped, 0);
    auto cell = std::dynamic_pointer_cast<VoteUserListCell>(list.allUserTableView->viewAtColumn(0, skipped, true));
    ASSERT_TRUE(cell);
    // Voters are listed as selected, so one click takes the guest out.
    cell->selectorButton->performClick();
    list.timeTextField->setStringValue("7");
    list.rememberUserNameButton->performClick();
    list.okButton->performClick();
  });
  // The observer refers to this test's locals, so it is removed as soon as the start is over.
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  // An ASSERT inside the steps leaves just the lambda. This one stops the test before chosen[0]
  // and chosen[1] are read below.
  ASSERT_EQ(chosen.size(), 2u);

  EXPECT_TRUE(heard);
  EXPECT_FALSE(windowOpenAtSwap) << "the voter window closes first";
  EXPECT_TRUE(synced);
  EXPECT_EQ(startsAtSwap, 0u) << "the start reaches the room only after the swap";
  // The vote is looked up under the same id; the cast gives null if the editor still holds its
  // place.
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(area->multipleVoteManage()->findItemCtrl(voteId));
  ASSERT_TRUE(ballot);
  EXPECT_EQ(area->itemCtrl(tabId), ballot) << "the same tab";
  EXPECT_EQ(ballot->name, name);
  EXPECT_EQ(ballot->item(), tab);
  EXPECT_EQ(area->tabBar()->buttonArrayBar()->array_Items().size(), 1u);
  EXPECT_FALSE(editor->selectUserWnd->isVisible());
  EXPECT_EQ(ballot->dstUserList(), chosen);
  // The ballot's record starts with nothing counted.
  const auto& info = *ballot->voteInfo();
  EXPECT_EQ(info.votedUserCount, 0);
  EXPECT_EQ(info.giveUpUserCount, 0);
  for (const Id& element : info.itemList->items())
    for (const Id& option : ns_cast<VoteItemObj>(element)->optionList->items())
      EXPECT_EQ(ns_cast<VoteOptionObj>(option)->selectUserCount, 0);

  ASSERT_TRUE(server->WaitForCommand(
      [](const testsupport::FakeConfCommand& command) {
        return command.commandId == 6700 && command.text.find("id=\"6739\"") != std::string::npos;
      },
      kWaitMs));
  // The wait above ends at the first start. Syncing once more lets a duplicate arrive too, so that
  // the count of one means something.
  ASSERT_TRUE(Sync());
  const auto starts = Starts();
  ASSERT_EQ(starts.size(), 1u);
  const std::string& vote = starts[0];
  struct Field {
    std::string path, value;
  } fields[] = {
      {"string(/cmd/SrcUserID/@val)", std::to_string(kLocal)},
      {"count(/cmd/DstUserList/UserID)", "2"},
      {"string(/cmd/DstUserList/UserID[1]/@val)", std::to_string(chosen[0])},
      {"string(/cmd/DstUserList/UserID[2]/@val)", std::to_string(chosen[1])},
      {"string(/cmd/msg/ID/@val)", std::to_string(static_cast<int32_t>(voteId))},
      {"string(/cmd/msg/Creator/@val)", std::to_string(kLocal)},
      {"string(/cmd/msg/Name/@val)", "Lunch"},
      {"string(/cmd/msg/Desc/@val)", "Where and when"},
      {"string(/cmd/msg/Dura/@val)", "7"},
      {"string(/cmd/msg/Remem/@val)", "1"},
      {"count(/cmd/msg/Item)", "2"},
      {"string(/cmd/msg/Item[1]/Type/@val)", "1"},
      {"string(/cmd/msg/Item[1]/Cont/@val)", "Place"},
      {"count(/cmd/msg/Item[1]/Opt)", "2"},
      {"string(/cmd/msg/Item[1]/Opt[1]/Text/@val)", "Harbour"},
      {"string(/cmd/msg/Item[1]/Opt[2]/Text/@val)", "Hill"},
      {"string(/cmd/msg/Item[2]/Type/@val)", "2"},
      {"string(/cmd/msg/Item[2]/Cont/@val)", "Time"},
      {"count(/cmd/msg/Item[2]/Opt)", "3"},
      {"string(/cmd/msg/Item[2]/Opt[3]/Text/@val)", "Two"},
      // A start carries no count, or only zero ones.
      {"count(/cmd/msg/Item/Opt/*[not(self::Text)][@val!=\"0\"])", "0"},
      {"count(/cmd/msg/*[self::Voted or self::Giveup][@val!=\"0\"])", "0"},
  };
  // An absent attribute reads as an empty string and so fails its comparison. EXPECT lets the
  // remaining fields be checked after a mismatch.
  for (const auto& f : fields) EXPECT_EQ(XPath(vote, f.path), f.value) << f.path << "\n" << vote;
}

// Both ways out are tried in turn on the same editor, so the second pass also shows that the first
// left it able to open the voter window again.
TEST_F(VoteStartOnCore, CancelAndTheVoterWindowsOwnCloseSendNothing) {
  Compose();
  const uint64_t voteId = editor->int_UserData;
  for (bool ownClose : {false, true}) {
    SCOPED_TRACE(ownClose ? "the window's close" : "cancel");
    bool heard = false;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        kLocalStartVoteNotification, nullptr, nullptr, [&](const NSNotification&) { heard = true; });
    StartWith([&] {
      if (ownClose) editor->selectUserWnd->performAction("performClose:", nullptr);
      else editor->userListVC->cancelButton->performClick();
    });
    NSNotificationCenter::defaultCenter().removeObserver(token.get());
    // Gives a start sent by mistake the time to reach the server before the list is checked for
    // being empty.
    ASSERT_TRUE(Sync());
    EXPECT_FALSE(heard);
    EXPECT_FALSE(editor->selectUserWnd->isVisible());
    EXPECT_FALSE(editor->userListVC);
    EXPECT_TRUE(Starts().empty());
    EXPECT_EQ(area->multipleVoteManage()->findItemCtrl(voteId), editor) << "the editor stays";
  }
}

// Follows one vote with three voters to its end: the creator answers in his ballot, 4002 by relay,
// and 4003 abstains. Repeated, foreign and late answers are mixed in, and each group is followed
// by Mark() so that the tally is read after the window has handled it.
TEST_F(VoteStartOnCore, TheCreatorsBallotTalliesTheRelayedAnswersOncePerChosenVoterAndAnEndedVoteStaysEnded) {
  Compose();
  const uint64_t voteId = editor->int_UserData;
  // Everyone listed votes: the local user and both guests.
  StartWith([&] { editor->userListVC->okButton->performClick(); });
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(area->multipleVoteManage()->findItemCtrl(voteId));
  ASSERT_TRUE(ballot);
  ASSERT_TRUE(ballot->isLocalUserCreate());
  ASSERT_EQ(ballot->dstUserList().size(), 3u);
  ASSERT_TRUE(server->WaitForCommand([](const testsupport::FakeConfCommand& c) { return c.text.find("id=\"6739\"") != std::string::npos; },
                                     kWaitMs));
  // Refers to the ballot's own record, so the checks further down see the counts change as answers
  // arrive.
  const auto& info = *ballot->voteInfo();
  const auto option = [&](size_t question, size_t index) {
    auto item = ns_cast<VoteItemObj>(info.itemList->objectAtIndex(question));
    return ns_cast<VoteOptionObj>(item->optionList->objectAtIndex(index));
  };

  // The creator's own answer counts once, through his ballot.
  auto row = std::dynamic_pointer_cast<VoteQuestionCell>(ballot->tableView->viewAtColumn(0, 0, true));
  ASSERT_TRUE(row);
  // The creator picks the first choice of the first question and leaves the second question alone,
  // so the counts expected there come from 4002 only.
  row->itemList[0]->selectedButton->performClick();
  ballot->voteButton->performClick();
  EXPECT_EQ(info.votedUserCount, 1);
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateClosed) << "his own answer closed his ballot";
  // His answer has to be on the server before the room's copy of it is played back.
  ASSERT_TRUE(server->WaitForCommand([](const testsupport::FakeConfCommand& c) { return c.text.find("id=\"6743\"") != std::string::npos; },
                                     kWaitMs));
  RelayAnswer(kLocal, voteId, false, R"(<Ret><Item val="0"/><Sel val="0"/></Ret>)");
  // Harbour and Hill are choices 0 and 1 of the first question, so this is a vote for Hill, then
  // for Noon and Two in the second.
  RelayAnswer(4002, voteId, false, R"(<Ret><Item val="0"/><Sel val="1"/></Ret><Ret><Item val="1"/><Sel val="0"/><Sel val="2"/></Ret>)");
  ASSERT_TRUE(Mark());
  EXPECT_EQ(info.votedUserCount, 2) << "the room's copy of the creator's own answer is not counted again";
  EXPECT_TRUE(ballot->voteButton->isHidden()) << "answers arriving give him no second vote";
  // A second answer from a voter, and one from a user who was not chosen, change nothing.
  RelayAnswer(4002, voteId, false, R"(<Ret><Item val="0"/><Sel val="1"/></Ret>)");
  RelayAnswer(4999, voteId, false, R"(<Ret><Item val="0"/><Sel val="1"/></Ret>)");
  ASSERT_TRUE(Mark());
  EXPECT_EQ(info.votedUserCount, 2);
  EXPECT_EQ(info.giveUpUserCount, 0);
  EXPECT_EQ(option(0, 0)->selectUserCount, 1);
  EXPECT_EQ(option(0, 1)->selectUserCount, 1);
  // The share is of those who answered, not of those asked: one of two gives 0.5, where one of the
  // three voters would give about 0.33.
  EXPECT_DOUBLE_EQ(option(0, 1)->percentage, 0.5);
  EXPECT_EQ(option(1, 0)->selectUserCount, 1);
  EXPECT_EQ(option(1, 2)->selectUserCount, 1);
  EXPECT_DOUBLE_EQ(option(1, 1)->percentage, 0);
  // The same row was a question cell before the creator voted; now it has to be a result cell.
  auto results = std::dynamic_pointer_cast<VoteResultCellView>(ballot->tableView->viewAtColumn(0, 0, true));
  ASSERT_TRUE(results) << "the creator sees result rows";
  EXPECT_EQ(results->resultList[1]->scaleLabel->stringValue(), "1(50%)");
  EXPECT_TRUE(ballot->isCountingDown()) << "one voter is still out";
  // The last voter abstains: everyone answered, the countdown stops.
  RelayAnswer(4003, voteId, true, "");
  ASSERT_TRUE(Mark());
  EXPECT_EQ(info.giveUpUserCount, 1);
  EXPECT_FALSE(ballot->isCountingDown());
  // The two answers and the one abstention add up to the three asked, which is why the countdown
  // could stop.
  EXPECT_EQ(ballot->numberContentLabel->stringValue(), "3 asked, 2 answered, 1 abstained");
  ASSERT_TRUE(Stops().empty());

  // The creator's stop reaches the room; a late answer and a stop notice leave it ended.
  ballot->resultButton->performClick();
  ASSERT_TRUE(Sync());
  // Exactly one also covers the time before the press: a stop sent by the countdown's end would
  // make it two.
  ASSERT_EQ(Stops().size(), 1u);
  EXPECT_EQ(XPath(Stops()[0], "string(/cmd/msg/ID/@val)"), std::to_string(static_cast<int32_t>(voteId)));
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  RelayAnswer(4003, voteId, false, R"(<Ret><Item val="0"/><Sel val="1"/></Ret>)");
  Relay(kLocal, "<msg id=\"6740\"><ID val=\"" + std::to_string(static_cast<int32_t>(voteId)) + "\"/></msg>");
  ASSERT_TRUE(Mark());
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  EXPECT_EQ(info.votedUserCount, 2);
  EXPECT_EQ(ballot->resultButton->title(), "Export Results");
  // The export goes under the home directory, so a temporary one is set up before the press that
  // writes the file.
  testsupport::TempHome exportHome;
  ballot->resultButton->performClick();
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Stops().size(), 1u) << "the press exported and sent no second stop";
  // A prefix check: rfind from position 0 returns 0 only if the path begins with this text.
  EXPECT_EQ(ballot->exportedFile().rfind(exportHome.path() + "/Documents/Corvalink Vote/", 0), 0u) << ballot->exportedFile();
  ballot->cancelButton->performClick();
}

// Here the creator ends the vote early, before two of the three have answered. Unlike in the test
// above, the late answer is that voter's first, so it has to be refused because the vote has ended
// and not because it is a repeat.
TEST_F(VoteStartOnCore, AVotersAnswerCountsOnceAndAfterTheCreatorsStopAFirstAnswerAndTheStopNoticeLeaveTheVoteEnded) {
  Compose();
  const uint64_t voteId = editor->int_UserData;
  StartWith([&] { editor->userListVC->okButton->performClick(); });
  auto ballot = std::dynamic_pointer_cast<KQReceiveVoteVC>(area->multipleVoteManage()->findItemCtrl(voteId));
  ASSERT_TRUE(ballot);
  ASSERT_TRUE(server->WaitForCommand([](const testsupport::FakeConfCommand& c) { return c.text.find("id=\"6739\"") != std::string::npos; },
                                     kWaitMs));
  const auto& info = *ballot->voteInfo();
  const auto count = [&](size_t question, size_t index) {
    auto item = ns_cast<VoteItemObj>(info.itemList->objectAtIndex(question));
    return ns_cast<VoteOptionObj>(item->optionList->objectAtIndex(index))->selectUserCount;
  };
  // One voter's answer naming the single choice twice counts once.
  RelayAnswer(4002, voteId, false, R"(<Ret><Item val="0"/><Sel val="0"/></Ret><Ret><Item val="0"/><Sel val="0"/></Ret>)");
  ASSERT_TRUE(Mark());
  ASSERT_EQ(info.votedUserCount, 1);
  // The creator has not voted himself, so his ballot is still open although an answer has been
  // counted.
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateArriving);
  EXPECT_EQ(count(0, 0), 1);

  // The creator stops the vote while he and the third voter have not answered.
  ballot->resultButton->performClick();
  ASSERT_TRUE(Sync());
  ASSERT_EQ(Stops().size(), 1u);
  ASSERT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  // The third voter's first answer arrives late, then the room's notice of the stop.
  RelayAnswer(4003, voteId, false, R"(<Ret><Item val="0"/><Sel val="1"/></Ret><Ret><Item val="1"/><Sel val="2"/></Ret>)");
  // Sent after the late answer, so the vote must already be ended by the creator's own press when
  // that answer arrives, without help from this notice.
  Relay(kLocal, "<msg id=\"6740\"><ID val=\"" + std::to_string(static_cast<int32_t>(voteId)) + "\"/></msg>");
  ASSERT_TRUE(Mark());
  EXPECT_EQ(ballot->type(), KQReceiveVoteVC::kStateEnded);
  EXPECT_EQ(info.votedUserCount, 1) << "the late answer is not counted";
  EXPECT_EQ(count(0, 0), 1);
  EXPECT_EQ(count(0, 1), 0);
  EXPECT_EQ(count(1, 2), 0);
  // The two who did not answer in time are not reported as abstaining; that count is for those who
  // gave up their vote.
  EXPECT_EQ(ballot->numberContentLabel->stringValue(), "3 asked, 1 answered, 0 abstained");
  EXPECT_EQ(ballot->resultButton->title(), "Export Results");
  testsupport::TempHome exportHome;
  ballot->resultButton->performClick();
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Stops().size(), 1u) << "the next press exported and sent no second stop";
  EXPECT_FALSE(ballot->exportedFile().empty());
  ballot->cancelButton->performClick();
}

}  // namespace vote_start_on_core_test
