#pragma once
// Reads the viewers' client messages. Every viewer's message reaches the host as one
// VNC media message of its own (the relay forwards them one by one and the viewer's
// stream flushes after each RFB message), so a delivery is the unit of trust: after the
// handshake the reader takes from it only whole key, pointer and cut-text messages, and
// update requests when the host is not paced. A viewer's SetPixelFormat and SetEncodings
// are skipped: the shared stream's format and encoding are the host's configuration
// alone. An unknown type or a message cut short ends that delivery only, and nothing of
// it carries over into the next one, which may be another viewer's. Each kind refused
// is counted and logged at most once a second. Pointer moves a delivery carries in a row
// with the same buttons reach the desktop as the last of them.
// Threads: the host's worker only.
#include <array>
#include <cstdint>

#include "Sonvix/WVncMP/host/VNCHostInStream.h"
#include "rfb/SMsgReader.h"

namespace vnchost {

class CVNCHostMsgReader : public rfb::SMsgReaderV3 {
 public:
  enum Refused { kUnknownType, kCutShort, kPixelFormat, kEncodings, kUpdateRequest, kRefusedKinds };

  // paced: the connection's flag; while it is set, viewers' update requests are dropped.
  CVNCHostMsgReader(rfb::SMsgHandler* owner, CVNCHostInStream* in, const bool* paced)
      : rfb::SMsgReaderV3(owner, in), m_in(in), m_paced(paced) {}
  CVNCHostInStream* HostIn() { return m_in; }
  // Reads one message of the current delivery, or drops the rest of it.
  void readMsg() override;
  uint64_t RefusedCount(Refused kind) const { return m_refused[kind]; }

 private:
  // Skips `bytes` (or the rest of the delivery) and counts the refusal.
  void Refuse(Refused kind, size_t bytes);

  CVNCHostInStream* m_in;
  const bool* m_paced;
  std::array<uint64_t, kRefusedKinds> m_refused{};
  std::array<uint64_t, kRefusedKinds> m_logged{};  // counts at the last log line of each kind
  std::array<uint32_t, kRefusedKinds> m_loggedAt{};  // tick of that line
};

}  // namespace vnchost
