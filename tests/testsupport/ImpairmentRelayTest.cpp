/*
 * Sends real loopback traffic through an ImpairmentRelay to an Echo on its own thread and compares
 * the relay's counters with what comes back. The UDP tests go through UdpRoundTrips, which uses
 * Settled to tell when nothing is in flight, so that the counters can then be compared exactly.
 * The TCP test checks delay, byte order and the closing of connections.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ImpairmentRelay.h"

namespace {

using testsupport::ImpairmentConfig;
using testsupport::ImpairmentRelay;
using Clock = std::chrono::steady_clock;

// Port 0 asks the kernel for a free port when the address is bound.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

// Reads back the port the kernel chose, which is known only after bind.
uint16_t LocalPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Sends back whatever reaches it, on its own thread, until destroyed.
class Echo {
 public:
  // The socket is bound, and for TCP listening, before the thread starts, so a relay can reach
  // port() as soon as the constructor returns.
  explicit Echo(int type) : m_type(type) {
    m_fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = Loopback(0);
    bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    if (type == SOCK_STREAM) listen(m_fd, 4);
    m_port = LocalPort(m_fd);
    m_thread = std::thread([this] { Run(); });
  }
  // The thread is joined before anything is closed, because it polls these descriptors and owns
  // m_conns while it runs. The 5 ms poll limit keeps the wait short.
  ~Echo() {
    m_stop = true;
    m_thread.join();
    for (int fd : m_conns) close(fd);
    close(m_fd);
  }
  uint16_t port() const { return m_port; }
  int received() const { return m_received.load(); }

 private:
  void Run() {
    std::vector<uint8_t> buf(65536);
    while (!m_stop) {
      // Rebuilt each round with the main socket at index 0. A connection accepted in this round is
      // first polled in the next.
      std::vector<pollfd> fds{{m_fd, POLLIN, 0}};
      for (int fd : m_conns) fds.push_back({fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), 5) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        if (m_type == SOCK_DGRAM) {
          sockaddr_in from{};
          socklen_t len = sizeof(from);
          const ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
          if (n < 0) continue;
          ++m_received;
          sendto(m_fd, buf.data(), size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
        } else {
          m_conns.push_back(accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = recv(fds[i].fd, buf.data(), buf.size(), 0);
        if (n > 0) send(fds[i].fd, buf.data(), size_t(n), MSG_NOSIGNAL);
      }
    }
  }

  int m_type;
  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_received{0};
  std::vector<int> m_conns;  // worker thread only
  std::thread m_thread;
};

struct Reply {
  uint32_t seq;
  double rttMs;
};

// Every datagram the relay took in has been passed on or dropped, in both directions,
// and every echo has reached the client.
bool Settled(const ImpairmentRelay& relay, const Echo& echo, uint64_t sent, uint64_t replies) {
  const auto up = relay.toTarget();
  const auto down = relay.toClient();
  // With 50 sent, 10 dropped on the way up and 8 on the way back, this holds at 40 forwarded, 40
  // echoed, 40 seen coming back and 32 replies. A duplicate raises the forwarded count of its
  // direction by one.
  return up.seen == sent && up.forwarded == up.seen - up.dropped + up.duplicated &&
         uint64_t(echo.received()) == up.forwarded && down.seen == up.forwarded &&
         down.forwarded == down.seen - down.dropped + down.duplicated && replies == down.forwarded;
}

// Sends `count` numbered datagrams through the relay in groups of 50, each group once
// the previous one has fully gone through, and gathers the echoes.
std::vector<Reply> UdpRoundTrips(const ImpairmentRelay& relay, const Echo& echo, int count) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = Loopback(relay.port());
  // Connecting a UDP socket sends nothing; it fixes the peer for send and makes recv take
  // datagrams from the relay alone.
  connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
  std::vector<Clock::time_point> sentAt(static_cast<size_t>(count));
  std::vector<Reply> replies;
  auto gather = [&](uint64_t sent) {
    // The deadline turns a datagram lost outside the relay's counts into a failed check in the
    // test instead of an endless wait.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!Settled(relay, echo, sent, replies.size()) && Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 1) <= 0) continue;
      uint32_t seq = 0;
      // Numbers outside the range are skipped, since seq indexes sentAt. A duplicate is kept as a
      // reply of its own, which the count in Settled relies on.
      if (recv(fd, &seq, sizeof(seq), 0) != sizeof(seq) || seq >= uint32_t(count)) continue;
      replies.push_back({seq, std::chrono::duration<double, std::milli>(Clock::now() - sentAt[seq]).count()});
    }
  };
  for (uint32_t seq = 0; seq < uint32_t(count); ++seq) {
    sentAt[seq] = Clock::now();
    send(fd, &seq, sizeof(seq), 0);
    // The first group ends at seq 49 with 50 sent. The gather after the loop covers a last partial
    // group and returns at once if everything has settled.
    if (seq % 50 == 49) gather(seq + 1);
  }
  gather(uint64_t(count));
  close(fd);
  return replies;
}

TEST(ImpairmentRelay, UdpLossFollowsTheRateAndTheSeed) {
  ImpairmentConfig config;
  config.loss = 0.2;
  config.seed = 7;
  std::vector<uint32_t> firstRun;
  for (int run = 0; run < 2; ++run) {
    // Echo and relay are new in each run, so the relay's random choices start again from the seed.
    Echo echo(SOCK_DGRAM);
    ImpairmentRelay relay(ImpairmentRelay::Proto::Udp, echo.port(), config);
    ASSERT_TRUE(relay.Start());
    const std::vector<Reply> replies = UdpRoundTrips(relay, echo, 1000);
    relay.Stop();

    const auto up = relay.toTarget();
    const auto down = relay.toClient();
    EXPECT_EQ(up.seen, 1000u);
    EXPECT_NEAR(double(up.dropped), 200, 40);
    EXPECT_EQ(up.forwarded, up.seen - up.dropped);
    EXPECT_EQ(down.seen, up.forwarded);
    EXPECT_NEAR(double(down.dropped) / double(down.seen), 0.2, 0.05);
    EXPECT_EQ(replies.size(), down.forwarded);
    // A reply has to survive both directions: 1000 * 0.8 * 0.8 = 640.
    EXPECT_NEAR(double(replies.size()), 640, 60);

    std::vector<uint32_t> seqs;
    for (const Reply& r : replies) seqs.push_back(r.seq);
    if (run == 0)
      firstRun = seqs;
    else
      EXPECT_EQ(seqs, firstRun);  // same seed, same traffic: the same datagrams survive
  }
}

// With a burst the drops keep their share but come in runs of about that length.
TEST(ImpairmentRelay, UdpBurstyLossKeepsTheRateInRuns) {
  Echo echo(SOCK_DGRAM);
  ImpairmentConfig config;
  config.loss = 0.2;
  config.burst = 4;
  config.seed = 5;
  ImpairmentRelay relay(ImpairmentRelay::Proto::Udp, echo.port(), config);
  ASSERT_TRUE(relay.Start());
  const std::vector<Reply> replies = UdpRoundTrips(relay, echo, 2000);
  relay.Stop();

  const auto up = relay.toTarget();
  ASSERT_EQ(up.seen, 2000u);
  EXPECT_NEAR(double(up.dropped) / double(up.seen), 0.2, 0.06);
  // Runs of numbers missing from the echoes (either way): long on average.
  std::vector<bool> back(2000);
  for (const Reply& r : replies) back[r.seq] = true;
  int runs = 0, missing = 0;
  for (size_t i = 0; i < back.size(); ++i) {
    if (back[i]) continue;
    ++missing;
    // A run starts at a missing number whose predecessor came back, or at number 0. Numbers 1, 2
    // and 4 missing make two runs with an average of 1.5.
    if (i == 0 || back[i - 1]) ++runs;
  }
  ASSERT_GT(runs, 0);
  // Independent loss at 0.2 each way would lose 0.36 of the numbers, in runs of 1 / 0.64, about
  // 1.6 on average. The bound of 2.5 tells bursts from that.
  EXPECT_GT(double(missing) / runs, 2.5) << missing << " missing in " << runs << " runs";
}

TEST(ImpairmentRelay, UdpDelayReorderAndDuplicates) {
  Echo echo(SOCK_DGRAM);
  ImpairmentConfig config;
  config.delayMs = 30;
  config.reorder = 0.3;
  config.reorderMs = 20;
  config.duplicate = 0.1;
  config.seed = 11;
  ImpairmentRelay relay(ImpairmentRelay::Proto::Udp, echo.port(), config);
  ASSERT_TRUE(relay.Start());
  const std::vector<Reply> replies = UdpRoundTrips(relay, echo, 200);
  relay.Stop();

  const auto up = relay.toTarget();
  const auto down = relay.toClient();
  EXPECT_EQ(up.dropped + down.dropped, 0u);
  EXPECT_NEAR(double(up.duplicated), 20, 12);
  EXPECT_NEAR(double(up.reordered), 60, 20);
  EXPECT_EQ(replies.size(), down.forwarded);
  // Nothing is lost, so each duplicate made on the way up is echoed and adds one reply, as does
  // each made on the way back.
  EXPECT_EQ(replies.size(), 200 + up.duplicated + down.duplicated);

  std::vector<int> copies(200);
  int overtaken = 0;  // replies that arrived after a later-numbered one
  uint32_t highest = 0;
  for (size_t i = 0; i < replies.size(); ++i) {
    ++copies[replies[i].seq];
    // Replies 0, 2, 1, 3 count one overtaken. A duplicate arriving right after its original equals
    // the highest number and doesn't count.
    if (replies[i].seq < highest) ++overtaken;
    highest = std::max(highest, replies[i].seq);
    EXPECT_GE(replies[i].rttMs, 59.0);  // 30 ms each way
  }
  for (int c : copies) EXPECT_GE(c, 1);
  // The datagrams of a group leave almost together, so holding some back for 20 ms lets later ones
  // pass them.
  EXPECT_GT(overtaken, 30);
}

TEST(ImpairmentRelay, TcpIsDelayedInOrderAndCanBeCut) {
  Echo echo(SOCK_STREAM);
  ImpairmentConfig config;
  config.delayMs = 25;
  config.jitterMs = 10;
  ImpairmentRelay relay(ImpairmentRelay::Proto::Tcp, echo.port(), config);
  ASSERT_TRUE(relay.Start());

  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in to = Loopback(relay.port());
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
  // Bounds each recv to 2 s, so a stalled relay ends the read loop. It also lets the last check
  // tell a close, which gives 0, from a timeout, which gives -1.
  timeval limit{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));

  std::vector<uint8_t> sent(100000);
  // i * 13 alone repeats every 256 bytes. The shifted term changes the pattern every 512, so
  // swapped or lost blocks show up.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i * 13 + (i >> 9));
  const auto start = Clock::now();
  // Sends from a second thread because send can block on full buffers until this thread reads the
  // echoes.
  std::thread writer([&] { send(fd, sent.data(), sent.size(), MSG_NOSIGNAL); });
  std::vector<uint8_t> got;
  std::vector<uint8_t> buf(16384);
  double firstMs = -1;
  while (got.size() < sent.size()) {
    const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    if (firstMs < 0) firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    got.insert(got.end(), buf.begin(), buf.begin() + n);
  }
  writer.join();
  EXPECT_EQ(got, sent);
  // 25 ms each way makes 50, with 1 ms of slack. Jitter may only lengthen the delay for this to
  // hold.
  EXPECT_GE(firstMs, 49.0);

  relay.CutConnections();
  const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
  EXPECT_EQ(n, 0);  // closed by the relay, not timed out
  close(fd);
  relay.Stop();
}

}  // namespace
