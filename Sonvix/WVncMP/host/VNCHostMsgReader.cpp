#include "Sonvix/WVncMP/host/VNCHostMsgReader.h"

#include "base/WClock.h"
#include "rfb/LogWriter.h"

namespace vnchost {

namespace {

rfb::LogWriter hostReaderLog("VNCHostMsgReader");

const char* const kRefusedText[CVNCHostMsgReader::kRefusedKinds] = {
    "messages of an unknown type", "messages cut short", "SetPixelFormat messages", "SetEncodings messages",
    "update requests"};

constexpr uint32_t kLogEveryMs = 1000;
constexpr rdr::U8 kWheelButtons = 8 | 16;

uint32_t BigEndian(const rdr::U8* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

void CVNCHostMsgReader::Refuse(Refused kind, size_t bytes) {
  const size_t left = size_t(is->end - is->ptr);
  is->ptr += bytes < left ? bytes : left;
  ++m_refused[kind];
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_logged[kind] != 0 && now - m_loggedAt[kind] < kLogEveryMs) return;
  const bool harmful = kind == kUnknownType || kind == kCutShort;
  hostReaderLog.write(harmful ? rfb::LogWriter::LEVEL_ERROR : rfb::LogWriter::LEVEL_INFO,
                      "viewers' %s dropped: %llu (%llu since the last report)", kRefusedText[kind],
                      static_cast<unsigned long long>(m_refused[kind]),
                      static_cast<unsigned long long>(m_refused[kind] - m_logged[kind]));
  m_logged[kind] = m_refused[kind];
  m_loggedAt[kind] = now;
}

void CVNCHostMsgReader::readMsg() {
  const size_t left = size_t(is->end - is->ptr);
  if (left == 0) return;
  const rdr::U8* m = is->ptr;
  // The length of the message from its fixed part; 0 while that part is not all here.
  size_t length = 0;
  switch (m[0]) {
    case 0: length = 20; break;
    case 2: length = left >= 4 ? 4 + 4 * size_t(BigEndian(m + 2, 2)) : 0; break;
    case 3: length = 10; break;
    case 4: length = 8; break;
    case 5: length = 6; break;
    case 6: length = left >= 8 ? 8 + size_t(BigEndian(m + 4, 4)) : 0; break;
    default: Refuse(kUnknownType, left); return;
  }
  if (length == 0 || length > left) {
    Refuse(kCutShort, left);
    return;
  }
  switch (m[0]) {
    case 0: Refuse(kPixelFormat, length); return;
    case 2: Refuse(kEncodings, length); return;
    case 3:
      if (*m_paced) {
        Refuse(kUpdateRequest, length);
        return;
      }
      is->skip(1);
      readFramebufferUpdateRequest();
      return;
    case 4: is->skip(1); readKeyEvent(); return;
    case 5:
      // A move followed in the same delivery by another with the same buttons is passed
      // over: only where the pointer ends up matters, and a flood of moves costs one.
      // Wheel steps (buttons 4 and 5) each count and are all kept.
      if ((m[1] & kWheelButtons) == 0 && left >= 2 * length && m[length] == 5 && m[length + 1] == m[1]) {
        is->skip(length);
        return;
      }
      is->skip(1);
      readPointerEvent();
      return;
    default: is->skip(1); readClientCutText(); return;
  }
}

}  // namespace vnchost
