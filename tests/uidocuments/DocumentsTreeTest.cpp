// The room's documents as the member sees them: the tree built from the container's
// room file list and patched by the file-list events, the menu's rights, rename in
// place, delete after a confirmation reaching the file-list fixture through the real
// "FileManager2", and each list opening its own selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSTextView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/main_loop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FileManagerLogin.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/UiFakes.h"
#include "tests/uidataarea/MeetingWindowTest.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/dataarea/InstallDataAreaServices.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/MainFrameClass.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/whiteboard/documents/KQDocumentsViewCtrl.h"
#include "ui/whiteboard/documents/KQFileModel.h"

namespace {

namespace fs = std::filesystem;
// Enter gives this id to the room's one participant, and the test that takes the right away looks
// the same id up in the user manager.
constexpr uint32_t kLocal = 4001;
constexpr uint16_t kListApp = 43;
constexpr uint16_t kTransferApp = 66;
// Guids in the comma form that NSStringToGuid reads; the last pair tells the entries apart. A
// request shows the same guid in braces: the one ending in 05 is
// {0000000a-0000-0000-0000-000000000005}.
constexpr const char* kZero = "00000000,0000,0000,00,00,00,00,00,00,00,00";
constexpr const char* kRoot = "0000000a,0000,0000,00,00,00,00,00,00,00,01";
constexpr const char* kFolderA = "0000000a,0000,0000,00,00,00,00,00,00,00,02";
constexpr const char* kFolderB = "0000000a,0000,0000,00,00,00,00,00,00,00,03";
constexpr const char* kDeck = "0000000a,0000,0000,00,00,00,00,00,00,00,04";
constexpr const char* kNotes = "0000000a,0000,0000,00,00,00,00,00,00,00,05";
constexpr const char* kInner = "0000000a,0000,0000,00,00,00,00,00,00,00,06";
constexpr const char* kStray = "0000000a,0000,0000,00,00,00,00,00,00,00,07";

// The key must be in the table, as the result is used without a check.
std::string Text(const std::string& key) { return KQCommonString::getCommonStringByKey(key)->utf8(); }

// Widens byte by byte, which is right for ASCII only; the names and extensions used here are
// ASCII.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Builds a room file as the container stores it, with binary guids and wide text, for the list
// that Enter loads. Item builds the same entry in the form the events carry.
WFILELISTITEM Entry(const char* guid, const char* parent, const std::string& name, uint16_t kind,
                    const std::string& extension = "") {
  WFILELISTITEM item;
  NSStringToGuid(NSString::from(guid).get(), item.guidFile);
  NSStringToGuid(NSString::from(parent).get(), item.guidParent);
  const std::wstring wide = Wide(name), ext = Wide(extension);
  // Copies at most one character less than the array holds. A longer name is cut, and the last
  // place keeps the value the struct gave it.
  wcsncpy(item.szFileDisplayName, wide.c_str(), WFILELISTITEM::kNameChars - 1);
  wcsncpy(item.szFileExName, ext.c_str(), WFILELISTITEM::kExtensionChars - 1);
  item.wFileType = kind;
  return item;
}

// The event form of an entry, with guids as text. It goes to addDocument and to the main window's
// file events and puts nothing into the container.
std::shared_ptr<FileListItemObj> Item(const char* guid, const char* parent, const std::string& name, uint16_t kind,
                                      const std::string& extension = "") {
  auto item = std::make_shared<FileListItemObj>();
  item->guidFile = NSMutableString::make(guid);
  item->guidParent = NSMutableString::make(parent);
  item->strFileDisplayName = NSMutableString::make(name);
  item->strFileExName = NSMutableString::make(extension);
  item->wFileType = kind;
  return item;
}

// Joins the meeting window's fixture with a real file manager's login. A test calls Enter to get
// its room and list, and LogIn before that if its requests are to go out. Some tests run TearDown
// and SetUp themselves between two rooms, so both have to work more than once in one test.
class DocumentsTree : public testsupport::MeetingWindowTest, protected testsupport::FileManagerLogin {
 protected:
  static void TearDownTestSuite() { testsupport::ReleaseFramework(); }

  void SetUp() override {
    MeetingWindowTest::SetUp();
    InstallDataAreaServices();
  }

  // Takes down the list and the windows first, then the files they show, then the room and the
  // file manager below them. It may run twice without an Enter between, as after the last round of
  // the menu test, so each step has to bear being repeated.
  void TearDown() override {
    RolePermissionManager::shared().clearOperateRights();
    if (window) window->close();
    ctrl.reset();
    CloseWindow();
    // The container belongs to the process, so a file left in it would turn up in the next test's
    // tree. The exchange empties the list as it is read, and a second run deletes nothing twice.
    for (const GUID& guid : std::exchange(added, {})) ConfDataContainerAdaptor::getInstance()->container()->DelRoomFile(guid);
    room.reset();
    TearDownFileManager();
    MeetingWindowTest::TearDown();
  }

  // The meeting window over a room where the local member has this right and data
  // state, the room files in the container, and a list of its own in a window.
  void Enter(std::vector<WFILELISTITEM> roomFiles, uint8_t right = 1, uint8_t dataState = 0) {
    room = std::make_unique<testsupport::ScriptedMeetingRoom>(
        std::vector<testsupport::ScriptedParticipant>{{kLocal, "alice", "attendee", right, dataState, 1, {}}},
        testsupport::ScriptedRoles{{"attendee", {"Whiteboard"}}});
    // The shared adaptor reads the process's own container.
    for (const auto& file : roomFiles) {
      // Added before the windows are built and the tree is loaded, so the files count as already
      // in the room and not as arriving by an event.
      ConfDataContainerAdaptor::getInstance()->container()->AddRoomFile(file);
      added.push_back(file.guidFile);
    }
    frames.instanceAndInitAction();
    frames.showKQWindow();
    frames.startMeetingRoom();
    Idle();
    // Looks at files once, which is why LogIn has to come before Enter. Without a login the list
    // gets no adaptor and can still be shown and patched.
    ctrl = KQDocumentsViewCtrl::make(files ? std::make_unique<FileManagerAdaptor>(files) : nullptr);
    window = NSWindow::make(NSMakeRect(0, 0, 240, 400));
    window->setContentView(ctrl->view());
    ctrl->reloadFileList();
  }

  // The real file manager logged in to the fixture.
  void LogIn() { FileManagerLogin::LogIn(kTransferApp, kListApp, dir.path()); }

  static void Idle() { platform::ProcessMainLoop().RunUntilIdle(); }

  std::vector<std::string> Lines() { return ctrl->treeLines(); }
  // Writes a row the way treeLines does: level, kind, guid and name with a space between, so a
  // file below the root starts "1 2 ".
  static std::string Line(int level, int kind, const std::string& guid, const std::string& name) {
    return std::to_string(level) + " " + std::to_string(kind) + " " + guid + " " + name;
  }
  // Searches the rows on show, not the whole model. A file in a closed folder gives -1, as kDeck
  // does until kFolderA is expanded.
  long RowOf(const std::string& guid) {
    auto outline = ctrl->fileListTableView();
    for (long row = 0; row < outline->numberOfRows(); ++row) {
      auto node = std::dynamic_pointer_cast<FileItemsModel>(outline->itemAtRow(row));
      if (node && node->guid() == guid) return row;
    }
    return -1;
  }
  // The row must be on show, so expand the folder first.
  std::shared_ptr<KQFileListItem> CellOf(const std::string& guid) {
    return std::dynamic_pointer_cast<KQFileListItem>(ctrl->fileListTableView()->viewAtColumn(0, RowOf(guid), true));
  }
  void Expand(const std::string& guid) {
    auto outline = ctrl->fileListTableView();
    outline->expandItem(outline->itemAtRow(RowOf(guid)));
  }

  // Four entries but three rows at first, because the deck lies in the closed Slides folder. The
  // root's own name, "root", is not shown; the row carries the "wbDoc" text.
  static std::vector<WFILELISTITEM> StandardRoom() {
    return {Entry(kRoot, kZero, "root", 4), Entry(kFolderA, kRoot, "Slides", 0), Entry(kDeck, kFolderA, "deck.pdf", 2, "PDF"),
            Entry(kNotes, kRoot, "notes.txt", 2, "txt")};
  }

  testsupport::TempDir dir;
  testsupport::FakeMeetingServices services;
  std::vector<std::string> log;
  testsupport::FakeHomeWindow homeWindow{&log};
  MainFrameClass frames;
  std::unique_ptr<testsupport::ScriptedMeetingRoom> room;
  std::shared_ptr<KQDocumentsViewCtrl> ctrl;
  std::shared_ptr<NSWindow> window;
  // What Enter put into the shared container and TearDown has to take out again.
  std::vector<GUID> added;
};

TEST_F(DocumentsTree, TheTreeFollowsTheRoomListAndItsEvents) {
  Enter(StandardRoom());
  const std::string root = Line(0, 4, kRoot, Text("wbDoc"));
  // Built: the kind-4 root named "wbDoc", its first level shown.
  EXPECT_EQ(Lines(), (std::vector<std::string>{root, Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "notes.txt")}));
  // The steps build on one another: each acts on the tree the last one left, and shown is the
  // whole tree afterwards. The flag given to addDocument is true for a folder and false for a
  // file.
  struct Step {
    const char* what;
    std::function<void(KQDocumentsViewCtrl&)> act;
    std::vector<std::string> shown;
  };
  const std::vector<Step> steps = {
      {"a folder goes first among its siblings",
       [](auto& c) { c.addDocument(Item(kFolderB, kRoot, "Archive", 0), true); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "notes.txt")}},
      {"a file goes last",
       [](auto& c) { c.addDocument(Item(kStray, kRoot, "z.png", 2, "png"), false); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "notes.txt"),
        Line(1, 2, kStray, "z.png")}},
      {"a duplicate add is ignored",
       [](auto& c) { c.addDocument(Item(kNotes, kRoot, "again.txt", 2, "txt"), false); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "notes.txt"),
        Line(1, 2, kStray, "z.png")}},
      {"an add whose folder is unknown is dropped",
       [](auto& c) { c.addDocument(Item(kInner, "0000000a,0000,0000,00,00,00,00,00,00,00,99", "lost.txt", 2), false); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "notes.txt"),
        Line(1, 2, kStray, "z.png")}},
      {"a rename reply renames",
       [](auto& c) { c.renameRep(kNotes, "minutes.txt"); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kNotes, "minutes.txt"),
        Line(1, 2, kStray, "z.png")}},
  };
  // A step that should change nothing expects the same lines as the one before it, so a wrong
  // insertion anywhere in the visible tree is noticed.
  for (const Step& step : steps) {
    step.act(*ctrl);
    EXPECT_EQ(Lines(), step.shown) << step.what;
  }
  EXPECT_FALSE(ctrl->findListItemWithGuid(kInner)) << "the dropped add";
}

TEST_F(DocumentsTree, ADeletedFolderTakesItsDescendants) {
  Enter(StandardRoom());
  // Makes the chain Slides, Inner, deep.pdf beside deck.pdf, so the delete has to go down more
  // than one level.
  ctrl->addDocument(Item(kInner, kFolderA, "Inner", 0), true);
  ctrl->addDocument(Item(kStray, kInner, "deep.pdf", 2, "pdf"), false);
  ASSERT_TRUE(ctrl->findListItemWithGuid(kDeck));
  ASSERT_TRUE(ctrl->findListItemWithGuid(kStray));
  ctrl->deleteDocument(kFolderA, true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{Line(0, 4, kRoot, Text("wbDoc")), Line(1, 2, kNotes, "notes.txt")}));
  // These entries were in closed folders and had no row of their own, so the lines above cannot
  // show that they are gone. The model is asked instead.
  for (const char* gone : {kFolderA, kDeck, kInner, kStray}) EXPECT_FALSE(ctrl->findListItemWithGuid(gone)) << gone;
  EXPECT_TRUE(ctrl->findListItemWithGuid(kNotes));
}

// The file list comes from the server: one whose documents folder lies inside its own
// child makes a loop of folders. Deleting a folder of the loop ends, and the root stays.
TEST_F(DocumentsTree, DeletingAFolderOfALoopedListEndsAndKeepsTheRoot) {
  // The root names Slides as its parent and Slides names the root. A walk down from Slides
  // therefore meets the root and then Slides again, and would not end without a stop.
  Enter({Entry(kRoot, kFolderA, "root", 4), Entry(kFolderA, kRoot, "Slides", 0), Entry(kDeck, kFolderA, "deck.pdf", 2, "pdf"),
         Entry(kNotes, kRoot, "notes.txt", 2, "txt")});
  ctrl->deleteDocument(kFolderA, true);
  for (const char* gone : {kFolderA, kDeck}) EXPECT_FALSE(ctrl->findListItemWithGuid(gone)) << gone;
  EXPECT_TRUE(ctrl->findListItemWithGuid(kRoot));
  EXPECT_TRUE(ctrl->findListItemWithGuid(kNotes));
  EXPECT_EQ(Lines(), (std::vector<std::string>{Line(0, 4, kRoot, Text("wbDoc")), Line(1, 2, kNotes, "notes.txt")}));
}

TEST_F(DocumentsTree, WithoutTheDocumentsFolderTheRootIsUnnamedAndAnEmptyListClearsTheDisplay) {
  // Neither entry is of kind 4, so no root is found. The tree then shows one row with dashes for
  // kind and guid, even though the list has two files.
  Enter({Entry(kFolderA, kZero, "Slides", 0), Entry(kDeck, kFolderA, "deck.pdf", 2, "pdf")});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 - - "}));
  EXPECT_EQ(ctrl->fileListTableView()->viewAtColumn(0, 0, true), nullptr) << "an unnamed root has no cell";
  // Starts over by hand, so the second room begins without the first one's files.
  TearDown();
  SetUp();
  Enter({});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 - - "}));
  EXPECT_TRUE(ctrl->fileListModel().empty());
}

TEST_F(DocumentsTree, TheDocumentsFolderArrivingLaterBecomesTheRootWithWhatWaitsForIt) {
  // The file's parent is not in the list yet. The file is kept though no row shows it.
  Enter({Entry(kNotes, kRoot, "notes.txt", 2, "txt")});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"0 - - "}));
  // The kind-4 folder takes the empty root's place, and the waiting file appears below it without
  // being sent again.
  ctrl->addDocument(Item(kRoot, kZero, "root", 4), true);
  EXPECT_EQ(Lines(), (std::vector<std::string>{Line(0, 4, kRoot, Text("wbDoc")), Line(1, 2, kNotes, "notes.txt")}));
  ctrl->addDocument(Item(kDeck, kRoot, "deck.pdf", 2, "pdf"), false);
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(DocumentsTree, IconsAndTypesIgnoreCase) {
  // The support value is 2 for the documents, 1 for the pictures and 0 for the rest, a missing
  // extension included.
  struct Case {
    const char* extension;
    int support;
    const char* icon;
  };
  for (const Case& c : {Case{"PDF", 2, "pdf"}, Case{"pdf", 2, "pdf"}, Case{"DocX", 2, "word"}, Case{"PPT", 2, "ppt"},
                        Case{"xlsx", 2, "excel"}, Case{"JPG", 1, "picture"}, Case{"gif", 1, "picture"},
                        Case{"exe", 0, "unknown"}, Case{"", 0, "unknown"}}) {
    EXPECT_EQ(KQFileModel::isSupportFileType(c.extension), c.support) << c.extension;
    EXPECT_EQ(KQFileModel::imageStringFromFile(c.extension), c.icon) << c.extension;
    auto item = Item(kDeck, kRoot, "x", 2, c.extension);
    // The image name is a fixed prefix and the icon's name, so "DocX" gives "doc_icon_word".
    EXPECT_EQ(KQDocumentsViewCtrl::fileImageNameForItemObj(item.get()), std::string("doc_icon_") + c.icon);
  }
  // Kind 0 is enough for the folder icon; the entry has no extension.
  EXPECT_EQ(KQDocumentsViewCtrl::fileImageNameForItemObj(Item(kFolderA, kRoot, "f", 0).get()), "doc_icon_folder");
  EXPECT_EQ(KQFileModel::allowedFileTypes().size(), 14u);
  EXPECT_EQ(KQFileModel::allowedImgTypes().front(), "jpg");
}

TEST_F(DocumentsTree, TheMenuOpensForThePresenterOrTheChairOnly) {
  struct Case {
    uint8_t right, dataState;
    bool opens;
  };
  // Data state 2 or right 3 is enough alone. The pair 7 and 0 shows that the right is compared for
  // equality: a larger number opens nothing.
  for (const Case& c : {Case{1, 2, true}, Case{3, 0, true}, Case{1, 0, false}, Case{2, 0, false}, Case{0, 0, false},
                        Case{7, 0, false}}) {
    EXPECT_EQ(KQDocumentsViewCtrl::mayEditDocuments(c.dataState, c.right), c.opens)
        << "right " << int(c.right) << " data " << int(c.dataState);
  }
  // The right is fixed when the room is made, so each of these cases needs a room and a window of
  // its own.
  for (const Case& c : {Case{3, 0, true}, Case{0, 0, false}}) {
    Enter(StandardRoom(), c.right, c.dataState);
    auto outline = ctrl->fileListTableView();
    // The root is tried first, while nothing is selected yet, so a refused click has to leave the
    // selection null even for the chair.
    ctrl->menuWhenRClickedInRow(*outline, 0, {});
    EXPECT_FALSE(ctrl->selectItem()) << "the root row never";
    ctrl->menuWhenRClickedInRow(*outline, RowOf(kNotes), {});
    EXPECT_EQ(ctrl->selectItem() != nullptr, c.opens) << "right " << int(c.right);
    EXPECT_EQ(ctrl->menuCtr()->isWindowLoaded() && ctrl->menuCtr()->window()->isVisible(), c.opens);
    ctrl->closeDocumentsMenu();
    TearDown();
    SetUp();
  }
}

TEST_F(DocumentsTree, DeleteAsksFirstAndOkReachesTheFileList) {
  LogIn();
  Enter(StandardRoom(), 3);
  auto outline = ctrl->fileListTableView();
  // Requests already received, if any, are counted first, so that before and before + 1 name the
  // two deletes sent below.
  const auto before = list->Requests().size();
  ctrl->menuWhenRClickedInRow(*outline, RowOf(kNotes), {});
  ctrl->localDeleteDocment();
  ASSERT_TRUE(ctrl->deleteAlert());
  EXPECT_EQ(ctrl->deleteAlert()->messageText(), Text("DeleteDocConfirm"));
  // The first button is OK, so the next code is Cancel.
  ctrl->deleteAlert()->endSheet(NSAlert::kAlertFirstButtonReturn + 1);
  // Pending work runs before the count is read; a delete merely waiting in the loop would
  // otherwise be overlooked.
  Idle();
  EXPECT_EQ(list->Requests().size(), before) << "Cancel sends nothing";
  for (const char* guid : {kNotes, kFolderA}) {
    ctrl->menuWhenRClickedInRow(*outline, RowOf(guid), {});
    ctrl->localDeleteDocment();
    ASSERT_TRUE(ctrl->deleteAlert());
    ctrl->deleteAlert()->endSheet(NSAlert::kAlertFirstButtonReturn);
  }
  // The requests arrive at the fixture some time after OK, so the test waits for both of them.
  ASSERT_TRUE(list->WaitFor([&] { return list->Requests().size() >= before + 2; }, 30000));
  const auto requests = list->Requests();
  // The file's delete was confirmed first and so comes first; its text must name the guid ending
  // in 05.
  EXPECT_NE(requests[before].text.find("{0000000a-0000-0000-0000-000000000005}"), std::string::npos) << requests[before].text;
  EXPECT_NE(requests[before + 1].id, requests[before].id) << "a file and a folder delete";
}

// The chair's right taken while the confirmation or the edit is up: OK and the new name
// reach nothing.
TEST_F(DocumentsTree, ARightLostWhileAskingSendsNoDeleteOrRename) {
  LogIn();
  Enter(StandardRoom(), 3);
  auto outline = ctrl->fileListTableView();
  const auto before = list->Requests().size();
  ctrl->menuWhenRClickedInRow(*outline, RowOf(kNotes), {});
  ctrl->localDeleteDocment();
  ASSERT_TRUE(ctrl->deleteAlert());
  // The right is lowered in the room's own user record while the alert is up. With data state 0 a
  // right of 1 may not edit, so the check made when the menu opened is not enough and OK has to
  // ask again.
  room->container().m_userMgr.GetUser(kLocal)->bUserRight = 1;
  ctrl->deleteAlert()->endSheet(NSAlert::kAlertFirstButtonReturn);
  // The same row renamed, the name ending its edit.
  ctrl->localRenameDoc();
  // The selection is still the row the menu was opened on, as the refused delete did not clear it.
  auto renamed = ctrl->selectItem();
  ASSERT_TRUE(renamed && renamed->textRename);
  // Calls the handler that the end of an edit would call, with the new name.
  renamed->textRename("taken.txt");
  // A later request that goes out marks the end of what the fixture may receive.
  room->container().m_userMgr.GetUser(kLocal)->bUserRight = 3;
  ctrl->menuWhenRClickedInRow(*outline, RowOf(kFolderA), {});
  ctrl->localDeleteDocment();
  ASSERT_TRUE(ctrl->deleteAlert());
  ctrl->deleteAlert()->endSheet(NSAlert::kAlertFirstButtonReturn);
  ASSERT_TRUE(list->WaitFor([&] { return list->Requests().size() >= before + 1; }, 30000));
  Idle();
  const auto requests = list->Requests();
  // Exactly one request: a delete or rename that slipped through would have gone out ahead of the
  // folder's and raised the count.
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_NE(requests[before].text.find("{0000000a-0000-0000-0000-000000000002}"), std::string::npos)
      << "only the folder's delete, sent with the right back: " << requests[before].text;
}

TEST_F(DocumentsTree, RenameCutsByComposedCharactersAndEndsOnAClickOutside) {
  Enter(StandardRoom(), 3);
  auto outline = ctrl->fileListTableView();
  ctrl->menuWhenRClickedInRow(*outline, RowOf(kNotes), {});
  auto cell = ctrl->selectItem();
  ASSERT_TRUE(cell);
  ctrl->localRenameDoc();
  // An editor exists only while the field is being edited, so this also shows that the rename has
  // begun.
  auto editor = cell->textField->currentEditor();
  ASSERT_TRUE(editor);
  // The limit is 30 characters as a reader counts them. The emoji is two code points but one
  // character: after 29 letters it still fits, after 30 it is dropped whole and never split.
  struct Case {
    std::string typed, kept;
  };
  const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone: one character
  const std::string a29(29, 'a'), a30(30, 'a');
  for (const Case& c : {Case{a30 + "b", a30}, Case{a29 + emoji, a29 + emoji}, Case{a29 + emoji + "c", a29 + emoji},
                        Case{a30 + emoji, a30}}) {
    // The field is emptied before each case, so the limit applies to the typed text alone.
    editor->setString("");
    editor->insertText(c.typed);
    EXPECT_EQ(cell->textField->stringValue(), c.kept) << c.typed;
  }
  EXPECT_TRUE(cell->isMonitoring());
  // A press outside the field (below the rows) ends the edit and the monitor; an empty
  // name restores the old one.
  editor->setString("");
  // Typing and then emptying makes the edit end with an empty name instead of an untouched one.
  editor->insertText("x");
  editor->setString("");
  // Sent through the application because the cell's monitor watches events there; a direct call to
  // a view would pass it by. With y growing upwards, 10 is near the window's lower edge.
  NSApplication::shared()->sendEvent(
      *NSEvent::mouseEvent(NSEventType::kLeftMouseDown, NSPoint{230, 10}, 0, 1, window));
  Idle();
  EXPECT_FALSE(cell->isMonitoring());
  EXPECT_FALSE(cell->textField->isEditable());
  EXPECT_EQ(cell->textField->stringValue(), "notes.txt");
  EXPECT_TRUE(cell->textRename) << "an empty name sends nothing and keeps the rename";
}

TEST_F(DocumentsTree, EachListOpensItsOwnSelection) {
  Enter(StandardRoom(), 3);
  // A second list over the same container, with its own window and selection.
  auto other = KQDocumentsViewCtrl::make();
  auto otherWindow = NSWindow::make(NSMakeRect(0, 0, 240, 400));
  otherWindow->setContentView(other->view());
  other->reloadFileList();
  // Opening a file asks for a right first, so the number of pending requests in the shared manager
  // tells how many opens got that far. TearDown clears them.
  const auto requests = [] { return RolePermissionManager::shared().operateRights().size(); };
  // Nothing selected: nothing asked, nothing opened.
  ctrl->openDocument();
  other->openDocument();
  EXPECT_EQ(requests(), 0u);
  // This list's file, then the other list's root folder, selected last.
  ctrl->fileListTableView()->selectRow(RowOf(kNotes));
  // Brought on screen first, so that finding it hidden at the end shows that openDocument closed
  // it.
  otherWindow->makeKeyAndOrderFront();
  other->fileListTableView()->selectRow(0);
  // The other list was selected last. If the two shared one selection, this call would act on the
  // root folder and the count would stay at 0.
  ctrl->openDocument();
  EXPECT_EQ(requests(), 1u) << "this list opens its own file";
  other->openDocument();
  EXPECT_EQ(requests(), 1u) << "the other list's root folder opens no board";
  EXPECT_FALSE(otherWindow->isVisible()) << "a picker closes its window";
  otherWindow->close();
}

}  // namespace

namespace {

// The tree shows its levels on screen: each row's name starts one indent further per
// level, right of the folder's disclosure triangle.
TEST_F(DocumentsTree, RowsAreIndentedByTheirLevel) {
  Enter(StandardRoom());
  // The deck has no row until its folder is open, and it is the entry at level 2.
  Expand(kFolderA);
  auto outline = ctrl->fileListTableView();
  const double step = outline->indentationPerLevel();
  // With a step of 0 all levels would expect the same position and the test would show nothing.
  ASSERT_GT(step, 0);
  struct Case {
    const char* guid;
    int level;
  };
  // As built, then in the wider window the share window gives the list.
  for (double width : {0.0, 700.0}) {
    if (width > 0) window->setFrame(NSMakeRect(0, 0, width, 400));
    // The list has to have taken the new width already, or the second round would measure the
    // first layout again.
    ASSERT_EQ(outline->frame().size.width, width > 0 ? width : 240);
    for (const Case& c : {Case{kRoot, 0}, Case{kFolderA, 1}, Case{kDeck, 2}, Case{kNotes, 1}}) {
      auto cell = CellOf(c.guid);
      ASSERT_TRUE(cell) << c.guid;
      // The picture's frame is relative to its cell, so it is converted to the outline, where rows
      // of different levels can be compared.
      const NSRect icon = cell->imageView->convertRectToView(cell->imageView->bounds(), outline.get());
      // Level 0 gives the triangle's width + 10, and the deck at level 2 gives two steps more. The
      // window's width is not in the sum, so both rounds expect the same positions.
      EXPECT_EQ(icon.origin.x, c.level * step + NSOutlineView::kDisclosureWidth + 10) << c.guid << " at " << width;
    }
  }
}

}  // namespace

namespace {

// The member panel's own switch reaches the tree: its right item, inside the panel,
// shows the room's documents with their rows in place of the member lists.
TEST_F(DocumentsTree, TheMemberPanelsDocumentsItemShowsTheRoomsTree) {
  Enter(StandardRoom());
  // This is the panel's own list, not the one Enter put into a window, and the test does not
  // reload it: the meeting window has to have filled it.
  auto panel = std::dynamic_pointer_cast<KQViewMeetingUserCtrl>(KQWndMainFrameCtrl::instance()->viewCtrl_MeetingUser);
  ASSERT_TRUE(panel);
  auto documents = std::dynamic_pointer_cast<KQDocumentsViewCtrl>(panel->documentsVC());
  ASSERT_TRUE(documents) << "the panel's list is the room's documents tree";
  const auto& items = panel->docOrUserSwitch->items();
  ASSERT_EQ(items.size(), 2u) << "users and documents";
  // The panel keeps its item weakly; it has to be alive and the same object as the second one in
  // the switch.
  auto item = panel->docSwitchItem.lock();
  ASSERT_TRUE(item && item == items[1]);
  EXPECT_EQ(item->text(), Text("meetingUserView_document"));
  const NSRect bounds = panel->docOrUserSwitch->bounds();
  for (const auto& each : items) {
    // An item without width would pass the check for fitting, so it needs some width first.
    EXPECT_GT(each->frame().size.width, 0);
    EXPECT_LE(each->frame().origin.x + each->frame().size.width, bounds.size.width) << "both items fit the panel";
  }
  // Index 1 is the documents item. If it were active already, the click would prove nothing.
  ASSERT_NE(panel->docOrUserSwitch->ActiveIndex(), 1);
  auto click = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, {}, 0, 1, nullptr);
  item->mouseDown(*click);
  Idle();
  EXPECT_FALSE(documents->view()->isHidden());
  EXPECT_TRUE(panel->usersListView->isHidden());
  // Four files in the room give three rows, as the deck's folder is closed.
  EXPECT_EQ(documents->fileListTableView()->numberOfRows(), 3);
  EXPECT_EQ(documents->treeLines(), (std::vector<std::string>{Line(0, 4, kRoot, Text("wbDoc")), Line(1, 0, kFolderA, "Slides"),
                                                              Line(1, 2, kNotes, "notes.txt")}));
}

}  // namespace

namespace {

// The share window's open picker follows the room's file-list events as the member
// panel's list does, without being shown again.
TEST_F(DocumentsTree, TheSharePickerFollowsTheRoomsFileEvents) {
  Enter(StandardRoom());
  auto frame = KQWndMainFrameCtrl::instance();
  auto share = frame->wndCtrl_Share;
  ASSERT_TRUE(share);
  share->showKQWindow();
  Idle();
  auto picker = std::dynamic_pointer_cast<KQDocumentsViewCtrl>(share->documentsVC());
  auto panel = std::dynamic_pointer_cast<KQDocumentsViewCtrl>(frame->viewCtrl_MeetingUser->documentsVC());
  // Two different controllers are needed; with a shared one the comparisons below would check the
  // same tree twice.
  ASSERT_TRUE(picker && panel && picker != panel);
  // The picker is loaded once here, and from then on the events alone have to keep it up to date.
  picker->reloadFileList();
  const std::string root = Line(0, 4, kRoot, Text("wbDoc"));
  ASSERT_EQ(picker->treeLines(), panel->treeLines());
  // The steps build on one another, as in the test of the events on a single tree, but they enter
  // through the main window, which has to pass each event on to both lists.
  struct Step {
    const char* what;
    std::function<void()> event;
    std::vector<std::string> shown;
  };
  const auto text = [](const char* s) { return NSMutableString::make(s); };
  const std::vector<Step> steps = {
      {"a deleted file leaves", [&] { frame->OnDelFile(text(kNotes)); }, {root, Line(1, 0, kFolderA, "Slides")}},
      {"an added file joins", [&] { frame->OnAddFile(Item(kStray, kRoot, "z.png", 2, "png")); },
       {root, Line(1, 0, kFolderA, "Slides"), Line(1, 2, kStray, "z.png")}},
      {"a rename renames", [&] { frame->OnRenameRep(text(kStray), text("y.png"), 0); },
       {root, Line(1, 0, kFolderA, "Slides"), Line(1, 2, kStray, "y.png")}},
      {"an added folder goes first", [&] { frame->OnAddDir(Item(kFolderB, kRoot, "Archive", 0)); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 0, kFolderA, "Slides"), Line(1, 2, kStray, "y.png")}},
      {"a deleted folder leaves", [&] { frame->OnDelDir(text(kFolderA)); },
       {root, Line(1, 0, kFolderB, "Archive"), Line(1, 2, kStray, "y.png")}},
  };
  for (const auto& step : steps) {
    step.event();
    // The loop is drained first, so an update that was queued instead of made at once is counted
    // as well.
    Idle();
    EXPECT_EQ(picker->treeLines(), step.shown) << step.what;
    EXPECT_EQ(panel->treeLines(), step.shown) << step.what;
  }
  // The share window was opened by this test and not by Enter, so the test closes it.
  share->close();
}

}  // namespace
