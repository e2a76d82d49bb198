#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/assistantlink/LinkKit.h"
#include "tests/support/FreePort.h"
#include "tests/support/ScriptedAssistant.h"
#include "tests/support/TempDir.h"

using linktest::Endpoint;
using linktest::WaitUntil;

namespace {

// Requests from three threads while the link thread takes the assistant's replies and
// restarts the assistant: the booked inputs, the flags and the callbacks are shared.
TEST(LinkThreads, RequestsFromThreeThreadsBesideRepliesAndARestart) {
  Endpoint endpoint("/nonexistent/", testsupport::FreePort());
  endpoint.container.config.WriteLiveOutputParam({1280, 720, "rtmp://127.0.0.1/live/key", 2, {0, 3, 0}, {1, 2, 1}});
  testsupport::ScriptedAssistant assistant(testsupport::Framework());
  std::vector<std::string> adds;
  for (int handle = 100; handle < 140; ++handle)
    adds.push_back("<cmd id=\"4357\"><Result val=\"0\" /><ContextID val=\"10001\" /><InputHandle val=\"" +
                   std::to_string(handle) + "\" /><UserID val=\"" + std::to_string(handle % 4) +
                   "\" /><MediaType val=\"3\" /><MediaID val=\"0\" /></cmd>");
  assistant.Answer(4100, {"<cmd id=\"4356\"><ContextID val=\"10001\" /><Result val=\"0\" /></cmd>"});
  assistant.Answer(4101, adds);
  assistant.Answer(4102, {"<cmd id=\"4358\"><ContextID val=\"10001\" /><InputHandle val=\"101\" /><Result val=\"0\" /></cmd>"});
  std::atomic<int> calls{0};
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  ASSERT_TRUE(assistant.Connect(uint16_t(endpoint.link->GetPort())));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetSessionId() != 0; }));
  WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
  ASSERT_TRUE(endpoint.link->StartPushLive(format, [&](uint32_t, uint8_t, uint8_t, int32_t) { ++calls; },
                                           [&](uint32_t) { ++calls; }));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->IsContextReady(); }));

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // A failed assertion returns early: the request threads are stopped and joined on every
  // way out, or their destructors would end the whole program.
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~Joiner() {
      stop = true;
      for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    }
  } joiner{stop, threads};
  for (uint32_t t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; !stop.load(); ++i) {
        endpoint.link->SetHasAudio(i % 2 == 0);
        endpoint.link->UpdateInput(i % 4, t == 2 ? 1 : 3, 0, i % 3 != 0);
        endpoint.link->SendOutputParam();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ASSERT_TRUE(assistant.WaitForReceived(4103, 20, 10'000));
  // The assistant falls silent while the requests go on; three silent ticks restart it
  // (there is no program to start: only the restart's own work runs).
  for (uint16_t id : {4100, 4101, 4102}) assistant.Answer(id, {});
  // A reply still on its way may reset a count: the clock jumps until the restart came.
  // Each jump waits for the next tick's line (or a restart's) as it is logged: the three
  // threads log all along, and scanning the whole log every few milliseconds cost
  // minutes under ThreadSanitizer.
  const auto restarts = [&] { return endpoint.log.CountContaining("StreamMsgProcessor::RunAssistProcess"); };
  for (int jump = 0; jump < 30 && restarts() < 2; ++jump) {
    const size_t from = endpoint.log.Size();
    linktest::g_tick = linktest::g_tick.load() + 10'001;
    endpoint.log.WaitForLine(from, [](const std::string& line) {
      return line.find("Heart Beat Timeout Count=") != std::string::npos ||
             line.find("StreamMsgProcessor::RunAssistProcess") != std::string::npos;
    }, 2000);
  }
  ASSERT_GE(restarts(), 2u);
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(assistant.ReceivedWithId(4103).size(), 0u);
  EXPECT_GT(calls.load(), 0);
}

// A restart ends the old assistant (here one that ignores SIGTERM, so the end waits out
// its 2 s) without holding the lock others ask the assistant's pid under; and the new
// assistant starts without the old one's context: not ready, no context id.
TEST(LinkThreads, ARestartWaitsForTheOldAssistantWithoutItsLockAndForgetsItsContext) {
  testsupport::TempDir folder;
  const std::string program = folder / "Kelpdesk";
  testsupport::WriteFile(program, "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.1; done\n");
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  Endpoint endpoint(folder.path() + "/", testsupport::FreePort());
  testsupport::ScriptedAssistant assistant(testsupport::Framework());
  assistant.Answer(4100, {"<cmd id=\"4356\"><ContextID val=\"10001\" /><Result val=\"0\" /></cmd>"});
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetAssistantPid() > 0; }));
  ASSERT_TRUE(assistant.Connect(uint16_t(endpoint.link->GetPort())));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetSessionId() != 0; }));
  WAVEFORMATEX format{1, 1, 16000, 32000, 2, 16, 0};
  ASSERT_TRUE(endpoint.link->StartPushLive(format, {}, {}));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->IsContextReady(); }));
  const pid_t old = endpoint.link->GetAssistantPid();
  const auto starts = [&] { return endpoint.log.CountContaining("StreamMsgProcessor::RunAssistProcess ("); };
  ASSERT_EQ(starts(), 1u);

  // Silence: the third silent check restarts the assistant.
  assistant.Answer(4105, {});
  for (int jump = 0; jump < 30 && !endpoint.LogHas("Heart Beat Timeout Count=2"); ++jump) {
    const size_t from = endpoint.log.Size();
    linktest::g_tick = linktest::g_tick.load() + 10'001;
    endpoint.log.WaitForLine(from, [](const std::string& line) { return line.find("Heart Beat Timeout") != std::string::npos; },
                             2000);
  }
  ASSERT_TRUE(endpoint.LogHas("Heart Beat Timeout Count=2"));
  linktest::g_tick = linktest::g_tick.load() + 10'001;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the restart waits for the old one's end
  ASSERT_EQ(starts(), 1u) << "the end wait is over already";
  const auto asked = std::chrono::steady_clock::now();
  endpoint.link->GetAssistantPid();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300))
      << "asking for the pid waited with the restart";
  ASSERT_TRUE(WaitUntil([&] { return starts() == 2; }));
  EXPECT_NE(endpoint.link->GetAssistantPid(), old);
  EXPECT_GT(endpoint.link->GetAssistantPid(), 0);
  EXPECT_FALSE(endpoint.link->IsContextReady()) << "the new assistant has no context yet";
  EXPECT_FALSE(endpoint.link->AddInput(7, 2, 0)) << "nothing is asked of the old assistant's context";
}

}  // namespace
