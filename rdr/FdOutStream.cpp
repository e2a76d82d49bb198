/*
 * Small writes gather in one fixed block; when an item no longer fits, overrun empties the block
 * through flush, which loops over writeWithTimeout until the descriptor has taken everything.
 * Large writes bypass the block but flush it first, so bytes leave in the order they were written.
 * offset counts what has been sent and ptr - start what is still held, which together give
 * length().
 */
#include "rdr/FdOutStream.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace rdr {

namespace {

constexpr size_t kDefaultFdOutBuf = 16384;
// Below this many bytes a write goes through the buffer.
constexpr size_t kMinBulkWrite = 1024;

void IgnoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  });
}

}  // namespace

FdOutStream::FdOutStream(int fd_, int timeoutms, size_t bufSize_)
    : fd(fd_), timeout(timeoutms), bufSize(bufSize_ ? bufSize_ : kDefaultFdOutBuf) {
  IgnoreSigpipe();
  start = new U8[bufSize];
  ptr = start;
  end = start + bufSize;
}

// No flush here: with no time-out it could wait for ever on a peer that stopped
// reading. The owner flushes what it wants sent.
FdOutStream::~FdOutStream() { delete[] start; }

void FdOutStream::flush() {
  const U8* at = start;
  while (at < ptr) at += writeWithTimeout(at, size_t(ptr - at));
  offset += size_t(ptr - start);
  ptr = start;
}

size_t FdOutStream::overrun(size_t itemSize, size_t nItems) {
  if (itemSize > bufSize) throw Exception("FdOutStream overrun: max itemSize exceeded");
  flush();
  // The block is empty again here, so at least one item fits: 16384 bytes hold 1365 items of 12
  // bytes.
  const size_t fit = size_t(end - ptr) / itemSize;
  return nItems < fit ? nItems : fit;
}

void FdOutStream::writeBytes(const void* data, size_t length) {
  if (length < kMinBulkWrite) {
    OutStream::writeBytes(data, length);
    return;
  }
  flush();
  const U8* at = static_cast<const U8*>(data);
  while (length > 0) {
    const size_t n = writeWithTimeout(at, length);
    at += n;
    length -= n;
    offset += n;
  }
}

size_t FdOutStream::writeWithTimeout(const void* data, size_t length) {
  for (;;) {
    pollfd p{fd, POLLOUT, 0};
    // The time-out limits each wait, not a whole write, and a signal starts the wait afresh.
    const int ready = poll(&p, 1, timeout < 0 ? -1 : timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw SystemException("poll", errno);
    }
    if (ready == 0) throw TimedOut();
    ssize_t n;
    do {
      n = write(fd, data, length);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return size_t(n);
    // A non-blocking descriptor can refuse even after poll reported room, so wait again instead of
    // failing.
    if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw SystemException("write", errno);
  }
}

}  // namespace rdr
