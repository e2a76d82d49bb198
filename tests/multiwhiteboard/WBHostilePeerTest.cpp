// One participant sends what no whiteboard would: a thousand file nodes, documents and
// files on 64 boards, five hundred
// boards of 9,999 pages, an element nested 40 levels and 700,000 strokes, all through
// the document server (wbtool doc-server in a process of its own, which keeps it all).
// A participant built from the real components (room file manager and whiteboard) keeps
// its threads and memory bounded, and a participant joining after each attack (wbtool
// client in a process of its own) gets every honest board as the others have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <memory>
#include <sstream>
#include <string>

#include "filetransfer/IFileManager.h"
#include "multiwhiteboard/IWMultiWhiteBoard.h"
#include "multiwhiteboard/MultiWBContainer.h"
#include "multiwhiteboard/MultiWhiteBoardImp.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBDocXml.h"
#include "multiwhiteboard/WBGraphicsObj.h"
#include "multiwhiteboard/WBXml.h"
#include "platform/main_loop.h"
#include "tests/multiwhiteboard/WBRoomFiles.h"
#include "tests/multiwhiteboard/WBSessionClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WBNotifyRecorder.h"

namespace wbhostile_test {

using namespace multiwhiteboard;
using testsupport::ReadFile;
using testsupport::ShellOutput;
using wbtest::NoticeQueue;
using wbtest::PumpUntil;
using wbtest::WBSessionClient;

constexpr uint16_t kListApp = 0x5B12;
constexpr uint16_t kTransferApp = 0x5B13;

// A number from /proc/<pid>/status ("Threads", "VmRSS" in kB).
long Status(const std::string& key, const std::string& pid = "self") {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// A real participant: room file manager and whiteboard component.
struct Participant {
  IFileManager* files = nullptr;
  IWMultiWhiteBoard* board = nullptr;
  wbtest::ListLog list;
  testsupport::WBNotifyRecorder notify;

  bool Join(const std::string& root, uint32_t user, const std::string& listLink, const std::string& docLink) {
    files = wbtest::LogInRoomFiles(root, user, kListApp, listLink, &list);
    if (files == nullptr) return false;
    if (testsupport::Framework()->CreateComponent(CLSID_MultiWhiteBoard, IID_IWMultiWhiteBoard, nullptr,
                                                  reinterpret_cast<void**>(&board)) != S_OK ||
        board->Initialize(testsupport::ClientManager(), files) != S_OK)
      return false;
    const std::wstring folder = wbtest::WideOf(root + "/wb");
    if (board->Create(WB_OPENMODE_NETSHARE, GUID{}, user, 5, wbtest::kDocApp, docLink.c_str(), folder.c_str(),
                      &notify) != S_OK)
      return false;
    return PumpUntil([&] { return !notify.WaitFor("OnGetDocRep", 0).empty(); }) &&
           board->SetAccessMode(WB_ACCESS_ALL) == S_OK;
  }
  MultiWBContainer* Core() { return static_cast<IMultiWhiteBoardImp*>(board)->Core(); }
  // The board as this participant holds it, compactly printed.
  std::string BoardText(uint32_t id) {
    WBContainer* wb = Core()->GetWBContainer(id);
    if (wb == nullptr) return "";
    std::ostringstream os;
    os << *BuildWBItemXml(id, wb->Data(), true);
    return os.str();
  }
  ~Participant() {
    if (board != nullptr) {
      board->Destroy();
      board->Release();
    }
    if (files != nullptr) {
      files->Logout();
      files->Release();
    }
    platform::ProcessMainLoop().RunUntilIdle();
  }
};

class WBHostilePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + (dir / "server") + "'"), 0);
    server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{WBTOOL_PATH, "doc-server", "--port", "0", "--app", std::to_string(wbtest::kDocApp)},
        dir / "doc.log");
    ASSERT_TRUE(server->Started());
    const uint16_t port = testsupport::WaitForListeningPort(dir / "doc.log", 10000);
    ASSERT_NE(port, 0) << ReadFile(dir / "doc.log");
    docLink = "TCP:127.0.0.1:" + std::to_string(port) + ";";
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list));
  }
  // A participant joining now (wbtool client): its document, each board compactly printed.
  std::string LateBoard(const std::string& who, uint32_t user, uint32_t id) {
    const std::string out = ShellOutput("HOME='" + (dir / who) + "' timeout 120 " + WBTOOL_PATH + " client --doc '" +
                                        docLink + "' --doc-app " + std::to_string(wbtest::kDocApp) + " --files '" +
                                        list->AddrLink() + "' --files-app " + std::to_string(kListApp) + " --user " +
                                        std::to_string(user) + " --folder '" + (dir / (who + "/wb")) + "' --dump '" +
                                        (dir / (who + ".xml")) + "' 2>&1");
    if (out.find("\ndone\n") == std::string::npos) return "FAILED: " + out.substr(out.size() > 400 ? out.size() - 400 : 0);
    const std::string text = ReadFile(dir / (who + ".xml"));
    TiXmlDocument doc;
    if (!ParseWBXml(text.c_str(), text.size(), &doc) || doc.RootElement() == nullptr) return "UNREADABLE";
    for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("WBItem"); e; e = e->NextSiblingElement("WBItem")) {
      uint32_t found = 0;
      if (QueryWBU32Attribute(e, "ID", &found) && found == id) {
        std::ostringstream os;
        os << *e;
        return os.str();
      }
    }
    return "MISSING";
  }
  // Sends each insert, then a marker, and waits until b saw the marker: b has handled
  // everything before it.
  void Insert(const std::string& path, const std::string& xml) {
    for (int tries = 0; !hostile->Session().Writer().InsertNode(2, 0, path, "", xml); ++tries) {
      ASSERT_LT(tries, 20000) << "the hostile's session stays full";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Attack(const std::string& path, const std::vector<std::string>& inserts, const std::string& marker) {
    for (const std::string& xml : inserts) Insert(path, xml);
    ASSERT_TRUE(hostile->Session().Processor().SetAction(honest, marker.c_str()));
    ASSERT_TRUE(PumpUntil(
        [&] { return !b.notify.WaitFor("OnAction " + std::to_string(honest) + " " + marker, 0).empty(); }, 120000))
        << marker;
  }
  void ExpectBounded(const std::string& what) {
    PumpUntil([] { return false; }, 1000);  // transfers started by the attack run a while
    const long threads = Status("Threads") - threadsBefore, rss = Status("VmRSS") - rssBefore;
    std::printf("%s: %ld more threads, %ld kB more memory\n", what.c_str(), threads, rss);
    EXPECT_LT(threads, 40) << what;
    EXPECT_LT(rss, 100 * 1024) << what;
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ChildProcess> server;
  std::string docLink;
  std::unique_ptr<testsupport::FakeTransferServer> transfer;
  std::unique_ptr<testsupport::FakeFileListServer> list;
  Participant a, b;
  std::unique_ptr<WBSessionClient> hostile;
  uint32_t honest = 0;
  long threadsBefore = 0, rssBefore = 0;
};

TEST_F(WBHostilePeer, AHostilePeerCostsOthersBoundedThreadsAndMemoryAndLateJoinersGetTheHonestBoards) {
  ASSERT_TRUE(a.Join(dir / "a", 101, list->AddrLink(), docLink));
  ASSERT_TRUE(b.Join(dir / "b", 102, list->AddrLink(), docLink));
  honest = a.board->Open(101, 0, "honest", nullptr, 0);
  ASSERT_GT(honest, 1u);
  for (int i = 0; i < 20; ++i) {
    auto* stroke = static_cast<WBPencilGraphics*>(CreateWBGraphicsObj(WB_OBJ_PENCIL));
    for (int k = 0; k < 5; ++k) stroke->m_point.push_back({i * 10 + k, k});
    ASSERT_EQ(a.board->AddObject(honest, 1, stroke), S_OK);
  }
  ASSERT_TRUE(PumpUntil([&] { return b.notify.WaitFor("OnAddWBObject", 0).size() > 0 &&
                                     b.BoardText(honest) == a.BoardText(honest); }, 20000));
  hostile = std::make_unique<WBSessionClient>(666);
  ASSERT_TRUE(hostile->Connect(testsupport::ClientManager(), docLink, 0));
  ASSERT_TRUE(NoticeQueue::Get().RunUntil([&](uint32_t, uint16_t id) { hostile->OnSessionMsg(id); },
                                          [&] { return !hostile->notify.calls.empty() &&
                                                       std::count(hostile->notify.calls.begin(), hostile->notify.calls.end(),
                                                                  "OnGetDocRep") > 0; },
                                          20000));
  // The hostile's notices go on being taken on a thread of their own.
  std::atomic<bool> stop{false};
  std::thread notices([&] {
    while (!stop) NoticeQueue::Get().RunUntil([&](uint32_t, uint16_t id) { hostile->OnSessionMsg(id); },
                                              [&] { return stop.load(); }, 200);
  });
  threadsBefore = Status("Threads");
  rssBefore = Status("VmRSS");
  const std::string expected = a.BoardText(honest);
  const std::string transferLink = transfer->AddrLink();

  // 1,000 file nodes on the honest board, a hundred a frame.
  std::vector<std::string> frames;
  for (int f = 0; f < 10; ++f) {
    std::string xml;
    for (int i = 0; i < 100; ++i) {
      char guid[64];
      std::snprintf(guid, sizeof(guid), "{%08x-0000-4000-8000-00000000%04x}", 0x6000 + f, i);
      xml += std::string("<File Guid=\"") + guid + "\" Link=\"" + transferLink + "\" AppID=\"" +
             std::to_string(kTransferApp) + "\" CheckCode=\"1\"/>";
    }
    frames.push_back(xml);
  }
  Attack("WBItem ID=" + std::to_string(int32_t(honest)) + "/FileList", frames, "files");
  ExpectBounded("1,000 file nodes");
  EXPECT_EQ(LateBoard("late1", 201, honest), expected);

  // 64 boards, each with a document of its own and ten files announced on it: the
  // documents wait their turn with the files.
  frames.clear();
  for (int i = 0; i < 64; ++i) {
    char guid[64];
    std::snprintf(guid, sizeof(guid), "{%08x-0000-4000-8000-000000000000}", 0x7000 + i);
    frames.push_back("<WBItem ID=\"" + std::to_string(800000 + i) +
                     "\" UserID=\"666\" RightsIndex=\"0\" Name=\"d\"><FileList/><Tool Sel=\"1\" Zoom=\"-1\"/>"
                     "<Doc Count=\"1\" Width=\"800\" Height=\"1024\" Type=\"1\"><BG Guid=\"" + guid +
                     "\" Name=\"doc\" ExName=\"pdf\"/></Doc></WBItem>");
  }
  Attack("", frames, "document boards");
  for (int i = 0; i < 64; ++i) {
    std::string xml;
    for (int k = 0; k <= 10; ++k) {
      char guid[64];
      std::snprintf(guid, sizeof(guid), "{%08x-0000-4000-8000-%012x}", 0x7000 + i, k);
      xml += std::string("<File Guid=\"") + guid + "\" Link=\"" + transferLink + "\" AppID=\"" +
             std::to_string(kTransferApp) + "\" CheckCode=\"1\"/>";
    }
    Insert("WBItem ID=" + std::to_string(800000 + i) + "/FileList", xml);
  }
  Attack("", {}, "documents");
  ExpectBounded("64 board documents and 640 files");
  EXPECT_EQ(LateBoard("late0", 200, honest), expected);

  // 500 boards of 9,999 pages, one a frame.
  frames.clear();
  for (int i = 0; i < 500; ++i)
    frames.push_back("<WBItem ID=\"" + std::to_string(900000 + i) +
                     "\" UserID=\"666\" RightsIndex=\"0\" Name=\"x\"><FileList/><Tool Sel=\"1\" Zoom=\"-1\"/>"
                     "<Doc Count=\"9999\" Width=\"800\" Height=\"1024\" Type=\"1\"/></WBItem>");
  Attack("", frames, "boards");
  ExpectBounded("500 boards of 9,999 pages");
  EXPECT_EQ(LateBoard("late2", 202, honest), expected);

  // One element nested 40 levels, kept by the server at the root.
  std::string nested;
  for (int i = 0; i < 40; ++i) nested += "<n>";
  for (int i = 0; i < 40; ++i) nested += "</n>";
  Attack("", {nested}, "nested");
  EXPECT_EQ(LateBoard("late3", 203, honest), expected);

  // 700,000 strokes on the hostile's first board, some 600 a frame, 20,000 at a time.
  for (int sent = 0; sent < 700000; sent += 20000) {
    frames.clear();
    std::string xml;
    for (int i = sent; i < sent + 20000; ++i) {
      xml += "<Obj ID=\"" + std::to_string(5000000 + i) +
             "\" Type=\"1\" LS=\"0\" LW=\"8\" LC=\"5\"><Pt Id=\"1\" X=\"0\" Y=\"0\"/><Pt Id=\"2\" X=\"1\" Y=\"1\"/></Obj>";
      if (xml.size() > 60000) {
        frames.push_back(std::move(xml));
        xml.clear();
      }
    }
    if (!xml.empty()) frames.push_back(xml);
    Attack("WBItem ID=900000/Doc/Page Id=1", frames, "strokes " + std::to_string(sent));
  }
  frames.clear();
  frames.shrink_to_fit();
  ExpectBounded("700,000 strokes");
  EXPECT_EQ(LateBoard("late4", 204, honest), expected);
  EXPECT_EQ(b.BoardText(honest), expected);

  stop = true;
  notices.join();
  hostile.reset();
}

// Messages the server refuses (inserts under no element) are kept nowhere: the server's
// memory does not grow with what a participant sends it.
TEST_F(WBHostilePeer, TheDocumentServerKeepsNoCopyOfTheMessagesItReceived) {
  hostile = std::make_unique<WBSessionClient>(666);
  ASSERT_TRUE(hostile->Connect(testsupport::ClientManager(), docLink, 0));
  auto handle = [&](uint32_t, uint16_t id) { hostile->OnSessionMsg(id); };
  ASSERT_TRUE(NoticeQueue::Get().RunUntil(handle, [&] {
    return std::count(hostile->notify.calls.begin(), hostile->notify.calls.end(), "OnGetDocRep") > 0;
  }, 20000));
  const std::string pid = std::to_string(server->pid());
  const long before = Status("VmRSS", pid);
  // 2,000 frames of 40 KB that compress little: 80 MB sent.
  std::mt19937 random(7);
  std::string text(40000, ' ');
  for (int f = 0; f < 2000; ++f) {
    for (char& c : text) c = char('A' + random() % 52);
    const std::string xml = "<Obj ID=\"1\" Type=\"9\" Text=\"" + text + "\"/>";
    for (int tries = 0; !hostile->Session().Writer().InsertNode(2, 0, "WBItem ID=12345/Doc/Page Id=1", "", xml); ++tries) {
      ASSERT_LT(tries, 20000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // A document request answered means the server read everything before it.
  hostile->notify.calls.clear();
  ASSERT_TRUE(hostile->Session().Writer().GetDoc());
  ASSERT_TRUE(NoticeQueue::Get().RunUntil(handle, [&] {
    return std::count(hostile->notify.calls.begin(), hostile->notify.calls.end(), "OnGetDocRep") > 0;
  }, 60000));
  const long grown = Status("VmRSS", pid) - before;
  std::printf("the document server grew by %ld kB\n", grown);
  EXPECT_LT(grown, 30 * 1024);
  hostile.reset();
}

}  // namespace wbhostile_test
