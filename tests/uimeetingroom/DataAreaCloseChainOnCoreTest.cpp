// The data area's close chain in the real meeting window on the real meeting core, in
// this process, in a room of the fake room server: the release of the share's right the
// server receives (read back with xmllint), the server's answer (success, refusal or
// none), then the teardown, both what reaches the server and what reaches the whiteboard
// controller and the vote manager, in order. The table runs in two rooms, one where
// the local user may share and one where it may not.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/FakeWhiteBoardController.h"
#include "tests/support/FrontClientFleet.h"
#include "tests/support/StartupFrontPeers.h"
#include "tests/support/StartupFrontService.h"
#include "tests/support/TempDir.h"
#include "tests/uimeetingroom/OnCoreRoom.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/votes/KQEditVoteContentVC.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/dataarea/KQLocalShareItem.h"
#include "ui/dataarea/KQLocalShareViewController.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "platform/appkit/NSCollectionView.h"
#include "platform/appkit/NSEvent.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/KQWndStartupRoomCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace data_area_on_core_test {

// The fleet this file's tests enter, in whatever stage builds it.
const bool g_closeChainFleet = oncore::RegisterCompanyRoomFleet(CONFSERVER_PATH);

using Lines = std::vector<std::string>;
using ItemRef = KQViewMeetingDataAreaCtrl::ItemRef;

constexpr uint32_t kWaitMs = 20000;
constexpr uint32_t kLocal = 5001;  // the local user's id in the room (the room login's RoomUserID)
constexpr uint32_t kGuest = 4002;
constexpr int32_t kBoardRightsIndex = 3;
constexpr int32_t kMarkerRight = 99;  // a query no one else makes: answered in order, it orders the test
constexpr int kNoAnswer = -1;

class TestBoard : public KQViewWhiteBoardItemCtrl {};

class TestScreen : public KQViewVNCCtrl {
 public:
  uint64_t getVNCHostUserID() const override { return userID; }
};

class TestMedia : public KQViewMediaShareCtrl {};

class TestBallot : public KQViewMeetingDataItemCtrl {
 public:
  void initData() override { itemType = kItemTypeVote; }
};

std::string Join(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A command the server received as one line, its fields read with xmllint.
std::string Rendered(const testsupport::TempDir& dir, const std::string& text) {
  const int32_t id = testsupport::FakeConfServer::CommandIdOf(text);
  const char* xpath = nullptr;
  switch (id) {
    case 6530:
      xpath = "concat(/cmd/Operation/@val, \",\", /cmd/RightType/@val, \",\", /cmd/UserID/@val, \",\", /cmd/RightIndex/@val)";
      break;
    case 6509:
      xpath = "concat(/cmd/UserID/@val, \" VNCState=\", /cmd/VNCState/@val, \" MediaShareState=\", "
              "/cmd/MediaShareState/@val, \",\", /cmd/AudioShareID/@val, \",\", /cmd/VideoShareID/@val)";
      break;
    case 6700:
      xpath = "concat(/cmd/msg/@id, \" ID=\", /cmd/msg/ID/@val)";
      break;
    default:
      return std::to_string(id);
  }
  testsupport::WriteFile(dir / "cmd.xml", text);
  return std::to_string(id) + " " + FirstLine(testsupport::ShellOutput("xmllint --xpath '" + std::string(xpath) + "' " + dir / "cmd.xml"));
}

class DataAreaOnCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::FrontClientFleet::client && testsupport::FrontClientFleet::client->ok());
    TextSystem::useFixedMetrics();
    MeetingServices::setDataAreaMaker([] { return KQViewMeetingDataAreaCtrl::make(); });
    MeetingServices::setShareWindowMaker([] { return KQShareController::make(); });
    testsupport::FakeWhiteBoardController::Install([this](const std::string& line) { calls.push_back(line); }, &wb);
  }

  void TearDown() override {
    Leave();
    testsupport::FakeWhiteBoardController::Uninstall();
    MeetingServices::setShareWindowMaker(nullptr);
    MeetingServices::setDataAreaMaker(nullptr);
    TextSystem::usePango();
  }

  // Enters the fake room; the local user may share when `enable`. The room holds a guest.
  void Enter(bool enable) {
    std::string script = oncore::JoinScriptLogin();
    ASSERT_FALSE(script.empty());
    const std::string creates = enable ? R"(<CreateWhiteboard val="1"/><CreateAppshare val="1"/><CreateMediashare val="1"/>)" : "";
    script += R"(6501 compressed <cmd id="6601" ver="3.0"><Result val="0"/><RoomInfo><Name val="Blue"/></RoomInfo>)"
              R"(<UserInfo><DisplayName val="Alice"/><Role val="attendee"/></UserInfo></cmd>)"
              "\n";
    script += R"(6501 stored <cmd id="6631"><Role><RoleCode val="attendee"/><Permissions><Whiteboard val="1"/>)"
              R"(<Appshare val="1"/><Mediashare val="1"/>)" +
              creates + R"(</Permissions></Role><RoleEnd/></cmd>)" + "\n";
    script += R"(6501 stored <cmd id="6602"><User><UserID val="4002"/><Right val="1"/><UserLevel val="0"/>)"
              R"(<Name val="guest"/><DisplayName val="guest"/><Role val="attendee"/><DataState val="0"/>)"
              R"(<VNCState val="0"/></User></cmd>)"
              "\n";
    std::ofstream(dir / "room.script") << script;
    std::string error;
    server = oncore::StartRoomServer(dir / "room.script", &error);
    ASSERT_TRUE(server) << error;
    window = oncore::EnterRoom(*server, frames, kWaitMs);
    ASSERT_TRUE(window) << "the meeting window shows";
    area = std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(window->viewCtrl_MeetingDataArea);
    ASSERT_TRUE(area);
    area->closeVote = [this](const ItemRef&, uint64_t voteId) { calls.push_back("Votes.closeVote(" + std::to_string(voteId) + ")"); };
    ASSERT_TRUE(NSRunLoop::runUntil([enable] { return RolePermissionManager::shared().shareHelper()->enable() == enable; }, kWaitMs))
        << "the role table set the right to share";
    ASSERT_TRUE(Sync());
    entered = true;
  }

  void Leave() {
    if (entered) {
      RolePermissionManager::shared().clearOperateRights();
      std::weak_ptr<KQWndMainFrameCtrl> ctrl = window;
      area.reset();
      window.reset();
      oncore::LeaveRoom(ctrl, kWaitMs);
      entered = false;
    }
    server.reset();
    for (bool& right : held) right = false;
  }

  // Asks the room for the right and waits for its answer.
  bool Operate(int32_t operate, int32_t right, int32_t index) {
    auto answered = std::make_shared<bool>(false);
    RolePermissionManager::shared().requestOperateRights(
        operate, right, static_cast<int32_t>(kLocal), index,
        [answered](bool, const std::shared_ptr<OperateRightsDataObj>&) { *answered = true; });
    return NSRunLoop::runUntil([answered] { return *answered; }, kWaitMs);
  }

  // Returns once every answer the room sent before now has been handled and every
  // command written since has reached the server: two queries the room answers in order.
  bool Sync() {
    return Operate(RolePermissionManager::kQuery, kMarkerRight, 0) && Operate(RolePermissionManager::kQuery, kMarkerRight, 0);
  }

  // The local user holds the three share rights, or none of them.
  void HoldShareRights(bool hold) {
    const int32_t rights[][2] = {{4, 0}, {5, 0}, {6, kBoardRightsIndex}};
    for (size_t i = 0; i < 3; ++i) {
      if (held[i] == hold) continue;
      ASSERT_TRUE(Operate(hold ? RolePermissionManager::kApply : RolePermissionManager::kRelease, rights[i][0], rights[i][1]));
      held[i] = hold;
    }
  }

  // A tab of the kind owned by `owner`, from the test controllers.
  std::shared_ptr<KQTabBarItemButton> AddTab(int32_t itemType, uint32_t owner, ItemRef* made) {
    ItemRef ctrl;
    int32_t dataType = kDataTypeWhiteBoard;
    uint64_t userData = nextContent++;
    switch (itemType) {
      case kItemTypeWhiteBoard: {
        auto board = KQViewMeetingDataItemCtrl::initWithNibName<TestBoard>("KQViewWhiteBoard", nullptr);
        board->rightsIndex = kBoardRightsIndex;
        ctrl = board;
        break;
      }
      case kItemTypeDesktopShare: {
        auto screen = KQViewMeetingDataItemCtrl::initWithNibName<TestScreen>("KQViewVNC", nullptr);
        screen->itemType = kItemTypeDesktopShare;
        ctrl = screen;
        dataType = kDataTypeDesktopShare;
        userData = owner;
        break;
      }
      case kItemTypeMediaShare: {
        auto media = KQViewMeetingDataItemCtrl::initWithNibName<TestMedia>("KQViewMediaShare", nullptr);
        media->int_ShareUserID = owner;
        ctrl = media;
        dataType = kDataTypeMediaShare;
        userData = owner;
        break;
      }
      default:
        ctrl = KQViewMeetingDataItemCtrl::initWithNibName<TestBallot>("KQVoteContent", nullptr);
        dataType = kDataTypeVote;
        break;
    }
    ctrl->userID = owner;
    if (itemType == kItemTypeWhiteBoard || itemType == kItemTypeVote) ctrl->int_UserData = userData;
    auto tab = area->addMeetingDataItem(ctrl, "tab", dataType, userData, static_cast<int32_t>(owner));
    if (tab && (itemType == kItemTypeDesktopShare || itemType == kItemTypeMediaShare))
      ctrl->int_UserData = static_cast<uint64_t>(tab->itemID());
    *made = ctrl;
    return tab;
  }

  bool InStrip(int64_t itemId) {
    for (const auto& item : area->tabBar()->buttonArrayBar()->array_Items())
      if (item->itemID() == itemId) return true;
    return false;
  }

  // What the server received from `from` on, as lines, without the ordering queries.
  Lines Received(size_t from) {
    Lines out;
    const auto commands = server->Commands();
    for (size_t i = from; i < commands.size(); ++i) {
      const std::string line = Rendered(dir, commands[i].text);
      if (line.rfind("6530 4," + std::to_string(kMarkerRight) + ",", 0) == 0) continue;
      out.push_back(line);
    }
    return out;
  }

  testsupport::TempDir dir;
  MainFrameClass frames;
  std::unique_ptr<testsupport::FakeConfServer> server;
  std::shared_ptr<testsupport::FakeWhiteBoardController> wb;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQViewMeetingDataAreaCtrl> area;
  Lines calls;  // the whiteboard controller's and the vote manager's
  bool entered = false;
  bool held[3] = {false, false, false};
  uint64_t nextContent = 70;
};

TEST_F(DataAreaOnCore, TheCloseChainReleasesTheRightAtTheServerThenTearsDownInOrder) {
  struct Right {
    int32_t right, index;
  };
  const Right rights[] = {{6, kBoardRightsIndex}, {4, 0}, {5, 0}, {0, 0}};
  for (bool enable : {true, false}) {
    Enter(enable);
    ASSERT_TRUE(area);
    for (uint32_t owner : {kLocal, kGuest})
      for (int32_t kind : {kItemTypeWhiteBoard, kItemTypeDesktopShare, kItemTypeMediaShare, kItemTypeVote})
        for (bool leaving : {false, true})
          for (int answer : {0, 1, kNoAnswer}) {
            SCOPED_TRACE("owner " + std::to_string(owner) + " kind " + std::to_string(kind) + " enable " + std::to_string(enable) +
                         " leaving " + std::to_string(leaving) + " answer " + std::to_string(answer));
            // A release the room refuses is one of a right the user does not hold.
            RolePermissionManager::shared().clearOperateRights();
            server->HoldAnswers(nullptr);
            HoldShareRights(answer != 1);
            ItemRef ctrl;
            auto tab = AddTab(kind, owner, &ctrl);
            ASSERT_TRUE(tab);
            const int64_t id = tab->itemID();
            const uint64_t content = ctrl->int_UserData;
            auto view = ctrl->view();
            ASSERT_TRUE(Sync());
            const size_t from = server->Commands().size();
            calls.clear();
            if (answer == kNoAnswer)
              server->HoldAnswers([](const testsupport::FakeConfCommand& command) {
                return command.commandId == 6530 && command.text.find("<Operation val=\"0\"") != std::string::npos;
              });
            if (leaving) {
              area->autoCloseAllSelfShareItem(true);
            } else {
              area->onTabBarItemWillClosed(tab);
              NSRunLoop::runUntilIdle();
              if (owner != kLocal) {
                auto alert = area->closeOtherShareAlert();
                ASSERT_TRUE(alert && alert->isSheetRunning()) << "another user's tab is closed only when confirmed";
                EXPECT_EQ(alert->informativeText(), KQCommonString::getCommonStringByKey("MeetingInsideCloseOtherSharedTip")->utf8());
                alert->buttons()[1]->performClick();
                NSRunLoop::runUntilIdle();
              }
            }
            ASSERT_TRUE(Sync());

            const bool closes = !(leaving && owner != kLocal);  // leaving closes one's own tabs only
            const bool asks = closes && kind != kItemTypeVote && enable;
            const Right& r = rights[kind];
            const std::string user = std::to_string(owner);
            Lines expectedServer, expectedCalls;
            if (asks)
              expectedServer.push_back("6530 0," + std::to_string(r.right) + "," + user + "," + std::to_string(r.index));
            const bool tornDown = closes && (!asks || leaving || answer == 0);
            if (tornDown) {
              switch (kind) {
                case kItemTypeWhiteBoard:
                  expectedCalls.push_back((leaving ? "WB.onlyCloseWB(" : "WB.closeWB(") + std::to_string(content) + ")");
                  break;
                // The room adaptor gives the share's right back with the end of the share.
                case kItemTypeDesktopShare:
                  expectedServer.push_back("6530 0,4," + user + ",0");
                  expectedServer.push_back("6509 " + user + " VNCState=0 MediaShareState=,,");
                  break;
                case kItemTypeMediaShare:
                  expectedServer.push_back("6530 0,5," + user + ",0");
                  expectedServer.push_back("6509 " + user + " VNCState= MediaShareState=0,0,0");
                  break;
                default:
                  expectedCalls.push_back("Votes.closeVote(" + std::to_string(content) + ")");
                  expectedServer.push_back("6700 6741 ID=" + std::to_string(content));
                  break;
              }
            }
            EXPECT_EQ(Join(Received(from)), Join(expectedServer));
            EXPECT_EQ(Join(calls), Join(expectedCalls));
            EXPECT_EQ(InStrip(id), !tornDown);
            EXPECT_EQ(area->itemCtrl(id) != nullptr, !tornDown);
            EXPECT_EQ(view->superview() != nullptr, !tornDown || leaving) << "leaving leaves the views in place";
            // What the row left: its refused or unanswered tab goes without a word to the room.
            if (InStrip(id)) {
              area->dataAreaCloseItem(id);
            }
            if (answer == 0 && asks) held[kind == kItemTypeWhiteBoard ? 2 : kind == kItemTypeDesktopShare ? 0 : 1] = false;
          }
    Leave();
  }
}

// The share window's whiteboard asks the room for right 6 (6530); the grant reaches the
// whiteboard controller, whose board comes as a tab holding a page; the user's close of it
// releases right 6 with the grant's rights index, and only then closes the board.
TEST_F(DataAreaOnCore, TheShareWindowsWhiteboardAsksRightSixItsGrantOpensABoardAndItsCloseReleasesIt) {
  Enter(true);
  ASSERT_TRUE(area && wb);
  std::shared_ptr<TestBoard> board;
  int32_t grantedIndex = -1;
  wb->onNewBoard = [&](const std::shared_ptr<OperateRightsDataObj>& granted) {
    board = KQViewMeetingDataItemCtrl::initWithNibName<TestBoard>("KQViewWhiteBoard", nullptr);
    board->rightsIndex = granted->rights_index;
    grantedIndex = granted->rights_index;
    board->userID = static_cast<uint64_t>(granted->user);
    board->int_UserData = 90;
    board->initItemCtrlView();
    wb->AddBoard(board, 90, "Whiteboard 1", 1, static_cast<uint64_t>(granted->user));
  };
  auto share = std::dynamic_pointer_cast<KQShareController>(window->wndCtrl_Share);
  ASSERT_TRUE(share);
  share->showKQWindow();
  auto choice = std::dynamic_pointer_cast<KQLocalShareItem>(share->localVC->collectionView()->itemAtIndexPath({0, 1}));
  ASSERT_TRUE(choice);
  ASSERT_EQ(choice->shareTypeStr(), "ShareWhiteboard");
  auto down = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, 1, share->window());
  choice->view()->mouseDown(*down);
  NSRunLoop::runUntilIdle();
  const size_t from = server->Commands().size();
  calls.clear();
  share->startShareBtn()->performClick();
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return board != nullptr; }, kWaitMs)) << Join(Received(from));
  ASSERT_TRUE(Sync());
  NSRunLoop::runUntilIdle();
  const std::string user = std::to_string(kLocal);
  Lines asked;
  for (const auto& line : Received(from))
    if (line.rfind("6530 ", 0) == 0) asked.push_back(line);
  // Then the layout right that comes with a share: asked whether held, then applied for.
  EXPECT_EQ(Join(asked), Join({"6530 1,6," + user + ",0", "6530 4,1," + user + ",0", "6530 1,1," + user + ",0"}));
  EXPECT_EQ(Join(calls), Join({"WB.newWBWithOperateRightsData(" + user + "," + std::to_string(grantedIndex) + ")"}));
  ASSERT_TRUE(board->item()) << "the board has its tab";
  const int64_t id = board->item()->itemID();
  EXPECT_TRUE(InStrip(id));
  EXPECT_EQ(area->itemCtrl(id), board);
  ASSERT_TRUE(board->containerView) << "the tab holds a page";
  EXPECT_EQ(board->containerView->superview(), board->view_BottomArea);
  EXPECT_EQ(area->getActiveDataType(), 1);

  const size_t closing = server->Commands().size();
  calls.clear();
  area->onTabBarItemWillClosed(board->item());
  NSRunLoop::runUntilIdle();
  ASSERT_TRUE(NSRunLoop::runUntil([&] { return !InStrip(id); }, kWaitMs)) << Join(Received(closing));
  ASSERT_TRUE(Sync());
  Lines released;
  for (const auto& line : Received(closing))
    if (line.rfind("6530 ", 0) == 0) released.push_back(line);
  // With no own tab left, the layout right goes back after the board's close.
  EXPECT_EQ(Join(released), Join({"6530 0,6," + user + "," + std::to_string(grantedIndex), "6530 0,1," + user + ",0"}));
  EXPECT_EQ(Join(calls), Join({"WB.closeWB(90)"}));
}

}  // namespace data_area_on_core_test
