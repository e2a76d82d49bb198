/*
 * Joins one host's VncData fragments into RFB messages and pulls the H.264 payloads out of the
 * framebuffer updates among them. Feed checks the 6-byte header and collects fragments; each whole
 * message goes to OnRfbMessage, which waits for the ServerInit and then hands updates to
 * ReadUpdate. Join state and opening state carry over between calls, so messages must be fed in
 * the order the host sent them.
 */
#include "tests/support/VncVideoExtractor.h"

#include <cstring>

namespace testsupport {

namespace {

constexpr uint16_t kVncDataType = 0x1304;
constexpr size_t kVncDataHeader = 6;
constexpr size_t kMaxFragmentPayload = 64512;
constexpr int32_t kEncodingVideo = 8;
constexpr int32_t kEncodingDesktopSize = -223;
constexpr int32_t kEncodingLastRect = -224;
constexpr size_t kServerInitFixed = 24;

// RFB numbers are big-endian, while the VncData header around them is little-endian. The caller
// has already checked that four bytes are there.
uint32_t VxBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

// The malformed count is kept, so it runs on over all connections of the host.
void VncVideoExtractor::Reset() {
  m_joining = false;
  m_joined.clear();
  m_opened = false;
}

void VncVideoExtractor::Feed(const uint8_t* message, size_t length, std::vector<VncVideoPayload>* out) {
  if (!message || length <= kVncDataHeader || length - kVncDataHeader > kMaxFragmentPayload ||
      uint16_t(message[0] | message[1] << 8) != kVncDataType) {
    ++m_malformed;
    return;
  }
  const uint16_t sequence = uint16_t(message[2] | message[3] << 8);
  const uint8_t count = message[4];
  const uint8_t index = message[5];
  const uint8_t* payload = message + kVncDataHeader;
  const size_t size = length - kVncDataHeader;
  if (count == 0 || index >= count) {
    ++m_malformed;
    return;
  }
  if (index == 0) {
    // A message begins; what was joined of an earlier one is lost.
    if (m_joining) ++m_malformed;
    m_joining = false;
    m_joined.clear();
    if (count == 1) {
      OnRfbMessage(payload, size, out);
      return;
    }
    m_joining = true;
    m_sequence = sequence;
    m_count = count;
    m_nextIndex = 1;
    m_joined.assign(payload, payload + size);
    return;
  }
  // The fragments of one message share its sequence and count and must come in index order. With
  // count 3, index 2 straight after index 0 throws the join away, and whatever follows is refused
  // until an index 0 arrives.
  if (!m_joining || sequence != m_sequence || count != m_count || index != m_nextIndex) {
    ++m_malformed;
    m_joining = false;
    m_joined.clear();
    return;
  }
  m_joined.insert(m_joined.end(), payload, payload + size);
  if (++m_nextIndex < m_count) return;
  m_joining = false;
  std::vector<uint8_t> whole;
  whole.swap(m_joined);
  OnRfbMessage(whole.data(), whole.size(), out);
}

void VncVideoExtractor::OnRfbMessage(const uint8_t* data, size_t length, std::vector<VncVideoPayload>* out) {
  static const char kVersion[] = "RFB 00";
  // Checked before m_opened, so a new connection is noticed even when Reset was not called.
  if (length == 12 && std::memcmp(data, kVersion, sizeof kVersion - 1) == 0) {
    // A connection (re)starts with the protocol version.
    m_opened = false;
    return;
  }
  if (!m_opened) {
    // Security messages are short; ServerInit is 24 bytes, with a pixel format that reads
    // as one, and the name its u32 announces.
    if (length < kServerInitFixed || VxBe32(data + 20) != length - kServerInitFixed) return;
    const uint8_t bpp = data[4], depth = data[5], bigEndian = data[6], trueColour = data[7];
    if ((bpp == 8 || bpp == 16 || bpp == 32) && depth > 0 && depth <= bpp && bigEndian <= 1 && trueColour <= 1)
      m_opened = true;
    return;
  }
  if (data[0] != 0) return;  // another server message: colour map, bell, cut text, pixel format
  if (!ReadUpdate(data, length, out)) ++m_malformed;
}

bool VncVideoExtractor::ReadUpdate(const uint8_t* data, size_t length, std::vector<VncVideoPayload>* out) {
  if (length < 4) return false;
  const size_t count = size_t(data[2]) << 8 | data[3];
  size_t at = 4;
  // Payloads are gathered here first, so an update that turns out malformed further on adds
  // nothing to *out.
  std::vector<VncVideoPayload> found;
  for (size_t i = 0; i < count; ++i) {
    if (length - at < 12) return false;
    const int32_t encoding = int32_t(VxBe32(data + at + 8));
    at += 12;
    if (encoding == kEncodingDesktopSize) continue;
    if (encoding == kEncodingLastRect) break;
    if (length - at < 4) return false;
    const size_t body = VxBe32(data + at);
    at += 4;
    if (body > length - at) return false;
    if (encoding == kEncodingVideo) {
      // Inner length (data + 1), the type byte, then the H.264 data.
      if (body < 5 || VxBe32(data + at) != body - 4) return false;
      found.push_back({data[at + 4], std::vector<uint8_t>(data + at + 5, data + at + body)});
    }
    at += body;
  }
  if (at != length) return false;
  for (VncVideoPayload& p : found) out->push_back(std::move(p));
  return true;
}

}  // namespace testsupport
