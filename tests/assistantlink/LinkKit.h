#pragma once
// The client's end of the assistant link in this test process: an endpoint on a session
// manager of its own (a FakeServer's, nothing else of the server is used), a container
// with a meeting configuration and a participant table, a data folder of the test, and
// the heartbeat's clock, which moves only when the test says.
#include <atomic>
#include <memory>
#include <string>

#include "tests/support/FakeServer.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

namespace linktest {

inline std::atomic<uint32_t> g_tick{1'000'000};
inline uint32_t Tick() { return g_tick.load(); }

// Waits up to timeoutMs for pred.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = 10'000) {
  for (int waited = 0; !pred(); waited += 5) {
    if (waited >= timeoutMs) return false;
    usleep(5000);
  }
  return true;
}

struct Endpoint {
  // programFolder: where Kelpdesk is looked for (a folder without one: no assistant).
  // basePort 0: the one settings (or the default) gives.
  explicit Endpoint(const std::string& programFolder, uint32_t basePort = meetingcore::StreamMsgProcessor::kDefaultBasePort,
                    meetingcore::ISettingsStore* settings = nullptr)
      : holder(testsupport::Framework()) {
    g_tick = 1'000'000;
    meetingcore::StreamMsgProcessor::Options options;
    options.sessions = holder.Manager();
    options.dataFolder = std::wstring(data.path().begin(), data.path().end()) + L"/";
    options.programFolder = programFolder;
    options.basePort = basePort;
    options.settings = settings;
    options.tick = &Tick;
    link = std::make_unique<meetingcore::StreamMsgProcessor>(options);
  }
  ~Endpoint() { link.reset(); }
  bool LogHas(const std::string& part) { return log.CountContaining(part) > 0; }
  bool WaitForLog(const std::string& part, int timeoutMs = 10'000) {
    return WaitUntil([&] { return LogHas(part); }, timeoutMs);
  }

  wincoretest::ClientLogRecorder log;
  testsupport::TempDir data;
  testsupport::FakeServer holder;
  testsupport::MeetingContainerStandIn container;
  std::unique_ptr<meetingcore::StreamMsgProcessor> link;
};

}  // namespace linktest
