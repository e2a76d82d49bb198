#pragma once
// The entrance server's command: the configuration request (1000) and its reply (1100).
// Stateless; writers on the caller's thread, the reader on the entrance session's pump.
#include <tinyxml.h>

#include <memory>
#include <string>

#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

// (PlatformType, Version, ConfigCenterAddr, host resolution)
using EntranceConfigMsg = SessionMsgMultiData<std::wstring, std::wstring, std::wstring, HostResolve>;

namespace EntranceServerProtocol {

// TerminalType, ClientVersion and DeviceID of the product information.
bool WriteEntranceConfigReq(TiXmlElement* cmd);
// Empty only for a null element; the entrance server decides whether the reply is usable.
std::shared_ptr<SessionMsg> ParseEntranceConfigRep(TiXmlElement* cmd);

}  // namespace EntranceServerProtocol
}  // namespace meetingcore
