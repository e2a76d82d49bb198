#include "ui/foundation/windows/BLWindow.h"

#include <algorithm>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSScreen.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

NSRect BLWindow::DefaultFrameIfZero(NSRect frame) {
  if (frame != NSRect{}) return frame;
  const NSSize screen = NSScreen::mainScreenSize();
  const bool known = screen.width > 0 && screen.height > 0;
  return BLTools::defaultWindowFrame(known ? &screen : nullptr);
}

void BLWindow::setUp() {
  if (auto container = titleBarContainerView(*this)) setBl_backgroundColor(*container, hexStringToColor("32374A"));
  setReleasedWhenClosed(false);
}

void BLWindow::setTitle(const std::string& key) {
  m_titleKey = key;
  if (m_titleBound) {
    customTitleLab()->setStringValue(KQCommonString::getCommonStringByKey(key)->utf8());
    return;
  }
  // One block for the window's life; a later key replaces what it shows.
  m_titleBound = true;
  std::weak_ptr<BLWindow> weak = std::static_pointer_cast<BLWindow>(shared_from_this());
  kq_setupText(shared_from_this(), [weak](const NSNotification*) {
    auto self = weak.lock();
    if (!self) return;
    auto text = KQCommonString::getCommonStringByKey(self->m_titleKey);
    self->customTitleLab()->setStringValue(text ? text->utf8() : self->m_titleKey);
  });
}

std::shared_ptr<BLLabel> BLWindow::customTitleLab() {
  if (m_customTitleLab) return m_customTitleLab;
  m_customTitleLab = BLLabel::make();
  m_customTitleLab->setTextColor(NSColor::whiteColor());
  auto container = titleBarContainerView(*this);
  if (!container) return m_customTitleLab;
  container->addSubview(m_customTitleLab);
  ConstraintMaker::make(m_customTitleLab, [&](ConstraintMaker& make) {
    make.centerX().equalTo(container);
    make.centerY().equalTo(container);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_customTitleLab;
}

std::shared_ptr<BLTitleBarView> BLWindow::customTitleBar() {
  if (m_customTitleBar) return m_customTitleBar;
  m_customTitleBar = BLTitleBarView::make();
  auto container = titleBarContainerView(*this);
  if (!container) return m_customTitleBar;
  container->addSubview(m_customTitleBar);
  ConstraintMaker::make(m_customTitleBar, [&](ConstraintMaker& make) {
    make.left().equalTo(container);
    make.top().equalTo(container);
    make.right().equalTo(container);
    make.height().equalTo(container);
  });
  for (const auto& button : {closeButton(*this), zoomButton(*this), minButton(*this)}) {
    if (!button) continue;
    const NSRect f = button->frame();
    m_customTitleBar->addSubview(button);
    ConstraintMaker::remake(button, [&](ConstraintMaker& make) {
      make.left().equalTo(m_customTitleBar).offset(f.origin.x);
      make.centerY().equalTo(m_customTitleBar);
      make.width().equalToConstant(f.size.width);
      make.height().equalToConstant(f.size.height);
    });
  }
  return m_customTitleBar;
}

std::shared_ptr<NSTitlebarAccessoryViewController> BLWindow::titlebarAccessoryViewController() {
  if (m_accessory) return m_accessory;
  m_accessory = std::make_shared<NSTitlebarAccessoryViewController>();
  const double width = contentView() ? contentView()->frame().size.width : frame().size.width;
  const double extra = std::max(0.0, m_titleBarViewHeight - NSWindow::kTitleBarHeight);
  m_accessory->setView(NSView::make(NSMakeRect(0, 0, width, extra)));
  addTitlebarAccessoryViewController(m_accessory);
  m_titleBarViewBottom = 0;
  return m_accessory;
}

void BLWindow::setTitleBarViewHeight(double height) {
  m_titleBarViewHeight = height;
  setTitlebarAppearsTransparent(true);
  titlebarAccessoryViewController();
  CentreStandardButtons();
}

void BLWindow::CentreStandardButtons() {
  for (const auto& button : {closeButton(*this), zoomButton(*this), minButton(*this)}) {
    if (!button) continue;
    auto parent = button->superview();
    if (!parent) continue;
    const NSRect f = button->frame();
    ConstraintMaker::remake(button, [&](ConstraintMaker& make) {
      make.left().equalTo(parent).offset(f.origin.x);
      make.centerY().equalTo(parent);
      make.width().equalToConstant(f.size.width);
      make.height().equalToConstant(f.size.height);
    });
  }
  setViewsNeedDisplay();
}

void BLWindow::setOnlyCloseBtn(bool only) {
  m_onlyCloseBtn = only;
  setStyleMask(only ? (NSWindowStyleMaskTitled | NSWindowStyleMaskClosable)
                    : (NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable));
}

void BLWindow::hideWindow() {
  if (isMiniaturized()) deminiaturize();
  orderOut();
}
