#include "tests/support/ImpairmentRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <queue>
#include <random>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

int OpenSocket(int type) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Writes must never hold the worker for long when a peer stops reading.
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  return fd;
}

int ConnectTo(int type, uint16_t port) {
  const int fd = OpenSocket(type);
  if (fd < 0) return -1;
  const sockaddr_in to = Loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

struct ImpairmentRelay::Worker {
  enum Direction { kToTarget = 0, kToClient = 1 };
  struct UdpClient {
    sockaddr_in addr;
    int upFd;
  };
  struct TcpPair {
    int clientFd;
    int upFd;
    int64_t lastDueUs[2] = {0, 0};
    bool closing = false;
  };
  struct Held {
    int64_t dueUs;
    uint64_t order;
    Direction dir;
    uint64_t peer;  // UDP client index or TCP pair id
    bool closePair;
    std::vector<uint8_t> bytes;
    bool operator>(const Held& other) const {
      return dueUs != other.dueUs ? dueUs > other.dueUs : order > other.order;
    }
  };

  explicit Worker(ImpairmentRelay& relay)
      : r(relay), rng{std::mt19937_64(relay.m_config.seed), std::mt19937_64(relay.m_config.seed + 0x9e3779b9u)} {}
  ~Worker() {
    for (const UdpClient& c : clients) close(c.upFd);
    for (auto& [id, pair] : pairs) {
      close(pair.clientFd);
      close(pair.upFd);
    }
  }

  void Run();
  void Count(Direction dir, uint64_t ImpairmentStats::*field, uint64_t n = 1) {
    std::lock_guard<std::mutex> hold(r.m_statsLock);
    r.m_stats[dir].*field += n;
  }
  void Schedule(Direction dir, uint64_t peer, std::vector<uint8_t> bytes);
  bool Lost(Direction dir, double draw);
  void ScheduleClose(uint64_t pairId);
  void Deliver(const Held& held);
  void ReadUdpFromClient();
  void ReadUdpFromTarget(size_t index);
  void AcceptTcp();
  void ReadTcp(uint64_t pairId, Direction dir);
  void ClosePair(uint64_t pairId);

  ImpairmentRelay& r;
  std::mt19937_64 rng[2];
  bool inBurst[2] = {false, false};
  std::vector<UdpClient> clients;
  std::map<uint64_t, TcpPair> pairs;
  uint64_t nextPairId = 1;
  uint64_t order = 0;
  std::priority_queue<Held, std::vector<Held>, std::greater<Held>> held;
  std::deque<Held> parked;  // due for the clients while they are held back, in order
};

// Independent drops, or with a burst above 1 a two-state chain that stays `loss` of the
// time in the dropping state, in runs of `burst` datagrams on average.
bool ImpairmentRelay::Worker::Lost(Direction dir, double draw) {
  const ImpairmentConfig& c = r.m_config;
  if (c.burst <= 1) return draw < c.loss;
  const double leave = 1.0 / c.burst;
  const double enter = c.loss >= 1 ? 1 : c.loss * leave / (1 - c.loss);
  inBurst[dir] = inBurst[dir] ? draw >= leave : draw < enter;
  return inBurst[dir];
}

void ImpairmentRelay::Worker::Schedule(Direction dir, uint64_t peer, std::vector<uint8_t> bytes) {
  const ImpairmentConfig& c = r.m_config;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Every decision is drawn for every datagram, so the sequence depends only on the seed.
  const double lossDraw = unit(rng[dir]);
  const double dupDraw = unit(rng[dir]);
  const double reorderDraw = unit(rng[dir]);
  const uint32_t jitter = c.jitterMs ? uint32_t(rng[dir]() % (c.jitterMs + 1)) : 0;
  Count(dir, &ImpairmentStats::seen);

  int64_t dueUs = NowUs() + int64_t(c.delayMs + jitter) * 1000;
  int copies = 1;
  if (r.m_proto == Proto::Udp) {
    if (Lost(dir, lossDraw)) {
      Count(dir, &ImpairmentStats::dropped);
      return;
    }
    if (dupDraw < c.duplicate) {
      copies = 2;
      Count(dir, &ImpairmentStats::duplicated);
    }
    if (reorderDraw < c.reorder) {
      dueUs += int64_t(c.reorderMs) * 1000;
      Count(dir, &ImpairmentStats::reordered);
    }
  } else {
    // A byte stream keeps its order whatever the jitter.
    auto it = pairs.find(peer);
    if (it == pairs.end()) return;
    dueUs = std::max(dueUs, it->second.lastDueUs[dir]);
    it->second.lastDueUs[dir] = dueUs;
  }
  for (int i = 0; i < copies; ++i) held.push(Held{dueUs, order++, dir, peer, false, bytes});
}

void ImpairmentRelay::Worker::ScheduleClose(uint64_t pairId) {
  auto it = pairs.find(pairId);
  if (it == pairs.end()) return;
  if (it->second.closing) return;
  it->second.closing = true;
  const int64_t dueUs = std::max({NowUs(), it->second.lastDueUs[0], it->second.lastDueUs[1]});
  held.push(Held{dueUs, order++, kToTarget, pairId, true, {}});
}

void ImpairmentRelay::Worker::Deliver(const Held& h) {
  if (r.m_proto == Proto::Udp) {
    if (h.peer >= clients.size()) return;
    const UdpClient& c = clients[h.peer];
    ssize_t n;
    if (h.dir == kToTarget)
      n = send(c.upFd, h.bytes.data(), h.bytes.size(), 0);
    else
      n = sendto(r.m_listenFd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&c.addr),
                 sizeof(c.addr));
    if (n >= 0) Count(h.dir, &ImpairmentStats::forwarded);
    return;
  }
  if (h.closePair) {
    ClosePair(h.peer);
    return;
  }
  auto it = pairs.find(h.peer);
  if (it == pairs.end()) return;
  const int fd = h.dir == kToTarget ? it->second.upFd : it->second.clientFd;
  size_t done = 0;
  while (done < h.bytes.size()) {
    const ssize_t n = send(fd, h.bytes.data() + done, h.bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      ClosePair(h.peer);
      return;
    }
    done += size_t(n);
  }
  Count(h.dir, &ImpairmentStats::forwarded);
}

void ImpairmentRelay::Worker::ReadUdpFromClient() {
  std::vector<uint8_t> buf(65536);
  sockaddr_in from{};
  socklen_t fromLen = sizeof(from);
  const ssize_t n = recvfrom(r.m_listenFd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                             &fromLen);
  if (n < 0) return;
  buf.resize(size_t(n));
  size_t index = 0;
  while (index < clients.size() &&
         !(clients[index].addr.sin_addr.s_addr == from.sin_addr.s_addr && clients[index].addr.sin_port == from.sin_port))
    ++index;
  if (index == clients.size()) {
    const int upFd = ConnectTo(SOCK_DGRAM, r.m_targetPort);
    if (upFd < 0) return;
    clients.push_back(UdpClient{from, upFd});
  }
  Schedule(kToTarget, index, std::move(buf));
}

void ImpairmentRelay::Worker::ReadUdpFromTarget(size_t index) {
  std::vector<uint8_t> buf(65536);
  const ssize_t n = recv(clients[index].upFd, buf.data(), buf.size(), MSG_DONTWAIT);
  if (n < 0) return;
  buf.resize(size_t(n));
  Schedule(kToClient, index, std::move(buf));
}

void ImpairmentRelay::Worker::AcceptTcp() {
  const int clientFd = accept4(r.m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (clientFd < 0) return;
  const int upFd = ConnectTo(SOCK_STREAM, r.m_targetPort);
  if (upFd < 0) {
    close(clientFd);
    return;
  }
  timeval limit{1, 0};
  setsockopt(clientFd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  pairs.emplace(nextPairId++, TcpPair{clientFd, upFd});
}

void ImpairmentRelay::Worker::ReadTcp(uint64_t pairId, Direction dir) {
  auto it = pairs.find(pairId);
  if (it == pairs.end()) return;
  const int fd = dir == kToTarget ? it->second.clientFd : it->second.upFd;
  std::vector<uint8_t> buf(16384);
  const ssize_t n = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
  if (n <= 0) {
    // The end of either side ends the pair once what it sent has been passed on.
    ScheduleClose(pairId);
    return;
  }
  buf.resize(size_t(n));
  Schedule(dir, pairId, std::move(buf));
}

void ImpairmentRelay::Worker::ClosePair(uint64_t pairId) {
  auto it = pairs.find(pairId);
  if (it == pairs.end()) return;
  close(it->second.clientFd);
  close(it->second.upFd);
  pairs.erase(it);
}

void ImpairmentRelay::Worker::Run() {
  const int64_t endUs = NowUs() + int64_t(r.m_config.lifetimeMs) * 1000;
  std::vector<pollfd> fds;
  std::vector<std::pair<uint64_t, Direction>> owners;  // for each fd after the listener
  while (!r.m_stop.load() && NowUs() < endUs) {
    if (r.m_cut.exchange(false)) {
      while (!pairs.empty()) ClosePair(pairs.begin()->first);
    }
    const bool holding = r.m_holdToClient.load();
    while (!holding && !parked.empty()) {
      Deliver(parked.front());
      parked.pop_front();
    }
    while (!held.empty() && held.top().dueUs <= NowUs()) {
      Held h = held.top();
      held.pop();
      if (holding && h.dir == kToClient && !h.closePair) {
        parked.push_back(std::move(h));
        continue;
      }
      Deliver(h);
    }

    fds.assign(1, pollfd{r.m_listenFd, POLLIN, 0});
    owners.clear();
    if (r.m_proto == Proto::Udp) {
      for (size_t i = 0; i < clients.size(); ++i) {
        fds.push_back(pollfd{clients[i].upFd, POLLIN, 0});
        owners.emplace_back(i, kToClient);
      }
    } else {
      for (const auto& [id, pair] : pairs) {
        if (pair.closing) continue;
        fds.push_back(pollfd{pair.clientFd, POLLIN, 0});
        owners.emplace_back(id, kToTarget);
        fds.push_back(pollfd{pair.upFd, POLLIN, 0});
        owners.emplace_back(id, kToClient);
      }
    }
    int waitMs = 5;
    if (!held.empty()) waitMs = int(std::clamp<int64_t>((held.top().dueUs - NowUs() + 999) / 1000, 0, 5));
    if (poll(fds.data(), fds.size(), waitMs) <= 0) continue;

    if (fds[0].revents & POLLIN) {
      if (r.m_proto == Proto::Udp)
        ReadUdpFromClient();
      else
        AcceptTcp();
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const auto [peer, dir] = owners[i - 1];
      if (r.m_proto == Proto::Udp)
        ReadUdpFromTarget(size_t(peer));
      else
        ReadTcp(peer, dir);
    }
  }
}

ImpairmentRelay::ImpairmentRelay(Proto proto, uint16_t targetPort, const ImpairmentConfig& config)
    : m_proto(proto), m_targetPort(targetPort), m_config(config) {}

ImpairmentRelay::~ImpairmentRelay() { Stop(); }

bool ImpairmentRelay::Start() {
  if (m_listenFd >= 0) return false;
  const int type = m_proto == Proto::Udp ? SOCK_DGRAM : SOCK_STREAM;
  m_listenFd = OpenSocket(type);
  if (m_listenFd < 0) return false;
  sockaddr_in addr = Loopback(m_config.listenPort);
  socklen_t len = sizeof(addr);
  if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      (m_proto == Proto::Tcp && listen(m_listenFd, 16) != 0) ||
      getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(m_listenFd);
    m_listenFd = -1;
    return false;
  }
  m_port = ntohs(addr.sin_port);
  m_stop.store(false);
  m_worker = std::make_unique<Worker>(*this);
  m_thread = std::thread([this] { m_worker->Run(); });
  return true;
}

void ImpairmentRelay::Stop() {
  m_stop.store(true);
  if (m_thread.joinable()) m_thread.join();
  m_worker.reset();
  if (m_listenFd >= 0) close(m_listenFd);
  m_listenFd = -1;
}

ImpairmentStats ImpairmentRelay::toTarget() const {
  std::lock_guard<std::mutex> hold(m_statsLock);
  return m_stats[Worker::kToTarget];
}

ImpairmentStats ImpairmentRelay::toClient() const {
  std::lock_guard<std::mutex> hold(m_statsLock);
  return m_stats[Worker::kToClient];
}

}  // namespace testsupport
