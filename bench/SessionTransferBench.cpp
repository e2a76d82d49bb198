// Messages per second and MB/s from one client session to a server-mode session manager
// in this process (the receiver counts what its pump is handed), at 100 B, 1,200 B and
// 16 KiB, beside iperf3 (TCP and UDP, same lengths) measured in the same run on the
// same loopback. A second set runs 1,200 B messages through a network namespace whose
// loopback drops 10 % of the packets in each direction and is limited to 100 Mbit/s,
// session and iperf3 alike. Ends with the ratios session / iperf3 (above 1: faster).
//
// A third path runs the sessions through the impairment relay (20 ms each way, this
// kernel having no netem) inside a namespace that drops 10 % of the packets between the
// sender and the relay; through it 1,200-byte messages are offered at 2 Mbit/s, and each message's delivery latency (stamped at send, read at the
// receiver's pump) gives a median and 99th percentile for a KCP stream session beside a
// reliable TCP session.
//
// Each transport is a row of kTransports (address-link prefix and session type); a row
// whose session cannot connect is skipped with the reason, so a transport appears here
// as soon as the session manager speaks it. The impaired path needs root, iproute2 and
// nft; without them its rows are skipped.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/Percentile.h"
#include "bench/RecordingReporter.h"
#include "gantrel/sessionmanager/SessionManager.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FrameworkInHome.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SessionEventPump.h"

namespace {

constexpr uint16_t kApp = 77;
constexpr uint32_t kSizes[] = {100, 1200, 16384};
constexpr uint32_t kImpairedSize = 1200;
constexpr uint32_t kLossPercent = 10;
constexpr uint32_t kLinkMbit = 100;
// Messages sent per iteration before the sender waits for all of them to arrive.
constexpr uint32_t kBatchBytes = 1 << 20;
constexpr uint32_t kMinBatch = 64;
constexpr auto kConnectTimeout = std::chrono::seconds(12);
constexpr auto kDeliveryTimeout = std::chrono::seconds(15);
// An unreliable transport has delivered all it will once nothing arrived for this long.
constexpr auto kDatagramQuiet = std::chrono::milliseconds(100);
constexpr int kIperfSeconds = 2;
// iperf3 beside the loopback rows: TCP as it comes, TCP with Nagle's algorithm off (as a
// session's socket), and UDP.
constexpr const char* kIperfProtos[] = {"tcp", "tcp_nodelay", "udp"};
constexpr double kMinSeconds = 2.0;
// The latency rows: offered rate, link delay (each way) and how long they offer.
constexpr uint32_t kLatencyKbit = 2000;
constexpr uint32_t kDelayMs = 20;
constexpr auto kLatencyOffer = std::chrono::seconds(6);

struct Transport {
  const char* name;
  const char* linkPrefix;
  int32_t sessionType;
  bool reliable;  // the receiver waits for every message
};

// Rows on the plain loopback. UDP and KCP connect once the session manager has them.
constexpr Transport kTransports[] = {
    {"tcp", "TCP", SESSION_TYPE_DATAGRAM, true},
    {"tcp_reliable", "TCP", SESSION_TYPE_RELIABLE, true},
    {"udp", "UDP", SESSION_TYPE_DATAGRAM, false},
    {"kcp", "KCP", SESSION_TYPE_STREAM, true},
};
// Rows of the latency comparison on the delayed lossy path.
constexpr Transport kLatencyTransports[] = {
    {"kcp", "KCP", SESSION_TYPE_STREAM, true},
    {"tcp_reliable", "TCP", SESSION_TYPE_RELIABLE, true},
};
// Rows on the impaired path.
constexpr Transport kImpairedTransports[] = {
    {"tcp", "TCP", SESSION_TYPE_DATAGRAM, true},
    {"kcp", "KCP", SESSION_TYPE_STREAM, true},
};

// A TCP port on 127.0.0.1 that was free a moment ago (in the calling thread's namespace).
uint16_t PickPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// The framework's session manager is the sending side.
using Framework = testsupport::FrameworkInHome;

// How a path's loopback is spoiled.
enum class Impairment { kNone, kLossAndRate, kLossAndDelay };

// Where a row runs: the plain loopback, or the loopback of a namespace made lossy (and
// rate-limited or delayed). Sockets belong to the namespace of the thread that creates
// them, so everything that opens one goes through Run.
class NetPath {
 public:
  explicit NetPath(Impairment impairment) {
    if (impairment == Impairment::kNone) return;
    m_ns = std::make_unique<testsupport::NetNamespace>();
    if (!m_ns->ok()) {
      m_unusable = "needs root and iproute2 for a network namespace";
      return;
    }
    const std::string exec = "ip netns exec " + m_ns->name() + " ";
    const std::string loss = std::to_string(kLossPercent);
    // The delayed path gets its loss once its relays' ports are known (DropOnPorts).
    if (impairment == Impairment::kLossAndDelay) {
      if (!m_ns->Ip("link set lo mtu 1500")) m_unusable = "could not set up the namespace's loopback";
      return;
    }
    const bool made =
        m_ns->Ip("link set lo mtu 1500") &&
        testsupport::Shell(exec + "tc qdisc add dev lo root tbf rate " + std::to_string(kLinkMbit) +
                           "mbit burst 64kb latency 20ms >/dev/null 2>&1") == 0 &&
        testsupport::Shell(exec + "nft 'add table inet corvaloss; add chain inet corvaloss in "
                                  "{ type filter hook input priority 0; policy accept; }; "
                                  "add rule inet corvaloss in meta l4proto { tcp, udp } numgen random mod 100 < " +
                           loss + " drop' >/dev/null 2>&1") == 0;
    if (!made) m_unusable = "could not set up loss (nft) and rate (tc tbf) in the namespace";
  }
  // Drops kLossPercent of the packets to and from these ports (either protocol).
  void DropOnPorts(uint16_t a, uint16_t b) {
    if (!m_ns || !m_unusable.empty()) return;
    const std::string ports = "{ " + std::to_string(a) + ", " + std::to_string(b) + " }";
    const std::string rule = "meta l4proto { tcp, udp } th %s " + ports + " numgen random mod 100 < " +
                             std::to_string(kLossPercent) + " drop; ";
    std::string rules;
    for (const char* side : {"dport", "sport"}) {
      char one[256];
      std::snprintf(one, sizeof one, rule.c_str(), side);
      rules += std::string("add rule inet corvaloss in ") + one;
    }
    const bool made = testsupport::Shell(Exec() + "nft 'add table inet corvaloss; add chain inet corvaloss in "
                                                  "{ type filter hook input priority 0; policy accept; }; " +
                                         rules + "' >/dev/null 2>&1") == 0;
    if (!made) m_unusable = "could not set up loss (nft) in the namespace";
  }
  // Empty when usable; else why not.
  const std::string& unusable() const { return m_unusable; }
  bool impaired() const { return m_ns != nullptr; }
  void Run(const std::function<void()>& fn) const {
    if (m_ns) {
      m_ns->RunInside(fn);
    } else {
      fn();
    }
  }
  // Prefix that runs a command inside the path's namespace.
  std::string Exec() const { return m_ns ? "ip netns exec " + m_ns->name() + " " : ""; }
  std::vector<std::string> ExecArgv() const {
    return m_ns ? std::vector<std::string>{"ip", "netns", "exec", m_ns->name()} : std::vector<std::string>{};
  }

 private:
  std::unique_ptr<testsupport::NetNamespace> m_ns;
  std::string m_unusable;
};

// The accepting side: a server-mode session manager of its own on the framework,
// listening on 127.0.0.1 (TCP and UDP on one port) for kApp and counting the data events
// its pump hands over.
//
// Threads: the pump's thread counts; the benchmark thread waits. m_mutex guards the counts.
class Receiver {
 public:
  Receiver(IUnknown* framework, const NetPath& path) : m_manager(new CWSessionManager(nullptr, nullptr)) {
    m_manager->NonDelegatingAddRef();
    if (FAILED(m_manager->Start(framework, 1))) return;
    m_pump = std::make_unique<testsupport::SessionEventPump>(
        m_manager, [this](uint32_t, SESSION_EVENT2* event) { OnEvent(event); });
    const WBASE_NOTIFY notify = m_pump->Notify();
    if (FAILED(m_manager->RegisterApplication(kApp, &notify, SESSION_SECURITY_NONE))) return;
    path.Run([&] {
      // Another process may take a picked port before the listen does: try a few.
      for (int attempt = 0; attempt < 16 && m_port == 0; ++attempt) {
        const uint16_t port = PickPort();
        if (port == 0 || m_manager->AddTcpListen2(htonl(INADDR_LOOPBACK), port, 0) <= 0) continue;
        m_port = port;
        // The datagram transports listen on the same port; without them their rows skip.
        m_manager->AddUdpListen2(htonl(INADDR_LOOPBACK), port, 0);
      }
    });
  }
  ~Receiver() {
    if (m_pump) m_pump->Stop();
    m_manager->Stop();
    m_pump.reset();
    m_manager->NonDelegatingRelease();
  }
  uint16_t port() const { return m_port; }

  struct Counts {
    uint64_t messages = 0;
    uint64_t bytes = 0;
    uint64_t dropped = 0;  // events the manager dropped at its queue bound
  };
  // From now on (keepOn) or no longer, each data event's latency is kept, read from the
  // send time in its first bytes; the list kept so far is handed over.
  std::vector<double> TakeLatencies(bool keepOn) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_timing = keepOn;
    return std::exchange(m_latenciesMs, {});
  }
  Counts counts() {
    std::lock_guard<std::mutex> hold(m_mutex);
    Counts c = m_counts;
    c.dropped = m_manager->GetDroppedEventCount();
    return c;
  }
  // Waits until `messages` have arrived or been dropped at the queue bound, in all. An
  // unreliable transport is done once nothing arrives for a while. False when a
  // reliable one stalls.
  bool WaitFor(uint64_t messages, uint64_t droppedBefore, bool reliable) {
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryTimeout;
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
      const uint64_t before = m_counts.messages;
      // Drops are counted by the manager, not told to us: look again now and then.
      const auto done = [&] {
        return m_counts.messages + (m_manager->GetDroppedEventCount() - droppedBefore) >= messages;
      };
      if (m_arrived.wait_for(hold, kDatagramQuiet, done)) return true;
      if (!reliable && m_counts.messages == before) return true;
      if (reliable && std::chrono::steady_clock::now() > deadline) return false;
    }
  }

 private:
  void OnEvent(const SESSION_EVENT2* event) {
    if (event->type != SESSION_EVENT_DATA) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      ++m_counts.messages;
      m_counts.bytes += event->length;
      if (m_timing && event->data && event->length >= sizeof(int64_t)) {
        int64_t sentNs;
        std::memcpy(&sentNs, event->data, sizeof sentNs);
        m_latenciesMs.push_back(double(std::chrono::nanoseconds(now).count() - sentNs) / 1e6);
      }
    }
    m_arrived.notify_one();
  }

  CWSessionManager* m_manager;  // held by its reference count
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  Counts m_counts;
  bool m_timing = false;
  std::vector<double> m_latenciesMs;
};

// The sending side: one session of the framework's manager, its events pulled by a pump.
//
// Threads: the pump's thread records events; the benchmark thread sends and waits.
// m_mutex guards the state and the ready count.
class Sender {
 public:
  explicit Sender(ISessionManager2* manager)
      : m_manager(manager), m_pump(manager, [this](uint32_t, SESSION_EVENT2* event) { OnEvent(event); }) {}
  ~Sender() {
    if (m_id != 0) m_manager->CloseSession(m_id);
    m_pump.Stop();
  }

  // Opens the session (creating its sockets on the path) and waits for its outcome.
  bool Connect(const NetPath& path, const std::string& link, int32_t sessionType) {
    const WBASE_NOTIFY notify = m_pump.Notify();
    path.Run([&] { m_id = m_manager->CreateSession(link.c_str(), sessionType, kApp, &notify); });
    if (m_id == 0) return false;
    m_pump.Kick(m_id);  // events queued before the id was known
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait_for(hold, kConnectTimeout, [&] { return m_state != State::kConnecting; });
    return m_state == State::kCreated;
  }

  // Sends one message, waiting for the ready-to-send event while the session is full.
  HRESULT Send(const std::vector<uint8_t>& message) {
    const auto deadline = std::chrono::steady_clock::now() + kDeliveryTimeout;
    for (;;) {
      const uint64_t ready = ReadyCount();
      const HRESULT hr = m_manager->SendData(m_id, message.data(), uint32_t(message.size()));
      if (hr != E_PENDING || std::chrono::steady_clock::now() > deadline) return hr;
      // The event may have come between the answer and this wait: hence the count; the
      // short bound keeps a missed event from costing more than a retry.
      std::unique_lock<std::mutex> hold(m_mutex);
      m_changed.wait_for(hold, std::chrono::milliseconds(5), [&] { return m_ready != ready; });
    }
  }

 private:
  enum class State { kConnecting, kCreated, kFailed };

  uint64_t ReadyCount() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_ready;
  }
  void OnEvent(const SESSION_EVENT2* event) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      switch (event->type) {
        case SESSION_EVENT_CREATED:
          m_state = State::kCreated;
          break;
        case SESSION_EVENT_CREATEFAIL:
        case SESSION_EVENT_CLOSED:
          m_state = State::kFailed;
          break;
        case SESSION_EVENT_SENDREADY:
          ++m_ready;
          break;
        default:
          return;
      }
    }
    m_changed.notify_all();
  }

  ISessionManager2* m_manager;
  uint16_t m_id = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::kConnecting;
  uint64_t m_ready = 0;
  testsupport::SessionEventPump m_pump;  // last: stopped before the members it calls into
};

// An iperf3 server on one path, started on first use, and its client runs.
class Iperf3 {
 public:
  explicit Iperf3(const NetPath& path) : m_path(path) {}

  struct Result {
    double seconds = 0;
    double bytes = 0;  // received by the server
    std::string error;
  };
  // noDelay: TCP with Nagle's algorithm off (-N), as sessions set their sockets.
  Result Run(bool udp, uint32_t length, bool noDelay = false) {
    if (!m_server && !StartServer()) return {0, 0, "could not start iperf3 -s"};
    const std::string command = m_path.Exec() + "timeout 20 iperf3 -c 127.0.0.1 -p " + std::to_string(m_port) +
                                " -t " + std::to_string(kIperfSeconds) + " -l " + std::to_string(length) +
                                (udp ? " -u -b 0" : "") + (noDelay && !udp ? " -N" : "") + " --json 2>/dev/null";
    Result result;
    // The server may still be starting: it answers with an error until it listens.
    for (int attempt = 0; attempt < 30; ++attempt) {
      result = Parse(testsupport::ShellOutput(command));
      if (result.error.empty()) return result;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return result;
  }

 private:
  bool StartServer() {
    m_path.Run([&] { m_port = PickPort(); });
    if (m_port == 0) return false;
    std::vector<std::string> argv = m_path.ExecArgv();
    for (const char* arg : {"iperf3", "-s", "-B", "127.0.0.1", "-p"}) argv.emplace_back(arg);
    argv.push_back(std::to_string(m_port));
    m_server = std::make_unique<testsupport::ChildProcess>(argv, "");
    return m_server->Started();
  }
  // What the receiving end counted: end.sum_received, for TCP and UDP alike.
  static Result Parse(const std::string& json) {
    rapidjson::Document doc;
    if (doc.Parse(json.c_str()).HasParseError() || !doc.IsObject()) return {0, 0, "iperf3 gave no JSON"};
    if (doc.HasMember("error") && doc["error"].IsString()) return {0, 0, doc["error"].GetString()};
    if (!doc.HasMember("end") || !doc["end"].IsObject() || !doc["end"].HasMember("sum_received"))
      return {0, 0, "iperf3 JSON has no end.sum_received"};
    const rapidjson::Value& sum = doc["end"]["sum_received"];
    if (!sum.HasMember("seconds") || !sum["seconds"].IsNumber() || !sum.HasMember("bytes") || !sum["bytes"].IsNumber())
      return {0, 0, "iperf3 JSON lacks seconds or bytes"};
    Result result{sum["seconds"].GetDouble(), sum["bytes"].GetDouble(), ""};
    if (result.seconds <= 0) return {0, 0, "iperf3 measured no time"};
    return result;
  }

  const NetPath& m_path;
  std::unique_ptr<testsupport::ChildProcess> m_server;
  uint16_t m_port = 0;
};

// Everything one path's rows share; made before the benchmarks run, gone before the
// framework unloads.
struct PathRig {
  PathRig(IUnknown* framework, Impairment impairment)
      : path(impairment), receiver(framework, path), iperf3(path) {
    if (impairment != Impairment::kLossAndDelay || receiver.port() == 0) return;
    testsupport::ImpairmentConfig config;
    config.delayMs = kDelayMs;
    config.lifetimeMs = 3600 * 1000;
    path.Run([&] {
      udpRelay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Udp,
                                                                receiver.port(), config);
      tcpRelay = std::make_unique<testsupport::ImpairmentRelay>(testsupport::ImpairmentRelay::Proto::Tcp,
                                                                receiver.port(), config);
      if (!udpRelay->Start() || !tcpRelay->Start()) udpRelay.reset();
    });
    if (udpRelay) path.DropOnPorts(udpRelay->port(), tcpRelay->port());
  }
  // The port a session of this transport dials: the relay's on the delayed path.
  uint16_t SessionPort(const Transport& t) const {
    if (!udpRelay) return receiver.port();
    return std::string(t.linkPrefix) == "TCP" ? tcpRelay->port() : udpRelay->port();
  }
  NetPath path;
  Receiver receiver;
  Iperf3 iperf3;
  std::unique_ptr<testsupport::ImpairmentRelay> udpRelay;
  std::unique_ptr<testsupport::ImpairmentRelay> tcpRelay;
  // Transports whose session could not connect on this path, with the reason.
  std::map<std::string, std::string> unavailable;
};

Framework* g_framework = nullptr;

void SessionRow(benchmark::State& state, PathRig* rig, Transport transport, uint32_t length) {
  if (!rig->path.unusable().empty()) return state.SkipWithError(rig->path.unusable().c_str());
  if (rig->receiver.port() == 0) return state.SkipWithError("receiver could not listen");
  if (auto it = rig->unavailable.find(transport.name); it != rig->unavailable.end())
    return state.SkipWithError(it->second.c_str());
  Sender sender(g_framework->manager());
  const std::string link =
      std::string(transport.linkPrefix) + ":127.0.0.1:" + std::to_string(rig->receiver.port()) + ";";
  if (!sender.Connect(rig->path, link, transport.sessionType)) {
    const std::string why = std::string("skipped: a ") + transport.name + " session to " + link +
                            " did not connect (transport not available in the session manager?)";
    rig->unavailable[transport.name] = why;
    return state.SkipWithError(why.c_str());
  }
  const std::vector<uint8_t> message(length, 0x5a);
  const uint32_t batch = std::max(kMinBatch, kBatchBytes / length);
  const Receiver::Counts start = rig->receiver.counts();
  // The pipe stays full: while batch i goes out the sender waits only for batch i-1,
  // and an iteration's time runs up to that wait's end. The run's rate is what arrived
  // by the last wait over the time up to it, without a drained pipe at every batch.
  Receiver::Counts arrived = start;
  uint64_t sent = 0;
  auto last = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (uint32_t i = 0; i < batch; ++i) {
      const HRESULT hr = sender.Send(message);
      if (FAILED(hr)) {
        char why[96];
        std::snprintf(why, sizeof why, "SendData of %u bytes answered 0x%08x", length, uint32_t(hr));
        state.SkipWithError(why);
        break;
      }
    }
    if (state.error_occurred()) break;
    sent += batch;
    if (sent > batch && !rig->receiver.WaitFor(start.messages + sent - batch, start.dropped, transport.reliable)) {
      char why[96];
      std::snprintf(why, sizeof why, "delivery stalled: %llu of %llu messages arrived",
                    static_cast<unsigned long long>(rig->receiver.counts().messages - start.messages),
                    static_cast<unsigned long long>(sent - batch));
      state.SkipWithError(why);
      break;
    }
    arrived = rig->receiver.counts();
    const auto now = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(now - last).count());
    last = now;
  }
  state.SetItemsProcessed(int64_t(arrived.messages - start.messages));
  state.SetBytesProcessed(int64_t(arrived.bytes - start.bytes));
  // The owner side here keeps up unless the manager's queue bound says otherwise.
  if (const uint64_t dropped = rig->receiver.counts().dropped - start.dropped; dropped > 0)
    state.counters["dropped"] = double(dropped);
  if (!transport.reliable) {
    // What the receiver lacked once sending stopped and the last stragglers came in.
    rig->receiver.WaitFor(start.messages + sent, start.dropped, false);
    state.counters["lost"] = double(sent - std::min(sent, rig->receiver.counts().messages - start.messages));
  }
}

// One iperf3 run of kIperfSeconds is one iteration; its own clock is the iteration time.
void Iperf3Row(benchmark::State& state, PathRig* rig, bool udp, uint32_t length, bool noDelay) {
  if (!rig->path.unusable().empty()) return state.SkipWithError(rig->path.unusable().c_str());
  double bytes = 0;
  for (auto _ : state) {
    const Iperf3::Result result = rig->iperf3.Run(udp, length, noDelay);
    if (!result.error.empty()) {
      state.SkipWithError(("iperf3: " + result.error).c_str());
      break;
    }
    state.SetIterationTime(result.seconds);
    bytes += result.bytes;
  }
  state.SetItemsProcessed(int64_t(bytes / length));
  state.SetBytesProcessed(int64_t(bytes));
}

// Messages offered at kLatencyKbit for kLatencyOffer, each stamped with its send time;
// one iteration. Reports the median and 99th percentile of their delivery latency.
void LatencyRow(benchmark::State& state, PathRig* rig, Transport transport) {
  if (!rig->path.unusable().empty()) return state.SkipWithError(rig->path.unusable().c_str());
  if (rig->receiver.port() == 0) return state.SkipWithError("receiver could not listen");
  if (!rig->udpRelay) return state.SkipWithError("the impairment relays did not start");
  Sender sender(g_framework->manager());
  const std::string link =
      std::string(transport.linkPrefix) + ":127.0.0.1:" + std::to_string(rig->SessionPort(transport)) + ";";
  if (!sender.Connect(rig->path, link, transport.sessionType))
    return state.SkipWithError((std::string("a ") + transport.name + " session did not connect").c_str());
  const auto interval = std::chrono::nanoseconds(uint64_t(kImpairedSize) * 8 * 1000000 / kLatencyKbit);
  std::vector<uint8_t> message(kImpairedSize, 0x5a);
  std::vector<double> latencies;
  for (auto _ : state) {
    const Receiver::Counts start = rig->receiver.counts();
    rig->receiver.TakeLatencies(true);
    const auto begin = std::chrono::steady_clock::now();
    uint64_t sent = 0;
    for (auto next = begin; next - begin < kLatencyOffer; next += interval) {
      std::this_thread::sleep_until(next);
      const int64_t nowNs = std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::memcpy(message.data(), &nowNs, sizeof nowNs);
      if (FAILED(sender.Send(message))) return state.SkipWithError("SendData failed");
      ++sent;
    }
    const bool whole = rig->receiver.WaitFor(start.messages + sent, start.dropped, true);
    latencies = rig->receiver.TakeLatencies(false);
    if (!whole) return state.SkipWithError("delivery stalled");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  state.counters["median_ms"] = bench::Percentile(&latencies, 500);
  state.counters["p99_ms"] = bench::Percentile(&latencies, 990);
  state.counters["messages"] = double(latencies.size());
}

std::string SessionName(const char* prefix, const char* transport, uint32_t length) {
  return std::string(prefix) + "session_" + transport + "/" + std::to_string(length);
}
std::string Iperf3Name(const char* prefix, const char* proto, uint32_t length) {
  return std::string(prefix) + "iperf3_" + proto + "/" + std::to_string(length);
}

void RegisterRows(PathRig* loopback, PathRig* impaired, PathRig* delayed) {
  for (uint32_t length : kSizes) {
    for (const Transport& t : kTransports) {
      // Plain datagram sessions refuse messages that do not fit one datagram.
      if (std::string_view(t.linkPrefix) == "UDP" && length > WNET_UDP_MAX_DATAGRAM) continue;
      benchmark::RegisterBenchmark(SessionName("", t.name, length).c_str(), SessionRow, loopback, t, length)
          ->UseManualTime()
          ->MinTime(kMinSeconds);
    }
    for (const char* proto : kIperfProtos) {
      const std::string_view name = proto;
      benchmark::RegisterBenchmark(Iperf3Name("", proto, length).c_str(), Iperf3Row, loopback, name == "udp", length,
                                   name == "tcp_nodelay")
          ->Iterations(1)
          ->UseManualTime();
    }
  }
  for (const Transport& t : kImpairedTransports)
    benchmark::RegisterBenchmark(SessionName("loss_", t.name, kImpairedSize).c_str(), SessionRow, impaired, t,
                                 kImpairedSize)
        ->UseManualTime()
        ->MinTime(kMinSeconds);
  benchmark::RegisterBenchmark(Iperf3Name("loss_", "tcp", kImpairedSize).c_str(), Iperf3Row, impaired, false,
                               kImpairedSize, false)
      ->Iterations(1)
      ->UseManualTime();
  for (const Transport& t : kLatencyTransports)
    benchmark::RegisterBenchmark(SessionName("latency_", t.name, kImpairedSize).c_str(), LatencyRow, delayed, t)
        ->Iterations(1)
        ->UseManualTime();
}

double Rate(const bench::RecordingReporter& reporter, const std::string& name, const char* counter) {
  return reporter.Counter(name, counter);
}

void PrintRatio(const bench::RecordingReporter& reporter, const std::string& session, const std::string& peer,
                const char* label) {
  const double sessionBytes = Rate(reporter, session, "bytes_per_second");
  const double peerBytes = Rate(reporter, peer, "bytes_per_second");
  if (sessionBytes <= 0 || peerBytes <= 0) return;
  std::printf("ratio %-38s %6.3f  (%9.0f msg/s %8.1f MB/s vs %9.0f msg/s %8.1f MB/s)\n", label,
              sessionBytes / peerBytes, Rate(reporter, session, "items_per_second"), sessionBytes / 1e6,
              Rate(reporter, peer, "items_per_second"), peerBytes / 1e6);
}

void PrintRatios(const bench::RecordingReporter& reporter) {
  std::printf("\nsession / iperf3 on loopback (delivered bytes per second):\n");
  for (uint32_t length : kSizes) {
    for (const Transport& t : kTransports) {
      for (const char* proto : kIperfProtos) {
        const std::string label = std::string(t.name) + " / iperf3 " + proto + " @ " + std::to_string(length) + " B";
        PrintRatio(reporter, SessionName("", t.name, length), Iperf3Name("", proto, length), label.c_str());
      }
    }
  }
  std::printf("\nat %u %% loss, %u Mbit/s (bound %.1f MB/s):\n", kLossPercent, kLinkMbit,
              kLinkMbit * 1e6 / 8 * (100 - kLossPercent) / 100 / 1e6);
  for (const Transport& t : kImpairedTransports) {
    const std::string label = std::string(t.name) + " / iperf3 tcp @ " + std::to_string(kImpairedSize) + " B";
    PrintRatio(reporter, SessionName("loss_", t.name, kImpairedSize), Iperf3Name("loss_", "tcp", kImpairedSize),
               label.c_str());
  }
  PrintRatio(reporter, SessionName("loss_", "kcp", kImpairedSize), SessionName("loss_", "tcp", kImpairedSize),
             "session kcp / session tcp");

  const auto noteDrops = [&](const char* prefix, const Transport& t, uint32_t length) {
    const std::string name = SessionName(prefix, t.name, length);
    if (const double dropped = reporter.Counter(name, "dropped"); dropped > 0)
      std::printf("note: %s: the receiving manager dropped %.0f events at its queue bound\n", name.c_str(), dropped);
  };
  for (uint32_t length : kSizes)
    for (const Transport& t : kTransports) noteDrops("", t, length);
  for (const Transport& t : kImpairedTransports) noteDrops("loss_", t, kImpairedSize);

  std::printf("\ndelivery latency of %u B messages at %.1f Mbit/s offered, %u %% loss, %u ms delay each way:\n",
              kImpairedSize, kLatencyKbit / 1000.0, kLossPercent, kDelayMs);
  for (const Transport& t : kLatencyTransports) {
    const std::string name = SessionName("latency_", t.name, kImpairedSize);
    if (reporter.Counter(name, "messages") <= 0) continue;
    std::printf("  %-14s median %7.1f ms   p99 %7.1f ms   (%.0f messages)\n", t.name,
                reporter.Counter(name, "median_ms"), reporter.Counter(name, "p99_ms"),
                reporter.Counter(name, "messages"));
  }
  const double kcpP99 = reporter.Counter(SessionName("latency_", "kcp", kImpairedSize), "p99_ms");
  const double tcpP99 = reporter.Counter(SessionName("latency_", "tcp_reliable", kImpairedSize), "p99_ms");
  if (kcpP99 > 0 && tcpP99 > 0)
    std::printf("ratio p99 latency kcp / tcp_reliable            %6.3f  (goal: at most 0.5)\n", kcpP99 / tcpP99);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    Framework framework;
    if (!framework.manager()) {
      std::fprintf(stderr, "the framework or its session manager did not start\n");
      return 1;
    }
    g_framework = &framework;
    {
      PathRig loopback(framework.factory(), Impairment::kNone);
      PathRig impaired(framework.factory(), Impairment::kLossAndRate);
      PathRig delayed(framework.factory(), Impairment::kLossAndDelay);
      RegisterRows(&loopback, &impaired, &delayed);
      bench::RecordingReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      PrintRatios(reporter);
      benchmark::ClearRegisteredBenchmarks();
    }
    g_framework = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
