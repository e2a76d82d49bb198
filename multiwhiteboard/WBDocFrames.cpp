/*
 * Writes and reads the session's frames byte by byte, so the layout depends neither on struct
 * padding nor on the host's byte order. The builders append fields to a byte vector, and
 * ParseWBDocFrame checks a received frame against the layout of its id before its fields may be
 * used. WBDocTransfer joins parsed chunk frames into one text; it has to see the chunk that is no
 * continuation first, and it finishes when the announced total has arrived.
 */
#include "multiwhiteboard/WBDocFrames.h"

#include <algorithm>
#include <cstring>

#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

void PutU16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

// Absent (length 0) for an empty text.
void PutString(std::vector<uint8_t>* out, std::string_view text) {
  if (text.empty()) {
    PutU16(out, 0);
    return;
  }
  // "abc" goes out as the length 4, three bytes and a 0. More than 65,534 bytes would wrap the
  // u16, so callers bound the text first.
  PutU16(out, static_cast<uint16_t>(text.size() + 1));
  out->insert(out->end(), text.begin(), text.end());
  out->push_back(0);
}

// Bytes a text takes after its prefix; must agree with PutString, or the size checks of the
// builders go wrong.
size_t StringSize(size_t length) { return length == 0 ? 0 : length + 1; }

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) { return GetU16(p) | (uint32_t{GetU16(p + 2)} << 16); }

// Reads a string field at *at; false when its prefix or bytes pass the end.
bool TakeString(const uint8_t* data, size_t length, size_t* at, std::string* out) {
  if (*at + 2 > length) return false;
  const size_t n = GetU16(data + *at);
  *at += 2;
  // *at is at most length here, so the subtraction cannot wrap.
  if (n > length - *at) return false;
  if (n > 0) {
    // The last declared byte stands for the NUL, whatever the sender put there.
    const auto* text = reinterpret_cast<const char*>(data + *at);
    *out = std::string(text, strnlen(text, n - 1));
  } else {
    out->clear();
  }
  *at += n;
  return true;
}

}  // namespace

std::vector<uint8_t> BuildWBLoginFrame(uint32_t userId, uint32_t checkCode, const GUID& guid) {
  std::vector<uint8_t> out;
  PutU16(&out, WBDOC_LOGIN);
  PutU16(&out, 0);
  PutU32(&out, userId);
  PutU32(&out, checkCode);
  PutU32(&out, guid.Data1);
  PutU16(&out, guid.Data2);
  PutU16(&out, guid.Data3);
  out.insert(out.end(), guid.Data4, guid.Data4 + 8);
  return out;
}

std::vector<uint8_t> BuildWBShortFrame(uint16_t id) {
  std::vector<uint8_t> out;
  PutU16(&out, id);
  PutU16(&out, 0);
  return out;
}

size_t WBInsertFrameSize(size_t pathLength, size_t xmlLength) {
  // Ten fixed bytes: id 2, mode 1, flag 1 and three string prefixes of 2. A path of 20 and XML of
  // 100 make 10 + 21 + 101 = 132.
  return 10 + StringSize(pathLength) + StringSize(xmlLength);
}

bool BuildWBInsertFrame(uint8_t mode, uint8_t flag, std::string_view path, std::string_view xml,
                        std::vector<uint8_t>* out) {
  if (WBInsertFrameSize(path.size(), xml.size()) > kWBDocFrameLimit) return false;
  out->clear();
  PutU16(out, WBDOC_INSERT);
  out->push_back(mode);
  out->push_back(flag);
  PutString(out, path);
  // Sent absent, but its prefix has to be there: the parser takes three strings in order and would
  // read the XML as the second.
  PutString(out, {});
  PutString(out, xml);
  return true;
}

bool BuildWBModifyFrame(std::string_view path, std::string_view xml, std::vector<uint8_t>* out) {
  // Six fixed bytes: the id and two string prefixes.
  if (6 + StringSize(path.size()) + StringSize(xml.size()) > kWBDocFrameLimit) return false;
  out->clear();
  PutU16(out, WBDOC_MODIFY);
  PutString(out, path);
  PutString(out, xml);
  return true;
}

std::vector<uint8_t> BuildWBDeleteFrame(std::string_view path) {
  std::vector<uint8_t> out;
  PutU16(&out, WBDOC_DELETE);
  // Cut to 65,534 bytes, so that with the NUL the length is 65,535, the largest a u16 holds.
  PutString(&out, path.substr(0, 0xFFFE));
  return out;
}

std::vector<uint8_t> BuildWBLoginRepFrame(uint16_t result) {
  std::vector<uint8_t> out;
  PutU16(&out, WBDOC_LOGIN_REP);
  PutU16(&out, result);
  PutU16(&out, 0);
  return out;
}

std::vector<uint8_t> BuildWBDocChunkFrame(uint32_t total, bool continuation, std::string_view chunk) {
  std::vector<uint8_t> out;
  PutU16(&out, WBDOC_DOC_CHUNK);
  PutU32(&out, total);
  PutU16(&out, continuation ? 1 : 0);
  PutU16(&out, static_cast<uint16_t>(chunk.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

bool ParseWBDocFrame(const uint8_t* data, size_t length, WBDocFrame* out) {
  if (data == nullptr || length < 2) return false;
  *out = WBDocFrame{};
  out->id = GetU16(data);
  size_t at = 0;
  std::string second;
  switch (out->id) {
    case WBDOC_BYE:
    case WBDOC_CLEAR_DOC: return length == 4;
    case WBDOC_LOGIN_REP:
      if (length != 6) return false;
      out->result = GetU16(data + 2);
      return true;
    case WBDOC_INSERT:
      at = 4;
      // The second string is read just to move at to the XML; its text is dropped.
      return length > 5 && TakeString(data, length, &at, &out->path) && TakeString(data, length, &at, &second) &&
             TakeString(data, length, &at, &out->xml);
    case WBDOC_MODIFY:
      at = 2;
      return length > 3 && TakeString(data, length, &at, &out->path) && TakeString(data, length, &at, &out->xml);
    case WBDOC_DELETE:
      at = 2;
      // The path must fill the frame exactly: one of 10 bytes has the prefix 11 and a frame of 15.
      return length >= 4 && size_t{GetU16(data + 2)} + 4 == length && TakeString(data, length, &at, &out->path);
    case WBDOC_DOC_CHUNK: {
      // Ten bytes of header and at least one of text, so an empty chunk is refused.
      if (length < 11) return false;
      const size_t n = GetU16(data + 8);
      if (n + 10 != length) return false;
      out->total = GetU32(data + 2);
      out->continuation = GetU16(data + 6) != 0;
      // Not copied: the received bytes must stay alive until the chunk has been used.
      out->chunk = std::string_view(reinterpret_cast<const char*>(data + 10), n);
      return true;
    }
    default: return false;
  }
}

WBDocTransfer::Step WBDocTransfer::Add(const WBDocFrame& chunk, std::string* text) {
  if (!chunk.continuation) {
    // A new start does not disturb the transfer under way, which goes on with its own
    // continuations.
    if (m_active) return Step::Dropped;
    if (chunk.total == 0) return Step::Dropped;
    if (chunk.total > kWBDocTransferLimit)
      WBLog("WBDocTransfer: a document of %u bytes is kept up to %u.\n", chunk.total, kWBDocTransferLimit);
    m_active = true;
    m_cut = false;
    m_total = chunk.total;
    m_received = 0;
    m_buffer.clear();
    // Grown as chunks come: an announced size is no reason to take that memory at once.
    m_buffer.reserve(std::min<uint32_t>(m_total, 1u << 20));
  } else if (!m_active || chunk.total != m_total) {
    return Step::Dropped;
  }
  // A chunk past the announced total is left out; the transfer waits for the rest.
  if (chunk.chunk.size() > m_total - m_received) return Step::Waiting;
  // Counts the whole chunk, even bytes the limit keeps out of the buffer, so that completion
  // follows the announced total and not the memory used.
  m_received += uint32_t(chunk.chunk.size());
  // Reaches 0 once the buffer is full; later chunks then append nothing but still count.
  const size_t room = kWBDocTransferLimit - std::min<size_t>(m_buffer.size(), kWBDocTransferLimit);
  m_buffer.append(chunk.chunk.substr(0, room));
  if (m_received < m_total) return Step::Waiting;
  // Has to be worked out before the move below takes the buffer's text.
  m_cut = m_buffer.size() < m_total;
  m_active = false;
  *text = std::move(m_buffer);
  // A moved-from string has unspecified content; a fresh one is known to be empty.
  m_buffer = std::string();
  return Step::Complete;
}

// An active transfer is still short of its total, so the text handed on counts as cut; it may even
// be empty.
bool WBDocTransfer::Abandon(std::string* text) {
  if (!m_active) return false;
  m_active = false;
  m_cut = true;
  *text = std::move(m_buffer);
  m_buffer = std::string();
  return true;
}

}  // namespace multiwhiteboard
