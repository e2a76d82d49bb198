// The frame store between the capture thread and the server's thread: pictures and damage
// handed over whole, and a capture that never waits while the server copies a picture.
#include <gtest/gtest.h>
#include <semaphore.h>
#include <signal.h>

#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/desktop/DesktopFrame.h"

namespace {

TEST(DesktopFrameStore, PicturesAndDamageArriveWholeAndInOrder) {
  rfb::DesktopFrame frame;
  frame.Reset(4, 2);
  std::vector<uint8_t> out(4 * 2 * 4);
  EXPECT_FALSE(frame.CopyTo(out.data(), 16));
  const struct {
    uint8_t fill;
    rfb::Rect damage;
  } pictures[] = {{0x11, {0, 0, 1, 1}}, {0x22, {1, 1, 3, 2}}, {0x33, {}}};
  for (const auto& p : pictures) {
    std::memset(frame.BackBuffer(), p.fill, 4 * 2 * 4);
    frame.Publish(&p.damage, 1);
    ASSERT_TRUE(frame.CopyTo(out.data(), 16));
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), p.fill));
    // Copied again without a new picture: still the same one.
    ASSERT_TRUE(frame.CopyTo(out.data(), 16));
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), p.fill));
    rfb::Rect taken[rfb::DesktopFrame::kMaxDamage];
    bool resized = true;
    const int n = frame.TakeDamage(taken, &resized);
    EXPECT_FALSE(resized);
    if (p.damage.is_empty()) {
      EXPECT_EQ(n, 0);
    } else {
      ASSERT_EQ(n, 1);
      EXPECT_TRUE(taken[0].equals(p.damage));
    }
  }
  // Two pictures between copies: the later one.
  std::memset(frame.BackBuffer(), 0x44, 4 * 2 * 4);
  frame.Publish(nullptr, 0);
  std::memset(frame.BackBuffer(), 0x55, 4 * 2 * 4);
  frame.Publish(nullptr, 0);
  ASSERT_TRUE(frame.CopyTo(out.data(), 16));
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x55));
  // A destination narrower than a row is refused.
  EXPECT_FALSE(frame.CopyTo(out.data(), 15));
}

// The server's copy is held up inside its destination: the destination starts unreadable
// and writable, and the fault handler waits until the test lets it go.
sem_t g_copyStalled;
sem_t g_copyReleased;
uint8_t* g_stallPage = nullptr;
size_t g_stallBytes = 0;

void StallCopy(int, siginfo_t*, void*) {
  sem_post(&g_copyStalled);
  while (sem_wait(&g_copyReleased) != 0) {
  }
  mprotect(g_stallPage, g_stallBytes, PROT_READ | PROT_WRITE);
}

TEST(DesktopFrameStore, TheCaptureDoesNotWaitWhileTheServerCopies) {
  constexpr int kWidth = 64, kHeight = 64;
  rfb::DesktopFrame frame;
  frame.Reset(kWidth, kHeight);
  std::memset(frame.BackBuffer(), 0x11, kWidth * kHeight * 4);
  frame.Publish(nullptr, 0);

  g_stallBytes = kWidth * kHeight * 4;
  void* mapped = mmap(nullptr, g_stallBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  g_stallPage = static_cast<uint8_t*>(mapped);
  sem_init(&g_copyStalled, 0, 0);
  sem_init(&g_copyReleased, 0, 0);
  struct sigaction stall {}, previous {};
  stall.sa_sigaction = StallCopy;
  stall.sa_flags = SA_SIGINFO;
  sigemptyset(&stall.sa_mask);
  ASSERT_EQ(sigaction(SIGSEGV, &stall, &previous), 0);

  std::thread server([&] { EXPECT_TRUE(frame.CopyTo(g_stallPage, kWidth * 4)); });
  while (sem_wait(&g_copyStalled) != 0) {
  }
  // The server's thread is inside its copy: the next picture is published meanwhile.
  std::atomic<bool> published{false};
  std::thread capture([&] {
    std::memset(frame.BackBuffer(), 0x22, kWidth * kHeight * 4);
    const rfb::Rect damage(0, 0, 8, 8);
    frame.Publish(&damage, 1);
    published = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!published && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(published.load()) << "the capture waited for the server's copy";
  sem_post(&g_copyReleased);
  server.join();
  capture.join();
  sigaction(SIGSEGV, &previous, nullptr);

  // The stalled copy finished with the picture it started from; the next one is the new.
  EXPECT_EQ(g_stallPage[0], 0x11);
  std::vector<uint8_t> out(g_stallBytes);
  ASSERT_TRUE(frame.CopyTo(out.data(), kWidth * 4));
  EXPECT_EQ(out[0], 0x22);
  munmap(mapped, g_stallBytes);
  sem_destroy(&g_copyStalled);
  sem_destroy(&g_copyReleased);
}

}  // namespace
