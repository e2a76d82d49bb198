// The server message processor against the fake conference server on loopback, over the
// real framework's session manager: the owner's callback on the pumped main loop sees
// each session event once, in order, with the command read by the meeting server's
// event processor.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/clock.h"
#include "tests/support/FakeConfServer.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

using meetingcore::MeetingServerEventProcess;
using meetingcore::ServerMsgProcessor;
using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// The server is started with this id and each Create2 call here passes the same one, so both ends
// agree on the application.
constexpr uint16_t kAppId = 11;

// The body goes in as it stands, with no escaping, so callers pass finished XML. Cmd(6617) gives
// <cmd id="6617"></cmd>, a command with no content.
std::string Cmd(int id, const std::string& body = "") {
  return "<cmd id=\"" + std::to_string(id) + "\">" + body + "</cmd>";
}

// Waits, without pumping the main loop, until it has n tasks queued.
bool QueuedOnMainLoop(size_t n) {
  // Polls 1000 times at 5 ms, so it gives up after about 5 seconds. The test is "at least n",
  // since other tasks may be queued meanwhile; callers pass the count they saw before plus one.
  for (int i = 0; i < 1000; ++i) {
    if (platform::ProcessMainLoop().PendingCount() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// One server and one processor, both fresh for each test. Callbacks run only while the test pumps
// the main loop, so a test can hold a record in the queue simply by not pumping.
class ServerSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(kAppId, SESSION_SECURITY_NONE));
    ASSERT_TRUE(processor.Init(AppPump()));
  }
  void TearDown() override {
    // The test's locals, its CallbackLog among them, are already destroyed when this runs. Closed
    // must therefore drop the callback before the loop runs the tasks still queued; draining first
    // could call into a dead log.
    processor.Closed();
    platform::ProcessMainLoop().RunUntilIdle();
  }
  // Opens a session and waits until the server holds it and the owner saw it created.
  uint16_t Open(const std::string& link, CallbackLog* log) {
    // The id returned is the client's own. Sending from the server needs the server's id for the
    // session, which ServerSession looks up.
    const uint16_t id = processor.Create2(link, kAppId, log->Callback());
    EXPECT_NE(id, 0);
    // The log must be a fresh one, since exactly one creation is expected. These are EXPECTs
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(Pump([&] { return log->Count(SESSION_EVENT_CREATED) == 1; }));
    // The client can report the creation before the server lists the session, and a send made in
    // that gap would find no id. The wait asks for any open session, so it proves nothing new when
    // another one is already open.
    EXPECT_TRUE(server.Server().WaitUntil([&] { return !server.Server().OpenSessions().empty(); }, 5000));
    return id;
  }
  // Gives the last id in the server's list, or 0 when none is open. With two sessions open that
  // may be the other one's, so tests with a second processor save the id beforehand.
  uint16_t ServerSession() {
    const std::vector<uint16_t> open = server.Server().OpenSessions();
    return open.empty() ? 0 : open.back();
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its next
  // wait.
  void SendToClient(const std::string& xml, ConfPacking packing = ConfPacking::kStored) {
    ASSERT_EQ(server.Send(ServerSession(), xml, packing), S_OK);
  }

  // Members are destroyed in reverse order, so the processor goes before the server it talks to.
  FakeConfServer server{Framework()};
  ServerMsgProcessor processor{new MeetingServerEventProcess};
};

TEST_F(ServerSessions, OwnerSeesCreatedDataReconnectAndClosedInOrder) {
  const std::string direct = server.AddrLink();
  // stoi stops at the first character that is not a digit, so a link ending in "4000;" still gives
  // 4000.
  const uint16_t port = uint16_t(std::stoi(direct.substr(direct.rfind(':') + 1)));
  // The client connects through the relay, so the test can cut the connection while the client and
  // the server both keep running.
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Tcp, port, testsupport::ImpairmentConfig{});
  ASSERT_TRUE(relay.Start());
  CallbackLog log;
  const uint16_t id = Open("TCP:127.0.0.1:" + std::to_string(relay.port()) + ";", &log);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].session, id);
  EXPECT_EQ(log.seen[0].command, 0u);
  EXPECT_EQ(log.seen[0].message, nullptr);

  // This record goes compressed and the 6617 after the reconnect goes stored, so both packings are
  // read in one session.
  SendToClient(Cmd(6631, "<Role><RoleCode val=\"host\"/></Role><RoleEnd val=\"1\"/>"), ConfPacking::kCompressed);
  ASSERT_TRUE(Pump([&] { return log.seen.size() == 2; }));
  EXPECT_EQ(log.seen[1].event, SESSION_EVENT_DATA);
  EXPECT_EQ(log.seen[1].command, 6631u);
  EXPECT_NE(log.seen[1].message, nullptr);

  relay.CutConnections();
  bool back = false;
  // At most 120 rounds of 100 ms, about 12 seconds of real time. Between rounds the test clock
  // jumps forward, so waits measured on that clock pass sooner than they would in real time.
  for (int step = 0; step < 120 && !back; ++step) {
    back = Pump([&] { return log.Count(SESSION_EVENT_RECONNECTED) == 1; }, 100);
    if (!back) platform::AdvanceClockForTest(250 * 1000);
  }
  ASSERT_TRUE(back);
  // The session still carries data after the reconnect.
  ASSERT_TRUE(server.Server().WaitUntil([&] { return ServerSession() != 0; }, 5000));
  // The server session is looked up again after the reconnect instead of reusing an id from before
  // the cut. The count of 2 below is the earlier 6631 plus this record.
  SendToClient(Cmd(6617));
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_DATA) == 2; }));
  server.Server().Close(ServerSession());
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_CLOSED) == 1; }));

  // Neighbouring repeats are folded into one, so created, data, data, closed becomes created,
  // data, closed. The second data entry in the expected list stays because reconnect events stand
  // between the two.
  std::vector<int> order;
  for (int event : log.Events())
    if (order.empty() || order.back() != event) order.push_back(event);
  EXPECT_EQ(order, (std::vector<int>{SESSION_EVENT_CREATED, SESSION_EVENT_DATA, SESSION_EVENT_RECONNECTING,
                                     SESSION_EVENT_RECONNECTED, SESSION_EVENT_DATA, SESSION_EVENT_CLOSED}));
  // The folded list would hide a reconnecting event reported twice in a row, so the raw count is
  // checked as well.
  EXPECT_EQ(log.Count(SESSION_EVENT_RECONNECTING), 1u);
}

// Closing drops the owner's callback while that callback runs: what it captured must
// stay alive until it returns (freed captures are overwritten by the allocator and
// reported by AddressSanitizer).
TEST_F(ServerSessions, OwnerMayCloseItsSessionFromInsideItsCallback) {
  // Captured by value, so the eight words live inside the callback object itself. The two vectors
  // are captured by reference and outlive it.
  std::array<uint64_t, 8> marks;
  marks.fill(0x5a5a5a5a5a5a5a5aull);
  std::vector<uint64_t> seenAfterClose;
  std::vector<int> events;
  const uint16_t id = processor.Create2(server.AddrLink(), kAppId, [marks, this, &seenAfterClose, &events](
                                                                       int event, meetingcore::SessionData*) {
    events.push_back(event);
    if (event != SESSION_EVENT_DATA) return;
    processor.Closed();
    // Another callback takes the old one's place before this returns.
    processor.SetCallback([](int, meetingcore::SessionData*) {});
    // Reads the callback's own captures after it has been both dropped and replaced. Had either
    // step destroyed the running callback, this would read freed memory.
    seenAfterClose.assign(marks.begin(), marks.end());
  });
  ASSERT_NE(id, 0);
  ASSERT_TRUE(Pump([&] { return !events.empty(); }));
  ASSERT_TRUE(server.Server().WaitUntil([&] { return !server.Server().OpenSessions().empty(); }, 5000));
  SendToClient(Cmd(6617));
  ASSERT_TRUE(Pump([&] { return !seenAfterClose.empty(); }));
  for (uint64_t mark : seenAfterClose) EXPECT_EQ(mark, 0x5a5a5a5a5a5a5a5aull);
  EXPECT_EQ(processor.SessionId(), 0);
  // The owner that closed its own session gets no closed event from it.
  EXPECT_EQ(events, (std::vector<int>{SESSION_EVENT_CREATED, SESSION_EVENT_DATA}));
}

TEST_F(ServerSessions, ReadsOnlyWhatTheEventProcessorKnows) {
  CallbackLog log;
  Open(server.AddrLink(), &log);
  // The count is taken first and compared as a difference, because the log may already hold this
  // line.
  const size_t undecodable = Log().CountContaining("FrontServerProtocol::ProcessSessionData: cann't En Data.");
  // Flag byte 2, then an unknown command and a 6620 without its groups: none reaches the owner.
  std::vector<uint8_t> body = FakeConfServer::PackBody(Cmd(6617), ConfPacking::kStored);
  // The first byte tells how the body is packed: 0 is stored and 1 is compressed, as the sending
  // test below checks. With 2 the body cannot be read, and that is logged.
  body[0] = 2;
  ASSERT_EQ(server.Server().Send(ServerSession(), body), S_OK);
  SendToClient(Cmd(6999));
  SendToClient(Cmd(6620));
  SendToClient(Cmd(6617));
  SendToClient(Cmd(6650), ConfPacking::kCompressed);
  // Three entries: the creation, 6617 and 6650. Both commands were sent after the ignored ones, so
  // their arrival shows that reading went on past those.
  ASSERT_TRUE(Pump([&] { return log.seen.size() == 3; }));
  // Pumps another 200 ms to show that no fourth entry turns up late.
  EXPECT_FALSE(Pump([&] { return log.seen.size() > 3; }, 200));
  EXPECT_EQ(log.seen[1].command, 6617u);
  // A known command without a message object still reaches the owner, with its number and a null
  // message.
  EXPECT_EQ(log.seen[1].message, nullptr);
  EXPECT_EQ(log.seen[2].command, 6650u);
  EXPECT_EQ(log.seen[2].message, nullptr);
  // Exactly one more line: the bad flag byte is logged this way, while the unknown 6999 and the
  // incomplete 6620 are not.
  EXPECT_EQ(Log().CountContaining("FrontServerProtocol::ProcessSessionData: cann't En Data."), undecodable + 1);
}

TEST_F(ServerSessions, ASecondCreateClosesTheFirstAndTakesItsQueuedRecords) {
  CallbackLog first;
  Open(server.AddrLink(), &first);
  const uint16_t firstServerSession = ServerSession();
  // Tasks unrelated to the record may already be waiting, so the wait below is for one more than
  // this.
  const size_t queued = platform::ProcessMainLoop().PendingCount();
  SendToClient(Cmd(6617));
  ASSERT_TRUE(QueuedOnMainLoop(queued + 1)) << "the record is posted while the loop is not pumped";

  CallbackLog second;
  ASSERT_NE(processor.Create2(server.AddrLink(), kAppId, second.Callback()), 0);
  ASSERT_TRUE(Pump([&] { return second.Count(SESSION_EVENT_CREATED) == 1; }));
  // The first owner keeps just its creation entry: it is told neither of the record nor of the
  // close.
  EXPECT_EQ(first.seen.size(), 1u);
  // The record was queued before the second session existed, so it comes ahead of that session's
  // own creation event.
  ASSERT_GE(second.seen.size(), 2u);
  EXPECT_EQ(second.seen[0].command, 6617u) << "the first session's record reaches the new owner";
  EXPECT_TRUE(server.Server().WaitUntil([&] { return server.Server().HasCode(firstServerSession, SESSION_EVENT_CLOSED); },
                                        5000));
}

TEST_F(ServerSessions, ARecordQueuedWhenClosedIsFreedWithoutACallback) {
  CallbackLog log;
  Open(server.AddrLink(), &log);
  const size_t queued = platform::ProcessMainLoop().PendingCount();
  SendToClient(Cmd(6631, "<Role><RoleCode val=\"a\"/></Role><RoleEnd val=\"1\"/>"));
  ASSERT_TRUE(QueuedOnMainLoop(queued + 1));
  // Closed while the record is still queued. The pumping below then runs its task with no owner
  // left to call.
  processor.Closed();
  EXPECT_EQ(processor.SessionId(), 0);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(log.seen.size(), 1u) << "only the creation";
}

// A second processor (a switched meeting's container) going away leaves the first
// processor's session notices alone.
TEST_F(ServerSessions, DestroyingAnotherProcessorKeepsThisSessionReceiving) {
  CallbackLog log;
  Open(server.AddrLink(), &log);
  // Saved before the second processor connects, while this is the only open session.
  const uint16_t mine = ServerSession();
  {
    ServerMsgProcessor other(new MeetingServerEventProcess);
    ASSERT_TRUE(other.Init(AppPump()));
    CallbackLog otherLog;
    ASSERT_NE(other.Create2(server.AddrLink(), kAppId, otherLog.Callback()), 0);
    ASSERT_TRUE(Pump([&] { return otherLog.Count(SESSION_EVENT_CREATED) == 1; }));
    // otherLog is declared after other and so is destroyed first; closing here drops the callback
    // while the log still exists.
    other.Closed();
  }
  ASSERT_EQ(server.Send(mine, Cmd(6617), ConfPacking::kStored), S_OK);
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_DATA) == 1; }, 5000));
  EXPECT_EQ(log.seen.back().command, 6617u);
}

// Two processors on one application pump: each record reaches the callback of the
// processor whose session carried it, whichever processor was set up last.
TEST_F(ServerSessions, TwoProcessorsOnOnePumpEachGetTheirOwnRecords) {
  CallbackLog log;
  Open(server.AddrLink(), &log);
  const uint16_t mine = ServerSession();
  ServerMsgProcessor other(new MeetingServerEventProcess);
  ASSERT_TRUE(other.Init(AppPump()));
  CallbackLog otherLog;
  ASSERT_NE(other.Create2(server.AddrLink(), kAppId, otherLog.Callback()), 0);
  ASSERT_TRUE(Pump([&] { return otherLog.Count(SESSION_EVENT_CREATED) == 1; }));
  // Both sessions must be listed before the loop below picks the id that is not ours; otherwise
  // theirs would stay 0.
  ASSERT_TRUE(server.Server().WaitUntil([&] { return server.Server().OpenSessions().size() == 2; }, 5000));
  uint16_t theirs = 0;
  for (uint16_t id : server.Server().OpenSessions())
    if (id != mine) theirs = id;
  // The two sessions get different commands, so a record delivered to the wrong processor shows in
  // its number as well as in the counts.
  ASSERT_EQ(server.Send(mine, Cmd(6617), ConfPacking::kStored), S_OK);
  ASSERT_EQ(server.Send(theirs, Cmd(6650), ConfPacking::kStored), S_OK);
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_DATA) == 1 && otherLog.Count(SESSION_EVENT_DATA) == 1; }));
  EXPECT_EQ(log.seen.back().command, 6617u);
  EXPECT_EQ(otherLog.seen.back().command, 6650u);
  // other and otherLog end with this test, before TearDown, so their queued tasks are run while
  // both still exist.
  other.Closed();
  platform::ProcessMainLoop().RunUntilIdle();
}

TEST_F(ServerSessions, RecordsGoBackToThePoolTheyCameFrom) {
  CallbackLog log;
  Open(server.AddrLink(), &log);
  const int ownBefore = processor.OwnPump().PoolTotal();
  for (int i = 0; i < 300; ++i) SendToClient(Cmd(6617));
  ASSERT_TRUE(Pump([&] { return log.Count(SESSION_EVENT_DATA) == 300; }));
  EXPECT_EQ(AppPump()->PoolCounts().inUse, 0u) << "every application record is back in the application's pool";
  bool ownBack = false;
  // Polls for up to about a second without pumping the main loop, so these records have to come
  // back without its help.
  for (int i = 0; i < 500 && !ownBack; ++i) {
    ownBack = processor.OwnPump().PoolCounts().inUse == 0;
    if (!ownBack) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(ownBack);
  // Application records never land in the processor's pool: it grows only by its own.
  EXPECT_LE(processor.OwnPump().PoolTotal(), ownBefore + 300);
}

TEST_F(ServerSessions, SendsThroughThePackerOnlyWithASession) {
  int calls = 0;
  // SendProtocolMsg2 hands its extra arguments on to the writer, here the command id and the
  // length of the filler text.
  auto writer = [&calls](TiXmlElement* cmd, uint32_t id, uint32_t filler) {
    ++calls;
    WXmlParser_SetCommand(cmd, id);
    auto* text = new TiXmlElement("Text");
    text->SetAttribute("val", std::string(filler, 'x').c_str());
    // The command element takes ownership of the child, so it is not deleted here.
    cmd->LinkEndChild(text);
    return true;
  };
  EXPECT_FALSE(processor.SendProtocolMsg2(writer, 6505, 10));
  EXPECT_EQ(calls, 0) << "no session: the writer is not called";

  CallbackLog log;
  Open(server.AddrLink(), &log);
  EXPECT_TRUE(processor.SendProtocolMsg2(writer, 6505, 10));
  // 2000 filler characters take the command well over the size where packing changes, while the 10
  // above stay well under it.
  EXPECT_TRUE(processor.SendProtocolMsg2(writer, 6506, 2000));
  EXPECT_FALSE(processor.SendProtocolMsg([](TiXmlElement*) { return false; })) << "a refusing writer sends nothing";
  // An element without a command id is refused by SendData.
  TiXmlElement noId("cmd");
  EXPECT_FALSE(processor.SendData(&noId));
  ASSERT_TRUE(server.WaitForCommands(2, 5000));
  const std::vector<testsupport::FakeConfCommand> got = server.Commands();
  // Exactly two commands arrived, so neither the refused writer nor the element without an id sent
  // anything.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].commandId, 6505);
  EXPECT_EQ(got[0].flag, 0) << "below 257 bytes: stored";
  EXPECT_EQ(got[1].commandId, 6506);
  EXPECT_EQ(got[1].flag, 1) << "above: compressed";
}

// Four processors on one application pump, each receiving 10,000 commands while the
// main loop runs their callbacks and another thread sends on them.
TEST(ServerSessionsLoad, FourProcessorsReceiveWhileAnotherThreadSends) {
  constexpr int kProcessors = 4;
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer makes each command cost about ten times as much while the sender
  // spins beside the pump: 2,000 a processor run the same receive, callback and send
  // paths side by side; the AddressSanitizer stage runs the full 10,000.
  constexpr int kCommands = 2000;
#else
  constexpr int kCommands = 10000;
#endif
  FakeConfServer server{Framework()};
  ASSERT_TRUE(server.Start(kAppId, SESSION_SECURITY_NONE));
  server.Server().KeepRecords(false);
  std::vector<std::unique_ptr<ServerMsgProcessor>> processors;
  // Sized once up front, so the logs do not move in memory after their callbacks have been handed
  // out.
  std::vector<CallbackLog> logs(kProcessors);
  std::vector<uint16_t> serverSessions;
  for (int i = 0; i < kProcessors; ++i) {
    processors.push_back(std::make_unique<ServerMsgProcessor>(new MeetingServerEventProcess));
    ASSERT_TRUE(processors[i]->Init(AppPump()));
    // Taken before connecting, so the id missing from this list afterwards belongs to processor i.
    // That keeps serverSessions[i] matched to processors[i].
    const std::vector<uint16_t> before = server.Server().OpenSessions();
    ASSERT_NE(processors[i]->Create2(server.AddrLink(), kAppId, logs[i].Callback(i)), 0);
    ASSERT_TRUE(Pump([&] { return logs[i].Count(SESSION_EVENT_CREATED) == 1; }));
    ASSERT_TRUE(server.Server().WaitUntil([&] { return server.Server().OpenSessions().size() == before.size() + 1; },
                                          5000));
    for (uint16_t s : server.Server().OpenSessions())
      if (std::find(before.begin(), before.end(), s) == before.end()) serverSessions.push_back(s);
  }
  ASSERT_EQ(serverSessions.size(), size_t(kProcessors));

  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  // Sends on all four processors in turn until told to stop, while the main thread pumps their
  // callbacks. It uses the processors vector, so it must be joined before that is cleared.
  std::thread clientSender([&] {
    auto writer = [](TiXmlElement* cmd) { return WXmlParser_SetCommand(cmd, 6505) != 0; };
    while (!stop.load())
      for (auto& p : processors) sent += p->SendProtocolMsg(writer) ? 1 : 0;
  });
  std::vector<std::thread> serverSenders;
  for (int i = 0; i < kProcessors; ++i)
    serverSenders.emplace_back([&, i] {
      const std::string body = Cmd(6617);
      // A failed ASSERT ends just this sender's lambda; the missing records then show up in the
      // counts.
      for (int n = 0; n < kCommands; ++n) ASSERT_EQ(server.Send(serverSessions[i], body, ConfPacking::kStored), S_OK);
    });
  // The result is kept and checked after the joins. An ASSERT here would return while threads are
  // still running, and destroying a joinable std::thread ends the whole program.
  const bool all = Pump(
      [&] {
        for (auto& log : logs)
          if (log.Count(SESSION_EVENT_DATA) != size_t(kCommands)) return false;
        return true;
      },
      240000);
  stop = true;
  clientSender.join();
  for (std::thread& t : serverSenders) t.join();
  EXPECT_TRUE(all);
  for (int i = 0; i < kProcessors; ++i) {
    EXPECT_EQ(logs[i].Count(SESSION_EVENT_DATA), size_t(kCommands)) << i;
    // Callback(i) marks its entries with i, so a record handed to another processor's callback is
    // caught even when the totals agree.
    for (int tag : logs[i].tags) ASSERT_EQ(tag, i) << "a record reaches the processor that read it";
  }
  EXPECT_GT(sent.load(), 0);
  // Close first, then run what is still queued, and only then destroy the processors, so that
  // those tasks find them alive.
  for (auto& p : processors) p->Closed();
  platform::ProcessMainLoop().PumpFor(50);
  processors.clear();
}

}  // namespace
}  // namespace sessiontest

