#include <arpa/inet.h>
#include <fcntl.h>
#include <librtmp/log.h>
#include <librtmp/rtmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windows/assistant/RtmpSession.h"

namespace streammanager {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 50;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(left);
}

// A name look-up on a thread of its own: getaddrinfo cannot be interrupted, and a silent
// name server must not hold the pusher past its connect time-out or its stop.
class Lookup {
 public:
  static std::shared_ptr<Lookup> Start(const std::string& host, uint16_t port) {
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
      addrinfo hints{};
      hints.ai_family = AF_INET;  // librtmp's packets and our socket are IPv4
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      sockaddr_in address{};
      bool ok = false;
      if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
        std::memcpy(&address, found->ai_addr, sizeof address);
        address.sin_port = htons(port);
        ok = true;
      }
      if (found != nullptr) freeaddrinfo(found);
      std::lock_guard<std::mutex> guard(lookup->m_lock);
      lookup->m_address = address;
      lookup->m_ok = ok;
      lookup->m_done = true;
      lookup->m_doneSignal.notify_all();
    }).detach();
    return lookup;
  }
  // Waits up to ms; true with the address once found.
  bool Wait(int ms, sockaddr_in* address) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_doneSignal.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_done; });
    if (!m_done || !m_ok) return false;
    *address = m_address;
    return true;
  }
  bool Done() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_done;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_doneSignal;
  bool m_done = false;
  bool m_ok = false;
  sockaddr_in m_address{};
};

class LibRtmpSession final : public IRtmpSession {
 public:
  explicit LibRtmpSession(RtmpTimeouts timeouts) : m_timeouts(timeouts) {
    m_rtmp = RTMP_Alloc();
    if (m_rtmp) RTMP_Init(m_rtmp);
  }
  ~LibRtmpSession() override {
    if (m_rtmp != nullptr) {
      RTMP_Close(m_rtmp);
      RTMP_Free(m_rtmp);
    }
    DropAbortHandle();
  }
  bool Made() const { return m_rtmp != nullptr; }

  bool SetupURL(const char* url) override {
    // librtmp keeps pointers into the text it parsed: the copy lives as long as the session.
    m_url.assign(url, url + std::strlen(url) + 1);
    if (RTMP_SetupURL(m_rtmp, m_url.data()) == 0) return false;
    // librtmp's reads wait this long on a silent server (30 s by default).
    m_rtmp->Link.timeout = int((m_timeouts.writeMs + 999) / 1000);
    return true;
  }

  bool Connect() override {
    RTMP_EnableWrite(m_rtmp);
    if (m_rtmp->Link.hostname.av_len <= 0 || m_rtmp->Link.socksport != 0) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeouts.connectMs);
    sockaddr_in address{};
    if (!Resolve(deadline, &address)) return false;
    const int fd = ConnectSocket(address, deadline);
    if (fd < 0) return false;
    // What librtmp's own connect sets up before its handshake.
    m_rtmp->m_sb.sb_socket = fd;
    m_rtmp->m_sb.sb_timedout = 0;
    m_rtmp->m_pausing = 0;
    m_rtmp->m_fDuration = 0.0;
    timeval limit{};
    limit.tv_sec = time_t(m_timeouts.writeMs / 1000);
    limit.tv_usec = suseconds_t((m_timeouts.writeMs % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_rtmp->m_bSendCounter = 1;
    return RTMP_Connect1(m_rtmp, nullptr) != 0;
  }
  bool ConnectStream() override { return !m_aborted.load() && RTMP_ConnectStream(m_rtmp, 0) != 0; }

  bool SendPacket(uint8_t messageType, uint32_t chunkStream, uint32_t timestamp, const uint8_t* body,
                  uint32_t size) override {
    if (m_aborted.load() || !RTMP_IsConnected(m_rtmp)) return false;
    if (m_packetBuffer.size() < size + RTMP_MAX_HEADER_SIZE) m_packetBuffer.resize(size + RTMP_MAX_HEADER_SIZE);
    RTMPPacket packet{};
    packet.m_body = reinterpret_cast<char*>(m_packetBuffer.data()) + RTMP_MAX_HEADER_SIZE;
    if (size > 0) std::memcpy(packet.m_body, body, size);
    packet.m_nBodySize = size;
    packet.m_packetType = messageType;
    packet.m_nChannel = int(chunkStream);
    packet.m_nTimeStamp = timestamp;
    packet.m_hasAbsTimestamp = 0;
    packet.m_headerType = RTMP_PACKET_SIZE_LARGE;
    packet.m_nInfoField2 = m_rtmp->m_stream_id;
    return RTMP_SendPacket(m_rtmp, &packet, 1) != 0;
  }
  void Close() override {
    RTMP_Close(m_rtmp);
    DropAbortHandle();
  }

  void Abort() override {
    std::lock_guard<std::mutex> guard(m_abortLock);
    m_aborted.store(true);
    // Wakes a connect in progress and a blocked send or read, on the same socket.
    if (m_abortHandle >= 0) shutdown(m_abortHandle, SHUT_RDWR);
  }

 private:
  bool Resolve(Clock::time_point deadline, sockaddr_in* address) {
    const std::string host(m_rtmp->Link.hostname.av_val, size_t(m_rtmp->Link.hostname.av_len));
    address->sin_family = AF_INET;
    address->sin_port = htons(m_rtmp->Link.port);
    if (inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1) return true;
    const std::shared_ptr<Lookup> lookup = Lookup::Start(host, m_rtmp->Link.port);
    while (!m_aborted.load()) {
      const int left = RemainingMs(deadline);
      if (lookup->Wait(left < kSliceMs ? left : kSliceMs, address)) return true;
      if (left == 0 || lookup->Done()) return false;
    }
    return false;
  }

  // A non-blocking connect bounded by the deadline; the descriptor, blocking again, or -1.
  int ConnectSocket(const sockaddr_in& address, Clock::time_point deadline) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return -1;
    {
      std::lock_guard<std::mutex> guard(m_abortLock);
      if (m_aborted.load()) {
        close(fd);
        return -1;
      }
      // A second descriptor of the socket: Abort can shut it down without racing the
      // close of the first, which librtmp makes.
      m_abortHandle = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      while (!m_aborted.load()) {
        const int left = RemainingMs(deadline);
        if (left == 0) break;
        const int ready = poll(&p, 1, left < kSliceMs ? left : kSliceMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        break;
      }
    }
    if (!connected || m_aborted.load()) {
      close(fd);
      DropAbortHandle();
      return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }

  void DropAbortHandle() {
    std::lock_guard<std::mutex> guard(m_abortLock);
    if (m_abortHandle >= 0) close(m_abortHandle);
    m_abortHandle = -1;
  }

  RtmpTimeouts m_timeouts;
  RTMP* m_rtmp = nullptr;
  std::vector<char> m_url;
  std::vector<uint8_t> m_packetBuffer;
  std::mutex m_abortLock;
  int m_abortHandle = -1;  // guarded by m_abortLock
  std::atomic<bool> m_aborted{false};
};

void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // librtmp's own lines would print stream names; and a peer that goes away must
    // not end the process with SIGPIPE on the next write.
    RTMP_LogSetLevel(RTMP_LOGCRIT);
    signal(SIGPIPE, SIG_IGN);
  });
}

}  // namespace

std::unique_ptr<IRtmpSession> MakeLibRtmpSession(RtmpTimeouts timeouts) {
  QuietLibrary();
  auto session = std::make_unique<LibRtmpSession>(timeouts);
  if (!session->Made()) return nullptr;
  return session;
}

}  // namespace streammanager
