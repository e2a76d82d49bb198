#pragma once
// Takes the H.264 payloads of the "Video" rectangles out of what one screen-share host
// sends: its VncData media messages (type 0x1304, sequence, fragment count and index,
// payload) are joined back into RFB messages, the connection's opening (protocol version,
// security, ServerInit) is skipped, and each FramebufferUpdate is read with the host's
// u32 body length after every rectangle header but DesktopSize and LastRect. Written from
// the message table, independently of the screen-sharing code. Malformed or incomplete
// input is dropped and counted, never trusted: every length is checked.
//
// Threads: one extractor per host, used from one thread at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct VncVideoPayload {
  uint8_t typeByte;  // 48 + frame type: 49 a key frame
  std::vector<uint8_t> data;
};

class VncVideoExtractor {
 public:
  // One VncData media message as it travels (its 6-byte header included); the payloads
  // of the RFB messages it completes are appended to *out in order.
  void Feed(const uint8_t* message, size_t length, std::vector<VncVideoPayload>* out);
  // The host's connection starts over (bye, or its session closed).
  void Reset();

  // Messages or updates that did not read as they must.
  uint64_t Malformed() const { return m_malformed; }

 private:
  void OnRfbMessage(const uint8_t* data, size_t length, std::vector<VncVideoPayload>* out);
  bool ReadUpdate(const uint8_t* data, size_t length, std::vector<VncVideoPayload>* out);

  bool m_joining = false;
  uint16_t m_sequence = 0;
  uint8_t m_count = 0;
  uint8_t m_nextIndex = 0;
  std::vector<uint8_t> m_joined;
  bool m_opened = false;  // the connection's opening is over (ServerInit seen)
  uint64_t m_malformed = 0;
};

}  // namespace testsupport
