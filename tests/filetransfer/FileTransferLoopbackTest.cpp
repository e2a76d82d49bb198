// Whole uploads and downloads through "FileMP2" against the transfer-server fixture
// over real loopback sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/guid_text.h"
#include "filetransfer/CFileSender.h"
#include "filetransfer/CFileTransfer.h"
#include "filetransfer/CFileMP.h"
#include "filetransfer/FileChannelMsg.h"
#include "filetransfer/FileTransferErrors.h"
#include "filetransfer/IFileMP2.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/clock.h"
#include "tests/filetransfer/SessionManagerShim.h"
#include "tests/filetransfer/TransferEvents.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"
#include "filetransfer/FileMPLog.h"
#include "tests/support/TestFramework.h"

namespace {

namespace fs = std::filesystem;
using filetest::TransferEvents;
using testsupport::FakeTransferServer;
using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::ShellOutput;
using testsupport::TempDir;
using testsupport::TransferScript;
using testsupport::WriteFile;

// The server fixture is built with this number and the transfers pass the same one, so both sides
// have to change together.
constexpr uint16_t kTransferApp = 63;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sub-files of the pause and restart tests: the sanitizers make every copy and
// compression of 3 MB cost seconds. 1 MB still keeps a transfer of eight under way
// while the test pauses it after the second; the plain build keeps 3 MB.
constexpr uint64_t kPausedSubFileBytes = 1 << 20;
#else
constexpr uint64_t kPausedSubFileBytes = 3 << 20;
#endif
constexpr GUID kFileGuid = {0x1A2B3C4D, 0x5E6F, 0x4711, {0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8}};

// Widens one byte at a time, which is right for ASCII paths and names only; a multi-byte UTF-8
// character would come out as several wrong wide characters.
std::wstring WideOf(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Works in blocks of at most 65,536 bytes, so a 20 MB file does not need 20 MB of memory. Size 0
// skips the loop but still leaves an empty file, because opening the stream creates it. Text uses
// the seven letters a to g and so compresses well. The caller owns the generator: successive files
// differ, while a fixed seed gives the same files on each run.
void WriteBytes(const std::string& path, uint64_t size, std::mt19937* random, bool text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  std::string block;
  while (size > 0) {
    block.clear();
    const uint64_t n = std::min<uint64_t>(size, 65536);
    for (uint64_t i = 0; i < n; ++i)
      block.push_back(text ? char('a' + (*random)() % 7) : char((*random)() & 0xFF));
    out.write(block.data(), std::streamsize(block.size()));
    size -= n;
  }
}

// Every regular file under the folder, relative, sorted.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), folder).string());
  // Directory iteration has no fixed order; sorting makes OfferUploads add its downloads, and
  // FilesUnder comparisons come out, the same way on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// Streamed into the assertions on transfers that lose a data session, so that a failure shows
// which channel asked for a sub file and which byte ranges travelled.
std::string Dump(FakeTransferServer& server) {
  std::string out;
  for (const testsupport::TransferRequest& r : server.Requests())
    out += "request " + std::to_string(r.index) + " result " + std::to_string(r.result) + " channel " +
           std::to_string(r.channelId) + "\n";
  for (const testsupport::TransferDataRecord& r : server.DataRecords())
    out += r.what + " session " + std::to_string(r.session) + " channel " + std::to_string(r.channelId) + " " +
           std::to_string(r.offset) + "+" + std::to_string(r.length) + "\n";
  return out;
}

size_t CountOf(const std::vector<testsupport::TransferDataRecord>& records, const std::string& what) {
  return size_t(std::count_if(records.begin(), records.end(),
                              [&](const testsupport::TransferDataRecord& r) { return r.what == what; }));
}

// Gives each test its own folder, server, component and event recorder. Send and Recv start a
// transfer and return its id; the test then waits on events for the end and compares the folders.
// Events seen here are 4099 for a finished sub file, with its index as parameter, 4098 for a
// transfer that succeeded and 4097 for one that failed, with the error code as parameter.
class TransferLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "server");
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "tmp");
    StartServer(TransferScript());
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr,
                                                        reinterpret_cast<void**>(&mp)),
              S_OK);
    ASSERT_EQ(mp->Initialize(testsupport::ClientManager()), S_OK);
  }
  // The component is released while the server and the event recorder still exist, since a
  // transfer under way talks to both. The null check covers a SetUp that stopped before the
  // component was made.
  void TearDown() override {
    if (mp) mp->Release();
    server.reset();
  }
  // Replaces the server, so downloads have to be offered again afterwards, but the upload folder
  // stays and keeps the files of earlier transfers. A failed ASSERT in here leaves only this
  // helper, not the test that called it.
  void StartServer(const TransferScript& script) {
    server.reset();
    server = std::make_unique<FakeTransferServer>(testsupport::Framework(), kTransferApp, SESSION_SECURITY_NONE);
    ASSERT_NE(server->Listen(), 0);
    server->SetUploadFolder(dir / "server");
    server->SetScript(script);
  }
  // The path may name a single file or a folder. An empty mainName is passed on as a null pointer,
  // not as an empty string. The wide strings are named locals so that their buffers last through
  // the call.
  uint32_t Send(const std::string& path, bool compress, const std::string& mainName = "",
                const GUID& guid = kFileGuid) {
    const WBASE_NOTIFY notify = events.Notify();
    const std::wstring widePath = WideOf(path);
    const std::wstring wideMain = WideOf(mainName);
    const std::string tempRoot = dir / "tmp";
    return mp->StartSendFile(&guid, 7, 0x1234, kTransferApp, server->AddrLink().c_str(), compress ? 1 : 0,
                             widePath.c_str(), mainName.empty() ? nullptr : wideMain.c_str(), tempRoot.c_str(),
                             &notify);
  }
  // A link given here takes the place of the server's own address, which lets a test start a
  // download that cannot connect.
  uint32_t Recv(const std::string& folder, bool append, const std::string& link = "") {
    const WBASE_NOTIFY notify = events.Notify();
    const std::wstring wideFolder = WideOf(folder);
    const std::string tempRoot = dir / "tmp";
    return mp->StartRecvFile(&kFileGuid, 7, 0x1234, kTransferApp, (link.empty() ? server->AddrLink() : link).c_str(),
                             wideFolder.c_str(), nullptr, append ? 1 : 0, tempRoot.c_str(), &notify);
  }
  // Offers every file the server holds for download, in name order.
  void OfferUploads(bool compressed) {
    // The stored bytes are offered as they lie on disk. An upload sent compressed is kept as gzip
    // data, so the flag has to match the way the files were sent, or the download would not turn
    // back into the originals.
    for (const std::string& name : FilesUnder(dir / "server"))
      server->AddDownload({name, dir / ("server/" + name), compressed, false});
  }
  // A closed data session with data outstanding goes at the session's keep-alive tick:
  // the session clock is moved on until the transfer ends.
  uint32_t EndPassingKeepAliveTicks(uint32_t id) {
    // Each round waits up to 50 ms of real time for the end and then moves the test clock on, so
    // 120 rounds cost about 6 seconds of real waiting at most. WaitEnd gives 0 while there is no
    // end, and the last call allows one more second for an end set off by the final step.
    for (int second = 0; second < 120; ++second) {
      if (const uint32_t end = events.WaitEnd(id, 50)) return end;
      platform::AdvanceClockForTest(1000 * 1000);
    }
    return events.WaitEnd(id, 1000);
  }

  // Declared first and therefore destroyed last: the folder outlives the server that stores into
  // it.
  TempDir dir;
  std::unique_ptr<FakeTransferServer> server;
  IFileMP2* mp = nullptr;
  TransferEvents events;
};

// A folder of 200 files of random sizes in nested sub-folders: a few large ones (up to
// 20 MB), the rest small, some empty; half compressible text, half random bytes.
void MakeTree(const std::string& root) {
  // The fixed seed gives the plain and the gzip run the same tree.
  std::mt19937 random(125);
  const uint64_t large[] = {20u << 20, 7u << 20, 3u << 20, 1u << 20};
  for (int i = 0; i < 200; ++i) {
    std::string rel = "f" + std::to_string(i) + ".bin";
    // Every fourth file stays at the top. File 7 becomes d2/e1/f7.bin, and file 3, divisible by
    // three, becomes d3/f3.bin. The number keeps the names distinct, and they are all in lower
    // case because an upload lowers names and the later diff compares them exactly.
    if (i % 4 != 0) rel = "d" + std::to_string(i % 5) + "/" + (i % 3 ? "e" + std::to_string(i % 3) + "/" : "") + rel;
    // The test for the large files comes first, so file 0 gets 20 MB although 0 is also a multiple
    // of 17. Files 17, 34 and so on up to 187 are empty.
    const uint64_t size = i < 4 ? large[i] : (i % 17 == 0 ? 0 : random() % 65536);
    WriteBytes(root + "/" + rel, size, &random, i % 2 == 0);
  }
}

class TransferRoundTrip : public TransferLoopback, public ::testing::WithParamInterface<bool> {};

// The server's copy of the upload becomes the source of the download, so the final diff covers
// both directions and, in the gzip run, both packing and unpacking.
TEST_P(TransferRoundTrip, AFolderSentAndReceivedAgainIsIdentical) {
  const bool compress = GetParam();
  MakeTree(dir / "src");
  const uint32_t up = Send(dir / "src", compress);
  ASSERT_NE(up, 0u);
  ASSERT_EQ(events.WaitEnd(up), 4098u) << mp->GetErrorCode(up);
  // Empty files count too: each of the 200 has to report its own completion.
  EXPECT_EQ(events.Params(4099, up).size(), 200u);
  EXPECT_EQ(mp->GetSubFileCount(up), 200u);
  EXPECT_EQ(mp->StopFile(up), S_OK);
  // The compressed copies went with their scratch folder.
  EXPECT_EQ(ShellOutput("find '" + dir / "tmp" + "' -mindepth 1"), "");

  OfferUploads(compress);
  const uint32_t down = Recv(dir / "down", false);
  ASSERT_EQ(events.WaitEnd(down), 4098u) << mp->GetErrorCode(down);
  // The download leaves completion records named like .*.done in its folder. The source has none,
  // so diff has to pass over them.
  EXPECT_EQ(Shell("diff -r -x '.*.done' '" + dir / "src" + "' '" + dir / "down" + "'"), 0);
  uint32_t total = 0, carried = 0;
  ASSERT_EQ(mp->GetProgress(down, &total, &carried), S_OK);
  EXPECT_EQ(carried, total);
  EXPECT_EQ(mp->StopFile(down), S_OK);
  // The slash operator binds tighter than the plus, so dir / "tmp" is joined before the quotes go
  // round it. With -mindepth 1 the folder itself is not printed, and empty output means that
  // nothing is left inside.
  EXPECT_EQ(ShellOutput("find '" + dir / "tmp" + "' -mindepth 1"), "");
}

INSTANTIATE_TEST_SUITE_P(Compression, TransferRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Gzip" : "Plain"; });

TEST_F(TransferLoopback, AFolderListsItsFilesFirstInLowerCaseWithTheMainFileNamed) {
  WriteFile(dir / "src/a.txt", "main");
  fs::create_directories(dir / "src/sub");
  WriteFile(dir / "src/sub/B.PNG", "picture");
  // A link out of the folder is not followed.
  WriteFile(dir / "outside.txt", "not ours");
  // Had either link been followed, the count of 2 and the total of 11 bytes below would be higher;
  // the second one would even lead back into the folder being sent.
  fs::create_symlink(dir / "outside.txt", dir / "src/link.txt");
  fs::create_directory_symlink(dir.path(), dir / "src/up");
  const uint32_t id = Send(dir / "src", false, "a.txt");
  ASSERT_EQ(events.WaitEnd(id), 4098u);
  const std::vector<testsupport::TransferLogin> logins = server->Logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].mainName, "a.txt");
  EXPECT_EQ(logins[0].count, 2);
  // "main" has 4 bytes and "picture" has 7.
  EXPECT_EQ(logins[0].totalSize, 11u);
  std::vector<std::string> requests;
  for (const testsupport::TransferRequest& r : server->Requests())
    requests.push_back(std::to_string(r.index) + " " + r.name + (r.mainFile ? " main" : ""));
  // The index is the place in the list: files of the top folder come before those of sub-folders,
  // and B.PNG travels as b.png.
  EXPECT_EQ(requests, (std::vector<std::string>{"0 a.txt main", "1 sub/b.png"}));
  EXPECT_EQ(ReadFile(dir / "server/sub/b.png"), "picture");
  SubFileInfo info;
  ASSERT_EQ(mp->GetSubFileInfo(id, 1, &info), S_OK);
  // The reported path carries the lowered name too, although the file on disk is still called
  // B.PNG. On a case-sensitive file system this path does not open the source file.
  EXPECT_EQ(std::wstring(info.wszPath), WideOf(dir / "src/sub/b.png"));
  EXPECT_EQ(info.dwSize, 7u);
  EXPECT_EQ(info.dwTransferred, 7u);
  // Two files have indexes 0 and 1, so 2 is a bad argument for a known transfer, while an unknown
  // transfer id gives E_FAIL.
  EXPECT_EQ(mp->GetSubFileInfo(id, 2, &info), E_INVALIDARG);
  EXPECT_EQ(mp->GetSubFileInfo(id + 100, 0, &info), E_FAIL);
  wchar_t url[64];
  ASSERT_EQ(mp->GetFileUrl(id, url, 64), S_OK);
  EXPECT_EQ(std::wstring(url), L"corva-file://transfer/1");
  // The text has 23 characters and a terminator, which does not fit into 5; a short buffer is
  // refused with an error.
  EXPECT_EQ(mp->GetFileUrl(id, url, 5), E_OUTOFMEMORY);
}

// Pairs a result the server answers with and the code GetErrorCode is expected to give. Several
// results share one code: 8194 to 8197 all end as 12.
struct ResultCase {
  uint16_t result;
  uint32_t error;
};

TEST_F(TransferLoopback, EveryServerRefusalOnLogInAndOnAGrantEndsWithItsError) {
  const ResultCase cases[] = {{4099, 9},  {4100, 12}, {4104, 12}, {8194, 12}, {8195, 12}, {8196, 12}, {8197, 12},
                              {4101, 11}, {4102, 10}, {4103, 8},  {8193, 13}, {8198, 7},  {5, 1}};
  WriteFile(dir / "src/a.txt", "data");
  for (const ResultCase& c : cases) {
    // Every result on an upload's log-in and a download's grant; two of them also on
    // the other log-in and grant.
    for (int where = 0; where < 4; ++where) {
      // 0 is the upload's log-in, 1 its grant, 2 the download's log-in and 3 its grant. Thirteen
      // results at two places plus two results at the other two make 30 transfers.
      if ((where == 1 || where == 2) && c.result != 4101 && c.result != 8198) continue;
      TransferScript script;
      if (where == 0) script.sendLoginResult = c.result;
      if (where == 1) script.sendGrantResults = {c.result};
      if (where == 2) script.recvLoginResult = c.result;
      if (where == 3) script.recvGrantResults = {c.result};
      StartServer(script);
      server->AddDownload({"a.txt", dir / "src/a.txt", false, false});
      const uint32_t id = where < 2 ? Send(dir / "src", false) : Recv(dir / "down", false);
      // EXPECT instead of ASSERT lets the remaining cases run, and the streamed text tells which
      // result failed at which place.
      EXPECT_EQ(events.WaitEnd(id, 10000), 4097u) << c.result << " at " << where;
      EXPECT_EQ(mp->GetErrorCode(id), c.error) << c.result << " at " << where;
      // Comparing with a vector of one element checks two things: the failure event carries the
      // error code as its parameter, and it was recorded once.
      EXPECT_EQ(events.Params(4097, id), std::vector<uint16_t>{uint16_t(c.error)});
      // Lets go of the transfer before the next round replaces the server it was talking to.
      mp->StopFile(id);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "server/a.txt"));
  EXPECT_FALSE(fs::exists(dir / "down/a.txt"));
}

TEST_F(TransferLoopback, AnUploadWhoseDataSessionDropsAsksForTheSubFileAgain) {
  TransferScript script;
  script.dropDataAtByte = 100000;
  StartServer(script);
  std::mt19937 random(1);
  WriteBytes(dir / "src/a.bin", 300000, &random, false);
  const uint32_t id = Send(dir / "src/a.bin", false);
  // Only the first data session is dropped.
  ASSERT_TRUE(server->WaitUntil([&] { return CountOf(server->DataRecords(), "drop") > 0; }, 10000));
  // The script may be cleared only after the drop has been recorded. Cleared earlier, the first
  // session could carry the whole file and the test would pass without a second request.
  server->SetScript(TransferScript());
  ASSERT_EQ(EndPassingKeepAliveTicks(id), 4098u) << mp->GetErrorCode(id) << Dump(*server);
  EXPECT_GE(server->Requests().size(), 2u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300,000 random bytes from each
  // side.
  EXPECT_TRUE(ReadFile(dir / "server/a.bin") == ReadFile(dir / "src/a.bin"));
}

TEST_F(TransferLoopback, ADownloadWhoseDataSessionDropsAsksForTheSubFileAgain) {
  TransferScript script;
  script.dropDataAtByte = 100000;
  StartServer(script);
  std::mt19937 random(2);
  WriteBytes(dir / "src/a.bin", 300000, &random, false);
  server->AddDownload({"a.bin", dir / "src/a.bin", false, false});
  const uint32_t id = Recv(dir / "down", false);
  // As for the upload, the drop has to be on record before the script changes; the sessions opened
  // afterwards run without a limit.
  ASSERT_TRUE(server->WaitUntil([&] { return CountOf(server->DataRecords(), "drop") > 0; }, 10000));
  server->SetScript(TransferScript());
  ASSERT_EQ(EndPassingKeepAliveTicks(id), 4098u) << mp->GetErrorCode(id) << Dump(*server);
  EXPECT_GE(server->Requests().size(), 2u);
  EXPECT_TRUE(ReadFile(dir / "down/a.bin") == ReadFile(dir / "src/a.bin"));
}

// The bytes a dropped data session wrote stay: the new channel seeks to the first one
// missing, and the server sends only the rest.
TEST_F(TransferLoopback, ADownloadWhoseDataSessionDropsResumesFromItsOffset) {
  TransferScript script;
  script.dropDataAtByte = 100000;  // two chunks of 49,152 arrive, the third is not sent
  StartServer(script);
  std::mt19937 random(12);
  WriteBytes(dir / "src/a.bin", 300000, &random, false);
  server->AddDownload({"a.bin", dir / "src/a.bin", false, false});
  const uint32_t id = Recv(dir / "down", false);
  ASSERT_TRUE(server->WaitUntil([&] { return CountOf(server->DataRecords(), "drop") > 0; }, 10000));
  server->SetScript(TransferScript());
  ASSERT_EQ(EndPassingKeepAliveTicks(id), 4098u) << mp->GetErrorCode(id) << Dump(*server);
  EXPECT_TRUE(ReadFile(dir / "down/a.bin") == ReadFile(dir / "src/a.bin"));
  std::vector<uint32_t> seeks;
  uint64_t sentAfterDrop = 0;
  bool dropped = false;
  // The records are read in order. Data counts only after the drop, so the sum is what the later
  // channel carried, and the seek offsets show where each channel began.
  for (const testsupport::TransferDataRecord& r : server->DataRecords()) {
    if (r.what == "drop") dropped = true;
    if (r.what == "seek") seeks.push_back(r.offset);
    if (dropped && r.what == "sent-data") sentAfterDrop += r.length;
  }
  // One seek for each channel: the first and the one that replaced it. A third would mean that the
  // sub file was asked for once more than needed.
  ASSERT_EQ(seeks.size(), 2u) << Dump(*server);
  EXPECT_EQ(seeks[0], 0u);
  // Two chunks make 98,304 bytes. Byte 100,000 lies in the third chunk, so the file on disk ends
  // at 98,304 and the second channel has to start there.
  EXPECT_EQ(seeks[1], 2u * 49152u);
  // 300,000 less 98,304 leaves 201,696 bytes; a restart from 0 would send all 300,000 again.
  EXPECT_EQ(sentAfterDrop, 300000u - 2u * 49152u);
}

TEST_F(TransferLoopback, AClosedControlSessionOrAGoodbyeEndsAnUnfinishedTransferWithError3) {
  // The sub file is never ready, so the transfer waits on its control session.
  TransferScript script;
  // A thousand refusals are far more than the test can use up, so the sub file is not granted
  // before the session is closed.
  script.recvGrantResults.assign(1000, filetransfer::kFileNotReady);
  StartServer(script);
  WriteFile(dir / "src/a.txt", "data");
  server->AddDownload({"a.txt", dir / "src/a.txt", false, false});
  const uint32_t id = Recv(dir / "down", false);
  // A second request shows that the first refusal was handled and that the transfer is in its
  // cycle of asking again, not still logging in.
  ASSERT_TRUE(server->WaitUntil([&] { return server->Requests().size() >= 2; }, 10000));
  server->Server().Close(server->Logins()[0].session);
  ASSERT_EQ(EndPassingKeepAliveTicks(id), 4097u);
  EXPECT_EQ(mp->GetErrorCode(id), 3u);

  TransferScript bye;
  bye.byeAfterLogin = true;
  StartServer(bye);
  const uint32_t sent = Send(dir / "src", false);
  // The goodbye is a message, so the transfer ends on its arrival and the clock need not be moved
  // on as it was for the closed session.
  ASSERT_EQ(events.WaitEnd(sent, 10000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(sent), 3u);
}

// Forty megabytes through a server that stops reading for two seconds: the session's
// send window fills, chunks wait for the send path, and the file still arrives whole.
using TransferWindow = TransferLoopback;

// The alias gives the test a suite name of its own, so it can be chosen or left out by filter,
// while the fixture stays the same.
TEST_F(TransferWindow, AnUploadGoesOnOnceAFullSendWindowDrains) {
  TransferScript script;
  script.stallAtChunk = 2;
  script.stallMs = 2000;
  StartServer(script);
  ASSERT_EQ(Shell("head -c 40000000 /dev/urandom > '" + dir / "src/big.bin" + "'"), 0);
  const auto start = std::chrono::steady_clock::now();
  const uint32_t id = Send(dir / "src/big.bin", false);
  ASSERT_EQ(events.WaitEnd(id), 4098u) << mp->GetErrorCode(id);
  // Proves that the stall really held the upload up. If the data had been taken without a pause,
  // the test would say nothing about a full window.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(Shell("cmp -s '" + dir / "src/big.bin" + "' '" + dir / "server/big.bin" + "'"), 0);
  // One request for the one file: waiting for the window must not be taken for a lost session and
  // lead to a second request.
  EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(TransferLoopback, AGoodbyeAfterFinishingIsIgnored) {
  WriteFile(dir / "src/a.txt", "data");
  const uint32_t id = Send(dir / "src", false);
  ASSERT_EQ(events.WaitEnd(id), 4098u);
  // Sent by hand on the log-in's session, since the script's own goodbye comes right after the
  // log-in, which is too early for this case.
  ASSERT_EQ(server->Server().Send(server->Logins()[0].session, {0x02, 0x14, 0, 0}), S_OK);
  // An ignored message leaves nothing to wait for, so the test allows a fixed time in which a
  // wrong failure event could show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mp->GetErrorCode(id), 0u);
  EXPECT_TRUE(events.Params(4097, id).empty());
}

TEST_F(TransferLoopback, ASubFileNotReadyTwiceIsAskedForAgainUntilGranted) {
  TransferScript script;
  // Each entry answers one request. With both used up, the third request is granted, which gives
  // the results 8199, 8199, 0 below.
  script.recvGrantResults = {8199, 8199};
  StartServer(script);
  WriteFile(dir / "src/a.txt", "data");
  server->AddDownload({"a.txt", dir / "src/a.txt", false, false});
  const auto start = std::chrono::steady_clock::now();
  const uint32_t id = Recv(dir / "down", false);
  ASSERT_EQ(events.WaitEnd(id, 10000), 4098u);
  // Two refusals mean two waits before asking again. A transfer that asked again without waiting
  // would finish well below 350 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
  std::vector<uint16_t> results;
  for (const testsupport::TransferRequest& r : server->Requests()) results.push_back(r.result);
  EXPECT_EQ(results, (std::vector<uint16_t>{8199, 8199, 0}));
  EXPECT_EQ(ReadFile(dir / "down/a.txt"), "data");
}

TEST_F(TransferLoopback, AStopWhileASubFileIsNotReadyEndsAtOnce) {
  TransferScript script;
  script.recvGrantResults = {8199};
  StartServer(script);
  WriteFile(dir / "src/a.txt", "data");
  server->AddDownload({"a.txt", dir / "src/a.txt", false, false});
  const uint32_t id = Recv(dir / "down", false);
  // StopFile has to come after the first refusal, so that it meets the transfer in its wait and
  // not during the log-in.
  ASSERT_TRUE(server->WaitUntil([&] { return server->Requests().size() == 1; }, 10000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mp->StopFile(id), S_OK);
  // The limit is shorter than the wait between two requests, so a stop that sat out the wait would
  // fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  // Longer than that wait, so a request still planned after the stop would have been recorded by
  // now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server->Requests().size(), 1u);
  EXPECT_EQ(server->ByesReceived(), 1u);
}

// Hands out a session manager that makes no sessions.
class NoSessions final : public IUnknown {
 public:
  // The interface comparison comes first: for another interface the out pointer is left as it was
  // and E_NOINTERFACE goes back.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!WBASELIB::IsEqualGuid(iid, IID_ISessionManager)) return E_NOINTERFACE;
    *out = static_cast<ISessionManager*>(&shim);
    return S_OK;
  }
  // The object lives on the test's stack, so the count is a constant and reaching zero is not a
  // way to end it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  filetest::SessionManagerShim shim;
};

TEST_F(TransferLoopback, AControlSessionThatCannotBeMadeFailsAtOnce) {
  // Refused at once by the session manager: error 12.
  NoSessions none;
  IFileMP2* other = nullptr;
  ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr,
                                                      reinterpret_cast<void**>(&other)),
            S_OK);
  ASSERT_EQ(other->Initialize(&none), S_OK);
  // A recorder of its own keeps this component's events apart from the fixture's, as the two
  // components could use the same transfer id.
  TransferEvents otherEvents;
  const WBASE_NOTIFY notify = otherEvents.Notify();
  const std::wstring folder = WideOf(dir / "down");
  const uint32_t refused = other->StartRecvFile(&kFileGuid, 7, 1, kTransferApp, server->AddrLink().c_str(),
                                                folder.c_str(), nullptr, 0, nullptr, &notify);
  // The start itself still succeeds and gives an id; the refusal arrives as a 4097 event like any
  // other failure.
  ASSERT_NE(refused, 0u);
  EXPECT_EQ(otherEvents.WaitEnd(refused, 2000), 4097u);
  EXPECT_EQ(other->GetErrorCode(refused), 12u);
  // Released while the session manager and the recorder it was given are still in scope.
  other->Release();
  // Made, then failing to connect: error 2.
  const uint32_t failed = Recv(dir / "down", false, "NOPE:nowhere;");
  ASSERT_EQ(events.WaitEnd(failed, 2000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(failed), 2u);
  // A failed connection must be reported once, not again when the session is cleared away.
  EXPECT_EQ(events.Params(4097, failed).size(), 1u);
}

TEST_F(TransferLoopback, AFailedCompressionEndsTheUploadWithError5AndAsksForNothing) {
  // "x" and "X/y" both compress to "x...": the copy of the file cannot be made where the
  // other's folder is.
  WriteFile(dir / "src/x", "file");
  // Needs a case-sensitive file system: the file x and the folder X have to exist side by side.
  fs::create_directories(dir / "src/X");
  WriteFile(dir / "src/X/y", "other");
  const uint32_t id = Send(dir / "src", true);
  ASSERT_EQ(events.WaitEnd(id, 10000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(id), 5u);
  // Time for a request to reach the server, in case the upload had gone on after the failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_EQ(events.Params(4097, id).size(), 1u);
}

TEST_F(TransferLoopback, NamesThatDifferOnlyInCaseFailTheUploadWithError4NamingBoth) {
  struct Case {
    std::vector<std::string> files;
    std::string first, second;
  };
  // In the first case two files of one folder clash, while other.txt does no harm; in the second
  // both the folder and the file name differ in case, and the clash shows only in the whole
  // relative path.
  const std::vector<Case> cases = {
      {{"Report.TXT", "report.txt", "other.txt"}, "Report.TXT", "report.txt"},
      {{"Sub/a.png", "sub/A.png"}, "Sub/a.png", "sub/A.png"},
  };
  for (const Case& c : cases) {
    // Clears the files of the previous case, which would otherwise be reported in place of this
    // one's.
    fs::remove_all(dir / "src");
    for (const std::string& name : c.files) {
      fs::create_directories(fs::path(dir / ("src/" + name)).parent_path());
      WriteFile(dir / ("src/" + name), "data of " + name);
    }
    StartServer(TransferScript());
    testsupport::TextLogRecorder log;
    filetransfer::SetFileMPLog(&log);
    // The clash is found with and without compression, so the log holds one line from each run,
    // two in all.
    for (const bool compress : {false, true}) {
      const uint32_t id = Send(dir / "src", compress);
      EXPECT_EQ(events.WaitEnd(id, 10000), 4097u) << c.first;
      EXPECT_EQ(mp->GetErrorCode(id), 4u) << c.first;
      mp->StopFile(id);
    }
    // The recorder is a local of this round. The log pointer has to be set back before it goes, or
    // later logging would use a dead object.
    filetransfer::SetFileMPLog(nullptr);
    EXPECT_EQ(log.CountContaining("names differ only in case:" + c.first + "," + c.second), 2u)
        << c.first;
    // No log-in means that the names were checked before the server was contacted, so a refused
    // upload leaves nothing behind there.
    EXPECT_TRUE(server->Logins().empty()) << c.first;
    EXPECT_TRUE(FilesUnder(dir / "server").empty()) << c.first;
  }
}

TEST_F(TransferLoopback, AFileTooLargeForThirtyTwoBitSizesEndsTheUploadWithError4) {
  WriteFile(dir / "src/a.txt", "small");
  // Truncate makes a sparse file: the size reads as 5,368,709,120 bytes, above the 32-bit limit of
  // 4,294,967,295, while hardly any disk space is used.
  ASSERT_EQ(Shell("truncate -s 5G '" + dir / "src/huge.bin" + "'"), 0);
  const uint32_t id = Send(dir / "src", false);
  ASSERT_EQ(events.WaitEnd(id, 10000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(id), 4u);
  EXPECT_TRUE(server->Logins().empty());
}

TEST_F(TransferLoopback, AnAppendingDownloadSkipsWhatAnEarlierDownloadCompleted) {
  WriteFile(dir / "src/a.txt", "first");
  WriteFile(dir / "src/b.txt", "second");
  WriteFile(dir / "src/c.txt", "third");
  server->AddDownload({"a.txt", dir / "src/a.txt", false, false});
  server->AddDownload({"b.txt", dir / "src/b.txt", false, false});
  server->AddDownload({"c.txt", dir / "src/c.txt", false, false});
  const uint32_t first = Recv(dir / "down", true);
  ASSERT_EQ(events.WaitEnd(first), 4098u);
  mp->StopFile(first);
  // b.txt is gone and c.txt was changed (longer than the server's): only a.txt is
  // still complete.
  fs::remove(dir / "down/b.txt");
  WriteFile(dir / "down/c.txt", "third, but changed");
  const size_t before = CountOf(server->DataRecords(), "recv-start");
  const uint32_t id = Recv(dir / "down", true);
  ASSERT_EQ(events.WaitEnd(id), 4098u);
  // A skipped sub file still reports its completion, so an owner that counts events reaches the
  // full number in both downloads.
  EXPECT_EQ(events.Params(4099, id), (std::vector<uint16_t>{0, 1, 2}));
  // Two new starts, for the missing b.txt and the changed c.txt; a.txt needs no data session.
  EXPECT_EQ(CountOf(server->DataRecords(), "recv-start"), before + 2);
  EXPECT_EQ(ReadFile(dir / "down/a.txt"), "first");
  EXPECT_EQ(ReadFile(dir / "down/b.txt"), "second");
  // The changed file was longer than the server's. Getting exactly "third" shows that no old tail
  // was left behind the new data.
  EXPECT_EQ(ReadFile(dir / "down/c.txt"), "third");
}

TEST_F(TransferLoopback, ASubFileNameLeavingTheFolderEndsTheDownloadWithError12AndTouchesNothing) {
  WriteFile(dir / "src/a.txt", "server data");
  WriteFile(dir / "victim.txt", "keep me");
  // A link left in the download folder does not carry the download out of it either.
  fs::create_directories(dir / "down/in");
  fs::create_directories(dir / "outside");
  fs::create_directory_symlink(dir / "outside", dir / "down/in/lnk");
  fs::create_symlink(dir / "victim.txt", dir / "down/in/victim.txt");
  // The names try parent parts, an absolute path, an empty and a dot part, an empty name, a folder
  // that is a link and a file that is a link. The last two look harmless as text and are found out
  // only by looking at the disk.
  const std::string names[] = {"../x", dir / "victim.txt", "a/../../x", "a//b", "./a", "", "lnk/x", "victim.txt"};
  for (const std::string& name : names) {
    StartServer(TransferScript());
    server->AddDownload({name, dir / "src/a.txt", false, false});
    const uint32_t id = Recv(dir / "down/in", false);
    EXPECT_EQ(events.WaitEnd(id, 10000), 4097u) << name;
    EXPECT_EQ(mp->GetErrorCode(id), 12u) << name;
    mp->StopFile(id);
  }
  // Would have changed if the absolute name had been taken or the link with that name written
  // through.
  EXPECT_EQ(ReadFile(dir / "victim.txt"), "keep me");
  EXPECT_FALSE(fs::exists(dir / "x"));
  // Taken from down/in, both "../x" and "a/../../x" lead to this path; "lnk/x" would lead to
  // outside/x.
  EXPECT_FALSE(fs::exists(dir / "down/x"));
  EXPECT_FALSE(fs::exists(dir / "outside/x"));
  // Lists everything under the download folder except the three entries made above. Empty output
  // shows that not even a folder such as "a" was created before the name was refused.
  EXPECT_EQ(ShellOutput("find '" + dir / "down" + "' -mindepth 1 ! -path '" + dir / "down/in" + "' ! -path '" +
                        dir / "down/in/lnk" + "' ! -path '" + dir / "down/in/victim.txt" + "'"),
            "");
}

TEST_F(TransferLoopback, ALongReceivedNameBecomesTheGuidAndItsTail) {
  WriteFile(dir / "src/a.txt", "document");
  // 300 characters, more than the 255 bytes that common file systems allow for one name, so the
  // file cannot be stored under it.
  const std::string name = std::string(296, 'n') + ".pdf";
  server->AddDownload({name, dir / "src/a.txt", false, false});
  const uint32_t id = Recv(dir / "down", false);
  ASSERT_EQ(events.WaitEnd(id), 4098u);
  char guid[64];
  WBASELIB::GuidToString(&kFileGuid, guid, sizeof(guid));
  EXPECT_EQ(ReadFile(dir / ("down/" + std::string(guid) + ".pdf")), "document");
  EXPECT_EQ(FilesUnder(dir / "down").size(), 2u);  // and the completion record
}

// Unlike a restarted download, which logs in a second time, an upload keeps its control session
// through the pause.
TEST_F(TransferLoopback, APausedUploadGoesOnWithoutSendingCompleteSubFilesAgain) {
  std::mt19937 random(3);
  for (int i = 0; i < 8; ++i) WriteBytes(dir / ("src/f" + std::to_string(i)), kPausedSubFileBytes, &random, false);
  const uint32_t id = Send(dir / "src", false);
  ASSERT_TRUE(events.WaitCount(4099, id, 2));
  ASSERT_EQ(mp->PauseFile(id), S_OK);
  // Read after PauseFile has returned, not after the second event, because more sub files may
  // finish while the pause takes hold. Those count as complete too and must not be asked for
  // again.
  const std::vector<uint16_t> before = events.Params(4099, id);
  const size_t requestsBefore = server->Requests().size();
  ASSERT_EQ(mp->RestartFile(id), S_OK);
  ASSERT_EQ(events.WaitEnd(id), 4098u) << mp->GetErrorCode(id);
  // One log-in: the pause kept it.
  EXPECT_EQ(server->Logins().size(), 1u);
  const std::vector<testsupport::TransferRequest> requests = server->Requests();
  // Looks only at requests made after the restart; none may name an index that had already
  // reported completion.
  for (size_t i = requestsBefore; i < requests.size(); ++i)
    EXPECT_EQ(std::count(before.begin(), before.end(), requests[i].index), 0) << requests[i].index;
  EXPECT_EQ(Shell("diff -r '" + dir / "src" + "' '" + dir / "server" + "'"), 0);
}

TEST_F(TransferLoopback, ARestartedCompressedUploadCompressesAgainWhatItStillHasToSend) {
  std::mt19937 random(6);
  for (int i = 0; i < 8; ++i) WriteBytes(dir / ("src/f" + std::to_string(i)), kPausedSubFileBytes, &random, i % 2 == 0);
  const uint32_t id = Send(dir / "src", true);
  ASSERT_TRUE(events.WaitCount(4099, id, 2));
  ASSERT_EQ(mp->PauseFile(id), S_OK);
  // The copies went with their folder when the transfer stopped.
  EXPECT_EQ(ShellOutput("find '" + dir / "tmp" + "' -mindepth 1"), "");
  ASSERT_EQ(mp->RestartFile(id), S_OK);
  ASSERT_EQ(events.WaitEnd(id), 4098u) << mp->GetErrorCode(id);
  for (int i = 0; i < 8; ++i) {
    const std::string name = "f" + std::to_string(i);
    // The server keeps the gzip data, so it is unpacked for the comparison. The exit status of a
    // pipe is that of its last command, here cmp.
    EXPECT_EQ(Shell("gzip -dc '" + dir / ("server/" + name) + "' | cmp -s - '" + dir / ("src/" + name) + "'"), 0)
        << name;
  }
  uint32_t total = 0, carried = 0;
  ASSERT_EQ(mp->GetProgress(id, &total, &carried), S_OK);
  // Total and carried have to agree even though part of the copies was compressed a second time
  // after the restart.
  EXPECT_EQ(carried, total);
  mp->StopFile(id);
  EXPECT_EQ(ShellOutput("find '" + dir / "tmp" + "' -mindepth 1"), "");
}

TEST_F(TransferLoopback, ARestartedDownloadLogsInAgainAndWithAppendSkipsWhatIsComplete) {
  std::mt19937 random(4);
  for (int i = 0; i < 6; ++i) {
    WriteBytes(dir / ("src/f" + std::to_string(i)), kPausedSubFileBytes, &random, false);
    server->AddDownload({"f" + std::to_string(i), dir / ("src/f" + std::to_string(i)), false, false});
  }
  const uint32_t id = Recv(dir / "down", true);
  ASSERT_TRUE(events.WaitCount(4099, id, 2));
  ASSERT_EQ(mp->PauseFile(id), S_OK);
  // Taken before the restart for the bound below. With 2 of 6 complete, 4 sub files are left, and
  // at most 5 new starts are allowed.
  const size_t done = events.Params(4099, id).size();
  const size_t startsBefore = CountOf(server->DataRecords(), "recv-start");
  ASSERT_EQ(mp->RestartFile(id), S_OK);
  ASSERT_EQ(events.WaitEnd(id), 4098u) << mp->GetErrorCode(id);
  // The restart opens a second log-in, and the goodbye checked next belongs to ending the first.
  EXPECT_EQ(server->Logins().size(), 2u);
  EXPECT_GE(server->ByesReceived(), 1u);
  // What was complete on disk is not carried again.
  EXPECT_LE(CountOf(server->DataRecords(), "recv-start"), startsBefore + (6 - done) + 1);
  EXPECT_EQ(Shell("diff -r -x '.*.done' '" + dir / "src" + "' '" + dir / "down" + "'"), 0);
}

TEST_F(TransferLoopback, IdleDataSessionsAreReusedAndStopFileOfAnUnknownIdSucceeds) {
  // Stopping an unknown id succeeds, so a caller may stop twice. GetErrorCode gives 0 for it as
  // well, so 0 alone does not show that a transfer exists; PauseFile does report the unknown id.
  EXPECT_EQ(mp->StopFile(4242), S_OK);
  EXPECT_EQ(mp->GetErrorCode(4242), 0u);
  EXPECT_EQ(mp->PauseFile(4242), E_FAIL);
  for (int i = 0; i < 6; ++i) WriteFile(dir / ("src/f" + std::to_string(i)), "file " + std::to_string(i));
  const uint32_t id = Send(dir / "src", false);
  ASSERT_EQ(events.WaitEnd(id), 4098u);
  std::set<uint16_t> sessions;
  for (const testsupport::TransferDataRecord& r : server->DataRecords())
    if (r.what == "send-start") sessions.insert(r.session);
  EXPECT_EQ(CountOf(server->DataRecords(), "send-start"), 6u);
  // Six sub files over at most two data sessions can only come from using sessions again.
  EXPECT_LE(sessions.size(), 2u);
  // Reaches past the interface to the class behind it. The transfer has finished but has not been
  // stopped, so it can still be found by its id.
  auto* transfer = static_cast<CFileMP*>(mp)->FindTransferForTest(id);
  ASSERT_NE(transfer, nullptr);
  uint16_t first = 0, second = 0;
  transfer->GetIdleSessions(&first, &second);
  EXPECT_NE(first, 0);
}

// An owner whose notify calls back into the component from the event, as the room file
// manager does; every event then goes on to the recording notify.
class CallingBackOwner {
 public:
  using Hook = std::function<void(uint32_t event, uint16_t param, uint16_t fileId)>;
  CallingBackOwner(TransferEvents* events, Hook hook) : m_forward(events->Notify()), m_hook(std::move(hook)) {}
  WBASE_NOTIFY Notify() {
    WBASE_NOTIFY notify;
    notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    notify.pCallback = &CallingBackOwner::OnEvent;
    notify.nMessage = 201;
    // The owner's address travels as user data, so the object must stay where it is, and alive,
    // for as long as a transfer can report.
    notify.nUserData = reinterpret_cast<uint64_t>(this);
    return notify;
  }

 private:
  static int OnEvent(uint32_t, uint64_t value1, uint64_t value2, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<CallingBackOwner*>(user);
    // The second value packs two numbers: 0x00030001 is parameter 3 for file id 1.
    self->m_hook(uint32_t(value1), uint16_t(value2 >> 16), uint16_t(value2 & 0xFFFF));
    // Forwarded after the hook, so a test woken by the recorder finds the hook's work for that
    // event already done.
    WBASELIB::WBaseNotifyDeliver(&self->m_forward, value1, value2, 0);
    return 1;
  }
  WBASE_NOTIFY m_forward;
  Hook m_hook;
};

// Runs the call on a thread of its own; a call that does not return within the time is
// a deadlock, and the process ends before a stuck lock hangs the rest of the run.
void CallWithin(const std::function<void()>& call, uint32_t ms, const char* what) {
  // The flag is shared because the detached thread may still be touching it when this function has
  // seen it set and returned.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([call, done] {
    call();
    *done = true;
  }).detach();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!*done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!*done) {
    std::fprintf(stderr, "%s did not return within %u ms: deadlock\n", what, unsigned(ms));
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers, which could block on the very lock that
    // is stuck. That is also why the message is flushed by hand.
    std::_Exit(1);
  }
}

// Waits for a flag the notify sets on the transfer's thread. The server's WaitUntil only
// looks again when the server sees traffic, and a paused transfer sends none: it would
// sleep until the next keep-alive.
bool WaitForFlag(const std::atomic<bool>& flag, uint32_t ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!flag.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Reads the flag once more, so one set just as the time ran out still counts.
  return flag.load();
}

TEST_F(TransferLoopback, APauseWhileTheNotifyAsksForProgressDoesNotDeadlock) {
  std::mt19937 random(8);
  for (int i = 0; i < 6; ++i) WriteBytes(dir / ("src/f" + std::to_string(i)), 1 << 20, &random, false);
  std::atomic<uint32_t> id{0};
  std::atomic<bool> inNotify{false};
  // Starts at -1, which differs from S_OK, so a notify that did not get as far as GetProgress is
  // noticed.
  std::atomic<int> progressResult{-1};
  CallingBackOwner owner(&events, [&](uint32_t event, uint16_t, uint16_t fileId) {
    // The event is tested first, so other events leave the flag alone; exchange then lets a single
    // 4099 through. The hook uses the fileId it is handed, because an event may come before
    // StartSendFile has returned and id is set.
    if (event != 4099 || inNotify.exchange(true)) return;
    // The pause below takes its locks while this notify still runs on the worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint32_t total = 0, carried = 0;
    progressResult = int(mp->GetProgress(fileId, &total, &carried));
  });
  const WBASE_NOTIFY notify = owner.Notify();
  const std::wstring path = WideOf(dir / "src");
  const std::string tempRoot = dir / "tmp";
  id = mp->StartSendFile(&kFileGuid, 7, 0x1234, kTransferApp, server->AddrLink().c_str(), 0, path.c_str(), nullptr,
                         tempRoot.c_str(), &notify);
  ASSERT_NE(id.load(), 0u);
  // The flag is set before the notify's 300 ms sleep, so the pause below starts while the notify
  // is still busy.
  ASSERT_TRUE(WaitForFlag(inNotify, 20000));
  CallWithin([&] { EXPECT_EQ(mp->PauseFile(id), S_OK); }, 10000, "PauseFile");
  // Read after PauseFile has returned, by which time the notify has to have finished with its own
  // call.
  EXPECT_EQ(progressResult.load(), int(S_OK));
  ASSERT_EQ(mp->RestartFile(id), S_OK);
  ASSERT_EQ(events.WaitEnd(id), 4098u) << mp->GetErrorCode(id);
  EXPECT_EQ(Shell("diff -r '" + dir / "src" + "' '" + dir / "server" + "'"), 0);
  // The owner is a local of this test and goes before TearDown releases the component, so the
  // transfer is stopped here first.
  CallWithin([&] { EXPECT_EQ(mp->StopFile(id), S_OK); }, 10000, "StopFile");
}

// The notify pauses its own transfer, and later stops it, from the event: neither waits
// for the worker it runs on, and the transfer is let go only once its worker has left.
TEST_F(TransferLoopback, ANotifyThatPausesOrStopsItsOwnTransferReturns) {
  std::mt19937 random(9);
  for (int i = 0; i < 6; ++i) WriteBytes(dir / ("src/f" + std::to_string(i)), 1 << 20, &random, false);
  std::atomic<bool> paused{false};
  std::atomic<bool> stopped{false};
  std::atomic<int> pauseResult{-1}, progressResult{-1}, restartResult{-1}, stopResult{-1};
  CallingBackOwner owner(&events, [&](uint32_t event, uint16_t, uint16_t fileId) {
    uint32_t total = 0, carried = 0;
    if (event == 4099 && !paused.load()) {
      restartResult = int(mp->RestartFile(fileId));  // refused on the worker itself
      pauseResult = int(mp->PauseFile(fileId));
      progressResult = int(mp->GetProgress(fileId, &total, &carried));
      // Set last: the test thread waits for this flag and then reads the three results stored
      // before it.
      paused = true;
    } else if (event == 4098 && !stopped.load()) {
      stopResult = int(mp->StopFile(fileId));
      // Uses the same variable as the pause branch. The test has read the first value before it
      // restarts the transfer, and the end event cannot come earlier than that.
      progressResult = int(mp->GetProgress(fileId, &total, &carried));
      stopped = true;
    }
  });
  const WBASE_NOTIFY notify = owner.Notify();
  const std::wstring path = WideOf(dir / "src");
  const std::string tempRoot = dir / "tmp";
  const uint32_t id = mp->StartSendFile(&kFileGuid, 7, 0x1234, kTransferApp, server->AddrLink().c_str(), 0,
                                        path.c_str(), nullptr, tempRoot.c_str(), &notify);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitForFlag(paused, 20000));
  EXPECT_EQ(restartResult.load(), int(E_FAIL));
  EXPECT_EQ(pauseResult.load(), int(S_OK));
  // A paused transfer is still known and answers for its progress, unlike the stopped one further
  // down.
  EXPECT_EQ(progressResult.load(), int(S_OK));
  CallWithin([&] { EXPECT_EQ(mp->RestartFile(id), S_OK); }, 10000, "RestartFile");
  ASSERT_TRUE(WaitForFlag(stopped, 60000)) << mp->GetErrorCode(id);
  EXPECT_EQ(stopResult.load(), int(S_OK));
  // Gone from the map at once; the worker is joined by the next call or the release.
  EXPECT_EQ(progressResult.load(), int(E_FAIL));
  // The hook sets its flag before the event is forwarded, so the recorder may get the end slightly
  // later and has to be waited for.
  EXPECT_EQ(events.WaitEnd(id), 4098u);
  EXPECT_EQ(Shell("diff -r '" + dir / "src" + "' '" + dir / "server" + "'"), 0);
  // The id is already gone, and stopping it again succeeds as it does for an unknown one.
  CallWithin([&] { EXPECT_EQ(mp->StopFile(id), S_OK); }, 10000, "StopFile");
}

TEST_F(TransferLoopback, EightTransfersRunAtOnce) {
  std::mt19937 random(5);
  for (int i = 0; i < 4; ++i) {
    const std::string folder = dir / ("src" + std::to_string(i));
    for (int f = 0; f < 5; ++f)
      WriteBytes(folder + "/s" + std::to_string(i) + "f" + std::to_string(f), 200000 + f * 1000, &random, i % 2);
    server->AddDownload({"g" + std::to_string(i), folder + "/s" + std::to_string(i) + "f0", false, false});
  }
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) {
    GUID guid = kFileGuid;
    // Counting up Data1 gives each upload a GUID of its own, while the downloads all use the
    // fixture's.
    guid.Data1 += uint32_t(i);
    ids.push_back(Send(dir / ("src" + std::to_string(i)), i % 2 == 1, "", guid));
    ids.push_back(Recv(dir / ("down" + std::to_string(i)), false));
  }
  // The waits run one after the other, but the transfers do not: an end that came early is already
  // recorded when its turn comes.
  for (uint32_t id : ids) EXPECT_EQ(events.WaitEnd(id), 4098u) << id << " " << mp->GetErrorCode(id);
  for (int i = 0; i < 4; ++i) {
    for (int f = 0; f < 5; ++f) {
      const std::string name = "s" + std::to_string(i) + "f" + std::to_string(f);
      // Compressed uploads are kept as the gzip data that travelled.
      const std::string stored = dir / ("server/" + name);
      EXPECT_EQ(Shell((i % 2 ? "gzip -dc '" : "cat '") + stored + "' | cmp -s - '" + dir / ("src" + std::to_string(i) + "/" + name) + "'"), 0) << name;
    }
    // Every download receives all four offers, so each of the four folders is checked for g0 to
    // g3, sixteen files in all.
    for (int j = 0; j < 4; ++j)
      EXPECT_TRUE(ReadFile(dir / ("down" + std::to_string(i) + "/g" + std::to_string(j))) ==
                  ReadFile(dir / ("src" + std::to_string(j) + "/s" + std::to_string(j) + "f0")));
  }
}

}  // namespace

namespace {

TEST(TransferFolders, CreateDirMakesPrivateFoldersAndJoinsDoubleSlashes) {
  TempDir dir;
  // The doubled slashes must not count as empty folder names: the result is a/b/c.
  EXPECT_EQ(filetransfer::CreateDir(dir.path() + "//a//b/c"), 0);
  for (const char* folder : {"a", "a/b", "a/b/c"})
    EXPECT_EQ(fs::status(dir / folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  WriteFile(dir / "file", "x");
  // A regular file stands where a folder is needed, so the call reports -1.
  EXPECT_EQ(filetransfer::CreateDir(dir / "file/sub"), -1);
}

TEST(TransferFolders, OnlyNamesInsideTheFolderAreSafe) {
  // Two dots inside a longer part, as in "a..b/c", are allowed; a part that is exactly ".." or "."
  // is not. "a//b" and "a/" fail because splitting at the slashes leaves an empty part.
  const std::pair<const char*, bool> cases[] = {
      {"a.txt", true},  {"sub/b.png", true}, {"a..b/c", true}, {"", false},     {"/etc/passwd", false},
      {"../x", false},  {"a/../../x", false}, {"a//b", false},  {"a/", false},   {"./a", false},
      {"a/./b", false}, {"..", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(filetransfer::IsSafeSubFileName(name), safe) << name;
}

}  // namespace
