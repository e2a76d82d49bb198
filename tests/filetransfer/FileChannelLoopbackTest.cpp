// The data channels against the transfer-server fixture over real loopback sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/CFileRecvChannel.h"
#include "filetransfer/CFileSendChannel.h"
#include "filetransfer/FileChannelMsg.h"
#include "gantrel/framework/imemoryallocator.h"
#include "platform/clock.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/filetransfer/ChannelDriver.h"
#include "tests/filetransfer/SessionManagerShim.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/WaitUntil.h"

namespace {

using filetest::ChannelDriver;
using filetest::Grant;
using filetest::SentMsg;
using filetest::SessionManagerShim;
using testsupport::ReadFile;
using testsupport::Shell;
using testsupport::TempDir;
using testsupport::TransferDataRecord;
using testsupport::WaitUntil;
using testsupport::WriteFile;

// Given to the fixture server and to the driver's Connect alike.
constexpr uint16_t kApp = 61;
// An upper limit for waits that end as soon as their condition holds, so a large value does not
// slow a passing test.
constexpr uint32_t kWaitMs = 10000;

// Random content makes a lost, repeated or misplaced chunk show up in the byte comparison. The
// path is put between single quotes for the shell, so it must not contain one.
std::string RandomFile(const std::string& path, uint64_t size) {
  Shell("head -c " + std::to_string(size) + " /dev/urandom > '" + path + "'");
  return ReadFile(path);
}

// (offset, length) of the data the fixture received or sent.
std::vector<std::pair<uint32_t, uint32_t>> DataOf(const std::vector<TransferDataRecord>& records,
                                                  const std::string& what) {
  // The kind is matched by exact text, for example "data" for chunks and "drop" for a connection
  // the server cut.
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const TransferDataRecord& r : records)
    if (r.what == what) out.emplace_back(r.offset, r.length);
  return out;
}

// Offsets of the client's messages with that id, with "P" after a refused one.
std::vector<std::string> OffsetsSent(SessionManagerShim& shim, uint16_t id) {
  // A refused message is kept in the list and its repeat is a separate entry, so a chunk refused
  // once at 98304 shows as "98304P" followed by "98304".
  std::vector<std::string> out;
  for (const SentMsg& m : shim.SentWithId(id))
    out.push_back(std::to_string(m.U32(6)) + (m.result == E_PENDING ? "P" : ""));
  return out;
}

// Connects a driver to a fixture server before each test. The driver works through a shim around
// the real session manager, which lets tests inspect the client's messages and refuse chosen ones.
class ChannelLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::ClientManager()->QueryInterface(IID_ISessionManager, reinterpret_cast<void**>(&m_real)),
              S_OK);
    ASSERT_EQ(testsupport::Framework()->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_allocator)),
              S_OK);
    shim = std::make_unique<SessionManagerShim>(m_real);
    server = std::make_unique<testsupport::FakeTransferServer>(testsupport::Framework(), kApp, SESSION_SECURITY_NONE);
    // The server has to be listening before Connect, which uses the address it reports.
    ASSERT_NE(server->Listen(), 0);
    server->SetUploadFolder(dir / "server");
    driver = std::make_unique<ChannelDriver>(shim.get(), m_allocator);
    ASSERT_TRUE(driver->Connect(server->AddrLink(), kApp));
  }
  void TearDown() override {
    // The driver goes first: its destructor closes sessions through the shim and joins its thread.
    // The shim goes before the release of the manager it was built on. The null checks matter
    // because TearDown also runs after SetUp stopped at a failed assertion.
    driver.reset();
    server.reset();
    shim.reset();
    if (m_allocator) m_allocator->Release();
    if (m_real) m_real->Release();
  }

  // Logs in to send and is granted a channel for one sub file.
  Grant GrantUpload(uint32_t size, const std::string& name) {
    // Starts at a value other than 0, so a log-in without an answer cannot pass for an accepted
    // one. EXPECT is used here because the ASSERT macros need a function returning void.
    uint16_t result = 1;
    EXPECT_TRUE(driver->LoginSend(size, 1, &result));
    EXPECT_EQ(result, 0);
    SubFileItem item;
    item.dwIndex = 0;
    item.dwSize = size;
    item.name = name;
    const Grant grant = driver->RequestSend(item);
    EXPECT_TRUE(grant.answered);
    EXPECT_EQ(grant.result, 0);
    return grant;
  }
  // The index counts the files given to AddDownload, which has to happen before this call. The
  // returned item describes the file, including its size.
  Grant GrantDownload(uint16_t index) {
    uint16_t result = 1;
    uint32_t total = 0;
    uint16_t count = 0;
    EXPECT_TRUE(driver->LoginRecv(&result, &total, &count));
    EXPECT_EQ(result, 0);
    const Grant grant = driver->RequestRecv(index);
    EXPECT_TRUE(grant.answered);
    EXPECT_EQ(grant.result, 0);
    return grant;
  }
  // The server closed the data session with messages outstanding: the close goes at a
  // keep-alive tick seconds later, which the session clock reaches without waiting.
  void PassKeepAliveTickAfterTheDrop() {
    // The clock is moved only after the server has recorded the drop; earlier ticks would pass
    // while the connection is still whole.
    ASSERT_TRUE(server->WaitUntil(
        [&] { return !DataOf(server->DataRecords(), "drop").empty(); }, kWaitMs));
    // Up to 20 simulated seconds, with at most 20 ms of real waiting after each, so about 0.4 s in
    // the worst case. Running out of steps is not an error here; the caller's WaitChannelEvent
    // decides.
    for (int second = 0; second < 20; ++second) {
      platform::AdvanceClockForTest(1000 * 1000);
      if (driver->WaitForLine("event 0x1003", 20)) return;
    }
  }
  uint32_t ChannelError() {
    uint32_t error = 0;
    // Read on the driver's thread, where the channel is used. Gives 0 when there is no channel,
    // which differs from the errors the tests expect.
    driver->Call([&](CFileChannel* channel, uint16_t) { error = channel ? channel->GetError() : 0; });
    return error;
  }

  TempDir dir;
  std::unique_ptr<SessionManagerShim> shim;
  std::unique_ptr<testsupport::FakeTransferServer> server;
  std::unique_ptr<ChannelDriver> driver;

 private:
  // References obtained from QueryInterface in SetUp and released in TearDown.
  ISessionManager* m_real = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
};

TEST_F(ChannelLoopback, AnUploadTravelsInChunksOf48KiBAndArrivesByteExact) {
  const std::string source = RandomFile(dir / "a.bin", 100000);
  const Grant grant = GrantUpload(100000, "docs/a.bin");
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, 100000, dir / "a.bin", true));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  // 48 KiB is 49,152 bytes: two full chunks reach 98,304, and 100,000 - 98,304 leaves 1,696 for
  // the last.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 49152}, {49152, 49152}, {98304, 1696}};
  EXPECT_EQ(DataOf(server->DataRecords(), "data"), expected);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 100,000 random bytes.
  EXPECT_TRUE(ReadFile(dir / "server/docs/a.bin") == source);
  EXPECT_EQ(server->Uploaded(), std::vector<std::string>{"docs/a.bin"});
}

TEST_F(ChannelLoopback, AChunkRefusedForAFullWindowGoesAgainAtItsOffsetOnceTheSessionIsReady) {
  const std::string source = RandomFile(dir / "a.bin", 100000);
  int chunks = 0;
  // The counter advances for data messages alone, since && skips it for others. It equals 3 once,
  // so the third chunk is refused and its repeat, counted as 4, goes through.
  shim->SetRefuse([&chunks](const SentMsg& m) { return m.Id() == filetransfer::FILE_MSG_FILE_DATA && ++chunks == 3; });
  const Grant grant = GrantUpload(100000, "a.bin");
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, 100000, dir / "a.bin", true));
  // The refused attempt counts as well, so three entries mean that the refusal has happened.
  ASSERT_TRUE(WaitUntil([&] { return OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA).size() == 3; }, kWaitMs));
  // Nothing more goes until the send path is free.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA), (std::vector<std::string>{"0", "49152", "98304P"}));
  EXPECT_TRUE(shim->SentWithId(filetransfer::FILE_MSG_SEND_OK).empty());
  // The refusal was made up by the shim, so the test supplies the ready signal by calling OnSend
  // itself.
  driver->Call([](CFileChannel* channel, uint16_t session) { channel->OnSend(session); });
  // The held chunk goes first, before the channel says it is done (the server would
  // otherwise ask for it again with a seek, hiding the loss).
  std::vector<std::string> order;
  // No wait is needed: Call returns after OnSend has finished, and the repeat and the closing
  // message are sent within it.
  for (const SentMsg& m : shim->Sent())
    if (m.Id() == filetransfer::FILE_MSG_FILE_DATA || m.Id() == filetransfer::FILE_MSG_SEND_OK)
      order.push_back(std::to_string(m.Id()) + (m.Id() == filetransfer::FILE_MSG_FILE_DATA ? "@" + std::to_string(m.U32(6)) : ""));
  // 5157 is file data and 5155 is send-ok. 98304 appears twice, refused and then repeated, and
  // send-ok comes after the repeat.
  EXPECT_EQ(order, (std::vector<std::string>{"5157@0", "5157@49152", "5157@98304", "5157@98304", "5155"}));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  EXPECT_EQ(OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA),
            (std::vector<std::string>{"0", "49152", "98304P", "98304"}));
  EXPECT_TRUE(ReadFile(dir / "server/a.bin") == source);
}

TEST_F(ChannelLoopback, AReconnectingSessionPausesTheSenderUntilItIsBack) {
  const std::string source = RandomFile(dir / "a.bin", 100000);
  int chunks = 0;
  // Refuses the second data message, the chunk at 49152, which leaves the sender holding a chunk
  // when the reconnect begins.
  shim->SetRefuse([&chunks](const SentMsg& m) { return m.Id() == filetransfer::FILE_MSG_FILE_DATA && ++chunks == 2; });
  const Grant grant = GrantUpload(100000, "a.bin");
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, 100000, dir / "a.bin", true));
  ASSERT_TRUE(WaitUntil([&] { return OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA).size() == 2; }, kWaitMs));
  // Both calls share one task, so no queued session event can slip in between them.
  driver->Call([](CFileChannel* channel, uint16_t session) {
    channel->OnSessionReconnecting(session);
    channel->OnSend(session);  // the send path is free, but the session is not back
  });
  EXPECT_EQ(OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA), (std::vector<std::string>{"0", "49152P"}));
  // The test makes no further OnSend call: coming back is what lets the held chunk go, followed by
  // the one at 98304.
  driver->Call([](CFileChannel* channel, uint16_t session) { channel->OnSessionReconnected(session); });
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  EXPECT_EQ(OffsetsSent(*shim, filetransfer::FILE_MSG_FILE_DATA),
            (std::vector<std::string>{"0", "49152P", "49152", "98304"}));
  EXPECT_TRUE(ReadFile(dir / "server/a.bin") == source);
}

// Tens of megabytes: the server's session pauses its reading only once 600 messages
// wait for it, and the client's window fills only after that.
using ChannelWindow = ChannelLoopback;

TEST_F(ChannelWindow, AStalledServerFillsTheSendWindowAndTheUploadStillArrivesWhole) {
  // 40 MiB makes 854 chunks: 853 full ones and a last one of 16,384 bytes. That is 254 more than
  // the 600 messages at which the server's session pauses, which leaves enough to fill the
  // client's window.
  const uint64_t size = 40ull * 1024 * 1024;
  // Not RandomFile, which would read the whole file into memory; cmp does the comparison at the
  // end for the same reason.
  ASSERT_EQ(Shell("head -c " + std::to_string(size) + " /dev/urandom > '" + dir / "big.bin" + "'"), 0);
  shim->KeepHeadsOnly(14);
  testsupport::TransferScript script;
  script.stallAtChunk = 1;
  script.stallMs = 1000;
  server->SetScript(script);
  const Grant grant = GrantUpload(uint32_t(size), "big.bin");
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, uint32_t(size), dir / "big.bin", true));
  // Longer than kWaitMs, to allow for the size and the one-second stall.
  ASSERT_EQ(driver->WaitChannelEvent(30000), CFileChannel::kEventFinished);
  size_t refused = 0;
  for (const SentMsg& m : shim->SentWithId(filetransfer::FILE_MSG_FILE_DATA)) refused += m.result == E_PENDING;
  // Without this check the test would also pass if the window never filled and nothing was held
  // back.
  EXPECT_GT(refused, 0u);
  EXPECT_EQ(Shell("cmp -s '" + dir / "big.bin" + "' '" + dir / "server/big.bin" + "'"), 0);
}

TEST_F(ChannelLoopback, DataAtAnUnexpectedOffsetIsAnsweredWithASeekAndNotWritten) {
  const std::string source = RandomFile(dir / "b.bin", 100000);
  server->AddDownload({"b.bin", dir / "b.bin", false, false});
  testsupport::TransferScript script;
  script.skipChunk = 2;  // 98,304 arrives while 49,152 is expected
  server->SetScript(script);
  // The receiving channel does not create the folder; a missing one is an open failure, tested
  // further down.
  std::filesystem::create_directories(dir / "recv");
  const Grant grant = GrantDownload(0);
  ASSERT_EQ(grant.item.dwSize, 100000u);
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileRecvChannel>(), grant, 100000, dir / "recv/b.bin", false));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  const std::vector<std::string> log = driver->Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "data 0 49152 -> 49152"), log.end());
  // The last chunk came while 49,152 was expected, and the offset after it is still 49,152, so it
  // was not taken.
  EXPECT_NE(std::find(log.begin(), log.end(), "data 98304 1696 -> 49152"), log.end());
  const std::vector<std::string> seeks = OffsetsSent(*shim, filetransfer::FILE_MSG_SEEK);
  // The first seek, to 0, starts the transfer and the second asks again for the skipped chunk.
  // Further seeks are allowed, so just these two are pinned.
  ASSERT_GE(seeks.size(), 2u);
  EXPECT_EQ(seeks[0], "0");
  EXPECT_EQ(seeks[1], "49152");
  EXPECT_TRUE(ReadFile(dir / "recv/b.bin") == source);
}

TEST_F(ChannelLoopback, AnEmptySubFileIsStartedSoughtAndConfirmedAtOnce) {
  WriteFile(dir / "empty", "");
  server->AddDownload({"empty", dir / "empty", false, false});
  std::filesystem::create_directories(dir / "recv");
  const Grant grant = GrantDownload(0);
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileRecvChannel>(), grant, 0, dir / "recv/empty", false));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  std::vector<std::string> data;
  for (const SentMsg& m : shim->Sent())
    if (m.session == driver->DataSession())
      data.push_back(std::to_string(m.Id()) + (m.Id() == filetransfer::FILE_MSG_SEEK ? "@" + std::to_string(m.U32(6)) : ""));
  // With size 0 there is no data to wait for: after the seek to 0 the confirmation follows
  // directly, and the finished event is raised.
  EXPECT_EQ(data, (std::vector<std::string>{"5153", "5154@0", "5156"}));
  ASSERT_TRUE(std::filesystem::exists(dir / "recv/empty"));
  EXPECT_EQ(std::filesystem::file_size(dir / "recv/empty"), 0u);
  // The server handles the confirmation on its own time, possibly after the client has reported
  // the end, hence the wait.
  ASSERT_TRUE(server->WaitUntil([&] { return server->Downloaded().size() == 1; }, kWaitMs));
}

TEST_F(ChannelLoopback, ASessionClosedInTheMiddleFailsTheChannelWithError3) {
  RandomFile(dir / "b.bin", 100000);
  server->AddDownload({"b.bin", dir / "b.bin", false, false});
  testsupport::TransferScript script;
  // The first chunk ends at 49,152, so the cut falls 10,848 bytes into the second.
  script.dropDataAtByte = 60000;  // inside the second chunk
  server->SetScript(script);
  std::filesystem::create_directories(dir / "recv");
  const Grant grant = GrantDownload(0);
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileRecvChannel>(), grant, 100000, dir / "recv/b.bin", false));
  // Has to come before the wait for the channel event: without moving the clock, the close would
  // be seconds of real time away.
  PassKeepAliveTickAfterTheDrop();
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFailed);
  EXPECT_EQ(ChannelError(), CFileChannel::kErrorSession);
}

// The sending counterpart of the test above, with the cut at the same byte; both directions must
// report the same error.
TEST_F(ChannelLoopback, AnUploadDroppedInTheMiddleOfAChunkFailsWithError3) {
  RandomFile(dir / "a.bin", 100000);
  testsupport::TransferScript script;
  script.dropDataAtByte = 60000;
  server->SetScript(script);
  const Grant grant = GrantUpload(100000, "a.bin");
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, 100000, dir / "a.bin", true));
  PassKeepAliveTickAfterTheDrop();
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFailed);
  EXPECT_EQ(ChannelError(), CFileChannel::kErrorSession);
}

TEST_F(ChannelLoopback, ALocalFileThatCannotBeOpenedFailsWithError4) {
  const Grant grant = GrantUpload(100, "a.bin");
  // StartChannel still succeeds. The missing file becomes known through the failed event, not
  // through the return value.
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileSendChannel>(), grant, 100, dir / "missing.bin", true));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFailed);
  EXPECT_EQ(ChannelError(), CFileChannel::kErrorOpenFile);
}

// The grant and the server's file are in order, so the missing local folder is the sole cause of
// the failure.
TEST_F(ChannelLoopback, AReceivedFileInAFolderThatIsMissingFailsWithError4) {
  RandomFile(dir / "b.bin", 1000);
  server->AddDownload({"b.bin", dir / "b.bin", false, false});
  const Grant grant = GrantDownload(0);
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileRecvChannel>(), grant, 1000, dir / "nowhere/b.bin", false));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFailed);
  EXPECT_EQ(ChannelError(), CFileChannel::kErrorOpenFile);
}

TEST_F(ChannelLoopback, AnExistingLongerFileOfThatNameIsEmptiedFirst) {
  const std::string source = RandomFile(dir / "b.bin", 100000);
  server->AddDownload({"b.bin", dir / "b.bin", false, false});
  std::filesystem::create_directories(dir / "recv");
  // The old file is 200,000 bytes longer than the new one. Writing over it without emptying it
  // would leave those bytes at the end and the size at 300,000.
  RandomFile(dir / "recv/b.bin", 300000);
  const Grant grant = GrantDownload(0);
  ASSERT_TRUE(driver->StartChannel(std::make_unique<CFileRecvChannel>(), grant, 100000, dir / "recv/b.bin", false));
  ASSERT_EQ(driver->WaitChannelEvent(kWaitMs), CFileChannel::kEventFinished);
  EXPECT_EQ(std::filesystem::file_size(dir / "recv/b.bin"), 100000u);
  EXPECT_TRUE(ReadFile(dir / "recv/b.bin") == source);
}

TEST_F(ChannelLoopback, TheServerAnswersGrantsFromItsScript) {
  RandomFile(dir / "b.bin", 10);
  server->AddDownload({"sub/b.bin", dir / "b.bin", true, true});
  testsupport::TransferScript script;
  // The two entries serve the first two requests; the third finds the list used up and is granted
  // with result 0.
  script.recvGrantResults = {filetransfer::kFileNotReady, filetransfer::kFileNotReady};
  script.byeAfterLogin = true;
  server->SetScript(script);
  uint16_t result = 1;
  uint32_t total = 0;
  uint16_t count = 0;
  ASSERT_TRUE(driver->LoginRecv(&result, &total, &count));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(count, 1);
  for (uint16_t expected : {filetransfer::kFileNotReady, filetransfer::kFileNotReady, uint16_t(0)}) {
    const Grant grant = driver->RequestRecv(0);
    ASSERT_TRUE(grant.answered);
    EXPECT_EQ(grant.result, expected);
    // A channel id is given out with a grant and is 0 in a refusal, while the item is filled in
    // both cases.
    EXPECT_EQ(grant.channelId != 0, expected == 0);
    EXPECT_EQ(grant.item.name, "sub/b.bin");
    EXPECT_EQ(grant.item.bCompressed, 1);
    EXPECT_EQ(grant.item.bMainFile, 1);
  }
  const std::vector<std::string> log = driver->Log();
  // Looked up without a wait, as three grant answers have followed the log-in by now.
  EXPECT_NE(std::find(log.begin(), log.end(), "bye"), log.end());
  // A name that would leave the upload folder is refused.
  SubFileItem item;
  item.name = "../escape";
  item.dwSize = 1;
  uint16_t sendResult = 1;
  ASSERT_TRUE(driver->LoginSend(1, 1, &sendResult));
  // A result of 1 also proves that an answer came, because an unanswered request would return the
  // default 0.
  EXPECT_EQ(driver->RequestSend(item).result, 1);
}

}  // namespace
