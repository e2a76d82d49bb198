/*
 * Moves bytes between a stream socket and the main run loop. ReadNext raises a flag that lets the
 * read thread fetch one chunk, which it posts to the data handler, while Write sends on the
 * caller's thread. The mutex guards just the two flags, and the destructor stops the thread before
 * the descriptor is closed.
 */
#include "Sonvix/WVncMP/vncviewer/ConnectionSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/NSRunLoop.h"

namespace vncviewer {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// getpeername fails on an unconnected or listening socket, which the type check alone would let
// through.
bool IsConnectedStreamSocket(int fd) {
  if (fd < 0) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

}  // namespace

std::unique_ptr<ConnectionSocket> ConnectionSocket::Adopt(int fd, DataHandler onData, int writeWaitMs) {
  if (!IsConnectedStreamSocket(fd)) return nullptr;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return nullptr;
  return std::unique_ptr<ConnectionSocket>(new ConnectionSocket(fd, std::move(onData), writeWaitMs));
}

ConnectionSocket::ConnectionSocket(int fd, DataHandler onData, int writeWaitMs)
    : m_fd(fd), m_writeWaitMs(writeWaitMs), m_onData(std::make_shared<DataHandler>(std::move(onData))) {
  m_reader = std::thread([this] { ReadLoop(); });
}

// The flag is set before the wake-ups, so the reader sees it whether it waits on m_wake or in
// poll. Closing waits for the join, because the reader still uses the descriptor number until
// then.
ConnectionSocket::~ConnectionSocket() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  // Wakes a read that waits on the peer.
  shutdown(m_fd, SHUT_RDWR);
  m_reader.join();
  close(m_fd);
  m_onData.reset();
}

void ConnectionSocket::ReadNext() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_readWanted = true;
  }
  m_wake.notify_all();
}

void ConnectionSocket::ReadLoop() {
  const std::weak_ptr<DataHandler> handler = m_onData;
  std::vector<uint8_t> buffer(kChunkBytes);
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(m_mutex);
      // The flag outlasts the notification, so a request made during a read is kept; several such
      // requests merge into one read.
      m_wake.wait(hold, [this] { return m_readWanted || m_stopping; });
      if (m_stopping) return;
      m_readWanted = false;
    }
    ssize_t got;
    // An interrupted or spurious wake-up ends in EINTR or EAGAIN from recv, and the wait starts
    // again.
    for (;;) {
      pollfd ready{m_fd, POLLIN, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) {
        got = -1;
        break;
      }
      got = recv(m_fd, buffer.data(), buffer.size(), 0);
      if (got >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
    }
    std::vector<uint8_t> chunk;
    if (got > 0) chunk.assign(buffer.begin(), buffer.begin() + got);
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      // The destructor's own shutdown also ends the read, and must not be reported as the peer
      // closing.
      if (m_stopping) return;
    }
    NSRunLoop::post([handler, chunk] {
      if (auto held = handler.lock()) (*held)(chunk);
    });
    // The thread ends after the empty chunk, so later ReadNext calls have no effect.
    if (got <= 0) return;
  }
}

ConnectionSocket::WriteResult ConnectionSocket::Write(const uint8_t* bytes, size_t length, int* error) {
  size_t done = 0;
  // A send may take part of the data: if 60 of 100 bytes go, the next call starts at offset 60
  // with 40 left. The wait limit applies to each stall, not to the whole write.
  while (done < length) {
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE that could end the
    // process.
    const ssize_t sent = send(m_fd, bytes + done, length - done, MSG_NOSIGNAL);
    if (sent >= 0) {
      done += size_t(sent);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd writable{m_fd, POLLOUT, 0};
      const int ready = poll(&writable, 1, m_writeWaitMs);
      if (ready > 0 || (ready < 0 && errno == EINTR)) continue;
      *error = ETIMEDOUT;
      return WriteResult::kFailed;
    }
    *error = errno;
    return errno == EPIPE ? WriteResult::kClosed : WriteResult::kFailed;
  }
  return WriteResult::kDone;
}

}  // namespace vncviewer
