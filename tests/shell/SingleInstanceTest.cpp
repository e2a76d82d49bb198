// One instance per user: the first start listens on a 0600 socket in the runtime folder,
// a later one hands its message over and is told so; a socket left by a dead process is
// taken over.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>


#include "platform/foundation/NSRunLoop.h"
#include "platform/single_instance.h"
#include "tests/support/TempDir.h"

namespace {

// Limit for the waits on the run loop. Each wait's result is asserted, so running out of time
// fails the test instead of hanging it.
constexpr uint32_t kHandOverWaitMs = 10000;

// Points XDG_RUNTIME_DIR at a fresh folder for each test, so a socket from one test, or from a
// program the user is running, can't answer another test's Claim.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied into a string before setenv, because the pointer from getenv may
    // stop being valid once the variable changes.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old = old;
    ::setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
  }
  void TearDown() override {
    // An empty m_old stands for both an unset and an empty variable; either way the variable ends
    // up unset.
    if (m_old.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
  }
  testsupport::TempDir m_dir;
  std::string m_old;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsMessagesToTheFirst) {
  // Starts as true so that the check below proves Claim wrote false, not that it left the flag
  // alone.
  bool handedOver = true;
  auto first = platform::SingleInstance::Claim("shelltest", "ignored", &handedOver);
  ASSERT_TRUE(first);
  EXPECT_FALSE(handedOver);
  // The user id is part of the name: for uid 1000 the socket is shelltest-1000.sock in the runtime
  // folder.
  EXPECT_EQ(first->path(), m_dir.path() + "/shelltest-" + std::to_string(getuid()) + ".sock");
  struct stat info {};
  ASSERT_EQ(stat(first->path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // One message comes before the receiver is set, one after: both arrive, in order.
  EXPECT_FALSE(platform::SingleInstance::Claim("shelltest", "url\ncorvalink://roomID(1)", &handedOver));
  // A null result alone is ambiguous, since a refused message gives one too; null with true means
  // the first instance took the message.
  EXPECT_TRUE(handedOver);
  std::vector<std::string> received;
  first->setReceiver([&](const std::string& message) { received.push_back(message); });
  EXPECT_FALSE(platform::SingleInstance::Claim("shelltest", "reopen", &handedOver));
  EXPECT_TRUE(handedOver);
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return received.size() == 2; }, kHandOverWaitMs));
  // The text must arrive byte for byte: the line break inside the first message must not split it
  // in two.
  EXPECT_EQ(received, (std::vector<std::string>{"url\ncorvalink://roomID(1)", "reopen"}));

  // Copied now because first is null after the reset and can't be asked for its path.
  const std::string path = first->path();
  first.reset();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket goes with its listener";
  NSRunLoop::runUntilIdle();
}

TEST_F(SingleInstanceTest, ASocketLeftByADeadProcessIsTakenOver) {
  const std::string path = platform::SingleInstance::SocketPath("shelltest");
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // bind creates the socket file and close does not remove it, so the path stays while nobody
  // accepts connections on it.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);  // bound, never listening: what a crashed instance leaves
  bool handedOver = true;
  auto instance = platform::SingleInstance::Claim("shelltest", "reopen", &handedOver);
  EXPECT_TRUE(instance);
  EXPECT_FALSE(handedOver);
}

TEST_F(SingleInstanceTest, AMessageOverTheLimitIsNotTaken) {
  auto first = platform::SingleInstance::Claim("shelltest", "", nullptr);
  ASSERT_TRUE(first);
  std::vector<std::string> received;
  first->setReceiver([&](const std::string& message) { received.push_back(message); });
  bool handedOver = true;
  // One byte over kMaxMessage is the shortest message that must be refused. The caller then gets
  // neither a listener nor a hand-over.
  EXPECT_FALSE(platform::SingleInstance::Claim(
      "shelltest", std::string(platform::SingleInstance::kMaxMessage + 1, 'x'), &handedOver));
  EXPECT_FALSE(handedOver);
  EXPECT_FALSE(platform::SingleInstance::Claim("shelltest", "reopen", &handedOver));
  EXPECT_TRUE(handedOver);
  EXPECT_TRUE(NSRunLoop::runUntil([&] { return !received.empty(); }, kHandOverWaitMs));
  // Exactly one entry shows that no part of the refused message reached the receiver and that the
  // listener kept working after it.
  EXPECT_EQ(received, std::vector<std::string>{"reopen"});
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceLeaveOneListener) {
  // The race depends on thread timing, so one round proves little; the reset at the end lets each
  // round start without a listener.
  for (int round = 0; round < 40; ++round) {
    std::unique_ptr<platform::SingleInstance> claimed[2];
    bool handedOver[2] = {false, false};
    std::atomic<int> ready{0};
    auto start = [&](int which) {
      ready.fetch_add(1);
      // Both threads spin here until the second has arrived, so that the two Claim calls begin as
      // close together as possible.
      while (ready.load() < 2) {
      }
      claimed[which] = platform::SingleInstance::Claim("shelltest", "reopen", &handedOver[which]);
    };
    std::thread a(start, 0), b(start, 1);
    // This thread is blocked while the starts run, so the loser's hand-over has to succeed without
    // this thread turning its run loop.
    a.join();
    b.join();
    ASSERT_EQ((claimed[0] ? 1 : 0) + (claimed[1] ? 1 : 0), 1) << "round " << round;
    // Picks the start that got no listener: if claimed[0] is set, the flag to check is
    // handedOver[1].
    EXPECT_TRUE(handedOver[claimed[0] ? 1 : 0]) << "round " << round;
    claimed[0].reset();
    claimed[1].reset();
    NSRunLoop::runUntilIdle();
  }
}

TEST_F(SingleInstanceTest, APeerThatTricklesBytesIsCutOff) {
  auto first = platform::SingleInstance::Claim("shelltest", "", nullptr);
  ASSERT_TRUE(first);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, first->path().c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // A byte now and then, never the end: the listener must give up on it on its own.
  bool cut = false;
  for (int sent = 0; sent < 60 && !cut; ++sent) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the test program.
    if (send(fd, "x", 1, MSG_NOSIGNAL) != 1) {
      cut = true;
      break;
    }
    pollfd item{fd, POLLIN, 0};
    // The poll is both the pause between bytes and the watch for a close: 60 rounds of 250 ms give
    // the 15 s in the message below.
    if (poll(&item, 1, 250) > 0) {
      char byte;
      // Zero is an orderly close and a negative result a reset; both count as cut off, while a
      // byte received does not.
      cut = recv(fd, &byte, 1, 0) <= 0;
    }
  }
  close(fd);
  EXPECT_TRUE(cut) << "a trickling peer held the listener for 15 s";
  bool handedOver = false;
  EXPECT_FALSE(platform::SingleInstance::Claim("shelltest", "reopen", &handedOver));
  EXPECT_TRUE(handedOver);
}

}  // namespace
