// A local document on its road to a board: the kit's converter reports its upload, its
// conversion and its save from its own thread, the tab shows them, the share right is
// asked for and kept per conversion, and the saved room file opens in the waiting tab.
#include <filesystem>
#include <string>
#include <vector>

#include "multiwhiteboard/IRemoteFileConvert.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "tests/uiwbctrl/BoardsFixture.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/services/WhiteboardServices.h"

namespace boards {
namespace {

constexpr GUID kSaved = {0x5A5A0001, 0x2222, 0x3333, {9, 8, 7, 6, 5, 4, 3, 2}};
constexpr const char* kSavedText = "5a5a0001,2222,3333,09,08,07,06,05,04,03,02";

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

class DocumentConversion : public BoardsFixture {
 protected:
  void SetUp() override {
    BoardsFixture::SetUp();
    converter.SetTrace(&trace);
    MutiWBCtrl::setMaker([this] {
      MutiWBCtrl::Sources sources;
      sources.board = [this](IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
        board.Create(2, GUID{}, kLocal, 0, 13, "TCP:127.0.0.1:1;", L"/tmp/", notify);
        return &board;
      };
      sources.convert.init = [] { return true; };
      sources.convert.create = [this](IRemoteFileConvertNotify* notify) -> IRemoteFileConvert* {
        converter.Create(notify);
        return &converter;
      };
      auto made = std::make_shared<MutiWBCtrl>(std::move(sources));
      m_ctrl = made;
      return made;
    });
  }

  void TearDown() override {
    RolePermissionManager::shared().clearOperateRights();
    BoardsFixture::TearDown();
  }

  // Starts converting `path` as conversion `id`, and answers the share right.
  void Start(uint32_t id, const std::string& path, bool granted, int32_t rightsIndex = 3) {
    converter.SetResult("Convert", static_cast<HRESULT>(id));
    Ctrl()->convertWithFilePath(path, nullptr);
    Answer(granted, rightsIndex);
  }

  // The room answers the share request, then the layout query (held by someone).
  static void Answer(bool granted, int32_t rightsIndex) {
    auto share = std::make_shared<OperateRightsDataObj>();
    share->operate = 1;
    share->rights = 6;
    share->user = kLocal;
    share->rights_index = rightsIndex;
    RolePermissionManager::shared().OnOperateRightsWithResult(granted ? 0 : 1, share);
    auto layout = std::make_shared<OperateRightsDataObj>();
    layout->operate = RolePermissionManager::kQuery;
    layout->rights = RolePermissionManager::kLayoutRights;
    layout->user = kPeer;
    RolePermissionManager::shared().OnOperateRightsWithResult(0, layout);
    Idle();
  }

  void Upload(uint32_t id, uint32_t total, uint32_t sent, int32_t state) {
    ASSERT_TRUE(converter.Fire([&](IRemoteFileConvertNotify* n) { n->OnFileUploadState(id, total, sent, state); }));
    Idle();
  }
  void Convert(uint32_t id, uint32_t state) {
    FileConvertInfo info;
    info.dwConvertStatus = state;
    ASSERT_TRUE(converter.Fire([&](IRemoteFileConvertNotify* n) { n->OnFileConvertState(id, &info); }));
    Idle();
  }
  void Save(uint32_t id, int32_t result = 0) {
    ASSERT_TRUE(converter.Fire([&](IRemoteFileConvertNotify* n) { n->OnFileSaveState(id, &kSaved, result); }));
    Idle();
  }

  // The tab's left label, progress and loading: "uploading|33%|loading".
  std::string Shown(uint32_t id) const {
    auto item = Ctrl()->findWbItemById(id);
    if (!item) return "no tab";
    return item->leftTipsLab->stringValue() + "|" + item->progressLab->stringValue() + "|" +
           (item->loadingView && item->loadingView->superview() ? "loading" : "stopped");
  }

  std::vector<std::string> Calls(const std::string& prefix) const { return trace.CallsOf(prefix); }

  testsupport::FakeRemoteFileConvert converter;
};

TEST_F(DocumentConversion, UploadProgressIsComputedInSixtyFourBits) {
  Enter({"Whiteboard"});
  Start(11, "/tmp/deck.pdf", true);
  ASSERT_EQ(Tabs().size(), 1u);
  EXPECT_EQ(Shown(11), Text("uploading") + "|0|loading");
  struct Case {
    uint32_t total, sent;
    const char* shown;
  };
  // A server reporting more sent than the total shows the whole, never above 100%.
  for (const Case& c : {Case{3, 1, "33%"}, Case{4000000000u, 3600000000u, "90%"}, Case{0, 0, "90%"}, Case{100, 100, "100%"},
                        Case{100, 250, "100%"}, Case{1, 4294967295u, "100%"}, Case{10, 5, "50%"}}) {
    Upload(11, c.total, c.sent, 1);
    EXPECT_EQ(Shown(11), Text("uploading") + "|" + c.shown + "|loading") << c.total << "/" << c.sent;
  }
}

TEST_F(DocumentConversion, StatesSetTheTabsTexts) {
  Enter({"Whiteboard"});
  Start(12, "/tmp/deck.pdf", true);
  struct Case {
    bool upload;
    int32_t state;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {false, 0, Text("waitForConvert") + "|0|loading"},   {false, 1, Text("docConvert") + "|50|loading"},
      {false, 2, Text("convertCompleted") + "|100|loading"}, {false, 3, Text("convertCompleted") + "|100|loading"},
      {false, 4, Text("convertFail") + "|50|stopped"},
  };
  for (const Case& c : cases) {
    Convert(12, static_cast<uint32_t>(c.state));
    EXPECT_EQ(Shown(12), c.shown) << "conversion state " << c.state;
  }
  for (int32_t state : {2, 3, 4, 5}) {
    Start(20 + state, "/tmp/s.pdf", true);
    Upload(20 + state, 10, 5, state);
    EXPECT_EQ(Shown(20 + state), Text("docUploadFail") + "|50%|stopped") << "upload state " << state;
  }
  // Not the log upload's failure text, which speaks of logs.
  EXPECT_EQ(Shown(22).find(Text("uploadFail")), std::string::npos) << Shown(22);
  EXPECT_EQ(Shown(22).rfind("Upload failed|", 0), 0u) << Shown(22);
  Start(30, "/tmp/f.pdf", true);
  Convert(30, 5);
  EXPECT_EQ(Shown(30), Text("convertFail") + "|50|stopped");
}

TEST_F(DocumentConversion, AFailedUploadRetriesItsOwnFileOnceIntoTheSameTab) {
  Enter({"Whiteboard"});
  Start(41, "/tmp/a.pdf", true);
  Start(51, "/tmp/b.pdf", true);
  ASSERT_EQ(Tabs().size(), 2u);
  // Interleaved: each conversion counts its own failures and retries its own file.
  converter.SetResult("Convert", 42);
  Upload(41, 0, 0, 0);
  converter.SetResult("Convert", 52);
  Upload(51, 0, 0, 0);
  const auto converts = Calls("RemoteFileConvert.Convert");
  ASSERT_EQ(converts.size(), 4u);
  EXPECT_NE(converts[2].find("/tmp/a.pdf"), std::string::npos) << converts[2];
  EXPECT_NE(converts[3].find("/tmp/b.pdf"), std::string::npos) << converts[3];
  auto a = Ctrl()->findWbItemById(42);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->int_UserData, 41u);
  EXPECT_EQ(Shown(42), Text("docUploadFail") + "|0|loading");
  // The new id reports to the first tab.
  Upload(42, 4, 1, 1);
  EXPECT_EQ(Shown(42), Text("uploading") + "|25%|loading");
  EXPECT_EQ(Tabs().size(), 2u);
  // A second failure stops the loading; a third changes only the label.
  Upload(42, 0, 0, 0);
  EXPECT_EQ(Shown(42), Text("docUploadFail") + "|25%|stopped");
  Upload(42, 0, 0, 0);
  EXPECT_EQ(Shown(42), Text("docUploadFail") + "|25%|stopped");
  EXPECT_EQ(Calls("RemoteFileConvert.Convert").size(), 4u);
  EXPECT_EQ(Ctrl()->grantedConversions(), 1u);  // b's, still retrying
}

TEST_F(DocumentConversion, ARefusedRightCancelsTheUploadAndLeavesNoRightsForAnother) {
  Enter({"Whiteboard"});
  Start(61, "/tmp/refused.pdf", false);
  EXPECT_TRUE(Tabs().empty());
  EXPECT_EQ(Calls("RemoteFileConvert.Cancel"), (std::vector<std::string>{"RemoteFileConvert.Cancel(61)"}));
  EXPECT_EQ(Ctrl()->grantedConversions(), 0u);
  trace.Clear();
  Save(61);
  EXPECT_TRUE(Calls("MultiWhiteBoard.Open").empty()) << "a refused upload never opens";
  EXPECT_TRUE(Logged("no share right granted"));
}

TEST_F(DocumentConversion, ASavedDocumentOpensWithItsOwnRightsOnceItsRoomFileIsListed) {
  Enter({"Whiteboard"});
  Start(71, "/tmp/first.pdf", true, 5);
  Start(81, "/tmp/second.pdf", true, 7);
  trace.Clear();
  Save(81);
  // The room file is not in the documents list yet: nothing is opened with an empty item.
  EXPECT_TRUE(Calls("MultiWhiteBoard.Open").empty());
  EXPECT_EQ(Ctrl()->waitingSaves(), 1u);
  auto file = std::make_shared<FileListItemObj>();
  file->guidFile->setString(kSavedText);
  file->strFileDisplayName->setString("second.pdf");
  file->wFileType = 2;
  NSNotificationCenter::defaultCenter().postNotification(kDocumentAddedNotification, file);
  Idle();
  const auto opens = Calls("MultiWhiteBoard.Open");
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_NE(opens[0].find(std::to_string(kLocal) + ",7"), std::string::npos) << opens[0];
  EXPECT_EQ(Ctrl()->waitingSaves(), 0u);
  EXPECT_EQ(Ctrl()->grantedConversions(), 1u);  // the first one's, its own
  // The board of the saved file adopts the waiting tab.
  Announce(900, kLocal, "second.pdf", "second.pdf", kSaved, 2);
  const auto tabs = Tabs();
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_NE(tabs[1].find("#900"), std::string::npos) << tabs[1];
}

// Both documents lists, the member panel's and the share window's picker, announce the
// same room file: the waiting save opens once.
TEST_F(DocumentConversion, AWaitingSaveOpensOnceWhenBothListsAnnounceItsFile) {
  Enter({"Whiteboard"});
  Start(81, "/tmp/second.pdf", true, 7);
  trace.Clear();
  Save(81);
  ASSERT_EQ(Ctrl()->waitingSaves(), 1u);
  auto file = std::make_shared<FileListItemObj>();
  file->guidFile->setString(kSavedText);
  file->strFileDisplayName->setString("second.pdf");
  file->wFileType = 2;
  for (int list = 0; list < 2; ++list)
    NSNotificationCenter::defaultCenter().postNotification(kDocumentAddedNotification, file);
  Idle();
  EXPECT_EQ(Calls("MultiWhiteBoard.Open").size(), 1u);
  EXPECT_EQ(Ctrl()->waitingSaves(), 0u);
}

// A path typed into the chooser that names no file: a sheet names the file, and neither
// an upload nor a board starts.
TEST_F(DocumentConversion, AChosenFileThatDoesNotExistIsRefusedWithASheet) {
  Enter({"Whiteboard"});
  auto frame = KQWndMainFrameCtrl::instance();
  for (const char* path : {"/nonexistent-corva/deck.pdf", "/nonexistent-corva/shot.png", "/tmp"}) {
    const size_t tabs = Tabs().size();
    trace.Clear();
    converter.SetResult("Convert", static_cast<HRESULT>(91));
    frame->sharePickedFile(path);
    Answer(true, 3);
    EXPECT_TRUE(Calls("RemoteFileConvert.Convert").empty()) << path;
    EXPECT_TRUE(Calls("MultiWhiteBoard.").empty()) << path;
    EXPECT_EQ(Tabs().size(), tabs) << path;
    ASSERT_TRUE(frame->wnd_SheetMsg && frame->wnd_SheetMsg->isVisible()) << path;
    const std::string told = frame->Lab_SheetMsg->stringValue();
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_NE(told.find(name), std::string::npos) << told;
    EXPECT_EQ(told.find("nonexistent-corva"), std::string::npos) << "the name, not the whole path: " << told;
    frame->wnd_SheetMsg->orderOut();
  }
}

TEST_F(DocumentConversion, ClosingAConvertingTabCancelsItsConversionAndDropsItsRights) {
  Enter({"Whiteboard"});
  Start(91, "/tmp/c.pdf", true);
  ASSERT_EQ(Tabs().size(), 1u);
  Ctrl()->cancelFileConvert(91);
  EXPECT_EQ(Calls("RemoteFileConvert.Cancel"), (std::vector<std::string>{"RemoteFileConvert.Cancel(91)"}));
  EXPECT_EQ(Ctrl()->grantedConversions(), 0u);
  trace.Clear();
  Save(91);
  EXPECT_TRUE(Calls("MultiWhiteBoard.Open").empty());
}

}  // namespace
}  // namespace boards

namespace boards {
namespace {

// A small document is saved and its board announced before the data area selects the
// waiting tab: the adopted tab still comes to the front, under the board's id.
TEST_F(DocumentConversion, ADocumentSavedBeforeItsTabIsSelectedStillComesToTheFront) {
  Enter({"Whiteboard"});
  Start(61, "/tmp/deck.pdf", true);
  Save(61);
  auto file = std::make_shared<FileListItemObj>();
  file->guidFile->setString(kSavedText);
  file->strFileDisplayName->setString("deck.pdf");
  file->wFileType = 2;
  NSNotificationCenter::defaultCenter().postNotification(kDocumentAddedNotification, file);
  Idle();
  Announce(900, kLocal, "deck.pdf", "deck.pdf", kSaved, 2);
  Activation();
  const auto tabs = Tabs();
  ASSERT_EQ(tabs.size(), 1u) << ::testing::PrintToString(tabs);
  EXPECT_NE(tabs[0].find("#900*"), std::string::npos) << tabs[0];
}

}  // namespace
}  // namespace boards
