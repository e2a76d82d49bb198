#include "tests/wnetwork/NetTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "tests/support/FreePort.h"

namespace nettest {

void LogCapture::Write(int, const char*, int, const char* text) {
  // NETTEST_LOG=1 shows the lines as they come, stamped in milliseconds.
  static const bool echo = getenv("NETTEST_LOG") != nullptr;
  if (echo) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    fprintf(stderr, "%lld %s", static_cast<long long>(ms.count()), text);
  }
  std::lock_guard<std::mutex> guard(m_mutex);
  m_lines.emplace_back(text);
}

bool LogCapture::Contains(const std::string& text) { return Count(text) > 0; }

int LogCapture::Count(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_mutex);
  int n = 0;
  for (const auto& line : m_lines) n += line.find(text) != std::string::npos;
  return n;
}

std::vector<std::string> LogCapture::Lines() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_lines;
}

Owner::Owner() {
  m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  m_notify.pCallback = &Owner::OnNotify;
  m_notify.nMessage = 77;
  m_notify.nUserData = reinterpret_cast<uint64_t>(this);
}

int Owner::OnNotify(uint32_t, uint64_t param1, uint64_t param2, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<Owner*>(user);
  const uint32_t type = uint32_t(param1);
  bool delivered = true;
  {
    std::lock_guard<std::mutex> guard(self->m_mutex);
    ++self->m_attempts[type];
    int& refuse = self->m_refuse[type];
    if (refuse > 0) {
      --refuse;
      delivered = false;
    } else {
      ++self->m_counts[type];
      self->m_lastSock[type] = param2;
    }
  }
  self->m_cond.notify_all();
  return delivered ? 1 : 0;
}

void Owner::RefuseNext(uint32_t type, int n) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_refuse[type] = n;
}

int Owner::Attempts(uint32_t type) {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_attempts[type];
}

int Owner::Count(uint32_t type) {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_counts[type];
}

int Owner::Total() {
  std::lock_guard<std::mutex> guard(m_mutex);
  int n = 0;
  for (const auto& [type, count] : m_counts) n += count;
  return n;
}

uint64_t Owner::LastSock(uint32_t type) {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_lastSock[type];
}

bool Owner::WaitForMore(int seen, int ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    int n = 0;
    for (const auto& [type, count] : m_counts) n += count;
    return n > seen;
  });
}

bool Owner::WaitFor(uint32_t type, int n, int ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_counts[type] >= n; });
}

std::vector<Event> Drain(const std::function<WNET_EVENT*()>& pop) {
  std::vector<Event> events;
  while (WNET_EVENT* e = pop()) {
    Event copy;
    copy.type = e->nEventType;
    copy.sock = e->dwSockID;
    if (e->pData) copy.data.assign(reinterpret_cast<const char*>(e->pData), e->dwDataLen);
    copy.user = e->dwUserData;
    copy.remoteIP = e->dwRemoteIP;
    copy.remotePort = e->wRemotePort;
    events.push_back(copy);
    WNET_FreeTcpMsg(e->dwSockID, e);
  }
  return events;
}

NetLayer::NetLayer(uint32_t maxSocks) {
  WNET_NETWORK::SetNetLogSink(&m_log);
  WNET_NETWORK::CGlobalConfig::Initialized();
  m_tcp.Start(WNET_NETWORK::CGlobalConfig::GetMemoryAllocator(), maxSocks);
}

NetLayer::~NetLayer() {
  m_tcp.Stop();
  WNET_NETWORK::CGlobalConfig::Release();
  WNET_NETWORK::SetNetLogSink(nullptr);
  platform::ResetClockForTest();
}

std::vector<Event> NetLayer::DrainSock(uint32_t id) {
  return Drain([&] { return m_tcp.PopupMsg(id, 0); });
}

bool NetLayer::CollectData(uint32_t id, size_t bytes, std::string* data, std::vector<Event>* others, int ms) {
  return WaitUntil(
      [&] {
        for (auto& e : DrainSock(id)) {
          if (e.type == WNET_EVENT_TCP_RECV)
            data->append(e.data);
          else if (others)
            others->push_back(e);
        }
        return data->size() >= bytes;
      },
      ms);
}

uint16_t FreePort() { return testsupport::FreePort(); }

DescriptorLimit::DescriptorLimit(uint64_t need) {
  rlimit old{};
  if (getrlimit(RLIMIT_NOFILE, &old) != 0) return;
  m_oldSoft = old.rlim_cur;
  m_oldHard = old.rlim_max;
  if (old.rlim_cur >= need) {
    m_ok = true;
    return;
  }
  rlimit raised = old;
  raised.rlim_cur = need;
  if (raised.rlim_max < need) raised.rlim_max = need;  // only root may
  m_changed = m_ok = setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

DescriptorLimit::~DescriptorLimit() {
  if (!m_changed) return;
  const rlimit old{m_oldSoft, m_oldHard};
  setrlimit(RLIMIT_NOFILE, &old);
}

namespace {
std::vector<std::string> WithProgram(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return args;
}
}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args, bool withPipes)
    : ChildProcess(WithProgram(program, args), testsupport::ChildOptions{"", withPipes}) {}

EchoServer::EchoServer() {
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = kLoopback;
  socklen_t len = sizeof addr;
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 4096) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(m_listen);
    m_listen = -1;
    return;
  }
  m_port = ntohs(addr.sin_port);
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = m_listen;
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
  m_thread = std::thread([this] { Run(); });
}

EchoServer::~EchoServer() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  for (const auto& [fd, pending] : m_pending) close(fd);
  if (m_epoll >= 0) close(m_epoll);
  if (m_listen >= 0) close(m_listen);
}

void EchoServer::Run() {
  epoll_event events[256];
  while (!m_stop) {
    const int n = epoll_wait(m_epoll, events, 256, 20);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd != m_listen) {
        Serve(fd);
        continue;
      }
      for (;;) {
        const int conn = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (conn < 0) break;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.fd = conn;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, conn, &ev);
        m_pending[conn];
        ++m_accepted;
        ++m_open;
      }
    }
  }
}

// Edge-triggered: reads until the system has nothing more, writes until it takes no more.
void EchoServer::Serve(int fd) {
  std::string& pending = m_pending[fd];
  char buf[65536];
  bool closed = false;
  for (;;) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r > 0) {
      pending.append(buf, size_t(r));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    closed = r == 0 || errno != EAGAIN;
    break;
  }
  while (!pending.empty()) {
    const ssize_t w = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (w <= 0) {
      if (w < 0 && errno != EAGAIN && errno != EINTR) closed = true;
      break;
    }
    pending.erase(0, size_t(w));
  }
  if (!closed) return;
  epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
  close(fd);
  m_pending.erase(fd);
  --m_open;
}

EchoPeer::EchoPeer()
    : m_socat(testsupport::StartListeningChild(
          [](uint16_t port) -> std::vector<std::string> {
            return {"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork,backlog=256",
                    "EXEC:cat,nofork"};
          },
          "/dev/null", &m_port, 15000)) {
  m_ok = m_socat != nullptr;
}

bool WaitListening(uint16_t port, int ms) {
  return WaitUntil(
      [&] {
        const int fd = ConnectClient(kLoopback, port);
        if (fd < 0) return false;
        close(fd);
        return true;
      },
      ms);
}

int ConnectClient(uint32_t ip, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = ip;
  addr.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string ReadSome(int fd, size_t n, int ms) {
  std::string out;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  while (out.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (r <= 0) break;
    out.append(buf, size_t(r));
  }
  return out;
}

void WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (w <= 0) return;
    done += size_t(w);
  }
}

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

}  // namespace nettest
