// Which sub file a transfer asks for next, with the server's side played message by
// message through a scripted session manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/CFileMP.h"
#include "filetransfer/CFileSender.h"
#include "filetransfer/IFileMP2.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/imemoryallocator.h"
#include "tests/filetransfer/ScriptedSessions.h"
#include "tests/filetransfer/TransferEvents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace {

namespace fs = std::filesystem;
using filetest::MsgBytes;
using filetest::ScriptedSessions;
using filetest::SentMsg;
using filetest::TransferEvents;
using testsupport::Shell;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr uint16_t kControl = ScriptedSessions::kFirstSession;
constexpr GUID kScheduleGuid = {0x0BADF00D, 0x1234, 0x4321, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}};

class TransferSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr,
                                                        reinterpret_cast<void**>(&mp)),
              S_OK);
    ASSERT_EQ(mp->Initialize(&sessions), S_OK);
    fs::create_directories(dir / "src");
  }
  void TearDown() override {
    if (mp) mp->Release();
  }
  void MakeFiles(int count, size_t size) {
    for (int i = 0; i < count; ++i) WriteFile(dir / ("src/f" + std::to_string(i)), std::string(size, char('a' + i)));
  }
  uint32_t StartSend(bool compress) {
    const WBASE_NOTIFY notify = events.Notify();
    const std::string folder = dir / "src";
    const std::wstring path(folder.begin(), folder.end());
    const std::string tempRoot = dir / "tmp";
    id = mp->StartSendFile(&kScheduleGuid, 1, 2, 64, "TCP:127.0.0.1:1;", compress ? 1 : 0, path.c_str(), nullptr,
                           tempRoot.c_str(), &notify);
    return id;
  }
  uint32_t StartRecv() {
    const WBASE_NOTIFY notify = events.Notify();
    const std::string folder = dir / "down";
    const std::wstring path(folder.begin(), folder.end());
    id = mp->StartRecvFile(&kScheduleGuid, 1, 2, 64, "TCP:127.0.0.1:1;", path.c_str(), nullptr, 0, nullptr, &notify);
    return id;
  }
  void LoginSend() {
    ASSERT_TRUE(sessions.WaitFor([&] { return sessions.SessionCount() >= 1; }));
    sessions.Inject(kControl, SESSION_EVENT_CREATED);
    ASSERT_TRUE(sessions.WaitCount(5120, 1));
    sessions.InjectMsg(kControl, MsgBytes(5136).U16(0).Text("url"));
  }
  void LoginRecv(uint16_t count) {
    ASSERT_TRUE(sessions.WaitFor([&] { return sessions.SessionCount() >= 1; }));
    sessions.Inject(kControl, SESSION_EVENT_CREATED);
    ASSERT_TRUE(sessions.WaitCount(5121, 1));
    sessions.InjectMsg(kControl, MsgBytes(5137).U16(0).U32(count * 10).U16(count).Text("url"));
  }
  // The data session a granted channel started on: a parked one at once, or a new one
  // brought up here. 0 when the channel never started.
  uint16_t ChannelUp(uint32_t channel, uint16_t startId) {
    uint16_t session = 0;
    // Every data session that appears meanwhile comes up: another grant may open its
    // session before or after this channel's, in either order.
    sessions.WaitFor([&] {
      for (const SentMsg& m : sessions.SentWithId(startId))
        if (m.U32(4) == channel) session = m.session;
      if (session != 0) return true;
      const uint16_t count = sessions.SessionCount();
      for (uint16_t s = sessionsKnown; s < count; ++s) sessions.Inject(uint16_t(kControl + s), SESSION_EVENT_CREATED);
      sessionsKnown = count;
      return false;
    }, 20000);
    return session;
  }
  void GrantSend(uint16_t index, uint32_t channel) {
    sessions.InjectMsg(kControl, MsgBytes(5140).U16(0).U16(index).U32(channel).U32(7));
  }
  // Takes one sent sub file to its end: seek 0, wait for 5155, confirm with 5156.
  void FinishSend(uint32_t channel) {
    const uint16_t session = ChannelUp(channel, 5152);
    ASSERT_NE(session, 0);
    sessions.InjectMsg(session, MsgBytes(5154).U32(channel).U32(0));
    ASSERT_TRUE(sessions.WaitFor([&] {
      for (const SentMsg& m : sessions.SentWithId(5155))
        if (m.U32(2) == channel) return true;
      return false;
    }));
    sessions.InjectMsg(session, MsgBytes(5156).U32(channel));
  }
  std::vector<uint32_t> SendRequests() { return sessions.Field16(5124, 2); }
  // Grants every request as it comes and carries each to its end, until no new one
  // arrives within 200 ms.
  void ServeSends() {
    size_t served = 0;
    while (sessions.WaitFor([&] { return SendRequests().size() > served; }, 200)) {
      const uint16_t index = uint16_t(SendRequests()[served++]);
      GrantSend(index, 1000 + index);
      FinishSend(1000 + index);
      ASSERT_TRUE(events.WaitCount(4099, id, served));
    }
  }

  TempDir dir;
  ScriptedSessions sessions;
  IFileMP2* mp = nullptr;
  TransferEvents events;
  uint32_t id = 0;
  uint16_t sessionsKnown = 1;
};

TEST_F(TransferSchedule, TheSenderTakesDistanceOneBelowBeforeDistanceTwoAbove) {
  MakeFiles(10, 10);
  ASSERT_NE(StartSend(false), 0u);
  // Asked for before the log-in: once logged in the worker may take a reply and a
  // request in either order, and a request that comes later ends the channels it finds.
  ASSERT_EQ(mp->TransferSubFile(id, 5, 2, 0), S_OK);
  LoginSend();
  ASSERT_TRUE(sessions.WaitCount(5124, 1));
  GrantSend(5, 1005);
  // 5 is carried: its neighbour above goes next.
  ASSERT_TRUE(sessions.WaitCount(5124, 2));
  GrantSend(6, 1006);
  ASSERT_NE(ChannelUp(1006, 5152), 0);
  FinishSend(1005);
  // 5 complete, 6 carried: distance 1 below before distance 2 above.
  ASSERT_TRUE(sessions.WaitCount(5124, 3));
  EXPECT_EQ(SendRequests(), (std::vector<uint32_t>{5, 6, 4}));
  // One data session for each channel.
  EXPECT_EQ(sessions.SessionCount(), 3);
}

TEST_F(TransferSchedule, LimitedToItsRangeTheSenderStopsAtTheWindowAndFinishesOnlyWhenAllAreComplete) {
  MakeFiles(6, 10);
  ASSERT_NE(StartSend(false), 0u);
  ASSERT_EQ(mp->TransferSubFile(id, 3, 1, 1), S_OK);
  LoginSend();
  ServeSends();
  std::vector<uint32_t> window = SendRequests();
  std::sort(window.begin(), window.end());
  EXPECT_EQ(window, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_TRUE(events.Params(4098, id).empty());
  ASSERT_EQ(mp->TransferSubFile(id, 0, 9, 1), S_OK);
  ServeSends();
  ASSERT_EQ(events.WaitEnd(id, 5000), 4098u);
  EXPECT_EQ(SendRequests().size(), 6u);
  EXPECT_EQ(events.Params(4099, id).size(), 6u);
}

TEST_F(TransferSchedule, AReceiveGrantForAnotherIndexIsKeptAndUsedWithoutAskingAgain) {
  ASSERT_NE(StartRecv(), 0u);
  ASSERT_EQ(mp->TransferSubFile(id, 3, 1, 0), S_OK);
  LoginRecv(5);
  ASSERT_TRUE(sessions.WaitCount(5125, 1));
  ASSERT_EQ(mp->TransferSubFile(id, 4, 1, 0), S_OK);
  ASSERT_TRUE(sessions.WaitCount(5125, 2));
  sessions.InjectMsg(kControl, MsgBytes(5141).U16(0).U16(3).U32(3003).U32(9).U32(10).U8(0).U8(0).Text("f3"));
  sessions.InjectMsg(kControl, MsgBytes(5141).U16(0).U16(4).U32(3004).U32(9).U32(10).U8(0).U8(0).Text("f4"));
  const uint16_t session = ChannelUp(3004, 5153);
  ASSERT_NE(session, 0);
  MsgBytes data(5157);
  data.U32(3004).U32(0).U32(10);
  for (int i = 0; i < 10; ++i) data.U8('4');
  sessions.InjectMsg(session, data);
  // Sub file 4 done, 3 is next and its stored grant starts on the parked session.
  EXPECT_EQ(ChannelUp(3003, 5153), session);
  EXPECT_EQ(sessions.Field16(5125, 2), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(testsupport::ReadFile(dir / "down/f4"), "4444444444");
}

// A request the control session refused for a full send window goes once the session's
// send path is free again; the transfer does not wait for a reply that cannot come.
TEST_F(TransferSchedule, ARequestRefusedByAFullControlSessionGoesWhenTheSessionIsFree) {
  MakeFiles(2, 10);
  sessions.RefuseNext(5124, HRESULT(0x8000000A));
  ASSERT_NE(StartSend(false), 0u);
  LoginSend();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(sessions.SentWithId(5124).empty());
  sessions.Inject(kControl, SESSION_EVENT_SENDREADY);
  ASSERT_TRUE(sessions.WaitCount(5124, 1));
  EXPECT_EQ(SendRequests(), (std::vector<uint32_t>{0}));
}

TEST_F(TransferSchedule, AReceiveRequestRefusedByAFullControlSessionGoesWhenTheSessionIsFree) {
  sessions.RefuseNext(5125, HRESULT(0x8000000A));
  ASSERT_NE(StartRecv(), 0u);
  LoginRecv(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(sessions.SentWithId(5125).empty());
  sessions.Inject(kControl, SESSION_EVENT_SENDREADY);
  ASSERT_TRUE(sessions.WaitCount(5125, 1));
  EXPECT_EQ(sessions.Field16(5125, 2), (std::vector<uint32_t>{0}));
}

// The log-in counts sub files in 16 bits: a folder of more files is refused, not told
// to the server as the count's low 16 bits.
class TransferCountLimit : public TransferSchedule {};

TEST_F(TransferCountLimit, AFolderOfMoreSubFilesThanSixteenBitsCountEndsWithError4) {
  fs::create_directories(dir / "src/many");
  ASSERT_EQ(Shell("cd '" + dir / "src/many" + "' && seq 0 65535 | xargs touch"), 0);
  ASSERT_NE(StartSend(false), 0u);
  ASSERT_TRUE(sessions.WaitFor([&] { return sessions.SessionCount() >= 1; }));
  sessions.Inject(kControl, SESSION_EVENT_CREATED);
  ASSERT_EQ(events.WaitEnd(id, 20000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(id), 4u);
  EXPECT_TRUE(sessions.SentWithId(5124).empty());
}

// Two sub files granted one channel id: the bytes of one would complete the other.
TEST_F(TransferSchedule, AReceiveGrantOfAChannelIdAnotherSubFileHoldsEndsWithError12) {
  ASSERT_NE(StartRecv(), 0u);
  LoginRecv(3);
  ASSERT_TRUE(sessions.WaitCount(5125, 1));
  sessions.InjectMsg(kControl, MsgBytes(5141).U16(0).U16(1).U32(77).U32(9).U32(10).U8(0).U8(0).Text("f1"));
  sessions.InjectMsg(kControl, MsgBytes(5141).U16(0).U16(0).U32(77).U32(9).U32(10).U8(0).U8(0).Text("f0"));
  ASSERT_EQ(events.WaitEnd(id, 5000), 4097u);
  EXPECT_EQ(mp->GetErrorCode(id), 12u);
  EXPECT_TRUE(sessions.SentWithId(5153).empty());
}

TEST_F(TransferSchedule, ARequestedSubFileRaisesTheCompressionPrioritiesAroundIt) {
  // The first copy takes a while; the others wait behind it.
  ASSERT_EQ(Shell("head -c 40000000 /dev/urandom > '" + dir / "src/f0" + "'"), 0);
  for (int i = 1; i < 10; ++i) WriteFile(dir / ("src/f" + std::to_string(i)), std::string(1000, 'x'));
  ASSERT_NE(StartSend(true), 0u);
  auto* sender = static_cast<CFileSender*>(static_cast<CFileMP*>(mp)->FindTransferForTest(id));
  ASSERT_NE(sender, nullptr);
  // The first copy is being written: a thread that only took its first task after the
  // raise would rightly take the raised one first.
  ASSERT_TRUE(sessions.WaitFor(
      [&] { return Shell("find '" + dir / "tmp" + "' -type f | grep -q .") == 0; }, 5000));
  ASSERT_EQ(mp->TransferSubFile(id, 5, 2, 0), S_OK);
  // Raised one by one on the transfer's thread: 5, then 6 and 4, then 7 and 3.
  ASSERT_TRUE(sessions.WaitFor([&] { return sender->GetTaskPriority(3) == 98; }, 2000));
  std::vector<int> priorities;
  for (uint32_t i = 1; i < 10; ++i) priorities.push_back(sender->GetTaskPriority(i));
  EXPECT_EQ(priorities, (std::vector<int>{-1, -1, 98, 99, 100, 99, 98, -1, -1}));
}

}  // namespace

namespace {

// A transfer never holds more than two data sessions through the component: a new channel
// takes a parked session before it opens one, and at most two channels run. The third
// session a full pair of slots must close is therefore played here directly.
class ParkingTransfer : public CFileSender {
 public:
  using CFileTransfer::ParkSession;
};

TEST(TransferIdleSessions, BothSlotsFullCloseAThirdAndAClosedParkedSessionFreesItsSlot) {
  ScriptedSessions sessions;
  IMemoryAllocator* allocator = nullptr;
  ASSERT_EQ(testsupport::Framework()->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&allocator)),
            S_OK);
  {
    ParkingTransfer transfer;
    ASSERT_TRUE(transfer.SetSessionManager(&sessions, allocator));
    transfer.ParkSession(201);
    transfer.ParkSession(202);
    transfer.ParkSession(202);  // already parked: kept once
    EXPECT_TRUE(sessions.Closed().empty());
    transfer.ParkSession(203);
    EXPECT_EQ(sessions.Closed(), std::vector<uint16_t>({203}));
    uint16_t first = 0, second = 0;
    transfer.GetIdleSessions(&first, &second);
    EXPECT_EQ(first, 201);
    EXPECT_EQ(second, 202);
    // A parked session the manager reports closed is let go and its slot freed.
    SESSION_EVENT2 closed{};
    closed.type = SESSION_EVENT_CLOSED;
    closed.sessionid = 201;
    transfer.ProcessSessionEvent(closed);
    transfer.GetIdleSessions(&first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 202);
    EXPECT_EQ(sessions.Closed(), std::vector<uint16_t>({203, 201}));
  }
  allocator->Release();
}

}  // namespace
