#pragma once
// IPv4 ICMP echo. A raw ICMP socket where the process may open one, else the
// unprivileged datagram ICMP socket. The two forms differ in what a read returns: a raw
// socket delivers every ICMP message with its IPv4 header; a datagram socket delivers
// only the replies to its own requests, without the header, and the kernel writes the
// socket's own identifier into every request it sends. IcmpSocket hides both: replies
// are parsed into EchoReply, and Identifier() is the value replies carry.
//
// Threads: one thread sends while another receives; Open/Close from the owner only.
#include <cstddef>
#include <cstdint>

namespace platform {

enum class IcmpForm { None, Raw, Datagram };

constexpr size_t kEchoHeaderSize = 8;

struct EchoReply {
  uint32_t from = 0;  // sender, network byte order
  uint16_t identifier = 0;  // as it lies in memory (machine order)
  uint16_t sequence = 0;    // as it lies in memory (machine order)
  const uint8_t* payload = nullptr;  // the bytes after the ICMP header, inside the read buffer
  size_t payloadLength = 0;
};

// The Internet checksum (RFC 1071) over 16-bit words as they lie in memory.
uint16_t InternetChecksum(const void* data, size_t length);

// Parses one received message: an echo reply (type 0, any code) answers true. With
// withIpHeader the message starts with the IPv4 header whose length comes from its
// first byte; a header shorter than 20 bytes or a message too short for it and the
// 8-byte ICMP header is refused.
bool ParseEchoReply(bool withIpHeader, const uint8_t* data, size_t length, uint32_t from, EchoReply* reply);

class IcmpSocket {
 public:
  IcmpSocket() = default;
  ~IcmpSocket();
  IcmpSocket(const IcmpSocket&) = delete;
  IcmpSocket& operator=(const IcmpSocket&) = delete;

  // Opens the socket (raw when allowRaw and permitted, else datagram); the identifier
  // is the one to use for requests (a datagram socket is bound to it when it is free,
  // else the kernel picks one). False (errno kept) when neither form can be had.
  bool Open(uint16_t identifier, bool allowRaw = true);
  // Ends a receive blocked on another thread; the descriptor stays open.
  void Shutdown();
  void Close();

  int Fd() const { return m_fd; }
  IcmpForm Form() const { return m_form; }
  bool HasIpHeader() const { return m_form == IcmpForm::Raw; }
  uint16_t Identifier() const { return m_identifier; }

  // One echo request: type 8, code 0, this socket's identifier, the sequence and the
  // payload, with its checksum. False (errno kept) when nothing was written.
  bool SendEcho(uint32_t address, uint16_t sequence, const uint8_t* payload, size_t length);
  // Waits at most waitMs for one message. 1: *reply is an echo reply carrying this
  // socket's identifier (payload points into buffer); 0: nothing within the wait, or a
  // message that is not such a reply; -1: the read failed (errno kept).
  int RecvReply(uint8_t* buffer, size_t capacity, int waitMs, EchoReply* reply);

 private:
  int m_fd = -1;
  IcmpForm m_form = IcmpForm::None;
  uint16_t m_identifier = 0;
};

}  // namespace platform
