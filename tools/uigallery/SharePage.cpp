// The share window (local choices, the desktop chosen) and, as a further window, the
// share switcher over a data area of five tabs: a whiteboard, a document, a desktop
// share, a media share and a vote, the first one's close button hidden as another
// user's without the right. The live page reports "switcher shown|closed" and "share
// tab local|online" whenever they change.
#include "tools/uigallery/GalleryPage.h"
#include "ui/dataarea/KQShareController.h"
#include "ui/dataarea/KQViewMediaShareCtrl.h"
#include "ui/dataarea/KQViewMeetingDataAreaCtrl.h"
#include "ui/dataarea/base/KQSwitchShareWindowController.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace {

constexpr const char* kEmptyGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";
constexpr uint32_t kGuest = 4002;

}  // namespace

GalleryPage MakeSharePage() {
  GalleryPage page;
  auto share = KQShareController::make();
  page.window = share->window();
  if (!page.window) return page;
  page.window->setFrameOrigin({40, 300});
  page.owners.push_back(share);
  page.namedViews.emplace_back("local", share->localShareBtn);
  page.namedViews.emplace_back("online", share->onlineDocsBtn);
  page.namedViews.emplace_back("start", share->startShareBtn());
  for (long i = 0; i < 3; ++i)
    if (auto choice = std::dynamic_pointer_cast<KQLocalShareItem>(share->localVC->collectionView()->itemAtIndexPath({0, i}))) {
      page.namedViews.emplace_back("choice" + std::to_string(i + 1), choice->view());
      page.textViews.push_back(choice->shareTypeLabel.lock());
    }

  auto area = KQViewMeetingDataAreaCtrl::make();
  area->view()->setFrame(NSMakeRect(0, 0, 800, 500));
  page.owners.push_back(area);
  struct Tab {
    const char* title;
    int32_t dataType;
    const char* guid;  // whiteboards only
  } tabs[] = {{"Whiteboard 1", kDataTypeWhiteBoard, kEmptyGuid},
              {"Report.pdf", kDataTypeWhiteBoard, "5A2B0C1D,0001,0002,03,04,05,06,07,08,09,0A"},
              {"Desktop of guest", kDataTypeDesktopShare, nullptr},
              {"Media of guest", kDataTypeMediaShare, nullptr},
              {"Vote 1", kDataTypeVote, nullptr}};
  uint64_t userData = 100;
  for (const Tab& t : tabs) {
    std::shared_ptr<KQViewMeetingDataItemCtrl> ctrl;
    if (t.guid) {
      auto board = KQViewMeetingDataItemCtrl::initWithNibName<KQViewWhiteBoardItemCtrl>("KQViewWhiteBoard", nullptr);
      board->fileGuid = t.guid;
      ctrl = board;
    } else if (t.dataType == kDataTypeMediaShare) {
      ctrl = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMediaShareCtrl>("KQViewMediaShare", nullptr);
    } else {
      ctrl = KQViewMeetingDataItemCtrl::initWithNibName<KQViewMeetingDataItemCtrl>("KQViewVNC", nullptr);
      ctrl->itemType = t.dataType == kDataTypeVote ? kItemTypeVote : kItemTypeDesktopShare;
    }
    ctrl->userID = kGuest;
    area->addMeetingDataItem(ctrl, t.title, t.dataType, userData++, static_cast<int32_t>(kGuest));
  }

  auto switcher = KQSwitchShareWindowController::make();
  auto switcherWindow = switcher->window();
  switcher->switchShareVC->setDataArea(area);
  switcher->languageChanged();
  switcherWindow->setFrameOrigin({780, 300});
  switcher->refreshUI();
  page.owners.push_back(switcher);
  page.otherWindows.emplace_back("switcher", switcherWindow);
  auto collection = switcher->switchShareVC->collectionView();
  for (long i = 0; i < collection->numberOfItemsInSection(0); ++i)
    if (auto thumb = std::dynamic_pointer_cast<KQSwitchShareItem>(collection->itemAtIndexPath({0, i})))
      page.namedViews.emplace_back("thumb" + std::to_string(i + 1), thumb->view());
  std::weak_ptr<KQSwitchShareWindowController> weakSwitcher = switcher;
  page.shown = [weakSwitcher] {
    if (auto s = weakSwitcher.lock()) s->showWindow(s);
  };
  std::weak_ptr<KQShareController> weakShare = share;
  std::string shownTab, shownSwitcher;
  page.tick = [weakSwitcher, weakShare, shownTab, shownSwitcher]() mutable {
    auto s = weakSwitcher.lock();
    auto w = weakShare.lock();
    if (!s || !w) return;
    const std::string visible = s->window()->isVisible() ? "shown" : "closed";
    if (visible != shownSwitcher) GalleryReport("switcher " + (shownSwitcher = visible));
    auto tab = w->tabView->selectedTabViewItem();
    const std::string name = tab && tab->identifier == KQShareController::kContactsIdentifier ? "online" : "local";
    if (name != shownTab) GalleryReport("share tab " + (shownTab = name));
  };
  return page;
}
