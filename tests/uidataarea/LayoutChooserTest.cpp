// The layout chooser inside the real meeting window over the scripted room: its items
// trimmed to the room's tile limit, the states its choices hand the window, the mark
// following received states, and nothing before its window loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/camera/VirtualCameras.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempHome.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/window/MediaAuthorization.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"

namespace layout_chooser_test {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kLocal = 4001;
// Login types of the front service: 1 a private deployment, 0 the public service.
constexpr uint64_t kPrivate = 1, kPublic = 0;

// Each test calls Enter itself, because the login type and the tile limit have to be in place
// before the window is made.
class LayoutChooser : public testsupport::MeetingWindowTest {
 protected:
  // The maker is replaced after the base set-up and before any Enter. With another maker's chooser
  // the cast in Enter would give null and fail its assertion.
  void SetUp() override {
    MeetingWindowTest::SetUp();
    MeetingServices::setLayoutSetWindowMaker([] { return KQWndLayoutSetCtrl::make(); });
  }

  // A test may have called Leave already, as the tile limit test does after its last row, so
  // everything in Leave has to bear a second run.
  void TearDown() override {
    Leave();
    MeetingWindowTest::TearDown();
  }

  // The window closes while its room still exists; the room and the chooser go after it. The
  // window member is not reset here: the next Enter overwrites it.
  void Leave() {
    CloseWindow();
    room.reset();
    chooser.reset();
  }

  // Login type, room and tile limit come first, then the frames that show the window. It returns
  // void because ASSERT_TRUE can only stand in a function without a result.
  void Enter(uint64_t loginType, uint32_t tileLimit) {
    MeetingFrontService::instance()->setLoginType(loginType);
    room = std::make_unique<ScriptedMeetingRoom>(std::vector<ScriptedParticipant>{{kLocal, "me", "attendee", 3, 0, 1, {}}},
                                                 testsupport::ScriptedRoles{{"attendee", {"Appshare", "Mediashare"}}});
    // The shared data container's room configuration, which the window's panels read.
    CConfDataContainer* shared = ConfDataContainerAdaptor::getInstance()->container();
    // The whole configuration is read, one field changed and the whole written back, so the other
    // fields keep their values.
    RoomConfig config;
    shared->GetRoomConfig(&config);
    config.dwVideoBrdCount = tileLimit;
    shared->SetRoomConfig(config);
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    platform::ProcessMainLoop().RunUntilIdle();
    window = KQWndMainFrameCtrl::instance();
    chooser = std::dynamic_pointer_cast<KQWndLayoutSetCtrl>(window->wndCtrl_LayoutSet);
    ASSERT_TRUE(chooser);
  }

  // All 14 items, in a fixed order that is also the order of the texts from Marked.
  std::vector<std::shared_ptr<KQViewLayoutItemArea>> Items() {
    auto& c = *chooser;
    return {c.item_Standard, c.item_Train, c.item_1,  c.item_2,  c.item_4,  c.item_6,  c.item_9,
            c.item_12,       c.item_16,    c.item_25, c.item_36, c.item_49, c.item_64, c.item_PInP};
  }
  // Counts by each item's own hidden flag, so the result does not depend on whether the chooser's
  // window is open.
  size_t Shown() {
    size_t shown = 0;
    for (const auto& item : Items()) shown += !item->isHidden();
    return shown;
  }
  // An item counts as marked while its image view shows. Its text is mode and split, so the item
  // for nine tiles gives "3:9". Comparing the whole list also proves that no second item is
  // marked.
  std::vector<std::string> Marked() {
    std::vector<std::string> marked;
    for (const auto& item : Items())
      if (!item->imgView.lock()->isHidden()) marked.push_back(std::to_string(item->layoutMode) + ":" + std::to_string(item->split));
    return marked;
  }
  // A state from the room, which the window applies and shows on the chooser.
  void Receive(const std::shared_ptr<RoomWndStateObj>& state) {
    window->OnWndState(state, true, true);
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // Runs the main loop after the click, so the window has applied the choice on return. A test
  // that needs the state before that clicks the button directly.
  void Click(const std::shared_ptr<KQViewLayoutItemArea>& item) {
    item->imgBtn.lock()->performClick();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // The ids in full name the areas shown full; by default there are none. State(3, 4, {2}) is
  // split mode with four tiles and area 2 full.
  static std::shared_ptr<RoomWndStateObj> State(int32_t mode, int32_t split, std::vector<int> full = {}) {
    auto state = std::make_shared<RoomWndStateObj>();
    state->layoutMode = mode;
    state->splitArea->userData = split;
    for (int area : full) state->fullArea->idSet->addObject(NSNumber::numberWithInteger(area));
    return state;
  }

  testsupport::FakeMeetingServices services;
  // Declared before homeWindow, which holds a pointer to it: members are destroyed in reverse
  // order, so the log outlives its user.
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<KQWndMainFrameCtrl> window;
  std::shared_ptr<KQWndLayoutSetCtrl> chooser;
};

// A private login keeps all 14 items even with a limit of 9. On the public service a limit of 16
// leaves 14 - 4 = 10 items and one of 20 leaves 11. Picture-in-picture then moves into the place
// of the first count that went, 25 or 36.
TEST_F(LayoutChooser, TheRoomsTileLimitTrimsTheItemsOnceAndTheWindowByOneRow) {
  // The rows of items with a margin above and below. A trimmed window is lower by exactly one item
  // height, whether three or four items went.
  const double fullHeight = KQWndLayoutSetCtrl::kRows * KQViewLayoutItemArea::kHeight + 2 * KQWndLayoutSetCtrl::kMargin;
  struct Row {
    const char* what;
    uint64_t login;
    uint32_t limit;
    size_t shown;
    const char* pinpWhere;  // the item whose frame picture-in-picture takes, "" for its own
    bool trimmed;
  };
  // A limit of 0 gives the same result as 16, and 36 already trims nothing, so the items for 49
  // and 64 stay as well.
  const Row rows[] = {{"private", kPrivate, 9, 14, "", false},
                      {"public 16", kPublic, 16, 10, "25", true},
                      {"public 20", kPublic, 20, 11, "36", true},
                      {"public 0", kPublic, 0, 10, "25", true},
                      {"public 36", kPublic, 36, 14, "", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Enter(row.login, row.limit);
    auto shown = chooser->window();
    // Its own place: the second of the last row.
    const NSRect own = NSMakeRect(KQViewLayoutItemArea::kWidth, 0, KQViewLayoutItemArea::kWidth, KQViewLayoutItemArea::kHeight);
    const std::string where = row.pinpWhere;
    // The frame of the item that made way can still be read here, since hiding a view leaves its
    // frame alone.
    const NSRect expected = where == "25" ? chooser->item_25->frame() : where == "36" ? chooser->item_36->frame() : own;
    EXPECT_EQ(Shown(), row.shown);
    EXPECT_EQ(chooser->item_PInP->frame().origin.x, expected.origin.x);
    EXPECT_EQ(chooser->item_PInP->frame().origin.y, expected.origin.y);
    EXPECT_EQ(chooser->item_12->isHidden(), false) << "counts above the limit up to 25 stay";
    const double contentHeight = shown->contentView()->frame().size.height;
    EXPECT_EQ(contentHeight, row.trimmed ? fullHeight - KQViewLayoutItemArea::kHeight : fullHeight);
    // A second showing trims nothing more.
    chooser->showKQWindow();
    platform::ProcessMainLoop().RunUntilIdle();
    // Closing in between covers a reopening as well as a repeated show. The height is compared on
    // the window object taken before, and another trim would take a further item height off it.
    chooser->window()->close();
    chooser->showKQWindow();
    EXPECT_EQ(shown->contentView()->frame().size.height, contentHeight);
    EXPECT_EQ(Shown(), row.shown);
    // The next row needs a new window, because this one already carries the trimming of its own
    // limit.
    Leave();
  }
}

// The full area survives a change of split within mode 3, here from 4 to 9. The private login
// keeps every item on show for the clicks.
TEST_F(LayoutChooser, ChoicesHandTheWindowTheirLayoutAndClearTheFullAreaOnlyWhenTheModeChanges) {
  Enter(kPrivate, 64);
  Receive(State(3, 4, {2}));
  EXPECT_EQ(Marked(), std::vector<std::string>{"3:4"});
  chooser->showKQWindow();
  Click(chooser->item_9);
  EXPECT_EQ(window->MainframeWndState->layoutMode, 3);
  EXPECT_EQ(window->MainframeWndState->splitArea->userData, 9);
  EXPECT_EQ(window->MainframeWndState->fullArea->idSet->count(), 1u) << "split 4 to split 9 keeps the full area";
  EXPECT_FALSE(chooser->window()->isVisible()) << "a choice closes the chooser";
  EXPECT_EQ(Marked(), std::vector<std::string>{"3:9"});


  struct Choice {
    std::shared_ptr<KQViewLayoutItemArea> item;
    int32_t mode, split;
  };
  // Train and picture-in-picture share the split 3 and differ in mode, while picture-in-picture
  // shares mode 3 with the tile counts. Both values are therefore needed to tell the items apart.
  for (const Choice& choice : {Choice{chooser->item_Train, 2, 3}, Choice{chooser->item_PInP, 3, 3}, Choice{chooser->item_Standard, 1, 0}}) {
    SCOPED_TRACE(choice.mode);
    // The choice before closed the chooser, so it is shown again for each click.
    chooser->showKQWindow();
    Click(choice.item);
    EXPECT_EQ(window->MainframeWndState->layoutMode, choice.mode);
    EXPECT_EQ(window->MainframeWndState->splitArea->userData, choice.split);
  }
}

TEST_F(LayoutChooser, AChoiceOfAnotherModeClearsTheFullArea) {
  Enter(kPrivate, 64);
  // One full area to begin with, so that the count of 0 after the click can only come from
  // clearing.
  Receive(State(1, 0, {2}));
  chooser->showKQWindow();
  // Read as the window records the state handed to it, before its own apply runs.
  chooser->item_4->imgBtn.lock()->performClick();
  EXPECT_EQ(window->MainframeWndState->layoutMode, 3);
  EXPECT_EQ(window->MainframeWndState->fullArea->idSet->count(), 0u) << "standard to split 4 clears it";
  // Lets the window's pending apply run while the room and the window still exist.
  platform::ProcessMainLoop().RunUntilIdle();
}

TEST_F(LayoutChooser, TheMarkedItemSendsNothingAndAnUnknownStateUnmarksAll) {
  Enter(kPrivate, 64);
  Receive(State(3, 16));
  chooser->showKQWindow();
  room->ClearCalls();
  // A copy of the values, not a second pointer: compared with itself, the window's state would be
  // equal whatever the click did.
  auto before = std::make_shared<RoomWndStateObj>();
  before->copy(*window->MainframeWndState);
  Click(chooser->item_16);
  EXPECT_TRUE(window->MainframeWndState->isEqualTo(*before));
  EXPECT_TRUE(chooser->window()->isVisible()) << "the window stays open";
  // Given to the chooser alone, so the window's own state remains 3:16. No item has a split of 5,
  // hence no mark at all.
  chooser->setWndState(State(3, 5));
  EXPECT_TRUE(Marked().empty());
  chooser->setWndState(State(2, 3));
  EXPECT_EQ(Marked(), std::vector<std::string>{"2:3"});
  // The window's own call marks only; nil (no such item) marks the layout in force.
  chooser->itemChange(3, 7);
  EXPECT_EQ(Marked(), std::vector<std::string>{"3:16"});
}

// A plain TEST without room or meeting window: make() alone does not load the chooser's window,
// and none of the three calls may load it as a side effect.
TEST(LayoutChooserUnloaded, BeforeItsWindowLoadsNothingChanges) {
  auto chooser = KQWndLayoutSetCtrl::make();
  auto state = std::make_shared<RoomWndStateObj>();
  state->layoutMode = 1;
  chooser->setWndState(state);
  chooser->itemChange(1, 0);
  // The typed empty pointer goes to the overload that takes an item, the case of a lookup that
  // found none.
  chooser->itemChange(std::shared_ptr<KQViewLayoutItemArea>());
  EXPECT_FALSE(chooser->isWindowLoaded());
  EXPECT_FALSE(chooser->item_Standard);
  EXPECT_TRUE(chooser->item_Changed.expired());
}

}  // namespace layout_chooser_test
