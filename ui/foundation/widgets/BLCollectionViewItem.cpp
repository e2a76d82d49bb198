/*
 * Each getter makes its subview on first read, adds it to the item's root view and constrains it
 * there, so merely reading one changes what the item shows. Labels and icon can be asked for in
 * any order: the text starts at the left edge, and viewDidLayout() moves it beside the icon once
 * there is one.
 */
#include "ui/foundation/widgets/BLCollectionViewItem.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLLineView.h"

std::shared_ptr<BLLabel> BLCollectionViewItem::textLabel() {
  if (m_textLabel) return m_textLabel;
  m_textLabel = BLLabel::make();
  auto root = view();
  root->addSubview(m_textLabel);
  ConstraintMaker::make(m_textLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(root);
    // Low priority lets this edge give way to the stronger one that viewDidLayout() adds when an
    // icon exists; at equal strength the two would conflict.
    make.left().equalTo(root).offset(10).priority(NSLayoutPriorityDefaultLow);
    make.width().lessThanOrEqualTo(root).multipliedBy(0.5);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_textLabel;
}

std::shared_ptr<BLLabel> BLCollectionViewItem::detailTextLabel() {
  if (m_detailTextLabel) return m_detailTextLabel;
  m_detailTextLabel = BLLabel::make();
  auto root = view();
  root->addSubview(m_detailTextLabel);
  ConstraintMaker::make(m_detailTextLabel, [&](ConstraintMaker& make) {
    make.centerY().equalTo(root);
    make.right().equalTo(root).offset(-10).priority(NSLayoutPriorityDefaultLow);
    make.width().lessThanOrEqualTo(root).multipliedBy(0.5);
    make.height().greaterThanOrEqualToConstant(1);
  });
  return m_detailTextLabel;
}

std::shared_ptr<BLImageView> BLCollectionViewItem::icoImageView() {
  if (m_icoImageView) return m_icoImageView;
  m_icoImageView = BLImageView::make();
  auto root = view();
  root->addSubview(m_icoImageView);
  ConstraintMaker::make(m_icoImageView, [&](ConstraintMaker& make) {
    make.centerY().equalTo(root);
    make.left().equalTo(root).offset(10);
    // The icon is a square as high as the item: at 40 high it spans 10 to 50, and the text then
    // starts at 60.
    make.width().equalTo(root, NSLayoutAttribute::kHeight);
    make.height().equalTo(root);
  });
  return m_icoImageView;
}

std::shared_ptr<BLLineView> BLCollectionViewItem::lineView() {
  if (!m_lineView) m_lineView = BLLineView::initWithSuperView(view());
  return m_lineView;
}

void BLCollectionViewItem::setNeedLine(bool need) {
  m_needLine = need;
  // The removing branch tests the field, not lineView(), which would create a line just to take it
  // away.
  if (need)
    lineView();
  else if (m_lineView)
    m_lineView->removeFromSuperview();
}

// Reads the icon field directly, since icoImageView() would give every item an icon. If the text
// label has not been read yet, it is made here.
void BLCollectionViewItem::viewDidLayout() {
  // Once is enough: the constraint stays for the item's life.
  if (!m_icoImageView || m_textFollowsIcon) return;
  m_textFollowsIcon = true;
  auto icon = m_icoImageView;
  ConstraintMaker::make(textLabel(), [&](ConstraintMaker& make) {
    make.left().equalTo(icon, NSLayoutAttribute::kRight).offset(10);
  });
}
