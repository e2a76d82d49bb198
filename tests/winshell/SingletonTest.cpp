// The single-instance guard with this test as the first instance and shell_peer as the
// later ones, the block's text layout, and a guard that cannot be set up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winport/UserShm.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/shell/CorvalinkSingleton.h"

namespace shelltest {
namespace {

// The process id keeps names apart between test programs running at once, and the counter between
// guards of one run. The objects named from this can be opened by other processes, so a repeated
// name would let two tests meet in one guard. Widening char by char is right for ASCII, so `what`
// has to stay ASCII.
std::wstring UniqueGuardName(const char* what) {
  static int counter = 0;
  const std::string text = std::string("GuardTest_") + what + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  return std::wstring(text.begin(), text.end());
}

// The claims live in a runtime folder of this test program's own.
class GuardEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_dir = std::make_unique<testsupport::TempDir>();
    // Set before the first test, so that guards here and the peers started later look for claims
    // in the same folder; otherwise a second instance would not find the first.
    setenv("XDG_RUNTIME_DIR", m_dir->path().c_str(), 1);
  }
  void TearDown() override { m_dir.reset(); }

 private:
  std::unique_ptr<testsupport::TempDir> m_dir;
};
// Registered during static initialisation, so it is in place before the tests run; googletest
// takes ownership of the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuardEnvironment);

// What the first instance's callback received, and on which thread.
class Inbox {
 public:
  // Called on the guard's worker thread while the test waits. Text and thread id go in under one
  // lock, so index i means the same call in both vectors.
  void Put(const std::wstring& text) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_texts.push_back(text);
    m_threads.push_back(std::this_thread::get_id());
    m_changed.notify_all();
  }
  // `n` is the total since the inbox was made, not a number of new texts. The predicate also finds
  // texts that came before the wait began; false means 10 seconds passed without enough of them.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, std::chrono::seconds(10), [&] { return m_texts.size() >= n; });
  }
  // Throws when text i has not arrived, so a successful WaitFor(i + 1) has to come first.
  std::wstring Text(size_t i) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_texts.at(i);
  }
  std::thread::id Thread(size_t i) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_threads.at(i);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::wstring> m_texts;
  std::vector<std::thread::id> m_threads;
};

// Reads the peer's lines (its log lines come first) until one is `line`.
bool WaitForLine(int fd, const std::string& line) {
  for (int i = 0; i < 20; ++i) {
    const std::string got = testsupport::ReadLineWithin(fd, 10000);
    if (got == line) return true;
    // An empty result ends the search, rather than waiting again for a peer with nothing more to
    // say.
    if (got.empty()) return false;
  }
  return false;
}

// A second instance run to its end: its status and what it printed.
struct Outcome {
  int status;
  std::string output;
};
// Output goes to a file, which is read after the peer has ended and before `dir` goes out of scope
// and removes it.
Outcome RunPeer(const std::vector<std::string>& args) {
  testsupport::TempDir dir;
  std::vector<std::string> argv = {SHELL_PEER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  testsupport::ChildOptions options;
  options.outputPath = dir / "out";
  options.inputPipe = true;
  testsupport::ChildProcess peer(argv, options);
  // A first instance ends at this line; a second never reads it.
  if (write(peer.in(), "q\n", 2) != 2) ADD_FAILURE() << "no input pipe";
  const int status = peer.Wait(15000);
  return {status, testsupport::ReadFile(dir / "out")};
}

// Copies under the block's own lock, so a peer writing at that moment cannot give a mixed picture.
// `n` is not checked and must not exceed the block's size.
std::vector<uint8_t> BlockBytes(CorvalinkSingleton* guard, size_t n) {
  winport::SharedMemory* block = guard->SharedBlock();
  block->Lock();
  const auto* view = static_cast<const uint8_t*>(block->GetView());
  std::vector<uint8_t> bytes(view, view + n);
  block->Unlock();
  return bytes;
}

// Builds the expected bytes without calling WriteMessage, so a changed layout shows up. The length
// is four bytes, low byte first, and counts the UTF-16 text plus its two-byte terminator but not
// itself: "ab" gives 6,0,0,0, then a,0,b,0, then 0,0.
std::vector<uint8_t> Layout(const std::u16string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size() * 2 + 2);
  std::vector<uint8_t> bytes = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  for (char16_t unit : text) {
    bytes.push_back(uint8_t(unit));
    bytes.push_back(uint8_t(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST(SingletonProcesses, SecondInstancesHandTheirTextToTheFirstAndEndWith34) {
  wincoretest::ClientLogRecorder log;
  const std::wstring name = UniqueGuardName("handoff");
  const std::string narrowName = winport::WideToUtf8(name);
  Inbox inbox;
  CorvalinkSingleton first;
  first.SetSharedMemory(64);
  first.SetMessageCallback([&](const std::wstring& text) { inbox.Put(text); });
  // Replaces the real exit, so a guard that wrongly took itself for a second instance would fail
  // the test instead of ending the whole program.
  first.SetExitFunction([](int) { ADD_FAILURE() << "the first instance must not end"; });
  first.Init(name, nullptr);
  ASSERT_NE(first.SharedBlock(), nullptr);
  ASSERT_TRUE(first.SharedBlock()->IsMapped());

  const Outcome second = RunPeer({"guard", narrowName, "64", "Hi \xE4\xBC\x9A \xF0\x9F\x98\x80"});
  // A process status keeps the low eight bits of the exit code: 1314 - 5 * 256 = 34. The full code
  // is looked for in the output below.
  EXPECT_EQ(second.status, 34);
  EXPECT_NE(second.output.find("exit code 1314"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("second-instance callback"), std::string::npos);
  EXPECT_EQ(second.output.find("\nfirst\n"), std::string::npos);
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.Text(0), L"Hi \u4F1A \U0001F600");
  EXPECT_NE(inbox.Thread(0), std::this_thread::get_id()) << "the callback runs on the guard's worker";
  // The emoji is one wchar_t on Linux but a surrogate pair in the block: seven units, so the
  // length is 7 * 2 + 2 = 16 and the layout takes 20 of the 64 bytes.
  const std::vector<uint8_t> layout = Layout(u"Hi \u4F1A \U0001F600");
  EXPECT_EQ(BlockBytes(&first, layout.size()), layout);

  const Outcome empty = RunPeer({"guard", narrowName, "64", ""});
  EXPECT_EQ(empty.status, 34);
  ASSERT_TRUE(inbox.WaitFor(2));
  EXPECT_EQ(inbox.Text(1), L"");
  // An empty text still stores its terminator, hence length 2; a refused text leaves length 0, as
  // checked further down.
  EXPECT_EQ(BlockBytes(&first, 6), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0}));

  // 30 characters need 4 + 62 bytes: one more than the block has. Refused, not cut.
  const Outcome tooLong = RunPeer({"guard", narrowName, "64", std::string(30, 'x')});
  EXPECT_EQ(tooLong.status, 34);
  EXPECT_NE(tooLong.output.find("does not fit"), std::string::npos) << tooLong.output;
  // The refused text still wakes the first instance, which gets an empty string in its place.
  ASSERT_TRUE(inbox.WaitFor(3));
  EXPECT_EQ(inbox.Text(2), L"");
  EXPECT_EQ(BlockBytes(&first, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  // The largest text that fits: 29 * 2 + 2 = 60 bytes after the four of the length, exactly 64.
  const Outcome fits = RunPeer({"guard", narrowName, "64", std::string(29, 'y')});
  EXPECT_EQ(fits.status, 34);
  ASSERT_TRUE(inbox.WaitFor(4));
  EXPECT_EQ(inbox.Text(3), std::wstring(29, L'y'));
}

TEST(SingletonProcesses, SignalsLeftInTheEventFromAnEarlierRunAreNotTakenForASecondInstance) {
  const std::wstring name = UniqueGuardName("stale");
  winport::NamedSemaphore stale;  // as a first instance that crashed left it
  ASSERT_TRUE(stale.Open(L"Singleton_" + name)) << stale.error();
  // Leaves the event's count raised before the guard opens it, which would look like a waiting
  // second instance if Init did not discard it.
  ASSERT_TRUE(stale.Post());
  Inbox inbox;
  CorvalinkSingleton first;
  first.SetSharedMemory(64);
  first.SetMessageCallback([&](const std::wstring& text) { inbox.Put(text); });
  first.SetExitFunction([](int) { ADD_FAILURE() << "the first instance must not end"; });
  first.Init(name, nullptr);
  EXPECT_EQ(RunPeer({"guard", winport::WideToUtf8(name), "64", "real"}).status, 34);
  // A stale delivery would have taken index 0 ahead of "real", so checking the first text is
  // enough to notice it.
  ASSERT_TRUE(inbox.WaitFor(1));
  EXPECT_EQ(inbox.Text(0), L"real") << "the stale signal was delivered first";
}

TEST(SingletonProcesses, AFirstInstanceKilledWithSigkillLeavesNoClaim) {
  const std::string name = winport::WideToUtf8(UniqueGuardName("killed"));
  testsupport::ChildOptions options;
  options.pipes = true;
  testsupport::ChildProcess first({SHELL_PEER_PATH, "guard", name, "0"}, options);
  // Waiting for this line makes sure the claim is held before the second instance starts; without
  // it either could win.
  ASSERT_TRUE(WaitForLine(first.out(), "first"));
  EXPECT_EQ(RunPeer({"guard", name, "0"}).status, 34) << "while the first runs";
  ASSERT_TRUE(first.Signal(SIGKILL));
  // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
  EXPECT_EQ(first.Wait(10000), 128 + SIGKILL);
  testsupport::ChildProcess next({SHELL_PEER_PATH, "guard", name, "0"}, options);
  EXPECT_TRUE(WaitForLine(next.out(), "first"));
  ASSERT_EQ(write(next.in(), "q\n", 2), 2);
  EXPECT_EQ(next.Wait(10000), 0);
  // The killed one could not remove its event; the next one opened it and leaves it too.
  const std::string event = "Singleton_" + name;
  shm_unlink(winport::UserObjectName(std::wstring(event.begin(), event.end())).c_str());
}

// The claim belongs to the process, not to the guard object: the peer drops its guard but lives
// on, and others are still turned away until it ends.
TEST(SingletonProcesses, AGuardDestroyedRightAfterInitStillTurnsASecondAway) {
  const std::string name = winport::WideToUtf8(UniqueGuardName("dropped"));
  testsupport::ChildOptions options;
  options.pipes = true;
  testsupport::ChildProcess first({SHELL_PEER_PATH, "guard-drop", name}, options);
  ASSERT_TRUE(WaitForLine(first.out(), "ready"));
  EXPECT_EQ(RunPeer({"guard", name, "64", "hi"}).status, 34);
  // The first's event and block went with its guard; the second made them and removed
  // them as it ended.
  for (const std::string object : {"Singleton_", "SharedMemory_"}) {
    const std::string full = object + name;
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + winport::UserObjectName(std::wstring(full.begin(), full.end()))))
        << object;
  }
  ASSERT_EQ(write(first.in(), "q\n", 2), 2);
  EXPECT_EQ(first.Wait(10000), 0);
  const Outcome next = RunPeer({"guard", name, "0"});
  EXPECT_EQ(next.status, 0);
  EXPECT_NE(next.output.find("\nfirst\n"), std::string::npos) << "once the first has ended, the next one is first";
}

TEST(Singleton, AGuardThatCannotBeSetUpRunsAsTheFirstInstance) {
  wincoretest::ClientLogRecorder log;
  bool exited = false;
  CorvalinkSingleton guard;
  guard.SetExitFunction([&](int) { exited = true; });
  // The slash cannot be part of a shared object's name on Linux, so setting up fails. The guard
  // then lets the program run instead of calling the exit function.
  guard.Init(L"bad/name", nullptr);
  EXPECT_FALSE(exited);
  EXPECT_EQ(log.CountContaining("running as the first instance"), 1u);
}

TEST(Singleton, ReadingTakesAtMostTheBlockLessFour) {
  struct Case {
    const char* what;
    // Written to the block as it stands; it need not match the size of `stored`.
    uint32_t storedLength;
    std::u16string stored;
    uint32_t blockSize;
    std::wstring expected;
  };
  // The length is limited to the block less 4, halved to whole units, and the last unit is taken
  // as the terminator. For 0xFFFFFFFF in 16 bytes that leaves 12 bytes, six units, five
  // characters; for 7 it leaves three units, two characters.
  const Case cases[] = {
      {"exact layout", 8, u"abc", 16, L"abc"},
      {"a length beyond the block is cut to the block less 4, its last unit forced to 0", 0xFFFFFFFF, u"abcdef", 16,
       L"abcde"},
      {"an odd length drops the half unit", 7, u"abc", 16, L"ab"},
      {"length 2: the terminator only", 2, u"", 16, L""},
      {"length 0", 0, u"zz", 16, L""},
      {"text stops at its first 0", 12, std::u16string(u"ab\0cd", 5), 16, L"ab"},
      {"a lone surrogate becomes U+FFFD", 6, std::u16string(1, char16_t(0xD800)) + u"a", 16, std::wstring(1, L'\xFFFD') + L"a"},
      {"a block of 4 bytes holds nothing", 8, u"", 4, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> block(c.blockSize, 0);
    std::memcpy(block.data(), &c.storedLength, 4);
    // The limit keeps the test's own copy inside the block. It needs blockSize to be at least 4,
    // as the unsigned subtraction would wrap below that.
    std::memcpy(block.data() + 4, c.stored.data(), std::min<size_t>(c.stored.size() * 2, c.blockSize - 4));
    EXPECT_EQ(CorvalinkSingleton::ReadMessage(block.data(), c.blockSize), c.expected);
  }
  // The 0xEE filling shows that the zeros expected below were really written. Ten bytes are an
  // exact fit for "ab": 4 + 4 + 2.
  std::vector<uint8_t> block(10, 0xEE);
  EXPECT_TRUE(CorvalinkSingleton::WriteMessage(block.data(), 10, L"ab"));
  EXPECT_EQ(block, (std::vector<uint8_t>{6, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}));
  EXPECT_FALSE(CorvalinkSingleton::WriteMessage(block.data(), 10, L"abc"));
  // The refused "abc" needs 12 bytes; the earlier "ab" must not be read again in its place.
  EXPECT_EQ(CorvalinkSingleton::ReadMessage(block.data(), 10), L"");
}

}  // namespace
}  // namespace shelltest
