// The boards' files between two whiteboards through the real room file managers, the
// file-list and transfer fixtures and the document server, all on loopback: a picture
// board opened by A reaches B with the same bytes, and so does a picture A puts on it.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filetransfer/IFileManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/MultiWBContainer.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "tests/multiwhiteboard/WBRoomFiles.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WBNotifyRecorder.h"

namespace wbfiletransfer_test {

using namespace multiwhiteboard;
using testsupport::Shell;
using testsupport::WBNotifyRecorder;
using wbtest::PumpUntil;

constexpr uint16_t kDocApp = 0x5B01;
constexpr uint16_t kListApp = 0x5B02;
constexpr uint16_t kTransferApp = 0x5B03;
constexpr uint32_t kWaitMs = 20000;

// One participant: its room file manager logged in to the list server and its
// whiteboard joined to the document server, with everything in its own folder.
struct Participant {
  IFileManager* files = nullptr;
  IWMultiWhiteBoard* board = nullptr;
  wbtest::ListLog list;
  WBNotifyRecorder notify;
  std::string folder;

  bool Join(const std::string& root, uint32_t user, const std::string& listLink, const std::string& docLink) {
    folder = root;
    files = wbtest::LogInRoomFiles(root, user, kListApp, listLink, &list);
    if (files == nullptr) return false;
    IComponentFactory* framework = testsupport::Framework();
    if (framework->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr,
                                   reinterpret_cast<void**>(&board)) != S_OK ||
        board->Initialize(testsupport::ClientManager(), files) != S_OK)
      return false;
    const std::wstring wbFolder = wbtest::WideOf(root + "/wb");
    if (board->Create(WB_OPENMODE_NETSHARE, GUID{}, user, 5, kDocApp, docLink.c_str(), wbFolder.c_str(), &notify) !=
        S_OK)
      return false;
    return Await("OnGetDocRep") && board->SetAccessMode(WB_ACCESS_ALL) == S_OK;
  }
  // Pumps the main loop (where the room file manager reports) until the call came.
  bool Await(const std::string& prefix) {
    return PumpUntil([&] { return !notify.WaitFor(prefix, 0).empty(); });
  }
  void Leave() {
    if (board != nullptr) {
      board->Destroy();
      board->Release();
      board = nullptr;
    }
    if (files != nullptr) {
      files->Logout();
      files->Release();
      files = nullptr;
    }
    platform::ProcessMainLoop().RunUntilIdle();
  }
  ~Participant() { Leave(); }
};

// The single regular file in a folder, empty when there is none or more.
std::string OnlyFileIn(const std::string& folder) {
  std::string found;
  int count = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      // The download's completion record is hidden beside the file.
      if (entry->d_type != DT_REG || entry->d_name[0] == '.') continue;
      found = folder + "/" + entry->d_name;
      ++count;
    }
    closedir(dir);
  }
  return count == 1 ? found : std::string();
}

class WBFileTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell("mkdir -p '" + (dir / "server") + "'"), 0);
    doc = std::make_unique<testsupport::FakeWBDocServer>(testsupport::Framework(), kDocApp);
    ASSERT_NE(doc->Listen(), 0);
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
    if (serveUploads) transfer->ServeUploadsByGuid();
  }
  void TearDown() override {
    a.Leave();
    b.Leave();
  }
  std::string Logins() {
    std::string out;
    for (const auto& l : transfer->Logins()) {
      out += std::string("\n") + (l.send ? "send " : "recv ") + std::to_string(l.session) + " count " +
             std::to_string(l.count) + " guid";
      for (uint8_t c : l.guid) out += " " + std::to_string(c);
    }
    for (const auto& r : transfer->Requests())
      out += "\nrequest " + std::to_string(r.session) + " " + r.name + " result " + std::to_string(r.result);
    for (const auto& u : transfer->Uploaded()) out += "\nuploaded " + u;
    return out;
  }
  bool JoinBoth() {
    return a.Join(dir / "a", 101, list->AddrLink(), doc->AddrLink()) &&
           b.Join(dir / "b", 102, list->AddrLink(), doc->AddrLink());
  }

  // Downloads get what was uploaded under their GUID; else what the test gave the server.
  bool serveUploads = true;
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FakeWBDocServer> doc;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  Participant a, b;
};

TEST_F(WBFileTransfer, APictureBoardAndAPictureOnItReachTheOtherWithTheSameBytes) {
  const std::string picture = dir / "pic.png";
  const std::string stamp = dir / "stamp.png";
  ASSERT_EQ(Shell("convert -size 64x48 gradient:red-blue '" + picture + "' && convert -size 20x10 xc:green '" +
                  stamp + "'"),
            0);
  ASSERT_TRUE(JoinBoth());
  const uint32_t size[2] = {64, 48};
  const uint32_t length = uint32_t(testsupport::ReadFile(picture).size());
  const uint32_t id = a.board->Open(101, 0, picture.c_str(), size, length);
  ASSERT_GT(id, 1u);
  const std::string sid = std::to_string(id);
  ASSERT_TRUE(a.Await("OnCanSendFile " + sid));
  ASSERT_EQ(a.board->UploadDocument(id, false), S_OK);
  ASSERT_TRUE(a.Await("OnSendFileComplete " + sid));

  for (const char* call : {"OnAddWB ", "OnInitWB ", "OnWillRecvFile ", "OnRecvSubFileComplete ", "OnRecvFileComplete "})
    ASSERT_TRUE(b.Await(call + sid)) << call << "\n" << ::testing::PrintToString(b.notify.Calls()) << Logins();
  EXPECT_EQ(b.notify.WaitFor("OnRecvSubFileComplete " + sid, 0), "OnRecvSubFileComplete " + sid + " 0");
  const auto pictures = b.notify.Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  ASSERT_EQ(pictures[0].rfind("0 ", 0), 0u);
  const std::string received = b.folder + "/wb/" + pictures[0].substr(2);
  EXPECT_EQ(Shell("cmp -s '" + picture + "' '" + received + "'"), 0) << received;

  // A picture object on the board: B is shown the object and fetches its file.
  auto* object = static_cast<WBPictureGraphics*>(CreateWBGraphicsObj(WB_OBJ_PICTURE));
  object->m_file_name = stamp;
  object->SetRect(5, 5, 25, 15);
  const uint32_t objectId = object->m_id;
  const GUID stampGuid = object->m_file_guid;
  ASSERT_EQ(a.board->AddObject(id, 1, object), S_OK);
  ASSERT_TRUE(b.Await("OnAddWBObject " + sid + " 1 " + std::to_string(objectId)));
  ASSERT_TRUE(PumpUntil([&] {
    const auto calls = b.notify.Calls();
    size_t done = 0;
    for (const std::string& c : calls) done += c == "OnRecvFileComplete " + sid;
    return done >= 2;
  }));
  const std::string stampCopy = OnlyFileIn(b.folder + "/wb/" + WBGuidText(stampGuid));
  ASSERT_FALSE(stampCopy.empty());
  EXPECT_EQ(Shell("cmp -s '" + stamp + "' '" + stampCopy + "'"), 0) << stampCopy;
  EXPECT_EQ(doc->Refused(), 0u);
  // Every notify of either came on its own whiteboard thread.
  EXPECT_EQ(a.notify.Threads().size(), 1u);
  EXPECT_EQ(b.notify.Threads().size(), 1u);
  EXPECT_EQ(a.notify.Threads().count(std::this_thread::get_id()), 0u);
}

// A document of the room's list: the server keeps it as one file of page pictures (a
// PDF's pages drawn by pdftoppm), and a board fetches the pages around the one shown.
class WBDocumentPages : public WBFileTransfer {
 protected:
  WBDocumentPages() { serveUploads = false; }

  // The page indexes a participant was given pictures for, each checked against the
  // page the server holds.
  std::set<int> PagesOf(Participant& p) {
    std::set<int> pages;
    for (const std::string& picture : p.notify.Pictures()) {
      const int index = std::stoi(picture.substr(0, picture.find(' ')));
      const std::string received = p.folder + "/wb/" + picture.substr(picture.find(' ') + 1);
      const std::string page = dir / ("pages/page-" + std::to_string(index + 1) + ".png");
      EXPECT_EQ(Shell("cmp -s '" + page + "' '" + received + "'"), 0) << index << " " << received;
      pages.insert(index);
    }
    return pages;
  }
  // Waits for the pages, then a while longer, so that a page outside the window would
  // have come too.
  bool Settles(Participant& p, const std::set<int>& want) {
    const bool came = PumpUntil([&] {
      std::set<int> got;
      for (const std::string& picture : p.notify.Pictures()) got.insert(std::stoi(picture));
      return std::includes(got.begin(), got.end(), want.begin(), want.end());
    });
    platform::ProcessMainLoop().PumpFor(500);
    return came;
  }
};

int IgnoreTransferEvent(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t, const WBASE_NOTIFY*) { return 1; }

TEST_F(WBDocumentPages, PagesComeInAWindowAroundTheShownPage) {
  constexpr int kPages = 9;
  // Debian's ImageMagick policy refuses its "PDF" writer; "PDFA" writes the same kind
  // of file.
  ASSERT_EQ(Shell("mkdir -p '" + (dir / "pages") + "' && cd '" + dir.path() +
                  "' && convert -size 120x90 xc:red xc:green xc:blue xc:yellow xc:cyan xc:magenta xc:gray "
                  "xc:orange xc:purple pdfa:deck.pdf && pdftoppm -png deck.pdf pages/page"),
            0);
  for (int i = 1; i <= kPages; ++i)
    ASSERT_FALSE(testsupport::ReadFile(dir / ("pages/page-" + std::to_string(i) + ".png")).empty()) << i;
  transfer->ServeFolder(dir / "pages");
  ASSERT_TRUE(JoinBoth());

  // A puts the PDF in the room's list as a document of 9 pages.
  WFILELISTITEM kept;
  kept.guidFile = {0x5B0C, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  kept.wFileType = 2;
  kept.wSubFileCount = kPages;
  kept.wFileWidth = 120;
  kept.wFileHeight = 90;
  std::wcscpy(kept.szFileDisplayName, L"deck");
  WBASE_NOTIFY events;
  events.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  events.pCallback = &IgnoreTransferEvent;
  const std::wstring pdf = wbtest::WideOf(dir / "deck.pdf");
  ASSERT_NE(a.files->StartSendFile2(&kept, pdf.c_str(), nullptr, &events), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !b.list.files.empty(); })) << Logins();
  const WFILELISTITEM item = b.list.files.back();
  ASSERT_EQ(item.wSubFileCount, kPages);

  // B opens it from its list: pages 1 to 3 come (indexes 0 to 2) and no other.
  const uint32_t id = b.board->Open(102, 0, &item);
  ASSERT_GT(id, 1u);
  const std::string sid = std::to_string(id);
  ASSERT_TRUE(Settles(b, {0, 1, 2})) << ::testing::PrintToString(b.notify.Pictures()) << Logins();
  EXPECT_EQ(PagesOf(b), (std::set<int>{0, 1, 2}));
  // A is shown the board at its first page and fetches the same window.
  ASSERT_TRUE(Settles(a, {0, 1, 2})) << ::testing::PrintToString(a.notify.Pictures());
  EXPECT_EQ(PagesOf(a), (std::set<int>{0, 1, 2}));

  // Page 7 shown: indexes 4 to 8 are the window of 2 around index 6; index 3 stays out.
  ASSERT_EQ(b.board->SetCurPage(id, 7), S_OK);
  ASSERT_TRUE(Settles(b, {4, 5, 6, 7, 8})) << ::testing::PrintToString(b.notify.Pictures());
  EXPECT_EQ(PagesOf(b), (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8}));
  // A follows B's page and fetches around it too.
  ASSERT_TRUE(a.Await("OnSetCurPage " + sid + " 7"));
  ASSERT_TRUE(Settles(a, {4, 5, 6, 7, 8})) << ::testing::PrintToString(a.notify.Pictures());
  EXPECT_EQ(PagesOf(a), (std::set<int>{0, 1, 2, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(b.notify.Has("OnRecvFileComplete " + sid));

  // With a page count of 5,000 (999 at a time) the rest of the document comes and it is
  // complete.
  ASSERT_EQ(b.board->SetDefaultDownloadPageCount(5000), S_OK);
  ASSERT_EQ(b.board->SetCurPage(id, 4), S_OK);
  ASSERT_TRUE(b.Await("OnRecvFileComplete " + sid)) << ::testing::PrintToString(b.notify.Pictures());
  EXPECT_EQ(PagesOf(b).size(), size_t(kPages));
  // Each page came once.
  EXPECT_EQ(b.notify.Pictures().size(), size_t(kPages));
  EXPECT_EQ(doc->Refused(), 0u);
}

}  // namespace wbfiletransfer_test
