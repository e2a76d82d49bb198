#pragma once
// A chat message (6512 sent, 6529 with a moderator's verdict, 6612 received) and the
// elements that carry it. Pump thread.
#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace meetingcore {

// The Windows LOGFONTW members, in their order; the face name is 32 UTF-16 units with
// the terminator.
struct ChatFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};

  // Sets the face name, cut to 31 units without splitting a character.
  void SetFaceName(const std::wstring& name);
  std::wstring FaceName() const;
};
using LOGFONTW = ChatFont;

struct ChatLiveUser {
  uint32_t dwUserType = 0;
  uint32_t dwLiveUserID = 0;
  std::wstring strDisplayName;
};

struct ChatMsgInfo {
  uint32_t dwSerialNumber = 0;
  int64_t tmRecvTime = 0;
  std::wstring strText;
  uint32_t dwColor = 0;
  uint32_t dwHasFont = 0;
  ChatFont font;
  uint32_t dwNeedCheck = 0;
  uint32_t dwSrcUserID = 0;
  ChatLiveUser srcLiveUser;
  uint32_t dwDstUserID = 0;
  ChatLiveUser dstLiveUser;
};

// Largest UTF-8 live-user name with its terminator that peers take.
constexpr uint32_t kLiveUserNameBuffer = 512;

void WriteChatMsgXml(TiXmlElement* cmd, const ChatMsgInfo& chat);
void WriteChatLiveUserXml(TiXmlElement* cmd, const ChatLiveUser& src, const ChatLiveUser& dst);

}  // namespace meetingcore
