// 16 KiB messages over one loopback connection through the socket layer's TCP manager
// (send on the owner's thread, a work thread reading, events popped on notification)
// beside a plain blocking socket, both against the same blocking echo server in this
// process: round-trip latency of one message, and throughput of a pipelined stream of
// 64 messages (1 MiB) echoed back whole; and the round trip of the plain socket read on
// another thread, the one crossing the layer cannot leave out. Ends with the layer's
// time over the plain one (above 1: slower).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include "bench/RecordingReporter.h"
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/wnetwork/eventtcpmanager.h"
#include "gantrel/wnetwork/globalconfig.h"

namespace {

constexpr uint32_t kMessage = 16384;
constexpr int kStreamMessages = 64;
constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network order

void SetNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= size_t(w);
  }
  return true;
}

// Blocking echo on 127.0.0.1, one thread per connection; the same peer for both clients.
class EchoServer {
 public:
  EchoServer() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = kLoopback;
    socklen_t len = sizeof addr;
    bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_listen, 16);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] {
      for (;;) {
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        SetNoDelay(fd);
        std::thread([fd] {
          std::vector<char> buf(65536);
          for (;;) {
            const ssize_t r = read(fd, buf.data(), buf.size());
            if (r <= 0 || !WriteAll(fd, buf.data(), size_t(r))) break;
          }
          close(fd);
        }).detach();
      }
    });
  }
  ~EchoServer() {
    shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    close(m_listen);
  }
  uint16_t port() const { return m_port; }

 private:
  int m_listen = -1;
  uint16_t m_port = 0;
  std::thread m_acceptor;
};

EchoServer& Server() {
  static EchoServer server;
  return server;
}

int ConnectPlain() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = kLoopback;
  addr.sin_port = htons(Server().port());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  SetNoDelay(fd);
  return fd;
}

// The owner's side of the layer: a notify (mode 5) that counts deliveries, waited on
// with a condition variable, as an owner thread would wait for its message.
class Waiter {
 public:
  Waiter() {
    m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    m_notify.pCallback = &Waiter::OnNotify;
    m_notify.nMessage = 1;
    m_notify.nUserData = reinterpret_cast<uint64_t>(this);
  }
  const WBASE_NOTIFY* notify() const { return &m_notify; }
  uint64_t Seen() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_count;
  }
  void WaitBeyond(uint64_t seen) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_count > seen; });
  }

 private:
  static int OnNotify(uint32_t, uint64_t, uint64_t, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<Waiter*>(user);
    {
      std::lock_guard<std::mutex> guard(self->m_mutex);
      ++self->m_count;
    }
    self->m_cond.notify_one();
    return 1;
  }
  WBASE_NOTIFY m_notify{};
  std::mutex m_mutex;
  std::condition_variable m_cond;
  uint64_t m_count = 0;
};

WNET_NETWORK::CEventTcpManager& Layer() {
  static WNET_NETWORK::CEventTcpManager* manager = [] {
    WNET_NETWORK::CGlobalConfig::Initialized();
    auto* m = new WNET_NETWORK::CEventTcpManager;
    m->Start(WNET_NETWORK::CGlobalConfig::GetMemoryAllocator(), 100);
    return m;
  }();
  return *manager;
}

// One connection of the layer for one benchmark run; pops count the echoed bytes.
class LayerClient {
 public:
  LayerClient() : m_id(Layer().CreateSock(kLoopback, Server().port(), 2000, m_waiter.notify(), 0)) {}
  ~LayerClient() {
    if (m_id != 0) Layer().CloseSock(m_id);
  }
  bool ok() const { return m_id != 0; }
  // 0 sent, 8 queue above its limit (wait for send-complete), else a failure.
  uint32_t Send(const std::string& msg) { return Layer().SendData(m_id, msg.data(), uint32_t(msg.size()), false); }
  // Pops everything queued; true when anything was.
  bool Drain() {
    bool any = false;
    while (WNET_EVENT* e = Layer().PopupMsg(m_id, 0)) {
      any = true;
      if (e->nEventType == WNET_EVENT_TCP_RECV) m_received += e->dwDataLen;
      if (e->nEventType == WNET_EVENT_TCP_SEND_COMPLETE) m_maySend = true;
      WNET_FreeTcpMsg(m_id, e);
    }
    return any;
  }
  // Pops until `total` bytes came back in all.
  void WaitReceived(uint64_t total) {
    while (m_received < total) {
      const uint64_t seen = m_waiter.Seen();
      if (!Drain()) m_waiter.WaitBeyond(seen);
    }
  }
  // Sends one message, waiting for the send-complete event while the queue is full.
  bool SendFlowControlled(const std::string& msg) {
    for (;;) {
      const uint64_t seen = m_waiter.Seen();
      if (m_maySend) {
        const uint32_t result = Send(msg);
        if (result == 0) return true;
        if (result != 8) return false;
        m_maySend = false;
      }
      if (!Drain()) m_waiter.WaitBeyond(seen);
    }
  }
  uint64_t received() const { return m_received; }

 private:
  Waiter m_waiter;
  uint32_t m_id;
  uint64_t m_received = 0;
  bool m_maySend = true;
};

const std::string& Message() {
  static const std::string msg = [] {
    std::string s(kMessage, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char(i * 131 + 7);
    return s;
  }();
  return msg;
}

void PlainRoundTrip(benchmark::State& state) {
  const int fd = ConnectPlain();
  if (fd < 0) return state.SkipWithError("connect failed");
  std::vector<char> buf(kMessage);
  for (auto _ : state) {
    WriteAll(fd, Message().data(), kMessage);
    size_t got = 0;
    while (got < kMessage) {
      const ssize_t r = read(fd, buf.data() + got, kMessage - got);
      if (r <= 0) break;
      got += size_t(r);
    }
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

void LayerRoundTrip(benchmark::State& state) {
  LayerClient client;
  if (!client.ok()) return state.SkipWithError("CreateSock failed");
  uint64_t total = 0;
  for (auto _ : state) {
    if (client.Send(Message()) != 0) return state.SkipWithError("SendData failed");
    total += kMessage;
    client.WaitReceived(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// A thread that reads the echo of a plain socket and counts it, so the benchmark thread
// can write and then wait for what came back.
class EchoCounter {
 public:
  explicit EchoCounter(int fd) : m_fd(fd), m_reader([this] { Read(); }) {}
  ~EchoCounter() {
    shutdown(m_fd, SHUT_RDWR);
    m_reader.join();
  }
  void WaitFor(uint64_t total) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [&] { return m_received >= total; });
  }

 private:
  void Read() {
    std::vector<char> buf(65536);
    for (;;) {
      const ssize_t r = read(m_fd, buf.data(), buf.size());
      if (r <= 0) return;
      {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_received += uint64_t(r);
      }
      m_cond.notify_one();
    }
  }

  const int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  uint64_t m_received = 0;  // guarded by m_mutex
  std::thread m_reader;
};

// The plain socket with the layer's one crossing: a reader thread reads what arrives and
// hands it to the sending thread through a condition variable, as the layer's work
// thread hands its events to the owner. The floor of any design in which a work thread
// reads and the owner's thread takes the data.
void PlainHandOverRoundTrip(benchmark::State& state) {
  const int fd = ConnectPlain();
  if (fd < 0) return state.SkipWithError("connect failed");
  {
    EchoCounter echo(fd);
    uint64_t total = 0;
    for (auto _ : state) {
      WriteAll(fd, Message().data(), kMessage);
      total += kMessage;
      echo.WaitFor(total);
    }
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kMessage);
}

// A reader thread counts the echo while the benchmark thread writes: a blocking client
// cannot pipeline 1 MiB on one thread without risking both sides blocked in writes.
void PlainStream(benchmark::State& state) {
  const int fd = ConnectPlain();
  if (fd < 0) return state.SkipWithError("connect failed");
  {
    EchoCounter echo(fd);
    uint64_t total = 0;
    for (auto _ : state) {
      for (int i = 0; i < kStreamMessages; ++i) WriteAll(fd, Message().data(), kMessage);
      total += uint64_t(kStreamMessages) * kMessage;
      echo.WaitFor(total);
    }
  }
  close(fd);
  state.SetBytesProcessed(int64_t(state.iterations()) * kStreamMessages * kMessage);
}

void LayerStream(benchmark::State& state) {
  LayerClient client;
  if (!client.ok()) return state.SkipWithError("CreateSock failed");
  uint64_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < kStreamMessages; ++i) {
      if (!client.SendFlowControlled(Message())) return state.SkipWithError("SendData failed");
      client.Drain();
    }
    total += uint64_t(kStreamMessages) * kMessage;
    client.WaitReceived(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kStreamMessages * kMessage);
}

using bench::RecordingReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("plain_rtt_16k", PlainRoundTrip)->UseRealTime();
  benchmark::RegisterBenchmark("plain_handover_rtt_16k", PlainHandOverRoundTrip)->UseRealTime();
  benchmark::RegisterBenchmark("layer_rtt_16k", LayerRoundTrip)->UseRealTime();
  benchmark::RegisterBenchmark("plain_stream_1m", PlainStream)->UseRealTime();
  benchmark::RegisterBenchmark("layer_stream_1m", LayerStream)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double plainRtt = reporter.Ns("plain_rtt_16k/real_time");
  const double layerRtt = reporter.Ns("layer_rtt_16k/real_time");
  if (plainRtt > 0 && layerRtt > 0)
    std::printf("ratio layer/plain round trip of 16 KiB: %.2f (%.1f us vs %.1f us)\n", layerRtt / plainRtt,
                layerRtt / 1000, plainRtt / 1000);
  const double handOverRtt = reporter.Ns("plain_handover_rtt_16k/real_time");
  if (handOverRtt > 0 && layerRtt > 0)
    std::printf("ratio layer/plain with one hand-over, round trip of 16 KiB: %.2f (%.1f us vs %.1f us)\n",
                layerRtt / handOverRtt, layerRtt / 1000, handOverRtt / 1000);
  const double plainStream = reporter.Ns("plain_stream_1m/real_time");
  const double layerStream = reporter.Ns("layer_stream_1m/real_time");
  const double mib = double(kStreamMessages) * kMessage / (1024.0 * 1024.0);
  if (plainStream > 0 && layerStream > 0)
    std::printf("ratio layer/plain time per streamed MiB: %.2f (%.0f MiB/s vs %.0f MiB/s echoed)\n",
                layerStream / plainStream, mib * 1e9 / layerStream, mib * 1e9 / plainStream);
  benchmark::Shutdown();
  return 0;
}
