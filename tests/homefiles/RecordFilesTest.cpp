// The recordings pages over the web data layer and the stand-in: the home window's file
// button showing the page, the lists paged into one reload, the empty notices and the
// list buttons, the tiles of each list, and playing a recording in the browser (the
// addresses made, and those refused).
#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/homefiles/HomeFilesFixture.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "platform/appkit/NSTabView.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/home/BLMainSplitViewController.h"
#include "ui/home/files/BLFileViewController.h"
#include "ui/home/files/KQFileSplitViewContoller.h"
#include "ui/home/files/KQMyFileViewController.h"
#include "ui/home/files/KQRecordPlayback.h"
#include "ui/home/files/KQShareFileViewController.h"

namespace filestest {
namespace {


// The event belongs to no window; the tests pass it straight to the overlay's handlers.
std::shared_ptr<NSEvent> Crossing(NSEventType type) { return NSEvent::mouseEvent(type, {80, 45}, 0, 0, nullptr); }

// Opens the file page and reaches into its detail side and its tiles. A test compares Detail()
// with the list or the notice it expects to be shown.
class RecordFiles : public HomeFilesTest {
 protected:
  // The file page in a window of its own, shown: it selects my files and loads them.
  std::shared_ptr<KQFileSplitViewContoller> OpenPage() {
    auto page = BLSplitViewController::create<KQFileSplitViewContoller>();
    bl_attachNewWindow(page, {});
    bl_showWindow(*page);
    m_pages.push_back(page);
    return page;
  }
  // Null while the page has no detail item.
  static std::shared_ptr<NSViewController> Detail(KQFileSplitViewContoller& page) {
    return page.detailItem() ? page.detailItem()->viewController() : nullptr;
  }
  // Index paths are section and item; the lists are read from section 0.
  static FileCollectionViewItem& Tile(KQRecordFileListViewController& list, long index) {
    auto item = std::dynamic_pointer_cast<FileCollectionViewItem>(list.collectionView()->itemAtIndexPath({0, index}));
    EXPECT_TRUE(item);
    return *item;
  }
  void TearDown() override {
    // Windows are closed while m_pages still holds their pages, and before the base fixture goes.
    for (auto& page : m_pages)
      if (auto window = bl_window(*page)) window->close();
    m_pages.clear();
    HomeFilesTest::TearDown();
  }
  std::vector<std::shared_ptr<KQFileSplitViewContoller>> m_pages;
};

// 130 entries at 10 a page need 13 requests, yet the collection may show just two sizes, 0 and
// 130.
TEST_F(RecordFiles, HundredAndThirtyRecordingsComeInPagesAndReachTheCollectionInOneReload) {
  server->OnRouteWith(kMyFiles, RecordingPages(Numbered(130), 10));
  const size_t before = datatest::RequestsTo(kMyFiles);
  auto page = OpenPage();
  auto list = page->fileVC()->myFileVC();
  ASSERT_EQ(Detail(*page), list);
  std::set<long> shown;
  ASSERT_TRUE(WaitFor([&] {
    // Every poll notes the size it sees, so a list that grew page by page would leave sizes such
    // as 10 or 20 in the set.
    shown.insert(list->collectionView()->numberOfItemsInSection(0));
    return list->collectionView()->numberOfItemsInSection(0) == 130;
  }));
  // Gives a surplus request or a second reload time to happen before the counts are checked.
  Settle();
  EXPECT_EQ(shown, (std::set<long>{0, 130})) << "no page shows before the whole list";
  EXPECT_EQ(datatest::RequestsTo(kMyFiles) - before, 13u);
  EXPECT_EQ(list->dataSource()->count(), 130u);
  // Index 129 is the entry with id 130. Its time ends in 10:40, from 10 + 130 % 50.
  auto& last = Tile(*list, 129);
  EXPECT_EQ(last.titleLabel()->stringValue(), "Recording 130");
  EXPECT_EQ(last.timeLabel()->stringValue(), Numbered(130)[129].time);
  EXPECT_EQ(Detail(*page), list) << "no empty notice";
}

// The notice takes the place of the list in the detail side. Choosing the other list puts that
// list there and loads it; choosing the current one again must do neither.
TEST_F(RecordFiles, AnEmptyListShowsItsNoticeSwitchingReloadsAndTheChosenButtonDoesNothing) {
  server->OnRouteWith(kMyFiles, RecordingPages({}));
  server->OnRouteWith(kSharedFiles, RecordingPages(Numbered(3)));
  auto page = OpenPage();
  auto master = page->fileVC();
  auto empty = master->nilDetailVC();
  ASSERT_TRUE(WaitFor([&] { return Detail(*page) == empty; }));
  EXPECT_EQ(empty->tipsBtn()->titleLab()->stringValue(), Text("FileListEmpty"));
  ASSERT_TRUE(empty->tipsBtn()->normalImage());
  EXPECT_EQ(empty->tipsBtn()->normalImage()->name(), "list_empty");

  // The chosen list's button brings nothing back and asks for nothing.
  const size_t mine = datatest::RequestsTo(kMyFiles);
  master->myFileBtn()->performClick();
  Settle();
  EXPECT_EQ(Detail(*page), empty);
  EXPECT_EQ(datatest::RequestsTo(kMyFiles), mine);

  const size_t shared = datatest::RequestsTo(kSharedFiles);
  master->shareFileBtnAction();
  // Read right after the action with no loop run between, so the list must be shown at once and
  // not after its reply.
  EXPECT_EQ(Detail(*page), master->shareFileVC());
  EXPECT_TRUE(master->shareFileBtn()->isSelected());
  EXPECT_FALSE(master->myFileBtn()->isSelected());
  ASSERT_TRUE(WaitFor([&] { return master->shareFileVC()->collectionView()->numberOfItemsInSection(0) == 3; }));
  EXPECT_EQ(datatest::RequestsTo(kSharedFiles), shared + 1);
  master->shareFileBtnAction();
  Settle();
  EXPECT_EQ(datatest::RequestsTo(kSharedFiles), shared + 1) << "the chosen button reloads nothing";

  master->myFileBtnAction();
  // The list comes back first and the notice only after the new, again empty, reply. A notice left
  // standing from the first load would fail here.
  EXPECT_EQ(Detail(*page), master->myFileVC()) << "the list shows again";
  ASSERT_TRUE(WaitFor([&] { return datatest::RequestsTo(kMyFiles) == mine + 1; }));
  ASSERT_TRUE(WaitFor([&] { return Detail(*page) == empty; })) << "still empty after its reload";
}

// My files come back empty after the user has gone to the shared files: the shared list
// stays, without my files' empty notice over it.
TEST_F(RecordFiles, ALateEmptyListLeavesTheOtherListShown) {
  // Wraps the usual handler and holds its reply back for 800 ms, long enough to switch lists while
  // my files are still loading.
  server->OnRouteWith(kMyFiles, [pages = RecordingPages({})](const testsupport::HttpRecordedRequest& request) {
    auto reply = pages(request);
    reply.delayMs = 800;
    return reply;
  });
  server->OnRouteWith(kSharedFiles, RecordingPages(Numbered(3)));
  const size_t mine = datatest::RequestsTo(kMyFiles);
  auto page = OpenPage();
  auto master = page->fileVC();
  // The request for my files must be under way before the switch, or there would be no late reply
  // to test.
  ASSERT_TRUE(WaitFor([&] { return datatest::RequestsTo(kMyFiles) == mine + 1; }));
  master->shareFileBtnAction();
  ASSERT_TRUE(WaitFor([&] { return master->shareFileVC()->collectionView()->numberOfItemsInSection(0) == 3; }));
  // Made after the shared list has loaded, so the one notification counted is that of my files.
  // Made earlier, it could count the shared list's as well.
  datatest::PostCounter loaded(kBLNetFileListChangeNotifi);
  ASSERT_TRUE(WaitFor([&] { return loaded.count == 1; }, 3000)) << "my files' late reply";
  // Lets whatever the late notification sets off finish, so a wrongly shown notice would be seen
  // below.
  Settle();
  EXPECT_EQ(Detail(*page), master->shareFileVC());
  EXPECT_TRUE(master->shareFileBtn()->isSelected());
  // Back at my files, their empty list shows its notice again on its reload.
  master->myFileBtnAction();
  // The reload is delayed by 800 ms too, which the 3000 allowed here covers.
  ASSERT_TRUE(WaitFor([&] { return Detail(*page) == master->nilDetailVC(); }, 3000));
}

// The same tile class serves both lists. The type, 0 for my files and 1 for shared files, goes
// with whether the share button appears.
TEST_F(RecordFiles, ASharedTileOnlyPlaysAndATileOfMyFilesPlaysAndShares) {
  server->OnRouteWith(kMyFiles, RecordingPages(Numbered(2)));
  server->OnRouteWith(kSharedFiles, RecordingPages(Numbered(2)));
  auto page = OpenPage();
  auto master = page->fileVC();
  // Each list has to be loaded before its tiles can be asked for, so both are visited before the
  // cases run.
  ASSERT_TRUE(WaitFor([&] { return master->myFileVC()->collectionView()->numberOfItemsInSection(0) == 2; }));
  master->shareFileBtnAction();
  ASSERT_TRUE(WaitFor([&] { return master->shareFileVC()->collectionView()->numberOfItemsInSection(0) == 2; }));
  struct Case {
    const char* what;
    std::shared_ptr<KQRecordFileListViewController> list;
    int64_t type;
    bool share;
  } cases[] = {{"my files", master->myFileVC(), 0, true}, {"shared files", master->shareFileVC(), 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& tile = Tile(*c.list, 0);
    EXPECT_EQ(tile.type(), c.type);
    EXPECT_EQ(tile.titleLabel()->stringValue(), "Recording 1");
    auto overlay = tile.functionView();
    // The buttons appear while the pointer is over the tile. Entering must show play in both lists
    // but share only in my files, and leaving hides both again.
    overlay->mouseEntered(*Crossing(NSEventType::kMouseEntered));
    EXPECT_FALSE(overlay->playBtn()->isHidden());
    EXPECT_EQ(!overlay->shareBtn()->isHidden(), c.share);
    overlay->mouseExited(*Crossing(NSEventType::kMouseExited));
    EXPECT_TRUE(overlay->playBtn()->isHidden());
    EXPECT_TRUE(overlay->shareBtn()->isHidden());
    // The list itself must not answer the share call either, so hiding the button is not all that
    // keeps shared files from being shared.
    EXPECT_EQ(c.list->respondsTo(FileCollectionViewItemDelegate::Method::kShare), c.share);
  }
}

// Seven recordings are played and three addresses may reach the browser. The expected ones end in
// the escaped token, a hyphen and the recording's id.
TEST_F(RecordFiles, PlayHandsTheBrowserTheAddressWithTheTokenAndRefusesOtherHostsAndSchemes) {
  const std::string token = Token();
  ASSERT_FALSE(token.empty());
  // The token as a query value: every character but letters, digits and "-._~" escaped.
  std::string value;
  for (unsigned char c : token) {
    // Room for the percent sign, two hex digits and the closing zero: "+" gives %2B.
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    value += std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ? std::string(1, char(c)) : escaped;
  }
  auto hosts = NSMutableArray::make();
  // The setting names media.test alone, so front.test must be allowed through the home page
  // address set in SetUp.
  hosts->addObject(NSString::from("media.test"));
  NSUserDefaults::standardUserDefaults().setObject(hosts, recordplayback::kPlaybackHostsKey);
  // The first two differ in the separator they need, "?" without a query and "&" after one. The
  // third shows that a port does not keep an allowed host out. The rest have another host or a
  // scheme that is not for the web.
  const std::vector<Recording> list = {
      {42, "path", "t", "https://front.test/play/rec"},
      {42, "query", "t", "https://front.test/play?clip=7"},
      {43, "setting's host", "t", "http://media.test:8080/v/43"},
      {44, "other host", "t", "https://evil.test/play/44"},
      {45, "user part", "t", "https://front.test@evil.test/play"},
      {46, "script", "t", "javascript:alert(document.cookie)//https://front.test/"},
      {47, "file", "t", "file:///etc/passwd"},
  };
  server->OnRouteWith(kMyFiles, RecordingPages(list));
  auto page = OpenPage();
  auto mine = page->fileVC()->myFileVC();
  ASSERT_TRUE(WaitFor([&] { return mine->collectionView()->numberOfItemsInSection(0) == long(list.size()); }));
  // The stub must be on PATH before the first play, as a browser started earlier would be looked
  // up on the old PATH.
  BrowserStub browser;
  for (long i = 0; i < long(list.size()); ++i) Tile(*mine, i).functionView()->playBtnAction();
  const std::vector<std::string> want = {
      "https://front.test/play/rec?jwToken=" + value + "-42",
      "https://front.test/play?clip=7&jwToken=" + value + "-42",
      "http://media.test:8080/v/43?jwToken=" + value + "-43",
  };
  // Each play starts a browser of its own: they may write in any order.
  const auto sorted = [](std::vector<std::string> opened) {
    std::sort(opened.begin(), opened.end());
    return opened;
  };
  // Opened() returns as soon as three lines are there, which says nothing yet about a fourth.
  // Hence the pause and the second reading below.
  EXPECT_EQ(sorted(browser.Opened(want.size())), sorted(want));
  ::usleep(200'000);
  EXPECT_EQ(sorted(browser.Opened(want.size())), sorted(want)) << "nothing else opened";
}

// The home window of a private deployment's login: its file button shows the file page,
// which loads my files then.
TEST_F(RecordFiles, TheHomeWindowsFileButtonShowsTheFilePageAndLoadsMyFiles) {
  server->OnRouteWith(kMyFiles, RecordingPages(Numbered(4)));
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // Set before the window is made, so that the window is built for this kind of login.
  defaults.setInteger(1, MeetingFrontService::kLoginTypeKey);
  auto split = BLMainSplitViewController::makeInWindow();
  split->view();
  ASSERT_TRUE(split->fileButton());
  auto page = split->filePage();
  ASSERT_TRUE(page);
  const size_t before = datatest::RequestsTo(kMyFiles);
  // Gives a load that comes too early time to show in the count.
  Settle();
  EXPECT_EQ(datatest::RequestsTo(kMyFiles), before) << "nothing loads before the tab is chosen";
  split->onFileButtonClicked();
  EXPECT_EQ(split->tabView()->selectedTabViewItem()->identifier, kFileViewControllerIdentifier);
  auto mine = page->fileVC()->myFileVC();
  ASSERT_TRUE(WaitFor([&] { return mine->collectionView()->numberOfItemsInSection(0) == 4; }));
  EXPECT_EQ(datatest::RequestsTo(kMyFiles), before + 1);
  // Back to the home tab and to the files again: the list shown reloads.
  split->homeBtnAction();
  split->onFileButtonClicked();
  ASSERT_TRUE(WaitFor([&] { return datatest::RequestsTo(kMyFiles) == before + 2; }));
  if (auto window = bl_window(*split)) window->close();
  // This key is not among those the fixture's TearDown removes.
  defaults.removeObjectForKey(MeetingFrontService::kLoginTypeKey);
}

// Needs no fixture, as the address is made from the arguments alone. The token "T+x/=" becomes
// T%2Bx%2F%3D, and "-42" from the id follows it.
TEST(RecordPlayback, TheTokenIsAddedProperlyAndOnlyToWebAddressesOfAllowedHosts) {
  const std::vector<std::string> hosts = {"front.test", "media.test"};
  struct Case {
    const char* path;
    const char* want;  // "" refused
  } cases[] = {
      {"https://front.test/p", "https://front.test/p?jwToken=T%2Bx%2F%3D-42"},
      {"https://FRONT.test:8443/p", "https://FRONT.test:8443/p?jwToken=T%2Bx%2F%3D-42"},
      {"https://front.test/p?a=1", "https://front.test/p?a=1&jwToken=T%2Bx%2F%3D-42"},
      {"https://front.test/p?", "https://front.test/p?jwToken=T%2Bx%2F%3D-42"},
      {"https://front.test/p#t=5", "https://front.test/p?jwToken=T%2Bx%2F%3D-42#t=5"},
      {"http://media.test", "http://media.test?jwToken=T%2Bx%2F%3D-42"},
      {"https://evil.test/p", ""},
      {"https://front.test.evil.test/p", ""},
      {"https://front.test@evil.test/p", ""},
      {"https://evil.test/?https://front.test/", ""},
      {"javascript://front.test/%0aalert(1)", ""},
      {"file://front.test/etc/passwd", ""},
      {"ftp://front.test/p", ""},
      {"https://front.test/p q", ""},
      {"https://front.test\\@evil.test/", ""},
      {"front.test/p", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto url = recordplayback::playbackUrl(c.path, "T+x/=", 42, hosts);
    // A refusal comes back as no value, which value_or turns into the "" of the table.
    EXPECT_EQ(url.value_or(""), c.want);
  }
  // An empty host list refuses all addresses rather than letting them through.
  EXPECT_EQ(recordplayback::playbackUrl("https://front.test/p", "T", 42, {}), std::nullopt) << "no host allowed";
  EXPECT_EQ(recordplayback::playbackUrl("https://front.test/p", "T", 42, {"front.test"}).value_or(""),
            "https://front.test/p?jwToken=T-42");
}

}  // namespace
}  // namespace filestest
