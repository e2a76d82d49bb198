#pragma once
// A forwarder on 127.0.0.1 that stands between a test's client and a target port and
// impairs what passes, since this kernel has no netem. UDP datagrams are dropped,
// duplicated, delayed (fixed plus jitter) and reordered (a share held back so later
// ones overtake), each decision drawn from a generator seeded per direction, so a run
// with the same seed and the same traffic makes the same decisions. TCP byte chunks are
// only delayed (in order); a test may cut every open connection, or hold back what goes
// to the clients.
//
// Started and stopped by the test; it stops itself after `lifetimeMs` in any case. One
// worker thread does all forwarding; stats() and CutConnections() may be called from
// any thread (m_statsLock guards the counters; the cut and hold requests are atomic
// flags).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

struct ImpairmentConfig {
  double loss = 0;         // UDP: share of datagrams dropped
  double burst = 1;        // UDP: mean run of drops; above 1 the drops come in runs
  double duplicate = 0;    // UDP: share of datagrams sent twice
  double reorder = 0;      // UDP: share of datagrams held back by reorderMs more
  uint32_t reorderMs = 20;
  uint32_t delayMs = 0;    // added to every datagram or chunk
  uint32_t jitterMs = 0;   // plus 0 .. jitterMs, drawn per datagram or chunk
  uint64_t seed = 1;
  uint32_t lifetimeMs = 30000;
  uint16_t listenPort = 0;  // the port clients talk to; 0: any free one
};

// Counts of one direction.
struct ImpairmentStats {
  uint64_t seen = 0;        // datagrams or chunks read
  uint64_t dropped = 0;
  uint64_t duplicated = 0;
  uint64_t reordered = 0;
  uint64_t forwarded = 0;   // datagrams or chunks written, copies included
};

class ImpairmentRelay {
 public:
  enum class Proto { Udp, Tcp };

  ImpairmentRelay(Proto proto, uint16_t targetPort, const ImpairmentConfig& config);
  ~ImpairmentRelay();
  ImpairmentRelay(const ImpairmentRelay&) = delete;
  ImpairmentRelay& operator=(const ImpairmentRelay&) = delete;

  // Binds an ephemeral port and starts forwarding; false when the socket fails.
  bool Start();
  // Stops forwarding, drops what is still held and closes every socket.
  void Stop();
  // The port clients talk to.
  uint16_t port() const { return m_port; }

  ImpairmentStats toTarget() const;
  ImpairmentStats toClient() const;
  // TCP: closes every open connection on both sides.
  void CutConnections() { m_cut.store(true); }
  // TCP: while on, what the target sends is kept back from the clients (in order, and
  // passed on once it is off); what the clients send goes on.
  void HoldToClient(bool hold) { m_holdToClient.store(hold); }

 private:
  struct Worker;

  Proto m_proto;
  uint16_t m_targetPort;
  ImpairmentConfig m_config;
  uint16_t m_port = 0;
  int m_listenFd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_cut{false};
  std::atomic<bool> m_holdToClient{false};
  mutable std::mutex m_statsLock;
  ImpairmentStats m_stats[2];  // 0 toward the target, 1 toward the client
  std::unique_ptr<Worker> m_worker;
  std::thread m_thread;
};

}  // namespace testsupport
