// The room-file bridge against a file manager whose transfers report from worker
// threads, and the real "FileManager2" before it logs in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/CFileManager.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/main_loop.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FileManagerLogin.h"
#include "tests/support/FileManagerStubs.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "ui/bridges/adaptors/FileManagerAdaptor.h"

namespace filemanageradaptortest {

// A folder GUID that parses, for the tests that are not about GUID text.
const char* const kFolderGuid = "0000000a,000b,000c,01,02,03,04,05,06,07,08";

// The UTF-32LE bytes iconv makes of the UTF-8 text.
std::string Iconv(const std::string& utf8) {
  // The text stands between single quotes in the shell command, so it must not contain one. printf
  // '%s' adds no newline, which would otherwise come out as one more character.
  const std::string command = "printf '%s' '" + utf8 + "' | iconv -f UTF-8 -t UTF-32LE";
  std::string out;
  // If the pipe cannot be opened the result stays empty, so a caller should check for that before
  // using it as the expected value.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}
// The bytes as they lie in memory. They can equal iconv's UTF-32LE output only where wchar_t is 32
// bits wide and little-endian.
std::string BytesOf(const std::wstring& wide) {
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// Records names and paths; each transfer sends numbered messages from a thread of its
// own until it has sent `count` or is stopped (StopFile waits for that thread).
class WorkerFileManager final : public testsupport::FileManagerStubs {
 public:
  // Joins what is still running, because destroying a joinable std::thread ends the program. Stop
  // leaves its entry in the map, so the loop's iterators stay valid.
  ~WorkerFileManager() {
    for (auto& [id, worker] : m_workers) Stop(id);
  }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed, because the manager lives on a test's stack and must not be deleted by a
  // Release.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Initialize(ISessionManager2*, const wchar_t*, const wchar_t*) override { return 0; }
  HRESULT Login(uint16_t, const char*, const char*, int32_t, uint32_t, int32_t, const char*, const wchar_t*,
                const char*, const char*, const char*, IFileListNotify*) override {
    return 0;
  }
  HRESULT Logout() override { return 0; }
  HRESULT AddDir(const GUID*, const GUID*, const wchar_t* name) override {
    calls.push_back("AddDir");
    names.push_back(name);
    return 0;
  }
  HRESULT DeleteDir(const GUID*) override {
    calls.push_back("DeleteDir");
    return 0;
  }
  HRESULT Rename(const GUID*, const wchar_t* name) override {
    calls.push_back("Rename");
    names.push_back(name);
    return 0;
  }
  // Adds two entries to `names`, the path and then the main file's name; StartRecvFile adds the
  // folder and then the name. Tests index `names` by this order. Both pointers must point to text,
  // since a std::wstring is built from each.
  uint32_t StartSendFile(const GUID*, const wchar_t* path, const wchar_t* main, const WBASE_NOTIFY* notify) override {
    names.push_back(path);
    names.push_back(main);
    return Launch(*notify);
  }
  uint32_t StartRecvFile(const GUID*, uint32_t, uint16_t, const char*, const wchar_t* folder, const wchar_t* name,
                         uint8_t, const WBASE_NOTIFY* notify) override {
    names.push_back(folder);
    names.push_back(name);
    return Launch(*notify);
  }
  HRESULT StopFile(uint32_t id) override {
    Stop(id);
    return 0;
  }
  // Fills up to the whole capacity, with no terminator when the URL is that long.
  HRESULT GetFileUrl(uint32_t, wchar_t* url, uint32_t capacity) override {
    // Copies at most `capacity` characters and adds no terminator, so a shorter URL ends where the
    // caller's buffer already holds a zero.
    url_.copy(url, capacity);
    return 0;
  }
  // Adds to the two numbers instead of setting them, so a test can see that the caller's values
  // went in as well as that the results came out.
  HRESULT GetFileSrvInfo(uint32_t, uint32_t* code, uint16_t* app, char* link, uint32_t capacity) override {
    *code += 1;
    *app += 2;
    std::snprintf(link, capacity, "TCP:10.0.0.9:1089");
    return 0;
  }

  // Read once when a transfer starts, so a later change affects later transfers alone. With 0 the
  // thread starts and ends without sending.
  int count = 50;
  std::wstring url_ = L"https://files.example/\u00e9";
  WBASE_NOTIFY lastNotify;  // of the newest transfer
  std::vector<std::string> calls;
  std::vector<std::wstring> names;

 private:
  // Runs on the thread that starts the transfer, as Stop runs on the thread that stops it. The
  // workers never touch the map, which is why it needs no lock.
  uint32_t Launch(const WBASE_NOTIFY& notify) {
    lastNotify = notify;
    const uint32_t id = m_nextId++;
    auto& worker = m_workers[id];
    // The flag has its own heap allocation, so the worker's plain pointer to it holds as long as
    // the map entry does. Entries are not erased while the manager lives, and the destructor joins
    // the threads before the map goes.
    worker.stop = std::make_unique<std::atomic<bool>>(false);
    std::atomic<bool>* stop = worker.stop.get();
    const int total = count;
    // The notify block is captured by value, since the caller's may be gone while the worker still
    // sends. The pointer handed to the callback is to this copy.
    worker.thread = std::thread([notify, id, stop, total] {
      // The flag is read between messages, so a message already being sent is finished before the
      // thread ends.
      for (int seq = 0; seq < total && !stop->load(); ++seq)
        notify.pCallback(notify.nMessage, uint64_t(seq), id, 0, notify.nUserData, &notify);
    });
    // The worker may have sent its first messages before this id reaches the caller.
    return id;
  }
  // Sets the flag before joining; the other way round the join would last until all messages had
  // been sent. An unknown id, or one already joined, returns at once, so a StopFile followed by
  // the destructor is harmless.
  void Stop(uint32_t id) {
    auto found = m_workers.find(id);
    if (found == m_workers.end() || !found->second.thread.joinable()) return;
    found->second.stop->store(true);
    found->second.thread.join();
  }
  // Members are destroyed in reverse order, the flag before the thread, so the thread must have
  // been joined by then.
  struct Worker {
    std::thread thread;
    std::unique_ptr<std::atomic<bool>> stop;
  };
  // Starts at 1, because the tests take an id of 0 to mean that no transfer was started.
  uint32_t m_nextId = 1;
  std::map<uint32_t, Worker> m_workers;
};

// Keeps (transfer, sequence) of each message, and whether it ran on the main thread.
class Receiver final : public FileTransferTarget {
 public:
  // The array holds the message number, then the sequence number, then the transfer id, all as
  // NSNumber; the cast does not check the type. A call on another thread is counted here and
  // judged later by the test.
  void OnMessage(const std::shared_ptr<NSArray>& message) {
    auto number = [&](size_t i) { return static_cast<const NSNumber&>(*message->objectAtIndex(i)).integerValue(); };
    got.push_back({number(0), number(1), number(2)});
    if (std::this_thread::get_id() != main) offMain++;
  }
  struct Got {
    long long message, seq, transfer;
  };
  std::vector<Got> got;
  int offMain = 0;
  // Taken when the receiver is constructed, so a receiver has to be created on the thread that
  // runs the main loop.
  std::thread::id main = std::this_thread::get_id();
};
// The cast turns a pointer to a Receiver method into one for the base class. It may be called only
// on an object that really is a Receiver, so the target passed with it must be one.
const FileTransferTarget::Selector kOnMessage = static_cast<FileTransferTarget::Selector>(&Receiver::OnMessage);

}  // namespace filemanageradaptortest
using namespace filemanageradaptortest;

TEST(FileManagerAdaptor, NonAsciiNamesAndPathsArriveAsUtf32) {
  // Runs what earlier tests left in the process-wide main loop, so that none of it is delivered
  // during this one.
  platform::ProcessMainLoop().RunUntilIdle();
  WorkerFileManager manager;
  // No messages are wanted here: the test looks only at the arguments the manager was given.
  manager.count = 0;
  FileManagerAdaptor adaptor(&manager);
  auto receiver = std::make_shared<Receiver>();
  const std::string name = "Entw\xC3\xBC" "rfe \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x93\x84";
  const std::string path = "/tmp/\xC3\xA9t\xC3\xA9/\xE6\x96\x87.pdf";
  EXPECT_EQ(adaptor.AddDir(NSString::from(kFolderGuid).get(), NSString::from(kFolderGuid).get(),
                           NSString::from(name).get()), 0);
  EXPECT_EQ(adaptor.Rename(NSString::from(kFolderGuid).get(), NSString::from(name).get()), 0);
  EXPECT_NE(adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from(path).get(),
                                  NSString::from(name).get(), receiver, kOnMessage), 0u);
  EXPECT_NE(adaptor.StartRecvFile(NSString::from(kFolderGuid).get(), 5, 6, NSString::from("TCP:1.2.3.4:1").get(),
                                  NSString::from(path).get(), NSString::from(name).get(), false, receiver, kOnMessage),
            0u);
  // AddDir and Rename add one name each, the send and the receive two each, which makes six. The
  // check is fatal because the lines below index up to 5.
  ASSERT_EQ(manager.names.size(), 6u);
  const std::string wantName = Iconv(name), wantPath = Iconv(path);
  // Guards the oracle: had iconv not run, the comparisons below would be against nothing.
  ASSERT_FALSE(wantName.empty());
  EXPECT_EQ(BytesOf(manager.names[0]), wantName);
  EXPECT_EQ(BytesOf(manager.names[1]), wantName);
  EXPECT_EQ(BytesOf(manager.names[2]), wantPath);
  EXPECT_EQ(BytesOf(manager.names[3]), wantName);
  EXPECT_EQ(BytesOf(manager.names[4]), wantPath);
  EXPECT_EQ(BytesOf(manager.names[5]), wantName);
}

// Two transfers for two windows: each window gets its own transfer's messages, in
// order, on the main thread (a later start no longer redirects the first).
TEST(FileManagerAdaptor, TwoTransfersReportToTheirOwnTargetsInOrder) {
  platform::ProcessMainLoop().RunUntilIdle();
  WorkerFileManager manager;
  manager.count = 300;
  FileManagerAdaptor adaptor(&manager);
  auto first = std::make_shared<Receiver>(), second = std::make_shared<Receiver>();
  const unsigned long one =
      adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from("/a").get(), nullptr, first, kOnMessage);
  const unsigned long two =
      adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from("/b").get(), nullptr, second, kOnMessage);
  // The workers run on their own, but messages reach the receivers only while this thread pumps
  // the loop. If the limit runs out, the two size checks below tell which window fell short.
  platform::ProcessMainLoop().PumpUntil([&] { return first->got.size() == 300 && second->got.size() == 300; }, 10000);
  ASSERT_EQ(first->got.size(), 300u);
  ASSERT_EQ(second->got.size(), 300u);
  // Sequence number i at position i rules out a lost, doubled or swapped message, and the transfer
  // id rules out one meant for the other window.
  for (long long i = 0; i < 300; ++i) {
    EXPECT_EQ(first->got[i].message, 200);
    EXPECT_EQ(first->got[i].seq, i);
    EXPECT_EQ(first->got[i].transfer, (long long)one);
    EXPECT_EQ(second->got[i].seq, i);
    EXPECT_EQ(second->got[i].transfer, (long long)two);
  }
  EXPECT_EQ(first->offMain + second->offMain, 0);
}

// The main thread stops a transfer whose worker is sending: the worker never waits
// for the main thread, so the stop returns.
TEST(FileManagerAdaptor, StopFileOnTheMainThreadWhileAWorkerSendsReturns) {
  platform::ProcessMainLoop().RunUntilIdle();
  WorkerFileManager manager;
  // Large enough that the worker should still be sending when the stop comes.
  manager.count = 1000000;
  FileManagerAdaptor adaptor(&manager);
  auto receiver = std::make_shared<Receiver>();
  const unsigned long id =
      adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from("/a").get(), nullptr, receiver, kOnMessage);
  // The main loop is not pumped during this sleep, so nothing the worker sends is delivered yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the worker is sending
  const auto started = std::chrono::steady_clock::now();
  // StopFile joins the worker on this very thread. A worker that waited for its message to be
  // handled here would never end, and neither would the join.
  EXPECT_EQ(adaptor.StopFile(uint32_t(id)), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  platform::ProcessMainLoop().RunUntilIdle();
  // How many messages got out before the stop depends on timing, so the count is left open. Those
  // that did must run from 0 upwards without a gap.
  for (size_t i = 0; i < receiver->got.size(); ++i) ASSERT_EQ(receiver->got[i].seq, (long long)i);
}

TEST(FileManagerAdaptor, OtherMessagesGoneTargetsAndReleasedAdaptorsAreDropped) {
  platform::ProcessMainLoop().RunUntilIdle();
  WorkerFileManager manager;
  manager.count = 0;
  auto receiver = std::make_shared<Receiver>();
  // Kept outside the inner block, so the route can be tried again after the adaptor has been
  // destroyed.
  uint64_t route = 0;
  {
    FileManagerAdaptor adaptor(&manager);
    adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from("/a").get(), nullptr, receiver, kOnMessage);
    const WBASE_NOTIFY notify = manager.lastNotify;
    // The callback is a free function, and this number is what leads it back to the right adaptor
    // and target.
    route = notify.nUserData;
    EXPECT_EQ(notify.nNotifyMode, WBASE_NOTIFYMODE_CALLBACK);
    EXPECT_EQ(notify.nMessage, 200u);
    // Called directly on the main thread, yet the receiver gets the message only once the loop has
    // run. The answer 1 means the message was accepted.
    EXPECT_EQ(FileTransferMsgCallBack(200, 7, 0, 0, route, &notify), 1);
    platform::ProcessMainLoop().RunUntilIdle();
    ASSERT_EQ(receiver->got.size(), 1u);
    // The same live route with a different message number: 0 shows that only message 200 is passed
    // on.
    EXPECT_EQ(FileTransferMsgCallBack(201, 8, 0, 0, route, nullptr), 0);
    auto gone = std::make_shared<Receiver>();
    adaptor.StartSendFile(NSString::from(kFolderGuid).get(), NSString::from("/b").get(), nullptr, gone, kOnMessage);
    const uint64_t goneRoute = manager.lastNotify.nUserData;
    // Drops the test's reference, which must be the last one. The 0 expected next depends on the
    // adaptor not keeping its target alive.
    gone.reset();  // that window goes
    EXPECT_EQ(FileTransferMsgCallBack(200, 10, 0, 0, goneRoute, nullptr), 0);
  }
  // The receiver still exists here, so the 0 comes from the route having gone and not from a
  // missing target.
  EXPECT_EQ(FileTransferMsgCallBack(200, 9, 0, 0, route, nullptr), 0);  // adaptor released
}

TEST(FileManagerAdaptor, MalformedGuidCallsNothing) {
  WorkerFileManager manager;
  FileManagerAdaptor adaptor(&manager);
  for (const char* text : {"", "0,0,0", "zz,0,0,0,0,0,0,0,0,0,0", "not a guid"}) {
    // 0x80070057 is E_INVALIDARG. Going through int32_t makes it negative, -2147024809, also where
    // long has 64 bits; a direct conversion would give 2147942487 there.
    EXPECT_EQ(adaptor.DeleteDir(NSString::from(text).get()), long(int32_t(0x80070057))) << text;
    EXPECT_EQ(adaptor.Rename(NSString::from(text).get(), NSString::from("x").get()), long(int32_t(0x80070057)));
  }
  EXPECT_EQ(adaptor.DeleteDir(nullptr), long(int32_t(0x80070057)));
  // The return codes alone would not show whether the manager had been called first and the error
  // reported afterwards.
  EXPECT_TRUE(manager.calls.empty());
  // The same call with a GUID that parses does reach the manager, so the empty list above means
  // something.
  EXPECT_EQ(adaptor.DeleteDir(NSString::from(kFolderGuid).get()), 0);
  EXPECT_EQ(manager.calls, std::vector<std::string>{"DeleteDir"});
}

TEST(FileManagerAdaptor, UrlAndServerInfoFillTheCallersObjects) {
  WorkerFileManager manager;
  FileManagerAdaptor adaptor(&manager);
  auto url = NSMutableString::make(), link = NSMutableString::make();
  EXPECT_EQ(adaptor.GetFileUrl(1, url.get(), 64), 0);
  EXPECT_EQ(url->utf8(), "https://files.example/\xC3\xA9");
  // Start values that differ from zero: the manager adds 1 and 2, so 11 and 22 show that these
  // went in and the sums came back.
  long code = 10, app = 20;
  EXPECT_EQ(adaptor.GetFileSrvInfo(1, &code, &app, link.get(), 256), 0);
  EXPECT_EQ(code, 11);
  EXPECT_EQ(app, 22);
  EXPECT_EQ(link->utf8(), "TCP:10.0.0.9:1089");

  // What the manager hands back replaces what the string held, also when it is empty or
  // no text; a URL that fills the buffer is read only to the size asked for.
  const struct {
    const char* name;
    std::wstring answer;
    long size;
    std::string want;
  } answers[] = {
      {"an empty URL", L"", 64, ""},
      {"a surrogate value", std::wstring(L"https://x/") + wchar_t(0xDC00), 64, ""},
      {"a value above U+10FFFF", std::wstring(L"https://x/") + wchar_t(0x110000), 64, ""},
      {"a URL longer than the size", L"https://files.example/very/long", 8, "https://"},
  };
  for (const auto& a : answers) {
    manager.url_ = a.answer;
    url->setString("https://stale.example/earlier");
    // The result stays 0 even when the URL is unreadable: the bad text shows as an empty string
    // and not as an error code.
    EXPECT_EQ(adaptor.GetFileUrl(1, url.get(), a.size), 0) << a.name;
    EXPECT_EQ(url->utf8(), a.want) << a.name;
  }
}

TEST(FileManagerAdaptor, RealManagerBeforeLoginRefusesWithFail) {
  // The inner block ends the adaptor before the manager is deleted, so the adaptor never outlives
  // the object it was given.
  auto* manager = new CFileManager(nullptr, nullptr);
  {
    FileManagerAdaptor adaptor(manager);
    // 0x80004005 is E_FAIL. The GUID parses, so this is not the invalid-argument refusal.
    EXPECT_EQ(adaptor.DeleteFile(NSString::from(kFolderGuid).get()), long(int32_t(0x80004005)));
  }
  delete manager;
  // An adaptor without any manager answers with the same code instead of using the null pointer.
  FileManagerAdaptor none(nullptr);
  EXPECT_EQ(none.DeleteFile(NSString::from(kFolderGuid).get()), long(int32_t(0x80004005)));
}

namespace filemanageradaptortest {

constexpr uint16_t kListApp = 41;
constexpr uint16_t kTransferApp = 64;
// The upload test expects this GUID again in braces with dashes, so the two texts have to change
// together.
const char* const kUploadGuid = "0a0b0c0d,1111,2222,33,44,55,66,77,88,99,01";
const char* const kRootGuid = "00000000,0000,0000,00,00,00,00,00,00,00,00";

// A window that may act on the adaptor from inside its message: ask for the sub-files
// when its transfer finishes, or release the adaptor on the first message.
class FileWindow final : public FileTransferTarget {
 public:
  // The event is recorded before anything else, so a window that releases the adaptor still shows
  // the message that made it do so. The release also comes before the sub-file step, which
  // therefore checks again that an adaptor is there.
  void OnMessage(const std::shared_ptr<NSArray>& message) {
    auto number = [&](size_t i) { return static_cast<const NSNumber&>(*message->objectAtIndex(i)).integerValue(); };
    events.push_back(uint32_t(number(1)));
    if (std::this_thread::get_id() != main) offMain++;
    // The low 16 bits of the third value are the transfer's number, which the sub-file calls below
    // take as their id.
    const uint32_t item = uint32_t(number(2) & 0xFFFF);
    // Destroys the adaptor while one of its messages is still being handled. A second message
    // would find the pointer empty and skip this.
    if (releaseOnFirst && *releaseOnFirst) releaseOnFirst->reset();
    if (number(1) == 4098 && askSubFiles && adaptor && *adaptor) {
      FileManagerAdaptor& files = **adaptor;
      const unsigned long count = files.GetSubFileCount(item);
      for (uint32_t i = 0; i < count; ++i) {
        auto sub = std::make_shared<SubFileObj>();
        // A leftover path that the adaptor has to replace.
        sub->wszFilePath->setString("/stale");
        // A sub-file that cannot be read is left out, so the test notices it as a list that is too
        // short.
        if (files.GetSubFileInfo(item, i, sub.get()) == 0) subFiles.push_back(sub);
      }
    }
  }
  std::vector<uint32_t> events;
  std::vector<std::shared_ptr<SubFileObj>> subFiles;
  int offMain = 0;
  bool askSubFiles = false;
  // Points to the test's own unique_ptr and not to the adaptor, so the window sees at once when
  // the adaptor has been released. It owns nothing.
  std::unique_ptr<FileManagerAdaptor>* adaptor = nullptr;
  std::unique_ptr<FileManagerAdaptor>* releaseOnFirst = nullptr;
  std::thread::id main = std::this_thread::get_id();
};
const FileTransferTarget::Selector kOnFileMessage = static_cast<FileTransferTarget::Selector>(&FileWindow::OnMessage);

// The real "FileManager2" logged in to the file-list fixture, its transfers on the
// transfer-server fixture, and the adaptor in front of it.
class FileManagerAdaptorRoom : public ::testing::Test, protected testsupport::FileManagerLogin {
 protected:
  // The program's framework goes with the suite: later suites start containers of their own.
  static void TearDownTestSuite() { testsupport::ReleaseFramework(); }
  void SetUp() override {
    platform::ProcessMainLoop().RunUntilIdle();
    std::filesystem::create_directories(dir / "src");
    std::filesystem::create_directories(dir / "recv");
    // A fatal failure inside LogIn ends only LogIn. The wrapper ends SetUp as well, so no adaptor
    // is built on a manager that did not log in.
    ASSERT_NO_FATAL_FAILURE(LogIn(kTransferApp, kListApp, dir.path()));
    adaptor = std::make_unique<FileManagerAdaptor>(files);
  }
  void TearDown() override {
    // The adaptor goes first, while its manager still exists. A test may have released it already,
    // and then this does nothing.
    adaptor.reset();
    TearDownFileManager();
  }
  // Pumps the main loop while it waits, so the window's messages are delivered inside this call.
  // An event that arrived earlier counts too. False means the limit ran out.
  bool WaitFor(const FileWindow& window, uint32_t event) {
    return platform::ProcessMainLoop().PumpUntil(
        [&] { return std::find(window.events.begin(), window.events.end(), event) != window.events.end(); }, 30000);
  }

  testsupport::TempDir dir;
  std::unique_ptr<FileManagerAdaptor> adaptor;
};

}  // namespace filemanageradaptortest

// An upload the room keeps: the entry the window filled reaches the list server field
// by field, and the transfer's messages reach the window on the main thread.
TEST_F(FileManagerAdaptorRoom, UploadKeptInTheRoomCarriesTheWindowsEntry) {
  const std::string display = "Entw\xC3\xBC" "rfe \xE4\xBC\x9A\xE8\xAE\xAE";
  // The entry below sets no file size, yet the list server must be told 50000: that number comes
  // from this file.
  testsupport::WriteFile(dir / "src/draft.bin", std::string(50000, 'd'));
  WFILELISTITEMObj entry;
  entry.guidFile = NSMutableString::make(kUploadGuid);
  entry.guidParent = NSMutableString::make(kRootGuid);
  entry.fileDisplayName = NSMutableString::make(display);
  entry.fileName = NSMutableString::make("Bericht");
  entry.fileExName = NSMutableString::make("PDF");
  // Too wide for 16 bits, so the server is expected to get the low part, 640.
  entry.fileWidth = 65536 + 640;
  entry.fileHeight = 480;
  entry.subFileCount = 3;
  auto window = std::make_shared<FileWindow>();
  const unsigned long id = adaptor->StartSendFile2(&entry, NSString::from(dir / "src/draft.bin").get(), nullptr,
                                                   window, kOnFileMessage);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor(*window, 4098));
  // The window's finished message does not promise that the list server has its request yet, so
  // this waits for it separately.
  ASSERT_TRUE(list->WaitForRequests(8703, 1, 30000));
  const auto adds = list->RequestsWithId(8703);
  ASSERT_EQ(adds.size(), 1u);
  const struct {
    const char* key;
    std::string want;
  } fields[] = {
      {"Guid", "{0a0b0c0d-1111-2222-3344-556677889901}"},
      {"FileDisplayName", display},
      {"FileName", "Bericht"},
      {"FileExName", "PDF"},
      {"FileSize", "50000"},
      {"FileWidth", "640"},
      {"FileHeight", "480"},
      {"SubFileCount", "3"},
  };
  for (const auto& f : fields) {
    // Fatal, because at() throws on a missing key and the message with the field's name would be
    // lost.
    ASSERT_TRUE(adds[0].values.count(f.key)) << f.key;
    EXPECT_EQ(adds[0].values.at(f.key), f.want) << f.key;
  }
  EXPECT_EQ(window->offMain, 0);

  // An entry whose GUID text does not parse starts nothing.
  entry.guidParent = NSMutableString::make("root");
  EXPECT_EQ(adaptor->StartSendFile2(&entry, NSString::from(dir / "src/draft.bin").get(), nullptr, window,
                                    kOnFileMessage),
            0u);
  EXPECT_EQ(adaptor->StartSendFile2(nullptr, NSString::from(dir / "src/draft.bin").get(), nullptr, window,
                                    kOnFileMessage),
            0u);
  // Gives a transfer wrongly started by the two refused calls time to show up before the count is
  // taken.
  platform::ProcessMainLoop().PumpFor(100);
  // The one request belongs to the accepted upload, so neither refused call added another.
  EXPECT_EQ(list->RequestsWithId(8702).size(), 1u);
}

// A download of three files: a sub-file asked for before the transfer runs comes first,
// and the window, from inside its finished message, reads each sub-file's path, size
// and main-file mark into its own objects.
TEST_F(FileManagerAdaptorRoom, SubFilesOfADownloadAreAskedForAndRead) {
  const char* const names[] = {"a.bin", "b.bin", "c.bin"};
  for (size_t i = 0; i < 3; ++i) {
    // The sizes are 60000, 60001 and 60002 and each file has its own letter, so a mix-up between
    // sub-files shows in the sizes.
    testsupport::WriteFile(dir / (std::string("server/") + names[i]), std::string(60000 + i, char('a' + i)));
    // The last value marks the first file as the main one, which the window later reads back as
    // bMainFile.
    transfer->AddDownload({names[i], dir / (std::string("server/") + names[i]), false, i == 0});
  }
  auto window = std::make_shared<FileWindow>();
  window->askSubFiles = true;
  window->adaptor = &adaptor;
  const unsigned long id = adaptor->StartRecvFile(NSString::from(kUploadGuid).get(), 99, kTransferApp,
                                                  NSString::from(transfer->AddrLink()).get(),
                                                  NSString::from(dir / "recv").get(), nullptr, false, window,
                                                  kOnFileMessage);
  ASSERT_NE(id, 0u);
  // The transfer is not running yet, so the call answers E_FAIL. The wish is kept all the same, as
  // the first request below shows.
  EXPECT_EQ(adaptor->TransferSubFile(uint32_t(id), 2, 0, false), long(int32_t(0x80004005)));
  ASSERT_TRUE(WaitFor(*window, 4098));
  const auto requests = transfer->Requests();
  ASSERT_FALSE(requests.empty());
  // Index 2 is c.bin, the last in the list; without the call above, nothing would ask for it
  // first.
  EXPECT_EQ(requests[0].index, 2);
  ASSERT_EQ(window->subFiles.size(), 3u);
  // The window asked by index from 0 upwards, so the list is in the server's order even though
  // c.bin was fetched first.
  for (size_t i = 0; i < 3; ++i) {
    const SubFileObj& sub = *window->subFiles[i];
    EXPECT_EQ(sub.wszFilePath->utf8(), dir / (std::string("recv/") + names[i])) << i;
    EXPECT_EQ(sub.dwFileSize, 60000 + i) << i;
    // Equal to the full size: when the finished message arrives, each sub-file is complete.
    EXPECT_EQ(sub.dwTransferedSize, 60000 + i) << i;
    EXPECT_EQ(sub.bMainFile, i == 0 ? 1 : 0) << i;
  }
  // 0x80004003 is E_POINTER, the answer when there is no object to fill.
  EXPECT_EQ(adaptor->GetSubFileInfo(uint32_t(id), 0, nullptr), long(int32_t(0x80004003)));
  EXPECT_EQ(window->offMain, 0);
}

// The window releases the adaptor from inside the transfer's first message: the
// transfer runs on in the manager, and its later messages find no route.
TEST_F(FileManagerAdaptorRoom, AdaptorReleasedFromInsideItsOwnMessage) {
  testsupport::WriteFile(dir / "src/notes.txt", std::string(200000, 'n'));
  auto window = std::make_shared<FileWindow>();
  // Hands the window the fixture's own pointer, so its reset is the one the test sees and TearDown
  // finds it empty.
  window->releaseOnFirst = &adaptor;
  const unsigned long id = adaptor->StartSendFile(NSString::from(kUploadGuid).get(),
                                                  NSString::from(dir / "src/notes.txt").get(), nullptr, window,
                                                  kOnFileMessage);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return !window->events.empty(); }, 30000));
  EXPECT_EQ(adaptor, nullptr);
  // The upload still arrives at the server, which shows that the transfer belongs to the manager
  // and does not end with the adaptor.
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return !transfer->Uploaded().empty(); }, 30000));
  // Goes on pumping after the upload is complete, so that later messages would have their chance
  // to reach the window.
  platform::ProcessMainLoop().PumpFor(200);
  // The target is still alive here, so a count that stays at one shows that the adaptor's end cut
  // the route.
  EXPECT_EQ(window->events.size(), 1u);
}

// A file server that offers sub-files named to climb out of the download folder: no
// byte lands outside it, and the window still hears how the transfer ended.
TEST_F(FileManagerAdaptorRoom, HostileSubFileNamesStayInsideTheDownloadFolder) {
  const std::string outside = dir / "outside.bin";
  // Joined to the download folder, both climbing names lead to the same place:
  // "recv/../outside.bin" and "recv/sub/../../outside.bin" each come out at outside.bin beside
  // recv.
  const char* const names[] = {"main.bin", "../outside.bin", "sub/../../outside.bin"};
  for (size_t i = 0; i < 3; ++i) {
    // The server's own copies have plain names; the climbing names exist only in what it offers to
    // the client.
    testsupport::WriteFile(dir / ("server/f" + std::to_string(i)), std::string(1000 + i, 'h'));
    transfer->AddDownload({names[i], dir / ("server/f" + std::to_string(i)), false, i == 0});
  }
  auto window = std::make_shared<FileWindow>();
  const unsigned long id = adaptor->StartRecvFile(NSString::from(kUploadGuid).get(), 99, kTransferApp,
                                                  NSString::from(transfer->AddrLink()).get(),
                                                  NSString::from(dir / "recv").get(), nullptr, false, window,
                                                  kOnFileMessage);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil(
      [&] {
        // Either of the two events ends the wait, so the test does not settle which way the
        // transfer ends, only that the window is told.
        return std::find_if(window->events.begin(), window->events.end(),
                            [](uint32_t e) { return e == 4097 || e == 4098; }) != window->events.end();
      },
      30000));
  EXPECT_FALSE(std::filesystem::exists(outside));
  // Names the same place by way of the download folder, the way a joined but unresolved path would
  // reach it.
  EXPECT_FALSE(std::filesystem::exists(dir / "recv/../outside.bin"));
  EXPECT_EQ(window->offMain, 0);
}
