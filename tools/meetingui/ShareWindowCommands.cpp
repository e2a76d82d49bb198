/*
 * Works the share window and the switcher of shared tabs through their own controls and prints
 * what they show afterwards. Toolbar hosts are kept in a map by tab id, and the switcher opened
 * last is remembered weakly, so "switcher ID" must run before switchpick or switchclose.
 * Thumbnails carry no tab id here; they are matched to the tab strip's items by position. The
 * entry point refuses the commands without a data area, and the helpers rely on that.
 */
#include "tools/meetingui/ShareWindowCommands.h"

#include <map>

#include "platform/appkit/NSEvent.h"
#include "tools/common/PrintLine.h"
#include "tools/meetingui/DataAreaCommands.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQDataAreaToolBarHost.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

using tools::PrintLine;

namespace meetingui {
namespace {

// The toolbar host of each tab, by tab id, over a view of the tab's size.
struct TabHost {
  // The view over which the host was made; holding both in one entry gives them the same lifetime.
  std::shared_ptr<NSView> view;
  std::shared_ptr<KQDataAreaToolBarHost> host;
};
// Nothing here erases an entry. HostOf asks the data area for the tab before it looks here, so the
// entry of a tab that is gone is not handed out.
std::map<int64_t, TabHost> g_hosts;
// Set by the switcher command alone and held weakly, so it becomes null when the switcher is
// destroyed.
std::weak_ptr<KQSwitchShareWindowController> g_openSwitcher;

std::shared_ptr<KQShareController> ShareWindow() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQShareController>(KQWndMainFrameCtrl::instance()->wndCtrl_Share);
}

std::shared_ptr<KQViewMeetingDataAreaCtrl> ShareArea() {
  if (!KQWndMainFrameCtrl::bExistInstance()) return nullptr;
  return std::dynamic_pointer_cast<KQViewMeetingDataAreaCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingDataArea);
}

void PrintShareWindow(KQShareController& share) {
  // A missing tab view or an empty selection counts as the local tab.
  auto shown = share.tabView ? share.tabView->selectedTabViewItem() : nullptr;
  const bool online = shown && shown->identifier == KQShareController::kContactsIdentifier;
  PrintLine("sharewin shown=%d type=%lld tab=%s", share.isWindowVisible() ? 1 : 0, static_cast<long long>(share.shareType),
            online ? "online" : "local");
}

void ShareWin(const std::string& rest) {
  auto share = ShareWindow();
  if (!share) return PrintLine("FAIL sharewin: no share window");
  auto ctrl = KQWndMainFrameCtrl::instance();
  // The toolbar item is used only while the window is closed. Visibility is tested again
  // afterwards because the item may have opened nothing, and the clicks below need a window on
  // show.
  if (!share->isWindowVisible()) ctrl->onToolBarItemChange(ctrl->toolbarItem_Share.lock());
  if (!share->isWindowVisible()) return PrintLine("FAIL sharewin: the share item opened no share window");
  // Each value is the choice's position in section 0 of the local collection, so "whiteboard"
  // clicks item 1. The numbers must follow the order of that collection.
  static const std::map<std::string, long> kChoices = {{"desktop", 0}, {"whiteboard", 1}, {"document", 2}};
  if (auto choice = kChoices.find(rest); choice != kChoices.end()) {
    share->meetingInfoBtnAction();
    auto item = share->localVC->collectionView()->itemAtIndexPath({0, choice->second});
    if (!item) return PrintLine("FAIL sharewin: no choice %s", rest.c_str());
    item->view()->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, 1, share->window()));
  } else if (rest == "local") {
    share->localShareBtn->performClick();
  } else if (rest == "online") {
    share->onlineDocsBtn->performClick();
  } else if (rest == "start") {
    share->startShareBtn()->performClick();
  } else {
    return PrintLine("FAIL sharewin takes desktop, whiteboard, document, local, online or start");
  }
  PrintShareWindow(*share);
}

std::shared_ptr<KQDataAreaToolBarHost> HostOf(int64_t id) {
  auto area = ShareArea();
  auto ctrl = area ? area->itemCtrl(id) : nullptr;
  if (!ctrl) return nullptr;
  // The subscript creates an empty entry at the first use of an id, and the block below fills it.
  // Later calls get the same host back, and with it the same switcher.
  auto& entry = g_hosts[id];
  if (!entry.host) {
    entry.view = NSView::make(NSMakeRect(0, 0, 800, 500));
    // Desktop, media and vote tabs have toolbar types of their own; tabs of other kinds get the
    // whiteboard's.
    const uint64_t type = ctrl->itemType == kItemTypeDesktopShare ? KQDataAreaToolBar::kTypeDesktopShare
                          : ctrl->itemType == kItemTypeMediaShare ? KQDataAreaToolBar::kTypeMediaShare
                          : ctrl->itemType == kItemTypeVote       ? KQDataAreaToolBar::kTypeVote
                                                                  : KQDataAreaToolBar::kTypeWhiteBoard;
    entry.host = KQDataAreaToolBarHost::make(ctrl, entry.view, {type, {410, 40}, 20});
  }
  return entry.host;
}

std::shared_ptr<KQSwitchShareItem> ThumbnailOf(KQSwitchShareWindowController& switcher, int64_t id) {
  auto collection = switcher.switchShareVC->collectionView();
  // The data area is not tested for null here, because ShareWindowCommand has already refused to
  // run without one.
  auto strip = ShareArea()->tabBar()->buttonArrayBar();
  const auto& items = strip->array_Items();
  // Item i of the strip belongs to thumbnail i. With tabs 7, 9 and 12, id 9 is found at i = 1 and
  // gives the second thumbnail. Both lengths bound the loop, since the collection and the strip
  // may differ in length for a moment.
  for (long i = 0; i < collection->numberOfItemsInSection(0) && i < static_cast<long>(items.size()); ++i)
    if (items[static_cast<size_t>(i)]->itemID() == id)
      return std::dynamic_pointer_cast<KQSwitchShareItem>(collection->itemAtIndexPath({0, i}));
  return nullptr;
}

void PrintSwitcher(KQSwitchShareWindowController& switcher) {
  auto collection = switcher.switchShareVC->collectionView();
  const long n = collection->numberOfItemsInSection(0);
  // The number is the collection's own count; fewer lines follow when the strip is shorter or an
  // item is no thumbnail.
  PrintLine("switcher shown=%d %ld", switcher.window()->isVisible() ? 1 : 0, n);
  const auto& items = ShareArea()->tabBar()->buttonArrayBar()->array_Items();
  for (long i = 0; i < n && i < static_cast<long>(items.size()); ++i) {
    auto thumb = std::dynamic_pointer_cast<KQSwitchShareItem>(collection->itemAtIndexPath({0, i}));
    if (!thumb) continue;
    const std::string picture = thumb->pictureName();
    // The dash keeps the picture's place filled, so that the fields after it do not shift.
    PrintLine("thumb %lld %s close=%d selected=%d %s", static_cast<long long>(items[static_cast<size_t>(i)]->itemID()),
              picture.empty() ? "-" : picture.c_str(), thumb->isCloseBtnHidden() ? 0 : 1, thumb->isSelected() ? 1 : 0,
              thumb->shareName().c_str());
  }
}

void SwitcherCommand(const std::string& verb, int64_t id) {
  if (verb == "switcher") {
    auto host = HostOf(id);
    if (!host) return PrintLine("FAIL switcher: no tab %lld", static_cast<long long>(id));
    host->toolbarView()->toolView()->switchBtn->performClick();
    // Remembered so that the next switchpick or switchclose, which names only a tab, knows which
    // switcher to act in.
    g_openSwitcher = host->switchShareWindow();
    return PrintSwitcher(*host->switchShareWindow());
  }
  auto switcher = g_openSwitcher.lock();
  // A switcher that still exists but is hidden counts as closed, because a user could not click in
  // it.
  if (!switcher || !switcher->window()->isVisible()) return PrintLine("FAIL %s: no switcher open", verb.c_str());
  auto thumb = ThumbnailOf(*switcher, id);
  if (!thumb) return PrintLine("FAIL %s: no thumbnail of tab %lld", verb.c_str(), static_cast<long long>(id));
  if (verb == "switchpick")
    thumb->view()->mouseDown(*NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {90, 60}, 0, 1, switcher->window()));
  else
    thumb->closeBtn.lock()->performClick();
  PrintLine("switcher shown=%d", switcher->window()->isVisible() ? 1 : 0);
  // Queued on the main queue instead of called directly, so that work already waiting there, such
  // as updates of the strip, runs before the changes are printed.
  NSOperationQueue::mainQueue()->addOperation([] { PrintTabChanges(); });
}

}  // namespace

std::vector<std::shared_ptr<NSWindow>> ShareWindows() {
  std::vector<std::shared_ptr<NSWindow>> windows;
  // In AppKit, asking a window controller for its window loads it. The loaded test comes first so
  // that merely listing the windows does not create one.
  if (auto share = ShareWindow(); share && share->isWindowLoaded()) windows.push_back(share->window());
  return windows;
}

bool ShareWindowCommand(const std::string& verb, const std::string& rest) {
  if (verb != "sharewin" && verb != "switcher" && verb != "switchpick" && verb != "switchclose") return false;
  if (!KQWndMainFrameCtrl::bExistInstance() || !ShareArea()) return PrintLine("FAIL %s: no meeting window", verb.c_str()), true;
  // The tab commands read their argument as a decimal id; text without a leading number becomes 0.
  if (verb == "sharewin") ShareWin(rest);
  else SwitcherCommand(verb, std::strtoll(rest.c_str(), nullptr, 10));
  return true;
}

}  // namespace meetingui
