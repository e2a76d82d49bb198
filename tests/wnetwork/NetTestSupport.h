#pragma once
#include "tests/support/ChildProcess.h"
// Helpers of the socket-layer tests: a started layer with a TCP manager, an owner that
// counts its notifications, a log capture, socat peers on loopback and plain client
// sockets. Everything is bounded in time.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/wnetwork/eventtcpmanager.h"
#include "gantrel/wnetwork/globalconfig.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "tests/support/WaitUntil.h"

namespace nettest {

constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network order

inline uint32_t Loopback(uint8_t last) { return 0x7F | (uint32_t(last) << 24); }

// Polls `done` every millisecond until it holds or `ms` real milliseconds passed; the
// default is generous because sanitizer runs on a loaded machine start peers slowly.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 10000) { return testsupport::WaitUntil(done, ms, 1); }

class LogCapture : public WNET_NETWORK::INetLogSink {
 public:
  bool Enabled(int) override { return true; }
  void Write(int level, const char* file, int line, const char* text) override;
  bool Contains(const std::string& text);
  int Count(const std::string& text);
  std::vector<std::string> Lines();

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// A notify target (mode 5) that counts deliveries per event type.
class Owner {
 public:
  Owner();
  const WBASE_NOTIFY* notify() const { return &m_notify; }
  // The next n notifications of this type are refused (the delivery fails); they count
  // as attempts only.
  void RefuseNext(uint32_t type, int n);
  int Attempts(uint32_t type);
  int Count(uint32_t type);
  int Total();
  // Waits until at least n notifications of this type arrived.
  bool WaitFor(uint32_t type, int n = 1, int ms = 3000);
  // Waits until more than `seen` notifications of any type arrived.
  bool WaitForMore(int seen, int ms);
  uint64_t LastSock(uint32_t type);

 private:
  static int OnNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                      const WBASE_NOTIFY* notify);
  WBASE_NOTIFY m_notify;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::map<uint32_t, int> m_counts;
  std::map<uint32_t, int> m_attempts;
  std::map<uint32_t, int> m_refuse;
  std::map<uint32_t, uint64_t> m_lastSock;
};

// A socket's waker that runs `during` once, on the thread that wakes it (a pop that
// makes room wakes the socket's work thread from inside the pop).
class HookWaker : public WNET_NETWORK::ISockWaker {
 public:
  explicit HookWaker(std::function<void()> during) : m_during(std::move(during)) {}
  void Wake() override {
    if (!m_ran.exchange(true)) m_during();
  }
  bool Ran() const { return m_ran.load(); }

 private:
  std::function<void()> m_during;
  std::atomic<bool> m_ran{false};
};

// A close of `id` started from inside a pop (through a HookWaker): whether it finished
// while the pop was still running.
class CloseDuringPop {
 public:
  explicit CloseDuringPop(std::function<uint32_t()> close) : m_close(std::move(close)) {}
  ~CloseDuringPop() {
    if (m_thread.joinable()) m_thread.join();
  }
  // Runs inside the pop: starts the close and gives it 300 ms.
  void Start() {
    m_thread = std::thread([this] {
      m_close();
      m_done = true;
    });
    m_doneDuringPop = WaitUntil([this] { return m_done.load(); }, 300);
  }
  void Join() { m_thread.join(); }
  bool DoneDuringPop() const { return m_doneDuringPop; }

 private:
  std::function<uint32_t()> m_close;
  std::thread m_thread;
  std::atomic<bool> m_done{false};
  bool m_doneDuringPop = false;
};

// A copy of a popped event.
struct Event {
  uint32_t type = 0;
  uint32_t sock = 0;
  std::string data;
  uint64_t user = 0;
  uint32_t remoteIP = 0;
  uint16_t remotePort = 0;
};

// Pops every event queued on the socket (through `pop`), freeing each.
std::vector<Event> Drain(const std::function<WNET_EVENT*()>& pop);

// The layer started with a TCP manager of `maxSocks`; stopped, released and the clock
// hook undone at the end.
class NetLayer {
 public:
  explicit NetLayer(uint32_t maxSocks = 100);
  ~NetLayer();
  NetLayer(const NetLayer&) = delete;
  NetLayer& operator=(const NetLayer&) = delete;

  WNET_NETWORK::CEventTcpManager& tcp() { return m_tcp; }
  LogCapture& log() { return m_log; }
  std::vector<Event> DrainSock(uint32_t id);
  // Pops events of the socket until `bytes` data bytes arrived (or the time ran out);
  // data of the RECV events is appended to *data, the other events to *others.
  bool CollectData(uint32_t id, size_t bytes, std::string* data, std::vector<Event>* others = nullptr,
                   int ms = 5000);

 private:
  LogCapture m_log;
  WNET_NETWORK::CEventTcpManager m_tcp;
};

// A free TCP port on 127.0.0.1 right now.
uint16_t FreePort();

// Raises the soft descriptor limit for the test's life (and the hard one where allowed,
// as root); restored at the end.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(uint64_t need);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool ok() const { return m_ok; }
  uint64_t hard() const { return m_oldHard; }

 private:
  uint64_t m_oldSoft = 0;
  uint64_t m_oldHard = 0;
  bool m_ok = false;
  bool m_changed = false;
};

// A program started with the given arguments and ended with the test. With pipes the
// test writes its standard input and reads its standard output; without, both go to
// /dev/null.
class Child : public testsupport::ChildProcess {
 public:
  Child(const std::string& program, const std::vector<std::string>& args, bool withPipes = false);
  bool ok() const { return Started(); }
  // Waits up to `ms` for the program to end by itself.
  bool WaitExit(int ms) { return Wait(ms) >= 0; }
};

class Socat : public Child {
 public:
  explicit Socat(const std::vector<std::string>& args) : Child("socat", args) {}
};

// An echo server on 127.0.0.1 in a thread of the test (epoll): any number of
// connections, each echoed back in order. For loads where socat's process per
// connection would be too heavy.
class EchoServer {
 public:
  EchoServer();
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  bool ok() const { return m_listen >= 0 && m_epoll >= 0; }
  uint16_t port() const { return m_port; }
  // Connections open now, and accepted so far.
  size_t OpenCount() const { return m_open.load(); }
  size_t AcceptedCount() const { return m_accepted.load(); }

 private:
  void Run();
  void Serve(int fd);

  int m_listen = -1;
  int m_epoll = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_open{0};
  std::atomic<size_t> m_accepted{0};
  std::map<int, std::string> m_pending;  // unsent echo per connection; the server thread only
  std::thread m_thread;
};

// An echo server on 127.0.0.1: socat hands each connection to its own cat, whose input
// and output are the socket itself. (socat's PIPE echo blocks for good in a write to its
// own pipe once the client reads more slowly than it sends.)
class EchoPeer {
 public:
  EchoPeer();
  uint16_t port() const { return m_port; }
  bool ok() const { return m_ok; }

 private:
  uint16_t m_port = 0;
  std::unique_ptr<testsupport::ChildProcess> m_socat;  // on a port of its own, retried when taken
  bool m_ok = false;
};

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitListening(uint16_t port, int ms = 3000);

// Plain blocking client socket connected to ip:port (-1 on failure).
int ConnectClient(uint32_t ip, uint16_t port);
// Reads until n bytes or EOF/error/time-out; returns what was read.
std::string ReadSome(int fd, size_t n, int ms = 3000);
void WriteAll(int fd, const std::string& data);

// A pattern of n bytes whose content depends on the seed.
std::string Pattern(size_t n, uint32_t seed);

}  // namespace nettest
