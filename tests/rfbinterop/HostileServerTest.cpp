// A server of the test's own that lies in its RRE rectangles, against `rfbtool snapshot`:
// a subrectangle count above the rectangle's area is refused at once, and a long but
// honest list is drawn as it arrives, so the client's memory stays bounded by its
// picture, not by what the server chooses to send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace hostileservertest {

using Bytes = std::vector<uint8_t>;

void PutBe(Bytes& b, uint32_t v, int bytes) {
  for (int s = (bytes - 1) * 8; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

bool SendAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool ReadExactly(int fd, size_t n) {
  uint8_t buf[256];
  while (n > 0) {
    const ssize_t r = ::recv(fd, buf, std::min(n, sizeof buf), 0);
    if (r <= 0) return false;
    n -= size_t(r);
  }
  return true;
}

// Resident memory of a process in KiB, 0 once it is gone.
long ResidentKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

struct Listener {
  Listener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  int fd = -1;
  uint16_t port = 0;
};

// Serves one client: RFB 3.8, security None, a w x h desktop at 32 bpp, then one update
// of a single RRE rectangle announcing `count` subrectangles, followed by `sent` honest
// 1 x 1 subrectangles (fewer when the client hangs up). Returns how many bytes went.
uint64_t ServeRre(int listenFd, int w, int h, uint32_t count, uint64_t sent) {
  const int fd = ::accept(listenFd, nullptr, nullptr);
  if (fd < 0) return 0;
  uint64_t total = 0;
  Bytes hello{'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n'};
  Bytes init;
  PutBe(init, uint32_t(w), 2);
  PutBe(init, uint32_t(h), 2);
  // 32 bpp, depth 24, little-endian, true colour, maxima 255, shifts 16 8 0.
  const uint8_t pf[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
  init.insert(init.end(), pf, pf + 16);
  PutBe(init, 4, 4);
  init.insert(init.end(), {'l', 'i', 'a', 'r'});
  const Bytes types{1, 1}, ok{0, 0, 0, 0};
  // Version; the client's version; types; its choice; the result; its ClientInit.
  if (SendAll(fd, hello.data(), hello.size()) && ReadExactly(fd, 12) && SendAll(fd, types.data(), types.size()) &&
      ReadExactly(fd, 1) && SendAll(fd, ok.data(), ok.size()) && ReadExactly(fd, 1) &&
      SendAll(fd, init.data(), init.size())) {
    Bytes update{0, 0, 0, 1};
    PutBe(update, 0, 2);
    PutBe(update, 0, 2);
    PutBe(update, uint32_t(w), 2);
    PutBe(update, uint32_t(h), 2);
    PutBe(update, 2, 4);  // RRE
    PutBe(update, count, 4);
    PutBe(update, 0x00102030, 4);  // background
    if (SendAll(fd, update.data(), update.size())) {
      total += update.size();
      // Subrectangles of 12 bytes, sent in blocks; each lies inside the rectangle.
      constexpr size_t kPer = 12, kBlock = 4096;
      Bytes block(kPer * kBlock);
      uint64_t index = 0;
      while (index < sent) {
        const size_t n = size_t(std::min<uint64_t>(kBlock, sent - index));
        for (size_t i = 0; i < n; ++i, ++index) {
          uint8_t* s = block.data() + i * kPer;
          const uint32_t pix = uint32_t(index * 2654435761u) & 0xFFFFFF;
          std::memcpy(s, &pix, 4);
          const uint32_t x = uint32_t(index % uint64_t(w)), y = uint32_t((index / uint64_t(w)) % uint64_t(h));
          s[4] = uint8_t(x >> 8), s[5] = uint8_t(x), s[6] = uint8_t(y >> 8), s[7] = uint8_t(y);
          s[8] = 0, s[9] = 1, s[10] = 0, s[11] = 1;
        }
        if (!SendAll(fd, block.data(), n * kPer)) break;
        total += n * kPer;
      }
    }
  }
  // Closing with the client's requests unread would reset the connection and lose what
  // it has not read yet: wait for it to hang up instead.
  ::shutdown(fd, SHUT_WR);
  uint8_t sink[4096];
  while (::recv(fd, sink, sizeof sink, 0) > 0) {
  }
  ::close(fd);
  return total;
}

struct SnapRun {
  int exitCode = -1;
  long peakKiB = 0;
  uint64_t bytesSent = 0;
  std::string log;
};

SnapRun SnapshotAgainst(int w, int h, uint32_t count, uint64_t sent) {
  testsupport::TempDir dir;
  Listener listener;
  SnapRun run;
  if (listener.port == 0) return run;
  std::atomic<uint64_t> bytes{0};
  std::thread server([&] { bytes = ServeRre(listener.fd, w, h, count, sent); });
  testsupport::ChildProcess client({RFBTOOL_PATH, "snapshot", "--addr", "127.0.0.1:" + std::to_string(listener.port),
                                    "--encoding", "rre", "--out", dir / "out.ppm"},
                                   dir / "client.log");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    run.peakKiB = std::max(run.peakKiB, ResidentKiB(client.pid()));
    run.exitCode = client.Wait(5);
    if (run.exitCode != -1) break;
  }
  if (run.exitCode == -1) client.Signal(SIGKILL);
  client.Wait(5000);
  server.join();
  run.bytesSent = bytes;
  run.log = testsupport::ReadFile(dir / "client.log");
  return run;
}

TEST(HostileRfbServer, RreCountsAreBoundedByTheRectangleAndDrawnAsTheyArrive) {
  struct Case {
    const char* name;
    int w, h;
    uint32_t count;
    uint64_t sent;
    int exitCode;
    const char* logHas;
  };
  // 4096 x 2048 pixels: a 32 MB picture, and 8 M subrectangles are 100 MB on the wire.
  const Case cases[] = {
      {"count 2^31 - 1 is refused before its bytes", 64, 64, 0x7FFFFFFFu, 300000000 / 12, 1, "more subrectangles"},
      {"one more than the area is refused", 64, 64, 64 * 64 + 1, 64 * 64 + 1, 1, "more subrectangles"},
      {"as many as the area are drawn as they come", 4096, 2048, 4096u * 2048u, 4096ull * 2048ull, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SnapRun run = SnapshotAgainst(c.w, c.h, c.count, c.sent);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.log;
    EXPECT_NE(run.log.find(c.logHas), std::string::npos) << run.log;
    EXPECT_LT(run.peakKiB, 100 * 1024) << "resident memory after " << run.bytesSent << " bytes";
    std::printf("%s: peak resident %ld KiB, %llu bytes sent\n", c.name, run.peakKiB,
                static_cast<unsigned long long>(run.bytesSent));
  }
}

}  // namespace hostileservertest
