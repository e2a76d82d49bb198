/*
 * Converts a font's face name between wide text and its fixed UTF-16 field, and writes a chat
 * message as XML. The body writer emits the font only when the record has one, then hands both
 * live users to a second writer that may add nothing.
 */
#include "windows/client/meetingcore/ChatRecords.h"

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {

void ChatFont::SetFaceName(const std::wstring& name) {
  // At most 31 units come back, so the index stays inside the array and the last unit is zero.
  const std::wstring cut = WBASELIB::CutToUtf16Units(name, 31);
  size_t at = 0;
  for (wchar_t wc : cut) {
    const uint32_t c = uint32_t(wc);
    // Only a 32-bit wchar_t gets here: 0x1F600 is stored as 0xD83D and 0xDE00. With 16 bits the
    // units are copied unchanged.
    if (c > 0xFFFF) {
      lfFaceName[at++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      lfFaceName[at++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      lfFaceName[at++] = char16_t(c);
    }
  }
  while (at < 32) lfFaceName[at++] = 0;
}

std::wstring ChatFont::FaceName() const {
  std::wstring name;
  for (size_t i = 0; i < 32 && lfFaceName[i]; ++i) {
    const char16_t u = lfFaceName[i];
    // The bound on i + 1 keeps the look-ahead inside the field when the last unit is a high
    // surrogate.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < 32 && lfFaceName[i + 1] >= 0xDC00 && lfFaceName[i + 1] < 0xE000) {
      name.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (lfFaceName[i + 1] - 0xDC00)));
      ++i;
    } else if (u < 0xD800 || u >= 0xE000) {
      name.push_back(wchar_t(u));
    }  // an unpaired surrogate is no character: left out
  }
  return name;
}

void WriteChatMsgXml(TiXmlElement* cmd, const ChatMsgInfo& chat) {
  if (!cmd) return;
  XmlAddU32(cmd, "SrcUserID", chat.dwSrcUserID);
  XmlAddU32(cmd, "DstUserID", chat.dwDstUserID);
  XmlAddU32(cmd, "Color", chat.dwColor);
  XmlAddWide(cmd, "Text", chat.strText);
  if (chat.dwHasFont != 0) {
    TiXmlElement* font = cmd->InsertEndChild(TiXmlElement("Font"))->ToElement();
    std::string face;
    WBASELIB::WideToUtf8String(chat.font.FaceName(), &face);
    font->SetAttribute("Name", face.c_str());
    font->SetAttribute("Width", chat.font.lfWidth);
    font->SetAttribute("Height", chat.font.lfHeight);
    font->SetAttribute("Weight", chat.font.lfWeight);
    font->SetAttribute("Underline", int(chat.font.lfUnderline));
    font->SetAttribute("StrikeOut", int(chat.font.lfStrikeOut));
    font->SetAttribute("CharSet", int(chat.font.lfCharSet));
    font->SetAttribute("Italic", int(chat.font.lfItalic));
  }
  WriteChatLiveUserXml(cmd, chat.srcLiveUser, chat.dstLiveUser);
}

void WriteChatLiveUserXml(TiXmlElement* cmd, const ChatLiveUser& src, const ChatLiveUser& dst) {
  // The source alone decides: without its type and id, the destination is not written either.
  if (!cmd || src.dwUserType == 0 || src.dwLiveUserID == 0) return;
  XmlAddU32(cmd, "SrcUserType", src.dwUserType);
  XmlAddU32(cmd, "SrcLiveUserId", src.dwLiveUserID);
  // A name of 510 bytes passes, as 510 + 1 does not exceed 511; one of 511 bytes is dropped whole,
  // not cut.
  std::string name;
  // Peers read the name into 512 bytes: a longer one goes out empty.
  if (!WBASELIB::WideToUtf8String(src.strDisplayName, &name) || name.size() + 1 > kLiveUserNameBuffer - 1)
    name.clear();
  WXmlParser_AddStringValue(cmd, "SrcLiveUserName", name.c_str());
  XmlAddU32(cmd, "DstUserType", dst.dwUserType);
  XmlAddU32(cmd, "DstLiveUserId", dst.dwLiveUserID);
}

}  // namespace meetingcore
