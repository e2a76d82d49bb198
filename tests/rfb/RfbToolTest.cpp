#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <csignal>

#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempDir.h"

namespace rfbtooltest {

// A binary PPM of w x h: a light page, dark strokes and a red word.
std::string StrokesPpm(int w, int h) {
  std::string ppm = "P6\n# strokes\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool ink = (x % 7 == 2 && y % 11 < 8) || (y % 11 == 4 && x % 7 < 5);
      const bool red = x >= 16 && x < 32 && y % 3 == 0;
      const unsigned char rgb[3][3] = {{250, 248, 240}, {20, 24, 60}, {210, 30, 40}};
      const unsigned char* c = !ink ? rgb[0] : red ? rgb[2] : rgb[1];
      ppm.append(reinterpret_cast<const char*>(c), 3);
    }
  }
  return ppm;
}

struct ToolRun {
  int exitCode;
  std::string output;
  std::string picture;
};

ToolRun RunCodec(const testsupport::TempDir& dir, const std::string& encoding, const std::string& pf,
                 const std::string& input) {
  const std::string log = dir / ("log-" + encoding + "-" + pf);
  const std::string out = dir / ("out-" + encoding + "-" + pf + ".ppm");
  testsupport::ChildProcess tool({RFBTOOL_PATH, "codec", "--encoding", encoding, "--pf", pf, input, out}, log);
  const int code = tool.Wait(10000);
  return {code, testsupport::ReadFile(log), code == 0 ? testsupport::ReadFile(out) : ""};
}

// Peak signal-to-noise ratio of two pictures of the same size, in dB.
double ToolPsnr(const std::string& a, const std::string& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(uint8_t(a[i])) - double(uint8_t(b[i]));
    squares += d * d;
  }
  if (squares == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

TEST(RfbTool, CodecRoundTripsAPictureInEveryClientFormat) {
  testsupport::TempDir dir;
  const std::string input = StrokesPpm(37, 21);
  testsupport::WriteFile(dir / "in.ppm", input);
  // The largest difference of a component after the format's quantisation.
  const std::vector<std::pair<std::string, int>> formats = {
      {"rgb888", 0}, {"rgb888be", 0}, {"rgb565", 4}, {"rgb555", 4}, {"bgr233", 42}, {"cmap8", 26}};
  const size_t pixelBytes = 37 * 21 * 3;
  const std::string pixels = input.substr(input.size() - pixelBytes);
  for (const auto& [pf, tolerance] : formats) {
    std::string first;
    for (const std::string encoding : {"raw", "rre", "hextile", "zrle", "tight"}) {
      SCOPED_TRACE(encoding + " " + pf);
      const ToolRun run = RunCodec(dir, encoding, pf, dir / "in.ppm");
      ASSERT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(run.output.rfind("bytes sent: ", 0), 0u) << run.output;
      ASSERT_EQ(run.picture, "P6\n37 21\n255\n" + run.picture.substr(run.picture.size() - pixelBytes));
      const std::string decoded = run.picture.substr(run.picture.size() - pixelBytes);
      if (tolerance == 0) {
        EXPECT_EQ(decoded, pixels);
      }
      for (size_t i = 0; i < pixelBytes; ++i)
        ASSERT_LE(std::abs(int(uint8_t(decoded[i])) - int(uint8_t(pixels[i]))), tolerance) << i;
      // Every encoding decodes to the same picture.
      if (first.empty()) first = run.picture;
      EXPECT_EQ(run.picture, first);
    }
  }
}

TEST(RfbTool, RefusesWhatItCannotRead) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "short.ppm", "P6\n4 4\n255\nabc");
  testsupport::WriteFile(dir / "text.ppm", "P3\n1 1\n255\n0 0 0\n");
  // A header promising 12 GiB is refused before anything is allocated for it.
  testsupport::WriteFile(dir / "huge.ppm", "P6\n65535 65535\n255\nabc");
  EXPECT_EQ(RunCodec(dir, "raw", "rgb565", dir / "huge.ppm").exitCode, 1);
  EXPECT_EQ(RunCodec(dir, "raw", "rgb565", dir / "short.ppm").exitCode, 1);
  EXPECT_EQ(RunCodec(dir, "raw", "rgb565", dir / "text.ppm").exitCode, 1);
  EXPECT_EQ(RunCodec(dir, "corre", "rgb565", dir / "text.ppm").exitCode, 2);
  EXPECT_EQ(RunCodec(dir, "raw", "rgb24", dir / "text.ppm").exitCode, 2);
}

TEST(RfbTool, SnapshotOfServedPatternIsTheSameInEveryEncodingAndRefusesAWrongPassword) {
  testsupport::TempDir dir;
  // The stored password "secret", as the openssl-checked VncAuth tests make it.
  const std::string pwFile = dir / "passwd";
  {
    testsupport::ChildProcess mk({"/bin/sh", "-c",
                                  "printf 'secret\\0\\0' | openssl enc -des-ecb -nopad -provider legacy -provider default "
                                  "-K e84ad660c4721ae0 > " + pwFile + " && chmod 600 " + pwFile},
                                 dir / "mk.log");
    ASSERT_EQ(mk.Wait(10000), 0) << testsupport::ReadFile(dir / "mk.log");
  }
  const std::string port = std::to_string(testsupport::FreePort());
  const std::string serveLog = dir / "serve.log";
  testsupport::ChildProcess server({RFBTOOL_PATH, "serve", "--port", port, "--password-file", pwFile, "--pattern",
                                    "static"},
                                   serveLog);
  ASSERT_TRUE(testsupport::WaitForFileText(serveLog, "listening on", 10000));
  std::string first;
  for (const char* enc : {"raw", "rre", "hextile", "zrle", "tight"}) {
    const std::string out = dir / (std::string(enc) + ".ppm");
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + port, "--password", "secret",
                                    "--encoding", enc, "--pf", "rgb888", "--out", out},
                                   dir / "snap.log");
    ASSERT_EQ(snap.Wait(10000), 0) << enc << testsupport::ReadFile(dir / "snap.log");
    const std::string picture = testsupport::ReadFile(out);
    EXPECT_EQ(picture.substr(0, 15), "P6\n320 240\n255\n") << enc;
    if (first.empty()) first = picture;
    // Tight sends this pattern as JPEG of quality 60. Its blue is x XOR y, which JPEG
    // keeps poorly: ImageMagick's own quality-60 JPEG of it reaches 27.7 dB.
    if (std::string(enc) == "tight") {
      ASSERT_EQ(picture.size(), first.size());
      EXPECT_GE(ToolPsnr(picture, first), 26.5);
    } else {
      EXPECT_EQ(picture, first) << enc;
    }
  }
  testsupport::ChildProcess wrong({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + port, "--password", "nope",
                                   "--out", dir / "x.ppm"},
                                  dir / "wrong.log");
  EXPECT_EQ(wrong.Wait(10000), 1);
  EXPECT_NE(testsupport::ReadFile(dir / "wrong.log").find("Authentication failure"), std::string::npos);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(10000), 0);
}

// A hostile server against rfbtool snapshot: sizes, lengths and rectangles from the
// server are checked, so each case ends with a reason, never a crash or a huge allocation.
TEST(RfbTool, SnapshotRefusesAHostileServer) {
  testsupport::TempDir dir;
  const std::string script =
      "import socket,struct,sys\n"
      "mode=sys.argv[2]\n"
      "l=socket.socket(); l.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
      "l.bind(('127.0.0.1',int(sys.argv[1]))); l.listen(1); print('ready',flush=True)\n"
      "s,_=l.accept()\n"
      "def get(n):\n"
      "  b=b''\n"
      "  while len(b)<n:\n"
      "    c=s.recv(n-len(b))\n"
      "    if not c: sys.exit(0)\n"
      "    b+=c\n"
      "  return b\n"
      "s.sendall(b'RFB 003.008\\n'); get(12)\n"
      "if mode=='reason':\n"
      "  s.sendall(b'\\x00'+struct.pack('>I',0xffffffff)+b'x'*4096); s.recv(1); sys.exit(0)\n"
      "s.sendall(b'\\x01\\x01'); get(1); s.sendall(struct.pack('>I',0)); get(1)\n"
      "pf=struct.pack('>BBBBHHHBBB3x',32,24,0,1,255,255,255,16,8,0)\n"
      "w,h=(65535,65535) if mode=='huge' else (64,64)\n"
      "s.sendall(struct.pack('>HH',w,h)+pf+struct.pack('>I',4)+b'evil')\n"
      "if mode=='rect': s.sendall(struct.pack('>BxHHHHHi',0,1,60,60,5,5,0)+b'\\0'*100)\n"
      "if mode=='cursor': s.sendall(struct.pack('>BxHHHHHi',0,1,0,0,65535,65535,-239))\n"
      "if mode=='colours':\n"
      "  s.sendall(struct.pack('>BxHH',1,65000,65535)+b'\\x12'*(65535*6))\n"
      "  s.sendall(struct.pack('>BxHHHHHi',0,1,0,0,64,64,0)+b'\\x40'*(64*64*4))\n"
      "try:\n"
      "  while s.recv(65536): pass\n"
      "except OSError: pass\n";
  testsupport::WriteFile(dir / "evil.py", script);
  struct Case {
    const char* mode;
    int exitCode;
    const char* reason;
  };
  const Case cases[] = {
      {"reason", 1, "max string length exceeded"},
      {"huge", 1, "frame buffer too large"},
      {"rect", 1, "Rect too big"},
      {"cursor", 1, "Cursor too big"},
      // Colour map entries past the map are ignored, and the update after them is read.
      {"colours", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string port = std::to_string(testsupport::FreePort());
    const std::string evilLog = dir / (std::string(c.mode) + ".evil.log");
    testsupport::ChildProcess evil({"python3", dir / "evil.py", port, c.mode}, evilLog);
    ASSERT_TRUE(testsupport::WaitForFileText(evilLog, "ready", 10000)) << testsupport::ReadFile(evilLog);
    const std::string log = dir / (std::string(c.mode) + ".snap.log");
    testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + port, "--out", dir / "e.ppm"},
                                   log);
    EXPECT_EQ(snap.Wait(15000), c.exitCode) << testsupport::ReadFile(log);
    EXPECT_NE(testsupport::ReadFile(log).find(c.reason), std::string::npos) << testsupport::ReadFile(log);
    evil.Signal(SIGTERM);
    evil.Wait(5000);
  }
}

// A client that asks for updates and never reads them, and one that stops halfway through
// its version, hold up nobody else: a snapshot still gets its picture.
TEST(RfbTool, ServeKeepsServingWhileOneClientStopsReadingAndAnotherStopsMidMessage) {
  testsupport::TempDir dir;
  const std::string port = std::to_string(testsupport::FreePort());
  const std::string serveLog = dir / "serve.log";
  testsupport::ChildProcess server({RFBTOOL_PATH, "serve", "--port", port, "--security", "none"}, serveLog);
  ASSERT_TRUE(testsupport::WaitForFileText(serveLog, "listening on", 10000));
  const std::string stall =
      "import socket,struct,time\n"
      "half=socket.create_connection(('127.0.0.1'," + port + "))\n"
      "half.recv(12); half.sendall(b'RFB 00')\n"
      "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_RCVBUF,4096)\n"
      "s.connect(('127.0.0.1'," + port + "))\n"
      "def get(n):\n"
      "  b=b''\n"
      "  while len(b)<n: b+=s.recv(n-len(b))\n"
      "  return b\n"
      "get(12); s.sendall(b'RFB 003.008\\n'); n=get(1)[0]; get(n); s.sendall(b'\\x01'); get(4)\n"
      "s.sendall(b'\\x01'); h=get(24); get(struct.unpack('>I',h[20:24])[0])\n"
      "s.sendall(struct.pack('>BBHHHH',3,0,0,0,320,240)*400)\n"
      "print('stalled',flush=True); time.sleep(30)\n";
  testsupport::WriteFile(dir / "stall.py", stall);
  testsupport::ChildProcess hostile({"python3", dir / "stall.py"}, dir / "stall.log");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "stall.log", "stalled", 10000)) << testsupport::ReadFile(dir / "stall.log");
  testsupport::ChildProcess snap({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + port, "--out", dir / "s.ppm"},
                                 dir / "snap.log");
  ASSERT_EQ(snap.Wait(15000), 0) << testsupport::ReadFile(dir / "snap.log");
  EXPECT_EQ(testsupport::ReadFile(dir / "s.ppm").substr(0, 15), "P6\n320 240\n255\n");
  hostile.Signal(SIGTERM);
  hostile.Wait(5000);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(10000), 0);
}

// Past --max-clients a connection is told why and closed; once a client leaves, the
// next one is served again.
TEST(RfbTool, ServeRefusesClientsPastItsLimit) {
  testsupport::TempDir dir;
  const std::string port = std::to_string(testsupport::FreePort());
  const std::string serveLog = dir / "serve.log";
  testsupport::ChildProcess server({RFBTOOL_PATH, "serve", "--port", port, "--security", "none", "--max-clients", "2"},
                                   serveLog);
  ASSERT_TRUE(testsupport::WaitForFileText(serveLog, "listening on", 10000));
  const std::string script =
      "import socket,sys,time\n"
      "def greet():\n"
      "  s=socket.create_connection(('127.0.0.1'," + port + ")); s.settimeout(10)\n"
      "  b=b''\n"
      "  while True:\n"
      "    d=s.recv(4096)\n"
      "    if not d: return s,b\n"
      "    b+=d\n"
      "    if b.startswith(b'RFB 003.008\\n'): return s,b\n"
      "a,_=greet(); b,_=greet(); c,text=greet()\n"
      "print('third:',text[20:].decode(errors='replace'),flush=True)\n"
      "a.close(); time.sleep(0.5)\n"
      "d,text=greet(); print('fourth:',text.decode(),flush=True)\n";
  testsupport::WriteFile(dir / "limit.py", script);
  testsupport::ChildProcess clients({"python3", dir / "limit.py"}, dir / "limit.log");
  EXPECT_EQ(clients.Wait(15000), 0) << testsupport::ReadFile(dir / "limit.log");
  const std::string log = testsupport::ReadFile(dir / "limit.log");
  EXPECT_NE(log.find("third: Too many clients"), std::string::npos) << log;
  EXPECT_NE(log.find("fourth: RFB 003.008"), std::string::npos) << log;
  EXPECT_NE(testsupport::ReadFile(serveLog).find("too many clients"), std::string::npos);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(10000), 0);
}

}  // namespace rfbtooltest
