// The mark-tool palette over a document's board tab in the data area, whose toolbar is
// the document tool view with its stop button (420 wide), and a second document tool view
// below with the stop button hidden (330): alice is the data sharer. The palette is a
// further window ("palette"), its pen chosen; its picture is written beside the page's.
#include <memory>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/marktool/KQMarkToolWhiteBoardCtrl.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "ui/whiteboard/toolbars/KQDocumentToolView.h"

namespace {

constexpr uint32_t kMarkAlice = 7001;
constexpr uint32_t kDocumentBoard = 43;

// The first separator (a 1-point-wide plain view) of a tool view.
std::shared_ptr<NSView> FirstSeparator(const std::shared_ptr<NSView>& toolView) {
  for (const auto& sub : toolView->subviews())
    if (sub->frame().size.width == 1 && !std::dynamic_pointer_cast<NSButton>(sub)) return sub;
  return nullptr;
}

}  // namespace

GalleryPage MakeMarkToolPage() {
  GalleryPage page;
  GalleryScreen();
  testsupport::ScriptedParticipant alice;
  alice.id = kMarkAlice;
  alice.name = "Alice";
  alice.dataSharer = 2;
  static auto* const room = new testsupport::ScriptedMeetingRoom(
      {alice}, {{"attendee", {"Whiteboard", "MarkWhiteboard", "WhiteboardTurnPage"}}});
  (void)room;
  KQDocumentToolView::registerWithToolBar();
  auto palette = KQMarkToolWhiteBoardCtrl::shareInstance();
  MeetingServices::setMarkToolWhiteBoard(palette.get());

  page.window = NSWindow::make(NSMakeRect(0, 0, 900, 640), NSWindowStyleMaskTitled);
  auto area = KQViewMeetingDataAreaCtrl::make();
  area->view()->setFrame(NSMakeRect(0, 60, 900, 580));
  area->view()->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  page.window->contentView()->addSubview(area->view());
  page.owners.push_back(area);

  auto board = KQViewWhiteBoardItemCtrl::initWithFileId(0);
  board->setItemWithWBID(kDocumentBoard, {640, 480}, 3, 1, 100, "", 0, WBBackgroundColorAt(0), {});
  // A document's board: its toolbar is the document tool view.
  board->setFileGuid("0a0b0c0d,1112,1314,01,02,03,04,05,06,07,08");
  board->userID = kMarkAlice;
  board->whiteBoardName = "Plan.pdf";
  area->addMeetingDataItem(board, "Plan.pdf", kDataTypeWhiteBoard, kDocumentBoard, static_cast<int32_t>(kMarkAlice));
  area->tabBar()->selectItemByUserData(kDocumentBoard);
  board->view()->layoutSubtreeIfNeeded();
  board->initItemCtrlView();
  board->setScale(1.0);
  page.owners.push_back(board);
  page.namedViews.emplace_back("toolbar", board->toolbarView);

  auto narrow = KQBaseToolView::init<KQDocumentToolView>();
  narrow->setStopShareBtnHidden(true);
  narrow->setTotalPage(3);
  narrow->setCurrentPage(1);
  narrow->setFrameOrigin(NSPoint{20, 10});
  page.window->contentView()->addSubview(narrow);
  page.owners.push_back(narrow);
  page.namedViews.emplace_back("narrow", narrow);
  if (auto line = FirstSeparator(narrow)) page.namedViews.emplace_back("separator", line);

  auto w = palette->window();
  page.otherWindows.emplace_back("palette", w);
  page.owners.push_back(palette);
  page.pictureOtherWindows = true;
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = board;
  std::weak_ptr<NSWindow> main = page.window;
  page.shown = [weak, main] {
    auto b = weak.lock();
    if (!b) return;
    b->view()->layoutSubtreeIfNeeded();
    NSRunLoop::runUntilIdle();
    b->toolBarHost()->fixedBtnAction(true);
    auto tool = KQMarkToolWhiteBoardCtrl::shareInstance();
    tool->showWindow();
    if (auto window = main.lock()) {
      const NSRect m = window->frame();
      tool->window()->setFrameOrigin(NSPoint{m.origin.x + 8, m.origin.y + m.size.height - 40 - tool->window()->frame().size.height});
    }
  };
  return page;
}
