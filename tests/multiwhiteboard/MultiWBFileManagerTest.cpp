// The board file manager: registration and its limits, uploads and downloads through a
// recording room file manager, the transfer events, forgetting records with their
// folders, LoadStream, and the record list used from two threads at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/IMultiWBFileNotify.h"
#include "multiwhiteboard/MsgDispatcher.h"
#include "multiwhiteboard/MultiWBFileManager.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "tests/support/TempDir.h"
#include "multiwhiteboard/WBLog.h"
#include "tests/multiwhiteboard/WBRoomFileRecorder.h"
#include "tests/support/TextLogRecorder.h"

namespace multiwbfilemanager_test {

namespace fs = std::filesystem;
using namespace multiwhiteboard;
using wbtest::WBRoomFileRecorder;

constexpr GUID kGuid = {0x11112222, 0x3333, 0x4444, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID kGuid2 = {0x55556666, 0x7777, 0x8888, {1, 2, 3, 4, 5, 6, 7, 9}};

GUID NthGuid(uint32_t n) {
  GUID g = kGuid;
  g.Data1 = n;
  return g;
}

class RecordingNotify final : public IMultiWBFileNotify {
 public:
  std::vector<std::string> calls;
  void OnGetSubFile(uint32_t board, const GUID& guid, int32_t index, const wchar_t* path) override {
    std::string p;
    WBASELIB::WideToUtf8String(path, &p);
    Note("OnGetSubFile " + std::to_string(board) + " " + WBGuidText(guid) + " " + std::to_string(index) + " " + p);
  }
  void OnFileError(uint32_t board, const GUID& guid, bool upload) override {
    Note("OnFileError " + std::to_string(board) + " " + WBGuidText(guid) + " " + std::to_string(upload));
  }
  void OnFileFinished(uint32_t board, const GUID& guid, bool upload) override {
    Note("OnFileFinished " + std::to_string(board) + " " + WBGuidText(guid) + " " + std::to_string(upload));
    if (onFinished) onFinished(guid);
  }
  std::function<void(const GUID&)> onFinished;  // what the board does on it, if anything
  void OnFileProgress(uint32_t board, const GUID&, bool upload, uint32_t total, uint32_t done) override {
    Note("OnFileProgress " + std::to_string(board) + " " + std::to_string(upload) + " " + std::to_string(total) +
         " " + std::to_string(done));
  }
  int32_t OnAddFileNode(uint32_t board, const GUID&, uint32_t checkCode, uint16_t appId, const char* link) override {
    Note("OnAddFileNode " + std::to_string(board) + " " + std::to_string(checkCode) + " " + std::to_string(appId) +
         " " + link);
    return 1;
  }
  std::thread::id lastThread;

 private:
  void Note(std::string s) {
    lastThread = std::this_thread::get_id();
    calls.push_back(std::move(s));
  }
};

// Stands for the component's outer unknown, which the file manager only needs present.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
};

class MultiWBFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wbfilesXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    wbFolder = root + "/wb";
    fs::create_directory(wbFolder);
    SetWBLog(&log);
  }
  void TearDown() override {
    dispatcher.Stop();
    files.Clear();
    SetWBLog(nullptr);
    fs::remove_all(root);
  }
  // Network mode with the recording room file manager; the dispatcher is only asked for
  // its notify here: events are handed to OnFileMsg directly.
  void InitNetwork() {
    ASSERT_TRUE(files.Init(false, &notify, &outer, reinterpret_cast<ISessionManager2*>(&outer), &room,
                           dispatcher.FileDispatcher()));
    ASSERT_TRUE(files.SetWBFolder(wbFolder.c_str()));
  }
  void Event(uint32_t event, uint32_t id, uint32_t index = 0) {
    WBDispatchMsg msg;
    msg.message = WB_MSG_FILE;
    msg.value1 = event;
    msg.value2 = (uint64_t(index) << 16) | id;
    files.OnFileMsg(msg);
  }
  std::string DownloadFolder(const GUID& guid) const { return wbFolder + "/" + WBGuidText(guid) + "/"; }
  static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

  std::string root, wbFolder;
  testsupport::TextLogRecorder log;
  Outer outer;
  WBRoomFileRecorder room;
  RecordingNotify notify;
  MsgDispatcher dispatcher;
  MultiWBFileManager files;
};

TEST(WBFileFilter, PicturesUnderFlag2AndEmptyGroupsUnderTheOthers) {
  EXPECT_EQ(WBFileFilterText(2), "bmp;cur;emf;gif;ico;jpeg;jpg;png;wmf;");
  EXPECT_EQ(WBFileFilterText(1), "");
  EXPECT_EQ(WBFileFilterText(4), "");
  EXPECT_EQ(WBFileFilterText(7), "bmp;cur;emf;gif;ico;jpeg;jpg;png;wmf;");
  EXPECT_EQ(WBFileFilterText(0), "");
}

TEST_F(MultiWBFileManagerTest, RegistrationRefusesASecondRecordOfTheSameGuidAndTextsTooLongForTheirFields) {
  EXPECT_TRUE(files.AddLocalFile(1, kGuid, 0, "/tmp/pics", "a.png"));
  EXPECT_FALSE(files.AddLocalFile(1, kGuid, 0, "/tmp/other/", "b.png"));
  EXPECT_FALSE(files.AddLocalMainFile(2, kGuid, 0, 1, "doc", "/tmp/", "doc.png", "png", 10, 10));
  WBFileRecord record;
  ASSERT_TRUE(files.GetFileInfo(kGuid, &record));
  EXPECT_EQ(record.folder, "/tmp/pics/");  // the "/" appended
  EXPECT_EQ(record.fileName, "a.png");
  EXPECT_EQ(record.upload, 1);
  EXPECT_EQ(log.Count("MultiWBFileManager::AddLocalFile :1,/tmp/pics/,a.png.\n"), 1u);
  EXPECT_FALSE(files.AddLocalFile(1, kGuid2, 0, nullptr, "a.png"));
  EXPECT_EQ(log.Count("MultiWBFileManager::AddLocalFile Fail.\n"), 1u);

  const std::string folder4094 = "/" + std::string(4093, 'f');  // 4,094 bytes: room for "/" and the zero
  const std::string name1039(1039, 'n');
  const struct {
    std::string folder, name, display, ext;
    bool ok;
  } cases[] = {
      {folder4094, "a.png", "d", "png", true},
      {folder4094 + "f", "a.png", "d", "png", false},  // the "/" would not fit
      {folder4094 + "/", "a.png", "d", "png", true},
      {folder4094 + "f/", "a.png", "d", "png", false},
      {"/tmp", name1039, "d", "png", true},
      {"/tmp", name1039 + "n", "d", "png", false},
      {"/tmp", "a.png", name1039 + "n", "png", false},
      {"/tmp", "a.png", "d", name1039 + "n", false},
  };
  uint32_t n = 100;
  for (const auto& c : cases) {
    EXPECT_EQ(files.AddLocalMainFile(1, NthGuid(++n), 0, 1, c.display.c_str(), c.folder.c_str(), c.name.c_str(),
                                     c.ext.c_str(), 640, 480),
              c.ok)
        << c.folder.size() << " " << c.name.size() << " " << c.display.size() << " " << c.ext.size();
  }
}

TEST_F(MultiWBFileManagerTest, SendFileKeepsTheMainFileOnTheServerOnlyWhenAskedAndAllowed) {
  InitNetwork();
  ASSERT_TRUE(files.AddLocalMainFile(7, kGuid, 0, 1, "Plan", "/data/docs", "plan.png", "png", 800, 600));
  ASSERT_TRUE(files.AddLocalFile(7, kGuid2, 0, "/data/pics/", "dot.png"));
  GUID parent = kGuid2;
  parent.Data1 = 0xABCD;
  files.SetParentGuid(parent);

  room.saveAllowed = 0;
  EXPECT_FALSE(files.SendFile(kGuid, true));
  EXPECT_TRUE(room.Calls().empty());
  EXPECT_EQ(log.Count("MultiWBFileManager::SendFile Fail,EnableSaveFileInServer() && bSaveInServer!\n"), 1u);

  room.saveAllowed = 1;
  EXPECT_TRUE(files.SendFile(kGuid, true));
  ASSERT_EQ(room.Calls().size(), 1u);
  EXPECT_EQ(room.Calls()[0], "StartSendFile2 " + WBGuidText(kGuid) + " /data/docs/plan.png 0 6002");
  EXPECT_EQ(std::memcmp(&room.lastItem.guidParent, &parent, sizeof parent), 0);
  EXPECT_EQ(room.lastItem.wFileType, 2);
  EXPECT_EQ(room.lastItem.wSubFileCount, 1);
  EXPECT_EQ(room.lastItem.wFileWidth, 800);
  EXPECT_EQ(room.lastItem.wFileHeight, 600);
  EXPECT_STREQ(room.lastItem.szFileName, L"Plan");
  EXPECT_STREQ(room.lastItem.szFileExName, L"png");
  // Running now: a second send finds no idle record.
  EXPECT_FALSE(files.SendFile(kGuid, true));

  // A page picture is never kept, even when asked.
  room.ClearCalls();
  EXPECT_TRUE(files.SendFile(kGuid2, true));
  EXPECT_EQ(room.Calls()[0], "StartSendFile " + WBGuidText(kGuid2) + " /data/pics/dot.png 0 6002");
  WBFileRecord record;
  ASSERT_TRUE(files.GetFileInfo(kGuid2, &record));
  EXPECT_EQ(record.saveInServer, 0);
  EXPECT_EQ(record.transferId, room.nextId);

  // A refused start leaves the record idle and reports failure.
  MultiWBFileManager local;
  EXPECT_FALSE(local.SendFile(kGuid, false));  // local mode
  room.nextId = 0;
  const GUID third = NthGuid(3);
  ASSERT_TRUE(files.AddLocalFile(7, third, 0, "/data/pics/", "x.png"));
  EXPECT_FALSE(files.SendFile(third, false));
  ASSERT_TRUE(files.GetFileInfo(third, &record));
  EXPECT_EQ(record.transferId, 0u);
}

TEST_F(MultiWBFileManagerTest, ADownloadGetsAPrivateFolderAndARefusedOneLeavesNone) {
  EXPECT_FALSE(files.AddRemoteFile(1, kGuid, true, true, "link", 3, 4));  // local mode
  InitNetwork();
  room.nextId = 0;
  EXPECT_FALSE(files.AddRemoteFile(1, kGuid, true, true, "tcp://h:1", 3, 4));
  EXPECT_FALSE(fs::exists(DownloadFolder(kGuid)));
  EXPECT_EQ(files.RecordCount(), 0u);
  room.nextId = uint32_t(E_UNEXPECTED);  // the room manager's refusal as an id
  EXPECT_FALSE(files.AddRemoteFile(1, kGuid, true, true, "tcp://h:1", 3, 4));
  EXPECT_FALSE(fs::exists(DownloadFolder(kGuid)));

  room.nextId = 0x20005;
  room.ClearCalls();
  ASSERT_TRUE(files.AddRemoteFile(1, kGuid, true, true, "tcp://h:1", 3, 4));
  EXPECT_EQ(room.Calls()[0],
            "StartRecvFile " + WBGuidText(kGuid) + " 4 3 tcp://h:1 " + DownloadFolder(kGuid) + " 0 1 6002");
  struct stat st {};
  ASSERT_EQ(stat(DownloadFolder(kGuid).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(files.AddRemoteFile(1, kGuid, true, true, "tcp://h:1", 3, 4));  // registered already

  // Pages are asked for in windows of the page count, at most 999.
  room.ClearCalls();
  files.SetDownloadPageCount(5000);
  EXPECT_TRUE(files.TransferSubFile(kGuid, 12));
  files.SetDownloadPageCount(4);
  EXPECT_TRUE(files.TransferSubFile(kGuid, 0));
  EXPECT_TRUE(files.TransferSubFile(kGuid2, 0));  // unknown: nothing, still true
  EXPECT_EQ(room.Calls(), (std::vector<std::string>{"TransferSubFile 131077 12 999 1", "TransferSubFile 131077 0 4 1"}));
}

TEST_F(MultiWBFileManagerTest, TransferEventsReachTheBoardsAndAnUnknownTransferIsLoggedAndIgnored) {
  InitNetwork();
  room.nextId = 0x30007;
  ASSERT_TRUE(files.AddRemoteFile(5, kGuid, false, true, "tcp://h:1", 3, 4));
  room.subFilePath = L"/wb/page-2.png";
  room.ClearCalls();

  Event(4099, 0x0008, 2);  // another transfer
  EXPECT_EQ(log.Count("Invalid File Event,FileID = 8,Event = 4099.\n"), 1u);
  EXPECT_TRUE(notify.calls.empty());
  EXPECT_TRUE(room.Calls().empty());

  Event(4099, 0x0007, 2);
  Event(4101, 0x0007);
  Event(4112, 0x0007);
  Event(4100, 0x0007);
  Event(4102, 0x0007);  // others: nothing
  const std::string g = WBGuidText(kGuid);
  EXPECT_EQ(notify.calls, (std::vector<std::string>{"OnGetSubFile 5 " + g + " 2 /wb/page-2.png",
                                                    "OnFileProgress 5 0 1000 250",
                                                    "OnAddFileNode 5 77 9 tcp://127.0.0.1:7000"}));
  EXPECT_EQ(room.Calls(), (std::vector<std::string>{"GetSubFileInfo 196615 2", "GetProgress 196615",
                                                    "GetFileSrvInfo 196615", "GetFileUrl 196615 2048"}));
  // A page the room manager cannot describe reports nothing.
  room.subFilePath.clear();
  notify.calls.clear();
  Event(4099, 0x0007, 3);
  EXPECT_TRUE(notify.calls.empty());

  room.ClearCalls();
  Event(4098, 0x0007);
  EXPECT_EQ(notify.calls, (std::vector<std::string>{"OnFileFinished 5 " + g + " 0"}));
  EXPECT_EQ(room.Calls(), (std::vector<std::string>{"StopFile 196615"}));
  WBFileRecord record;
  ASSERT_TRUE(files.GetFileInfo(kGuid, &record));
  EXPECT_EQ(record.transferId, 0u);
  Event(4097, 0x0007);  // the transfer is over: no record answers it
  EXPECT_EQ(log.Count("Invalid File Event,FileID = 7,Event = 4097.\n"), 1u);

  // A failed upload.
  ASSERT_TRUE(files.AddLocalFile(5, kGuid2, 0, "/data/", "x.png"));
  room.nextId = 0x40009;
  ASSERT_TRUE(files.SendFile(kGuid2, false));
  notify.calls.clear();
  Event(4097, 0x0009);
  EXPECT_EQ(notify.calls, (std::vector<std::string>{"OnFileError 5 " + WBGuidText(kGuid2) + " 1"}));
}

TEST_F(MultiWBFileManagerTest, EventsPostedByTheRoomFileManagerReachTheCoreOnTheDispatcherThread) {
  InitNetwork();
  room.nextId = 0x70004;
  ASSERT_TRUE(files.AddRemoteFile(2, kGuid, false, true, "tcp://h:1", 3, 4));
  WBASE_NOTIFY posted;
  dispatcher.FileDispatcher()->GetNotify(&posted);
  ASSERT_TRUE(WBASELIB::WBaseNotifyDeliver(&posted, 4101, 0x0004, 0));
  for (int i = 0; i < 500 && dispatcher.QueuedCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dispatcher.Stop();  // joins the thread: what it wrote is visible here
  ASSERT_EQ(notify.calls, (std::vector<std::string>{"OnFileProgress 2 0 1000 250"}));
  EXPECT_NE(notify.lastThread, std::this_thread::get_id());
}

// A board that forgets its file while told that the transfer ended: the transfer is
// stopped once, by the forgetting.
TEST_F(MultiWBFileManagerTest, AFileForgottenDuringItsFinishedEventIsStoppedOnce) {
  InitNetwork();
  room.nextId = 0x60003;
  ASSERT_TRUE(files.AddRemoteFile(4, kGuid, false, false, "tcp://h:1", 3, 4));
  notify.onFinished = [this](const GUID& guid) { files.RemoveFile(guid); };
  room.ClearCalls();
  Event(4098, 0x0003);
  EXPECT_EQ(room.Calls(), (std::vector<std::string>{"StopFile 393219"}));
  EXPECT_EQ(files.RecordCount(), 0u);
  EXPECT_FALSE(fs::exists(DownloadFolder(kGuid)));
}

size_t StartsIn(const std::vector<std::string>& calls) {
  return size_t(std::count_if(calls.begin(), calls.end(),
                              [](const std::string& c) { return c.rfind("StartRecvFile ", 0) == 0; }));
}

TEST_F(MultiWBFileManagerTest, APeersFilesOnABoardAreBoundedAndDownloadAFewAtATime) {
  InitNetwork();
  std::vector<GUID> guids;
  for (uint32_t i = 0; i < 300; ++i) {
    GUID guid = kGuid;
    guid.Data1 = 0x7000 + i;
    guids.push_back(guid);
    room.nextId = 100 + i;
    EXPECT_EQ(files.AddRemoteFile(3, guid, false, false, "tcp://h:1", 3, 4), i < kWBMaxBoardFiles) << i;
  }
  EXPECT_EQ(log.CountContaining("AddRemoteFile refused: board 3 holds 256 files"), 1u);
  EXPECT_EQ(files.RecordCount(), kWBMaxBoardFiles);
  // Four run; the others wait and have no folder yet.
  EXPECT_EQ(StartsIn(room.Calls()), kWBMaxDownloads);
  EXPECT_TRUE(fs::exists(DownloadFolder(guids[3])));
  EXPECT_FALSE(fs::exists(DownloadFolder(guids[4])));
  // Another board's file waits too, and so does a board's own document, asked for
  // pages while it waits; once its board is shown it is the first to start.
  room.nextId = 900;
  EXPECT_TRUE(files.AddRemoteFile(4, kGuid2, false, false, "tcp://h:1", 3, 4));
  GUID document = kGuid;
  document.Data1 = 0x9999;
  EXPECT_TRUE(files.AddRemoteFile(3, document, true, true, "tcp://h:1", 3, 4));
  EXPECT_TRUE(files.TransferSubFile(document, 7));
  EXPECT_EQ(StartsIn(room.Calls()), kWBMaxDownloads);
  EXPECT_FALSE(fs::exists(DownloadFolder(document)));
  files.SetShownBoard(3);

  // A finished, a failed and a forgotten download each let the next one start.
  room.ClearCalls();
  room.nextId = 499;
  Event(4098, 100);
  EXPECT_EQ(StartsIn(room.Calls()), 1u);
  EXPECT_TRUE(fs::exists(DownloadFolder(document)));
  EXPECT_FALSE(fs::exists(DownloadFolder(kGuid2)));
  const std::vector<std::string> calls = room.Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("TransferSubFile 499 7 ", 0) == 0; }),
            1);
  room.ClearCalls();
  room.nextId = 500;
  Event(4097, 101);
  EXPECT_EQ(StartsIn(room.Calls()), 1u);
  EXPECT_TRUE(fs::exists(DownloadFolder(kGuid2)));
  room.nextId = 501;
  files.RemoveFile(guids[2]);
  EXPECT_EQ(StartsIn(room.Calls()), 2u);
  EXPECT_TRUE(fs::exists(DownloadFolder(guids[4])));
  EXPECT_FALSE(fs::exists(DownloadFolder(guids[5])));
  // A waiting one forgotten starts nothing and made nothing.
  room.ClearCalls();
  files.RemoveFile(guids[200]);
  EXPECT_EQ(StartsIn(room.Calls()), 0u);
  // Closing the board forgets them all, waiting ones too.
  files.RemoveWBFiles(3);
  EXPECT_EQ(files.RecordCount(), 1u);
  EXPECT_EQ(StartsIn(room.Calls()), 0u);
}

TEST_F(MultiWBFileManagerTest, PeersFilesOnManyBoardsDownloadAFewAtATimeInAll) {
  InitNetwork();
  // Four files on each of 64 boards: four downloads run in all, not four a board.
  std::vector<GUID> guids;
  for (uint32_t board = 0; board < 64; ++board)
    for (uint32_t i = 0; i < 4; ++i) {
      GUID guid = kGuid;
      guid.Data1 = 0x8000 + board * 4 + i;
      guids.push_back(guid);
      room.nextId = 100 + board * 4 + i;
      EXPECT_TRUE(files.AddRemoteFile(10 + board, guid, false, false, "tcp://h:1", 3, 4));
    }
  EXPECT_EQ(StartsIn(room.Calls()), kWBMaxDownloads);
  // An ended download lets the next start, from a board that has none running.
  room.ClearCalls();
  room.nextId = 600;
  Event(4098, 100);
  EXPECT_EQ(StartsIn(room.Calls()), 1u);
  EXPECT_TRUE(fs::exists(DownloadFolder(guids[4])));
  EXPECT_FALSE(fs::exists(DownloadFolder(guids[5])));
  // Closing a board with downloads running lets others start.
  room.ClearCalls();
  room.nextId = 700;
  files.RemoveWBFiles(10);
  EXPECT_EQ(StartsIn(room.Calls()), 3u);
}

TEST_F(MultiWBFileManagerTest, AFileNodeNamingAKeptDocumentDoesNotRemoveItWhenDeleted) {
  InitNetwork();
  // A document kept from an earlier meeting, in the folder its GUID names.
  fs::create_directories(DownloadFolder(kGuid));
  Write(DownloadFolder(kGuid) + "report.pdf", "kept");
  room.nextId = 0x60001;
  ASSERT_TRUE(files.AddRemoteFile(2, kGuid, false, false, "tcp://h:1", 3, 4));
  files.RemoveFile(kGuid);
  EXPECT_EQ(testsupport::ReadFile(DownloadFolder(kGuid) + "report.pdf"), "kept");
  // A folder this session made goes with its record.
  room.nextId = 0x60002;
  ASSERT_TRUE(files.AddRemoteFile(2, kGuid2, false, false, "tcp://h:1", 3, 4));
  ASSERT_TRUE(fs::exists(DownloadFolder(kGuid2)));
  files.RemoveFile(kGuid2);
  EXPECT_FALSE(fs::exists(DownloadFolder(kGuid2)));
}

TEST_F(MultiWBFileManagerTest, ForgettingADownloadRemovesItsFolderWithoutFollowingLinks) {
  InitNetwork();
  // Something of the user's outside the whiteboard folder, linked from inside a page folder.
  const std::string outside = root + "/keep";
  fs::create_directory(outside);
  Write(outside + "/precious.txt", "mine");

  room.nextId = 0x50001;
  ASSERT_TRUE(files.AddRemoteFile(9, kGuid, false, true, "tcp://h:1", 3, 4));
  const std::string folder = DownloadFolder(kGuid);
  fs::create_directory(folder + "pages");
  Write(folder + "pages/1.png", "png");
  fs::create_directory_symlink(outside, folder + "pages/link");
  room.nextId = 0x50002;
  ASSERT_TRUE(files.AddRemoteFile(9, kGuid2, true, true, "tcp://h:1", 3, 4));  // the board's document

  room.ClearCalls();
  files.RemoveWBFiles(9);
  EXPECT_EQ(room.Calls(), (std::vector<std::string>{"StopFile 327681", "StopFile 327682"}));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
  EXPECT_TRUE(fs::exists(DownloadFolder(kGuid2)));  // a downloaded main document stays
  EXPECT_EQ(files.RecordCount(), 0u);

  // A local file's folder is the user's: never removed.
  const std::string pics = root + "/pics/";
  fs::create_directory(pics);
  ASSERT_TRUE(files.AddLocalFile(9, kGuid, 1, pics.c_str(), "a.png"));
  files.RemoveFile(kGuid);
  EXPECT_TRUE(fs::exists(pics));
}

// The download's own folder replaced by a link after it was made: forgetting the record
// removes the link's target's files neither by the link nor through it.
TEST_F(MultiWBFileManagerTest, ForgettingADownloadWhoseFolderBecameALinkLeavesTheTargetAlone) {
  InitNetwork();
  const std::string outside = root + "/keep";
  fs::create_directory(outside);
  Write(outside + "/precious.txt", "mine");
  room.nextId = 0x60001;
  ASSERT_TRUE(files.AddRemoteFile(9, kGuid, false, true, "tcp://h:1", 3, 4));
  const std::string folder = DownloadFolder(kGuid);
  fs::remove(folder);
  fs::create_directory_symlink(outside, folder.substr(0, folder.size() - 1));

  files.RemoveFile(kGuid);
  EXPECT_EQ(files.RecordCount(), 0u);
  EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
  EXPECT_TRUE(fs::is_symlink(folder.substr(0, folder.size() - 1)));
}

TEST_F(MultiWBFileManagerTest, LoadStreamReadsTheWholeFileOrARangeAndStaysInTheRecordsFolder) {
  const std::string folder = root + "/doc/";
  fs::create_directory(folder);
  std::string bytes(40000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  Write(folder + "a.bin", bytes);
  Write(root + "/secret", "secret");
  ASSERT_TRUE(files.AddLocalFile(1, kGuid, 0, folder.c_str(), "a.bin"));

  uint32_t size = 99;
  auto whole = files.LoadStream(kGuid, "a.bin", 0, 0, &size);
  ASSERT_NE(whole, nullptr);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.get()), size), bytes);

  EXPECT_EQ(files.LoadStream(kGuid, "a.bin", 5, 0, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(log.Count("CFileManager::LoadStream222:dwFileSize < dwPos+dwLength\n"), 1u);

  auto range = files.LoadStream(kGuid, "a.bin", 20000, 20000, &size);  // across several 16 KiB reads
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(range.get()), size), bytes.substr(20000));
  EXPECT_EQ(files.LoadStream(kGuid, "a.bin", 20001, 20000, &size), nullptr);
  EXPECT_EQ(files.LoadStream(kGuid, "a.bin", 0xFFFFFFF0u, 0x20, &size), nullptr);  // no 32-bit wrap

  EXPECT_EQ(files.LoadStream(kGuid, nullptr, 0, 0, &size), nullptr);
  EXPECT_EQ(files.LoadStream(kGuid2, "a.bin", 0, 0, &size), nullptr);
  EXPECT_EQ(files.LoadStream(kGuid, "../secret", 0, 0, &size), nullptr);
  EXPECT_EQ(files.LoadStream(kGuid, "missing", 0, 0, &size), nullptr);
  // Links inside the folder are not followed, wherever they stand in the name.
  fs::create_directory(root + "/outside");
  Write(root + "/outside/s.bin", "secret");
  fs::create_directory_symlink(root + "/outside", folder + "sub");
  fs::create_symlink(root + "/outside/s.bin", folder + "l.bin");
  fs::create_directory(folder + "real");
  Write(folder + "real/r.bin", "inside");
  EXPECT_EQ(files.LoadStream(kGuid, "sub/s.bin", 0, 0, &size), nullptr);
  EXPECT_EQ(files.LoadStream(kGuid, "l.bin", 0, 0, &size), nullptr);
  auto inner = files.LoadStream(kGuid, "real/r.bin", 0, 0, &size);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inner.get()), size), "inside");

  char path[64];
  EXPECT_FALSE(files.GetFilePath(kGuid, "../secret", path, sizeof path));
  EXPECT_FALSE(files.GetFilePath(kGuid, "a.bin", path, uint32_t(folder.size() + 5)));  // no room for the zero
  ASSERT_TRUE(files.GetFilePath(kGuid, "a.bin", path, uint32_t(folder.size() + 6)));
  EXPECT_EQ(std::string(path), folder + "a.bin");
}

// Boards register files on the thread that opens them while the dispatcher thread
// handles transfer events and removals: the record list must be guarded.
TEST_F(MultiWBFileManagerTest, RegistrationAndDispatcherEventsRunTogether) {
  InitNetwork();
  constexpr uint32_t kFiles = 300;
  std::thread opener([&] {
    for (uint32_t i = 1; i <= kFiles; ++i) files.AddLocalFile(i % 3, NthGuid(i), 0, "/data/", "p.png");
  });
  for (uint32_t i = 1; i <= kFiles; ++i) {
    WBASE_NOTIFY posted;
    dispatcher.FileDispatcher()->GetNotify(&posted);
    WBASELIB::WBaseNotifyDeliver(&posted, 4101, i & 0xFFFF, 0);
    if (i % 50 == 0) files.RemoveWBFiles(i % 3);
    std::vector<WBFileRecord> copy;
    files.GetWBFiles(1, &copy);
  }
  opener.join();
  for (int i = 0; i < 500 && dispatcher.QueuedCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dispatcher.Stop();
  EXPECT_LE(files.RecordCount(), size_t(kFiles));
}

// The room file manager has locks of its own and may be slow: while any call into it is in
// progress, another thread registering a board's file must not wait for it.
TEST_F(MultiWBFileManagerTest, TheRoomFileManagerIsNeverCalledUnderTheRecordLock) {
  InitNetwork();
  ASSERT_TRUE(files.AddLocalMainFile(7, kGuid, 0, 1, "Plan", "/data/docs", "plan.png", "png", 800, 600));
  room.subFilePath = L"/wb/page.png";
  std::atomic<uint32_t> next{100};
  std::atomic<int> blocked{0};
  std::atomic<int> calls{0};
  // A registration that waits is joined after the call returned, never inside it.
  std::vector<std::thread> others;
  room.duringCall = [&] {
    ++calls;
    const GUID guid = NthGuid(next++);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> registered = done->get_future();
    others.emplace_back([&, guid, done] {
      files.AddLocalFile(9, guid, 0, "/data/", "p.png");
      done->set_value();
    });
    if (registered.wait_for(std::chrono::seconds(3)) != std::future_status::ready) ++blocked;
  };
  EXPECT_TRUE(files.SendFile(kGuid, true));  // StartSendFile2
  room.nextId = 0x40009;
  ASSERT_TRUE(files.AddRemoteFile(5, kGuid2, false, true, "tcp://h:1", 3, 4));  // StartRecvFile
  EXPECT_TRUE(files.TransferSubFile(kGuid2, 0));
  Event(4101, 0x0009);  // GetProgress
  Event(4099, 0x0009, 1);  // GetSubFileInfo
  Event(4112, 0x0009);  // GetFileSrvInfo
  Event(4098, 0x0009);  // StopFile
  room.duringCall = nullptr;
  for (std::thread& other : others) other.join();
  EXPECT_GE(calls.load(), 7);
  EXPECT_EQ(blocked.load(), 0);
}

}  // namespace multiwbfilemanager_test
