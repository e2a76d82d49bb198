// The tile menu over the scripted room: its items prepared from the live permission
// answers for own and other tiles, the ticks, the layout and display-mode submenus, the
// broadcast commands its items send (read from the room's trace), the no-permission
// panel, and the menu closing for its user, the local user or the area's end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uimeetingvideo/AreaWindowHost.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/foundation/models/MediaParamObjects.h"

namespace video_area_test {
namespace {

// The names a permission answer may grant in these tests. A fixture loaded with this set answers
// yes to each of them, so a hidden item or a refusal has some other cause.
const std::set<std::string> kEveryRight = {
    "Audio",        "AudioCanBeBroadcasted", "BroadcastOthersAudio",   "ApplyBroadcastOwnAudio", "BroadcastOwnAudio",
    "StopBroadcastOwnAudio", "Video",        "VideoCanBeBroadcasted",  "ViewOthersVideo",        "ApplyBroadcastOwnVideo",
    "BroadcastOthersVideo",  "BroadcastOwnVideo", "StopBroadcastOwnVideo"};
// Audio and video are enabled but no broadcast name is granted, neither for the own media nor for
// those of others.
const std::set<std::string> kEnableOnly = {"Audio", "Video"};
const std::set<std::string> kNoRight = {};
// May broadcast the own audio only after applying.
const std::set<std::string> kMustApply = {"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio"};

// The other user whose tile most tests open. User 4003 serves as the third party where a tile
// changes hands or another video is enlarged.
constexpr uint32_t kGuest = 4002;

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Adds to the area fixture what is needed to read and operate the tile menu. Items gives a compact
// picture of the prepared state, Open runs code while the menu shows, and Pick makes a choice
// through Open. Tests that call onMenuChange directly bypass the open menu and set changeVideoItem
// themselves.
class TileMenu : public AreaWithWindow {
 protected:
  // What the items 1 to 4 show: "S" shown and enabled, "-" hidden and disabled, "?"
  // shown and disabled or hidden and enabled; "+" after a ticked one.
  std::string Items() const {
    std::string out;
    for (long tag = 1; tag <= 4; ++tag) {
      auto item = Item(tag);
      // A "?" means that visibility and enabling disagree. No expected string below contains it,
      // so the two must change together.
      out += !item->isHidden() && item->isEnabled() ? "S" : item->isHidden() && !item->isEnabled() ? "-" : "?";
      if (item->state() == NSMenuItem::kStateOn) out += "+";
      if (tag < 4) out += " ";
    }
    return out;
  }
  // Opens the tile's menu; `whileOpen` runs while it shows, then it is cancelled unless
  // it closed. True when it opened.
  bool Open(const std::shared_ptr<KQViewVideoItem>& tile, const std::function<void()>& whileOpen = {}) {
    bool opened = false;
    // Posted before the menu is asked for, so that it is already waiting when the menu shows. It
    // captures locals by reference, so it must have run before Open returns; the runUntilIdle
    // below sees to that even when no menu opened, and opened then stays false.
    NSRunLoop::post([&] {
      opened = NSMenu::shownContextMenu() == area->menu_More;
      if (opened && whileOpen) whileOpen();
      // Asks again which menu shows, because whileOpen may have closed it by choosing an item,
      // hiding it or destroying the area.
      if (auto shown = NSMenu::shownContextMenu()) shown->cancelTracking();
    });
    area->onMenuPopup(tile, {50, 50});
    NSRunLoop::runUntilIdle();
    return opened;
  }
  // Chooses the item of the open tile menu (or of its submenu) with that tag.
  void Pick(const std::shared_ptr<KQViewVideoItem>& tile, long tag, const std::shared_ptr<NSMenu>& submenu = nullptr) {
    Open(tile, [&] {
      if (submenu) {
        // The parent item is chosen first to open the submenu, then the entry inside it. Tag 7
        // carries the display modes; any other submenu passed in is taken to be the layouts under
        // tag 8.
        area->menu_More->chooseItemAtIndex(area->menu_More->indexOfItemWithTag(submenu == area->displayModeMenu ? 7 : 8));
        submenu->chooseItemAtIndex(submenu->indexOfItemWithTag(tag));
      } else {
        area->menu_More->chooseItemAtIndex(area->menu_More->indexOfItemWithTag(tag));
      }
    });
  }
};

TEST_F(TileMenu, TheMenusAreBuiltWithTheirTagsSeparatorAndSubmenusAndAutomaticEnablingOff) {
  Load(kEveryRight);
  const auto& menu = area->menu_More;
  EXPECT_EQ(menu->title(), "Video_item_menu");
  ASSERT_EQ(menu->numberOfItems(), 10);
  // The -1 stands for the separator at index 4. Before it the tag is the index plus one, after it
  // the two are equal, so index 7 below is also tag 7.
  const std::vector<long> tags = {1, 2, 3, 4, -1, 5, 6, 7, 8, 9};
  for (long i = 0; i < 10; ++i) {
    auto item = menu->itemAtIndex(i);
    if (tags[size_t(i)] < 0) {
      EXPECT_TRUE(item->isSeparatorItem()) << i;
      continue;
    }
    EXPECT_EQ(item->tag(), tags[size_t(i)]) << i;
    EXPECT_EQ(item->action(), "onMenuChange:") << i;
  }
  EXPECT_EQ(menu->itemAtIndex(7)->submenu(), area->displayModeMenu);
  EXPECT_EQ(menu->itemAtIndex(8)->submenu(), area->menu_SplitScreen);
  EXPECT_EQ(area->displayModeMenu->title(), "DisplayMode");
  EXPECT_EQ(area->menu_SplitScreen->title(), "Video menu");
  // With automatic enabling on, AppKit decides by itself whether an item is enabled and overrides
  // what the preparation has set.
  for (const auto& m : {menu, area->displayModeMenu, area->menu_SplitScreen}) EXPECT_FALSE(m->autoenablesItems());
  EXPECT_EQ(Item(1)->title(), "Receive video") << "the texts are set";
  EXPECT_EQ(area->lab_Title->stringValue(), "Video");
  EXPECT_EQ(area->imgBtn_FullScreen->toolTip(), "Show the videos full");
  // A second build keeps the menus.
  const auto before = area->menu_More;
  // Building again must neither replace the menu nor append a second set of ten items.
  area->initMenu();
  EXPECT_EQ(area->menu_More, before);
  EXPECT_EQ(area->menu_More->numberOfItems(), 10);
}

// Ticks follow the broadcast state even on hidden items: without any right, another user's tile
// with audio on gives "- -+ - -". Item 4 is ticked when both media are broadcast, not for one
// alone. Item 1 stays shown and ticked on the own tile without any right, but is hidden on another
// user's. With enabling only, the own items 2 and 3 are offered while nothing is broadcast and
// disappear once both are.
TEST_F(TileMenu, ItemsFollowThePermissionAnswersForOwnAndOtherTilesAndTheBroadcastStates) {
  struct Row {
    const char* name;
    const std::set<std::string>* rights;
    bool own, audio, video;
    const char* items;
  };
  const Row rows[] = {
      {"every right, own, nothing broadcast", &kEveryRight, true, false, false, "S+ S S S"},
      {"every right, own, both broadcast", &kEveryRight, true, true, true, "S+ S+ S+ S+"},
      {"every right, other, nothing broadcast", &kEveryRight, false, false, false, "S+ S S S"},
      {"every right, other, both broadcast", &kEveryRight, false, true, true, "S+ S+ S+ S+"},
      {"enabling only, own, nothing broadcast", &kEnableOnly, true, false, false, "S+ S S -"},
      {"enabling only, own, both broadcast", &kEnableOnly, true, true, true, "S+ -+ -+ -+"},
      {"enabling only, other", &kEnableOnly, false, false, false, "- - - -"},
      {"no right, own, video broadcast", &kNoRight, true, false, true, "S+ - -+ -"},
      {"no right, other, audio broadcast", &kNoRight, false, true, false, "- -+ - -"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(*row.rights);
    const uint32_t user = row.own ? kMe : kGuest;
    auto tile = Show(user);
    ASSERT_TRUE(tile);
    Broadcasting(user, row.audio, row.video);
    ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
    EXPECT_EQ(Items(), row.items);
    // The prepared menu remembers whose tile it was made for, separately from the tile itself,
    // which can change its user while the menu is open.
    EXPECT_EQ(area->menu_UserID, user);
  }
}

// The tick and the enabling are independent. The tick is the opposite of isHideVideoInfo, so the
// row with state 4 has a ticked but disabled item, while the row with state 2 has an enabled one
// without a tick.
TEST_F(TileMenu, TheVideoInformationItemIsEnabledOnlyWhilePlayingOrPaused) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  struct Row {
    int32_t state;
    bool hideInfo, enabled;
  };
  for (const Row& row : {Row{1, true, false}, Row{2, true, true}, Row{3, false, true}, Row{4, false, false}}) {
    tile->state = row.state;
    tile->isHideVideoInfo = row.hideInfo;
    ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
    EXPECT_EQ(Item(6)->isEnabled(), row.enabled) << "state " << row.state;
    EXPECT_EQ(Item(6)->state() == NSMenuItem::kStateOn, !row.hideInfo) << "state " << row.state;
  }
}

TEST_F(TileMenu, AListenerSeesTheLayoutItemDisabledAndAgainEnabledOnceMadeAttender) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  // Going from 2 to 1 and back shows that the item recovers when the right returns, so each
  // preparation has to set the enabling in both directions.
  for (const auto& [right, enabled] : std::vector<std::pair<uint8_t, bool>>{{2, true}, {1, false}, {2, true}, {3, true}}) {
    // A structured binding cannot be captured by name in C++17, hence the copy into r.
    ChangeUser(kMe, [r = right](RoomUserInfoObj& me) { me.bUserRight = r; });
    ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
    EXPECT_EQ(Item(8)->isEnabled(), enabled) << "right " << int(right);
  }
}

TEST_F(TileMenu, ProductTypeOneHidesTheLayoutItemForTheRestOfTheMeeting) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(Open(tile));
  EXPECT_FALSE(Item(8)->isHidden());
  host->product = 1;
  ASSERT_TRUE(Open(tile));
  EXPECT_TRUE(Item(8)->isHidden());
  host->product = 0;
  // Opening prepares the menu again, yet the item must stay hidden although the product is back to
  // 0. The hiding is one-way, unlike the enabling of the same item, which follows the user's
  // right.
  ASSERT_TRUE(Open(tile));
  EXPECT_TRUE(Item(8)->isHidden()) << "still hidden";
}

TEST_F(TileMenu, LayoutsBeyondTheBroadcastCountAreHiddenAndTheLayoutInForceIsTicked) {
  // With a broadcast count of 9, tag 12 is the smallest layout to be hidden. Tag 3, picture in
  // picture, needs just two tiles and stands after 9 in the menu.
  Load(kEveryRight, 9);
  std::vector<long> shown, hidden;
  for (const auto& item : area->menu_SplitScreen->itemArray()) (item->isHidden() ? hidden : shown).push_back(item->tag());
  EXPECT_EQ(shown, (std::vector<long>{1, 2, 4, 6, 9, 3}));
  EXPECT_EQ(hidden, (std::vector<long>{12, 16, 25, 36, 49, 64}));
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  auto ticked = [&] {
    std::vector<long> on;
    for (const auto& item : area->menu_SplitScreen->itemArray())
      if (item->state() == NSMenuItem::kStateOn) on.push_back(item->tag());
    return on;
  };
  // The tick needs split mode, which is 3, and the area's current split type. In mode 1 no layout
  // is ticked.
  host->state->layoutMode = 1;
  ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
  EXPECT_TRUE(ticked().empty()) << "no split layout in force";
  host->state->layoutMode = 3;
  area->setSplitAndWndState(9, host->state);
  ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
  EXPECT_EQ(ticked(), (std::vector<long>{9}));
}

TEST_F(TileMenu, TheEnlargeItemsTitleFollowsTheSingleVideo) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
  EXPECT_EQ(Item(9)->title(), "Enlarge");
  // Only the flag is set, no video is enlarged, so the title is seen to depend on the flag when
  // the menu is prepared.
  area->isSingleVideoFullScreen = true;
  ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
  EXPECT_EQ(Item(9)->title(), "Back to all videos");
}

TEST_F(TileMenu, AnEmptyTileOrAnUnreadableConfigurationOpensNoMenu) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  const auto empty = area->viewContainer_VideoItems.back();
  // Confirms that the last tile really is unused; a tile with a user would open its menu here.
  ASSERT_EQ(empty->userID, 0);
  EXPECT_FALSE(Open(empty));
  // Done after the empty tile was tried, so that the first refusal comes from the tile and the
  // second from the configuration.
  config.Unreadable();
  EXPECT_FALSE(Open(tile));
}

// Choosing item 2 while the own audio is off sends state 2 if the user may broadcast and state 1
// if they must apply first. Without either right nothing is sent and the panel shows once.
TEST_F(TileMenu, TheOwnBroadcastAnswerDecidesTheStateSent) {
  struct Row {
    const char* name;
    const std::set<std::string>* rights;
    std::vector<std::string> sent;
    int sheets;
  };
  const Row rows[] = {
      {"may broadcast", &kEveryRight, {"Room.UserAudioState(4001,0,2)"}, 0},
      {"must apply", &kMustApply, {"Room.UserAudioState(4001,0,1)"}, 0},
      {"not allowed", &kNoRight, {}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The host counts panels across rows, so the count starts again for each.
    host->noPermissionSheets = 0;
    Load(*row.rights);
    auto tile = Show(kMe);
    ASSERT_TRUE(tile);
    // The audio must be off, or the item would ask to stop the broadcast instead of starting it.
    ChangeUser(kMe, [](RoomUserInfoObj& me) { me.audioChannel->bHasAudio = 0; });
    room->ClearCalls();
    area->changeVideoItem = tile;
    area->onMenuChange(Item(2));
    EXPECT_EQ(RoomCalls(), row.sent) << Joined(RoomCalls());
    EXPECT_EQ(host->noPermissionSheets, row.sheets);
  }
}

TEST_F(TileMenu, BothItemOnATileWithVideoStopsTheVideoThenTheAudio) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  Broadcasting(kGuest, true, true);
  // Gives the audio an id other than the video's 0, so the expected commands show that each medium
  // is addressed by its own id. The last argument 0 means stop, and comparing the whole list also
  // fixes the order.
  tile->audioID = 1;
  room->ClearCalls();
  Pick(tile, 4);
  EXPECT_EQ(RoomCalls(), (std::vector<std::string>{"Room.UserVideoState(4002,0,0)", "Room.UserAudioState(4002,1,0)"}));
}

TEST_F(TileMenu, AMissingRightShowsTheNoPermissionPanelAndSendsNothing) {
  Load(kEnableOnly);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  Broadcasting(kGuest, true, true);
  room->ClearCalls();
  // The action is called directly, whatever the items show, so it has to check the right itself.
  // Each of the three tags adds one panel.
  for (long tag : {2L, 3L, 4L}) {
    area->changeVideoItem = tile;
    area->onMenuChange(Item(tag));
  }
  EXPECT_TRUE(RoomCalls().empty()) << Joined(RoomCalls());
  EXPECT_EQ(host->noPermissionSheets, 3);
}

// Item 1 works as a switch. Stopping tells the media side to stop receiving and empties the tile;
// for a tile still assigned to the user but stopped, the same item starts receiving again.
TEST_F(TileMenu, TheReceiveItemStopsAReceivedVideoAndReceivesAStoppedOneAgain) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  tile->completeLoadingVideo();
  ASSERT_GT(tile->isRecvVideo(), 0);
  room->ClearCalls();
  area->changeVideoItem = tile;
  area->onMenuChange(Item(1));
  EXPECT_EQ(tile->userID, 0) << "the tile is emptied";
  bool stopped = false;
  // Searching backwards from position 0 matches at the start of the call only. The text after the
  // user id is left open.
  for (const auto& call : room->Calls()) stopped |= call.rfind("MultiAVMP.StopRecvMedia(4002", 0) == 0;
  EXPECT_TRUE(stopped) << Joined(room->Calls());
  // A stopped tile of the user receives again.
  tile->setUserVideo(kGuest, 0);
  tile->state = 4;
  // The channel is filled into a local object, so the changed flag has to be written back to take
  // effect.
  ChangeUser(kGuest, [](RoomUserInfoObj& guest) {
    VideoChannelObj channel;
    guest.vclMgr->getChannel(0, &channel);
    channel.bRecvVideo = 0;
    guest.vclMgr->motifyChannel(0, &channel);
  });
  room->ClearCalls();
  area->changeVideoItem = tile;
  area->onMenuChange(Item(1));
  bool started = false;
  for (const auto& call : room->Calls()) started |= call.find("StartRecvMedia") != std::string::npos;
  EXPECT_TRUE(started) << Joined(room->Calls());
}

TEST_F(TileMenu, ADisplayModeReachesEveryTileAndTheStoredParametersAndIsTickedNextTime) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  // Two modes in turn show that the new tick appears and also that the previous one is removed.
  for (int32_t mode : {2, 3}) {
    SCOPED_TRACE(mode);
    Pick(tile, mode, area->displayModeMenu);
    AVParamObj params;
    ASSERT_TRUE(ConfDataContainerAdaptor::getInstance()->config->ReadAVParam(&params));
    EXPECT_EQ(params.nVideoDispMode, mode);
    // The tick is checked after the menu has been prepared again, the step at which it must match
    // the stored mode.
    ASSERT_TRUE(area->resetMenuStateWithItemData(tile));
    EXPECT_EQ(area->displayModeMenu->itemWithTag(mode)->state(), NSMenuItem::kStateOn);
    EXPECT_EQ(area->displayModeMenu->itemWithTag(mode == 2 ? 3 : 2)->state(), NSMenuItem::kStateOff);
  }
}

TEST_F(TileMenu, ALayoutChoiceBuildsSplitModeWithTheTagAndNoFullBlock) {
  Load(kEveryRight, 9);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  // The state in force starts in another mode and with a filled full block, so that a value left
  // unchanged in the new state would be noticed.
  host->state->layoutMode = 1;
  host->state->fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
  host->state->fullDataBlock->dataType = 6;
  host->state->fullDataBlock->dataID = kGuest;
  host->state->fullDataBlock->userData = 7;
  Pick(tile, 9, area->menu_SplitScreen);
  ASSERT_EQ(host->changedStates.size(), 1u);
  ASSERT_EQ(host->layoutChooser.size(), 1u);
  // The state reported as chosen by the user and the one reported as changed must be the same
  // object.
  EXPECT_EQ(host->layoutChooser[0], host->changedStates[0]);
  const auto& state = *host->changedStates[0];
  EXPECT_EQ(state.layoutMode, 3);
  EXPECT_EQ(state.splitArea->userData, 9);
  EXPECT_EQ(state.fullDataBlock->dataType, 0);
  EXPECT_EQ(state.fullDataBlock->dataID, 0u);
  EXPECT_EQ(state.fullDataBlock->userData, 0u);
  EXPECT_EQ(state.fullArea->idSet->count(), 1u) << "the full areas stay";
  EXPECT_EQ(host->state->layoutMode, 1) << "the state in force is a copy's source only";
}

TEST_F(TileMenu, HideMenuClosesAnOpenMenuForItsUserOrTheLocalUserOnly) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  struct Row {
    uint64_t user;
    bool closes;
  };
  for (const Row& row : {Row{kGuest, true}, Row{kMe, true}, Row{4003, false}}) {
    bool stillOpen = true, submenuStillOpen = true;
    ASSERT_TRUE(Open(tile, [&] {
      // The layout submenu is opened first, so closing has to take the submenu down together with
      // its parent.
      area->menu_More->chooseItemAtIndex(area->menu_More->indexOfItemWithTag(8));
      area->hideMenu(row.user);
      // Read inside the callback, because Open cancels whatever menu is left afterwards. Both
      // flags start as true, so a callback that never ran could not pass for a closed menu.
      stillOpen = NSMenu::shownContextMenu() != nullptr;
      submenuStillOpen = area->menu_More->openSubmenu() != nullptr;
    })) << row.user;
    EXPECT_EQ(stillOpen, !row.closes) << row.user;
    EXPECT_EQ(submenuStillOpen, !row.closes) << row.user;
  }
}

TEST_F(TileMenu, AnItemChosenAfterItsTileWasEmptiedDoesNothing) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  Broadcasting(kGuest, true, true);
  room->ClearCalls();
  // Emptied without closing the menu, as the receive limit empties tiles.
  Open(tile, [&] {
    tile->removeVideo();
    // Emptying the tile may itself leave calls in the trace; clearing here leaves just what the
    // choice causes.
    room->ClearCalls();
    area->menu_More->chooseItemAtIndex(area->menu_More->indexOfItemWithTag(4));
  });
  EXPECT_TRUE(RoomCalls().empty()) << Joined(RoomCalls());
  // The guest was broadcasting and the rights were there, so the choice is dropped because the
  // tile is empty and not refused with a panel.
  EXPECT_EQ(host->noPermissionSheets, 0);
}

TEST_F(TileMenu, AnItemChosenAfterItsTileWentToAnotherUserDoesNothing) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  Broadcasting(kGuest, true, true);
  // The next user broadcasts both media too. Were the choice applied to the tile's new user, stop
  // commands for 4003 would show up in the trace.
  Broadcasting(4003, true, true);
  // The guest leaves the tile and the next user takes it while the guest's menu shows.
  bool reused = false;
  Open(tile, [&] {
    tile->removeVideo();
    // Stored and asserted after Open, because an ASSERT inside the lambda would leave only the
    // lambda and let the test go on.
    reused = Show(4003) == tile;
    room->ClearCalls();
    area->menu_More->chooseItemAtIndex(area->menu_More->indexOfItemWithTag(4));
  });
  ASSERT_TRUE(reused);
  EXPECT_TRUE(RoomCalls().empty()) << Joined(RoomCalls());
  EXPECT_EQ(host->noPermissionSheets, 0);
}

// While one video is enlarged, actions go to the enlarged view. A menu prepared for the guest
// therefore must not stop the media of 4003, but item 9 does not depend on the tile's user and
// still leads back to all videos, with a state whose full block is empty.
TEST_F(TileMenu, TheEnlargeItemOfAnotherUsersTileLeavesTheEnlargedVideoAndTheOtherItemsDoNothing) {
  Load(kEveryRight);
  auto guest = Show(kGuest);
  auto other = Show(4003);
  ASSERT_TRUE(guest && other);
  guest->completeLoadingVideo();
  other->completeLoadingVideo();
  Broadcasting(4003, true, true);
  area->enterSinglVideoOnly(4003, 0, 0);
  area->isSingleVideoFullScreen = true;
  ASSERT_EQ(area->view_SinglVideoWidget->userID, 4003);
  room->ClearCalls();
  // The guest's menu prepared, then a stop item: it would act on the enlarged user.
  Pick(guest, 4);
  EXPECT_TRUE(RoomCalls().empty()) << Joined(RoomCalls());
  // Drops earlier states so that the count of one below belongs to item 9.
  host->changedStates.clear();
  Pick(guest, 9);
  ASSERT_EQ(host->changedStates.size(), 1u);
  EXPECT_EQ(host->changedStates.back()->fullDataBlock->dataType, 0);
  EXPECT_EQ(host->changedStates.back()->fullDataBlock->dataID, 0u);
}

TEST_F(TileMenu, AnOpenMenuClosesWhenTheAreaIsDestroyed) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  bool stillOpen = true;
  // Destroys the area from inside the open menu's callback. The menu is checked there, before
  // Open's own cancelling could hide the difference.
  ASSERT_TRUE(Open(tile, [&] {
    area->destroy();
    stillOpen = NSMenu::shownContextMenu() != nullptr;
  }));
  EXPECT_FALSE(stillOpen);
}

TEST_F(TileMenu, WhileASingleVideoShowsTheActionsApplyToTheSingleView) {
  Load(kEveryRight);
  auto tile = Show(kGuest);
  ASSERT_TRUE(tile);
  tile->completeLoadingVideo();
  area->enterSinglVideoOnly(kGuest, 0, 0);
  area->isSingleVideoFullScreen = true;
  const auto single = area->view_SinglVideoWidget;
  ASSERT_EQ(single->userID, kGuest);
  const bool hidden = single->isHideUserName;
  // The action starts with the small tile as its target. It must toggle the single view instead
  // and leave changeVideoItem, a weak reference, pointing to that view.
  area->changeVideoItem = tile;
  area->onMenuChange(Item(5));
  EXPECT_EQ(single->isHideUserName, !hidden);
  EXPECT_EQ(area->changeVideoItem.lock(), single);
}

}  // namespace
}  // namespace video_area_test
