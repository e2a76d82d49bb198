/*
 * Sends ICMP echo requests and picks out the replies that belong to this socket. Open settles the
 * socket form and the identifier; SendEcho stamps that identifier into a request, and RecvReply
 * compares it with the one ParseEchoReply extracts. Identifier, sequence and checksum are copied
 * as they lie in memory, without byte swaps, so both directions must keep to that.
 */
#include "platform/icmp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr size_t kMinIpHeader = 20;
constexpr size_t kMaxEchoPayload = 1024;
}  // namespace

uint16_t InternetChecksum(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The upper half gathers the carries, which are folded back in at the end: 0x1FFFE becomes
  // 0xFFFF. The largest packet sent here has 516 words, far from overflowing 32 bits.
  uint32_t sum = 0;
  for (; length >= 2; bytes += 2, length -= 2) {
    uint16_t word;
    std::memcpy(&word, bytes, 2);
    sum += word;
  }
  // An odd last byte counts as a word whose second byte in memory is zero.
  if (length) {
    uint16_t word = 0;
    std::memcpy(&word, bytes, 1);
    sum += word;
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint16_t(~sum);
}

bool ParseEchoReply(bool withIpHeader, const uint8_t* data, size_t length, uint32_t from, EchoReply* reply) {
  if (!data || !reply) return false;
  size_t offset = 0;
  if (withIpHeader) {
    if (length < kMinIpHeader) return false;
    // The low four bits give the header length in 32-bit words: 0x45 means 5 * 4 = 20 bytes, and
    // options raise it to at most 60.
    offset = size_t(data[0] & 0x0F) * 4;
    if (offset < kMinIpHeader) return false;
  }
  if (length < offset + kEchoHeaderSize) return false;
  const uint8_t* icmp = data + offset;
  if (icmp[0] != kEchoReply) return false;
  reply->from = from;
  std::memcpy(&reply->identifier, icmp + 4, 2);
  std::memcpy(&reply->sequence, icmp + 6, 2);
  reply->payload = icmp + kEchoHeaderSize;
  reply->payloadLength = length - offset - kEchoHeaderSize;
  return true;
}

IcmpSocket::~IcmpSocket() { Close(); }

bool IcmpSocket::Open(uint16_t identifier, bool allowRaw) {
  Close();
  int fd = allowRaw ? socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1;
  if (fd >= 0) {
    m_fd = fd;
    m_form = IcmpForm::Raw;
    m_identifier = identifier;
    return true;
  }
  fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  // The kernel puts the bound "port" into the identifier field as it lies in memory.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = identifier;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // Port 0 lets the kernel choose an identifier, which getsockname reads back below.
    local.sin_port = 0;
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  }
  socklen_t len = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    // close may overwrite errno, and the caller is to see why getsockname failed.
    const int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  m_fd = fd;
  m_form = IcmpForm::Datagram;
  m_identifier = local.sin_port;
  return true;
}

void IcmpSocket::Shutdown() {
  if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

void IcmpSocket::Close() {
  if (m_fd >= 0) close(m_fd);
  // With -1 here a second Close does nothing, which Open and the destructor count on.
  m_fd = -1;
  m_form = IcmpForm::None;
}

bool IcmpSocket::SendEcho(uint32_t address, uint16_t sequence, const uint8_t* payload, size_t length) {
  if (m_fd < 0 || length > kMaxEchoPayload || (length && !payload)) {
    errno = EINVAL;
    return false;
  }
  // The zero fill also leaves the checksum field 0, as it must be while the sum is taken; the sum
  // goes in last.
  std::vector<uint8_t> packet(kEchoHeaderSize + length, 0);
  packet[0] = kEchoRequest;
  std::memcpy(&packet[4], &m_identifier, 2);
  std::memcpy(&packet[6], &sequence, 2);
  if (length) std::memcpy(&packet[kEchoHeaderSize], payload, length);
  const uint16_t sum = InternetChecksum(packet.data(), packet.size());
  std::memcpy(&packet[2], &sum, 2);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  ssize_t sent;
  do {
    sent = sendto(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to);
  } while (sent < 0 && errno == EINTR);
  return sent > 0;
}

int IcmpSocket::RecvReply(uint8_t* buffer, size_t capacity, int waitMs, EchoReply* reply) {
  if (m_fd < 0 || !buffer || !reply) {
    errno = EBADF;
    return -1;
  }
  pollfd entry{m_fd, POLLIN, 0};
  const int ready = poll(&entry, 1, waitMs);
  // A signal ends the wait early and counts as nothing received.
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  sockaddr_in from{};
  socklen_t len = sizeof from;
  std::memset(buffer, 0, capacity);
  // A message that poll announced may be gone by now; without MSG_DONTWAIT the read could then
  // block past waitMs.
  const ssize_t got = recvfrom(m_fd, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
  }
  // A shut-down socket reads as end of stream.
  if (got == 0 && (entry.revents & (POLLHUP | POLLERR))) {
    errno = ESHUTDOWN;
    return -1;
  }
  if (!ParseEchoReply(HasIpHeader(), buffer, size_t(got), from.sin_addr.s_addr, reply)) return 0;
  // A raw socket also sees replies to other programs' requests. For those the answer is 0, though
  // *reply has been filled.
  return reply->identifier == m_identifier ? 1 : 0;
}

}  // namespace platform
