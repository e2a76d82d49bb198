#include "tests/support/TestChannels.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>

namespace testsupport {

namespace {

constexpr uint32_t kFirstPort = 1'000'000;
constexpr uint32_t kPortsPerProcess = 16;
// Test ports stop well below this; the benchmark's begin above it.
constexpr uint32_t kLastPort = 1'000'000'000;

bool ProcessIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class Sweep : public testing::Environment {
 public:
  void SetUp() override { RemoveTestChannelNames(false); }
  void TearDown() override { RemoveTestChannelNames(true); }
};

// Registered before main runs the tests; this file is linked whenever a test takes a port.
const testing::Environment* const g_sweep = testing::AddGlobalTestEnvironment(new Sweep);

}  // namespace

uint32_t TestChannelPort() {
  static std::atomic<uint32_t> next{0};
  (void)g_sweep;
  return kFirstPort + static_cast<uint32_t>(getpid()) * kPortsPerProcess + next.fetch_add(1) % kPortsPerProcess;
}

int RemoveTestChannelNames(bool own) {
  const std::regex name("^" + std::to_string(geteuid()) +
                        R"(\.(?:SemStream\d+_|MemStream\d+_|SemScreenRecord|MemScreenRecord)(\d+)(?:_[0-9a-f]{1,32})?(?:Mutex)?$)");
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string file = entry.path().filename().string();
    std::smatch match;
    if (!std::regex_match(file, match, name) || match[1].length() > 10) continue;
    const uint64_t port = std::stoull(match[1].str());
    if (port < kFirstPort || port >= kLastPort) continue;
    const auto pid = static_cast<pid_t>((port - kFirstPort) / kPortsPerProcess);
    if ((own && pid == getpid()) || ProcessIsGone(pid)) removed += shm_unlink(("/" + file).c_str()) == 0 ? 1 : 0;
  }
  return removed;
}

}  // namespace testsupport
