// wbtool client in processes of their own, one after the other, against the document,
// file-list and transfer fixtures of this process: A opens a picture, uploads it and
// draws from a script; B joins later and is shown A's board with the same picture file
// and A's objects.
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <memory>
#include <thread>
#include <string>

#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/multiwhiteboard/WBRoomFiles.h"

namespace wbtool_client {

using testsupport::Shell;
using testsupport::ShellOutput;

constexpr uint16_t kDocApp = 0x5A41;
constexpr uint16_t kListApp = 0x5A42;
constexpr uint16_t kTransferApp = 0x5A43;

class WBToolClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell("mkdir -p '" + (dir / "server") + "' '" + (dir / "a") + "' '" + (dir / "b") + "'"), 0);
    doc = std::make_unique<testsupport::FakeWBDocServer>(testsupport::Framework(), kDocApp);
    ASSERT_NE(doc->Listen(), 0);
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
  }
  // The tool as user `user` with its data under the test's folder; what it printed.
  std::string Client(const std::string& who, uint32_t user, const std::string& arguments) {
    return ShellOutput("HOME='" + (dir / who) + "' timeout 90 " + WBTOOL_PATH + " client --doc '" + doc->AddrLink() +
                       "' --doc-app " + std::to_string(kDocApp) + " --files '" + list->AddrLink() + "' --files-app " +
                       std::to_string(kListApp) + " --user " + std::to_string(user) + " --folder '" +
                       (dir / (who + "/wb")) + "' --dump '" + (dir / (who + ".xml")) + "' " + arguments + " 2>&1");
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FakeWBDocServer> doc;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
};

TEST_F(WBToolClient, APictureBoardDrawnByOneIsShownToTheNextWithTheSameFile) {
  ASSERT_EQ(Shell("convert -size 64x48 gradient:red-blue '" + (dir / "pic.png") + "'"), 0);
  testsupport::WriteFile(dir / "edits.txt",
                         "# A draws on its picture\n"
                         "pencil 1 10 10 20 30 40 50\n"
                         "rect 1 5 5 30 20\n"
                         "text 1 1 1 40 12 hello board\n"
                         "rect 1 0 0 2 2\n"
                         "delete 1\n");
  const std::string a = Client("a", 101, "--open '" + (dir / "pic.png") + "' --script '" + (dir / "edits.txt") + "'");
  ASSERT_NE(a.find("\ndone\n"), std::string::npos) << a;
  EXPECT_NE(a.find("board "), std::string::npos) << a;
  EXPECT_NE(a.find("notify OnSendFileComplete"), std::string::npos) << a;
  const std::string aDoc = testsupport::ReadFile(dir / "a.xml");
  EXPECT_NE(aDoc.find("hello board"), std::string::npos) << aDoc;
  ASSERT_EQ(transfer->Uploaded().size(), 1u);
  // The picture went up unchanged.
  ASSERT_EQ(Shell("cmp -s '" + (dir / "pic.png") + "' '" + (dir / ("server/" + transfer->Uploaded()[0])) + "'"), 0)
      << transfer->Uploaded()[0];

  // B joins after A left: the board and its objects come with the document, the picture
  // from the transfer server.
  transfer->ServeFolder(dir / "server");
  const std::string b = Client("b", 102, "");
  ASSERT_NE(b.find("\ndone\n"), std::string::npos) << b;
  EXPECT_NE(b.find("notify OnWillRecvFile"), std::string::npos) << b;
  EXPECT_NE(b.find("notify OnRecvFileComplete"), std::string::npos) << b;
  const size_t at = b.find("\npicture 0 ");
  ASSERT_NE(at, std::string::npos) << b;
  const std::string received = b.substr(at + 11, b.find('\n', at + 1) - at - 11);
  EXPECT_EQ(Shell("cmp -s '" + (dir / "pic.png") + "' '" + received + "'"), 0) << received;
  const std::string bDoc = testsupport::ReadFile(dir / "b.xml");
  EXPECT_NE(bDoc.find("hello board"), std::string::npos) << bDoc;
  // Stroke, rectangle and text: the last rectangle was deleted.
  auto objects = [](const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("<Obj"); p != std::string::npos; p = text.find("<Obj", p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(objects(aDoc), 3u) << aDoc;
  EXPECT_EQ(objects(bDoc), 3u) << bDoc;
  EXPECT_EQ(doc->Refused(), 0u);
}

// A listed document of five pages: the client asks for the pages around the one shown,
// and it is done once they came (a page window never ends as a whole file).
TEST_F(WBToolClient, ADocumentOfSeveralPagesIsDoneOnceThePagesItWasSentCame) {
  // The document is entered in the list with five pages, which the transfer server
  // offers as its sub files.
  for (int i = 0; i < 5; ++i) {
    const std::string colour = std::string("xc:") + (i % 2 ? "red" : "blue");
    ASSERT_EQ(Shell("convert -size 64x48 " + colour + " '" + (dir / ("server/page-" + std::to_string(i) + ".png")) + "'"),
              0);
  }
  ASSERT_EQ(Shell("convert -size 64x48 xc:green '" + (dir / "deck.jpg") + "'"), 0);
  wbtest::ListLog log;
  IFileManager* files = wbtest::LogInRoomFiles(dir / "up", 100, kListApp, list->AddrLink(), &log);
  ASSERT_NE(files, nullptr);
  WFILELISTITEM item;
  item.guidFile = {0x5EC0FFEE, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  item.wSubFileCount = 5;
  item.wFileWidth = 64;
  item.wFileHeight = 48;
  wcscpy(item.szFileDisplayName, L"deck");
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = [](uint32_t, uint64_t, uint64_t, uint32_t, uint64_t, const WBASE_NOTIFY*) { return 1; };
  notify.nMessage = 1;
  const std::wstring path = wbtest::WideOf(dir / "deck.jpg");
  const uint32_t id = files->StartSendFile2(&item, path.c_str(), nullptr, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(wbtest::PumpUntil([&] { return !list->RequestsWithId(8703).empty(); }));
  files->Logout();
  files->Release();
  for (int i = 0; i < 5; ++i)
    transfer->AddDownload({"page-" + std::to_string(i) + ".png", dir / ("server/page-" + std::to_string(i) + ".png"),
                           false, false});

  const std::string a = Client("a", 101, "--open-remote '{5ec0ffee-0001-0002-0304-05060708090a}'");
  ASSERT_NE(a.find("\ndone\n"), std::string::npos) << a;
  EXPECT_NE(a.find("board "), std::string::npos) << a;
  // B joins later: it is told of the document's file and fetches the page shown and the
  // two after it, and no more.
  const std::string b = Client("b", 102, "");
  ASSERT_NE(b.find("\ndone\n"), std::string::npos) << b;
  EXPECT_NE(b.find("notify OnWillRecvFile"), std::string::npos) << b;
  for (const char* page : {"\npicture 0 ", "\npicture 1 ", "\npicture 2 "})
    EXPECT_NE(b.find(page), std::string::npos) << page << b;
  EXPECT_EQ(b.find("\npicture 3 "), std::string::npos) << b;
  EXPECT_EQ(b.find("FAIL"), std::string::npos) << b;
}

TEST_F(WBToolClient, BadArgumentsAndScriptsFail) {
  testsupport::WriteFile(dir / "bad.txt", "blank notes\nwobble 1 2 3\n");
  const std::string bad = Client("a", 101, "--script '" + (dir / "bad.txt") + "'");
  EXPECT_NE(bad.find("FAIL script line 2: wobble 1 2 3"), std::string::npos) << bad;
  testsupport::WriteFile(dir / "not.png", "just text");
  EXPECT_NE(Client("a", 101, "--open '" + (dir / "not.png") + "'").find("FAIL not a PNG picture"), std::string::npos);
  EXPECT_NE(Shell(std::string(WBTOOL_PATH) + " client --doc x --dump y >/dev/null 2>&1"), 0);
}

}  // namespace wbtool_client
