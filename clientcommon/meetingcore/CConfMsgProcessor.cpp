#include "clientcommon/meetingcore/CConfMsgProcessor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CoreLog.h"

namespace {

constexpr const char* kSecretNames[] = {"UserPassword", "RoomPassword", "ChairPwd", "Token", "CheckCode"};

// Push addresses: a stream key rides in the path or the query, a password before the host.
constexpr const char* kAddressNames[] = {"OutUrl"};

bool IsNamed(const char* name, const auto& names) {
  for (const char* named : names)
    if (std::strcmp(name, named) == 0) return true;
  return false;
}

bool IsSecret(const char* name) { return IsNamed(name, kSecretNames) || IsNamed(name, kAddressNames); }

// The address with only its scheme and host left readable, each masked byte a star.
std::string MaskAddress(std::string address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string::npos) return std::string(address.size(), '*');
  const size_t host = scheme + 3;
  const size_t path = std::min(address.find_first_of("/?#", host), address.size());
  const size_t user = address.rfind('@', path - 1);  // the last one: a password may hold '@'
  if (user != std::string::npos && user >= host) std::fill(address.begin() + host, address.begin() + user + 1, '*');
  std::fill(address.begin() + path, address.end(), '*');
  return address;
}

void MaskSecrets(TiXmlElement* element) {
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* value = child->Attribute("val");
    if (value && IsNamed(child->Value(), kSecretNames))
      child->SetAttribute("val", std::string(std::strlen(value), '*'));
    else if (value && IsNamed(child->Value(), kAddressNames))
      child->SetAttribute("val", MaskAddress(value));
    MaskSecrets(child);
  }
}

bool HoldsSecret(const TiXmlElement* element) {
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    if (child->Attribute("val") && IsSecret(child->Value())) return true;
    if (HoldsSecret(child)) return true;
  }
  return false;
}

}  // namespace

CConfMsgProcessor::~CConfMsgProcessor() { m_packer.Release(); }

bool CConfMsgProcessor::Init(ISessionManager2* manager) {
  if (!m_packer.Init(manager, 1)) return false;
  m_manager.store(manager);
  return true;
}

void CConfMsgProcessor::Uninit() {
  m_manager.store(nullptr);
  m_packer.Uninit();
}

void CConfMsgProcessor::SetSessionID(uint32_t sessionId) { m_sessionId.store(uint16_t(sessionId)); }

std::string CConfMsgProcessor::MaskedPrint(const TiXmlElement* cmd) {
  if (!cmd) return std::string();
  // Copying a large reply (a role table) only to print it costs more than reading it:
  // the copy is made only when something in it is to be masked.
  if (!HoldsSecret(cmd)) return XmlMsgPacker::Print(cmd);
  TiXmlElement masked(*cmd);
  MaskSecrets(&masked);
  return XmlMsgPacker::Print(&masked);
}

std::string CConfMsgProcessor::PrintForLog(const TiXmlElement* cmd) {
  std::string printed = MaskedPrint(cmd);
  // A command too long to send is refused; its text (outside input) is never logged whole.
  if (printed.size() > XmlMsgPacker::kMaxText)
    return std::string("command ") + (cmd->Attribute("id") ? cmd->Attribute("id") : "?") + " of " +
           std::to_string(printed.size()) + " bytes, not logged";
  return printed;
}

HRESULT CConfMsgProcessor::WriteCmd(const TiXmlElement* cmd, uint16_t sessionId, bool log) {
  uint16_t id = 0;
  if (!WXmlParser_GetCommand(const_cast<TiXmlElement*>(cmd), &id)) return 0;
  if (!m_packer.IsBound()) {
    meetingcore::CoreLog("WriteCmd: command %u dropped, the writer is not initialised.\n", id);
    return E_UNEXPECTED;
  }
  // The masked print is as long as the real one; a text past the packer's limit would be
  // refused while packing, so it is refused here, without logging it whole.
  const std::string printed = MaskedPrint(cmd);
  if (printed.size() > XmlMsgPacker::kMaxText) {
    meetingcore::CoreLog("WriteCmd: command %u of %zu bytes refused, longer than %u.\n", id, printed.size(),
                         XmlMsgPacker::kMaxText);
    return E_FAIL;
  }
  if (log) meetingcore::CoreLog("Write:%s.\n", printed.c_str());
  const HRESULT result = m_packer.SendXml(cmd, sessionId);
  // The session refuses a packed body larger than its packet.
  if (result == E_INVALIDARG) meetingcore::CoreLog("WriteCmd: command %u refused, too large for a session packet.\n", id);
  return result;
}
