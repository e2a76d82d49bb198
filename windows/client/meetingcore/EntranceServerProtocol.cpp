#include "windows/client/meetingcore/EntranceServerProtocol.h"

#include <cstring>

#include "base/WXmlParser.h"
#include "windows/client/base/WinXmlCommand.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

// "PORT:ADDR[,ADDR...]": false unless there is a ':', a port of 1 to 65535 before it
// and something after it.
bool ReadResolveEntry(const char* text, HostResolveEntry* entry) {
  const char* colon = std::strchr(text, ':');
  if (!colon || colon[1] == '\0') return false;
  uint32_t port = 0;
  for (const char* c = text; c < colon && *c >= '0' && *c <= '9'; ++c) {
    port = port * 10 + uint32_t(*c - '0');
    // A port past 65535 would name another port once cut to 16 bits.
    if (port > 65535) return false;
  }
  if (port == 0) return false;
  entry->nPort = int32_t(port);
  const std::string addresses(colon + 1);
  size_t start = 0;
  while (true) {
    const size_t comma = addresses.find(',', start);
    entry->lsAddress.push_back(addresses.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace

namespace EntranceServerProtocol {

bool WriteEntranceConfigReq(TiXmlElement* cmd) {
  const ProductInfo* product = KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef();
  if (!cmd || !product) return false;
  WXmlParser_SetCommand(cmd, 1000);
  WXmlParser_SetVersion(cmd, "1.0");
  WXmlParser_AddIntValue(cmd, "TerminalType", product->nTerminalType);
  XmlAddWide(cmd, "ClientVersion", product->strVersion);
  XmlAddWide(cmd, "DeviceID", product->strDeviceID);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

std::shared_ptr<SessionMsg> ParseEntranceConfigRep(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  auto msg = std::make_shared<EntranceConfigMsg>();
  auto& [platform, version, address, resolve] = msg->data;
  platform = XmlWide(cmd, "PlatformType");
  version = XmlWide(cmd, "Version");
  address = XmlWide(cmd, "ConfigCenterAddr");
  WXmlParser_GetStringValueA(cmd, "ConfigCenterAddr", &resolve.strHost);
  const size_t scheme = resolve.strHost.find("//");
  if (scheme != std::string::npos) resolve.strHost.erase(0, scheme + 2);
  for (TiXmlElement* item = cmd->FirstChildElement("ConfigCenterResolve"); item;
       item = item->NextSiblingElement("ConfigCenterResolve")) {
    const char* text = item->Attribute("val");
    if (!text) break;
    HostResolveEntry entry;
    if (ReadResolveEntry(text, &entry)) resolve.lsResolve.push_back(std::move(entry));
  }
  return msg;
}

}  // namespace EntranceServerProtocol
}  // namespace meetingcore
