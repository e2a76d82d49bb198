/*
 * Builds the parts of a list cell on demand and keeps the look of its row in step with the cell's
 * model. A getter makes its part once, adds it to the cell and ties it to certain neighbours
 * already there; some parts made later add the missing tie themselves, and that stronger
 * constraint overrides a weak placeholder. Drawing runs layoutUI(), which compares the model's
 * isSelectedBkgd with the row view and corrects the row when they differ. The row in turn calls
 * mouseHover() and mouseHoverExited() as the pointer comes and goes.
 */
#include "ui/foundation/widgets/BLTableCellView.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLSelecteButton.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
// For the text label's provisional position: constraints of default priority added later by other
// parts win over it without a conflict.
constexpr float kLow = NSLayoutPriorityDefaultLow;

NSColorRef CellGreyText() {
  auto c = hexStringToColor("#42424A");
  return NSColor::colorWithRGBA(c->red, c->green, c->blue, 0.7);
}
}  // namespace

// Runs from create<T>() after construction, because virtual hooks and shared_from_this() do not
// work for the finished type inside a constructor. setUp() comes before setupText(), so a subclass
// can make its parts first and text them second.
void BLTableCellView::init() {
  setUp();
  setupText();
  // The handler holds the cell weakly, so it does not keep alive a cell the table has dropped.
  std::weak_ptr<BLTableCellView> weak = std::static_pointer_cast<BLTableCellView>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kAppLanguageChanged, nullptr, [weak](const NSNotification&) {
    auto self = weak.lock();
    if (!self) return;
    self->setupText();
    self->layoutUI();
  });
}

std::shared_ptr<BLLabel> BLTableCellView::textLabel() {
  if (m_textLabel) return m_textLabel;
  m_textLabel = BLLabel::make();
  addSubview(m_textLabel);
  auto self = Self();
  // The icon is preferred to the check button as left neighbour. With neither, the label starts at
  // 10 with low priority, so that an icon or check button made later can push it right. The gap to
  // an icon depends on the order: 5 if the icon came first, 10 if the label did.
  std::shared_ptr<NSView> leftOf = m_icoImageView ? std::static_pointer_cast<NSView>(m_icoImageView)
                                                  : std::static_pointer_cast<NSView>(m_selecteBtn);
  ConstraintMaker::make(m_textLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self).priority(kLow);
    if (leftOf)
      make.left().equalTo(leftOf, NSLayoutAttribute::kRight).offset(5);
    else
      make.left().equalTo(self).offset(10).priority(kLow);
    make.width().lessThanOrEqualTo(self).multipliedBy(0.8);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_textLabel;
}

std::shared_ptr<BLLabel> BLTableCellView::subTextLabel() {
  if (m_subTextLabel) return m_subTextLabel;
  m_subTextLabel = BLLabel::make();
  m_subTextLabel->setTextColor(CellGreyText());
  m_subTextLabel->setFont(NSFont::systemFontOfSize(10));
  addSubview(m_subTextLabel);
  auto self = Self();
  // Reading the main text here makes it if needed, since the second line aligns with its left
  // edge. The top constraint added to it below beats its low-priority centring. In a cell 55 high
  // the main text then starts at 12 and the second line ends at 43.
  auto text = textLabel();
  ConstraintMaker::make(m_subTextLabel, [&](ConstraintMaker& make) {
    make.bottom().equalTo(self).offset(-12);
    make.left().equalTo(text, NSLayoutAttribute::kLeft);
    make.width().lessThanOrEqualTo(self).multipliedBy(0.8);
    make.height().greaterThanOrEqualToConstant(1);
  });
  // The two texts stack.
  ConstraintMaker::make(text, [&](ConstraintMaker& make) { make.top().equalTo(self).offset(12); });
  return m_subTextLabel;
}

std::shared_ptr<BLLabel> BLTableCellView::detailTextLabel() {
  if (m_detailTextLabel) return m_detailTextLabel;
  m_detailTextLabel = BLLabel::make();
  m_detailTextLabel->setTextColor(CellGreyText());
  addSubview(m_detailTextLabel);
  auto self = Self();
  ConstraintMaker::make(m_detailTextLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    // Priority 2 has to stay above the priority 1 that ties hoverBtn1 to the cell's right edge.
    // When that button was made first, both wishes cannot hold, and the label must win: it stays
    // 10 from the edge and the button moves to its left.
    make.right().equalTo(self).offset(-10).priority(2);
    make.width().lessThanOrEqualTo(self).multipliedBy(0.5);
    make.height().greaterThanOrEqualToConstant(1);
  });
  if (m_hoverBtn1) {
    auto detail = m_detailTextLabel;
    ConstraintMaker::make(m_hoverBtn1, [&](ConstraintMaker& make) {
      make.right().equalTo(detail, NSLayoutAttribute::kLeft);
    });
  }
  return m_detailTextLabel;
}

std::shared_ptr<BLImageView> BLTableCellView::icoImageView() {
  if (m_icoImageView) return m_icoImageView;
  m_icoImageView = BLImageView::make();
  addSubview(m_icoImageView);
  auto self = Self();
  ConstraintMaker::make(m_icoImageView, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(10);
    make.width().greaterThanOrEqualToConstant(1);
    make.height().greaterThanOrEqualToConstant(1);
  });
  // A label made before the icon has no tie to it yet; this one overrides its weak left edge.
  if (m_textLabel) {
    auto icon = m_icoImageView;
    ConstraintMaker::make(m_textLabel, [&](ConstraintMaker& make) {
      make.left().equalTo(icon, NSLayoutAttribute::kRight).offset(10);
    });
  }
  return m_icoImageView;
}

std::shared_ptr<BLSelecteButton> BLTableCellView::selecteBtn() {
  if (m_selecteBtn) return m_selecteBtn;
  m_selecteBtn = BLSelecteButton::make();
  addSubview(m_selecteBtn);
  auto self = Self();
  ConstraintMaker::make(m_selecteBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self);
    make.width().equalToConstant(40);
    make.height().equalTo(self);
  });
  // The cell owns the button, so a strong capture in the button's handler would form a cycle and
  // neither would be freed.
  std::weak_ptr<BLTableCellView> weak = std::static_pointer_cast<BLTableCellView>(shared_from_this());
  bl_delegateForSelector(m_selecteBtn, "selecteBtnAction:",
                         [weak](const Id& first, const Id&, const Id&, const std::shared_ptr<NSArray>&) {
                           if (auto cell = weak.lock()) cell->selecteBtnAction(first);
                         });
  // The button covers 0 to 40, so an earlier label that sat at 10 now starts at 45.
  if (m_textLabel) {
    auto button = m_selecteBtn;
    ConstraintMaker::make(m_textLabel, [&](ConstraintMaker& make) {
      make.left().equalTo(button, NSLayoutAttribute::kRight).offset(5);
    });
  }
  return m_selecteBtn;
}

std::shared_ptr<BLImageView> BLTableCellView::bkgdImageView() {
  if (m_bkgdImageView) return m_bkgdImageView;
  m_bkgdImageView = BLImageView::make();
  setBl_backgroundColor(*m_bkgdImageView, NSColor::clearColor());
  // A plain addSubview puts the view above the siblings already there, so a subclass that wants it
  // behind its other parts must read it before them.
  addSubview(m_bkgdImageView);
  auto self = Self();
  ConstraintMaker::make(m_bkgdImageView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.right().equalTo(self);
    make.top().equalTo(self);
    make.bottom().equalTo(self);
  });
  return m_bkgdImageView;
}

std::shared_ptr<BLButton> BLTableCellView::hoverBtn1() {
  if (m_hoverBtn1) return m_hoverBtn1;
  m_hoverBtn1 = BLButton::make();
  m_hoverBtn1->setHidden(true);
  m_hoverBtn1->icoView()->setImage(NSImage::imageNamed("common_delete"));
  addSubview(m_hoverBtn1);
  auto self = Self();
  auto detail = m_detailTextLabel;
  ConstraintMaker::make(m_hoverBtn1, [&](ConstraintMaker& make) {
    if (detail)
      make.right().equalTo(detail, NSLayoutAttribute::kLeft);
    else
      make.right().equalTo(self).priority(1);
    make.top().equalTo(self);
    make.height().equalTo(self);
    // The width follows the cell's height, which keeps the button square: 55 by 55 in a row 55
    // high.
    make.width().equalTo(self, NSLayoutAttribute::kHeight);
  });
  return m_hoverBtn1;
}

std::shared_ptr<BLButton> BLTableCellView::hoverBtn2() {
  if (m_hoverBtn2) return m_hoverBtn2;
  // The second button hangs on the first, so reading it makes both. In a cell 300 wide and 55 high
  // without a detail label they cover 190 to 245 and 245 to 300.
  auto first = hoverBtn1();
  m_hoverBtn2 = BLButton::make();
  m_hoverBtn2->setHidden(true);
  m_hoverBtn2->icoView()->setImage(NSImage::imageNamed("common_edit"));
  addSubview(m_hoverBtn2);
  ConstraintMaker::make(m_hoverBtn2, [&](ConstraintMaker& make) {
    make.right().equalTo(first, NSLayoutAttribute::kLeft);
    make.top().equalTo(first);
    make.height().equalTo(first);
    make.width().equalTo(first);
  });
  return m_hoverBtn2;
}

std::shared_ptr<BLLineView> BLTableCellView::lineView() {
  if (!m_lineView) m_lineView = BLLineView::initWithSuperView(Self());
  return m_lineView;
}

void BLTableCellView::setNeedLine(bool need) {
  m_needLine = need;
  if (need)
    lineView();
  else if (m_lineView)
    m_lineView->removeFromSuperview();
}

std::shared_ptr<BLTableRowView> BLTableCellView::tableRowView() {
  // The superview is asked on each call, so a cell moved to another row view answers with the new
  // one.
  auto row = superview();
  m_tableRowView = row;
  return std::dynamic_pointer_cast<BLTableRowView>(row);
}

std::shared_ptr<BLTableBoxView> BLTableCellView::tableBoxView() {
  // Only a found box is remembered; a cell not yet inside a list searches again on the next call.
  if (auto known = m_tableBoxView.lock()) return known;
  auto row = tableRowView();
  if (!row) return nullptr;
  auto box = row->tableBoxView();
  m_tableBoxView = box;
  return box;
}

void BLTableCellView::layoutUI() {
  // The model has the last word: a look the row took from a click lasts only until the next draw
  // unless isSelectedBkgd agrees. In a list with single selection at most one model may have it
  // set, because setBl_selected(true) clears the previous row, and two such rows would take the
  // look from each other at every draw.
  if (!m_cellModel) return;
  auto row = tableRowView();
  // Every frame draws every cell here: giving the row the look it already has would
  // wipe its hover tint each time.
  if (row && row->bl_selected() != m_cellModel->isSelectedBkgd) row->setBl_selected(m_cellModel->isSelectedBkgd);
}

void BLTableCellView::mouseHover() {
  // Tests the fields instead of calling the getters, which would make buttons in cells that never
  // asked for them.
  if (m_hoverBtn1) m_hoverBtn1->setHidden(false);
  if (m_hoverBtn2) m_hoverBtn2->setHidden(false);
}

void BLTableCellView::mouseHoverExited() {
  if (m_hoverBtn1) m_hoverBtn1->setHidden(true);
  if (m_hoverBtn2) m_hoverBtn2->setHidden(true);
}

void BLTableCellView::drawRect(cairo_t* cr, NSRect dirtyRect) {
  NSTableCellView::drawRect(cr, dirtyRect);
  layoutUI();
}
