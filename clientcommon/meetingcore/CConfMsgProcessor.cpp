#include "clientcommon/meetingcore/CConfMsgProcessor.h"

#include <cstring>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CoreLog.h"

namespace {

constexpr const char* kSecretNames[] = {"UserPassword", "RoomPassword", "ChairPwd", "Token", "CheckCode"};

bool IsSecret(const char* name) {
  for (const char* secret : kSecretNames)
    if (std::strcmp(name, secret) == 0) return true;
  return false;
}

void MaskSecrets(TiXmlElement* element) {
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* value = child->Attribute("val");
    if (value && IsSecret(child->Value())) child->SetAttribute("val", std::string(std::strlen(value), '*'));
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
