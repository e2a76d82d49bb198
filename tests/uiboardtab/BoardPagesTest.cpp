// The board tab's pages, zoom and background: every page entry point with its condition
// and what it posts, the page menu and the name label, the zoom tags with their factors
// and posted zoom numbers, the engine's zoom and colour shown in the menus, the colours
// picked locally, and the toolbar type from the file's GUID.
#include <cmath>

#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/uiboardtab/BoardTabFixture.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/whiteboard/KQColorMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuWindowController.h"

namespace boardtab {
namespace {

// These names are the first field of a Posted entry. The second is the board's id and the third
// the value sent: a page number, a zoom number or a zero-based colour index.
constexpr const char* kPageNote = "userSetCurPageIndexWBNotification";
constexpr const char* kZoomNote = "userSetScaleForWBPageNotification";
constexpr const char* kColorNote = "userSetBKColorForWBPageNotification";

class BoardPages : public BoardTabFixture {};

// Forward means towards page 1 and backward towards the last page, so onGoForward on page 3 gives
// 2 and onGoBackward on page 2 gives 3. At either end the call leaves the page alone and posts
// nothing. A page set by the engine moves the views too but is not posted.
TEST_F(BoardPages, EntryPointsAsATable) {
  struct Case {
    const char* name;
    int32_t start;  // the page shown, in the tab and its toolbar
    std::function<void(KQViewWhiteBoardItemCtrl&)> call;
    int32_t page;  // afterwards
    // True expects exactly one page notification carrying the new page; false expects none.
    bool posts;
  } cases[] = {
      {"forward on page 1", 1, [](auto& b) { b.onGoForward(); }, 1, false},
      {"forward on page 3", 3, [](auto& b) { b.onGoForward(); }, 2, true},
      {"backward on the last page", 5, [](auto& b) { b.onGoBackward(); }, 5, false},
      {"backward on page 2", 2, [](auto& b) { b.onGoBackward(); }, 3, true},
      {"the page menu", 1, [](auto& b) { b.whenPageMenuChanged(b.popBtn_Page->menu()->itemWithTag(4)); }, 4, true},
      {"the toolbar's previous on page 1", 1, [](auto& b) { b.previousBtnAction(); }, 1, false},
      {"the toolbar's previous on page 3", 3, [](auto& b) { b.previousBtnAction(); }, 2, true},
      {"the toolbar's next on the last page", 5, [](auto& b) { b.nextBtnAction(); }, 5, false},
      {"the toolbar's next on page 2", 2, [](auto& b) { b.nextBtnAction(); }, 3, true},
      {"the toolbar's page field", 1, [](auto& b) { b.didChangePage(4); }, 4, true},
      {"the engine", 1, [](auto& b) { b.SetCurPage(4); }, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    // Five pages, so a start of 5 is the last page and a start of 1 the first.
    Open(5, c.start);
    c.call(*board);
    // Queued work has to run before the page is read from the tab, the toolbar and the page view,
    // which must agree.
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(board->nCurPage, c.page);
    EXPECT_EQ(board->toolbarView->currentPage(), c.page);
    EXPECT_EQ(board->containerView->view_Page->int_Page, c.page);
    // The pop-up's selection is checked where the page moved or a notification went out; rows that
    // stay on their page skip it.
    if (c.page != c.start || c.posts) {
      EXPECT_EQ(board->popBtn_Page->selectedItem()->tag(), c.page);
    }
    // The whole list is compared, so a second notification for one step fails as surely as a lost
    // one.
    const std::vector<Posted> expected =
        c.posts ? std::vector<Posted>{{kPageNote, kBoard, c.page}} : std::vector<Posted>{};
    EXPECT_EQ(posted, expected);
  }
}

TEST_F(BoardPages, PageButtonsFollowThePage) {
  Open(3, 1);
  board->pageButtonEnableByAuthority(true);
  EXPECT_FALSE(board->forwardPageBtn->isEnabled());
  EXPECT_TRUE(board->backwarkPageBtn->isEnabled());
  // Two steps go from page 1 over 2 to 3, the last page, which swaps the enabled states of the two
  // buttons.
  board->onGoBackward();
  board->onGoBackward();
  EXPECT_TRUE(board->forwardPageBtn->isEnabled());
  EXPECT_FALSE(board->backwarkPageBtn->isEnabled());
  // Losing the authority overrides the position: the forward button, just enabled on page 3, goes
  // off with the other two controls.
  board->changeToolBarPageAuthority(false);
  EXPECT_FALSE(board->popBtn_Page->isEnabled());
  EXPECT_FALSE(board->forwardPageBtn->isEnabled());
  EXPECT_FALSE(board->backwarkPageBtn->isEnabled());
}

// The highest page comes first, so an item's index is not its page number; the item's tag is,
// which is why pages are looked up with itemWithTag. With 0 pages the menu is empty, even though
// the board is opened on page 1.
TEST_F(BoardPages, PageMenuListsThePagesFromTheLast) {
  struct Case {
    int32_t pages;
    std::vector<std::string> titles;
  } cases[] = {{5, {"5", "4", "3", "2", "1"}}, {1, {"1"}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    Renew();
    Open(c.pages, 1);
    std::vector<std::string> titles;
    for (const auto& item : board->popBtn_Page->menu()->itemArray()) titles.push_back(item->title());
    EXPECT_EQ(titles, c.titles);
  }
}

// The label is the nickname, a dash and the board's title, then (page/pages) when there is more
// than one page. Without a nickname, or with a user the room doesn't know, the dash goes as well.
TEST_F(BoardPages, NameLabelAsATable) {
  testsupport::ScriptedParticipant alice, nameless;
  alice.id = 7001;
  alice.name = "Alice";
  nameless.id = 7002;
  testsupport::ScriptedMeetingRoom room({alice, nameless}, {});
  struct Case {
    const char* name;
    uint64_t user;
    int32_t pages, page;
    std::string text;
  } cases[] = {
      {"one page", 7001, 1, 1, "Alice-Whiteboard1"},
      {"5 pages on page 2", 7001, 5, 2, "Alice-Whiteboard1(2/5)"},
      {"an empty nickname", 7002, 5, 2, "Whiteboard1(2/5)"},
      {"a user not in the room", 9999, 1, 1, "Whiteboard1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    // Set between the two calls: Renew brings a new board, and the label is expected to hold the
    // name as soon as Open returns.
    board->userID = c.user;
    Open(c.pages, c.page);
    EXPECT_EQ(board->nameTextField->stringValue(), c.text);
    // The fixed metrics: 6 points a character of the 12-point font.
    const double width = 6.0 * double(c.text.size());
    const NSRect area = board->view_BottomArea->bounds();
    // "Alice-Whiteboard1(2/5)" has 22 characters, so the width is 132 and the frame 152 wide. The
    // frame is 28 high, and its y leaves 10 points to the top edge with y growing upwards.
    EXPECT_EQ(board->nameView->frame(), NSMakeRect(10, area.size.height - 10 - 28, width + 20, 28));
    EXPECT_EQ(board->nameTextField->frame().size.width, width + 20);
  }
  Renew();
  board->userID = 7001;
  Open(5, 1);
  // The label must follow a later page change by itself, without the board being opened again.
  board->SetCurPage(3);
  EXPECT_EQ(board->nameTextField->stringValue(), "Alice-Whiteboard1(3/5)");
}

// The container's scale once its queued zoom ran.
double ScaleAfter(KQViewWhiteBoardItemCtrl& b) {
  NSRunLoop::runUntilIdle();
  return b.containerView->float_Scale;
}

// What the container makes of a value given to it directly.
double ContainerScaleFor(KQViewWhiteBoardItemCtrl& b, double value) {
  // This overwrites the container's scale, so a caller has to read the scale under test first and
  // keep it, as the tests below do.
  b.containerView->setScale(value);
  return ScaleAfter(b);
}

TEST_F(BoardPages, ZoomTagsFactorsAndPostedZoom) {
  Open();
  for (const WBScaleFactor& factor : kWBScaleFactors) {
    SCOPED_TRACE(factor.key);
    // One board serves the whole loop, so the list is emptied for each factor. It is emptied
    // before the direct setScale below, which therefore must not post anything itself.
    posted.clear();
    // Start from 0.3 instead of the scale the previous factor left behind, so the pick has to
    // bring about the new one.
    board->containerView->setScale(0.3);
    NSRunLoop::runUntilIdle();
    board->whenScaleMenuChanged(board->popBtn_Scale->menu()->itemWithTag(factor.tag));
    const double scale = ScaleAfter(*board);
    EXPECT_EQ(posted, (std::vector<Posted>{{kZoomNote, kBoard, factor.zoom}}));
    EXPECT_DOUBLE_EQ(scale, ContainerScaleFor(*board, factor.value));
    // Tags up to 6 are plain factors that the container takes unchanged. The values 7 and 8 stand
    // for fit to width and fit page, where the resulting scale differs from the value and can only
    // be compared with what the container makes of it.
    if (factor.tag <= 6) {
      EXPECT_DOUBLE_EQ(scale, factor.value);
    }
  }
  // The pop-up's titles are the translated keys.
  EXPECT_EQ(board->popBtn_Scale->menu()->itemWithTag(2)->title(), "150%");
}

TEST_F(BoardPages, ZoomMenuWindowPickPostsAndRetitlesTheToolbar) {
  Open();
  auto menu = board->scaleMenuWindowController();
  menu->window();
  // One entry goes by several numbers: fit page is tag 8 in the menu and 8.0 for the container,
  // but is posted as -2.
  menu->scaleMenuView()->sacleMenuCallback(8, "whiteBoardView_ScaleMenu_AutoSize");
  const double scale = ScaleAfter(*board);
  EXPECT_EQ(posted, (std::vector<Posted>{{kZoomNote, kBoard, -2}}));
  EXPECT_EQ(board->toolbarView->scaleTitle(), "whiteBoardView_ScaleMenu_AutoSize");
  EXPECT_DOUBLE_EQ(scale, ContainerScaleFor(*board, 8.0));
}

TEST_F(BoardPages, EngineZoomSelectsItsEntry) {
  struct Case {
    double value;
    int32_t selected;  // starting from 3 (100 %)
    double containerGets;
  } cases[] = {{-0.02, 8, -0.02}, {-0.01, 7, 7.0}, {0.33, 3, 0.33}, {1.5, 2, 1.5}, {4.0, 0, 4.0}, {0.25, 6, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Renew();
    Open();
    // A known starting entry makes an unchanged selection visible in the 0.33 row.
    board->scaleMenuWindowController()->setSelectScaleID(3);
    EXPECT_TRUE(board->setScale(c.value));
    const double scale = ScaleAfter(*board);
    EXPECT_EQ(board->scaleMenuWindowController()->selectScaleID(), c.selected);
    EXPECT_EQ(board->toolbarView->scaleTitle(), kWBScaleFactors[size_t(c.selected)].key);
    EXPECT_DOUBLE_EQ(scale, ContainerScaleFor(*board, c.containerGets));
    // A zoom that came from the engine is not posted back.
    EXPECT_TRUE(posted.empty());
  }
}

// A resize gives the container the zoom the menu shows again: the board's zoom from its
// set-up until the engine or the user picks another.
TEST_F(BoardPages, AResizeKeepsTheZoomShown) {
  struct Case {
    const char* name;
    // A percentage, where -1 is fit to width: 50 becomes 0.5 for the container and -1 becomes 7.0.
    int32_t zoom;  // at set-up
    std::function<void(KQViewWhiteBoardItemCtrl&)> then;
    double value;  // what the container is given for the zoom shown
  } cases[] = {
      {"the set-up's 100 %", 100, [](auto&) {}, 1.0},
      {"the set-up's 50 %", 50, [](auto&) {}, 0.5},
      {"the set-up's fit to width", -1, [](auto&) {}, 7.0},
      {"the engine's 150 %", 100, [](auto& b) { b.setScale(1.5); }, 1.5},
      {"the user's fit page in the zoom menu", 100,
       [](auto& b) {
         auto menu = b.scaleMenuWindowController();
         menu->window();
         menu->scaleMenuView()->tableView->selectRow(8);
       },
       8.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Open(5, 1, c.zoom);
    c.then(*board);
    // The picked zoom is applied before the resize, so the resize meets a settled state.
    NSRunLoop::runUntilIdle();
    board->viewDidResize();
    const double scale = ScaleAfter(*board);
    // The expected scale is worked out after the resize, because a fit mode depends on the
    // container's size at that moment.
    EXPECT_DOUBLE_EQ(scale, ContainerScaleFor(*board, c.value));
    EXPECT_EQ(board->scaleMenuWindowController()->selectScaleTitle(),
              kWBScaleFactors[size_t(board->scaleMenuWindowController()->selectScaleID())].key);
  }
}

// Prepare stops short of making the container, so these calls have nothing to act on and return
// false.
TEST_F(BoardPages, BeforeTheContainerTheEngineIsAnsweredNo) {
  Prepare();
  EXPECT_FALSE(board->setScale(1.0));
  EXPECT_FALSE(board->setBackGroundColor(WBBackgroundColorAt(2)));
  EXPECT_FALSE(board->setIndicator({5, 5}));
  EXPECT_FALSE(board->RotateWithAngle(90));
  // Anything the refused calls had queued would run here, still without a container.
  NSRunLoop::runUntilIdle();
}

// Menu tags count from 1 and colour indexes from 0: tag 5 is posted and stored as 4, and the page
// gets the colour at index 4.
TEST_F(BoardPages, LocalColourChoices) {
  Open();
  for (long tag = 1; tag <= 6; ++tag) {
    SCOPED_TRACE(tag);
    posted.clear();
    board->whenBackGroundColorMenuChanged(board->popBtn_BackgroundColor->menu()->itemWithTag(tag));
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(posted, (std::vector<Posted>{{kColorNote, kBoard, tag - 1}}));
    EXPECT_EQ(board->int_BackgroundColor, uint64_t(tag - 1));
    EXPECT_TRUE(board->containerView->view_Page->pageColor->isEqual(WBBackgroundColorAt(tag - 1).get()));
  }
  // The colour menu window reports the index itself.
  posted.clear();
  auto menu = board->colorMenuWindowController();
  menu->window();
  // The loop left index 5 behind, so 4 is a real change. No 1 is taken off here, unlike with the
  // menu's tags.
  menu->colorMenuView()->performAction("pinkColorBtnAction", nullptr);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(posted, (std::vector<Posted>{{kColorNote, kBoard, 4}}));
  EXPECT_EQ(board->toolbarView->colorID(), 4);
  EXPECT_EQ(board->int_BackgroundColor, 4u);
}

TEST_F(BoardPages, EngineColourSelectsItsEntryOrOnlyReachesThePage) {
  Open();
  EXPECT_EQ(board->popBtn_BackgroundColor->selectedItem()->tag(), 1);
  for (long index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(board->setBackGroundColor(WBBackgroundColorAt(index)));
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(board->popBtn_BackgroundColor->selectedItem()->tag(), index + 1);
    EXPECT_EQ(board->toolbarView->colorID(), index);
  }
  const auto grey = NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1);
  // Grey is none of the six listed colours. The page takes it, while the pop-up and the toolbar
  // keep the last match from the loop, index 5 with tag 6.
  EXPECT_TRUE(board->setBackGroundColor(grey));
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(board->popBtn_BackgroundColor->selectedItem()->tag(), 6);
  EXPECT_EQ(board->toolbarView->colorID(), 5);
  EXPECT_TRUE(board->containerView->view_Page->pageColor->isEqual(grey.get()));
  // The list is never cleared in this test, so this covers all the engine's colours above.
  EXPECT_TRUE(posted.empty());
}

TEST_F(BoardPages, ToolbarTypeFromTheFile) {
  struct Case {
    const char* name;
    std::function<void(KQViewWhiteBoardItemCtrl&)> call;
    // 0 is expected for the null GUID; the other rows, a file id among them, expect 1.
    uint64_t type;
  } cases[] = {
      {"the null GUID", [](auto& b) { b.setFileGuid(KQViewWhiteBoardItemCtrl::kNullGuid); }, 0},
      {"a document's GUID", [](auto& b) { b.setFileGuid("5A2B0C1D,0001,0002,03,04,05,06,07,08,09,0A"); }, 1},
      {"an empty text", [](auto& b) { b.setFileGuid(""); }, 1},
      {"a file id", [](auto& b) { b.setFileID(12); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    // Each row starts from the same history, the null GUID followed by another text, so the null
    // row has to bring the type back to 0.
    board->setFileGuid(KQViewWhiteBoardItemCtrl::kNullGuid);
    board->setFileGuid("x");
    c.call(*board);
    EXPECT_EQ(board->toolbarView->toolbarType(), c.type);
  }
  // Made through initWithFileId: the document tools until the GUID says otherwise.
  Renew();
  EXPECT_EQ(board->toolbarView->toolbarType(), 1u);
  EXPECT_EQ(board->fileID, 9u);
}

}  // namespace
}  // namespace boardtab
