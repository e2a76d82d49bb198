// The "MultiWhiteBoard" component over its core: the module's table, the operations'
// argument checks, opens, the access modes (mode 0 included), the dispatcher thread
// every notify comes on, and two components sharing a board through the document
// server fixture.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/WFileListItem.h"
#include "gantrel/framework/componentfactory.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/MultiWBContainer.h"
#include "multiwhiteboard/MultiWhiteBoardImp.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBModule.h"
#include "tests/multiwhiteboard/WBRoomFileRecorder.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/ProcessThreads.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WBNotifyRecorder.h"

namespace multiwhiteboard_test {

namespace fs = std::filesystem;
using namespace multiwhiteboard;
using testsupport::WBNotifyRecorder;

constexpr uint16_t kDocApp = 0x5A32;
constexpr GUID kService = {0x0A0B0C0D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// A component made through the module's table, released at the end.
class Board {
 public:
  Board() {
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    EXPECT_EQ(MultiWhiteBoardFillModuleTable(&table), S_OK);
    void* out = nullptr;
    EXPECT_EQ(table.CreateInstance(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr, testsupport::Framework(),
                                   &out),
              S_OK);
    board = static_cast<IWMultiWhiteBoard*>(out);
  }
  ~Board() {
    if (board != nullptr) {
      board->Destroy();
      board->Release();
    }
  }
  MultiWBContainer* Core() { return static_cast<IMultiWhiteBoardImp*>(board)->Core(); }
  IWMultiWhiteBoard* operator->() { return board; }
  IWMultiWhiteBoard* board = nullptr;
};

class MultiWhiteBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wbcompXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    wideRoot = std::wstring(root.begin(), root.end());
  }
  void TearDown() override { fs::remove_all(root); }
  // Local whiteboard of user 7.
  void CreateLocal(Board& b, WBNotifyRecorder& notify) {
    ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &room), S_OK);
    ASSERT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, "unused", wideRoot.c_str(), &notify), S_OK);
  }
  // Opens a blank board and waits until the whiteboard's thread showed it.
  uint32_t OpenBlank(Board& b, WBNotifyRecorder& notify, uint32_t owner, const std::string& name) {
    const uint32_t id = b->Open(owner, 0, name.c_str(), nullptr, 0);
    EXPECT_GT(id, 1u);
    EXPECT_EQ(notify.WaitFor("OnWBReady " + std::to_string(id)), "OnWBReady " + std::to_string(id));
    return id;
  }

  // Waits until the whiteboard's thread handled everything posted before: an operation it
  // does not know only frees what it carries.
  static bool Barrier(Board& b) {
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    b.Core()->Post(0xBA, 0, reinterpret_cast<uintptr_t>(&reached),
                   [](uint64_t v) { reinterpret_cast<std::promise<void>*>(static_cast<uintptr_t>(v))->set_value(); });
    return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  std::string root;
  std::wstring wideRoot;
  wbtest::WBRoomFileRecorder room;
};

TEST(WBModule, TableFillAndTheClassTable) {
  EXPECT_EQ(MultiWhiteBoardFillModuleTable(nullptr), E_POINTER);
  ModuleFunctionTable wrong{};
  wrong.size = kComponentModuleTableSize + 1;
  EXPECT_EQ(MultiWhiteBoardFillModuleTable(&wrong), E_FAIL);
  ModuleFunctionTable table{};
  table.size = kComponentModuleTableSize;
  ASSERT_EQ(MultiWhiteBoardFillModuleTable(&table), S_OK);
  const ComponentClassEntry* classes = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&classes, &count), S_OK);
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(classes[0].name, "MultiWhiteBoard");
  // No framework: nothing is made.
  void* out = nullptr;
  EXPECT_NE(table.CreateInstance(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr, nullptr, &out), S_OK);
  EXPECT_EQ(out, nullptr);
}

TEST_F(MultiWhiteBoardTest, BeforeInitializeAndCreateEveryOperationFails) {
  Board b;
  EXPECT_EQ(b->GetCount(), 1u);
  EXPECT_EQ(b->GetFileFilter(2), nullptr);
  EXPECT_EQ(b->SetAccessMode(3), 1);
  EXPECT_EQ(b->Clear(), 1);
  EXPECT_EQ(b->Close(5), 1);
  EXPECT_EQ(b->Open(7, 0, "/x.png", nullptr, 0), 1u);
  EXPECT_EQ(b->AddObject(5, 1, CreateWBGraphicsObj(WB_OBJ_PENCIL)), 1);  // freed, not leaked

  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &room), S_OK);
  WBNotifyRecorder notify;
  // Create needs a local user id, a folder, a notify and an address link.
  EXPECT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 0, 0, kDocApp, "x", wideRoot.c_str(), &notify), 1);
  EXPECT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, "x", L"", &notify), 1);
  EXPECT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, "x", wideRoot.c_str(), nullptr), 1);
  EXPECT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, nullptr, wideRoot.c_str(), &notify), 1);
  // A folder too long for its field is refused.
  const std::wstring longFolder(5000, L'a');
  EXPECT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, "x", longFolder.c_str(), &notify), 1);
  EXPECT_EQ(b->SetWBFolder(longFolder.c_str()), 1);
  // Without Create nothing opens.
  EXPECT_EQ(b->Open(7, 0, "/x.png", nullptr, 0), 0u);
  EXPECT_EQ(b->GetCount(), 0u);
}

TEST_F(MultiWhiteBoardTest, TheFilterTextStaysValidAsLongAsTheComponent) {
  Board b;
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &room), S_OK);
  const char* pictures = b->GetFileFilter(2);
  ASSERT_NE(pictures, nullptr);
  EXPECT_STREQ(pictures, "bmp;cur;emf;gif;ico;jpeg;jpg;png;wmf;");
  const char* none = b->GetFileFilter(1);
  ASSERT_NE(none, nullptr);
  EXPECT_STREQ(none, "");
  EXPECT_STREQ(pictures, "bmp;cur;emf;gif;ico;jpeg;jpg;png;wmf;");
  for (uint32_t flags = 8; flags-- > 0;) b->GetFileFilter(flags);
  // Texts handed out earlier are still there after other calls (the last one asked had
  // no pictures).
  EXPECT_STREQ(pictures, "bmp;cur;emf;gif;ico;jpeg;jpg;png;wmf;");
  EXPECT_STREQ(none, "");
  EXPECT_EQ(b->GetFileFilter(2), pictures);
}

TEST_F(MultiWhiteBoardTest, FilterTextsAskedFromSeveralThreadsAtOnceAreEachWhole) {
  Board b;
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &room), S_OK);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const uint32_t flags = uint32_t(round + t) % 8;
        const char* text = b->GetFileFilter(flags);
        if (text == nullptr || (flags & 2) != 0) {
          if (text == nullptr || std::string(text).find("png;") == std::string::npos) ++wrong;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MultiWhiteBoardTest, OpensAndObjectsOnTheLocalWhiteboard) {
  Board b;
  WBNotifyRecorder notify;
  CreateLocal(b, notify);
  EXPECT_EQ(b->Open(7, 0, "", nullptr, 0), 1u);  // empty path
  // A picture path without its size and length opens a blank board named by the path.
  const std::string path = root + "/pic.png";
  const uint32_t blank = b->Open(7, 0, path.c_str(), nullptr, 0);
  ASSERT_GT(blank, 1u);
  EXPECT_EQ(notify.WaitFor("OnInitWB " + std::to_string(blank)), "OnInitWB " + std::to_string(blank) + " " + path);
  EXPECT_EQ(b->GetCount(), 1u);

  // Page -1 is refused before anything is posted; a null object too.
  EXPECT_EQ(b->AddObject(blank, -1, CreateWBGraphicsObj(WB_OBJ_PENCIL)), 1);
  EXPECT_EQ(b->AddObject(blank, 1, nullptr), 1);
  EXPECT_EQ(b->ModifyObject(blank, -1, CreateWBGraphicsObj(WB_OBJ_PENCIL)), 1);
  EXPECT_EQ(b->DelObject(blank, 1, 0), 1);
  EXPECT_EQ(b->DelObject(blank, -1, 5), 1);
  // Page 0 is posted; the board has no page 0 and drops it.
  EXPECT_EQ(b->AddObject(blank, 0, CreateWBGraphicsObj(WB_OBJ_PENCIL)), S_OK);

  // Clear, then an add on an old board: the board is gone, the object with it.
  EXPECT_EQ(b->Clear(), S_OK);
  EXPECT_EQ(b->AddObject(blank, 1, CreateWBGraphicsObj(WB_OBJ_PENCIL)), S_OK);
  const uint32_t after = OpenBlank(b, notify, 7, "after");
  ASSERT_TRUE(Barrier(b));
  EXPECT_EQ(b->GetCount(), 1u);
  EXPECT_EQ(b.Core()->GetWBContainer(blank), nullptr);
  EXPECT_NE(b.Core()->GetWBContainer(after), nullptr);
  // Closing a board that is gone does nothing.
  EXPECT_EQ(b->Close(blank), S_OK);
  EXPECT_EQ(b->Close(after), S_OK);
  ASSERT_TRUE(Barrier(b));
  EXPECT_EQ(b.Core()->GetWBContainer(after), nullptr);
  EXPECT_EQ(b->GetCount(), 0u);
}

// Every board takes the mode, and the local user's own boards the own-board bit with it:
// mode 0 too, for every board after the first own one as well.
TEST_F(MultiWhiteBoardTest, EveryBoardTakesTheAccessModeAndOwnBoardsTheOwnBit) {
  Board b;
  WBNotifyRecorder notify;
  CreateLocal(b, notify);
  const uint32_t ids[] = {OpenBlank(b, notify, 9, "other"), OpenBlank(b, notify, 7, "own"),
                          OpenBlank(b, notify, 9, "other 2"), OpenBlank(b, notify, 7, "own 2")};
  const bool own[] = {false, true, false, true};
  const uint32_t modes[] = {0, 0x1, 0x3, 0x7, 0xFFFF, 0x8, 0};
  for (uint32_t mode : modes) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(b->SetAccessMode(mode), S_OK);
    ASSERT_TRUE(Barrier(b));
    EXPECT_EQ(b.Core()->AccessMode(), mode);
    for (int i = 0; i < 4; ++i) {
      WBContainer* board = b.Core()->GetWBContainer(ids[i]);
      ASSERT_NE(board, nullptr);
      EXPECT_EQ(board->AccessMode(), mode | (own[i] ? WB_ACCESS_OWN : 0)) << "board " << i;
    }
  }
  // Without the document right nothing opens.
  EXPECT_EQ(b->Open(7, 0, "blank", nullptr, 0), 0u);
}

// Replace sets the mode; grant and withdraw change only their own bits, in the order
// they were asked for, and reach every board.
TEST_F(MultiWhiteBoardTest, GrantAndWithdrawChangeOnlyTheirBits) {
  Board b;
  WBNotifyRecorder notify;
  CreateLocal(b, notify);
  const uint32_t other = OpenBlank(b, notify, 9, "other");
  struct Step {
    uint32_t mask, how, expected;
  };
  const Step steps[] = {{0x6, kAccessReplace, 0x6}, {24, kAccessGrant, 0x1E}, {24, kAccessGrant, 0x1E},
                        {0x1, kAccessGrant, 0x1F},  {24, kAccessWithdraw, 0x7}, {0x2, kAccessWithdraw, 0x5},
                        {0x30, kAccessReplace, 0x30}};
  for (const Step& step : steps) ASSERT_EQ(b->SetAccessMode(step.mask, step.how), S_OK);
  ASSERT_TRUE(Barrier(b));
  EXPECT_EQ(b.Core()->AccessMode(), 0x30u);
  EXPECT_EQ(b.Core()->GetWBContainer(other)->AccessMode(), 0x30u);

  for (const Step& step : steps) {
    SCOPED_TRACE(step.expected);
    ASSERT_EQ(b->SetAccessMode(step.mask, step.how), S_OK);
    ASSERT_TRUE(Barrier(b));
    EXPECT_EQ(b.Core()->AccessMode(), step.expected);
    EXPECT_EQ(b.Core()->GetWBContainer(other)->AccessMode(), step.expected);
  }
  EXPECT_EQ(b->SetAccessMode(1, 3), 1) << "no such way to apply a mask";
}

TEST_F(MultiWhiteBoardTest, DestroyStopsTheWhiteboardsThreadAndCreateMayFollow) {
  Board b;
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &room), S_OK);
  const int before = testsupport::ThreadsOfThisProcessSettled();
  for (int round = 0; round < 3; ++round) {
    WBNotifyRecorder notify;
    ASSERT_EQ(b->Create(WB_OPENMODE_LOCAL, kService, 7, 0, kDocApp, "unused", wideRoot.c_str(), &notify), S_OK);
    EXPECT_EQ(testsupport::WaitForThreadsOfThisProcess(before + 1), before + 1);
    OpenBlank(b, notify, 7, "round " + std::to_string(round));
    b->AddObject(1, 1, CreateWBGraphicsObj(WB_OBJ_RECT));  // still queued or handled: never leaked
    EXPECT_EQ(b->Destroy(), S_OK);
    EXPECT_EQ(testsupport::WaitForThreadsOfThisProcess(before), before);
    EXPECT_EQ(b->GetCount(), 0u);
    // Gone with its thread: operations are refused.
    EXPECT_EQ(b->SetCurPage(1, 1), 1);
  }
}

// Two components in one meeting: what one draws the other is shown, and every notify of
// either comes on its own whiteboard thread.
TEST_F(MultiWhiteBoardTest, TwoComponentsShareABoardThroughTheDocumentServer) {
  testsupport::FakeWBDocServer server(testsupport::Framework(), kDocApp);
  ASSERT_NE(server.Listen(), 0);
  wbtest::WBRoomFileRecorder roomB;
  Board a, b;
  WBNotifyRecorder notifyA, notifyB;
  ASSERT_EQ(a->Initialize(testsupport::ClientManager(), &room), S_OK);
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &roomB), S_OK);
  ASSERT_EQ(a->Create(WB_OPENMODE_NETSHARE, kService, 101, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyA),
            S_OK);
  ASSERT_EQ(b->Create(WB_OPENMODE_NETSHARE, kService, 102, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyB),
            S_OK);
  EXPECT_EQ(notifyA.WaitFor("OnGetDocRep"), "OnGetDocRep");
  EXPECT_EQ(notifyB.WaitFor("OnGetDocRep"), "OnGetDocRep");
  EXPECT_TRUE(notifyA.Has("OnLoginRep 0"));
  // A network whiteboard starts without rights: nothing opens until the mode arrives.
  EXPECT_EQ(a->Open(101, 0, "shared", nullptr, 0), 0u);
  ASSERT_EQ(a->SetAccessMode(0xFFFF), S_OK);
  ASSERT_EQ(b->SetAccessMode(0x1), S_OK);
  ASSERT_TRUE(Barrier(a));
  const uint32_t id = a->Open(101, 0, "shared", nullptr, 0);
  ASSERT_GT(id, 1u);
  EXPECT_EQ(notifyB.WaitFor("OnAddWB " + std::to_string(id)), "OnAddWB " + std::to_string(id) + " 101 0 shared 1");

  auto* stroke = static_cast<WBPointGraphics*>(CreateWBGraphicsObj(WB_OBJ_PENCIL));
  stroke->m_point = {{10, 10}, {20, 30}, {40, 50}};
  const uint32_t objectId = stroke->m_id;
  ASSERT_EQ(a->AddObject(id, 1, stroke), S_OK);
  const std::string added = "OnAddWBObject " + std::to_string(id) + " 1 " + std::to_string(objectId);
  EXPECT_EQ(notifyB.WaitFor(added), added);
  // B may mark: its stroke reaches A.
  auto* mark = static_cast<WBPointGraphics*>(CreateWBGraphicsObj(WB_OBJ_PENCIL));
  mark->m_point = {{1, 1}, {2, 2}};
  const uint32_t markId = mark->m_id;
  ASSERT_EQ(b->AddObject(id, 1, mark), S_OK);
  const std::string marked = "OnAddWBObject " + std::to_string(id) + " 1 " + std::to_string(markId);
  EXPECT_EQ(notifyA.WaitFor(marked), marked);

  ASSERT_EQ(a->Close(id), S_OK);
  EXPECT_EQ(notifyB.WaitFor("OnCloseWB " + std::to_string(id)), "OnCloseWB " + std::to_string(id));

  // A document of the file list: the other side is told of its file and fetches it with
  // the same ticket; the same document opened twice fails.
  WFILELISTITEM item;
  item.guidFile = {0x77, 1, 2, {1, 1, 1, 1, 1, 1, 1, 1}};
  item.wSubFileCount = 3;
  item.wFileWidth = 800;
  item.wFileHeight = 600;
  item.dwCheckCode = 4321;
  item.wFileServerAppID = 12;
  std::strcpy(item.szFileServerAddrLink, "tcp://127.0.0.1:9");
  std::wcscpy(item.szFileName, L"report");
  std::wcscpy(item.szFileExName, L"pdf");
  a->SetDefaultDownloadPageCount(5000);
  const uint32_t doc = a->Open(101, 0, &item);
  ASSERT_GT(doc, 1u);
  EXPECT_EQ(a->Open(101, 0, &item), 0u);  // its file is registered already
  EXPECT_EQ(notifyB.WaitFor("OnWillRecvFile " + std::to_string(doc)), "OnWillRecvFile " + std::to_string(doc));
  ASSERT_TRUE(Barrier(a));
  EXPECT_EQ(a->Open(101, 0, &item), 0u);
  const std::string guidText = WBGuidText(item.guidFile);
  const auto callsA = room.Calls();
  ASSERT_GE(callsA.size(), 2u);
  EXPECT_EQ(callsA[0].rfind("StartRecvFile " + guidText + " 4321 12 tcp://127.0.0.1:9 ", 0), 0u) << callsA[0];
  // The first window: pages from 0, at most 999 at a time.
  EXPECT_EQ(callsA[1], "TransferSubFile 65537 0 999 1");
  bool fetched = false;
  for (int i = 0; i < 500 && !fetched; ++i) {
    for (const std::string& call : roomB.Calls())
      if (call.rfind("StartRecvFile " + guidText + " 4321 12 tcp://127.0.0.1:9 ", 0) == 0) fetched = true;
    if (!fetched) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(fetched);
  EXPECT_EQ(server.Refused(), 0u);

  // Each side says bye as it leaves.
  auto byes = [&server](size_t want) {
    for (int i = 0; i < 500 && server.Byes() < want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server.Byes();
  };
  a->Destroy();
  EXPECT_EQ(byes(1), 1u);
  b->Destroy();
  EXPECT_EQ(byes(2), 2u);
  const auto threadsA = notifyA.Threads();
  const auto threadsB = notifyB.Threads();
  EXPECT_EQ(threadsA.size(), 1u);
  EXPECT_EQ(threadsB.size(), 1u);
  EXPECT_EQ(threadsA.count(std::this_thread::get_id()), 0u);
  EXPECT_NE(*threadsA.begin(), *threadsB.begin());
}

// Out-of-range pages, colours, angles and ids reach the whiteboard's thread and change
// nothing they should not: no page outside the document is fetched, nothing is sent for
// a page or object that does not exist, and the other side sees only the valid changes.
TEST_F(MultiWhiteBoardTest, OperationsWithOutOfRangeValuesChangeNothingTheyShouldNot) {
  testsupport::FakeWBDocServer server(testsupport::Framework(), kDocApp);
  ASSERT_NE(server.Listen(), 0);
  wbtest::WBRoomFileRecorder roomB;
  Board a, b;
  WBNotifyRecorder notifyA, notifyB;
  ASSERT_EQ(a->Initialize(testsupport::ClientManager(), &room), S_OK);
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &roomB), S_OK);
  ASSERT_EQ(a->Create(WB_OPENMODE_NETSHARE, kService, 101, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyA),
            S_OK);
  ASSERT_EQ(b->Create(WB_OPENMODE_NETSHARE, kService, 102, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyB),
            S_OK);
  EXPECT_EQ(notifyA.WaitFor("OnGetDocRep"), "OnGetDocRep");
  EXPECT_EQ(notifyB.WaitFor("OnGetDocRep"), "OnGetDocRep");
  ASSERT_EQ(a->SetAccessMode(0xFFFF), S_OK);
  ASSERT_EQ(b->SetAccessMode(0x1), S_OK);
  ASSERT_TRUE(Barrier(a));
  WFILELISTITEM item;
  item.guidFile = {0x99, 1, 2, {1, 1, 1, 1, 1, 1, 1, 9}};
  item.wSubFileCount = 3;
  item.wFileWidth = 800;
  item.wFileHeight = 600;
  item.dwCheckCode = 4321;
  item.wFileServerAppID = 12;
  std::strcpy(item.szFileServerAddrLink, "tcp://127.0.0.1:9");
  std::wcscpy(item.szFileName, L"report");
  std::wcscpy(item.szFileExName, L"pdf");
  const uint32_t doc = a->Open(101, 0, &item);
  ASSERT_GT(doc, 1u);
  EXPECT_EQ(notifyB.WaitFor("OnWillRecvFile " + std::to_string(doc)), "OnWillRecvFile " + std::to_string(doc));
  ASSERT_TRUE(Barrier(a));
  room.ClearCalls();

  const int32_t pages[] = {INT32_MIN, -1, 0, 4, 10000, INT32_MAX};
  for (int32_t page : pages) {
    EXPECT_EQ(a->SetCurPage(doc, page), S_OK);
    a->SetBkColorIndex(doc, page);
    a->SetCurZoom(doc, page);
    a->SetRotateAngle(doc, page);
    const WBPoint point{page, page};
    a->SetScroll(doc, &point);
    a->SetIndicator(doc, point);
    a->DelObject(doc, page, 1);
    a->DelObject(doc, 1, static_cast<uint32_t>(page));
    if (page >= 0) a->AddObject(doc, page, CreateWBGraphicsObj(WB_OBJ_RECT));
  }
  // Operations on ids that name no board.
  for (uint32_t id : {0u, 1u, doc + 1, 0xFFFFFFFFu}) {
    a->SetCurPage(id, 2);
    a->SetBkColorIndex(id, 2);
    a->DelObject(id, 1, 1);
    a->AddObject(id, 1, CreateWBGraphicsObj(WB_OBJ_RECT));
    a->UploadDocument(id, true);
    a->Close(id);
  }
  // Codes the table does not know free what they carry.
  static int freed = 0;
  for (uint32_t code : {0u, 20u, 6004u, 0xFFFFFFFFu})
    ASSERT_TRUE(a.Core()->Post(code, doc, 1, [](uint64_t) { ++freed; }));
  // A valid page last: the only page fetched since.
  ASSERT_EQ(a->SetCurPage(doc, 3), S_OK);
  ASSERT_TRUE(Barrier(a));
  EXPECT_EQ(freed, 4);
  for (const std::string& call : room.Calls()) {
    if (call.rfind("TransferSubFile", 0) == 0) {
      EXPECT_EQ(call.rfind("TransferSubFile 65537 2 ", 0), 0u) << call;
    }
  }
  EXPECT_NE(a.Core()->GetWBContainer(doc), nullptr);
  // Only pages of the document reach the other side.
  EXPECT_EQ(notifyB.WaitFor("OnSetCurPage " + std::to_string(doc) + " 3"), "OnSetCurPage " + std::to_string(doc) + " 3");
  for (const std::string& call : notifyB.Calls()) {
    if (call.rfind("OnSetCurPage", 0) != 0) continue;
    const int page = std::stoi(call.substr(call.rfind(' ') + 1));
    EXPECT_TRUE(page >= 1 && page <= 3) << call;
  }
  EXPECT_EQ(server.Refused(), 0u);
  a->Destroy();
  b->Destroy();
}

// B's opening thread checks its boards' files while B's worker builds boards from A's
// documents: the file each board shows is read and written under one lock.
TEST_F(MultiWhiteBoardTest, TheSameFileCheckRunsWhileThePeersDocumentsArrive) {
  testsupport::FakeWBDocServer server(testsupport::Framework(), kDocApp);
  ASSERT_NE(server.Listen(), 0);
  wbtest::WBRoomFileRecorder roomB;
  Board a, b;
  WBNotifyRecorder notifyA, notifyB;
  ASSERT_EQ(a->Initialize(testsupport::ClientManager(), &room), S_OK);
  ASSERT_EQ(b->Initialize(testsupport::ClientManager(), &roomB), S_OK);
  ASSERT_EQ(a->Create(WB_OPENMODE_NETSHARE, kService, 101, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyA),
            S_OK);
  ASSERT_EQ(b->Create(WB_OPENMODE_NETSHARE, kService, 102, 5, kDocApp, server.AddrLink().c_str(), wideRoot.c_str(),
                      &notifyB),
            S_OK);
  EXPECT_EQ(notifyA.WaitFor("OnGetDocRep"), "OnGetDocRep");
  EXPECT_EQ(notifyB.WaitFor("OnGetDocRep"), "OnGetDocRep");
  ASSERT_EQ(a->SetAccessMode(0xFFFF), S_OK);
  ASSERT_EQ(b->SetAccessMode(0x1), S_OK);  // no document right: B's opens stop after the check
  ASSERT_TRUE(Barrier(a));
  ASSERT_TRUE(Barrier(b));

  auto itemFor = [](uint32_t n) {
    WFILELISTITEM item;
    item.guidFile = {0x5100 + n, 1, 2, {1, 1, 1, 1, 1, 1, 1, static_cast<uint8_t>(n)}};
    item.wSubFileCount = 2;
    item.wFileWidth = 800;
    item.wFileHeight = 600;
    item.dwCheckCode = 4321;
    item.wFileServerAppID = 12;
    std::strcpy(item.szFileServerAddrLink, "tcp://127.0.0.1:9");
    std::wcscpy(item.szFileName, L"report");
    std::wcscpy(item.szFileExName, L"pdf");
    return item;
  };
  std::atomic<bool> stop{false};
  std::thread opener([&] {
    const WFILELISTITEM probe = itemFor(200);
    while (!stop.load()) EXPECT_EQ(b->Open(102, 0, &probe), 0u);
  });
  constexpr uint32_t kDocs = 12;
  std::vector<uint32_t> ids;
  for (uint32_t n = 0; n < kDocs; ++n) {
    const WFILELISTITEM item = itemFor(n);
    const uint32_t id = a->Open(101, 0, &item);
    ASSERT_GT(id, 1u);
    ids.push_back(id);
    const std::string will = "OnWillRecvFile " + std::to_string(id);
    EXPECT_EQ(notifyB.WaitFor(will), will);
  }
  stop = true;
  opener.join();

  // With the document right B finds the files its boards show, and opens another.
  ASSERT_EQ(b->SetAccessMode(0x3), S_OK);
  ASSERT_TRUE(Barrier(b));
  for (uint32_t n = 0; n < kDocs; ++n) {
    const WFILELISTITEM item = itemFor(n);
    EXPECT_EQ(b->Open(102, 0, &item), 0u) << n;
  }
  const WFILELISTITEM fresh = itemFor(100);
  EXPECT_GT(b->Open(102, 0, &fresh), 1u);
  a->Destroy();
  b->Destroy();
}

TEST_F(MultiWhiteBoardTest, BoardsAPeerMayAnnounceAreBoundedForEachOwnerAndInAll) {
  Board b;
  WBNotifyRecorder notify;
  CreateLocal(b, notify);
  for (int i = 0; i < 3; ++i) OpenBlank(b, notify, 7, "b" + std::to_string(i));
  EXPECT_EQ(MultiWBContainer::kDefaultBoardsPerOwner, 32u);
  EXPECT_TRUE(b.Core()->MayAddBoard(7));
  b.Core()->SetBoardLimits(3, 10);
  EXPECT_FALSE(b.Core()->MayAddBoard(7));
  EXPECT_TRUE(b.Core()->MayAddBoard(8));
  b.Core()->SetBoardLimits(10, 3);
  EXPECT_FALSE(b.Core()->MayAddBoard(8));
}

}  // namespace multiwhiteboard_test
