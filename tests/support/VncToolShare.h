#pragma once
// A screen share for the vnctool tests: an Xvfb display painted with the root pattern,
// the relay fixture on application 64 answering the host's login, and `vnctool host`
// sharing that display through it, logged in.
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/RootPattern.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/support/VncRelay.h"
#include "tests/support/XvfbServer.h"

namespace testsupport {

class VncToolShare {
 public:
  VncToolShare() : xvfb("320x240x24"), relay(Framework()) {}

  // Starts the host for `seconds` with its output in dir/host.out; false, with why(), when
  // a step fails.
  bool Start(const std::string& vnctool, const TempDir& dir, int seconds, uint32_t loginWaitMs = 15000) {
    if (xvfb.display().empty()) return Fail("Xvfb did not start");
    if (!PaintRootPattern(xvfb.display(), dir.path())) return Fail("the root pattern was not painted");
    if (relay.Start(64) == 0) return Fail("the relay did not start");
    relay.SetHostLoginReply(0, 1);
    hostOutput = dir / "host.out";
    host = std::make_unique<ChildProcess>(std::vector<std::string>{vnctool, "host", "--relay", relay.AddrLink(), "--app",
                                                                   "64", "--display", xvfb.display(), "--seconds",
                                                                   std::to_string(seconds)},
                                          hostOutput);
    if (!relay.WaitUntil([&] { return relay.HostLoggedIn(); }, loginWaitMs))
      return Fail("the host did not log in:\n" + ReadFile(hostOutput));
    return true;
  }
  const std::string& why() const { return m_why; }

  XvfbServer xvfb;
  VncRelay relay;
  std::string hostOutput;
  std::unique_ptr<ChildProcess> host;

 private:
  bool Fail(const std::string& why) {
    m_why = why;
    return false;
  }
  std::string m_why;
};

}  // namespace testsupport
