#include "tools/uigallery/GalleryPage.h"

#include <chrono>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"

#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/KQSegmentedControl.h"
#include "ui/foundation/widgets/KQSelecteButton.h"
#include "ui/foundation/widgets/KQTextButton.h"

namespace {

std::string GalleryText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : "";
}

// Reports each left mouse-up as "mouse up MS" (milliseconds on the steady clock) as it is
// dispatched, then "mouse up handled" once the button has had it: the click guard runs on
// the main queue's clock, so the tests judge its 300 ms by the gaps the page saw.
void ReportMouseUps() {
  static const Id monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
      NSEventMaskLeftMouseUp, [](const std::shared_ptr<NSEvent>& event) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        GalleryReport("mouse up " + std::to_string(ms));
        NSRunLoop::post([] { GalleryReport("mouse up handled"); });
        return event;
      });
  (void)monitor;
}

}  // namespace

// BLButton in its layouts (icon left at a margin, icon left of centre, icon above), a
// check box, two filter tabs, a text button and a segmented control. "accept" reports
// each click it sends as "clicked accept"; each mouse-up is reported with its time.
GalleryPage MakeButtonsPage() {
  GalleryPage page;
  ReportMouseUps();
  page.window = NSWindow::make(NSMakeRect(40, 40, 440, 220));
  page.window->setTitle(GalleryText("Gallery_Widgets_Title"));
  page.window->setBackgroundColor(kq_rgbByHexString("F2F4F7"));
  auto root = page.window->contentView();
  const auto check = NSImage::imageNamed("gallery_check");

  auto accept = BLButton::initWithTile(NSString::from("Gallery_Widgets_Accept"), check, BLButtonTypeImageLeft | BLButtonTypeLeftMargin,
                                       [](const std::shared_ptr<BLButton>&) { GalleryReport("clicked accept"); });
  accept->setFrame(NSMakeRect(20, 164, 140, 36));
  accept->setBkgdColor(kq_rgbByHexString("DDE7F5"));
  accept->setToolTip(NSString::from("Gallery_Buttons_Tip_Share"));
  root->addSubview(accept);
  page.namedViews.emplace_back("accept", accept);
  page.textViews.push_back(accept->titleLab());

  auto centred = BLButton::initWithTile(NSString::from("Gallery_Widgets_Refuse"), check, BLButtonTypeImageLeft,
                                        [](const std::shared_ptr<BLButton>&) { GalleryReport("clicked refuse"); });
  centred->setFrame(NSMakeRect(20, 120, 140, 36));
  centred->setDefSelBkdgColor(true);
  centred->setBl_selected(true);
  root->addSubview(centred);
  page.namedViews.emplace_back("refuse", centred);
  page.textViews.push_back(centred->titleLab());

  auto above = BLButton::initWithTile(NSString::from("Gallery_Switch_Hands"), check, BLButtonTypeImageTop, nullptr);
  above->setTopMargin(8);
  above->setFrame(NSMakeRect(20, 56, 60, 56));
  root->addSubview(above);
  page.namedViews.emplace_back("above", above);
  page.textViews.push_back(above->titleLab());

  auto box = BLSelecteButton::make();
  box->setFrame(NSMakeRect(96, 76, 24, 24));
  root->addSubview(box);
  page.namedViews.emplace_back("checkbox", box);

  const char* tabs[] = {"Gallery_Widgets_Meetings", "Gallery_Widgets_Records"};
  double y = 164;
  for (const char* key : tabs) {
    auto tab = BLButton::create<KQSelecteButton>();
    tab->setTitle(NSString::from(key), check, BLButtonTypeImageLeft, nullptr, "");
    tab->setFrame(NSMakeRect(240, y, 180, 40));
    tab->setBl_selected(y == 164);
    root->addSubview(tab);
    page.namedViews.emplace_back("tab", tab);
    page.textViews.push_back(tab->titleLab());
    y -= 48;
  }

  auto text = KQTextButton::make(NSMakeRect(20, 16, 120, 30));
  auto cell = KQTextButtonCell::make();
  cell->setColor_Normal(kq_rgbByHexString("0F87E4"));
  text->setCell(cell);
  text->setTitle(GalleryText("Gallery_Widgets_Remember"));
  root->addSubview(text);
  page.namedViews.emplace_back("textbutton", text);

  auto segments = KQSegmentedControl::make(NSMakeRect(240, 20, 180, 24));
  segments->setSegmentCount(3);
  const char* keys[] = {"Gallery_Switch_All", "Gallery_Switch_Speaking", "Gallery_Switch_Hands"};
  for (long i = 0; i < 3; ++i) segments->setLabel(GalleryText(keys[i]), i);
  segments->setSelectedSegment(0);
  root->addSubview(segments);
  page.namedViews.emplace_back("segments", segments);
  return page;
}
