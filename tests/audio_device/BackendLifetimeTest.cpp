// The process's audio backend outlives the threads that use it: a listener that holds the
// last reference ends the backend on the notification thread without joining itself, and
// exit never tears down a backend that device threads may still be using.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <thread>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::audio::Change;
using platform::audio::GetAudioBackend;
using platform::audio::SetAudioBackend;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

TEST(BackendLifetime, AListenerHoldingTheLastReferenceEndsTheBackendOnItsOwnThread) {
  auto backend = std::make_shared<VirtualBackend>();
  std::weak_ptr<VirtualBackend> watch = backend;
  SetAudioBackend(backend);
  std::atomic<int> calls{0};
  std::atomic<bool> entered{false};
  std::atomic<bool> letGo{false};
  backend->AddListener([&](Change) {
    if (calls.fetch_add(1) != 0) return;
    std::shared_ptr<platform::audio::AudioBackend> held = GetAudioBackend();
    entered = true;
    while (!letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // `held` is the last reference: the backend ends here, inside the notification.
  });
  backend->AddDevice(VirtualDeviceSpec{"uid:mic", "Mic", platform::audio::Transport::Other, 1, 0});
  ASSERT_TRUE(testsupport::WaitUntil([&] { return entered.load(); }, 10000));
  SetAudioBackend(nullptr);
  backend.reset();
  letGo = true;
  EXPECT_TRUE(testsupport::WaitUntil([&] { return watch.expired(); }, 10000));
}

class TellingBackend : public VirtualBackend {
 public:
  ~TellingBackend() override { std::fputs("backend destroyed\n", stderr); }
};

TEST(BackendLifetimeDeathTest, ExitLeavesTheProcessBackendToTheThreadsStillUsingIt) {
  // Device and notification threads are still running at exit; a backend destroyed then
  // would join them from under their own calls. Exit must not destroy it at all.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetAudioBackend(std::make_shared<TellingBackend>());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("backend destroyed")));
}

}  // namespace
