#include "ui/home/KQHomeDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCloudMeetingRoomViewController.h"
#include "ui/home/lists/KQImmediateMeetingListViewController.h"
#include "ui/home/lists/KQWeekMeetingListViewController.h"

const char kCloudMeetingRoomIdentifier[] = "kCloudMeetingRoomIdentifier";
const char kWeekMeetingIdentifier[] = "kWeekMeetingIdentifier";
const char kImmediateMeetingIdentifier[] = "kImmediateMeetingIdentifier";

namespace {

std::shared_ptr<BLButton> MakeToolButton(const char* image, const std::string& action,
                                         const std::shared_ptr<BLViewController>& target) {
  auto button = BLButton::make();
  button->setTitle(NSString::from(""), NSImage::imageNamed(image), BLButtonTypeImageLeft, target, action);
  return button;
}

}  // namespace

std::shared_ptr<BLViewController> KQHomeDetailViewController::makePage(const std::string& identifier) {
  if (identifier == kCloudMeetingRoomIdentifier) return BLViewController::create<KQCloudMeetingRoomViewController>();
  if (identifier == kWeekMeetingIdentifier) return BLViewController::create<KQWeekMeetingListViewController>();
  if (identifier == kImmediateMeetingIdentifier) return BLViewController::create<KQImmediateMeetingListViewController>();
  return BLViewController::create<BLViewController>();
}

void KQHomeDetailViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());
  auto self = std::static_pointer_cast<BLViewController>(shared_from_this());
  m_refreshBtn = MakeToolButton("home_refresh", "refreshBtnAction", self);
  m_searchBtn = MakeToolButton("home_search", "searchBtnAction", self);
  root->addSubview(m_refreshBtn);
  root->addSubview(m_searchBtn);
  ConstraintMaker::make(m_refreshBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(root).offset(-20);
    make.top().equalTo(root).offset(8);
    make.width().equalToConstant(24);
    make.height().equalToConstant(24);
  });
  ConstraintMaker::make(m_searchBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(m_refreshBtn, NSLayoutAttribute::kLeft).offset(-12);
    make.top().equalTo(m_refreshBtn, NSLayoutAttribute::kTop);
    make.width().equalToConstant(24);
    make.height().equalToConstant(24);
  });

  m_tabView = NSTabView::make(root->bounds());
  m_tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  m_tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  auto split = splitVC();
  for (const char* identifier : {kCloudMeetingRoomIdentifier, kWeekMeetingIdentifier, kImmediateMeetingIdentifier}) {
    auto page = makePage(identifier);
    page->setSplitVC(split);
    auto item = NSTabViewItem::initWithIdentifier(identifier);
    item->view = page->view();
    m_tabView->addTabViewItem(item);
    m_pages[identifier] = page;
  }
  root->addSubview(m_tabView);
  m_tabView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker::make(m_tabView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root).offset(kToolHeight);
    make.bottom().equalTo(root);
  });
}

std::shared_ptr<BLViewController> KQHomeDetailViewController::page(const std::string& identifier) const {
  auto found = m_pages.find(identifier);
  return found == m_pages.end() ? nullptr : found->second;
}

void KQHomeDetailViewController::selectTab(const std::string& identifier) {
  if (m_tabView) m_tabView->selectTabViewItemWithIdentifier(identifier);
  // The instant meeting list has no search.
  if (m_searchBtn) m_searchBtn->setHidden(identifier == kImmediateMeetingIdentifier);
}

void KQHomeDetailViewController::SendToSelectedPage(const std::string& message) {
  auto item = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
  auto target = item ? page(item->identifier) : nullptr;
  if (!target) return;
  // A page that does not answer the message yet is told in the log, once per press.
  if (!target->performAction(message, shared_from_this()))
    UiLogLine("home detail: the page %s does not answer %s", item->identifier.c_str(), message.c_str());
}

void KQHomeDetailViewController::refreshBtnAction() { SendToSelectedPage("refreshData"); }
void KQHomeDetailViewController::searchBtnAction() { SendToSelectedPage("setSearchMenuDisplay"); }

bool KQHomeDetailViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshBtnAction") refreshBtnAction();
  else if (action == "searchBtnAction") searchBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}
