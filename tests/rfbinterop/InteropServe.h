#pragma once
// rfbtool serve started by a test on a free loopback port, and the pattern it serves.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace rfbinterop {

// The served desktop's size.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The 24-bit colour of pixel (x, y) of the pattern at a phase. Only the middle band
// (rows height/4 .. height/2) moves; the rest keeps phase 0.
inline uint32_t PatternRgb(int x, int y, int phase) {
  const bool band = y >= kHeight / 4 && y < kHeight / 2;
  if (!band) phase = 0;
  return uint32_t(((x + phase) * 3) & 0xff) << 16 | uint32_t((y * 5) & 0xff) << 8 | uint32_t(((x ^ y) + phase) & 0xff);
}

struct Served {
  std::unique_ptr<testsupport::ChildProcess> process;
  std::string log;
  int port = 0;
};

// Starts "rfbtool serve" with the given arguments after --port; empty process when it
// did not say it listens within 10 s.
inline Served Serve(const testsupport::TempDir& dir, const std::string& name, const std::vector<std::string>& args,
                    int port) {
  Served s;
  s.port = port;
  s.log = dir / (name + ".log");
  std::vector<std::string> argv = {RFBTOOL_PATH, "serve", "--port", std::to_string(port)};
  argv.insert(argv.end(), args.begin(), args.end());
  s.process = std::make_unique<testsupport::ChildProcess>(argv, s.log);
  if (!testsupport::WaitForFileText(s.log, "listening on", 10000)) s.process.reset();
  return s;
}

}  // namespace rfbinterop
