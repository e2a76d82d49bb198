// The session processor: its own session's events reach the core, foreign sessions are
// closed, and received data reaches the boards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "multiwhiteboard/ISessionEventNotify.h"
#include "multiwhiteboard/MultiWBSessionProcessor.h"
#include "multiwhiteboard/WBDocFrames.h"
#include "tests/multiwhiteboard/WBTestClient.h"

namespace wbsession_test {

using namespace multiwhiteboard;

// Feeds queued session events to a session processor and checks where their effects come out. The
// fixture connects the processor to a session recorder, a test client and this log, then creates
// session 40. A test queues an event and calls OnSessionMsg, which makes the processor take it.
// Lifecycle events of its own session end up in this log, ids it closes in the session recorder,
// and login and document results in the client, which has a session recorder of its own for the
// frames sent.
struct EventLog final : ISessionEventNotify {
  std::vector<std::string> calls;
  void OnSessionCreated() override { calls.push_back("created"); }
  void OnSessionCreateFailed() override { calls.push_back("create failed"); }
  void OnSessionClosed() override { calls.push_back("closed"); }
};

class MultiWBSessionProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(processor.Init(&sessions, &client, &events));
    // The recorder hands out this id for the next session, so it has to be set before
    // CreateSession.
    sessions.nextSessionId = 40;
    ASSERT_TRUE(processor.CreateSession(WBASE_NOTIFY{}, 17, "TCP:127.0.0.1:1;"));
  }
  wbtest::WBRecordingSessions sessions;
  wbtest::WBTestClient client;  // the boards and the core's document events
  EventLog events;
  // Declared last and so destroyed first, while the objects whose addresses Init received still
  // exist.
  MultiWBSessionProcessor processor;
};

TEST_F(MultiWBSessionProcessorTest, ForeignSessionsAreClosedAndOwnEventsReachTheCore) {
  const struct {
    uint32_t type;
    // The id carried by the event, not the one in the notice: each row is delivered through a
    // notice for 40, so 41 plays the foreign session.
    uint16_t session;
    std::vector<std::string> calls;
    std::vector<uint16_t> closed;
  } cases[] = {
      {SESSION_EVENT_CREATED, 41, {}, {41}},
      {SESSION_EVENT_CREATEFAIL, 41, {}, {41}},
      {SESSION_EVENT_CLOSED, 41, {}, {41}},
      {SESSION_EVENT_RECONNECTING, 41, {}, {41}},
      {SESSION_EVENT_RECONNECTED, 40, {}, {}},
      {SESSION_EVENT_CREATED, 40, {"created"}, {}},
      {SESSION_EVENT_CREATEFAIL, 40, {"create failed"}, {}},
      {SESSION_EVENT_CLOSED, 40, {"closed"}, {}},
      {0x2000, 41, {}, {}},
  };
  for (const auto& c : cases) {
    // One processor serves all rows, so both records are emptied to compare what the current row
    // added. The unknown type 0x2000 adds nothing, not even a close for the foreign id 41.
    events.calls.clear();
    sessions.closed.clear();
    sessions.Queue(c.type, c.session);
    processor.OnSessionMsg(40);
    EXPECT_EQ(events.calls, c.calls) << std::hex << c.type << " on " << std::dec << c.session;
    EXPECT_EQ(sessions.closed, c.closed) << std::hex << c.type << " on " << std::dec << c.session;
  }
  // A notice for another session id takes nothing.
  sessions.Queue(SESSION_EVENT_CREATED, 40);
  processor.OnSessionMsg(41);
  // The last row left the log empty, so a created event taken by mistake would now be its last
  // entry.
  EXPECT_TRUE(events.calls.empty() || events.calls.back() != "created");
}

TEST_F(MultiWBSessionProcessorTest, LoginReplyZeroRequestsTheDocumentAndAFailureSendsNothingMore) {
  client.writer.SetLoggedIn(false);
  // Frames recorded so far are dropped, so the emptiness checks below cover just what follows the
  // refused login.
  client.sessions.frames.clear();
  sessions.Queue(SESSION_EVENT_DATA, 40, BuildWBLoginRepFrame(3));
  processor.OnSessionMsg(40);
  EXPECT_EQ(client.notify.calls, std::vector<std::string>{"OnLoginRep 3"});
  EXPECT_TRUE(client.sessions.frames.empty());
  // Opening a board without a login sends no frame either.
  WBContainer* board = client.OpenBoard("x");
  EXPECT_TRUE(client.sessions.frames.empty());
  (void)board;
  // The refusal did not end the session: a later reply of 0 on the same id is still handled.
  sessions.Queue(SESSION_EVENT_DATA, 40, BuildWBLoginRepFrame(0));
  processor.OnSessionMsg(40);
  ASSERT_EQ(client.sessions.frames.size(), 1u);
  // The explicit length keeps the two zero bytes; built from the pointer alone, the string would
  // end after the second byte.
  EXPECT_EQ(client.sessions.frames[0], std::string("\x03\x15\x00\x00", 4));
}

TEST_F(MultiWBSessionProcessorTest, CloseLogsOutAndAFailedCreateKeepsNoSession) {
  // Logged in first, so that the false after Close is a real change.
  processor.Writer().SetLoggedIn(true);
  processor.Close();
  EXPECT_EQ(sessions.closed, std::vector<uint16_t>{40});
  EXPECT_FALSE(processor.Writer().LoggedIn());
  EXPECT_EQ(processor.SessionId(), 0);
  // Id 0 from the recorder means that no session was made, and CreateSession reports it as false.
  sessions.nextSessionId = 0;
  EXPECT_FALSE(processor.CreateSession(WBASE_NOTIFY{}, 17, "TCP:127.0.0.1:1;"));
}

// A server that went quiet half-way through the document: the next session loads the
// document it is sent, instead of dropping every first chunk as part of the old transfer.
TEST_F(MultiWBSessionProcessorTest, ANewSessionDoesNotInheritAnUnfinishedDocument) {
  const std::string doc = "<Document></Document>";
  // The frame announces 100000 bytes but carries 10, so the transfer is still open when the
  // session closes.
  sessions.Queue(SESSION_EVENT_DATA, 40, BuildWBDocChunkFrame(100000, false, "<Document>"));
  processor.OnSessionMsg(40);
  processor.Close();
  sessions.nextSessionId = 42;
  ASSERT_TRUE(processor.CreateSession(WBASE_NOTIFY{}, 17, "TCP:127.0.0.1:1;"));
  // The announced size is the 21 bytes of the text itself, so this one chunk completes the
  // document.
  sessions.Queue(SESSION_EVENT_DATA, 42, BuildWBDocChunkFrame(static_cast<uint32_t>(doc.size()), false, doc));
  processor.OnSessionMsg(42);
  // A count of 0 would mean that the chunk was still measured against the old 100000 bytes.
  EXPECT_EQ(std::count(client.notify.calls.begin(), client.notify.calls.end(), "OnGetDocRep"), 1);
}

}  // namespace wbsession_test
