/*
 * Prints XML commands to text and packs them for sending, and does the reverse for received
 * bodies. On the way out SendXml calls PackXml, which prints into a kept string, and Pack, which
 * puts the flag byte and the stored or compressed text in the send buffer. On the way in RecvXml
 * calls Unpack and gives the text to the parser. Init has to precede sending, and Init or
 * InitReceiver unpacking. The public methods nest while holding m_lock, so they rely on the same
 * thread being able to take it again.
 */
#include "clientcommon/meetingcore/XmlMsgPacker.h"

#include <zlib.h>

#include <cctype>
#include <cstring>
#include <new>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/isessionmanager.h"

// The session manager stays bound here, unlike in Uninit, yet IsBound answers false and SendXml
// refuses, because both also require the send buffer.
void MsgPack::Release() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_sendBuffer.reset();
  m_recvBuffer.reset();
}

bool XmlMsgPacker::Allocate() {
  // Both buffers are made once and kept zero-filled; the send buffer exists whether or
  // not compression is on.
  if (!m_sendBuffer) m_sendBuffer.reset(new (std::nothrow) uint8_t[kBufferSize]());
  // A buffer that is already there is kept, so after a failed allocation another call only retries
  // what is missing.
  if (!m_recvBuffer) m_recvBuffer.reset(new (std::nothrow) uint8_t[kRecvBufferSize]());
  if (m_print.capacity() < kBufferSize) m_print.reserve(kBufferSize);
  return m_sendBuffer && m_recvBuffer;
}

bool XmlMsgPacker::Init(ISessionManager2* manager, int32_t compress) {
  if (!manager) return false;
  WBASELIB::WAutoLock hold(&m_lock);
  if (!Allocate()) return false;
  // The manager is set only after the allocation succeeded, so a failed Init leaves an earlier
  // binding as it was.
  m_manager = manager;
  m_compress = compress == 1 ? 1 : 0;
  return true;
}

bool XmlMsgPacker::InitReceiver() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_compress = 1;
  return Allocate();
}

void XmlMsgPacker::Uninit() {
  WBASELIB::WAutoLock hold(&m_lock);
  m_manager = nullptr;
  m_sendBuffer.reset();
  m_recvBuffer.reset();
}

bool XmlMsgPacker::IsBound() {
  WBASELIB::WAutoLock hold(&m_lock);
  return m_manager && m_sendBuffer;
}

namespace {

// The escaping the protocol's peers print with: the five markup characters as named
// references, bytes below 0x20 as "&#xHH;", and a reference of the shape "&#xHH;"
// copied as it stands.
void AppendEscaped(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    // The byte must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative,
    // pass the test for control characters and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&':
        // Copying keeps a reference such as "&#x0A;" from becoming "&amp;#x0A;". The two
        // characters before the semicolon are not checked for being hex digits, and a decimal
        // "&#10;" does not match, so its ampersand is escaped. The loop's own increment takes the
        // sixth character.
        if (i + 5 < text.size() && text[i + 1] == '#' && text[i + 2] == 'x' && text[i + 5] == ';') {
          out->append(text, i, 6);
          i += 5;
        } else {
          out->append("&amp;");
        }
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        out->append("&quot;");
        break;
      case '\'':
        out->append("&apos;");
        break;
      default:
        if (c < 0x20) {
          out->append("&#x");
          out->push_back(kHex[c >> 4]);
          out->push_back(kHex[c & 0xF]);
          out->push_back(';');
        } else {
          out->push_back(char(c));
        }
    }
  }
}

void AppendElement(const TiXmlElement* element, std::string* out) {
  out->push_back('<');
  out->append(element->ValueStr());
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    // Double quotes, unless the value holds one.
    const char quote = attribute->ValueStr().find('"') == std::string::npos ? '"' : '\'';
    out->push_back(' ');
    AppendEscaped(attribute->NameTStr(), out);
    out->push_back('=');
    out->push_back(quote);
    AppendEscaped(attribute->ValueStr(), out);
    out->push_back(quote);
  }
  const TiXmlNode* child = element->FirstChild();
  if (!child) {
    out->append(" />");
    return;
  }
  out->push_back('>');
  // Only elements and text are printed; other nodes, such as comments, are dropped. No whitespace
  // is added between children.
  for (; child; child = child->NextSibling()) {
    if (const TiXmlElement* childElement = child->ToElement())
      AppendElement(childElement, out);
    else if (const TiXmlText* text = child->ToText())
      AppendEscaped(text->ValueStr(), out);
  }
  out->append("</");
  out->append(element->ValueStr());
  out->push_back('>');
}

}  // namespace

std::string XmlMsgPacker::Escape(const std::string& text) {
  std::string out;
  AppendEscaped(text, &out);
  return out;
}

std::string XmlMsgPacker::Print(const TiXmlElement* element) {
  std::string out;
  Print(element, &out);
  return out;
}

void XmlMsgPacker::Print(const TiXmlElement* element, std::string* out) {
  out->clear();
  if (element) AppendElement(element, out);
}

HRESULT XmlMsgPacker::SendXml(const TiXmlElement* element, uint16_t sessionId) {
  // The lock is held until SendData returns, because the body points into the send buffer, which
  // another thread's pack would overwrite.
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_manager || !m_sendBuffer) return E_UNEXPECTED;
  const uint8_t* body = nullptr;
  uint32_t length = 0;
  if (!PackXml(element, &body, &length)) return E_FAIL;
  return m_manager->SendData(sessionId, body, length);
}

bool XmlMsgPacker::PackXml(const TiXmlElement* element, const uint8_t** body, uint32_t* length) {
  WBASELIB::WAutoLock hold(&m_lock);
  // Into the kept 64 KiB buffer, so printing a command to send allocates nothing.
  Print(element, &m_print);
  return Pack(m_print.c_str(), uint32_t(m_print.size()), body, length);
}

bool XmlMsgPacker::Pack(const char* text, uint32_t length, const uint8_t** body, uint32_t* bodyLength) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (length > kMaxText || !m_sendBuffer || !body || !bodyLength) return false;
  if (!text) length = 0;
  if (m_compress == 1 && length > kStoredLimit) {
    // On entry this is the room behind the flag byte. Data that would compress to more makes
    // compress fail, and the text is then stored instead, which fits because its length is at most
    // kMaxText.
    uLongf packed = kMaxText;
    if (compress(m_sendBuffer.get() + 1, &packed, reinterpret_cast<const Bytef*>(text), length) == Z_OK) {
      m_sendBuffer[0] = 1;
      *body = m_sendBuffer.get();
      *bodyLength = uint32_t(packed) + 1;
      return true;
    }
  }
  if (length) std::memcpy(m_sendBuffer.get() + 1, text, length);
  m_sendBuffer[0] = 0;
  *body = m_sendBuffer.get();
  *bodyLength = length + 1;
  return true;
}

bool XmlMsgPacker::Unpack(const uint8_t* body, uint32_t length, const char** text, uint32_t* textLength) {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!body || length <= 1 || !m_recvBuffer) return false;
  uint8_t* out = m_recvBuffer.get();
  uint32_t outLength = 0;
  // The flag byte alone decides the form, so compressed bodies unpack even when this side's own
  // compression is off.
  if (body[0] == 0) {
    outLength = length - 1;
    if (outLength > kMaxUnpacked) return false;
    std::memcpy(out, body + 1, outLength);
  } else if (body[0] == 1) {
    // Output past 64 KiB does not fit and fails; the byte after it is the zero's.
    uLongf inflated = kMaxUnpacked;
    if (uncompress(out, &inflated, body + 1, length - 1) != Z_OK) return false;
    outLength = uint32_t(inflated);
  } else {
    return false;
  }
  // With the longest text of 65,536 bytes this writes index 65,536, the last byte of the receive
  // buffer.
  out[outLength] = 0;
  if (text) *text = reinterpret_cast<const char*>(out);
  if (textLength) *textLength = outLength;
  return true;
}

bool XmlMsgPacker::RecvXml(const uint8_t* data, uint32_t length, TiXmlElement* cmd) {
  WBASELIB::WAutoLock hold(&m_lock);
  const char* text = nullptr;
  uint32_t textLength = 0;
  if (!Unpack(data, length, &text, &textLength)) return false;
  // The parser reads up to the first zero byte.
  textLength = uint32_t(strnlen(text, textLength));
  // The shortened length matters here: bytes behind an embedded zero would otherwise decide this
  // check although the parser does not see them.
  if (WXmlParser_EndsInOpenTag(text, textLength)) return false;
  return WXmlParser_LoadCommand(cmd, text, int(textLength)) != nullptr;
}
