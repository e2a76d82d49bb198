// The video area's strip (room name, details button, the clock on the virtual clock),
// the video region shown full, and one video enlarged in the single-video view, which
// borrows the origin tile's render view and gives it back, over the scripted room.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSBundle.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/uimeetingvideo/AreaWindowHost.h"

namespace video_area_test {
namespace {

// The users whose videos the SingleVideo fixture puts in tiles. User 4004 gets no tile there, so
// the tests can ask for a video that no tile shows.
constexpr uint32_t kA = 4002, kB = 4003;

class VideoAreaStrip : public AreaWithWindow {
 protected:
  const std::set<std::string> rights{"Video", "ViewOthersVideo"};
};

// The text's share of the button is capped at 350 points and 6 points are added to it. An empty
// name therefore gives a width of 6 and the 120 letters give 356, while the title keeps its whole
// text in both cases.
TEST_F(VideoAreaStrip, TheNameButtonIsAtMost350PointsAndTheDetailsButtonSits5PointsInsideIt) {
  const auto font = NSFont::systemFontOfSize(12);
  // The expected widths are measured at run time, so the rows follow whatever text metrics are in
  // use instead of fixed numbers.
  auto width = [&](const std::string& text) { return TextSystem::current().sizeOfText(*NSString::from(text), *font).width; };
  const std::string longName(120, 'W');
  // The third row tests the cap only if its name is wider than 350 points, so that is settled
  // first.
  ASSERT_GT(width(longName), 350);
  struct Row {
    std::string name;
    double width;
  };
  for (const Row& row : {Row{"", 6}, Row{"Weekly sync", width("Weekly sync") + 6}, Row{longName, 356}}) {
    SCOPED_TRACE(row.name);
    // The name has to be in place before Load, since the row expects the newly loaded area to show
    // it.
    roomName = row.name;
    Load(rights);
    auto name = area->meetingNameBtn.lock();
    auto detail = area->meetingDetailBtn.lock();
    ASSERT_TRUE(name && detail);
    EXPECT_EQ(name->title(), row.name) << "the whole name: the drawing cuts it with an ellipsis";
    EXPECT_EQ(name->frame().origin.x, 20);
    EXPECT_DOUBLE_EQ(name->frame().size.width, row.width);
    // The details button overlaps the end of the name button by 5 points: with the empty name, 20
    // + 6 - 5 puts it at 21.
    EXPECT_DOUBLE_EQ(detail->frame().origin.x, name->frame().maxX() - 5);
    EXPECT_EQ(detail->action(), "onMeetingDetail");
    EXPECT_TRUE(detail->isEnabled());
  }
}

TEST_F(VideoAreaStrip, TheClockShowsTheDataAreasSecondsEachSecondAndHoldsTheAreaWeakly) {
  Load(rights);
  // Locking gives the test its own hold on the label, so the text can still be read once the area
  // has been released.
  auto clock = area->meetingTimeLabel.lock();
  ASSERT_TRUE(clock);
  struct Row {
    int64_t seconds;
    const char* shown;
  };
  // The hour field appears from 3600 seconds on, and a negative count reads as zero. The row of -1
  // comes last, so the label stands at 00:00 when the area is released.
  for (const Row& row : {Row{0, "00:00"}, Row{59 * 60 + 59, "59:59"}, Row{3600, "01:00:00"}, Row{-1, "00:00"}}) {
    host->meetingSeconds = row.seconds;
    // One virtual second lets the clock tick once and fetch the new value; nothing here waits in
    // real time.
    NSRunLoop::advance(1000);
    EXPECT_EQ(clock->stringValue(), row.shown) << row.seconds;
  }
  // The weak pointer shows whether dropping the test's reference really ends the area. A timer
  // that held the area strongly would keep it from expiring.
  std::weak_ptr<KQViewVideoAreaCtrl> weak = area;
  area.reset();
  EXPECT_TRUE(weak.expired()) << "the clock keeps the area alive";
  // The count is taken after the area is gone and the seconds are then changed, so a late tick
  // would show twice: as a further read and as 02:00:00 in the label.
  const int reads = host->clockReads;
  host->meetingSeconds = 7200;
  NSRunLoop::advance(3000);
  EXPECT_EQ(host->clockReads, reads) << "a tick after the area is gone reached for the window";
  EXPECT_EQ(clock->stringValue(), "00:00");
}

TEST_F(VideoAreaStrip, ANewAreaShowsTheTitleAloneAsTheStandardLayoutDoes) {
  Load(rights);
  // A tick passes first, which shows that the clock's text is kept up to date while its label
  // stays hidden.
  NSRunLoop::advance(1000);
  ASSERT_EQ(area->meetingTimeLabel.lock()->stringValue(), "00:00");
  EXPECT_FALSE(area->lab_Title->isHidden());
  EXPECT_TRUE(area->meetingNameBtn.lock()->isHidden()) << "the name over the title";
  EXPECT_TRUE(area->meetingDetailBtn.lock()->isHidden());
  EXPECT_TRUE(area->meetingTimeLabel.lock()->isHidden());
  EXPECT_FALSE(area->imgBtn_FullScreen->isHidden());
}

// Being full outranks the mode: modes 3 and 1 both show nothing then. Otherwise mode 3 swaps the
// title for the name, details and clock, and the full area button stays in either case.
TEST_F(VideoAreaStrip, TheStripShowsNameDetailsAndClockInSplitModeAndTheTitleOtherwiseAndNothingWhenFull) {
  Load(rights);
  struct Row {
    bool full;
    int32_t mode;
    bool title, nameDetailsClock, button;
  };
  for (const Row& row : {Row{true, 3, false, false, false}, Row{false, 3, false, true, true}, Row{false, 1, true, false, true},
                         Row{false, 2, true, false, true}, Row{true, 1, false, false, false}}) {
    SCOPED_TRACE(std::to_string(row.full) + " mode " + std::to_string(row.mode));
    host->state->layoutMode = row.mode;
    // The mode is set first because this call decides what is shown. Three rows in a row pass
    // false, so the call has to look at the mode again even when the flag itself does not change.
    area->setIsfullScreen(row.full);
    EXPECT_EQ(!area->lab_Title->isHidden(), row.title);
    EXPECT_EQ(!area->meetingNameBtn.lock()->isHidden(), row.nameDetailsClock);
    EXPECT_EQ(!area->meetingDetailBtn.lock()->isHidden(), row.nameDetailsClock);
    EXPECT_EQ(!area->meetingTimeLabel.lock()->isHidden(), row.nameDetailsClock);
    EXPECT_EQ(!area->imgBtn_FullScreen->isHidden(), row.button);
    EXPECT_EQ(!area->view_Imageview.lock()->isHidden(), row.button);
  }
}

TEST_F(VideoAreaStrip, TheFullAreaButtonHandsOverTheVideoAreaFullWithFourTilesForTypeZero) {
  Load(rights);
  struct Row {
    int32_t split, handed;
  };
  // A split type of 0 is handed over as 4, while 9 and 3 pass through as they are.
  for (const Row& row : {Row{0, 4}, Row{9, 9}, Row{3, 3}}) {
    host->changedStates.clear();
    host->state->splitArea->userData = row.split;
    // The full area and its data block are filled with other values than those expected below, so
    // the checks prove that the click resets them: style 1 becomes 0, the id set {1} becomes {2},
    // and the block goes back to zeros.
    host->state->fullArea->style = 1;
    host->state->fullArea->idSet->removeAllObjects();
    host->state->fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
    host->state->fullDataBlock->dataType = 6;
    host->state->fullDataBlock->dataID = kA;
    host->state->fullDataBlock->userData = 1;
    area->imgBtn_FullScreen->performClick();
    ASSERT_EQ(host->changedStates.size(), 1u) << row.split;
    const auto& state = *host->changedStates[0];
    EXPECT_EQ(state.splitArea->userData, row.handed);
    EXPECT_EQ(state.fullArea->style, 0);
    ASSERT_EQ(state.fullArea->idSet->count(), 1u);
    EXPECT_EQ(ns_cast<NSNumber>(state.fullArea->idSet->objectAtIndex(0))->integerValue(), 2);
    EXPECT_EQ(state.fullDataBlock->dataType, 0);
    EXPECT_EQ(state.fullDataBlock->dataID, 0u);
    EXPECT_EQ(state.fullDataBlock->userData, 0u);
    // The change is made on a copy. In the first row the state in force still says 0 while the one
    // handed over says 4.
    EXPECT_EQ(host->state->splitArea->userData, row.split) << "the state in force is left alone";
  }
}

TEST(VideoAreaTexts, EveryKeyOfTheStripAndTheMenusIsInBothTablesAndTheDetailsArtworkIsFound) {
  std::vector<std::string> keys = {"mainframeWnd_lab_VideoTitle", "mainframeWnd_btn_FullScreen",
                                   "videoAreaView_menu_FullScreen_Exit", "videoAreaView_subMenuItem_RatioCrop",
                                   "videoAreaView_subMenuItem_RatioComplete", "mainframeWnd_menuItem_SplitPInP"};
  // The suffixes have to match the tables letter for letter, as the keys are looked up by their
  // exact text.
  for (const char* item : {"RecvVideo", "BroadAudio", "BroadVideo", "BroadAudioAndVideo", "ShowUserInfo", "ShowVideoInfo",
                           "DispalyMode", "SplitScreen", "FullScreen"})
    keys.push_back(std::string("videoAreaView_menu_") + item);
  // Type 3 is absent from the numbers because picture in picture has a key of its own,
  // mainframeWnd_menuItem_SplitPInP, in the list above.
  for (int split : {1, 2, 4, 6, 9, 12, 16, 25, 36, 49, 64}) keys.push_back("mainframeWnd_menuItem_Split" + std::to_string(split));
  const std::string resources = NSBundle::mainBundle()->resourcePath();
  for (const char* language : {"en", "zh-Hans"}) {
    auto table = NSBundle::bundleWithPath(resources + "/" + language + ".lproj");
    ASSERT_TRUE(table) << language;
    for (const auto& key : keys) {
      auto text = table->localizedString(key, "", "KQCommonString");
      // With an empty fallback, Foundation's lookup answers a missing key with the key itself, so
      // a text equal to its key counts as missing.
      EXPECT_TRUE(text && text->utf8() != key && !text->utf8().empty()) << language << " " << key;
    }
  }
  EXPECT_TRUE(NSImage::imageNamed("statusbar_info"));
}

// Starts each test with the videos of kA and kB playing in two tiles of a larger pool, so there
// are two render views to lend and empty tiles beside them.
class SingleVideo : public AreaWithWindow {
 protected:
  void SetUp() override {
    AreaWithWindow::SetUp();
    Load({"Video", "ViewOthersVideo"}, 9);
    for (uint32_t user : {kA, kB}) {
      auto tile = Show(user);
      ASSERT_TRUE(tile);
      // Ends the loading, which puts the tile in the playing state 2 that has to survive being
      // enlarged and given back.
      tile->completeLoadingVideo();
    }
  }
  std::shared_ptr<KQViewVideoItem> TileOf(uint32_t user) {
    const int64_t at = area->searchItem(user, 0);
    // The not-found value is no index, so it is turned into a null tile before the pool is
    // indexed.
    return at == KQViewVideoAreaCtrl::NSNotFound ? nullptr : area->viewContainer_VideoItems[size_t(at)];
  }
  // The state the window hands back, applied as the window would.
  void Apply() {
    ASSERT_FALSE(host->changedStates.empty());
    // The host's state is replaced before the area is told, so both agree while the area applies
    // it. A failed assertion above leaves this helper but does not end the calling test.
    host->state = host->changedStates.back();
    area->setWndState(host->state);
  }
  // Looks for a stop request of any user in the trace as it stands, so a test that cares about one
  // step clears the trace before it.
  bool Stopped() const {
    for (const auto& call : room->Calls())
      if (call.find("StopRecvMedia") != std::string::npos) return true;
    return false;
  }
};

TEST_F(SingleVideo, ADoubleClickEnlargesTheTileAndASecondOneOnTheSingleViewReturns) {
  host->state->layoutMode = 3;
  auto tile = TileOf(kA);
  // The double click asks for the change by handing a state to the window, and the test plays the
  // window's part with Apply before it looks at the views.
  area->onDoubleClicked(tile);
  ASSERT_EQ(host->changedStates.size(), 1u);
  const auto& block = *host->changedStates[0]->fullDataBlock;
  EXPECT_EQ(block.dataType, 6);
  EXPECT_EQ(block.dataID, kA);
  EXPECT_EQ(block.userData, 0u);
  Apply();
  EXPECT_TRUE(area->isSingleVideoFullScreen);
  EXPECT_FALSE(area->view_SinglVideoWidget->isHidden());
  EXPECT_TRUE(area->view_MultiVideoWidget->isHidden());
  EXPECT_EQ(area->view_SinglVideoWidget->userID, kA);
  // The area remembers which tile lent its view; leaving the single view needs that to return it,
  // and clears it afterwards.
  EXPECT_EQ(area->theOriginVideoItem(), tile);

  area->onDoubleClicked(area->view_SinglVideoWidget);
  ASSERT_EQ(host->changedStates.size(), 2u);
  EXPECT_EQ(host->changedStates[1]->fullDataBlock->dataType, 0);
  EXPECT_EQ(host->changedStates[1]->fullDataBlock->dataID, 0u);
  Apply();
  EXPECT_FALSE(area->isSingleVideoFullScreen);
  EXPECT_TRUE(area->view_SinglVideoWidget->isHidden());
  EXPECT_EQ(area->view_SinglVideoWidget->userID, 0);
  EXPECT_FALSE(area->theOriginVideoItem());
}

TEST_F(SingleVideo, ADoubleClickInSystemFullScreenOnlyLeavesFullScreen) {
  host->systemFullScreen = true;
  // System full screen takes the click for itself: one exit is requested and no state is handed
  // over, so the same click does not enlarge the tile as well.
  area->onDoubleClicked(TileOf(kA));
  EXPECT_EQ(host->fullScreenExits, 1);
  EXPECT_TRUE(host->changedStates.empty());
  EXPECT_FALSE(area->isSingleVideoFullScreen);
}

// Entering swaps the render views of the tile and the single view. If A's view were not returned
// first, the second swap would put A's picture into B's tile; with the return, B's tile gets the
// placeholder and A's tile its own view.
TEST_F(SingleVideo, SwitchingGivesTheFirstTileItsViewBackBeforeTheNextIsBorrowed) {
  auto a = TileOf(kA), b = TileOf(kB);
  const auto viewOfA = a->view_VideoParent, viewOfB = b->view_VideoParent;
  const auto placeholder = area->view_SinglVideoWidget->view_VideoParent;
  area->enterSinglVideoOnly(kA, 0, 0);
  EXPECT_EQ(area->view_SinglVideoWidget->view_VideoParent, viewOfA);
  EXPECT_EQ(a->view_VideoParent, placeholder);
  area->enterSinglVideoOnly(kB, 0, 0);
  EXPECT_EQ(a->view_VideoParent, viewOfA) << "A's tile has its own picture again";
  EXPECT_EQ(area->view_SinglVideoWidget->view_VideoParent, viewOfB);
  EXPECT_EQ(b->view_VideoParent, placeholder);
  EXPECT_EQ(area->view_SinglVideoWidget->userID, kB);
  // The exchange has to move the views in the view tree as well as the pointers, or a picture
  // would still be drawn in its old place.
  EXPECT_EQ(viewOfA->superview(), a->view_VideoData);
  EXPECT_EQ(viewOfB->superview(), area->view_SinglVideoWidget->view_VideoData);
  EXPECT_FALSE(Stopped());
}

TEST_F(SingleVideo, ARequestForAVideoNoTileShowsChangesNothing) {
  area->enterSinglVideoOnly(4004, 0, 0);
  EXPECT_TRUE(area->view_SinglVideoWidget->isHidden());
  EXPECT_FALSE(area->view_MultiVideoWidget->isHidden());
  EXPECT_EQ(area->view_SinglVideoWidget->userID, 0);
  // The same requests are repeated while A is enlarged: a refused one must leave the current loan
  // alone, not just keep the single view closed.
  area->enterSinglVideoOnly(kA, 0, 0);
  const auto viewOfA = area->view_SinglVideoWidget->view_VideoParent;
  for (uint64_t poll : {0ull, 5ull}) {
    area->enterSinglVideoOnly(4004, 0, poll);
    area->enterSinglVideoOnly(kB, 0, 5);  // B's tile has no poll state 5
    EXPECT_EQ(area->view_SinglVideoWidget->userID, kA);
    EXPECT_EQ(area->view_SinglVideoWidget->view_VideoParent, viewOfA);
  }
}

TEST_F(SingleVideo, LeavingHidesTheTilesBeyondTheLayoutAgainAndEmptiesTheSingleViewWithoutStoppingReception) {
  auto a = TileOf(kA);
  const auto viewOfA = a->view_VideoParent;
  area->enterSinglVideoOnly(kA, 0, 0);
  // A layout of four in a pool of nine: the five beyond it were shown meanwhile.
  for (size_t i = 4; i < area->viewContainer_VideoItems.size(); ++i) area->viewContainer_VideoItems[i]->setHidden(false);
  // Clears what loading and entering left in the trace, so the check at the end speaks of leaving
  // alone.
  room->ClearCalls();
  area->enterVideoAreaOnly();
  for (size_t i = 0; i < area->viewContainer_VideoItems.size(); ++i)
    EXPECT_EQ(area->viewContainer_VideoItems[i]->isHidden(), i >= 4) << i;
  EXPECT_EQ(area->view_SinglVideoWidget->userID, 0);
  EXPECT_TRUE(area->view_SinglVideoWidget->isHidden());
  EXPECT_EQ(a->view_VideoParent, viewOfA);
  EXPECT_EQ(a->state, 2) << "the tile plays on";
  EXPECT_FALSE(Stopped());
}

}  // namespace
}  // namespace video_area_test
