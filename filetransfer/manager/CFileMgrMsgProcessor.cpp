/*
 * Translates between the file manager's calls and the XML commands of the file-list server. Each
 * Write method builds one "cmd" element and passes it to Send, which packs it for a session and,
 * if asked, logs a masked copy. In the other direction ProcessMsg unpacks a message, picks the
 * handler by command id and calls the matching method of the reader, whose answer it returns. Init
 * must succeed before messages can be read, and Uninit cuts the link to the reader again.
 */
#include "filetransfer/manager/CFileMgrMsgProcessor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Utf8Cut.h"
#include "base/WXmlParser.h"
#include "base/ipaddr.h"
#include "filetransfer/manager/FileManagerLog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filemanager::FileManagerLog;

namespace {

// Children whose value the log shows only as '*', one per byte.
constexpr const char* kSecretChildren[] = {"UserPassword", "RoomPassword", "Token", "CheckCode"};

// The match is exact and respects case, so a new secret child must be added to the table under the
// very name its Write method uses.
bool IsSecret(const char* name) {
  for (const char* secret : kSecretChildren)
    if (std::strcmp(name, secret) == 0) return true;
  return false;
}

// Works on a copy, since the element itself is still to be sent or has to stay intact. Only direct
// children and their "val" attribute are masked: a token "abcd" is logged as "****".
std::string MaskedPrint(const TiXmlElement& cmd) {
  TiXmlElement copy(cmd);
  for (TiXmlElement* child = copy.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* value = child->Attribute("val");
    if (value && IsSecret(child->Value())) child->SetAttribute("val", std::string(std::strlen(value), '*').c_str());
  }
  return XmlMsgPacker::Print(&copy);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }
const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

// The 8703 and 8707 children, in order.
void AddItemChildren(TiXmlElement* cmd, const WFILELISTITEM& item) {
  WXmlParser_AddGuidValue(cmd, "Guid", &item.guidFile);
  WXmlParser_AddGuidValue(cmd, "GuidParent", &item.guidParent);
  WXmlParser_AddWStringValue(cmd, "FileDisplayName", item.szFileDisplayName);
  WXmlParser_AddWStringValue(cmd, "FileName", item.szFileName);
  WXmlParser_AddWStringValue(cmd, "FileExName", item.szFileExName);
  // Unsigned values travel as signed ones: a size of 3000000000 is written as -1294967296, and
  // IntOf's cast back to unsigned restores it.
  WXmlParser_AddIntValue(cmd, "FileSize", int(item.dwFileSize));
  WXmlParser_AddIntValue(cmd, "CreatorID", int(item.dwCreatorID));
  WXmlParser_AddIntValue(cmd, "FileType", item.wFileType);
  WXmlParser_AddIntValue(cmd, "FileWidth", item.wFileWidth);
  WXmlParser_AddIntValue(cmd, "FileHeight", item.wFileHeight);
  WXmlParser_AddIntValue(cmd, "SubFileCount", item.wSubFileCount);
  WXmlParser_AddIntValue(cmd, "CheckCode", int(item.dwCheckCode));
  WXmlParser_AddWStringValue(cmd, "FileUrl", item.szFileUrl);
  WXmlParser_AddIntValue(cmd, "ServerAppID", item.wFileServerAppID);
  WXmlParser_AddStringValue(cmd, "ServerAddrLink", item.szFileServerAddrLink);
}

// A text cut to fit capacity bytes with its zero, never inside a character.
void CopyCut(const char* text, char* out, size_t capacity) {
  // One byte is set aside for the zero, so capacity must be at least 1. With a capacity of 3,
  // "aéb" has room for two bytes, which would split the two-byte "é", so just "a" is kept.
  const size_t length = WBASELIB::Utf8CutLength(text, std::strlen(text), capacity - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// Starts at -1 so that an answer without a readable "Result" comes out as 65535. Since 0 means
// success, such an answer is taken as a failure.
uint16_t ResultOf(TiXmlElement* cmd) {
  int result = -1;
  WXmlParser_GetIntValue(cmd, "Result", &result);
  return uint16_t(result);
}

// A child that is missing reads as 0, so callers cannot tell it from a real 0.
uint32_t IntOf(TiXmlElement* element, const char* name) {
  int value = 0;
  WXmlParser_GetIntValue(element, name, &value);
  return uint32_t(value);
}

}  // namespace

// The pointers are stored only after the packer is ready; a failed Init leaves them as they were.
bool CFileMgrMsgProcessor::Init(ISessionManager2* manager, IFileMgrMsgReader* reader) {
  if (!manager || !reader) return false;
  if (!m_packer.Init(manager, 1)) return false;
  m_manager = manager;
  m_reader = reader;
  return true;
}

// With the reader cleared, ProcessMsg refuses whatever still arrives, and WriteLoginReq no longer
// asks for session details.
void CFileMgrMsgProcessor::Uninit() {
  m_packer.Uninit();
  m_manager = nullptr;
  m_reader = nullptr;
}

// Logs through MaskedPrint, so the raw element must not be logged by callers either.
void CFileMgrMsgProcessor::Send(const TiXmlElement& cmd, uint16_t sessionId, bool log) {
  m_packer.SendXml(&cmd, sessionId);
  if (log) FileManagerLog("Write:ID:%u,data:%s.\n", unsigned(sessionId), MaskedPrint(cmd).c_str());
}

void CFileMgrMsgProcessor::WriteLoginReq(const FileListLogin& login, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kLoginReq);
  WXmlParser_SetVersion(&cmd, "0");
  WXmlParser_AddStringValue(&cmd, "RoomNodeID", OrEmpty(login.roomNodeId));
  WXmlParser_AddIntValue(&cmd, "TerminalType", login.terminalType);
  WXmlParser_AddIntValue(&cmd, "RoomID", login.roomId);
  WXmlParser_AddIntValue(&cmd, "LoginNameType", login.loginNameType);
  WXmlParser_AddStringValue(&cmd, "UserNodeID", OrEmpty(login.userNodeId));
  WXmlParser_AddWStringValue(&cmd, "UserName", OrEmpty(login.userName));
  WXmlParser_AddStringValue(&cmd, "Token", OrEmpty(login.token));
  // The server's address is an extra: without a manager or session details the login goes out
  // without that child.
  SESSION_INFO info{};
  if (m_manager && m_manager->GetSessionInfo(sessionId, &info) == S_OK) {
    char ip[WBASELIB::kIpTextSize];
    WBASELIB::IPv4ToString(info.remoteAddr, ip);
    char address[48];
    std::snprintf(address, sizeof address, "%s:%d", ip, int(info.remotePort));
    WXmlParser_AddStringValue(&cmd, "LoginServerAddr", address);
  }
  WXmlParser_AddStringValue(&cmd, "UserPassword", OrEmpty(login.userPassword));
  WXmlParser_AddStringValue(&cmd, "RoomPassword", OrEmpty(login.roomPassword));
  // The login writes its own log line before sending, and so passes false below to avoid a second
  // one.
  FileManagerLog("WriteLoginReq:%s.\n", MaskedPrint(cmd).c_str());
  Send(cmd, sessionId, false);
}

void CFileMgrMsgProcessor::WriteLogoutReq(uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kLogoutReq);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteSendFileReq(const GUID& guid, const wchar_t* extName, uint32_t fileSize,
                                            uint8_t saveInServer, uint8_t convert, const char* convertFormat,
                                            uint16_t quality, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kSendFileReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  WXmlParser_AddWStringValue(&cmd, "ExtName", OrEmpty(extName));
  WXmlParser_AddIntValue(&cmd, "FileSize", int(fileSize));
  // Any value other than 0 is sent as 1, so the server sees plain flags.
  WXmlParser_AddIntValue(&cmd, "SaveInServer", saveInServer ? 1 : 0);
  WXmlParser_AddIntValue(&cmd, "NeedConvert", convert ? 1 : 0);
  WXmlParser_AddStringValue(&cmd, "ConvertFormat", OrEmpty(convertFormat));
  WXmlParser_AddIntValue(&cmd, "ConvertDPIQuality", quality);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteAddFileReq(const WFILELISTITEM& item, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kAddFileReq);
  // Files and directories share one set of children; a change in AddItemChildren alters both
  // requests.
  AddItemChildren(&cmd, item);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteRefreshReq(uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kRefreshReq);
  // Sent without a log line, unlike the other short requests.
  Send(cmd, sessionId, false);
}

void CFileMgrMsgProcessor::WriteDelFileReq(const GUID& guid, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kDelFileReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteAddDirReq(const WFILELISTITEM& item, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kAddDirReq);
  AddItemChildren(&cmd, item);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteDelDirReq(const GUID& guid, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kDelDirReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteRenameReq(const GUID& guid, const wchar_t* name, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kRenameReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  // A null name is sent as an empty text, not left out.
  WXmlParser_AddWStringValue(&cmd, "FileDisplayName", OrEmpty(name));
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteMoveFileReq(const GUID& guid, const GUID& parent, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kMoveFileReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  // The child is called "ParentGuid" here but "GuidParent" in list items; ProcessMsg reads the
  // move's answer under this same name.
  WXmlParser_AddGuidValue(&cmd, "ParentGuid", &parent);
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteRecvFileReq(const GUID& guid, uint32_t checkCode, uint16_t appId,
                                            const char* addrLink, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kRecvFileReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  WXmlParser_AddIntValue(&cmd, "CheckCode", int(checkCode));
  // This request and its answer use "SrvAppID" and "SrvAddrLink", whereas list items use
  // "ServerAppID" and "ServerAddrLink". The two sets are not interchangeable.
  WXmlParser_AddIntValue(&cmd, "SrvAppID", appId);
  WXmlParser_AddStringValue(&cmd, "SrvAddrLink", OrEmpty(addrLink));
  Send(cmd, sessionId, true);
}

void CFileMgrMsgProcessor::WriteCancelSendReq(const GUID& guid, uint16_t sessionId) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, kCancelSendReq);
  WXmlParser_AddGuidValue(&cmd, "Guid", &guid);
  Send(cmd, sessionId, true);
}

// One message may carry many entries, and each goes to the reader as soon as it is read. The
// result is that of the last entry delivered, or false if there was none.
bool CFileMgrMsgProcessor::ReadItems(TiXmlElement& cmd, const char* childName, bool dir) {
  bool taken = false;
  for (TiXmlElement* child = cmd.FirstChildElement(childName); child;
       child = child->NextSiblingElement(childName)) {
    WFILELISTITEM item;
    // The GUID is an entry's identity, so one without it is skipped and the rest are still read.
    if (!WXmlParser_GetGuidValue(child, "Guid", &item.guidFile)) continue;
    WXmlParser_GetGuidValue(child, "GuidParent", &item.guidParent);
    WXmlParser_GetWStringValue(child, "FileDisplayName", item.szFileDisplayName, WFILELISTITEM::kNameChars);
    item.dwCreatorID = IntOf(child, "CreatorID");
    item.wFileType = uint16_t(IntOf(child, "FileType"));
    // For a directory only the GUIDs, display name, creator and type are read; the remaining
    // fields keep their initial values.
    if (!dir) {
      WXmlParser_GetWStringValue(child, "FileName", item.szFileName, WFILELISTITEM::kNameChars);
      WXmlParser_GetWStringValue(child, "FileExName", item.szFileExName, WFILELISTITEM::kExtensionChars);
      item.dwFileSize = IntOf(child, "FileSize");
      item.wFileWidth = uint16_t(IntOf(child, "FileWidth"));
      item.wFileHeight = uint16_t(IntOf(child, "FileHeight"));
      item.wSubFileCount = uint16_t(IntOf(child, "SubFileCount"));
      item.dwCheckCode = IntOf(child, "CheckCode");
      WXmlParser_GetWStringValue(child, "FileUrl", item.szFileUrl, WFILELISTITEM::kUrlChars);
      item.wFileServerAppID = uint16_t(IntOf(child, "ServerAppID"));
      if (const char* link = WXmlParser_GetStringValue(child, "ServerAddrLink", nullptr, 0))
        CopyCut(link, item.szFileServerAddrLink, sizeof item.szFileServerAddrLink);
    }
    taken = dir ? m_reader->OnAddDir(item) : m_reader->OnAddFile(item);
  }
  return taken;
}

bool CFileMgrMsgProcessor::ReadConvertInfo(TiXmlElement& cmd) {
  FileConvertInfo info;
  // GUID and status are required, as a state without them belongs to no upload or says nothing.
  // The other numbers fall back to 0.
  if (!WXmlParser_GetGuidValue(&cmd, "Guid", &info.guid)) return false;
  int status = 0;
  if (!WXmlParser_GetIntValue(&cmd, "ConvertStatus", &status)) return false;
  info.dwConvertStatus = uint32_t(status);
  info.dwRemainTime = IntOf(&cmd, "RemainTime");
  info.dwFileSize = IntOf(&cmd, "FileSize");
  info.dwSubFileCount = IntOf(&cmd, "SubFileCount");
  info.dwFileWidth = IntOf(&cmd, "FileWidth");
  info.dwFileHeight = IntOf(&cmd, "FileHeight");
  info.dwCheckCode = IntOf(&cmd, "CheckCode");
  info.dwQueueFiles = IntOf(&cmd, "QueueFiles");
  // A 0 here, also from a missing child, makes OnConvertFile keep the application id the item
  // already has.
  info.dwServerAppID = IntOf(&cmd, "ServerAppID");
  if (const char* link = WXmlParser_GetStringValue(&cmd, "ServerAddrLink", nullptr, 0))
    CopyCut(link, info.szServerAddrLink, sizeof info.szServerAddrLink);
  // Only whole values: a cut URL or extension would name something else.
  WXmlParser_GetStringValue(&cmd, "FileUrl", info.szFileUrl, sizeof info.szFileUrl);
  WXmlParser_GetStringValue(&cmd, "FileExName", info.szFileExName, sizeof info.szFileExName);
  return m_reader->OnConvertFile(info);
}

// Returns false for a message that cannot be read or is not known; otherwise the reader's method
// decides the result.
bool CFileMgrMsgProcessor::ProcessMsg(const uint8_t* data, uint32_t length) {
  if (!m_reader) {
    FileManagerLog("CFileMgrMsgProcessor::ProcessMsg reader is empty!.\n");
    return false;
  }
  TiXmlElement cmd("cmd");
  if (!m_packer.RecvXml(data, length, &cmd)) {
    FileManagerLog("CFileMgrMsgProcessor::ProcessMsg m_msgPack faild!.\n");
    return false;
  }
  uint16_t id = 0;
  if (!WXmlParser_GetCommand(&cmd, &id)) {
    FileManagerLog("CFileMgrMsgProcessor::ProcessMsg WXmlParser_GetCommand faild!.\n");
    return false;
  }
  // Logged in decimal and hexadecimal: 8703 appears as "8703 0x21ff".
  FileManagerLog("CFileMgrMsgProcessor::ProcessMsg %u 0x%x.\n", unsigned(id), unsigned(id));

  // These commands are handled before the shared GUID check below: the lists carry their GUIDs in
  // the children, the login answer needs none, and ReadConvertInfo reads its own.
  if (id == kAddFile) return ReadItems(cmd, "File", false);
  if (id == kAddDir) return ReadItems(cmd, "FileDir", true);
  if (id == kConvertFile) return ReadConvertInfo(cmd);
  if (id == kLoginRep) {
    return m_reader->OnLoginRep(IntOf(&cmd, "UserID"), ResultOf(&cmd), uint8_t(IntOf(&cmd, "Right")),
                                uint8_t(IntOf(&cmd, "EnableSaveFile")));
  }

  GUID guid{};
  // The remaining commands all concern one entry, so without its GUID none of them reaches the
  // reader. An unknown id without a GUID ends here as well.
  if (!WXmlParser_GetGuidValue(&cmd, "Guid", &guid)) return false;
  switch (id) {
    case kSendFileRep:
    case kRecvFileRep: {
      const uint16_t result = ResultOf(&cmd);
      const uint32_t checkCode = IntOf(&cmd, "CheckCode");
      const uint16_t appId = uint16_t(IntOf(&cmd, "SrvAppID"));
      // Null when the child is missing. The upload and download handlers then leave the link their
      // item already has.
      const char* link = WXmlParser_GetStringValue(&cmd, "SrvAddrLink", nullptr, 0);
      return id == kSendFileRep ? m_reader->OnSendFileRep(guid, result, checkCode, appId, link)
                                : m_reader->OnRecvFileRep(guid, result, checkCode, appId, link);
    }
    case kAddFileRep:
      return m_reader->OnAddFileRep(guid, ResultOf(&cmd));
    case kDelFileRep:
      return m_reader->OnDelFileRep(guid, ResultOf(&cmd));
    case kDelFile:
      return m_reader->OnDelFile(guid);
    case kAddDirRep:
      return m_reader->OnAddDirRep(guid, ResultOf(&cmd));
    case kDelDirRep:
      return m_reader->OnDelDirRep(guid, ResultOf(&cmd));
    case kDelDir:
      return m_reader->OnDelDir(guid);
    case kRenameRep: {
      // Zeroed first, so an answer without a name hands the reader an empty text.
      wchar_t name[WFILELISTITEM::kNameChars] = {};
      WXmlParser_GetWStringValue(&cmd, "FileDisplayName", name, WFILELISTITEM::kNameChars);
      return m_reader->OnRenameRep(guid, name, ResultOf(&cmd));
    }
    case kMoveFileRep: {
      GUID parent{};
      // A move needs its target too; without the parent's GUID the answer is dropped.
      if (!WXmlParser_GetGuidValue(&cmd, "ParentGuid", &parent)) return false;
      return m_reader->OnMoveFileRep(guid, parent, ResultOf(&cmd));
    }
    default:
      return false;
  }
}
