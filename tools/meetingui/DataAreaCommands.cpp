/*
 * Adds, selects, closes and reports the tabs of the meeting's data area, and works the layout
 * chooser, the close question and the clock from typed commands. DataAreaCommand looks up the live
 * data area and acts through the tab bar, buttons or chooser. PrintTabChanges then compares the
 * strip with the snapshot kept in this file and prints what differs. It is queued on the main
 * queue, both after a tab command and on the strip's change notification, so the print follows the
 * work already queued. The snapshot is shared without a lock, so it belongs to the main thread.
 */
#include "tools/meetingui/DataAreaCommands.h"

#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewVNCCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/KQWndLayoutSetCtrl.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/VideoAreaPanel.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

// Tab controllers that show nothing of their own: the kinds the close chain tells apart.
class ToolScreen final : public KQViewVNCCtrl {
 public:
  // Answers with the owner that AddTabs stored in the controller, since no real screen share
  // stands behind the tab.
  uint64_t getVNCHostUserID() const override { return userID; }
};
class ToolVote final : public KQViewMeetingDataItemCtrl {
 public:
  // Sets the tab's kind, and nothing else, when the controller is initialised.
  void initData() override { itemType = kItemTypeVote; }
};

struct Shown {
  int64_t dataType = 0, userData = 0;
  int32_t userId = 0;
};
std::map<int64_t, Shown> g_shown;  // the strip at the last print, by tab id
// Starts at a value no printed tab has, so the first selected tab is reported.
int64_t g_selected = -1;
// Remembers whether the question was up at the last print, so one sheet is announced once however
// often the strip is printed.
bool g_sheetShown = false;

std::shared_ptr<KQViewMeetingDataAreaCtrl> Area() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea);
}

// Null when no tab has the id, or when the item with that id is not a tab button; callers report
// both as a missing tab.
std::shared_ptr<KQTabBarItemButton> TabOf(KQViewMeetingDataAreaCtrl& area, int64_t id) {
  for (const auto& item : area.tabBar()->buttonArrayBar()->array_Items())
    if (item->itemID() == id) return std::dynamic_pointer_cast<KQTabBarItemButton>(item);
  return nullptr;
}

KQViewMeetingDataAreaCtrl::ItemRef MakeCtrl(int32_t dataType) {
  switch (dataType) {
    case kDataTypeWhiteBoard: return KQViewMeetingDataItemCtrl::initWithNibName<KQViewWhiteBoardItemCtrl>("KQViewWhiteBoard", nullptr);
    case kDataTypeDesktopShare: {
      auto screen = KQViewMeetingDataItemCtrl::initWithNibName<ToolScreen>("KQViewVNC", nullptr);
      // The screen controller is given its kind by hand, as its class here does not set it.
      screen->itemType = kItemTypeDesktopShare;
      return screen;
    }
    case kDataTypeMediaShare: return KQViewMeetingDataItemCtrl::initWithNibName<KQViewMediaShareCtrl>("KQViewMediaShare", nullptr);
    case kDataTypeVote: return KQViewMeetingDataItemCtrl::initWithNibName<ToolVote>("KQVoteContent", nullptr);
    default: return nullptr;
  }
}

// The first word is the title of the tab to select, the rest are tabs to add. "b a:T:5:7 b:T:6:7"
// adds a and b and then selects b. A first word that matches no title leaves the selection to the
// data area. An error stops the loop: tabs already added stay, and the final selection is skipped.
void AddTabs(KQViewMeetingDataAreaCtrl& area, const std::string& rest) {
  std::istringstream in(rest);
  std::string selected, spec;
  in >> selected;
  int64_t select = 0;
  while (in >> spec) {
    std::istringstream fields(spec);
    std::string title, type, data, user;
    // The fields are split at colons, and the words before that at blanks, so a title can hold
    // neither. A spec that ends after the third colon fails too, since the last read finds
    // nothing.
    if (!std::getline(fields, title, ':') || !std::getline(fields, type, ':') || !std::getline(fields, data, ':') ||
        !std::getline(fields, user) || title.empty())
      return PrintLine("FAIL tabs: %s is no ID:TYPE:DATA:USER", spec.c_str());
    const int32_t dataType = std::atoi(type.c_str());
    const uint64_t userData = std::strtoull(data.c_str(), nullptr, 10);
    const uint32_t owner = static_cast<uint32_t>(std::strtoul(user.c_str(), nullptr, 10));
    auto ctrl = MakeCtrl(dataType);
    if (!ctrl) return PrintLine("FAIL tabs: no tab of type %d", dataType);
    ctrl->userID = owner;
    // Whiteboards and votes carry the DATA number as their own id, so it is set before the tab is
    // added and the data area can see it.
    if (dataType == kDataTypeWhiteBoard || dataType == kDataTypeVote) ctrl->int_UserData = userData;
    if (auto* media = dynamic_cast<KQViewMediaShareCtrl*>(ctrl.get())) media->int_ShareUserID = owner;
    auto tab = area.addMeetingDataItem(ctrl, title, dataType, userData, static_cast<int32_t>(owner));
    if (!tab) return PrintLine("FAIL tabs: %s was not added", title.c_str());
    // Screen and media tabs are identified by the tab's own id, which exists only once the tab has
    // been added.
    if (dataType == kDataTypeDesktopShare || dataType == kDataTypeMediaShare) ctrl->int_UserData = static_cast<uint64_t>(tab->itemID());
    if (title == selected) select = tab->itemID();
  }
  // Selecting waits until all tabs are in, so that a later addition does not take the selection
  // away. 0 means that no title matched.
  if (select) area.tabBar()->selectItem(select);
}

// Modes 1 and 2 are named by the mode alone. Under any other mode the split value decides: 3 reads
// "pinp", the rest "split".
const char* LayoutName(int32_t mode, int32_t split) {
  if (mode == 1) return "standard";
  if (mode == 2) return "train";
  return split == 3 ? "pinp" : "split";
}

// Goes the way a user goes: the toolbar item opens the chooser, then the chosen layout's button is
// clicked. The printed layout is read back from the window's state, not from the request, so it
// shows what took effect.
void LayoutSet(const std::string& rest) {
  auto ctrl = KQWndMainFrameCtrl::instance();
  auto chooser = std::dynamic_pointer_cast<KQWndLayoutSetCtrl>(ctrl->wndCtrl_LayoutSet);
  if (!chooser) return PrintLine("FAIL layoutset: no layout chooser");
  // The window answers NO for every item it handles itself.
  ctrl->onToolBarItemChange(ctrl->toolbarItem_WndLayout.lock());
  if (!chooser->window()->isVisible()) return PrintLine("FAIL layoutset: the layout item opened no chooser");
  std::shared_ptr<KQViewLayoutItemArea> item;
  if (rest == "standard") item = chooser->item_Standard;
  else if (rest == "train") item = chooser->item_Train;
  else if (rest == "pinp") item = chooser->item_PInP;
  else item = chooser->itemFor(3, std::strtoull(rest.c_str(), nullptr, 10));
  // Hidden items count as missing, since a user could not click them.
  if (!item || item->isHidden()) return PrintLine("FAIL layoutset: no shown item %s", rest.c_str());
  item->imgBtn.lock()->performClick();
  // The window records the state it was handed at once.
  const auto& state = *ctrl->MainframeWndState;
  PrintLine("layoutset %s %d", LayoutName(state.layoutMode, state.splitArea->userData), state.splitArea->userData);
}

}  // namespace

// Prints additions, then removals, then a new selection, then the close question. If the last
// print saw tabs 1 and 2 and the strip now holds 2 and 3, it prints "tab added 3" and "tab removed
// 1". Without a data area it returns early and leaves the snapshot as it was.
void PrintTabChanges() {
  auto area = Area();
  if (!area || !area->tabBar()) return;
  std::map<int64_t, Shown> now;
  for (const auto& item : area->tabBar()->buttonArrayBar()->array_Items())
    now[item->itemID()] = {item->dataType(), item->userData(), item->userId()};
  for (const auto& [id, tab] : now)
    if (!g_shown.count(id))
      PrintLine("tab added %lld %lld %lld %d", static_cast<long long>(id), static_cast<long long>(tab.dataType),
                static_cast<long long>(tab.userData), tab.userId);
  for (const auto& [id, tab] : g_shown)
    if (!now.count(id)) PrintLine("tab removed %lld", static_cast<long long>(id));
  const int64_t selected = area->tabBar()->getSelectedItemID();
  // An empty selection is recorded below but not printed, so choosing the same tab again after it
  // is reported as new.
  if (selected != g_selected && selected > 0) PrintLine("tab selected %lld", static_cast<long long>(selected));
  g_shown = std::move(now);
  g_selected = selected;
  auto alert = area->closeOtherShareAlert();
  const bool sheet = alert && alert->isSheetRunning();
  // Printed on the change from hidden to shown. Once the sheet goes, the flag drops and the next
  // one is announced again.
  if (sheet && !g_sheetShown) PrintLine("sheet shown %s", alert->informativeText().c_str());
  g_sheetShown = sheet;
}

void WatchTabs() {
  // The static token makes the registration happen once, however many commands call this. The
  // print is queued, not done inside the notification, so the sender can finish changing the strip
  // first.
  static const Id watch = NSNotificationCenter::defaultCenter().addObserverForName(
      kNotificationWhiteBoardChange, nullptr, nullptr,
      [](const NSNotification&) { NSOperationQueue::mainQueue()->addOperation([] { PrintTabChanges(); }); });
  (void)watch;
}

bool DataAreaCommand(const std::string& verb, const std::string& rest) {
  if (verb != "tabs" && verb != "tab" && verb != "tabframe" && verb != "close" && verb != "sheet" && verb != "layoutset" &&
      verb != "clock")
    return false;
  // Tabs also go later, when a release answer arrives: every change of the strip prints.
  WatchTabs();
  // Handled before the data area is looked up, because the clock's label belongs to the video area
  // and can be read without one.
  if (verb == "clock") {
    // The video strip's clock; it reads the data area's tab bar, 00:00 without one.
    auto panel = KQWndMainFrameCtrl::bExistInstance()
                     ? std::dynamic_pointer_cast<VideoAreaPanel>(KQWndMainFrameCtrl::instance()->viewCtrl_VideoArea)
                     : nullptr;
    auto label = panel && panel->area() ? panel->area()->meetingTimeLabel.lock() : nullptr;
    if (!label) return PrintLine("FAIL clock: no video area"), true;
    PrintLine("clock %s", label->stringValue().c_str());
    return true;
  }
  if (verb == "layoutset") {
    if (!KQWndMainFrameCtrl::bExistInstance()) return PrintLine("FAIL layoutset: no meeting window"), true;
    LayoutSet(rest);
    return true;
  }
  auto area = Area();
  if (!area) return PrintLine("FAIL %s: no data area", verb.c_str()), true;
  if (verb == "tabs") {
    AddTabs(*area, rest);
  } else if (verb == "tab" || verb == "tabframe" || verb == "close") {
    auto tab = TabOf(*area, std::strtoll(rest.c_str(), nullptr, 10));
    if (!tab) return PrintLine("FAIL %s: no tab %s", verb.c_str(), rest.c_str()), true;
    if (verb == "tab") {
      area->tabBar()->selectItem(tab->itemID());
    } else if (verb == "tabframe") {
      // Converting to a null view gives window coordinates, which are then cut to whole numbers.
      const NSRect at = tab->convertRectToView(tab->bounds(), nullptr);
      PrintLine("tabframe %lld at %d %d %d %d", static_cast<long long>(tab->itemID()), int(at.origin.x),
                int(at.origin.y), int(at.size.width), int(at.size.height));
    } else {
      // Goes through the tab's close button, so the close question and any release request run as
      // for a user; the tab may still be there when this returns.
      tab->imgBtn_Closed->performClick();
    }
  } else {
    auto alert = area->closeOtherShareAlert();
    if (!alert || !alert->isSheetRunning()) return PrintLine("FAIL sheet: no close question"), true;
    // The words are the alert's return codes: 1000 is the first button, index 0, and 1001 the
    // second, index 1. Other words are refused before anything is clicked.
    const size_t button = rest == "1001" ? 1 : 0;
    if (rest != "1000" && rest != "1001") return PrintLine("FAIL sheet: 1000 or 1001"), true;
    alert->buttons().at(button)->performClick();
  }
  // The question comes up from the main queue: printed after it.
  NSOperationQueue::mainQueue()->addOperation([] { PrintTabChanges(); });
  return true;
}

}  // namespace meetingui
