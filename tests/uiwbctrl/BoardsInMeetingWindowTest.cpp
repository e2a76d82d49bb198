// The boards of a meeting in the real window: opened on the local user's request, shown
// as tabs when the core announces them, fed in order, closed one by one or all at once,
// and the access mode the rights give sent to the core.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/uiwbctrl/BoardsFixture.h"
#include "ui/app/GlobalMethods.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/page/WBPageItemView.h"

namespace boards {
namespace {

namespace fs = std::filesystem;

// The rights most tests enter with. They give access mode 7; leaving out SaveWhiteboard gives 3.
const std::set<std::string> kShareMarkSave = {"Whiteboard", "CreateWhiteboard", "MarkWhiteboard", "SaveWhiteboard"};

// Read from the string table, so the expected names hold in whatever language is current.
std::string BoardText() { return KQCommonString::getCommonStringByKey("meetingDataArea_TabBarItem_WhiteBoard")->utf8(); }

// A granted request for the user. User and index are the parts the tests vary, and both come back
// as the first two arguments of MultiWhiteBoard.Open; the other two values stay fixed.
std::shared_ptr<OperateRightsDataObj> Granted(int32_t user, int32_t index) {
  auto rights = std::make_shared<OperateRightsDataObj>();
  rights->operate = 1;
  rights->rights = 6;
  rights->user = user;
  rights->rights_index = index;
  return rights;
}

// Keeps the list order and any repeats, so a comparison checks the drawing order as well as the
// content.
std::vector<uint32_t> Ids(const std::vector<std::shared_ptr<WBGraphicsObj>>& objects) {
  std::vector<uint32_t> ids;
  for (const auto& obj : objects) ids.push_back(obj->m_id);
  return ids;
}

using Boards = BoardsFixture;

TEST_F(Boards, TwoEmptyBoardsAreNumberedAndEachIsActivatedWhileAPeersBoardIsNot) {
  Enter(kShareMarkSave);
  auto ctrl = Ctrl();
  // Both requests go out before any board is announced, and the names are already numbered 1 and
  // 2.
  ctrl->newWBWithOperateRightsData(Granted(kLocal, 3));
  ctrl->newWBWithOperateRightsData(Granted(kLocal, 4));
  const std::string one = BoardText() + "1", two = BoardText() + "2";
  // The three zeros belong to an empty board. A picture board sends its width, height and file
  // length in these places.
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Open"),
            (std::vector<std::string>{"MultiWhiteBoard.Open(4001,3," + one + ",0,0,0)",
                                      "MultiWhiteBoard.Open(4001,4," + two + ",0,0,0)"}));
  // The core announces them in turn; each announcement takes the pending activation.
  Announce(7, kLocal, one);
  Activation();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"alice-" + one + "#7*"}));
  // Asking again makes sure that an activation is pending when board 8 is announced, as board 7
  // has taken one.
  ctrl->newWBWithOperateRightsData(Granted(kLocal, 4));
  Announce(8, kLocal, two);
  Activation();
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"alice-" + one + "#7", "alice-" + two + "#8*"}));
  // The tab's selection asks again for the board the local data sharer shows.
  auto active = trace.CallsOf("MultiWhiteBoard.SetActive");
  // Joins neighbouring repeats only: calls for 7, 7, 8, 8 become 7, 8, while a return to 7 after 8
  // would remain and fail the check.
  active.erase(std::unique(active.begin(), active.end()), active.end());
  EXPECT_EQ(active, (std::vector<std::string>{"MultiWhiteBoard.SetActive(7,1)", "MultiWhiteBoard.SetActive(8,1)"}));
  // Counted without joining repeats, so that even a second call for board 8 would show up after
  // the peer's announcement.
  const size_t activations = trace.CallsOf("MultiWhiteBoard.SetActive").size();
  // A peer's board gets its owner's name and is not made active here.
  Announce(9, kPeer, "plan");
  EXPECT_EQ(Tabs().back(), "bob-plan#9");
  EXPECT_FALSE(ctrl->createNewPending());
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.SetActive").size(), activations);
}

// The pending activation belongs to the next board announced, whoever opened it.
TEST_F(Boards, TheNextBoardAnnouncedTakesThePendingActivationWhoeverOpenedIt) {
  Enter(kShareMarkSave);
  Ctrl()->newWBWithOperateRightsData(Granted(kLocal, 3));
  Announce(9, kPeer, "plan");
  Activation();
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.SetActive").front(), "MultiWhiteBoard.SetActive(9,1)");
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"bob-plan#9*"}));
  EXPECT_FALSE(Ctrl()->createNewPending());
  // The local board that follows is not activated any more.
  Announce(7, kLocal, BoardText() + "1");
  // The title has no star at its end, which Tabs() puts on the selected tab.
  EXPECT_EQ(Tabs().back(), "alice-" + BoardText() + "1#7");
}

TEST_F(Boards, ObjectsTheBoardHoldsLandPageByPageInOrder) {
  Enter(kShareMarkSave);
  multiwhiteboard::WB_DATA data;
  data.m_userId = kPeer;
  data.m_name = "plan";
  data.m_page_count = 3;
  // Pages count from 1 and must exist before their lists are filled, so three are appended first.
  data.AppendPages(3);
  data.Page(1)->m_graphicsobj_list.push_back(Stroke(11, 10));
  data.Page(1)->m_graphicsobj_list.push_back(Stroke(12, 20));
  data.Page(2)->m_graphicsobj_list.push_back(Stroke(21, 30));
  data.Page(3)->m_graphicsobj_list.push_back(Stroke(31, 40));
  data.Page(3)->m_graphicsobj_list.push_back(Stroke(32, 50));
  Fire([&](IMultiWhiteBoardNotify* n) { n->OnInitWB(7, &data); });
  auto item = Ctrl()->findItem(7);
  ASSERT_TRUE(item);
  EXPECT_EQ(Ids(item->pageObjects(1)), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(Ids(item->pageObjects(2)), (std::vector<uint32_t>{21}));
  EXPECT_EQ(Ids(item->pageObjects(3)), (std::vector<uint32_t>{31, 32}));
  // Later objects follow in the order the core sends them.
  auto late = Stroke(13, 60);
  // Carries the id of an object already on page 1, which is how the change finds its target.
  auto moved = Stroke(11, 70);
  // Page 1 starts as 11, 12. Adding 13 gives 11, 12, 13; the change takes 11 out and puts it last,
  // giving 12, 13, 11; removing 12 leaves 13, 11. The strokes are passed as raw pointers and stay
  // owned by the test.
  Fire([&](IMultiWhiteBoardNotify* n) {
    n->OnAddWBObject(7, 1, late.get());
    n->OnModifyWBObject(7, 1, moved.get());
    n->OnRemoveWBObject(7, 1, 12);
  });
  // The changed object comes back on top.
  EXPECT_EQ(Ids(item->pageObjects(1)), (std::vector<uint32_t>{13, 11}));
}

TEST_F(Boards, APeerClosingItsBoardRemovesTheTabAndSendsTheAccessModeAgain) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "plan");
  Announce(8, kPeer, "notes");
  const size_t modes = trace.CallsOf("MultiWhiteBoard.SetAccessMode").size();
  Fire([](IMultiWhiteBoardNotify* n) { n->OnCloseWB(7); });
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"bob-notes#8*"}));
  EXPECT_FALSE(Ctrl()->findItem(7));
  auto sent = trace.CallsOf("MultiWhiteBoard.SetAccessMode");
  // The count has to grow: the last call alone could be one sent before the close, since the mode
  // is 7 both times.
  ASSERT_GT(sent.size(), modes);
  EXPECT_EQ(sent.back(), "MultiWhiteBoard.SetAccessMode(7)");
  // A close of a board nobody shows changes nothing.
  const size_t after = sent.size();
  Fire([](IMultiWhiteBoardNotify* n) { n->OnCloseWB(70); });
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.SetAccessMode").size(), after);
}

TEST_F(Boards, ClearingAllBoardsClosesEveryTabInListOrderAndTheMarkTool) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "a");
  Announce(8, kLocal, "b");
  Announce(9, kPeer, "c");
  std::vector<uint64_t> closed;
  auto ctrl = Ctrl();
  // The area's own block is kept and still called, so the ids are recorded while the tabs close as
  // usual.
  auto areaClose = ctrl->closeWBBlock;
  ctrl->closeWBBlock = [&](uint64_t id) {
    closed.push_back(id);
    areaClose(id);
  };
  // Cleared so that a closeWindow found below stems from the closing of the boards and not from an
  // earlier step.
  services.log.clear();
  Fire([](IMultiWhiteBoardNotify* n) { n->OnCloseAllWB(); });
  EXPECT_EQ(closed, (std::vector<uint64_t>{7, 8, 9}));
  EXPECT_TRUE(ctrl->items().empty());
  EXPECT_TRUE(Tabs().empty());
  EXPECT_NE(std::find(services.log.begin(), services.log.end(), "MarkTool.closeWindow()"), services.log.end());
}

TEST_F(Boards, ThePeersZoomColourAndPointerReachTheBoard) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "plan");
  auto item = Ctrl()->findItem(7);
  ASSERT_TRUE(item && item->containerView);
  Fire([](IMultiWhiteBoardNotify* n) {
    // The core sends per cent and the view keeps a factor: 150 becomes 1.5.
    n->OnSetCurZoom(7, 150);
    n->OnSetWBBkColor(7, 3, 0x123456);
    n->OnSetIndicator(7, {120, 240});
  });
  EXPECT_DOUBLE_EQ(item->containerView->float_Scale, 1.5);
  // The page's colour is the one listed under index 3; the colour value sent beside it is not what
  // is compared.
  EXPECT_TRUE(item->containerView->view_Page->pageColor->isEqual(WBBackgroundColorAt(3).get()));
  EXPECT_EQ(item->containerView->view_Page->pIndicator.x, 120);
  EXPECT_EQ(item->containerView->view_Page->pIndicator.y, 240);
}

// A page view that is not ready refuses a zoom; the value is offered again in later turns
// of the main queue, so the zoom shows once the view is back.
TEST_F(Boards, ARefusedZoomIsOfferedAgainUntilThePageViewTakesIt) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "plan");
  auto item = Ctrl()->findItem(7);
  ASSERT_TRUE(item && item->containerView);
  // Taking the view away makes the board refuse values. The local pointer keeps the view alive so
  // that it can be put back.
  auto container = std::exchange(item->containerView, nullptr);
  // Ten turns later the page view is back.
  std::function<void(int)> later = [&](int turns) {
    // Each call posts the next, so the view returns after ten turns of the queue. The lambdas hold
    // this function by reference, and the queue has to run dry before the test ends; Fire() sees
    // to that.
    if (turns == 0) item->containerView = container;
    else NSRunLoop::post([&, turns] { later(turns - 1); });
  };
  later(10);
  Fire([](IMultiWhiteBoardNotify* n) { n->OnSetCurZoom(7, 200); });
  EXPECT_DOUBLE_EQ(container->float_Scale, 2.0);
  // Ten turns stay well below the hundred refusals after which a value is dropped.
  EXPECT_FALSE(Logged("dropped"));
}

TEST_F(Boards, AValueRefusedAHundredTimesIsDroppedAndLogged) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "plan");
  auto item = Ctrl()->findItem(7);
  ASSERT_TRUE(item && item->containerView);
  auto container = std::exchange(item->containerView, nullptr);
  // The view stays away for the whole of Fire(), whose run of the main queue uses up the hundred
  // offers.
  Fire([](IMultiWhiteBoardNotify* n) { n->OnSetIndicator(7, {5, 5}); });
  EXPECT_TRUE(Logged("whiteboard 7: pointer refused 100 times, dropped"));
  // With the view back and the queue run once more, the pointer is still at 0 and not 5: a dropped
  // value is not kept for later.
  item->containerView = container;
  Idle();
  EXPECT_EQ(container->view_Page->pIndicator.x, 0);
}

TEST_F(Boards, AccessModesFollowTheRoleTables) {
  // Marking alone gives 1, creating as well gives 3, and saving on top gives 7. The layout flag
  // outweighs the role: with it set, even a role without permissions gets 65535.
  struct Case {
    std::set<std::string> permissions;
    bool layout;
    std::string mode;
  } cases[] = {
      {{}, true, "65535"},
      {kShareMarkSave, false, "7"},
      {{"Whiteboard", "CreateWhiteboard", "MarkWhiteboard"}, false, "3"},
      {{"Whiteboard", "MarkWhiteboard"}, false, "1"},
      {{"Whiteboard"}, false, "0"},
      {{}, false, "0"},
  };
  for (const auto& c : cases) {
    Enter(c.permissions);
    // The manager is shared by the whole process, so the flag is set after entering and put back
    // before the next case.
    RolePermissionManager::shared().isCanAutoLayout = c.layout;
    Ctrl()->updateWBAccessMode();
    // Entering the meeting may send modes of its own, hence the last call is the one compared.
    auto sent = trace.CallsOf("MultiWhiteBoard.SetAccessMode");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "MultiWhiteBoard.SetAccessMode(" + c.mode + ")") << c.mode;
    RolePermissionManager::shared().isCanAutoLayout = false;
    CloseWindow();
    trace.Clear();
  }
}

TEST_F(Boards, TheMarkToolShowsOnlyOverASelectedBoardTheUserMayMark) {
  Enter({"Whiteboard", "CreateWhiteboard"});
  auto ctrl = Ctrl();
  services.markTool.shown = true;
  // No board: it stays closed.
  ctrl->updateWBAccessMode();
  EXPECT_FALSE(services.markTool.visible);
  // A peer's board selected, no mark right: closed, and its tool reset.
  Announce(7, kPeer, "plan");
  // Selected by hand, since a peer's board does not become active when it is announced.
  Area()->tabBar()->selectItemByUserData(7);
  ctrl->updateWBAccessMode();
  EXPECT_FALSE(services.markTool.visible);
  EXPECT_EQ(services.markTool.type, 0);
  // The local user's own board selected: shown with the tool of before.
  ctrl->newWBWithOperateRightsData(Granted(kLocal, 3));
  Announce(8, kLocal, "mine");
  Activation();
  services.markTool.shown = true;
  ctrl->updateWBAccessMode();
  EXPECT_TRUE(services.markTool.visible);
  EXPECT_EQ(services.markTool.type, 3);
  // A hidden data area: closed.
  Area()->view()->setHidden(true);
  ctrl->updateWBAccessMode();
  EXPECT_FALSE(services.markTool.visible);
  Area()->view()->setHidden(false);
  // A tab that is not a board: closed.
  auto other = std::make_shared<KQViewMeetingDataItemCtrl>();
  other->itemType = kItemTypeVote;
  auto tab = Area()->addMeetingDataItem(other, "vote", kDataTypeVote, 99, kLocal);
  ASSERT_TRUE(tab);
  Area()->tabBar()->selectItem(tab->itemID());
  // Set again just before the call, so that a closed tool is down to the selected tab and not to
  // this flag.
  services.markTool.shown = true;
  ctrl->updateWBAccessMode();
  EXPECT_FALSE(services.markTool.visible);
}

TEST_F(Boards, PictureTypesAreCheckedWithoutRegardToCase) {
  // The whole extension has to match: jpgx is refused although it begins with jpg, and so is an
  // empty one.
  struct Case {
    const char* extension;
    bool supported;
  } cases[] = {{"jpg", true}, {"JPG", true}, {"JpG", true}, {"jpeg", true}, {"png", true}, {"GIF", true},
               {"bmp", true}, {"ico", true}, {"tiff", false}, {"", false}, {"jpgx", false}};
  for (const auto& c : cases) EXPECT_EQ(MutiWBCtrl::isSupportPictureType(c.extension), c.supported) << c.extension;
}

TEST_F(Boards, AnUnsupportedFirstPagePictureIsReportedOncePerBoard) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "scan", "scan.tiff", kDoc, 3);
  Announce(8, kPeer, "photo", "photo.jpg", kDoc, 1);
  int warnings = 0;
  auto token = NSNotificationCenter::defaultCenter().addObserverForName("DontSupportPictureType", nullptr, nullptr,
                                                                       [&](const NSNotification&) { ++warnings; });
  multiwhiteboard::WBPictureGraphics tiff, jpg;
  tiff.m_file_name = "p1.tiff";
  jpg.m_file_name = "p1.JPG";
  // Board 7 gets two pictures of a refused type and still warns once. Board 8 gets p1.JPG, whose
  // capitals do not matter, and adds no warning.
  Fire([&](IMultiWhiteBoardNotify* n) {
    n->OnRecvSubFileComplete(7, &kDoc, 0, &tiff);
    n->OnRecvSubFileComplete(7, &kDoc, 1, &tiff);
    n->OnRecvSubFileComplete(8, &kDoc, 0, &jpg);
  });
  NSNotificationCenter::defaultCenter().removeObserver(token.get());
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(Logged("不支持的图片类型"));
}

TEST_F(Boards, DownloadTextsFollowTheProgressAndTheLanguage) {
  Enter(kShareMarkSave);
  Announce(7, kPeer, "deck", "deck.pdf", kDoc, 3);
  Announce(8, kPeer, "empty");
  auto item = Ctrl()->findItem(7);
  auto empty = Ctrl()->findItem(8);
  ASSERT_TRUE(item && empty);
  auto text = [](const char* key) { return KQCommonString::getCommonStringByKey(key)->utf8(); };
  // A board announced with a document file shows the loading view at once; one without a file name
  // never had a download to show.
  EXPECT_TRUE(item->loadingView->superview());
  EXPECT_FALSE(empty->loadingView->superview());
  Fire([](IMultiWhiteBoardNotify* n) { n->OnRecvFileProgress(7, &kDoc, 40); });
  EXPECT_EQ(item->leftTipsLab->stringValue(), text("downloadFile"));
  EXPECT_EQ(item->rightTipsLab->stringValue(), text("progess"));
  EXPECT_EQ(item->progressLab->stringValue(), "40");
  // A negative progress means failure: the text changes, but the number keeps the last good value,
  // 40.
  Fire([](IMultiWhiteBoardNotify* n) { n->OnRecvFileProgress(7, &kDoc, -1); });
  EXPECT_EQ(item->leftTipsLab->stringValue(), text("downloadError"));
  EXPECT_EQ(item->progressLab->stringValue(), "40");
  multiwhiteboard::WBPictureGraphics page;
  page.m_file_name = "p1.png";
  // The first finished page ends the loading display, even after an error and with two of the
  // three pages still to come. File index 0 lands on page 1.
  Fire([&](IMultiWhiteBoardNotify* n) { n->OnRecvSubFileComplete(7, &kDoc, 0, &page); });
  EXPECT_EQ(item->leftTipsLab->stringValue(), text("downloadDone"));
  EXPECT_EQ(item->progressLab->stringValue(), "100");
  EXPECT_FALSE(item->loadingView->superview());
  EXPECT_EQ(item->pageObjects(1).size(), 1u);
  // The key is kept, not the text, which is what allows the labels to be written again after a
  // language switch.
  EXPECT_EQ(item->fileTipsString, "downloadDone");
  // A language switch texts the labels anew from their keys; an empty board's stay empty.
  item->leftTipsLab->setStringValue("stale");
  item->rightTipsLab->setStringValue("stale");
  Ctrl()->languageChanged();
  EXPECT_EQ(item->leftTipsLab->stringValue(), text("downloadDone"));
  EXPECT_EQ(item->rightTipsLab->stringValue(), text("progess"));
  EXPECT_EQ(empty->leftTipsLab->stringValue(), "");
}

TEST_F(Boards, APictureBoardIsCopiedIntoItsGuidFolderAndDrawnOnPageOne) {
  Enter(kShareMarkSave);
  const fs::path pictures = fs::path(home.path()) / "Pictures";
  fs::create_directories(pictures);
  const std::string photo = (pictures / "photo.png").string();
  WritePng(photo, 64, 48);
  const auto length = fs::file_size(photo);
  // The request measures the picture itself: 64, 48 and the file's length in bytes appear in the
  // Open call, with the full path as the board's name.
  Ctrl()->newPictureWithUserID(kLocal, 5, photo);
  EXPECT_EQ(trace.CallsOf("MultiWhiteBoard.Open"),
            (std::vector<std::string>{"MultiWhiteBoard.Open(4001,5," + photo + ",64,48," + std::to_string(length) + ")"}));
  // The announcement supplies what the copy needs, a GUID for the folder and a plain file name;
  // nothing is copied before it comes.
  Announce(7, kLocal, "photo.png", "photo.png", kDoc);
  const std::string guid = GlobalMethods::formatGuidString(kDocText)->utf8();
  const fs::path copy = fs::path(GlobalMethods::wbFolderName()) / guid / "photo.png";
  ASSERT_TRUE(fs::exists(copy));
  EXPECT_EQ(fs::file_size(copy), length);
  auto item = Ctrl()->findItem(7);
  ASSERT_TRUE(item);
  auto objects = item->pageObjects(1);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<WBPictureGraphics>(objects[0]));
  // The remembered path is used up by the copy, so a later board cannot receive this picture.
  EXPECT_TRUE(Ctrl()->pendingPicturePath().empty());
}

// The core names the picture; only a plain name is joined to the board folder.
TEST_F(Boards, ACoreNameWithAParentStepCopiesNothingOutsideTheBoardFolder) {
  Enter(kShareMarkSave);
  const fs::path pictures = fs::path(home.path()) / "Pictures";
  fs::create_directories(pictures);
  WritePng((pictures / "photo.png").string(), 16, 16);
  // Gives the parent step a real file to find, so that a missing copy is due to the refusal and
  // not to a missing source.
  WritePng((fs::path(home.path()) / "x.png").string(), 16, 16);
  const fs::path folder = GlobalMethods::wbFolderName();
  const std::string guid = GlobalMethods::formatGuidString(kDocText)->utf8();
  for (const char* name : {"../x.png", "", "sub/photo.png"}) {
    Ctrl()->newPictureWithUserID(kLocal, 5, (pictures / "photo.png").string());
    Announce(7, kLocal, "photo", name, kDoc);
    // From the GUID's own folder, ../x.png would lead to this place, one level up in the board
    // folder.
    EXPECT_FALSE(fs::exists(folder / "x.png")) << name;
    EXPECT_FALSE(fs::exists(folder / guid / "photo.png")) << name;
    EXPECT_TRUE(Logged("picture board: refused file name")) << name;
    // A refused name leaves the path waiting, unlike a finished copy, which empties it.
    EXPECT_FALSE(Ctrl()->pendingPicturePath().empty()) << name;
    // Frees id 7 for the next name's announcement.
    Fire([](IMultiWhiteBoardNotify* n) { n->OnCloseWB(7); });
  }
}

TEST_F(Boards, ACopyPathNeedsAPlainNameAndAGuid) {
  struct Case {
    const char* guid;
    const char* name;
    bool joined;
  } cases[] = {
      {kDocText, "a.png", true},      {kDocText, "../a.png", false},     {kDocText, "..", false},
      {kDocText, "a/b.png", false},   {kDocText, "", false},             {kDocText, "/a.png", false},
      {"0a0b0c0d,1112", "a.png", false}, {"", "a.png", false},
  };
  for (const auto& c : cases) {
    // A refusal is an empty path. With a full GUID, a.png gives /w/, the formatted GUID and
    // /a.png; a cut-off or empty GUID gives an empty path even for a good name.
    const std::string expected = c.joined ? "/w/" + GlobalMethods::formatGuidString(c.guid)->utf8() + "/a.png" : "";
    EXPECT_EQ(MutiWBCtrl::pictureCopyPath("/w", c.guid, c.name), expected) << c.guid << " " << c.name;
  }
}

TEST_F(Boards, TheDataLayoutComesFromTheCurrentWindowState) {
  struct Case {
    int32_t mode;
    std::vector<long long> full;
    bool changed;
    std::vector<long long> fullAfter;
  } cases[] = {
      {1, {2}, false, {2}}, {2, {}, false, {}}, {0, {}, true, {}}, {0, {2}, true, {1}}, {3, {2, 1}, true, {2, 1}},
  };
  for (const auto& c : cases) {
    RoomWndStateObj current;
    current.layoutMode = c.mode;
    current.splitArea->userData = 9;
    for (long long id : c.full) current.fullArea->idSet->addObject(NSNumber::numberWithInteger(id));
    auto block = std::make_shared<DataBlockObj>();
    block->dataType = 6;
    // An untouched block goes in first, so the block checked below is the second and shows that
    // the change reaches past the head of the list.
    current.tabArea->dataBlockList->addObject(std::make_shared<DataBlockObj>());
    current.tabArea->dataBlockList->addObject(block);
    current.tabArea->userData = 1;
    RoomWndStateObj next;
    EXPECT_EQ(MutiWBCtrl::dataLayoutFrom(current, &next), c.changed) << c.mode;
    std::vector<long long> full;
    for (size_t i = 0; i < next.fullArea->idSet->count(); ++i)
      full.push_back(ns_cast<NSNumber>(next.fullArea->idSet->objectAtIndex(i))->integerValue());
    EXPECT_EQ(full, c.fullAfter) << c.mode;
    if (c.changed) {
      EXPECT_EQ(next.layoutMode, 1);
      EXPECT_EQ(next.splitArea->userData, 0);
      // This is the block put into the current state: a change rewrites its type from 6 to 1 in
      // place, so callers must expect their own blocks to be altered.
      EXPECT_EQ(block->dataType, 1);
    } else {
      // Even without a change the next state is filled in, with the mode and the full area's ids
      // carried over.
      EXPECT_EQ(next.layoutMode, c.mode);
      EXPECT_EQ(block->dataType, 6);
    }
  }
}

}  // namespace
}  // namespace boards
