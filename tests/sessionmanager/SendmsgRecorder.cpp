#include "tests/sessionmanager/SendmsgRecorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

extern "C" ssize_t __real_sendmsg(int fd, const struct msghdr* message, int flags);

namespace {

struct Record {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<sessiontest::SendCall> calls;
  size_t written = 0;
};

std::atomic<uint16_t> g_port{0};  // network order; 0: nothing is noted
Record g_record;

bool Watched(int fd, uint16_t port) {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) return false;
  return peer.sin_port == port && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
}

void Note(const msghdr* message, ssize_t taken) {
  sessiontest::SendCall call;
  call.taken = taken;
  call.pieces = message->msg_iovlen;
  size_t left = taken > 0 ? size_t(taken) : 0;
  for (size_t i = 0; i < message->msg_iovlen; ++i) {
    const iovec& piece = message->msg_iov[i];
    call.offered += piece.iov_len;
    const size_t used = piece.iov_len < left ? piece.iov_len : left;
    const auto* data = static_cast<const uint8_t*>(piece.iov_base);
    call.bytes.insert(call.bytes.end(), data, data + used);
    left -= used;
  }
  std::lock_guard<std::mutex> hold(g_record.mutex);
  g_record.written += call.bytes.size();
  g_record.calls.push_back(std::move(call));
  g_record.changed.notify_all();
}

}  // namespace

// Noted after the call returns and before its caller goes on: the socket layer writes
// a socket under its send lock, so the calls are noted in the order of the stream.
extern "C" ssize_t __wrap_sendmsg(int fd, const struct msghdr* message, int flags) {
  const ssize_t taken = __real_sendmsg(fd, message, flags);
  const uint16_t port = g_port.load();
  if (port == 0) return taken;
  const int saved = errno;
  if (message && Watched(fd, port)) Note(message, taken);
  errno = saved;
  return taken;
}

namespace sessiontest {

SendmsgRecorder::SendmsgRecorder(uint16_t peerPort) {
  {
    std::lock_guard<std::mutex> hold(g_record.mutex);
    g_record.calls.clear();
    g_record.written = 0;
  }
  g_port.store(htons(peerPort));
}

SendmsgRecorder::~SendmsgRecorder() { g_port.store(0); }

std::vector<SendCall> SendmsgRecorder::Calls() const {
  std::lock_guard<std::mutex> hold(g_record.mutex);
  return g_record.calls;
}

size_t SendmsgRecorder::Count() const {
  std::lock_guard<std::mutex> hold(g_record.mutex);
  return g_record.calls.size();
}

bool SendmsgRecorder::AnyShort() const {
  std::lock_guard<std::mutex> hold(g_record.mutex);
  for (const SendCall& call : g_record.calls)
    if (call.taken < 0 || size_t(call.taken) < call.offered) return true;
  return false;
}

bool SendmsgRecorder::WaitForWritten(size_t bytes, uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> hold(g_record.mutex);
  return g_record.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                   [&] { return g_record.written >= bytes; });
}

}  // namespace sessiontest
