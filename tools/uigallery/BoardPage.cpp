// A whiteboard tab of five pages inside the data area, on page 2 with objects of every
// kind over a light green page, the label "Alice-Whiteboard1(2/5)" and both menu
// windows open over the toolbar, which is pinned; a probe button in the window's bottom left corner
// answers presses of any button. The live page reports "colour menu shown|closed",
// "zoom menu shown|closed" whenever they change and "probe pressed" at each press.
#include <memory>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBar.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/whiteboard/KQColorMenuWindowController.h"
#include "ui/whiteboard/KQScaleMenuWindowController.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace {

constexpr uint32_t kAlice = 7001;
constexpr uint32_t kBoard = 42;

class ProbeButton final : public NSButton {
 public:
  using NSButton::NSButton;
  void mouseDown(const NSEvent&) override { GalleryReport("probe pressed"); }
  void rightMouseDown(const NSEvent&) override { GalleryReport("probe pressed"); }
};

}  // namespace

GalleryPage MakeBoardPage() {
  GalleryPage page;
  GalleryScreen();
  // Alice's nickname for the label, for the life of the process.
  testsupport::ScriptedParticipant alice;
  alice.id = kAlice;
  alice.name = "Alice";
  static auto* const room = new testsupport::ScriptedMeetingRoom({alice}, {});
  (void)room;

  page.window = NSWindow::make(NSMakeRect(0, 0, 900, 640), NSWindowStyleMaskTitled);
  auto area = KQViewMeetingDataAreaCtrl::make();
  area->view()->setFrame(page.window->contentView()->bounds());
  area->view()->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  page.window->contentView()->addSubview(area->view());
  page.owners.push_back(area);

  auto board = KQViewWhiteBoardItemCtrl::initWithFileId(0);
  board->setItemWithWBID(kBoard, {640, 480}, 5, 2, 100, "", 0, WBBackgroundColorAt(1), {});
  board->setFileGuid(KQViewWhiteBoardItemCtrl::kNullGuid);
  board->userID = kAlice;
  board->whiteBoardName = "Whiteboard1";
  area->addMeetingDataItem(board, "Whiteboard1", kDataTypeWhiteBoard, kBoard, static_cast<int32_t>(kAlice));
  area->tabBar()->selectItemByUserData(kBoard);
  board->view()->layoutSubtreeIfNeeded();
  board->initItemCtrlView();
  NSSize size{};
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;
  if (ReadWBScene(CORVA_BOARD_GALLERY_SCENE, &size, &objects)) {
    uint32_t id = 1000;
    for (const auto& obj : objects) {
      if (obj->m_id == 0) obj->m_id = ++id;
      board->onDraw(obj, 2);
    }
  }
  board->onDraw(std::make_shared<WBPencilGraphics>(), 1);  // another page's, not shown
  // As the engine reports the board's zoom and colour once the view exists.
  board->setScale(1.0);
  board->setBackGroundColor(WBBackgroundColorAt(1));
  page.owners.push_back(board);
  page.namedViews.emplace_back("toolbar", board->toolbarView);
  page.namedViews.emplace_back("label", board->nameView);
  page.namedViews.emplace_back("page", board->containerView->view_Page);
  page.textViews.push_back(board->nameTextField);

  auto probe = std::make_shared<ProbeButton>(NSMakeRect(8, 8, 24, 24));
  probe->setTitle("");
  page.window->contentView()->addSubview(probe);
  page.namedViews.emplace_back("probe", probe);

  auto colour = board->colorMenuWindowController();
  auto zoom = board->scaleMenuWindowController();
  page.otherWindows.emplace_back("colour", colour->window());
  page.otherWindows.emplace_back("zoom", zoom->window());
  std::weak_ptr<KQViewWhiteBoardItemCtrl> weak = board;
  page.shown = [weak] {
    auto b = weak.lock();
    if (!b) return;
    b->view()->layoutSubtreeIfNeeded();
    const NSRect bar = b->toolbarView->frame();
    b->colorMenuBtnAction(bar.size.width * 0.45);
    b->windowScaleBtnAction(bar.size.width * 0.75);
    // The tab's queued redraw and the page view's updates, and the tool view installed.
    NSRunLoop::runUntilIdle();
    // Pinned, so that the pointer resting above the toolbar's band does not hide it and
    // close the menus after 3 seconds.
    b->toolBarHost()->fixedBtnAction(true);
  };
  std::string colourShown, zoomShown;
  page.tick = [weak, colourShown, zoomShown]() mutable {
    auto b = weak.lock();
    if (!b) return;
    const std::string c = b->colorMenuWindowController()->window()->isVisible() ? "shown" : "closed";
    if (c != colourShown) GalleryReport("colour menu " + (colourShown = c));
    const std::string z = b->scaleMenuWindowController()->window()->isVisible() ? "shown" : "closed";
    if (z != zoomShown) GalleryReport("zoom menu " + (zoomShown = z));
  };
  return page;
}
