// "FileManager2" against the file-list and transfer-server fixtures over loopback
// sessions, with the test thread pumping the main loop: every notify and transfer event
// must arrive on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/guid_text.h"
#include "filetransfer/IFileManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "platform/main_loop.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FreePort.h"
#include "tests/support/RoomFileServers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace filemanager_flow {

namespace fs = std::filesystem;
using testsupport::FakeFileListServer;
using testsupport::FakeTransferServer;
using testsupport::FileListScript;

constexpr uint16_t kListApp = 41;
constexpr uint16_t kTransferApp = 64;
constexpr uint32_t kWaitMs = 30000;
constexpr GUID kFile = {0x0A0B0C0D, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x01}};
const char* const kFileText = "{0a0b0c0d-1111-2222-3344-556677889901}";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

struct Event {
  uint32_t code;
  uint16_t param;
  uint16_t item;
};

// The list notify and the transfer events, each checked to arrive on the main thread.
class Recorder final : public IFileListNotify {
 public:
  std::vector<std::string> calls;
  std::vector<Event> events;
  std::vector<uint32_t> loginErrors;
  int offThread = 0;

  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &Recorder::OnEvent;
    notify.nMessage = 77;
    notify.nUserData = reinterpret_cast<uint64_t>(this);
    return notify;
  }
  std::vector<uint32_t> Codes(uint32_t item) const {
    std::vector<uint32_t> out;
    for (const Event& e : events)
      if (e.item == item && e.code != 4101) out.push_back(e.code);
    return out;
  }
  bool Has(uint32_t item, uint32_t code) const {
    for (const Event& e : events)
      if (e.item == item && e.code == code) return true;
    return false;
  }

  void OnAddFile(const WFILELISTITEM* file) override { Note("add " + Narrow(file->szFileDisplayName)); }
  void OnDelFile(const GUID&) override { Note("delfile"); }
  void OnAddDir(const WFILELISTITEM* dir) override { Note("adddir " + Narrow(dir->szFileDisplayName)); }
  void OnDelDir(const GUID&) override { Note("deldir"); }
  void OnRenameRep(const GUID&, const wchar_t* name, int32_t result) override {
    Note("rename " + Narrow(name) + " " + std::to_string(result));
  }
  void OnMoveFileRep(const GUID&, const GUID&, int32_t result) override { Note("move " + std::to_string(result)); }
  void OnLoginResult(uint32_t userId, uint8_t, uint8_t save, uint32_t error) override {
    Note("login " + std::to_string(userId) + " " + std::to_string(save) + " " + std::to_string(error));
    loginErrors.push_back(error);
  }

  std::thread::id main = std::this_thread::get_id();

 private:
  static int OnEvent(uint32_t message, uint64_t code, uint64_t lParam, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Recorder*>(user);
    if (message != 77 || std::this_thread::get_id() != self->main) ++self->offThread;
    self->events.push_back({uint32_t(code), uint16_t(lParam >> 16), uint16_t(lParam & 0xFFFF)});
    return 1;
  }
  void Note(std::string call) {
    if (std::this_thread::get_id() != main) ++offThread;
    calls.push_back(std::move(call));
  }
  static std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += char(*text);
    return out;
  }
};

bool Pump(const std::function<bool()>& done, uint32_t ms = kWaitMs) {
  return platform::ProcessMainLoop().PumpUntil(done, ms);
}

class FileManagerFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "server");
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "recv");
    ASSERT_TRUE(testsupport::StartRoomFileServers(kTransferApp, kListApp, dir / "server", &transfer, &list, &script));
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr,
                                                        reinterpret_cast<void**>(&files)),
              S_OK);
    const std::wstring temp = Wide(dir / "tmp/");
    ASSERT_EQ(files->Initialize(testsupport::ClientManager(), temp.c_str(), temp.c_str()), S_OK);
  }
  void TearDown() override {
    if (files) files->Release();
    platform::ProcessMainLoop().RunUntilIdle();
    list.reset();
    transfer.reset();
  }
  void SetScript(const FileListScript& s) {
    script = s;
    script.transferAppId = kTransferApp;
    if (script.transferLink.empty()) script.transferLink = transfer->AddrLink();
    list->SetScript(script);
  }
  HRESULT LoginTo(const std::string& link) {
    return files->Login(kListApp, link.c_str(), "room-node", 31, 500, 3, "user-node", L"alice", "Upw-91x", "Rpw-33y",
                        "Tok-77z", &recorder);
  }
  void LogIn() {
    const size_t before = recorder.loginErrors.size();
    ASSERT_EQ(LoginTo(list->AddrLink()), S_OK);
    ASSERT_TRUE(Pump([&] { return recorder.loginErrors.size() > before; }));
    ASSERT_EQ(recorder.loginErrors.back(), 0u);
  }
  std::string Source(const std::string& name, size_t bytes) {
    const std::string path = dir / ("src/" + name);
    testsupport::WriteFile(path, std::string(bytes, 'x'));
    return path;
  }
  bool WaitEvent(uint32_t item, uint32_t code) { return Pump([&] { return recorder.Has(item, code); }); }

  testsupport::TempDir dir;
  std::unique_ptr<FakeTransferServer> transfer;
  std::unique_ptr<FakeFileListServer> list;
  FileListScript script;
  IFileManager* files = nullptr;
  Recorder recorder;
  WBASE_NOTIFY notify = recorder.Notify();
};

TEST_F(FileManagerFlow, LoginCarriesTheSecretsAndASecondLoginSendsNothing) {
  LogIn();
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"login 7 1 0"});
  EXPECT_EQ(files->EnableSaveFileInServer(), 1);
  ASSERT_EQ(LoginTo(list->AddrLink()), S_OK);
  platform::ProcessMainLoop().PumpFor(200);
  const std::vector<testsupport::FileListRequest> logins = list->RequestsWithId(8700);
  ASSERT_EQ(logins.size(), 1u);
  const auto& values = logins[0].values;
  EXPECT_EQ(values.at("UserPassword"), "Upw-91x");
  EXPECT_EQ(values.at("RoomPassword"), "Rpw-33y");
  EXPECT_EQ(values.at("Token"), "Tok-77z");
  EXPECT_EQ(values.at("LoginServerAddr").rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(recorder.offThread, 0);
  files->Release();
  files = nullptr;
  // The text loggers write under the framework's folders; none of them holds a secret.
  const std::string found = testsupport::ShellOutput("grep -rlE 'Upw-91x|Rpw-33y|Tok-77z' " +
                                                     testsupport::WorkFolder() + " " + testsupport::HomeFolder() +
                                                     " 2>/dev/null");
  EXPECT_EQ(found, "");
}

TEST_F(FileManagerFlow, PlainUploadRunsTheTransferAndFinishes) {
  LogIn();
  const std::wstring path = Wide(Source("notes.txt", 100000));
  const uint32_t id = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
  ASSERT_EQ(id, 1u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  const auto sends = list->RequestsWithId(8702);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].values.at("Guid"), kFileText);
  EXPECT_EQ(sends[0].values.at("ExtName"), "TXT");
  EXPECT_EQ(sends[0].values.at("FileSize"), "100000");
  EXPECT_EQ(sends[0].values.at("SaveInServer"), "0");
  EXPECT_EQ(recorder.Codes(id).front(), 4112u);
  EXPECT_EQ(recorder.Codes(id).back(), 4098u);
  EXPECT_EQ(transfer->Uploaded().size(), 1u);
  EXPECT_TRUE(list->RequestsWithId(8703).empty());
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, UploadKeptInTheRoomIsEnteredAndAnnounced) {
  LogIn();
  WFILELISTITEM item;
  item.guidFile = kFile;
  std::wcscpy(item.szFileDisplayName, L"Quarterly");
  const std::wstring path = Wide(Source("report.pdf", 70000));
  const uint32_t id = files->StartSendFile2(&item, path.c_str(), nullptr, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  ASSERT_TRUE(Pump([&] { return !recorder.calls.empty() && recorder.calls.back() == "add Quarterly"; }));
  const auto adds = list->RequestsWithId(8703);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].values.at("FileExName"), "PDF");
  EXPECT_EQ(adds[0].values.at("FileName"), "report");
  EXPECT_EQ(adds[0].values.at("FileSize"), "70000");
  EXPECT_EQ(adds[0].values.at("CreatorID"), "7");
  EXPECT_FALSE(adds[0].values.at("FileUrl").empty());
  // 4098 comes once, after the list took the file.
  std::vector<uint32_t> codes = recorder.Codes(id);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 4098u), 1);
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, ARepeatedUploadTargetStartsNoSecondTransfer) {
  FileListScript s;
  s.repeatSendReply = true;
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("once.bin", 60000));
  const uint32_t id = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
  ASSERT_TRUE(WaitEvent(id, 4098));
  platform::ProcessMainLoop().PumpFor(300);
  EXPECT_EQ(transfer->Logins().size(), 1u);
  const std::vector<uint32_t> codes = recorder.Codes(id);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 4112u), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 4098u), 1);
}

TEST_F(FileManagerFlow, FileTheServerHoldsFinishesWithoutTransfer) {
  FileListScript s;
  s.results[8702] = {8200};
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("held.bin", 5000));
  const uint32_t id = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
  ASSERT_TRUE(WaitEvent(id, 4098));
  EXPECT_EQ(recorder.Codes(id), (std::vector<uint32_t>{4112, 4098}));
  EXPECT_TRUE(transfer->Logins().empty());
}

TEST_F(FileManagerFlow, RefusalsMapToTheirErrorCodes) {
  struct Case {
    uint16_t result;
    uint16_t param;
    uint32_t error;
  };
  const Case cases[] = {{8201, 3, 1},  {8202, 4, 1},  {8468, 2, 1},  {8197, 0, 9},  {4099, 0, 9},
                        {4101, 0, 11}, {4103, 0, 8},  {8193, 0, 13}, {8198, 0, 7},  {8449, 0, 10},
                        {8477, 0, 10}, {8453, 0, 1},  {8457, 0, 1},  {1, 0, 1}};
  FileListScript s;
  for (const Case& c : cases) s.results[8702].push_back(c.result);
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("refused.bin", 10));
  for (const Case& c : cases) {
    const uint32_t id = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
    ASSERT_TRUE(WaitEvent(id, 4097)) << c.result;
    EXPECT_EQ(recorder.events.back().param, c.param) << c.result;
    EXPECT_EQ(files->GetErrorCode(id), c.error) << c.result;
    EXPECT_EQ(files->StopFile(id), S_OK);
  }
  EXPECT_TRUE(transfer->Logins().empty());
}

TEST_F(FileManagerFlow, OverLongServerLinkIsRefusedNotCut) {
  FileListScript s;
  s.transferLink = "TCP:127.0.0.1:1;" + std::string(600, 'x');
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("long.bin", 10));
  const uint32_t up = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
  ASSERT_TRUE(WaitEvent(up, 4097));
  EXPECT_EQ(files->GetErrorCode(up), 12u);
  const std::wstring folder = Wide(dir / "recv");
  const uint32_t down = files->StartRecvFile(&kFile, 1, kTransferApp, "TCP:127.0.0.1:1;", folder.c_str(), nullptr, 0,
                                             &notify);
  ASSERT_TRUE(WaitEvent(down, 4097));
  EXPECT_EQ(files->GetErrorCode(down), 12u);
  EXPECT_TRUE(transfer->Logins().empty());
}

TEST_F(FileManagerFlow, ConversionReportsItsStatesAndEntersThePages) {
  LogIn();
  const std::wstring path = Wide(Source("slides.pdf", 40000));
  const uint32_t id =
      files->StartSendFile3(&kFile, nullptr, path.c_str(), L"Slides", 1, "jpg", 320, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  const auto sends = list->RequestsWithId(8702);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].values.at("NeedConvert"), "1");
  EXPECT_EQ(sends[0].values.at("ConvertFormat"), "jpg");
  EXPECT_EQ(sends[0].values.at("ConvertDPIQuality"), "320");
  EXPECT_TRUE(list->RequestsWithId(8703).empty());

  list->SendConvertState(kFileText, 1, 0, 0, 0, "", "");
  ASSERT_TRUE(Pump([&] { return recorder.Codes(id).back() == 4113; }));
  list->SendConvertState(kFileText, 2, 3, 1024, 768, "http://pages/1", "TCP:127.0.0.9:7;");
  ASSERT_TRUE(WaitEvent(id, 4113) && Pump([&] {
    for (const Event& e : recorder.events)
      if (e.item == id && e.code == 4113 && e.param == 2) return true;
    return false;
  }));
  const auto adds = list->RequestsWithId(8703);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].values.at("ServerAddrLink"), "TCP:127.0.0.9:7;");
  EXPECT_EQ(adds[0].values.at("FileWidth"), "1024");
  EXPECT_EQ(adds[0].values.at("FileDisplayName"), "Slides");
  // A paged document, or no member could open it as a board.
  EXPECT_EQ(adds[0].values.at("FileType"), "2");
  EXPECT_EQ(adds[0].values.at("SubFileCount"), "3");
  std::vector<uint16_t> params;
  for (const Event& e : recorder.events)
    if (e.item == id && e.code == 4113) params.push_back(e.param);
  EXPECT_EQ(params, (std::vector<uint16_t>{1, 1, 2}));
  FileConvertInfo info;
  ASSERT_EQ(files->GetConvertInfo(id, &info), S_OK);
  EXPECT_EQ(info.dwConvertStatus, 1u);
  ASSERT_EQ(files->GetConvertInfo(id, &info), S_OK);
  EXPECT_EQ(info.dwConvertStatus, 2u);
  EXPECT_EQ(info.dwSubFileCount, 3u);
  EXPECT_EQ(files->GetConvertInfo(id, &info), E_FAIL);
  EXPECT_EQ(recorder.offThread, 0);
}

// A server that keeps sending states for an unfinished conversion: the item keeps the
// newest 256, oldest first, and nothing else grows.
TEST_F(FileManagerFlow, ConversionStatesKeepOnlyTheNewest) {
  FileListScript s;
  s.results[8702] = {8200};
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("endless.pdf", 100));
  const uint32_t id = files->StartSendFile3(&kFile, nullptr, path.c_str(), L"Endless", 0, "jpg", 100, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  constexpr uint32_t kSent = 300;
  for (uint32_t i = 0; i < kSent; ++i) list->SendConvertState(kFileText, 1, i, 0, 0, "", "");
  ASSERT_TRUE(Pump([&] {
    size_t states = 0;
    for (const Event& e : recorder.events) states += e.item == id && e.code == 4113 ? 1 : 0;
    return states == kSent;
  }));
  FileConvertInfo info;
  for (uint32_t expected = kSent - 256; expected < kSent; ++expected) {
    ASSERT_EQ(files->GetConvertInfo(id, &info), S_OK);
    ASSERT_EQ(info.dwSubFileCount, expected);
  }
  EXPECT_EQ(files->GetConvertInfo(id, &info), E_FAIL);
}

// Sizes travel as 32-bit values: a file of 4 GiB or more is refused before anything is
// asked of the server; one byte less still goes (sparse files, nothing is read).
TEST_F(FileManagerFlow, FilesOfFourGiBOrMoreAreRefused) {
  FileListScript s;
  s.results[8702] = {8200};
  SetScript(s);
  LogIn();
  const std::string big = dir / "src/big.bin";
  testsupport::WriteFile(big, "x");
  fs::resize_file(big, 0x100000000ull);
  const std::wstring bigPath = Wide(big);
  EXPECT_EQ(files->StartSendFile(&kFile, bigPath.c_str(), nullptr, &notify), 0u);
  EXPECT_EQ(files->GetErrorCode(1), uint32_t(E_FAIL));
  const std::wstring folder = Wide(dir / "src");
  EXPECT_EQ(files->StartSendFile(&kFile, folder.c_str(), L"big.bin", &notify), 0u);
  EXPECT_TRUE(list->RequestsWithId(8702).empty());

  fs::resize_file(big, 0xFFFFFFFFull);
  const uint32_t id = files->StartSendFile(&kFile, bigPath.c_str(), nullptr, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  const auto sends = list->RequestsWithId(8702);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(uint32_t(std::stoll(sends[0].values.at("FileSize"))), 0xFFFFFFFFu);
  EXPECT_TRUE(transfer->Logins().empty());
}

// A two-page document converted by the server into JPEG pages, entered in the room
// list, then fetched page by page from where the conversion state said.
TEST_F(FileManagerFlow, ConvertedPagesAreEnteredAndCanBeFetched) {
  const std::string document = dir / "src/deck.tiff";
  ASSERT_EQ(testsupport::Shell("convert -size 320x200 gradient:white-blue -size 320x200 xc:red " + document), 0);
  LogIn();
  const std::wstring path = Wide(document);
  const uint32_t id = files->StartSendFile3(&kFile, nullptr, path.c_str(), L"Deck", 1, "jpg", 320, &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitEvent(id, 4098));
  ASSERT_EQ(transfer->Uploaded().size(), 1u);
  const std::string uploaded = dir / ("server/" + transfer->Uploaded()[0]);
  ASSERT_EQ(list->ConvertUpload(kFileText, uploaded, "jpg", dir / "pages", transfer.get()), 2u);
  ASSERT_TRUE(Pump([&] {
    for (const Event& e : recorder.events)
      if (e.item == id && e.code == 4113 && e.param == 2) return true;
    return false;
  }));
  std::vector<uint32_t> states;
  FileConvertInfo info;
  while (files->GetConvertInfo(id, &info) == S_OK) states.push_back(info.dwConvertStatus);
  EXPECT_EQ(states, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(info.dwSubFileCount, 2u);
  const auto adds = list->RequestsWithId(8703);
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].values.at("FileWidth"), "320");
  EXPECT_EQ(adds[0].values.at("FileHeight"), "200");
  EXPECT_EQ(adds[0].values.at("FileType"), "2");
  EXPECT_EQ(adds[0].values.at("SubFileCount"), "2");
  EXPECT_EQ(adds[0].values.at("ServerAddrLink"), transfer->AddrLink());

  const std::wstring folder = Wide(dir / "recv");
  const uint32_t checkCode = uint32_t(std::stoul(adds[0].values.at("CheckCode")));
  const uint32_t down = files->StartRecvFile(&kFile, checkCode, kTransferApp, adds[0].values.at("ServerAddrLink").c_str(),
                                             folder.c_str(), nullptr, 0, &notify);
  ASSERT_TRUE(WaitEvent(down, 4098));
  for (const char* page : {"page-0.jpg", "page-1.jpg"}) {
    EXPECT_EQ(testsupport::ReadFile(dir / (std::string("recv/") + page)),
              testsupport::ReadFile(dir / (std::string("pages/") + page)))
        << page;
  }
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, DownloadKeepsASubFileRequestUntilItsTransferStarts) {
  const char* const names[] = {"a.bin", "b.bin", "c.bin"};
  for (size_t i = 0; i < 3; ++i) {
    testsupport::WriteFile(dir / (std::string("server/") + names[i]), std::string(60000 + i, char('a' + i)));
    transfer->AddDownload({names[i], dir / (std::string("server/") + names[i]), false, i == 0});
  }
  LogIn();
  const std::wstring folder = Wide(dir / "recv");
  const uint32_t id = files->StartRecvFile(&kFile, 99, kTransferApp, transfer->AddrLink().c_str(), folder.c_str(),
                                           nullptr, 0, &notify);
  ASSERT_NE(id, 0u);
  // No transfer yet: the request is kept, and the last sub file comes first once it runs.
  EXPECT_EQ(files->TransferSubFile(id, 2, 0, 0), E_FAIL);
  ASSERT_TRUE(WaitEvent(id, 4098));
  const auto asks = list->RequestsWithId(8713);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0].values.at("CheckCode"), "99");
  const std::vector<testsupport::TransferRequest> requests = transfer->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].index, 2);
  for (const char* name : names)
    EXPECT_EQ(testsupport::ReadFile(dir / (std::string("recv/") + name)),
              testsupport::ReadFile(dir / (std::string("server/") + name)))
        << name;
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, RetryGoesBackToTheListServerForSessionAndServerErrors) {
  FileListScript s;
  s.results[8702] = {8197, 8201};
  s.results[8713] = {8197};
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("retry.bin", 20000));
  const uint32_t up = files->StartSendFile(&kFile, path.c_str(), nullptr, &notify);
  ASSERT_TRUE(WaitEvent(up, 4097));
  EXPECT_EQ(files->GetErrorCode(up), 9u);
  ASSERT_EQ(files->ReTransferFile(up), S_OK);
  ASSERT_TRUE(list->WaitForRequests(8702, 2, kWaitMs));
  // The second answer is a refusal (error 1): a retry now restarts the transfer, and
  // without one that fails with error 12.
  ASSERT_TRUE(Pump([&] { return files->GetErrorCode(up) == 1; }));
  ASSERT_EQ(files->ReTransferFile(up), S_OK);
  EXPECT_EQ(files->GetErrorCode(up), 12u);
  EXPECT_EQ(list->RequestsWithId(8702).size(), 2u);

  const std::wstring folder = Wide(dir / "recv");
  const uint32_t down = files->StartRecvFile(&kFile, 5, kTransferApp, transfer->AddrLink().c_str(), folder.c_str(),
                                             nullptr, 0, &notify);
  ASSERT_TRUE(WaitEvent(down, 4097));
  EXPECT_EQ(files->GetErrorCode(down), 9u);
  ASSERT_EQ(files->ReTransferFile(down), S_OK);
  ASSERT_TRUE(list->WaitForRequests(8713, 2, kWaitMs));
}

TEST_F(FileManagerFlow, ListChangesReachEverySession) {
  LogIn();
  const GUID folder = {0xF0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  ASSERT_EQ(files->AddDir(&folder, nullptr, L"Docs"), S_OK);
  ASSERT_TRUE(Pump([&] { return !recorder.calls.empty() && recorder.calls.back() == "adddir Docs"; }));
  ASSERT_EQ(files->Rename(&folder, L"Papers"), S_OK);
  ASSERT_TRUE(Pump([&] { return recorder.calls.back() == "rename Papers 0"; }));
  ASSERT_EQ(files->MoveFile(&folder, &kFile), S_OK);
  ASSERT_TRUE(Pump([&] { return recorder.calls.back() == "move 0"; }));
  ASSERT_EQ(files->Refresh(), S_OK);
  ASSERT_TRUE(Pump([&] { return recorder.calls.back() == "adddir Papers"; }));
  ASSERT_EQ(files->DeleteDir(&folder), S_OK);
  ASSERT_TRUE(Pump([&] { return recorder.calls.back() == "deldir"; }));
  EXPECT_EQ(recorder.offThread, 0);
}

// The user interface may let the manager go from inside one of its notifies (the room is
// left when the file list answers): the handling in progress ends first.
TEST_F(FileManagerFlow, ReleasedFromInsideItsOwnNotify) {
  struct Leaver final : IFileListNotify {
    IFileManager** files = nullptr;
    bool answered = false;
    void OnAddFile(const WFILELISTITEM*) override {}
    void OnDelFile(const GUID&) override {}
    void OnAddDir(const WFILELISTITEM*) override {}
    void OnDelDir(const GUID&) override {}
    void OnRenameRep(const GUID&, const wchar_t*, int32_t) override {}
    void OnMoveFileRep(const GUID&, const GUID&, int32_t) override {}
    void OnLoginResult(uint32_t, uint8_t, uint8_t, uint32_t) override {
      answered = true;
      (*files)->Release();
      *files = nullptr;
    }
  } leaver;
  leaver.files = &files;
  ASSERT_EQ(files->Login(kListApp, list->AddrLink().c_str(), "room-node", 31, 500, 3, "user-node", L"alice", nullptr,
                         nullptr, "", &leaver),
            S_OK);
  ASSERT_TRUE(Pump([&] { return leaver.answered; }));
  EXPECT_EQ(files, nullptr);
  EXPECT_TRUE(list->WaitForRequests(8701, 1, 5000));
}

TEST_F(FileManagerFlow, AnEmptyServerLinkIsNoLogin) {
  EXPECT_EQ(LoginTo(""), E_POINTER);
  EXPECT_EQ(Pump([&] { return !recorder.loginErrors.empty(); }, 300), false);
  EXPECT_TRUE(list->Requests().empty());
  LogIn();
}

TEST_F(FileManagerFlow, SessionFailureAndCloseAreLoginErrors) {
  const std::string nobody = "TCP:127.0.0.1:" + std::to_string(testsupport::FreePort()) + ";";
  ASSERT_EQ(LoginTo(nobody), S_OK);
  ASSERT_TRUE(Pump([&] { return !recorder.loginErrors.empty(); }));
  EXPECT_EQ(recorder.loginErrors.back(), 2u);
  const std::wstring path = Wide(Source("after.bin", 10));
  EXPECT_EQ(files->StartSendFile(&kFile, path.c_str(), nullptr, &notify), 0u);
  LogIn();
  list->CloseAll();
  // The client hears of the close at its session's keep-alive tick: the session clock
  // is moved on instead of waiting for it.
  for (int step = 0; step < 100 && recorder.loginErrors.size() < 3; ++step) {
    platform::ProcessMainLoop().PumpFor(20);
    platform::AdvanceClockForTest(500 * 1000);
  }
  ASSERT_TRUE(Pump([&] { return recorder.loginErrors.size() == 3; }));
  EXPECT_EQ(recorder.loginErrors, (std::vector<uint32_t>{2, 0, 3}));
  EXPECT_EQ(recorder.loginErrors.back(), 3u);
  EXPECT_EQ(files->Refresh(), E_FAIL);
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, ItemIdsStartOverAfterLogoutAndAFolderNeedsItsMainFile) {
  FileListScript s;
  s.results[8702] = {8201, 8201, 8201};
  SetScript(s);
  LogIn();
  const std::wstring path = Wide(Source("one.bin", 10));
  EXPECT_EQ(files->StartSendFile(&kFile, path.c_str(), nullptr, &notify), 1u);
  EXPECT_EQ(files->StartSendFile(&kFile, path.c_str(), nullptr, &notify), 2u);
  const std::wstring folder = Wide(dir / "src");
  EXPECT_EQ(files->StartSendFile(&kFile, folder.c_str(), nullptr, &notify), 0u);
  EXPECT_EQ(files->GetErrorCode(3), uint32_t(E_FAIL));
  ASSERT_EQ(files->Logout(), S_OK);
  LogIn();
  EXPECT_EQ(files->StartSendFile(&kFile, path.c_str(), nullptr, &notify), 1u);
}

// Ends (4097 or 4098) of the items, by the 16-bit item id the events carry.
size_t EndsOf(const Recorder& recorder, const std::vector<uint32_t>& ids) {
  size_t ended = 0;
  for (uint32_t id : ids)
    if (recorder.Has(id, 4097) || recorder.Has(id, 4098)) ++ended;
  return ended;
}

TEST_F(FileManagerFlow, SixtyFiveThousandFiveHundredFortyTransfersEachReportTheirEnd) {
  testsupport::WriteFile(dir / "server/last.bin", "the last file");
  transfer->AddDownload({"last.bin", dir / "server/last.bin", false, false});
  LogIn();
  // An empty folder: "FileMP2" refuses the transfer (using up its id) and the item
  // fails at once. The last four are real downloads, past 65,536 transfer ids.
  constexpr uint32_t kCount = 65540;
  constexpr uint32_t kBatch = 500;
  const std::wstring none;
  const std::wstring folder = Wide(dir / "recv");
  for (uint32_t first = 0; first < kCount; first += kBatch) {
    std::vector<uint32_t> ids;
    for (uint32_t i = first; i < std::min(kCount, first + kBatch); ++i) {
      GUID guid = kFile;
      guid.Data1 = i;
      const bool real = i >= kCount - 4;
      const uint32_t id = files->StartRecvFile(&guid, 99, kTransferApp, transfer->AddrLink().c_str(),
                                               real ? folder.c_str() : none.c_str(), nullptr, 0, &notify);
      ASSERT_NE(id, 0u) << i;
      ids.push_back(id);
    }
    ASSERT_TRUE(Pump([&] { return EndsOf(recorder, ids) == ids.size(); }))
        << "transfer " << first + EndsOf(recorder, ids) << " of " << kCount << " reported no end";
    for (size_t k = 0; k < ids.size(); ++k) {
      const bool real = first + k >= kCount - 4;
      EXPECT_TRUE(recorder.Has(ids[k], real ? 4098 : 4097)) << first + k;
      if (!real) {
        EXPECT_EQ(files->GetErrorCode(ids[k]), 12u) << first + k;
      }
      files->StopFile(ids[k]);
    }
    recorder.events.clear();
  }
  EXPECT_EQ(testsupport::ReadFile(dir / "recv/last.bin"), "the last file");
  EXPECT_EQ(recorder.offThread, 0);
}

TEST_F(FileManagerFlow, StartsFromAnotherThreadWhileTheMainThreadClosesTheListSession) {
  testsupport::WriteFile(dir / "server/page.bin", "page");
  transfer->AddDownload({"page.bin", dir / "server/page.bin", false, false});
  LogIn();
  const std::wstring folder = Wide(dir / "recv");
  const std::wstring path = Wide(Source("up.bin", 1000));
  std::atomic<bool> closed{false};
  std::atomic<int> calls{0};
  std::vector<uint32_t> ids;
  uint32_t afterClose = 0;
  // As the whiteboard's dispatcher does: downloads, uploads and the save permission.
  std::thread dispatcher([&] {
    for (int i = 0; i < 20 || !closed.load(); ++i) {
      GUID guid = kFile;
      guid.Data1 = uint32_t(i);
      ids.push_back(files->StartRecvFile(&guid, 99, kTransferApp, transfer->AddrLink().c_str(), folder.c_str(),
                                         nullptr, 1, &notify));
      ids.push_back(files->StartSendFile(&guid, path.c_str(), nullptr, &notify));
      files->EnableSaveFileInServer();
      calls.fetch_add(1);
    }
    afterClose = files->StartRecvFile(&kFile, 99, kTransferApp, transfer->AddrLink().c_str(), folder.c_str(),
                                      nullptr, 1, &notify);
  });
  ASSERT_TRUE(Pump([&] { return calls.load() >= 10; }));
  ASSERT_EQ(files->Logout(), S_OK);
  closed = true;
  dispatcher.join();
  ASSERT_NE(afterClose, 0u);
  ASSERT_TRUE(WaitEvent(afterClose, 4097));
  EXPECT_EQ(files->GetErrorCode(afterClose), 3u);
  platform::ProcessMainLoop().PumpFor(200);
  for (uint32_t id : ids) EXPECT_NE(id, 0u);
  EXPECT_EQ(recorder.offThread, 0);
}

}  // namespace filemanager_flow
