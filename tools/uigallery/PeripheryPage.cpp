// The meeting window's periphery: the three columns of the standard layout as coloured
// panes, the recording tool item over a record button on a toolbar strip, and the
// caption window beside them (a further window, "caption").
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSString.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/KQRecordingToolItem.h"
#include "ui/dataarea/KQSubtitleWindowController.h"
#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

// Stacks the column area on the toolbar strip to fill a window 1200 by 658, and keeps the caption
// as a window of its own that appears when the page is shown.
GalleryPage MakePeripheryPage() {
  constexpr double kWidth = 1200, kAreaHeight = 600, kToolBarHeight = 58, kItemWidth = 70, kItemX = 1000;
  GalleryPage page;
  page.window = NSWindow::make(NSMakeRect(40, 40, kWidth, kAreaHeight + kToolBarHeight));
  page.window->setTitle("Periphery");
  auto content = page.window->contentView();

  auto columns = KQViewMeetingLayoutForLCRCtrl::make();
  // The origin is at the bottom left, so the columns start at y 58, directly above the strip, and
  // reach 58 + 600 = 658, the top of the content.
  columns->view_()->setFrame(NSMakeRect(0, kToolBarHeight, kWidth, kAreaHeight));
  content->addSubview(columns->view_());
  page.owners.push_back(columns);
  const std::pair<const char*, std::shared_ptr<NSView>> panes[] = {
      {"4A90D9", columns->view_Left()}, {"1E2230", columns->view_Center()}, {"EDEDF2", columns->view_Right()}};
  for (const auto& [colour, pane] : panes) setBl_backgroundColor(*pane, kq_rgbByHexString(colour));
  page.namedViews.emplace_back("left", columns->view_Left());
  page.namedViews.emplace_back("centre", columns->view_Center());
  page.namedViews.emplace_back("right", columns->view_Right());

  auto toolbar = NSView::make(NSMakeRect(0, 0, kWidth, kToolBarHeight));
  setBl_backgroundColor(*toolbar, kq_rgbByHexString("32374A"));
  content->addSubview(toolbar);
  // Stands in for the toolbar's record button and spans x 1000 to 1070 of the strip. The item
  // takes this view's bounds, which start at 0,0, because it becomes its subview; using the frame
  // would shift it by another 1000.
  auto record = NSView::make(NSMakeRect(kItemX, 0, kItemWidth, kToolBarHeight));
  toolbar->addSubview(record);
  auto item = KQRecordingToolItem::make(record->bounds());
  item->setBackgroundColor(kq_rgbByHexString("32374A"));
  auto image = [](const char* name) { return NSImage::imageNamed(name); };
  // The images go in as pause, continue, stop, first normal and then hot. The titles below use
  // another order, pause, stop, resume, so the two lists cannot be matched by position.
  item->setItemImages(image("img-record_pause_normal"), image("img-record_continue_normal"),
                      image("img-record_stop_normal"), image("img-record_pause_hot"), image("img-record_continue_hot"),
                      image("img-record_stop_hot"));
  item->setText("Pause", "Stop", "Resume");
  // A fixed text in place of a running clock, so repeated drawings show the same time.
  item->timePerform()->setStringValue("00:01:30");
  record->addSubview(item);
  page.owners.push_back(item);
  page.namedViews.emplace_back("item", item);
  page.namedViews.emplace_back("pause", item->pauseBtn);
  page.namedViews.emplace_back("stop", item->stopBtn);
  page.namedViews.emplace_back("time", item->timePerform());

  auto caption = KQSubtitleWindowController::make();
  // The text goes in through the controller's notification call instead of straight into the
  // label, so the caption's own handling produces what is drawn.
  caption->OnMeetingCharNotify(1, 1, NSString::from("Welcome to the meeting"), 0, NSColor::whiteColor(), 50);
  page.otherWindows.emplace_back("caption", caption->window());
  page.owners.push_back(caption);
  page.namedViews.emplace_back("caption", caption->subtitleLab);
  page.textViews.push_back(caption->subtitleLab);
  // The callback holds its own copy of the window pointer, because the local names here are gone
  // by the time it runs. Ordering the window to the front does not make it the key window.
  page.shown = [window = caption->window()] { window->orderFront(); };
  return page;
}
