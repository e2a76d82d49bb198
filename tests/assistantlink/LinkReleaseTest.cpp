#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "tests/assistantlink/LinkKit.h"
#include "tests/support/FreePort.h"
#include "tests/support/ScriptedAssistant.h"
#include "tests/support/TempDir.h"

using linktest::Endpoint;
using linktest::WaitUntil;

namespace {

// An assistant that, asked to end, notes "ending" in its data folder, then takes 3 s (more
// than the 2 s a silent one is given) before it notes "finished" and ends by itself.
std::string SlowEndingAssistant(const testsupport::TempDir& folder) {
  const std::string program = folder.path() + "/Kelpdesk";
  std::ofstream(program) << "#!/bin/sh\n"
                            "trap ': > \"$4ending\"; sleep 3; : > \"$4finished\"; exit 0' TERM\n"
                            "while :; do sleep 0.1; done\n";
  ::chmod(program.c_str(), 0755);
  return folder.path() + "/";
}

// At its release the endpoint gives an assistant that recorded, or was asked to and has
// not answered yet, the time to finish its recording; one that never recorded, or that
// answers no heartbeat (hung or stopped, however recently it was heard), is ended as a
// silent one is, so that it cannot hold the client's exit up.
TEST(LinkRelease, AnAssistantThatRecordedIsGivenTheTimeToFinish) {
  struct Case {
    const char* what;
    int recordResult;  // the 4352's; -1: no recording asked for; -2: asked, not answered yet
    bool hung;         // answers no heartbeat
    bool silent;       // nothing heard from it for longer than the link allows
    bool finished;
  };
  const Case cases[] = {
      {"a recording was started", 0, false, false, true},
      {"a recording was asked for and not answered yet", -2, false, false, true},
      {"a recording was asked for, not answered, then the assistant fell silent", -2, true, true, false},
      {"a recording was started, then the assistant fell silent", 0, true, true, false},
      {"a recording was started, then the assistant hung a moment ago", 0, true, false, false},
      {"the recording was refused", -2147467259, false, false, false},
      {"nothing was recorded", -1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir programs;
    Endpoint endpoint{SlowEndingAssistant(programs), testsupport::FreePort()};
    testsupport::ScriptedAssistant assistant{testsupport::Framework()};
    ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetAssistantPid() > 0; }));
    ASSERT_TRUE(assistant.Connect(uint16_t(endpoint.link->GetPort())));
    ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetSessionId() != 0; }));
    if (!c.hung) assistant.Answer(4105, {"<cmd id=\"4361\" />"});
    if (c.recordResult == -2) {
      ASSERT_TRUE(endpoint.link->SendStartRecordRequest(meetingcore::ScreenRecordParam{}, L"/tmp/unused.mp4",
                                                         [](uint32_t) {}));
    } else if (c.recordResult != -1) {
      assistant.Answer(4096, {"<cmd id=\"4352\"><Result val=\"" + std::to_string(c.recordResult) + "\" /></cmd>"});
      std::atomic<int64_t> result{-1};
      ASSERT_TRUE(endpoint.link->SendStartRecordRequest(meetingcore::ScreenRecordParam{}, L"/tmp/unused.mp4",
                                                         [&](uint32_t r) { result = r; }));
      ASSERT_TRUE(WaitUntil([&] { return result.load() != -1; }));
    }
    if (c.silent) linktest::g_tick += meetingcore::StreamMsgProcessor::kSilenceMs + 1;
    endpoint.link->Release();
    EXPECT_EQ(std::filesystem::exists(endpoint.data.path() + "/finished"), c.finished);
    EXPECT_EQ(endpoint.link->GetAssistantPid(), 0) << "collected either way";
  }
}

// The pid can be asked for while the release waits for a finishing assistant: the wait
// does not hold the lock that guards it.
TEST(LinkRelease, ThePidAnswersWhileTheReleaseWaits) {
  testsupport::TempDir programs;
  Endpoint endpoint{SlowEndingAssistant(programs), testsupport::FreePort()};
  testsupport::ScriptedAssistant assistant{testsupport::Framework()};
  ASSERT_TRUE(endpoint.link->Init(&endpoint.container, [] {}));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetAssistantPid() > 0; }));
  const pid_t pid = endpoint.link->GetAssistantPid();
  ASSERT_TRUE(assistant.Connect(uint16_t(endpoint.link->GetPort())));
  ASSERT_TRUE(WaitUntil([&] { return endpoint.link->GetSessionId() != 0; }));
  assistant.Answer(4096, {"<cmd id=\"4352\"><Result val=\"0\" /></cmd>"});
  assistant.Answer(4105, {"<cmd id=\"4361\" />"});
  std::atomic<int64_t> result{-1};
  ASSERT_TRUE(endpoint.link->SendStartRecordRequest(meetingcore::ScreenRecordParam{}, L"/tmp/unused.mp4",
                                                     [&](uint32_t r) { result = r; }));
  ASSERT_TRUE(WaitUntil([&] { return result.load() != -1; }));

  std::future<void> release = std::async(std::launch::async, [&] { endpoint.link->Release(); });
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(endpoint.data.path() + "/ending"); }));
  EXPECT_EQ(endpoint.link->GetAssistantPid(), pid) << "still running, still this one";
  EXPECT_EQ(release.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the pid came only once the release had ended the assistant";
  release.get();
  EXPECT_TRUE(std::filesystem::exists(endpoint.data.path() + "/finished"));
  EXPECT_EQ(endpoint.link->GetAssistantPid(), 0);
}

}  // namespace
