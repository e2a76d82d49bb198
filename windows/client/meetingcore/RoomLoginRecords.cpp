/*
 * Copies the attributes of login reply elements into plain records, giving a fallback for the
 * numeric ones. The readers for departments, video setting, user and overrides stand alone, while
 * ParseRoomInfo also runs ParseRoomConfig on the same element when given a config. List readers
 * append to what the caller passes; record readers overwrite the fields they read and leave the
 * others as they were.
 */
#include "windows/client/meetingcore/RoomLoginRecords.h"

#include <cstdlib>

#include "base/Utf16Text.h"
#include "base/WXmlParser.h"
#include "platform/clock.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {

constexpr uint32_t kMaxPermissionNameUnits = 31;

// Keeps the low eight bits only: 256 reads as 0 and -1 as 255.
uint8_t Byte(TiXmlElement* e, const char* name, int32_t fallback) { return uint8_t(XmlInt(e, name, fallback)); }

// The layouts a room allows by its broadcast video count, when it names none.
void DefaultLayouts(int32_t videoCount, std::set<std::string>* layouts) {
  static const struct {
    int32_t above;
    const char* names[4];
  } kSteps[] = {
      {0, {"WVT", "WVP", "WVA", "WV1"}}, {1, {"WV2", "WV3"}}, {2, {"WV4"}},   {4, {"WV6"}},
      {6, {"WV9"}},                      {9, {"WV12"}},       {12, {"WV16"}}, {16, {"WV25"}},
      {25, {"WV36"}},                    {36, {"WV49"}},      {49, {"WV64"}},
  };
  // W1 is allowed whatever the count, so a count of zero or less still leaves one layout.
  layouts->insert("W1");
  for (const auto& step : kSteps) {
    // The steps must stay in ascending order, as the first one not exceeded ends the walk. A count
    // of 16 passes the step above 12 and stops at the one above 16, so WV16 is the largest layout;
    // WV25 needs 17.
    if (videoCount <= step.above) break;
    for (const char* name : step.names)
      if (name) layouts->insert(name);
  }
}

}  // namespace

void VideoSizeOfCode(int32_t code, int32_t* width, int32_t* height) {
  switch (code) {
    case 4: *width = 640, *height = 480; return;
    case 5:
    case 6: *width = 720, *height = 576; return;
    case 7: *width = 1280, *height = 720; return;
    case 8: *width = 1920, *height = 1080; return;
    case 12: *width = 3840, *height = 2160; return;
    // Any other code, including the 0 that ParseVideoSetting passes as its fallback, gives 352 x
    // 288.
    default: *width = 352, *height = 288; return;
  }
}

void ParseDeptList(TiXmlElement* element, std::list<DeptNodeInfo>* list) {
  if (!element || !list) return;
  for (TiXmlElement* dept = element->FirstChildElement("Dept"); dept; dept = dept->NextSiblingElement("Dept")) {
    DeptNodeInfo node;
    node.nNodeType = 1;
    node.strNodeID = XmlWide(dept, "NodeID");
    node.strNodeName = XmlWide(dept, "NodeName");
    node.strParentNodeID = XmlWide(dept, "ParentNodeID");
    list->push_back(std::move(node));
  }
}

void ParseRoomInfo(TiXmlElement* element, RoomInfo* info, RoomConfig* config) {
  if (!element || !info) return;
  info->strRoomName = XmlWide(element, "Name");
  info->nCompanyID = XmlInt(element, "CompanyID", 0);
  info->bMode = Byte(element, "Mode", 0);
  info->bLock = Byte(element, "Lock", 0);
  info->bEnableChatMsgCheck = Byte(element, "EnableChatMsgCheck", 0);
  info->bEnableSendFile = Byte(element, "EnableSendFile", 0);
  info->bEnableVoiceMotivation = Byte(element, "EnableVoiceMotivation", 0);
  info->bEnableKeepVideo = Byte(element, "EnableKeepVideo", 0);
  info->bEnableAssistUser = Byte(element, "EnableAssistUser", 1);
  info->bEnableMultiLanguage = Byte(element, "EnableMultiLanguage", 0);
  info->bServerRecordStatus = Byte(element, "ServerRecordStatus", 0);
  info->bH323VideoMode = Byte(element, "H323VideoMode", 0);
  info->bEnableMultiDataSharer = Byte(element, "EnableMultiDataSharer", 1);
  info->bEnableForceOperateUserAV = Byte(element, "EnableForceOperateUserAV", 0);
  // Local time now, in whole seconds; it stands as the start time unless both server times are
  // present.
  info->tmStartTime = int64_t(platform::WallUs() / 1000000u);
  int32_t start = 0, current = 0;
  if (XmlIntIf(element, "StartTime", &start) && XmlIntIf(element, "CurTime", &current)) {
    // The server's clock differs from ours: only the elapsed time carries over.
    info->tmStartTime -= int64_t(int32_t(uint32_t(current) - uint32_t(start)));
  }
  if (config) ParseRoomConfig(element, config);
}

void ParseRoomConfig(TiXmlElement* element, RoomConfig* config) {
  if (!config) return;
  // A missing element or RoomConfig child doesn't end the call: the fields are still assigned and
  // the layouts rebuilt, so a reused config keeps no layouts from an earlier room.
  TiXmlElement* e = element ? element->FirstChildElement("RoomConfig") : nullptr;
  config->bEnableWB = Byte(e, "EnableWB", 1);
  config->bEnableWeb = Byte(e, "EnableWeb", 1);
  config->bEnableApp = Byte(e, "EnableApp", 1);
  config->bEnableMedia = Byte(e, "EnableMedia", 1);
  config->bEnableChat = Byte(e, "EnableChat", 1);
  config->bEnableFile = Byte(e, "EnableFile", 1);
  config->bEnableVote = Byte(e, "EnableVote", 1);
  config->bEnableAudio = Byte(e, "EnableAudio", 1);
  config->bEnableVideo = Byte(e, "EnableVideo", 1);
  config->bEnableMultiVideo = Byte(e, "EnableMultiVideo", 0);
  config->bEnableDualDisp = Byte(e, "EnableDualDisp", 0);
  config->bEnableAVMix = Byte(e, "EnableAVMix", 0);
  config->bWndMode = Byte(e, "WndMode", 0);
  config->nAudioBrdCount = XmlInt(e, "AudioBrdCount", 16);
  config->nVideoBrdCount = XmlInt(e, "VideoBrdCount", 16);
  config->nVideoRcvCountChair = XmlInt(e, "VideoRcvCountChair", 16);
  config->nVideoRcvCountAttender = XmlInt(e, "VideoRcvCountAttender", 16);
  config->nVideoWidth = XmlInt(e, "VideoWidth", 720);
  config->nVideoHeight = XmlInt(e, "VideoHeight", 576);
  config->nVideoBitrate = XmlInt(e, "VideoBitrate", 1000);
  config->nVideoFrameRate = XmlInt(e, "VideoFrameRate", 30);
  config->nVideoBitrate2 = XmlInt(e, "VideoBitrate", 1000);
  config->setLayout.clear();
  const char* text = e ? WXmlParser_GetStringValue(e, "Layout", nullptr, 0) : nullptr;
  if (!text) {
    // Depends on nVideoBrdCount having been read above; the default layouts follow from it.
    DefaultLayouts(config->nVideoBrdCount, &config->setLayout);
    return;
  }
  const std::string all(text);
  // Splits at commas and skips empty pieces, so "WV2,,WV4" gives two layouts. Pieces are not
  // trimmed. An empty text gives none, and the defaults are not used for it. At the end of the
  // text, begin becomes size + 1, which ends the loop.
  for (size_t begin = 0; begin <= all.size();) {
    size_t end = all.find(',', begin);
    if (end == std::string::npos) end = all.size();
    if (end > begin) config->setLayout.insert(all.substr(begin, end - begin));
    begin = end + 1;
  }
  // A room that allows only the second single view shows the first.
  if (config->setLayout.size() == 1 && *config->setLayout.begin() == "W2") config->setLayout = {"W1"};
}

void ParseVideoSetting(TiXmlElement* element, RoomDefaultAVConfig* config) {
  if (!element || !config) return;
  config->bUseSetting = Byte(element, "UseSetting", 0);
  // With the setting off, the codec, size and bitrate fields keep whatever the record held before.
  if (config->bUseSetting == 0) return;
  config->nVideoCodec = XmlInt(element, "VideoCodec", 0);
  VideoSizeOfCode(XmlInt(element, "VideoSize", 0), &config->nVideoWidth, &config->nVideoHeight);
  config->nVideoEncoderMode = XmlInt(element, "VideoEncoderMode", 0);
  config->nVideoQuality = XmlInt(element, "VideoQuality", 0);
  config->nVideoBitrate = XmlInt(element, "VideoBitrate", 0);
}

// Fills only what the element describes; the user id, the name and the audio, video and sharing
// states stay as the caller set them.
void ParseUserInfo(TiXmlElement* element, RoomUserInfo* user) {
  if (!element || !user) return;
  user->strRole = XmlWide(element, "Role");
  user->bUserLevel = Byte(element, "UserLevel", 0);
  user->strUserNodeID = XmlWide(element, "UserNodeID");
  user->strDeptID = XmlWide(element, "DeptID");
  user->strUserIP = XmlWide(element, "UserIP");
  user->detail.bSex = Byte(element, "Sex", 0);
  user->detail.strDisplayName = XmlWide(element, "DisplayName");
  user->detail.strTel = XmlWide(element, "Tel");
  user->detail.strMobile = XmlWide(element, "Mobile");
  user->detail.strEMail = XmlWide(element, "EMail");
  user->detail.dwSeatList = uint32_t(XmlInt(element, "SeatList", 1000));
  user->bCallRight = Byte(element, "CallRight", 0);
  user->bSuperManager = Byte(element, "SuperManager", 0);
  // The fallback is -1, not the 0 a fresh record starts with, so a record read without the
  // attribute differs from one never read.
  user->nBuyServer = XmlInt(element, "BuyServer", -1);
}

// Appends overrides in document order, duplicates included. Unlike the role permission reader, it
// keeps denials, since an override must be able to take away what a role grants. Children of the
// listed elements are not visited.
void ReadStringListXml(TiXmlElement* element, PermissionList* list) {
  if (!element || !list) return;
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* value = child->Attribute("val");
    if (!value) continue;
    // Text that isn't a number converts to 0 and so counts as a denial; only a missing attribute
    // skips the element.
    const int32_t state = std::atoi(value);
    if (state == kPermissionRemove) continue;
    std::wstring name;
    if (!WBASELIB::Utf8ToWideWithin(child->Value(), kMaxPermissionNameUnits, &name) || name.empty()) continue;
    // States other than 0 and 1 pass through unchanged: a val of 5 is stored as 5, so whoever
    // consumes the list must cope with values the enum does not name.
    list->emplace_back(std::move(name), PermissionState(state));
  }
}

}  // namespace meetingcore
