// The connection's input mapping, fixed sequences, titles, update pacing and socket
// loops, on a recording view and the virtual clock.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Sonvix/WVncMP/vncviewer/ConnectionSocket.h"
#include "Sonvix/WVncMP/vncviewer/EventFilter.h"
#include "Sonvix/WVncMP/vncviewer/RFBConnection.h"
#include "Sonvix/WVncMP/vncviewer/ViewerKeys.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/vncviewer/ViewerFakes.h"

namespace vncviewer {
namespace {

using testing::Key;
using testing::Pointer;
using testing::ProfileWith;
using testing::RecordingView;

class RecordingDelegate : public RFBConnectionDelegate {
 public:
  void terminateConnection(const std::optional<std::string>& reason) override {
    ++terminations;
    lastReason = reason.value_or("<none>");
  }
  void requestFrameBufferUpdate() override { ++updateRequests; }
  int terminations = 0;
  std::string lastReason;
  int updateRequests = 0;
};

// Takes at most `step` bytes a call, as a protocol reader that reads message by message.
class ScriptedReader : public ProtocolReader {
 public:
  explicit ScriptedReader(size_t step) : m_step(step) {}
  size_t readBytes(const uint8_t* bytes, size_t length) override {
    const size_t taken = std::min(length, m_step);
    received.append(reinterpret_cast<const char*>(bytes), taken);
    ++calls;
    return taken;
  }
  std::string received;
  int calls = 0;

 private:
  size_t m_step;
};

struct ConnectionFixture : ::testing::Test {
  ConnectionFixture() : filter(ProfileWith({})) {
    filter.setView(&view);
    connection().setDelegate(&delegate);
  }
  RFBConnection& connection() { return filter.connection(); }
  RecordingView view;
  EventFilter filter;
  RecordingDelegate delegate;
};

struct PointerCase {
  const char* name;
  NSRect image;
  NSSize bounds;
  int frameW, frameH;
  NSPoint point;
  std::optional<std::pair<int, int>> expected;
};

TEST_F(ConnectionFixture, PointerPositionsMapThroughTheImageRectangle) {
  const PointerCase cases[] = {
      {"left edge of the image", NSMakeRect(10, 20, 80, 60), {100, 100}, 160, 120, {10, 50}, {{0, 60}}},
      {"top edge of the image", NSMakeRect(10, 20, 80, 60), {100, 100}, 160, 120, {50, 80}, {{80, 0}}},
      {"bottom edge of the image", NSMakeRect(10, 20, 80, 60), {100, 100}, 160, 120, {50, 20}, {{80, 120}}},
      {"fractions are cut", NSMakeRect(0, 0, 100, 100), {100, 100}, 100, 100, {10.9, 10.9}, {{10, 90}}},
      {"image spans no width", NSMakeRect(50, 0, 0, 100), {100, 100}, 100, 100, {50, 50}, std::nullopt},
      {"image spans no height", NSMakeRect(0, 50, 100, 0), {100, 100}, 100, 100, {50, 50}, std::nullopt},
  };
  for (const auto& c : cases) {
    view.calls.clear();
    view.image = c.image;
    view.bounds = c.bounds;
    view.frameW = c.frameW;
    view.frameH = c.frameH;
    connection().mouseAt(c.point, 5);
    if (c.expected)
      EXPECT_EQ(testing::Describe(view.calls), testing::Describe({Pointer(c.expected->first, c.expected->second, 5)}))
          << c.name;
    else
      EXPECT_TRUE(view.calls.empty()) << c.name;
  }
}

TEST(ConnectionKeySymbols, CharactersBecomeRfbKeySymbols) {
  const std::pair<char16_t, uint32_t> cases[] = {
      {u'a', 0x61},       {9, 0xFF09},        {13, 0xFF0D},       {25, 0xFF09},       {27, 0xFF1B},
      {127, 0xFF08},      {0xF700, 0xFF52},   {0xF701, 0xFF54},   {0xF702, 0xFF51},   {0xF703, 0xFF53},
      {0xF704, 0xFFBE},   {0xF70F, 0xFFC9},   {0xF727, 0xFF63},   {0xF728, 0xFFFF},   {0xF729, 0xFF50},
      {0xF72A, 0xF72A},   {0xF72B, 0xFF57},   {0xF72C, 0xFF55},   {0xF72D, 0xFF56},   {0xF710, 0xF710},
      {0x263A, 0x263A},
  };
  for (const auto& [character, keysym] : cases)
    EXPECT_EQ(RFBConnection::KeySymbolForCharacter(character), keysym) << std::hex << int(character);
}

TEST_F(ConnectionFixture, ModifiersSendTheProfilesKeySymbols) {
  const std::pair<uint32_t, std::vector<testing::InputCall>> cases[] = {
      {kShiftMask, {Key(0xFFE1, true)}},   {kControlMask, {Key(0xFFE3, true)}}, {kOptionMask, {Key(0xFFE7, true)}},
      {kCommandMask, {Key(0xFFE9, true)}}, {kCapsLockMask, {Key(0xFFE5, true)}}, {kNumericPadMask, {}},
      {kHelpMask, {Key(0xFFBE, true)}},
  };
  for (const auto& [mask, expected] : cases) {
    view.calls.clear();
    connection().sendModifier(mask, true);
    EXPECT_EQ(testing::Describe(view.calls), testing::Describe(expected)) << std::hex << mask;
  }
}

TEST_F(ConnectionFixture, FixedSequencesSendTheirKeys) {
  connection().sendCtrlAltDel();
  EXPECT_EQ(testing::Describe(view.calls),
            testing::Describe({Key(0xFFE3, true), Key(0xFFE9, true), Key(0xFFFF, true), Key(0xFFFF, false),
                               Key(0xFFE9, false), Key(0xFFE3, false)}));
  view.calls.clear();
  connection().sendCmdOptEsc();
  EXPECT_EQ(testing::Describe(view.calls),
            testing::Describe({Key(0xFFE9, true), Key(0xFFE7, true), Key(0xFF1B, true), Key(0xFF1B, false),
                               Key(0xFFE7, false), Key(0xFFE9, false)}));
  const std::pair<void (RFBConnection::*)(), uint32_t> single[] = {
      {&RFBConnection::sendPauseKeyCode, 0xFF13},   {&RFBConnection::sendBreakKeyCode, 0xFF6B},
      {&RFBConnection::sendPrintKeyCode, 0xFF61},   {&RFBConnection::sendExecuteKeyCode, 0xFF62},
      {&RFBConnection::sendInsertKeyCode, 0xFF63},  {&RFBConnection::sendDeleteKeyCode, 0xFFFF},
  };
  for (const auto& [send, keysym] : single) {
    view.calls.clear();
    (connection().*send)();
    EXPECT_EQ(testing::Describe(view.calls), testing::Describe({Key(keysym, true)}));
  }
}

TEST_F(ConnectionFixture, PastingTypesThePasteboardsText) {
  NSPasteboard pasteboard;
  EXPECT_FALSE(connection().pasteFromPasteboard(pasteboard));
  EXPECT_TRUE(view.calls.empty());
  pasteboard.setString("a\nb");
  EXPECT_TRUE(connection().pasteFromPasteboard(pasteboard));
  EXPECT_EQ(testing::Describe(view.calls),
            testing::Describe({Key(0x61, true), Key(0x61, false), Key(0xFF0D, true), Key(0xFF0D, false),
                               Key(0x62, true), Key(0x62, false)}));
}

class Names : public DisplayNameStore {
 public:
  void setDisplayNameTranslation(const std::string& title, const std::string& name, const std::string& host) override {
    saved = title + "|" + name + "|" + host;
  }
  std::string translateDisplayName(const std::string& name, const std::string& host) override {
    return name + " on " + host;
  }
  std::string saved;
};

TEST_F(ConnectionFixture, TitlesGoThroughTheDisplayNameStore) {
  Names names;
  connection().setManager(&names);
  connection().setDisplayName("desk");
  EXPECT_EQ(connection().windowTitle(), "desk on localhost");
  connection().setNewTitle("Mine");
  EXPECT_EQ(connection().windowTitle(), "Mine");
  EXPECT_EQ(names.saved, "Mine|desk|localhost");
}

TEST_F(ConnectionFixture, ReadBytesGoToTheReaderUntilConsumedAndAnEmptyReadEnds) {
  ScriptedReader reader(3);
  connection().setReader(&reader);
  const std::string bytes = "RFB 003.008\n";
  connection().readData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(reader.received, bytes);
  EXPECT_EQ(reader.calls, 4);
  EXPECT_EQ(delegate.terminations, 0);

  connection().readData(nullptr, 0);
  EXPECT_EQ(delegate.terminations, 1);
  EXPECT_EQ(delegate.lastReason, LocalizedText("ServerClosed"));
  EXPECT_FALSE(delegate.lastReason.empty());
}

TEST_F(ConnectionFixture, AReaderThatTakesNothingEndsTheConnectionInsteadOfSpinning) {
  ScriptedReader stuck(0);
  connection().setReader(&stuck);
  const uint8_t bytes[] = {1, 2, 3};
  connection().readData(bytes, sizeof bytes);
  EXPECT_EQ(stuck.calls, 1);
  EXPECT_EQ(delegate.terminations, 1);
}

TEST_F(ConnectionFixture, UpdateRequestsArePacedAndAPendingOneIsReplaced) {
  connection().setFrameBufferUpdateSeconds(0);
  connection().queueUpdateRequest();
  EXPECT_EQ(delegate.updateRequests, 1);

  connection().setFrameBufferUpdateSeconds(0.9f);
  connection().queueUpdateRequest();
  EXPECT_EQ(delegate.updateRequests, 1);
  NSRunLoop::advance(500);
  connection().queueUpdateRequest();  // replaces the one due at 900 ms
  NSRunLoop::advance(899);
  EXPECT_EQ(delegate.updateRequests, 1);
  NSRunLoop::advance(1);
  EXPECT_EQ(delegate.updateRequests, 2);
  NSRunLoop::advance(2000);
  EXPECT_EQ(delegate.updateRequests, 2);

  connection().setHasManualFrameBufferUpdates(true);
  connection().setFrameBufferUpdateSeconds(0);
  connection().queueUpdateRequest();
  EXPECT_EQ(delegate.updateRequests, 2);
  connection().manuallyUpdateFrameBuffer();
  EXPECT_EQ(delegate.updateRequests, 3);
}

TEST_F(ConnectionFixture, RefusesToStartWithoutAConnectedSocket) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  for (int fd : {-1, 0, pipeEnds[0], unconnected}) {
    EXPECT_FALSE(connection().start(fd)) << fd;
    EXPECT_FALSE(connection().isStarted());
  }
  // Descriptors it refused are left open for their owner.
  EXPECT_NE(fcntl(pipeEnds[0], F_GETFD), -1);
  EXPECT_NE(fcntl(unconnected, F_GETFD), -1);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(unconnected);
}

// Runs the main loop until the condition holds, for at most five seconds of real time.
// Without pumping it only waits, for a condition of another thread.
template <class Done>
bool PumpUntil(Done done, bool pump = true) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    if (pump) NSRunLoop::runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

TEST_F(ConnectionFixture, ReadsAndWritesItsSocketUntilThePeerCloses) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ScriptedReader reader(5);
  connection().setReader(&reader);
  ASSERT_TRUE(connection().start(ends[0]));

  const std::string greeting = "RFB 003.008\n";
  ASSERT_EQ(write(ends[1], greeting.data(), greeting.size()), ssize_t(greeting.size()));
  ASSERT_TRUE(PumpUntil([&] { return reader.received.size() == greeting.size(); }));
  EXPECT_EQ(reader.received, greeting);

  ASSERT_TRUE(connection().writeRFBString("no"));
  char back[6] = {};
  ASSERT_EQ(read(ends[1], back, sizeof back), 6);
  EXPECT_EQ(std::string(back, 6), std::string("\0\0\0\2no", 6));

  close(ends[1]);
  ASSERT_TRUE(PumpUntil([&] { return delegate.terminations > 0; }));
  EXPECT_EQ(delegate.lastReason, LocalizedText("ServerClosed"));
}

TEST_F(ConnectionFixture, AWriteToAClosedPeerEndsWithServerClosed) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ASSERT_TRUE(connection().start(ends[0]));
  close(ends[1]);
  const uint8_t bytes[] = {0, 1, 2, 3};
  EXPECT_FALSE(connection().writeBytes(bytes, sizeof bytes));
  EXPECT_EQ(delegate.terminations, 1);
  EXPECT_EQ(delegate.lastReason, LocalizedText("ServerClosed"));
}

TEST(ConnectionTeardown, BytesReadJustBeforeTheConnectionGoesAreDropped) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ScriptedReader reader(64);
  auto filter = std::make_unique<EventFilter>(ProfileWith({}));
  filter->connection().setReader(&reader);
  ASSERT_TRUE(filter->connection().start(ends[0]));
  const std::string greeting = "RFB 003.008\n";
  ASSERT_EQ(write(ends[1], greeting.data(), greeting.size()), ssize_t(greeting.size()));
  // The read thread has taken the bytes, and is handing them over or has done so.
  ASSERT_TRUE(PumpUntil([&] {
    int waiting = -1;
    return ioctl(ends[0], FIONREAD, &waiting) == 0 && waiting == 0;
  }, false));
  filter.reset();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(reader.calls, 0);
  close(ends[1]);
}

TEST(ConnectionSocketWrites, AServerThatTakesNothingFailsTheWriteInsteadOfHoldingIt) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  auto adopted = ConnectionSocket::Adopt(ends[0], [](const std::vector<uint8_t>&) {}, 100);
  ASSERT_NE(adopted, nullptr);
  // Far more than the socket pair buffers; the peer never reads.
  const std::vector<uint8_t> bytes(16 << 20, 0x5A);
  int error = 0;
  auto written = std::async(std::launch::async, [&] { return adopted->Write(bytes.data(), bytes.size(), &error); });
  const bool returned = written.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Lets a write that still waits end, so the test ends either way.
  if (!returned) shutdown(ends[1], SHUT_RDWR);
  const auto result = written.get();
  EXPECT_TRUE(returned) << "the write waited on the peer for more than five seconds";
  EXPECT_EQ(result, ConnectionSocket::WriteResult::kFailed);
  EXPECT_EQ(error, ETIMEDOUT);
  adopted.reset();
  close(ends[1]);
}

}  // namespace
}  // namespace vncviewer
