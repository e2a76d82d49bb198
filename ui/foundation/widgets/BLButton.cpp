/*
 * Builds a button out of child views and keeps their look in step with its type, selection,
 * enabled state and the pointer. Setters store values, and some show them at once; drawRect then
 * fills the background and runs the layout again, so a stored value such as the interval takes
 * effect at the next drawing. A click runs from mouseDown, which dims, to mouseUp, which restores
 * the alpha and sends the action; a click block travels the same way, through performAction and
 * btnAction. The hover methods and setBl_selected share the bar and the title colour, with
 * m_textColor as the colour to return to.
 */
#include "ui/foundation/widgets/BLButton.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLMenu.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// The action name that stands for the click block: addAction sets it and performAction recognises
// it, so both must use this constant.
constexpr char kButtonAction[] = "btnAction";
using ButtonAnchor = NSLayoutAttribute;

}  // namespace

std::shared_ptr<BLButton> BLButton::initWithTile(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                                                 ActionBlock block) {
  auto button = make();
  // Stored directly, as there is nothing to lay out yet; the first drawing pass applies it.
  button->m_btnType = type;
  button->addAction(std::move(block));
  button->setTitle(title, std::move(image));
  return button;
}

std::shared_ptr<BLButton> BLButton::initWithTile(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                                                 const std::shared_ptr<NSResponder>& target, const std::string& action) {
  auto button = make();
  button->setTitle(title, std::move(image), type, target, action);
  return button;
}

std::shared_ptr<BLButton> BLButton::buttonWithTitle(const std::string& title, const std::shared_ptr<NSResponder>& target,
                                                    const std::string& action) {
  auto button = std::make_shared<BLButton>();
  button->setTarget(target);
  button->setAction(action);
  button->setUp();
  // setUp empties the platform title, which this button never shows: the title goes to
  // the label instead, as every other title of the button does.
  if (!title.empty()) button->setTitle(NSString::from(title), nullptr);
  return button;
}

// Runs after construction, not in the constructor: only then do virtual calls reach a subclass's
// override and does shared_from_this work.
void BLButton::setUp() {
  NSButton::setTitle("");
  m_changeLanguage = true;
  m_enable = true;
  // Negative means no margin set, which leaves 0 free as a real margin at the very edge.
  m_leftMargin = -1;
  m_topMargin = -1;
  m_tapAlpha = 0.8f;
  m_interval = 5;
  m_bkgdColor = NSColor::clearColor();
  cell()->setBezelStyle(8);
  // Its own layer, so that the copy fill of drawRect replaces only the button's drawing.
  setWantsLayer(true);
}

void BLButton::setTitle(const std::shared_ptr<NSString>& title, NSImageRef image) {
  if (title) {
    // The flag is read at this moment only, so turn changeLanguage off before setting a literal
    // title; with it on, the title is taken as a text key.
    if (m_changeLanguage)
      titleLab()->setText(title);
    else
      titleLab()->setStringValue(title->utf8());
  }
  if (image) setNormalImage(std::move(image));
}

void BLButton::setTitle(const std::shared_ptr<NSString>& title, NSImageRef image, int type,
                        const std::shared_ptr<NSResponder>& target, const std::string& action) {
  m_btnType = type;
  setAction(action);
  setTarget(target);
  setTitle(title, std::move(image));
}

void BLButton::addAction(ActionBlock block) {
  m_actionBlock = std::move(block);
  setTarget(Self());
  setAction(kButtonAction);
}

// A block set earlier stays stored, but clicks now send this action instead.
void BLButton::addAction(const std::string& action, const std::shared_ptr<NSResponder>& target) {
  setAction(action);
  setTarget(target);
}

void BLButton::btnAction() {
  // A copy: the block may install another while it runs.
  if (const ActionBlock block = m_actionBlock) block(Self());
}

bool BLButton::performAction(const std::string& action, const Id& sender) {
  if (action != kButtonAction) return NSButton::performAction(action, sender);
  btnAction();
  return true;
}

void BLButton::setBtnType(int type) {
  m_btnType = type;
  layoutImageTile(type);
}

// A margin of 0 or more takes effect even without the BLButtonTypeLeftMargin bit; a negative one
// leaves the decision to the bit, with an inset of 10.
void BLButton::setLeftMargin(float margin) {
  m_leftMargin = margin;
  layoutImageTile(m_btnType);
}

void BLButton::setTopMargin(float margin) {
  m_topMargin = margin;
  layoutImageTile(m_btnType);
}

void BLButton::setNormalImage(NSImageRef image) {
  m_normalImage = std::move(image);
  icoView()->setImage(m_normalImage);
}

// Works by bits, in the order top, left, over: where several are set, the later block's remake
// replaces the earlier placement. It never makes a view itself, so a missing icon or label just
// selects another path. Type 20 (ImageLeft and LeftMargin) with no margin set puts the icon 10
// points from the left edge and the title one interval after it.
void BLButton::layoutImageTile(int type) {
  auto self = Self();
  const double leftInset = m_leftMargin >= 0 ? m_leftMargin : 10;
  const bool atLeftMargin = (type & BLButtonTypeLeftMargin) || m_leftMargin >= 0;
  const NSImageRef image = m_icoView ? m_icoView->image() : nullptr;
  if (image && m_titleLab) {
    const NSSize imageSize = image->size();
    const double interval = m_interval;
    auto icon = m_icoView;
    auto title = m_titleLab;
    if (type & BLButtonTypeImageTop) {
      title->setFont(NSFont::systemFontOfSize(10));
      const double topMargin = m_topMargin;
      ConstraintMaker::remake(icon, [&](ConstraintMaker& make) {
        make.centerX().equalTo(self).priority(NSLayoutPriorityDefaultLow);
        if (topMargin >= 0)
          make.top().equalTo(self).offset(topMargin);
        else
          make.bottom().equalTo(self, ButtonAnchor::kCenterY).offset(5);
        make.width().equalToConstant(imageSize.width);
        make.height().equalToConstant(imageSize.height);
      });
      ConstraintMaker::remake(title, [&](ConstraintMaker& make) {
        make.centerX().equalTo(self);
        make.top().equalTo(icon, ButtonAnchor::kBottom).offset(interval);
        make.width().greaterThanOrEqualToConstant(1);
        make.height().greaterThanOrEqualToConstant(1);
      });
    }
    if (type & BLButtonTypeImageLeft) {
      ConstraintMaker::remake(icon, [&](ConstraintMaker& make) {
        make.centerY().equalTo(self);
        // Low priority, so that the left margin set at the end of this branch can pull the icon
        // away from the centre without a conflict.
        make.right().equalTo(self, ButtonAnchor::kCenterX).offset(-interval).priority(NSLayoutPriorityDefaultLow);
        make.width().equalToConstant(imageSize.width);
        make.height().equalToConstant(imageSize.height);
      });
      ConstraintMaker::remake(title, [&](ConstraintMaker& make) {
        make.centerY().equalTo(self);
        make.left().equalTo(icon, ButtonAnchor::kRight).offset(interval);
        make.width().greaterThanOrEqualToConstant(1);
        make.height().greaterThanOrEqualToConstant(1);
      });
    }
    if (m_btnType & BLButtonTypeTitleOverImage) {
      addSubview(title);  // to the front
      ConstraintMaker::remake(icon, [&](ConstraintMaker& make) {
        make.centerX().equalTo(self);
        make.centerY().equalTo(self);
        make.width().equalToConstant(imageSize.width);
        make.height().equalToConstant(imageSize.height);
      });
      ConstraintMaker::remake(title, [&](ConstraintMaker& make) {
        make.centerX().equalTo(self).priority(NSLayoutPriorityDefaultLow);
        make.centerY().equalTo(self).priority(NSLayoutPriorityDefaultLow);
        make.width().greaterThanOrEqualToConstant(1);
        make.height().greaterThanOrEqualToConstant(1);
      });
    }
    // Comes after the type blocks because their remake would drop a left constraint added earlier;
    // update keeps the others.
    if (atLeftMargin)
      ConstraintMaker::update(icon, [&](ConstraintMaker& make) { make.left().equalTo(self).offset(leftInset); });
    return;
  }
  // Without a picture only the margin matters; otherwise the label keeps the centred constraints
  // titleLab gave it.
  if (m_titleLab && atLeftMargin) {
    ConstraintMaker::remake(m_titleLab, [&](ConstraintMaker& make) {
      make.centerY().equalTo(self);
      make.left().equalTo(self).offset(leftInset);
      make.width().greaterThanOrEqualToConstant(1);
      make.height().greaterThanOrEqualToConstant(1);
    });
  }
}

// Ties the icon to the button's left edge and the button's right edge to the title's, so the
// content sets the width: icon 16, interval 5 and title 40 ask for 61 points. It relies on the
// ImageLeft layout having chained the title to the icon. The priority is below required, so a
// fixed width set elsewhere wins.
void BLButton::bl_sizeToFitWidth() {
  if (!(m_btnType & BLButtonTypeImageLeft)) return;
  auto self = Self();
  ConstraintMaker::update(icoView(), [&](ConstraintMaker& make) { make.left().equalTo(self); });
  auto title = titleLab();
  ConstraintMaker::update(self, [&](ConstraintMaker& make) {
    make.right().equalTo(title, ButtonAnchor::kRight).priority(NSLayoutPriorityDefaultHigh);
  });
}

void BLButton::setBl_selected(bool selected) {
  m_selected = selected;
  if (m_selFlag) {
    m_selFlag->setHidden(!selected);
    // Hovering may have left the bar at 0.3.
    m_selFlag->setAlphaValue(1);
  }
  if (selected) {
    if (m_selectedImage) icoView()->setImage(m_selectedImage);
    // Shown without touching m_textColor, which the other branch needs to get back the unselected
    // colour.
    if (m_selectedTextColor) ShowTitleColor(m_selectedTextColor);
  } else {
    icoView()->setImage(m_normalImage);
    ShowTitleColor(m_textColor);
  }
  // Only the background is painted by drawRect; the icon and label changed above are views of
  // their own.
  if (m_selectedBkgdColor) setNeedsDisplay();
}

// A colour set for the new state recolours the title; without one the whole button fades to 0.3 or
// returns to 1. The colour goes through setTextColor, so it also becomes the one a later
// deselection or hover exit restores.
void BLButton::setBl_enable(bool enable) {
  m_enable = enable;
  setBl_userInteractionDisenabled(*this, !enable);
  const NSColorRef color = enable ? m_enableColor : m_disableColor;
  if (color)
    setTextColor(color);
  else
    setAlphaValue(enable ? 1.0 : 0.3);
}

void BLButton::setTextColor(NSColorRef color) {
  m_textColor = std::move(color);
  ShowTitleColor(m_textColor);
}

// Changes what the label shows and nothing else. Passing looks use this, while setTextColor also
// records the colour as the unselected one.
void BLButton::ShowTitleColor(const NSColorRef& color) {
  if (m_titleLab) m_titleLab->setTextColor(color);
}

void BLButton::setDefSelBkdgColor(bool on) {
  m_defSelBkdgColor = on;
  if (on) m_selectedBkgdColor = NSColor::colorWithRGBA(0, 0, 0, 0.1);
}

std::shared_ptr<BLLabel> BLButton::titleLab() {
  if (m_titleLab) return m_titleLab;
  auto self = Self();
  m_titleLab = BLLabel::make();
  m_titleLab->setFont(NSFont::systemFontOfSize(12));
  // Records the label's own colour in m_textColor, so that deselecting has a colour to return to.
  setTextColor(m_titleLab->textColor());
  addSubview(m_titleLab);
  ConstraintMaker::make(m_titleLab, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  NSButton::setTitle("");
  return m_titleLab;
}

std::shared_ptr<BLImageView> BLButton::icoView() {
  if (m_icoView) return m_icoView;
  auto self = Self();
  m_icoView = BLImageView::make();
  setBl_userInteractionDisenabled(*m_icoView, true);
  addSubview(m_icoView);
  ConstraintMaker::make(m_icoView, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_icoView;
}

std::shared_ptr<BLImageView> BLButton::bkgdImageView() {
  if (m_bkgdImageView) return m_bkgdImageView;
  auto self = Self();
  m_bkgdImageView = BLImageView::make();
  addSubview(m_bkgdImageView);
  addSubview(titleLab());  // keeps the title in front
  ConstraintMaker::make(m_bkgdImageView, [&](ConstraintMaker& make) {
    make.centerX().equalTo(self);
    make.centerY().equalTo(self);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_bkgdImageView;
}

// A new bar starts hidden; setBl_selected and the hover methods show it, and they touch only a bar
// that already exists. With 12 points left free above and below, a button 40 high gets a bar of
// 16.
std::shared_ptr<BLImageView> BLButton::selFlag() {
  if (m_selFlag) return m_selFlag;
  auto self = Self();
  m_selFlag = BLImageView::make();
  setBl_backgroundColor(*m_selFlag, hexStringToColor("#0F87E4"));
  m_selFlag->setHidden(true);
  addSubview(m_selFlag);
  // What delivers hover to the button.
  setBl_isTrackingRect(self, true);
  ConstraintMaker::make(m_selFlag, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.top().equalTo(self).offset(12);
    make.bottom().equalTo(self).offset(-12);
    make.width().equalToConstant(4);
  });
  return m_selFlag;
}

// A square at the right edge with the button's height as its side: 30 points high gives 30 by 30.
std::shared_ptr<BLButton> BLButton::rightBtn() {
  if (m_rightBtn) return m_rightBtn;
  auto self = Self();
  m_rightBtn = BLButton::make();
  addSubview(m_rightBtn);
  ConstraintMaker::make(m_rightBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.right().equalTo(self);
    make.width().equalTo(self, ButtonAnchor::kHeight);
    make.height().equalTo(self, ButtonAnchor::kHeight);
  });
  return m_rightBtn;
}

std::shared_ptr<BLLineView> BLButton::lineView() {
  if (!m_lineView) m_lineView = BLLineView::addHorizontalLineWithSuperView(Self(), 0);
  return m_lineView;
}

// Asking for the menu makes it, and from then on mouseDown pops it up; test the field where a
// press should not gain a menu.
std::shared_ptr<BLMenu> BLButton::leftTapMenu() {
  if (!m_leftTapMenu) m_leftTapMenu = BLMenu::make();
  return m_leftTapMenu;
}

void BLButton::setToolTip(const std::shared_ptr<NSString>& key) {
  m_toolTipString = key;
  std::weak_ptr<BLButton> weak = Self();
  // Copied because removeAllToolTips clears m_toolTipString before the posted block looks the text
  // up. The weak reference lets a button released in the meantime go.
  const std::string k = key ? key->utf8() : "";
  NSRunLoop::post([weak, k] {
    auto self = weak.lock();
    if (!self) return;
    self->removeAllToolTips();
    auto text = KQCommonString::getCommonStringByKey(k);
    self->NSView::setToolTip(text ? text->utf8() : "");
  });
}

void BLButton::removeAllToolTips() {
  NSView::removeAllToolTips();
  m_toolTipString.reset();
}

void BLButton::reloadToolTip() {
  if (m_toolTipString) setToolTip(m_toolTipString);
}

void BLButton::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSButton::drawRect(cr, dirtyRect);
  // Child views draw after their superview, so this fill lies beneath the icon and title. The
  // selected colour is used only when one is set.
  const NSColorRef& fill = m_selected && m_selectedBkgdColor ? m_selectedBkgdColor : m_bkgdColor;
  if (fill) NSRectFillUsingOperation(cr, rectForDrawing(bounds()), *fill, NSCompositingOperation::kCopy);
  // Makes sure there is a label, since layoutImageTile places only views that exist; setBtnType
  // with the unchanged type then serves to run that layout.
  titleLab();
  setBtnType(m_btnType);
  reloadToolTip();
}

void BLButton::mouseDown(const NSEvent& event) {
  const auto self = Self();  // the menu's loop or the action may drop the last other reference
  if (m_enable) {
    // Saved before dimming, so that mouseUp can put back whatever alpha the button had, not simply
    // 1.
    m_savedAlpha = alphaValue();
    setAlphaValue(m_tapAlpha);
  }
  if (m_leftTapMenu) NSMenu::popUpContextMenu(m_leftTapMenu, event, self);
  reloadToolTip();
}

void BLButton::mouseUp(const NSEvent&) {
  const auto self = Self();
  // Comes before the tests below, so the button stops being dimmed even when no action is sent.
  if (m_savedAlpha >= 0) setAlphaValue(m_savedAlpha);
  if (action().empty() || !m_enable || m_clickGuard) return;
  if (!NSApplication::shared()->sendAction(action(), target(), self)) return;
  // Set only after an action was sent and has returned; an unhandled one leaves the next click
  // free. If the guard starts at 0 ms, a click at 200 ms is dropped and one at 350 ms goes
  // through. The timer holds the button weakly, so it does not prolong its life.
  m_clickGuard = true;
  std::weak_ptr<BLButton> weak = self;
  NSRunLoop::postAfter(kClickGuardMs, [weak] {
    if (auto button = weak.lock()) button->m_clickGuard = false;
  });
}

void BLButton::mouseEntered(const NSEvent& event) {
  NSButton::mouseEntered(event);
  auto window = this->window();
  // Hover shows only in the key window, and a selected button already has its full look.
  if (!window || !window->isKeyWindow() || m_selected) return;
  if (m_selFlag) {
    m_selFlag->setHidden(false);
    m_selFlag->setAlphaValue(0.3);
  }
  if (m_selectedTextColor) {
    const NSColor& c = *m_selectedTextColor;
    // The selected colour at 0.7 hints at the selected look, as the bar does at 0.3; m_textColor
    // stays unchanged for mouseExited.
    ShowTitleColor(NSColor::colorWithRGBA(c.red, c.green, c.blue, 0.7));
  }
}

void BLButton::mouseExited(const NSEvent& event) {
  NSButton::mouseExited(event);
  // A button selected while the pointer was over it must keep its bar and colour. The key window
  // is not tested here, so the hover look also goes when the window lost that status in between.
  if (m_selected) return;
  if (m_selFlag) {
    m_selFlag->setHidden(true);
    m_selFlag->setAlphaValue(1);
  }
  if (m_selectedTextColor) ShowTitleColor(m_textColor);
}
