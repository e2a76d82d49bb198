// The TCP manager under load on loopback: a long stream of random messages through a
// real echo peer, more connections than a select set can hold, and several threads
// opening, sending and closing at once. Each run is bounded in time.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <cstring>
#include <random>
#include <thread>

#include "tests/wnetwork/NetTestSupport.h"

using namespace WNET_NETWORK;
using namespace nettest;

namespace {

using Clock = std::chrono::steady_clock;

// A 64-bit hash of a byte stream that does not depend on how the stream is cut into
// pieces, so what was sent and what came back can be compared whole.
class StreamHash {
 public:
  void Add(const uint8_t* p, size_t n) {
    m_length += n;
    for (; n > 0 && m_fill > 0; --n) {
      m_word |= uint64_t(*p++) << (8 * m_fill);
      if (++m_fill == 8) Flush();
    }
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Mix(w);
    }
    for (; n > 0; --n) m_word |= uint64_t(*p++) << (8 * m_fill++);
  }
  uint64_t Value() const {
    StreamHash copy = *this;
    if (copy.m_fill > 0) copy.Flush();
    return copy.m_hash ^ m_length;
  }
  uint64_t Length() const { return m_length; }

 private:
  void Mix(uint64_t w) { m_hash = std::rotl(m_hash ^ (w * 0x9E3779B97F4A7C15ull), 27) * 0xC2B2AE3D27D4EB4Full + 1; }
  void Flush() {
    Mix(m_word);
    m_word = 0;
    m_fill = 0;
  }
  uint64_t m_hash = 0x243F6A8885A308D3ull;
  uint64_t m_word = 0;
  uint32_t m_fill = 0;
  uint64_t m_length = 0;
};

struct StreamResult {
  int sent = 0;
  uint64_t sentBytes = 0;
  uint64_t receivedBytes = 0;
  bool same = false;
  int pendingAnswers = 0;
  int stalls = 0;
  std::vector<uint32_t> unexpected;
  std::chrono::milliseconds took{0};
};

// Sends `messages` random messages of 1 to 16 KiB (seeded) over one connection to an
// echo peer and hashes what comes back. The owner works as the session layer does: it
// drains the socket on every notification, and after an answer 8 it sends again only
// once the send-complete event came. A second without any notification while it waits
// counts as a stall (a real owner would wait for good); the stream then goes on.
// A system send buffer of `sendBuffer` bytes (0: the system's) makes sends queue sooner.
StreamResult StreamThroughEcho(int messages, uint32_t queueLimit, uint32_t sendBuffer = 0) {
  StreamResult r;
  EchoPeer peer;
  if (!peer.ok()) return r;
  Owner owner;  // outlives the sockets that notify it
  NetLayer net;
  const uint32_t id = net.tcp().CreateSock(kLoopback, peer.port(), 2000, owner.notify(), 0);
  uint32_t length = 4;
  if (id == 0 || net.tcp().SetSockOpt(id, WNET_OPT_SEND_QUEUE_LIMIT, &queueLimit, &length) != 0) return r;
  if (sendBuffer != 0 && net.tcp().SetSockOpt(id, WNET_OPT_SYS_SNDBUF, &sendBuffer, &length) != 0) return r;

  constexpr size_t kMaxMessage = 16384;
  std::mt19937_64 rng(20240613);
  std::string source((1u << 20) + kMaxMessage, '\0');
  for (auto& c : source) c = char(rng());
  auto pick = [&] {
    const size_t size = 1 + rng() % kMaxMessage;
    return std::string_view(source).substr(rng() % (1u << 20), size);
  };

  StreamHash sent, received;
  bool maySend = true;  // false from an answer 8 until the send-complete event
  std::string_view next = pick();
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(60);
  while ((r.sent < messages || received.Length() < sent.Length()) && Clock::now() < deadline) {
    const int seen = owner.Total();
    while (maySend && r.sent < messages) {
      const uint32_t result = net.tcp().SendData(id, next.data(), uint32_t(next.size()), false);
      if (result == WNET_SEND_PENDING) {
        ++r.pendingAnswers;
        maySend = false;
        break;
      }
      if (result != 0) {
        r.unexpected.push_back(result);
        return r;
      }
      sent.Add(reinterpret_cast<const uint8_t*>(next.data()), next.size());
      ++r.sent;
      next = pick();
    }
    bool popped = false;
    while (WNET_EVENT* e = net.tcp().PopupMsg(id, 0)) {
      popped = true;
      if (e->nEventType == WNET_EVENT_TCP_RECV)
        received.Add(e->pData, e->dwDataLen);
      else if (e->nEventType == WNET_EVENT_TCP_SEND_COMPLETE)
        maySend = true;
      else
        r.unexpected.push_back(e->nEventType);
      WNET_FreeTcpMsg(id, e);
    }
    if (popped || (maySend && r.sent < messages)) continue;
    if (!owner.WaitForMore(seen, 1000)) {
      ++r.stalls;
      maySend = true;
    }
  }
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  r.sentBytes = sent.Length();
  r.receivedBytes = received.Length();
  r.same = r.sentBytes == r.receivedBytes && sent.Value() == received.Value();
  if (net.log().Contains("PushMsg failed") || net.log().Contains("Alloc ")) r.unexpected.push_back(0);
  return r;
}

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
// The sanitizers look for races and memory faults, not volume: a fifth of the stream,
// and half the messages against a full queue (still hundreds of answers 8 under either
// sanitizer). CI's plain stage runs the full counts.
constexpr int kStreamMessages = 20000;
constexpr int kPendingMessages = 10000;
#else
constexpr int kStreamMessages = 100000;
constexpr int kPendingMessages = 20000;
#endif

// 100,000 messages (about 800 MiB each way) through socat's echo come back as the same
// stream.
TEST(TcpLoad, RandomMessagesComeBackIntactThroughAnEchoPeer) {
  constexpr int kMessages = kStreamMessages;
  const StreamResult r = StreamThroughEcho(kMessages, CTcpSock::kDefaultQueueLimit);
  ASSERT_EQ(r.sent, kMessages) << "in " << r.took.count() << " ms";
  EXPECT_EQ(r.receivedBytes, r.sentBytes);
  EXPECT_TRUE(r.same);
  EXPECT_EQ(r.stalls, 0);
  EXPECT_TRUE(r.unexpected.empty()) << "first unexpected event or answer 0x" << std::hex << r.unexpected.front();
  RecordProperty("milliseconds", int(r.took.count()));
}

// With a queue limit of one byte and a small system send buffer many sends meet a queue
// above its limit while the work thread is draining it: each answer 8 must still be
// followed by its send-complete event. Not smaller than 8 KiB: with room for a single
// segment in flight, newer kernels acknowledge each one only when the echo peer's
// delayed-ACK timer runs out (40 ms), and the stream took minutes.
TEST(TcpLoad, EveryPendingAnswerIsFollowedBySendComplete) {
  constexpr int kMessages = kPendingMessages;
  const StreamResult r = StreamThroughEcho(kMessages, 1, 8192);
  ASSERT_EQ(r.sent, kMessages) << "in " << r.took.count() << " ms";
  EXPECT_GT(r.pendingAnswers, 10);  // hundreds in the plain build, fewer under the sanitizer
  EXPECT_EQ(r.stalls, 0) << "an answer 8 without its send-complete";
  EXPECT_TRUE(r.same);
  EXPECT_TRUE(r.unexpected.empty()) << "first unexpected event or answer 0x" << std::hex << r.unexpected.front();
  RecordProperty("pending_answers", r.pendingAnswers);
}

int HighestOpenDescriptor() {
  int highest = -1;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
  closedir(dir);
  return highest;
}

// 1,200 connections open at once, each with its descriptor in the work threads' waits:
// with the echo server's ends that is far above the 1,024 a select set holds.
TEST(TcpLoad, TwelveHundredConnectionsAtOnce) {
  constexpr uint32_t kConns = 1200;
  DescriptorLimit limit(2 * kConns + 256);  // ours, the echo server's, and some spare
  if (!limit.ok())
    GTEST_SKIP() << "RLIMIT_NOFILE cannot be raised to " << 2 * kConns + 256 << " (hard limit " << limit.hard()
                 << ")";
  EchoServer server;
  ASSERT_TRUE(server.ok());
  Owner owner;  // outlives the sockets that notify it
  NetLayer net(kConns);
  EXPECT_EQ(net.tcp().GetWorkThreadCount(), (kConns + 62) / 63);
  EXPECT_EQ(net.tcp().GetWorkThreadCount(), 20u);

  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < kConns; ++i) {
    const uint32_t id = net.tcp().CreateSock(kLoopback, server.port(), 0, owner.notify(), i);
    ASSERT_EQ(id, 256 + i);
    ids.push_back(id);
  }
  EXPECT_EQ(net.tcp().CreateSock(kLoopback, server.port(), 0, owner.notify(), 0), 0u) << "the table is full";
  ASSERT_TRUE(owner.WaitFor(WNET_EVENT_TCP_CONNECTED, int(kConns), 20000))
      << owner.Count(WNET_EVENT_TCP_CONNECTED) << " connected";
  // A connect completes in the system before the echo server's thread accepts it.
  ASSERT_TRUE(WaitUntil([&] { return server.AcceptedCount() == kConns; }, 20000)) << server.AcceptedCount();
  EXPECT_GE(HighestOpenDescriptor(), int(2 * kConns));
  for (uint32_t t = 0; t < 20; ++t) {
    EXPECT_TRUE(net.tcp().GetWorkThread(t)->IsRunning()) << t;
    EXPECT_EQ(net.tcp().GetWorkThread(t)->GetSockCount(), t < 19 ? 63u : kConns - 19 * 63) << t;
  }

  auto message = [](uint32_t id) { return "connection " + std::to_string(id) + ";"; };
  for (uint32_t id : ids) {
    auto events = net.DrainSock(id);
    ASSERT_EQ(events.size(), 1u) << id;
    EXPECT_EQ(events[0].type, uint32_t(WNET_EVENT_TCP_CONNECTED));
    EXPECT_EQ(events[0].user, id - 256);
    const std::string msg = message(id);
    ASSERT_EQ(net.tcp().SendData(id, msg.data(), uint32_t(msg.size()), false), 0u) << id;
  }
  std::vector<std::string> echoed(kConns);
  size_t complete = 0;
  WaitUntil(
      [&] {
        for (uint32_t i = 0; i < kConns; ++i) {
          const size_t want = message(ids[i]).size();
          if (echoed[i].size() >= want) continue;
          for (auto& e : net.DrainSock(ids[i])) echoed[i] += e.data;
          complete += echoed[i].size() >= want;
        }
        return complete == kConns;
      },
      20000);
  for (uint32_t i = 0; i < kConns; ++i) EXPECT_EQ(echoed[i], message(ids[i]));

  for (uint32_t id : ids) EXPECT_EQ(net.tcp().CloseSock(id), 0u);
  EXPECT_EQ(net.tcp().GetLiveCount(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return server.OpenCount() == 0; }, 5000)) << server.OpenCount() << " still open";
  EXPECT_EQ(server.AcceptedCount(), kConns);
}

// Eight threads open, send, read and close connections for about two seconds; some close
// while their echo is still on its way. Nothing may go wrong on the way (the sanitizer
// build reports any memory fault), every echo read is whole and every socket comes back.
TEST(TcpLoad, EightThreadsOpenSendAndCloseAtOnce) {
  EchoServer server;
  ASSERT_TRUE(server.ok());
  constexpr int kThreads = 8;
  Owner owners[kThreads];  // outlive the sockets that notify them
  NetLayer net;            // 100 objects: every pooled object has its id
  std::atomic<int> rounds{0}, failures{0};
  // Two seconds of rounds, and at least nine per thread however slowly the machine runs.
  constexpr int kLeastRounds = 9;
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(uint32_t(t) + 1);
      Owner& owner = owners[t];
      for (int round = 0; round < kLeastRounds || Clock::now() < deadline; ++round) {
        // Every third connection is made in the background and reported by event.
        const bool background = round % 3 == 0;
        const uint32_t id =
            net.tcp().CreateSock(kLoopback, server.port(), background ? 0 : 2000, owner.notify(), uint64_t(round));
        if (id == 0) {
          ++failures;
          continue;
        }
        if (background && !WaitUntil([&] {
              for (auto& e : net.DrainSock(id))
                if (e.type == WNET_EVENT_TCP_CONNECTED) return true;
              return false;
            })) {
          ++failures;
        }
        const std::string msg =
            "t" + std::to_string(t) + "r" + std::to_string(round) + ";" + Pattern(1 + rng() % 20000, rng());
        if (net.tcp().SendData(id, msg.data(), uint32_t(msg.size()), false) != 0) ++failures;
        if (round % 4 != 3) {  // the others close with their echo in flight
          std::string echoed;
          if (!net.CollectData(id, msg.size(), &echoed) || echoed != msg) ++failures;
        }
        if (net.tcp().CloseSock(id) != 0) ++failures;
        ++rounds;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(rounds.load(), kLeastRounds * kThreads);
  EXPECT_EQ(net.tcp().GetLiveCount(), 0u);
  EXPECT_TRUE(WaitUntil([&] { return server.OpenCount() == 0; }, 5000));
  for (const std::string& line : net.log().Lines()) {
    EXPECT_EQ(line.find("failed"), std::string::npos) << line;
    EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
    EXPECT_EQ(line.find("error"), std::string::npos) << line;
  }
  RecordProperty("rounds", rounds.load());
}

}  // namespace
