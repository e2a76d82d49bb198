/*
 * Turns a product id and version into the request's bytes, and the bytes of a reply into an update
 * decision. Append gathers the chunks in a fixed buffer and, once the length named in the header
 * is reached, hands over to Parse, which stores the reply's values and weighs the local version
 * against them through IsVersionLower. The received count carries over between calls, so Reset has
 * to come before the bytes of another reply.
 */
#include "clientcommon/meetingcore/UpdateExchange.h"

#include <cstdlib>
#include <cstring>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "base/ByteOrder.h"

using meetingcore::CoreLog;

namespace updatecheck {
namespace {

constexpr uint8_t kMagic[4] = {'U', 'P', 'D', 'T'};
constexpr uint16_t kRequestCommand = 10000;
constexpr uint16_t kReplyCommand = 10010;
constexpr int kVersionParts = 4;

// The parts start at 0, so null, empty or short text still gives four comparable numbers: "5.10"
// becomes 5, 10, 0, 0. strtol stops at the first character that is no digit, so "7b.2" gives 7 and
// 2, and text after a fourth dot is ignored.
void SplitVersion(const char* text, long parts[kVersionParts]) {
  for (int i = 0; i < kVersionParts; ++i) parts[i] = 0;
  const char* p = text ? text : "";
  for (int i = 0; i < kVersionParts && *p; ++i) {
    parts[i] = std::strtol(p, nullptr, 10);
    const char* dot = std::strchr(p, '.');
    if (!dot) break;
    p = dot + 1;
  }
}

}  // namespace

bool BuildRequest(const std::string& productId, const std::string& version, std::vector<uint8_t>* out) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kRequestCommand);
  WXmlParser_SetVersion(&cmd, "0");
  WXmlParser_AddStringValue(&cmd, "ProductID", productId.c_str());
  WXmlParser_AddStringValue(&cmd, "Version", version.c_str());
  const std::string xml = XmlMsgPacker::Print(&cmd);
  const size_t total = kHeaderSize + xml.size();
  // The limit covers header and XML together, which leaves 1016 bytes for the XML. It is tested
  // before out is touched.
  if (total > kMaxRequest) return false;
  out->assign(total, 0);
  std::memcpy(out->data(), kMagic, sizeof(kMagic));
  WBASELIB::PutLe32(out->data() + 4, uint32_t(total));
  std::memcpy(out->data() + kHeaderSize, xml.data(), xml.size());
  return true;
}

// Parts compare as numbers, so "3.9" is lower than "3.10", which a text comparison would deny.
// Equal versions answer false.
bool IsVersionLower(const char* a, const char* b) {
  long left[kVersionParts], right[kVersionParts];
  SplitVersion(a, left);
  SplitVersion(b, right);
  for (int i = 0; i < kVersionParts; ++i)
    if (left[i] != right[i]) return left[i] < right[i];
  return false;
}

void UpdateReplyReader::Reset() { m_received = 0; }

int32_t UpdateReplyReader::Append(const uint8_t* data, uint32_t length) {
  // m_received never exceeds kMaxReply, so the subtraction cannot wrap. With 2000 bytes held, 48
  // more fit, while an event of 100 fails before anything is copied.
  if (length > kMaxReply - m_received) {
    CoreLog("Client Update,Reply Too Long,Length = %u.\n", m_received + length);
    return kFailed;
  }
  if (length) std::memcpy(m_buffer + m_received, data, length);
  m_received += length;
  if (m_received < kHeaderSize) return kNeedMore;
  // Only a framed reply of a sane length counts: any peer on the port could otherwise
  // choose the result.
  const uint32_t total = WBASELIB::GetLe32(m_buffer + 4);
  if (std::memcmp(m_buffer, kMagic, sizeof(kMagic)) != 0 || total < kHeaderSize || total > kMaxReply) {
    CoreLog("Client Update,Invalid Reply Header,Magic = 0x%08x,Length = %u.\n", WBASELIB::GetLe32(m_buffer), total);
    return kFailed;
  }
  if (m_received < total) return kNeedMore;
  // Parse gets the framed length, not the received count, so bytes that follow the reply are left
  // out of the XML.
  return Parse(total);
}

int32_t UpdateReplyReader::Parse(uint32_t totalLength) {
  const std::string text(reinterpret_cast<const char*>(m_buffer) + kHeaderSize, totalLength - kHeaderSize);
  TiXmlElement cmd("cmd");
  if (!WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size()))) {
    CoreLog("Client Update,WXmlParser_LoadCommand Failed.\n");
    return kFailed;
  }
  uint16_t command = 0;
  if (!WXmlParser_GetCommand(&cmd, &command)) {
    CoreLog("Client Update,WXmlParser_GetCommand Failed.\n");
    return kFailed;
  }
  if (command != kReplyCommand) {
    CoreLog("Client Update,Invalid Command,Command = %d.\n", int(command));
    return kFailed;
  }
  // Absent values are empty, never those of an earlier reply.
  const auto value = [&cmd](const char* name) {
    const TiXmlElement* child = cmd.FirstChildElement(name);
    const char* found = child ? child->Attribute("val") : nullptr;
    return std::string(found ? found : "");
  };
  m_newVersion = value("NewVersion");
  m_minVersion = value("MinVersion");
  m_downloadUrls.clear();
  for (const TiXmlElement* url = cmd.FirstChildElement("DownloadURL"); url;
       url = url->NextSiblingElement("DownloadURL")) {
    const char* address = url->Attribute("val");
    if (address) m_downloadUrls.emplace_back(address);
  }
  CoreLog("Client Update Version,MinVersion = %s,LastVersion = %s.\n", m_minVersion.c_str(), m_newVersion.c_str());
  // The minimum is tested first because a version below it is usually below the newest too: local
  // 1.0 with minimum 2.0 and newest 3.0 must give kUpdateRequired, not kUpdateOptional.
  if (IsVersionLower(m_localVersion.c_str(), m_minVersion.c_str())) return kUpdateRequired;
  if (IsVersionLower(m_localVersion.c_str(), m_newVersion.c_str())) return kUpdateOptional;
  return kNoUpdate;
}

}  // namespace updatecheck
