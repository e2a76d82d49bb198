/*
 * Builds the panel, its three lists and its buttons in setupUI, then routes presses. A button
 * carries an action name and this controller as target, and performAction turns the name back into
 * a method call. A tab press ends in selectTab, which marks the button, switches the tab view and
 * then asks the list now in front to reload. Refresh and search go through SendToSelectedPage,
 * which finds the list from the tab view's selected item, not from the buttons, so the two have to
 * change together.
 */
#include "ui/home/KQHomeDetailViewController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/home/lists/KQCloudMeetingRoomViewController.h"
#include "ui/home/lists/KQImmediateMeetingListViewController.h"
#include "ui/home/lists/KQWeekMeetingListViewController.h"

// These strings tie a tab together: they are the keys of m_pages, the identifiers of the tab view
// items and the values makePage and tabButton compare with. The extern declarations in the header
// give them external linkage; a const array without one would be private to this file.
const char kCloudMeetingRoomIdentifier[] = "kCloudMeetingRoomIdentifier";
const char kWeekMeetingIdentifier[] = "kWeekMeetingIdentifier";
const char kImmediateMeetingIdentifier[] = "kImmediateMeetingIdentifier";

// An unknown identifier gets a plain page, not nil. setupUI uses the result at once without a
// check, so an override must return a controller too.
std::shared_ptr<BLViewController> KQHomeDetailViewController::makePage(const std::string& identifier) {
  if (identifier == kCloudMeetingRoomIdentifier) return BLViewController::create<KQCloudMeetingRoomViewController>();
  if (identifier == kWeekMeetingIdentifier) return BLViewController::create<KQWeekMeetingListViewController>();
  if (identifier == kImmediateMeetingIdentifier) return BLViewController::create<KQImmediateMeetingListViewController>();
  return BLViewController::create<BLViewController>();
}

// The button goes straight into m_headerView, so the header must be made first. The caller adds
// the constraints. The action has to be one of the names performAction compares, or the press
// falls through to the base class.
std::shared_ptr<KQXImageButton> KQHomeDetailViewController::MakeTabButton(const char* titleKey, const char* action) {
  auto button = KQXImageButton::make(titleKey, std::string());
  button->setImageNameWithPress(std::string("home_tab1_line_sel"), std::string());
  button->setTextSelectedColor(kq_rgbByHexString("3C98FE"), kq_rgbByHexString("9A9DA2"));
  button->setTextEnteredColor(kq_rgbByHexString("3C98FE"), kq_rgbByHexString("9A9DA2"));
  // shared_from_this needs a controller already owned by a shared_ptr, so no button can be made
  // from a constructor.
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(action);
  m_headerView->addSubview(button);
  return button;
}

// Same wiring as a tab button, but with a picture and no title; the caller sets the other pictures
// and the place.
std::shared_ptr<KQXImageButton> KQHomeDetailViewController::MakeToolButton(const char* image, const char* action) {
  auto button = KQXImageButton::make("", std::string(image));
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(action);
  m_headerView->addSubview(button);
  return button;
}

void KQHomeDetailViewController::setupUI() {
  BLViewController::setupUI();
  auto root = view();
  setBl_backgroundColor(*root, NSColor::whiteColor());

  m_panelView = NSView::make();
  setBl_backgroundColor(*m_panelView, kq_rgbByHexString("F6F7F9"));
  // The rounded corners and the border are drawn by the layer, so the view has to be layer backed.
  // masksToBounds cuts the square corners of the header and the lists to the panel's radius.
  m_panelView->setWantsLayer(true);
  m_panelView->layer().cornerRadius = 8;
  m_panelView->layer().masksToBounds = true;
  m_panelView->layer().borderWidth = 1;
  m_panelView->layer().borderColor = kq_rgbByHexString("EEEFF2");
  root->addSubview(m_panelView);
  // The panel has a fixed size and hangs from the top right corner, so a larger window only adds
  // space around it. At the minDetailWith of 510 that the home split view sets, 510 - 48 - 420
  // leaves 42 at the left.
  ConstraintMaker::make(m_panelView, [&](ConstraintMaker& make) {
    make.right().equalTo(root).offset(-48);
    make.top().equalTo(root).offset(50);
    make.width().equalToConstant(420);
    make.height().equalToConstant(465);
  });

  m_tabView = NSTabView::make(m_panelView->bounds());
  // The tab view shows no tabs of its own; the header buttons do the switching.
  m_tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  m_tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  m_panelView->addSubview(m_tabView);
  auto split = splitVC();
  for (const char* identifier : {kCloudMeetingRoomIdentifier, kWeekMeetingIdentifier, kImmediateMeetingIdentifier}) {
    auto page = makePage(identifier);
    // Set before the page's view is read below, so that a page that builds its view on that read
    // already has its split view.
    page->setSplitVC(split);
    auto item = NSTabViewItem::initWithIdentifier(identifier);
    item->view = page->view();
    m_tabView->addTabViewItem(item);
    // The tab item receives only the view. This map holds the controller, which later messages are
    // sent to.
    m_pages[identifier] = page;
  }

  // Added after the tab view, so the header lies above it where the two overlap by one point.
  m_headerView = NSView::make();
  setBl_backgroundColor(*m_headerView, NSColor::whiteColor());
  m_panelView->addSubview(m_headerView);
  BLLineView::addHorizontalLineWithSuperView(m_headerView, 0);
  ConstraintMaker::make(m_headerView, [&](ConstraintMaker& make) {
    make.left().equalTo(m_panelView);
    make.top().equalTo(m_panelView);
    make.right().equalTo(m_panelView);
    make.height().equalToConstant(kToolHeight);
  });

  m_cloudMeetingRoomBtn = MakeTabButton("CloudMeetingRoom", "cloudMeetingRoomBtnAction");
  m_weekMeetingBtn = MakeTabButton("ScheduleMeeting", "weekMeetingBtnAction");
  m_immediateMeetingBtn = MakeTabButton("InstantMeeting", "immediateMeetingBtnAction");
  std::shared_ptr<NSView> previous;
  for (const auto& button : {m_cloudMeetingRoomBtn, m_weekMeetingBtn, m_immediateMeetingBtn}) {
    ConstraintMaker::make(button, [&](ConstraintMaker& make) {
      // 60 wide and 30 apart, or as wide as a longer title (English ones do not fit in
      // 60) and closer, down to 8 apart.
      if (previous) {
        // The gap of 30 has priority 500 and gives way to the required gap of 8 when the row gets
        // tight. The titles have 316 points, from 20 to 336 (420 - 10 - 30 - 10 - 30 - 4). Three
        // buttons of 60 end at 260 with full gaps; three of 95 take 285 and leave 31 for both
        // gaps.
        make.left().equalTo(previous, NSLayoutAttribute::kRight).offset(30).priority(500);
        make.left().greaterThanOrEqualTo(previous, NSLayoutAttribute::kRight).offset(8);
      } else {
        make.left().equalTo(m_headerView).offset(20);
      }
      make.top().equalTo(m_headerView);
      make.width().greaterThanOrEqualToConstant(60);
      make.width().greaterThanOrEqualTo(button->titleLab(), NSLayoutAttribute::kWidth).offset(4);
      // The weakest of the width rules. A title 45 wide requires 49, so the button stays at 60; a
      // title 80 wide requires 84, and the 60 gives way.
      make.width().equalToConstant(60).priority(250);
      make.height().equalToConstant(kToolHeight);
    });
    previous = button;
  }
  // Set directly, to match the tab item selected at the end of this method. Going through
  // selectTab would also send the list a reload.
  m_cloudMeetingRoomBtn->setSelected(true);

  m_refreshBtn = MakeToolButton("home_refresh", "refreshBtnAction");
  m_refreshBtn->setImageNameWithPress(std::string("home_refresh_press"), std::string("home_refresh_hot"));
  ConstraintMaker::make(m_refreshBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_headerView);
    make.right().equalTo(m_headerView).offset(-10);
    make.width().equalToConstant(30);
    make.height().equalToConstant(30);
  });
  m_searchBtn = MakeToolButton("btn_search", "searchBtnAction");
  m_searchBtn->setImageNameWithPress(std::string("btn_search_sel"), std::string("btn_search_hot"));
  m_searchBtn->setImageNameWithDisable(std::string("btn_search_disable"));
  ConstraintMaker::make(m_searchBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(m_headerView);
    make.right().equalTo(m_refreshBtn, NSLayoutAttribute::kLeft).offset(-10);
    make.width().equalToConstant(30);
    make.height().equalToConstant(30);
  });

  // The titles end before the search button.
  ConstraintMaker::make(m_immediateMeetingBtn, [&](ConstraintMaker& make) {
    make.right().lessThanOrEqualTo(m_searchBtn, NSLayoutAttribute::kLeft).offset(-4);
  });

  // The tab view was made with a frame. Constraints derived from its autoresizing mask would
  // compete with the ones below.
  m_tabView->setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker::make(m_tabView, [&](ConstraintMaker& make) {
    make.top().equalTo(m_headerView, NSLayoutAttribute::kBottom).offset(-1);
    make.left().equalTo(m_panelView);
    make.bottom().equalTo(m_panelView);
    make.right().equalTo(m_panelView);
  });
  m_tabView->selectTabViewItemWithIdentifier(kCloudMeetingRoomIdentifier);
}

// Before setupUI the map is empty, so every identifier gives nil.
std::shared_ptr<BLViewController> KQHomeDetailViewController::page(const std::string& identifier) const {
  auto found = m_pages.find(identifier);
  return found == m_pages.end() ? nullptr : found->second;
}

std::shared_ptr<KQXImageButton> KQHomeDetailViewController::tabButton(const std::string& identifier) const {
  if (identifier == kCloudMeetingRoomIdentifier) return m_cloudMeetingRoomBtn;
  if (identifier == kWeekMeetingIdentifier) return m_weekMeetingBtn;
  if (identifier == kImmediateMeetingIdentifier) return m_immediateMeetingBtn;
  return nullptr;
}

void KQHomeDetailViewController::selectTab(const std::string& identifier) {
  auto pressed = tabButton(identifier);
  // Covers an unknown identifier, a call before setupUI, when the buttons are still nil, and a
  // press of the tab already in front.
  if (!pressed || !m_tabView || pressed->isSelected()) return;
  for (const auto& button : {m_cloudMeetingRoomBtn, m_weekMeetingBtn, m_immediateMeetingBtn})
    button->setSelected(button == pressed);
  m_searchBtn->setHidden(identifier == kImmediateMeetingIdentifier);
  // Must come before the reload, which goes to whichever item the tab view has selected. From the
  // cloud rooms to the week, for example, "refreshData" would otherwise reach the cloud room list.
  m_tabView->selectTabViewItemWithIdentifier(identifier);
  // The list that comes to the front reloads.
  refreshBtnAction();
}

// Without a view, a selected item or a page for it, the message is dropped silently. A page that
// returns false from performAction only causes a log line, so a list may leave out either message.
void KQHomeDetailViewController::SendToSelectedPage(const std::string& message) {
  auto item = m_tabView ? m_tabView->selectedTabViewItem() : nullptr;
  auto target = item ? page(item->identifier) : nullptr;
  if (!target) return;
  if (!target->performAction(message, shared_from_this()))
    UiLogLine("home detail: the page %s does not answer %s", item->identifier.c_str(), message.c_str());
}

void KQHomeDetailViewController::refreshBtnAction() { SendToSelectedPage("refreshData"); }
void KQHomeDetailViewController::searchBtnAction() { SendToSelectedPage("setSearchMenuDisplay"); }

// The names must match those given to MakeTabButton and MakeToolButton letter for letter. Any
// other name goes to the base class, and its answer is returned.
bool KQHomeDetailViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "refreshBtnAction") refreshBtnAction();
  else if (action == "searchBtnAction") searchBtnAction();
  else if (action == "cloudMeetingRoomBtnAction") cloudMeetingRoomBtnAction();
  else if (action == "weekMeetingBtnAction") weekMeetingBtnAction();
  else if (action == "immediateMeetingBtnAction") immediateMeetingBtnAction();
  else return BLViewController::performAction(action, sender);
  return true;
}
