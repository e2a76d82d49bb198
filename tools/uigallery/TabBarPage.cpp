// The data area's tab bar over its empty placard: one tab of each data type (whiteboard,
// desktop share, media share, vote), the third selected, the meeting's name and its
// clock running from the page's start.
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/dataarea/base/KQEmptyDataView.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"

namespace {

constexpr double kWidth = 1000, kBarHeight = 32, kAreaHeight = 400;

}  // namespace

GalleryPage MakeTabBarPage() {
  GalleryPage page;
  if (auto* container = ConfDataContainerAdaptor::getInstance()->container()) {
    RoomInfo info;
    container->GetRoomInfo(&info);
    info.strRoomName = "Weekly sync";
    container->SetRoomInfo(info);
  }
  page.window = NSWindow::make(NSMakeRect(40, 40, kWidth, kBarHeight + kAreaHeight));
  page.window->setTitle("Tab bar");
  auto empty = KQEmptyDataView::make(NSMakeRect(0, 0, kWidth, kAreaHeight));
  page.window->contentView()->addSubview(empty);
  auto bar = KQViewMeetingDataTabBarCtrl::make();
  bar->view()->setFrame(NSMakeRect(0, kAreaHeight, kWidth, kBarHeight));
  page.window->contentView()->addSubview(bar->view());
  page.owners.push_back(bar);
  struct Tab {
    const char* title;
    int32_t type;
  } tabs[] = {{"Whiteboard 1", kDataTypeWhiteBoard},
              {"Desktop of guest", kDataTypeDesktopShare},
              {"Media of guest", kDataTypeMediaShare},
              {"Vote 1", kDataTypeVote}};
  int n = 0;
  std::shared_ptr<KQTabBarItemButton> third;
  for (const Tab& t : tabs) {
    auto tab = bar->addBUttonItem(t.title, t.type, static_cast<uint64_t>(100 + n), 0);
    page.namedViews.emplace_back("title" + std::to_string(++n), tab->lab_Title);
    page.textViews.push_back(tab->lab_Title);
    if (n == 3) third = tab;
  }
  bar->selectItem(third->itemID());
  page.namedViews.emplace_back("clock", bar->meetingTimeLabel.lock());
  page.namedViews.emplace_back("name", bar->meetingNameBtn.lock());
  page.namedViews.emplace_back("empty", empty);
  page.namedViews.emplace_back("emptyimage", empty->imageView);
  page.namedViews.emplace_back("welcome", empty->welcomeLabel);
  page.namedViews.emplace_back("nocontent", empty->noContentLabel);
  page.textViews.push_back(empty->welcomeLabel);
  page.textViews.push_back(empty->noContentLabel);
  // The clock's changes reach the live window.
  std::weak_ptr<KQViewMeetingDataTabBarCtrl> weak = bar;
  std::string shown;
  page.tick = [weak, shown]() mutable {
    auto self = weak.lock();
    auto clock = self ? self->meetingTimeLabel.lock() : nullptr;
    if (!clock || clock->stringValue() == shown) return;
    shown = clock->stringValue();
    clock->setNeedsDisplay();
    GalleryReport("clock " + shown);
  };
  return page;
}
