// ncat clients that send random bytes or stop halfway through the handshake, beside a
// libvncclient that watches the moving pattern: each hostile connection is closed on
// its own (or left waiting), and the watcher's updates go on, pixel-exact.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tests/rfbinterop/InteropServe.h"
#include "tests/rfbinterop/LibVncHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"

namespace ncatclientstest {

using libvncharness::Harness;
using libvncharness::kRgb888;
using libvncharness::LogText;
using testsupport::ReadFile;

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(NcatClients, RandomBytesAndStalledHandshakesCloseOnlyTheirOwnConnection) {
  libvncharness::CaptureLibraryLog();
  testsupport::TempDir dir;
  rfbinterop::Served s = rfbinterop::Serve(dir, "serve", {"--security", "none"}, testsupport::FreePort());
  ASSERT_TRUE(s.process) << ReadFile(s.log);
  Harness watcher(s.port, kRgb888, "hextile");
  ASSERT_NE(watcher.client, nullptr) << LogText();
  ASSERT_TRUE(watcher.WaitForUpdates(2)) << LogText();

  const std::string to = " 127.0.0.1 " + std::to_string(s.port);
  // Five hostile connections: every connection from an address counts as an attempt
  // until one authenticates, and a sixth within 10 s would be refused.
  // Stopped inside the version, and after the version with the security type unsent:
  // both stay open while the others are served.
  testsupport::ChildProcess halfVersion({"/bin/sh", "-c", "(printf 'RFB 003.0'; sleep 30) | ncat" + to},
                                        dir / "half1.log");
  testsupport::ChildProcess halfSecurity({"/bin/sh", "-c", "(printf 'RFB 003.008\\n'; sleep 30) | ncat" + to},
                                         dir / "half2.log");
  // Random bytes in place of the version, and after a complete handshake in place of
  // the messages.
  for (const char* script : {"head -c 3000 /dev/urandom", "head -c 3000 /dev/urandom",
                             "(printf 'RFB 003.008\\n'; sleep 0.2; printf '\\001\\001'; sleep 0.2; "
                             "head -c 3000 /dev/urandom)"}) {
    testsupport::ChildProcess noise({"/bin/sh", "-c", std::string(script) + " | timeout 10 ncat --send-only" + to},
                                    dir / "noise.log");
    // The server may close before all is sent: ncat then ends with a broken pipe.
    ASSERT_NE(noise.Wait(15000), -1);
  }
  // Every ncat has ended, so each of their three connections closes, for one reason or
  // another (bytes it could not read, a write to a closed socket, the end of the stream).
  for (int i = 0; i < 100 && CountOf(ReadFile(s.log), "closed ") < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The watcher goes on seeing the band move, exactly.
  const int before = watcher.updates;
  const int phase = watcher.ShownPhase(kRgb888);
  ASSERT_TRUE(watcher.WaitForUpdates(before + 3)) << LogText() << ReadFile(s.log);
  const int later = watcher.ShownPhase(kRgb888);
  EXPECT_GE(later, 0);
  EXPECT_NE(later, phase);
  // Three hostile connections closed, none of them the watcher's or the stalled ones.
  const std::string log = ReadFile(s.log);
  EXPECT_EQ(CountOf(log, "closed "), 3) << log;
  EXPECT_FALSE(halfVersion.Exited());
  EXPECT_FALSE(halfSecurity.Exited());
  EXPECT_TRUE(s.process->Signal(SIGTERM));
  EXPECT_EQ(s.process->Wait(10000), 0) << log;
}

}  // namespace ncatclientstest
