/*
 * Builds one tab's views and turns mouse input into requests to the strip that holds it. A click
 * or a press of the close button changes nothing here: it goes to the strip through the weak
 * delegate, and the strip calls back onNormalState or onChangedState to repaint the tab.
 */
#include "ui/dataarea/base/KQTabBarItemButton.h"

#include <cmath>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {

// Loaded once, when the first tab is made.
struct TabImages {
  NSImageRef closedNormal = NSImage::imageNamed("img-meetingdata-tabbaritem-closed-normal");
  NSImageRef closedDisable = NSImage::imageNamed("img-meetingdata-tabbaritem-closed-disable");
  NSImageRef backgroundNormal = NSImage::imageNamed("img-meetingdata-tabbaritem-background-normal");
  NSImageRef backgroundChanged = NSImage::imageNamed("img-meetingdata-tabbaritem-background-changed");
};
// The function-local static loads the pictures on first use and shares them among the tabs.
const TabImages& Images() {
  static const TabImages images;
  return images;
}

constexpr const char* kSelectedTitleColor = "3C98FE";

}  // namespace

std::shared_ptr<KQTabBarItemButton> KQTabBarItemButton::initWithTitleAndSize(const std::string& title, NSSize size) {
  auto tab = std::make_shared<KQTabBarItemButton>(NSMakeRect(0, 0, size.width, size.height));
  // Build needs shared_from_this, which does not work inside a constructor, so it runs once the
  // shared pointer exists. The title follows because its label is made there.
  tab->Build();
  tab->setTitle(title);
  return tab;
}

void KQTabBarItemButton::Build() {
  const double w = frame().size.width, h = frame().size.height;
  // Centres the button and drops any half point: a height of 32 gives 8, and 33 gives 8 rather
  // than 8.5.
  const double y = std::trunc((h - size_ImgBtn.height) * 0.5);
  // Added first, so that the button and the title lie on top of it.
  imgView_Background = NSImageView::make(NSMakeRect(0, 0, w, h));
  imgView_Background->setImage(Images().backgroundNormal);
  addSubview(imgView_Background);

  imgBtn_Closed = KQImageStateButton::make(NSMakeRect(int_PaddingLeft, y, size_ImgBtn.width, size_ImgBtn.height));
  imgBtn_Closed->setStateButtonType(1);
  imgBtn_Closed->setDisableImage(Images().closedDisable);
  imgBtn_Closed->addStateImage(Images().closedNormal);
  // The tab is its own button's target; the press arrives in performAction under the action name
  // set below.
  imgBtn_Closed->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  imgBtn_Closed->setAction("onClosedAction:");
  addSubview(imgBtn_Closed);

  // For a 140-wide tab the title starts at 10 + 16 + 5 = 31 and is 140 - 10 - 5 - 16 - 5 = 104
  // wide, which leaves 5 free on the right.
  const double titleX = int_PaddingLeft + size_ImgBtn.width + int_Space;
  const double titleW = w - int_PaddingLeft - int_Space - size_ImgBtn.width - int_PaddingRight;
  lab_Title = NSTextField::make(NSMakeRect(titleX, y, titleW, int_TitleFontHeight + 4));
  lab_Title->setFont(NSFont::boldSystemFontOfSize(int_TitleFontHeight));
  // The platform's control colour; the field draws no background, so the picture shows.
  lab_Title->setBackgroundColor(NSColor::whiteColor());
  lab_Title->setDrawsBackground(false);
  lab_Title->setLineBreakMode(NSLineBreakMode::kByTruncatingTail);
  lab_Title->setBordered(false);
  lab_Title->setBezeled(false);
  lab_Title->setEditable(false);
  lab_Title->setSelectable(false);
  lab_Title->setTextColor(NSColor::blackColor());
  lab_Title->setAlignment(NSTextAlignment::kCenter);
  lab_Title->setAutoresizingMask(NSViewMaxXMargin | NSViewMinYMargin);
  addSubview(lab_Title);
}

void KQTabBarItemButton::setTitle(const std::string& title) {
  KQWidgetButtonArrayItem::setTitle(title);
  // The label does not exist until Build has run; before that only the base class keeps the title.
  if (lab_Title) lab_Title->setStringValue(title);
}

void KQTabBarItemButton::closedAction() {
  // A tab that no strip holds has no delegate, and the request is dropped.
  if (auto strip = delegate_Item())
    strip->onItemClosed(std::static_pointer_cast<KQWidgetButtonArrayItem>(shared_from_this()));
}

// Both state hooks use the picture view and the label unchecked, so the tab must have been made
// through initWithTitleAndSize.
void KQTabBarItemButton::onNormalState() {
  imgView_Background->setImage(Images().backgroundNormal);
  lab_Title->setTextColor(NSColor::blackColor());
}

void KQTabBarItemButton::onChangedState() {
  imgView_Background->setImage(Images().backgroundChanged);
  lab_Title->setTextColor(kq_rgbByHexString(kSelectedTitleColor));
}

void KQTabBarItemButton::mouseDown(const NSEvent& event) {
  if (event.type() == NSEventType::kLeftMouseDown) {
    // Returns before the base class sees the event, so a disabled tab gives a left click no effect
    // at all.
    if (!enable()) return;
    if (auto strip = delegate_Item())
      strip->onItemClicked(std::static_pointer_cast<KQWidgetButtonArrayItem>(shared_from_this()));
  }
  KQWidgetButtonArrayItem::mouseDown(event);
}

bool KQTabBarItemButton::performAction(const std::string& action, const Id& sender) {
  // The name must match the one Build gives the close button; other actions go to the base class.
  if (action != "onClosedAction:") return KQWidgetButtonArrayItem::performAction(action, sender);
  closedAction();
  return true;
}
