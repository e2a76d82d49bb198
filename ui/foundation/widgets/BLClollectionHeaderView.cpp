/*
 * Builds a header whose 30 by 30 icon button is already in place, so sectionBtn() is set on
 * headers from make() but null on one constructed directly.
 */
#include "ui/foundation/widgets/BLClollectionHeaderView.h"

#include "platform/appkit/NSImage.h"
#include "ui/foundation/widgets/BLButton.h"

std::shared_ptr<BLClollectionHeaderView> BLClollectionHeaderView::make() {
  auto header = std::make_shared<BLClollectionHeaderView>();
  header->m_sectionBtn = BLButton::make();
  header->m_sectionBtn->icoView()->setImage(NSImage::imageNamed("vote_add_hot"));
  header->m_sectionBtn->setFrame(NSMakeRect(0, 0, 30, 30));
  header->addSubview(header->m_sectionBtn);
  return header;
}
