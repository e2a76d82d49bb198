#include "ui/home/KQHomeDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

const char kCloudMeetingRoomIdentifier[] = "kCloudMeetingRoomIdentifier";
const char kWeekMeetingIdentifier[] = "kWeekMeetingIdentifier";
const char kImmediateMeetingIdentifier[] = "kImmediateMeetingIdentifier";

void KQHomeDetailViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());
  m_tabView = NSTabView::make(root->bounds());
  m_tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  m_tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  for (const char* identifier : {kCloudMeetingRoomIdentifier, kWeekMeetingIdentifier, kImmediateMeetingIdentifier}) {
    auto item = NSTabViewItem::initWithIdentifier(identifier);
    item->view = NSView::make(root->bounds());
    m_tabView->addTabViewItem(item);
  }
  root->addSubview(m_tabView);
  m_tabView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker::make(m_tabView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
}

void KQHomeDetailViewController::selectTab(const std::string& identifier) {
  if (m_tabView) m_tabView->selectTabViewItemWithIdentifier(identifier);
}
