/*
 * Lays out the tab bar and stands between the strip of tabs, the data area and the meeting window.
 * Calls from the data area add, remove, find and select tabs in the strip; the strip reports
 * changes and closes back through the onTabItem methods, which update the arrows and consult the
 * weakly held delegate. Tabs are looked up by item ID or by user data. The strip exists only once
 * the view is loaded, so methods reach it through buttonArrayBar, which loads the view. A
 * self-renewing timer drives the clock.
 */
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"

#include <algorithm>

#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "ui/app/GlobalMethods.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/base/CloseOthersRule.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MeetingPanels.h"

namespace {

// The bar as laid out, 800 x 32; the strip takes what the width gains or loses, the
// right-hand group (arrow right, name, details, clock, full screen) keeps to the right.
constexpr double kBarWidth = 800, kBarHeight = 32;
// A view's frame within the 800-wide bar, with the mask that says how it follows a change of
// width.
struct Place {
  NSRect frame;
  unsigned autoresizing;
};
// Only the left margin is flexible, so the distance to the right edge stays fixed.
constexpr unsigned kKeepRight = NSViewMinXMargin;
constexpr Place kBackground{{{0, 0}, {kBarWidth, kBarHeight}}, NSViewWidthSizable};
constexpr Place kGoLeft{{{4, 8}, {16, 16}}, NSViewMaxXMargin};
// 372 wide, from 24 to 396, just short of the right arrow at 400. In a bar 1000 wide the strip
// grows to 572 and the arrow moves to 600.
constexpr Place kStrip{{{24, 0}, {kBarWidth - 24 - 404, kBarHeight}}, NSViewWidthSizable};
constexpr Place kGoRight{{{kBarWidth - 400, 8}, {16, 16}}, kKeepRight};
// Only a starting frame: setupTopBarViews fits the button to the meeting's name and moves the
// details button next to it.
constexpr Place kName{{{kBarWidth - 380, 6}, {200, 20}}, kKeepRight};
constexpr Place kDetail{{{kBarWidth - 170, 8}, {16, 16}}, kKeepRight};
constexpr Place kClock{{{kBarWidth - 86, 8}, {60, 16}}, kKeepRight};
// Shared by the enter and exit buttons, of which one is hidden at a time.
constexpr Place kFullScreen{{{kBarWidth - 22, 8}, {16, 16}}, kKeepRight};

constexpr const char* kBarColour = "EEF0F5";
constexpr NSSize kTabSize{140, 32};
constexpr double kNameFontSize = 12;
constexpr double kNameMaxWidth = 350;
constexpr uint32_t kClockTickMs = 1000;

// Subviews are added in call order, so a later call puts its view above an earlier one.
template <class View>
std::shared_ptr<View> Placed(std::shared_ptr<View> view, const Place& place, NSView& into) {
  view->setAutoresizingMask(place.autoresizing);
  into.addSubview(view);
  return view;
}

void SetArrow(const std::shared_ptr<KQImageStateButton>& arrow, bool enabled) {
  if (arrow) arrow->setButtonState(enabled ? 1 : 0);
}

// The full-screen handlers edit this separate state object and then hand it to the window. Null
// means that there is no meeting window or no state yet, and the handlers then do nothing.
std::shared_ptr<RoomWndStateObj> CopyOfWindowState() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  auto current = KQWndMainFrameCtrl::instance()->MainframeWndState;
  if (!current) return nullptr;
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*current);
  return state;
}

}  // namespace

std::shared_ptr<KQViewMeetingDataTabBarCtrl> KQViewMeetingDataTabBarCtrl::make() {
  return std::make_shared<KQViewMeetingDataTabBarCtrl>();
}

KQViewMeetingDataTabBarCtrl::~KQViewMeetingDataTabBarCtrl() {
  // Stops the pending tick, which would otherwise stay scheduled until it fired.
  if (m_clock) m_clock->invalidate();
}

void KQViewMeetingDataTabBarCtrl::loadView() {
  auto root = NSView::make(NSMakeRect(0, 0, kBarWidth, kBarHeight));
  // The background the picture would give: the strip's own colour under the tabs.
  root->setWantsLayer(true);
  root->layer().backgroundColor = kq_rgbByHexString(kBarColour);
  imgView_Background = Placed(NSImageView::make(kBackground.frame), kBackground, *root);
  imgBtn_GoLeft = Placed(KQImageStateButton::make(kGoLeft.frame), kGoLeft, *root);
  m_bar = Placed(KQWidgetButtonArrayBar::make(kStrip.frame), kStrip, *root);
  imgBtn_GoRight = Placed(KQImageStateButton::make(kGoRight.frame), kGoRight, *root);
  auto name = Placed(NSButton::make(kName.frame), kName, *root);
  auto detail = Placed(KQImageStateButton::make(kDetail.frame), kDetail, *root);
  auto clock = Placed(NSTextField::make(kClock.frame), kClock, *root);
  clock->setBordered(false);
  clock->setBezeled(false);
  clock->setEditable(false);
  clock->setSelectable(false);
  clock->setDrawsBackground(false);
  clock->setFont(NSFont::systemFontOfSize(kNameFontSize));
  imgBtn_FullScreen = Placed(KQImageStateButton::make(kFullScreen.frame), kFullScreen, *root);
  imgBtn_ExitFullScreen = Placed(KQImageStateButton::make(kFullScreen.frame), kFullScreen, *root);
  // These three members are weak: the root view owns the controls through its subviews, and the
  // members expire with it.
  meetingNameBtn = name;
  meetingDetailBtn = detail;
  meetingTimeLabel = clock;
  setView(root);
}

void KQViewMeetingDataTabBarCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  auto self = std::static_pointer_cast<KQViewMeetingDataTabBarCtrl>(shared_from_this());
  // Set before any tab is added, so that the strip's first report already finds this controller.
  m_bar->setDelegate_TabBar(self);
  struct Button {
    const std::shared_ptr<KQImageStateButton>& button;
    const char* disabled;
    const char* normal;
    const char* action;
  };
  // The references point at members, so each row sets up the real button. An action named here
  // needs its branch in performAction, or the press goes to the base class.
  for (const Button& b : {Button{imgBtn_GoLeft, "img-meetingdata-tabbarbtn-goleft-disable",
                                 "img-meetingdata-tabbarbtn-goleft-normal", "onGoLeft:"},
                          Button{imgBtn_GoRight, "img-meetingdata-tabbarbtn-goright-disable",
                                 "img-meetingdata-tabbarbtn-goright-normal", "onGoRight:"},
                          Button{imgBtn_FullScreen, "img-meetingdata-tabbarbtn-fullscreen-disable",
                                 "img-meetingdata-tabbarbtn-fullscreen-normal", "onEnterFullScreen:"},
                          Button{imgBtn_ExitFullScreen, "img-meetingdata-tabbarbtn-exitfullscreen-disable",
                                 "img-meetingdata-tabbarbtn-exitfullscreen-normal", "onExitFullScreen:"}}) {
    b.button->setStateButtonType(1);
    b.button->setDisableImage(NSImage::imageNamed(b.disabled));
    b.button->addStateImage(NSImage::imageNamed(b.normal));
    b.button->setTarget(self);
    b.button->setAction(b.action);
  }
  // The bar starts outside full screen, with only the enter button showing.
  imgBtn_ExitFullScreen->setHidden(true);
  // There are no tabs yet, hence nowhere to go. The arrows come on with a tab change or with data
  // state 2.
  SetArrow(imgBtn_GoLeft, false);
  SetArrow(imgBtn_GoRight, false);
  imgBtn_FullScreen->setEnabled(true);
  imgBtn_ExitFullScreen->setEnabled(true);

  std::weak_ptr<KQViewMeetingDataTabBarCtrl> weak = self;
  // A tab's close button is shown or hidden when the tab is made, so a later change of the
  // permission has to be applied to the tabs already there.
  m_permissionTokens = kq_addObserverWithPermissions(self, SharePermissionHelper::shareCloseOtherNotifyName(),
                                                     [weak](const Id&, const NSNotification&) {
                                                       if (auto bar = weak.lock()) bar->RefreshCloseButtons();
                                                     });
  setupTopBarViews();
}

void KQViewMeetingDataTabBarCtrl::setupTopBarViews() {
  auto name = meetingNameBtn.lock();
  auto detail = meetingDetailBtn.lock();
  auto clock = meetingTimeLabel.lock();
  if (!name || !detail || !clock) return;
  // Without a container the room stays as constructed; a missing name becomes an empty title.
  RoomInfoObj room;
  if (auto* container = ConfDataContainerAdaptor::getInstance()) container->getCurrentRoomInfo(&room);
  const std::string title = room.strRoomName ? room.strRoomName->utf8() : std::string();
  const auto font = NSFont::systemFontOfSize(kNameFontSize);
  const double textWidth = TextSystem::current().sizeOfText(*NSString::from(title), *font).width;
  name->setTitle(title);
  name->setFont(font);
  name->setBordered(false);
  name->cell()->setHighlightsBy(NSNoCellMask);
  // The position is counted in the 800-wide layout, so this must run at load, before the bar is
  // resized. A name 100 wide gives a button at 430 with a width of 106; a longer name is cut to
  // 350 + 6.
  name->setFrame(NSMakeRect(kName.frame.origin.x + 10, kName.frame.origin.y, std::min(kNameMaxWidth, textWidth) + 6,
                            kName.frame.size.height));

  detail->addStateImage(NSImage::imageNamed("statusbar_info"));
  detail->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  detail->setAction("onMeetingDetail");
  detail->setEnabled(true);
  NSRect frame = detail->frame();
  // Follows the name button's new right edge, so the name must be framed first: 430 + 106 - 5 =
  // 531 in the same example.
  frame.origin.x = name->frame().maxX() - 5;
  detail->setFrame(frame);

  // The clock counts from this moment, the loading of the bar, and both values must be set before
  // the first tick is scheduled.
  m_loadedAtMs = NSRunLoop::nowMs();
  m_loaded = true;
  clock->setStringValue(GlobalMethods::getMMSSFromSS(0)->utf8());
  ScheduleClockTick();
}

void KQViewMeetingDataTabBarCtrl::ScheduleClockTick() {
  // Each tick is due on the next whole second since the view loaded: a timer re-armed a
  // second after a late tick would turn the label late for the rest of the meeting.
  const uint64_t elapsedMs = NSRunLoop::nowMs() - m_loadedAtMs;
  // Stays between 1 and 1000: 5230 ms after loading the wait is 770, and exactly on a second it is
  // 1000, so the timer is never armed with zero.
  const auto untilNextMs = static_cast<uint32_t>(kClockTickMs - elapsedMs % kClockTickMs);
  // Drops any timer still pending, so that a single chain of ticks runs.
  if (m_clock) m_clock->invalidate();
  std::weak_ptr<KQViewMeetingDataTabBarCtrl> weak = std::static_pointer_cast<KQViewMeetingDataTabBarCtrl>(shared_from_this());
  // Fires once and arms the next tick itself. The label is worked out from the time elapsed, not
  // from a count of ticks, so a late tick may skip a second but the clock never lags behind.
  m_clock = NSTimer::scheduledTimer(untilNextMs, false, [weak](NSTimer&) {
    auto self = weak.lock();
    if (!self) return;
    if (auto label = self->meetingTimeLabel.lock())
      label->setStringValue(GlobalMethods::getMMSSFromSS(self->enterMeetingTime())->utf8());
    self->ScheduleClockTick();
  });
}

int64_t KQViewMeetingDataTabBarCtrl::enterMeetingTime() {
  // Before loading there is no start time to subtract.
  if (!m_loaded) return 0;
  // Division drops the part second: 61999 ms reads as 61.
  return static_cast<int64_t>((NSRunLoop::nowMs() - m_loadedAtMs) / 1000);
}

std::shared_ptr<KQWidgetButtonArrayBar> KQViewMeetingDataTabBarCtrl::buttonArrayBar() {
  // Loads the view when needed, which makes the strip and the arrows; callers that touch the
  // arrows rely on this.
  view();
  return m_bar;
}

// Null for a null item as well as for one of another class, so callers must check the result.
std::shared_ptr<KQTabBarItemButton> KQViewMeetingDataTabBarCtrl::AsTab(const std::shared_ptr<KQWidgetButtonArrayItem>& item) {
  return std::dynamic_pointer_cast<KQTabBarItemButton>(item);
}

std::shared_ptr<KQTabBarItemButton> KQViewMeetingDataTabBarCtrl::addBUttonItem(const std::string& title, int32_t dataType,
                                                                               uint64_t userData, int32_t userId) {
  // An untitled tab is refused, and the caller gets null.
  if (title.empty()) return nullptr;
  // The strip is used directly below, so the view must be loaded by now.
  view();
  auto tab = KQTabBarItemButton::initWithTitleAndSize(title, kTabSize);
  tab->lab_Title->setToolTip(title);
  tab->setDataType(dataType);
  // Searches cast in the same way, so a value above the signed range is still found by its
  // unsigned original.
  tab->setUserData(static_cast<int64_t>(userData));
  tab->setUserId(userId);
  tab->setTitle(title);
  // The rule reads the data type and the user ID, so both must be set before this call.
  tabBarItemCloseButtonIsHidden(tab);
  tab->tabBarCtrl = std::static_pointer_cast<KQViewMeetingDataTabBarCtrl>(shared_from_this());
  // Added last, so that the strip receives a tab whose identity is complete.
  m_bar->addButtonItem(tab);
  return tab;
}

// Takes the user data before the data type, the reverse of addBUttonItem. Both are integers, so
// arguments in the wrong order would still compile.
std::shared_ptr<KQTabBarItemButton> KQViewMeetingDataTabBarCtrl::addBUttonItemEx(const std::string& title, uint64_t userData,
                                                                                 int32_t dataType, int32_t userId) {
  return addBUttonItem(title, dataType, userData, userId);
}

void KQViewMeetingDataTabBarCtrl::removeButtonItem(int64_t itemId) { buttonArrayBar()->removeButtonItemByID(itemId); }

void KQViewMeetingDataTabBarCtrl::removeButtonItemUserData(uint64_t userData) {
  buttonArrayBar()->removeButtonItemByUserData(static_cast<int64_t>(userData));
  // The removed tab may have been the neighbour that kept an arrow enabled.
  RefreshArrows();
}

void KQViewMeetingDataTabBarCtrl::selectItem(int64_t itemId) { buttonArrayBar()->changeButtonItemByID(itemId); }

void KQViewMeetingDataTabBarCtrl::selectItemByUserData(uint64_t userData) {
  buttonArrayBar()->changeButtonItemByUserData(static_cast<int64_t>(userData));
}

std::shared_ptr<KQTabBarItemButton> KQViewMeetingDataTabBarCtrl::findButtonItemByUserData(uint64_t userData) {
  return AsTab(buttonArrayBar()->findItemByUserData(static_cast<int64_t>(userData)));
}

int64_t KQViewMeetingDataTabBarCtrl::selectedItemUserId() {
  auto selected = buttonArrayBar()->selectedItem();
  // -1 stands for no selection, here and in getSelectedItemID.
  return selected ? selected->userId() : -1;
}

bool KQViewMeetingDataTabBarCtrl::setItemUserData(uint64_t userData, uint64_t newUserData) {
  auto tab = findButtonItemByUserData(userData);
  if (!tab) return false;
  // From here on the tab answers to the new value; a search by the old one no longer finds it.
  tab->setUserData(static_cast<int64_t>(newUserData));
  return true;
}

int64_t KQViewMeetingDataTabBarCtrl::getSelectedItemID() {
  auto selected = buttonArrayBar()->selectedItem();
  return selected ? selected->itemID() : -1;
}

void KQViewMeetingDataTabBarCtrl::autoChangeItem() {
  auto bar = buttonArrayBar();
  auto last = bar->getLastItem();
  // Leaves an existing selection alone. Only when nothing is selected is the last tab chosen, and
  // with no tabs nothing happens.
  if (!bar->selectedItem() && last) bar->changeButtonItemByID(last->itemID());
}

void KQViewMeetingDataTabBarCtrl::selectLastWBItem() {
  // Zero means that no board is remembered. The value is looked up as user data, not as a strip
  // item ID, and is cleared after use, so a second call does nothing.
  if (lastSelecteWBItemID == 0) return;
  selectItemByUserData(static_cast<uint64_t>(lastSelecteWBItemID));
  lastSelecteWBItemID = 0;
}

void KQViewMeetingDataTabBarCtrl::OnUserDataState(uint64_t, uint8_t dataState) {
  auto bar = buttonArrayBar();
  // Any state but 2 turns both arrows off, whatever tabs there are, and leaves the selection as it
  // is.
  if (dataState != 2) {
    SetArrow(imgBtn_GoLeft, false);
    SetArrow(imgBtn_GoRight, false);
    bDataState = false;
    return;
  }
  // Arrows are only switched on here; one without a neighbour keeps the state it had. The user ID
  // plays no part.
  if (bar->canChangeLeft()) SetArrow(imgBtn_GoLeft, true);
  if (bar->canChangeRight()) SetArrow(imgBtn_GoRight, true);
  autoChangeItem();
  bDataState = true;
}

void KQViewMeetingDataTabBarCtrl::tabBarItemCloseButtonIsHidden(const std::shared_ptr<KQTabBarItemButton>& tab) {
  if (!tab || !tab->imgBtn_Closed) return;
  // The switcher's thumbnails ask the same rule, so a tab and its thumbnail agree on whether it
  // can be closed.
  tab->imgBtn_Closed->setHidden(closeButtonIsHiddenFor(tab->dataType(), tab->userId()));
}

void KQViewMeetingDataTabBarCtrl::RefreshCloseButtons() {
  // An item that is not a tab of this class becomes null and is passed over.
  for (const auto& item : buttonArrayBar()->array_Items()) tabBarItemCloseButtonIsHidden(AsTab(item));
}

void KQViewMeetingDataTabBarCtrl::RefreshArrows() {
  auto bar = buttonArrayBar();
  // The strip answers with the neighbouring item, or null at the end of the row.
  SetArrow(imgBtn_GoLeft, bar->canChangeLeft() != nullptr);
  SetArrow(imgBtn_GoRight, bar->canChangeRight() != nullptr);
}

void KQViewMeetingDataTabBarCtrl::onGoLeft(const Id&) {
  auto bar = buttonArrayBar();
  if (bar->changeLeftItem()) {
    // After a step to the left, the tab just left lies on the right, so that arrow needs no
    // question. Going from the second of three tabs to the first enables the right arrow and
    // disables the left.
    SetArrow(imgBtn_GoRight, true);
    SetArrow(imgBtn_GoLeft, bar->canChangeLeft() != nullptr);
  } else {
    // The step failed, so the arrow is turned off to match.
    SetArrow(imgBtn_GoLeft, false);
  }
}

void KQViewMeetingDataTabBarCtrl::onGoRight(const Id&) {
  auto bar = buttonArrayBar();
  if (bar->changeRightItem()) {
    // The mirror of onGoLeft: the tab just left is now on the left, and only the right side has to
    // be asked.
    SetArrow(imgBtn_GoLeft, true);
    SetArrow(imgBtn_GoRight, bar->canChangeRight() != nullptr);
  } else {
    SetArrow(imgBtn_GoRight, false);
  }
}

void KQViewMeetingDataTabBarCtrl::onEnterFullScreen(const Id&) {
  auto state = CopyOfWindowState();
  // Does nothing when a full area is already set, so a repeated press sends no second change.
  if (!state || state->IsHaveFullArea()) return;
  state->fullArea->style = 0;
  // Emptied first, so that the set holds nothing but the 1 added next.
  state->fullArea->idSet->removeAllObjects();
  state->fullArea->idSet->addObject(NSNumber::numberWithInteger(1));
  // The instance needs no check: a non-null state was copied from it just above.
  KQWndMainFrameCtrl::instance()->meetingRoomWndStateChanged(state);
  imgBtn_FullScreen->setHidden(true);
  imgBtn_ExitFullScreen->setHidden(false);
}

void KQViewMeetingDataTabBarCtrl::onExitFullScreen(const Id&) {
  auto state = CopyOfWindowState();
  if (!state || !state->IsHaveFullArea()) return;
  state->fullArea->style = 0;
  // The reverse of entering: the set is left empty before the state goes to the window.
  state->fullArea->idSet->removeAllObjects();
  KQWndMainFrameCtrl::instance()->meetingRoomWndStateChanged(state);
  imgBtn_ExitFullScreen->setHidden(true);
  imgBtn_FullScreen->setHidden(false);
}

void KQViewMeetingDataTabBarCtrl::onMeetingDetail() {
  // The status bar reads the room itself when it shows the room's information.
  if (!KQWndMainFrameCtrl::bExistInstance()) return;
  auto window = KQWndMainFrameCtrl::instance();
  // The window may have no status bar, and the press then has no effect.
  if (window->viewCtrl_StatusBar) window->viewCtrl_StatusBar->onShowRoomInfo();
}

// Names are compared exactly: the four arrow and full-screen actions end in a colon,
// onMeetingDetail does not.
bool KQViewMeetingDataTabBarCtrl::performAction(const std::string& action, const Id& sender) {
  if (action == "onGoLeft:") onGoLeft(sender);
  else if (action == "onGoRight:") onGoRight(sender);
  else if (action == "onEnterFullScreen:") onEnterFullScreen(sender);
  else if (action == "onExitFullScreen:") onExitFullScreen(sender);
  else if (action == "onMeetingDetail") onMeetingDetail();
  else return KQViewController::performAction(action, sender);
  return true;
}

// The bar vetoes no change of tab; the data area hears of it afterwards.
bool KQViewMeetingDataTabBarCtrl::onTabItemWillChanged(const std::shared_ptr<KQWidgetButtonArrayItem>&) { return true; }

void KQViewMeetingDataTabBarCtrl::onTabItemDidChanged(int64_t itemId, int64_t previousItemId) {
  // Done before the delegate is looked up, so the arrows are right even without one.
  RefreshArrows();
  auto owner = m_delegate.lock();
  if (!owner) return;
  // The old tab is reported as left (0) before the new one as shown (1): a change from 3 to 5
  // sends (3, 0), then (5, 1). Choosing the current tab again sends only the second report.
  if (itemId != previousItemId) owner->onTabBarItemDidChanged(previousItemId, 0);
  owner->onTabBarItemDidChanged(itemId, 1);
}

bool KQViewMeetingDataTabBarCtrl::onTabItemWillClosed(const std::shared_ptr<KQWidgetButtonArrayItem>& item) {
  auto owner = m_delegate.lock();
  auto tab = AsTab(item);
  // The data area decides. Without a delegate, or for an item of another class, the answer is
  // false.
  return owner && tab && owner->onTabBarItemWillClosed(tab);
}

// A closed tab can leave its neighbour at the end of the row.
void KQViewMeetingDataTabBarCtrl::onTabItemDidClosed(int64_t) { RefreshArrows(); }

uint64_t KQViewMeetingDataTabBarCtrl::getTabAreaDataBlockListAndSelectItemPos(
    std::vector<std::shared_ptr<DataBlockObj>>* blocks) {
  // The strip fills the list and gives the position; calling this loads the view if it is not
  // loaded yet.
  return buttonArrayBar()->getTabAreaDataBlockListAndSelectItemPos(blocks);
}
