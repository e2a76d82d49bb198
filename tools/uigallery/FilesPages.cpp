// The file tab's page on its own with my files listed (seven tiles, the loaded state set
// directly: the gallery has no front server), and the own user information window for a
// user of the female sex. With --hover (headless only), the first tile shows its overlay
// as under the pointer; live, the pointer brings it.
#include <memory>
#include <string>

#include "platform/appkit/NSEvent.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/uigallery/GalleryPage.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/app/models/UserObjects.h"
#include "ui/foundation/widgets/BLLoadingView.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/home/files/BLFileViewController.h"
#include "ui/home/files/KQFileSplitViewContoller.h"
#include "ui/home/files/KQMyFileViewController.h"
#include "ui/home/me/BLMeViewController.h"

namespace {
bool g_hover = false;
}  // namespace

void SetFilesPageHover(bool hover) { g_hover = hover; }

GalleryPage MakeFilesPage() {
  auto split = BLSplitViewController::create<KQFileSplitViewContoller>();
  bl_attachNewWindow(split, {});
  GalleryPage page;
  page.window = bl_window(*split);
  page.owners.push_back(split);
  auto master = split->fileVC();
  auto mine = master->myFileVC();
  page.shown = [split, mine] {
    bl_showWindow(*split);
    auto entries = NSMutableArray::make();
    const char* titles[] = {"Weekly sync", "Design sync", "All hands", "Customer call", "Sprint demo",
                            "Board meeting", "Training"};
    for (int i = 0; i < 7; ++i) {
      auto entry = std::make_shared<TagRecordFileInfoObj>();
      entry->rescId = 40 + i;
      entry->rescTitle->setString(titles[i]);
      entry->startTime->setString("2027-01-0" + std::to_string(2 + i % 5) + " 10:30");
      entry->rescPath->setString("https://front.test/play/" + std::to_string(40 + i));
      entries->addObject(entry);
    }
    mine->setDataSource(entries);
    mine->collectionView()->reloadData();
    // The list's own load has no server to reach here: its overlay (posted) goes.
    NSRunLoop::post([] { BLLoadingView::remove(); });
    if (g_hover) {
      auto first = std::dynamic_pointer_cast<FileCollectionViewItem>(mine->collectionView()->itemAtIndexPath({0, 0}));
      if (first) first->functionView()->mouseEntered(*NSEvent::mouseEvent(NSEventType::kMouseEntered, {80, 45}, 0, 0, nullptr));
    }
  };
  page.namedViews.emplace_back("myfile", master->myFileBtn());
  page.namedViews.emplace_back("sharefile", master->shareFileBtn());
  page.namedViews.emplace_back("list", mine->view());
  return page;
}

// The tiles' places, once the page is shown.
void AddFileTiles(GalleryPage& page) {
  auto split = std::dynamic_pointer_cast<KQFileSplitViewContoller>(page.owners.front());
  if (!split) return;
  auto mine = split->fileVC()->myFileVC();
  for (long i = 0; i < 2; ++i) {
    auto item = std::dynamic_pointer_cast<FileCollectionViewItem>(mine->collectionView()->itemAtIndexPath({0, i}));
    if (!item) continue;
    const std::string n = std::to_string(i);
    page.namedViews.emplace_back("tile" + n, item->view());
    page.namedViews.emplace_back("title" + n, item->titleLabel());
    page.namedViews.emplace_back("time" + n, item->timeLabel());
    page.namedViews.emplace_back("play" + n, item->functionView()->playBtn());
    page.namedViews.emplace_back("share" + n, item->functionView()->shareBtn());
    page.textViews.push_back(item->titleLabel());
  }
}

GalleryPage MakeMePage() {
  auto mine = std::make_shared<TagUserInfoObj>();
  mine->userName = NSMutableString::make("alice");
  mine->displayName = NSMutableString::make("Alice Liddell");
  mine->sex = NSMutableString::make("0");
  mine->telephone = NSMutableString::make("0123-23456789-12");
  mine->mobile = NSMutableString::make("13800138000");
  mine->email = NSMutableString::make("alice@example.com");
  KQDataManager::shared().setMyUserInfo(mine);
  auto me = BLMeViewController::initMeWindow();
  GalleryPage page;
  page.window = bl_window(*me);
  page.owners.push_back(me);
  page.shown = [me] { bl_showWindow(*me); };
  page.namedViews.emplace_back("form", me->keyValueView());
  page.namedViews.emplace_back("ok", me->okBtn());
  page.namedViews.emplace_back("cancel", me->cancelBtn());
  for (const auto& title : me->keyValueView()->titleLabels()) page.textViews.push_back(title);
  return page;
}
