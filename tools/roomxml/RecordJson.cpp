#include "tools/roomxml/RecordJson.h"

#include <cstdint>

#include "base/Utf16Text.h"

namespace roomxml {
namespace {

using namespace meetingcore;

void Key(JsonWriter& w, const char* k) { w.Key(k); }
void Int(JsonWriter& w, const char* k, int64_t v) { w.Key(k), w.Int64(v); }
void Str(JsonWriter& w, const char* k, const std::string& v) { w.Key(k), w.String(v.c_str(), rapidjson::SizeType(v.size())); }
void Wide(JsonWriter& w, const char* k, const std::wstring& v) {
  std::string utf8;
  WBASELIB::WideToUtf8String(v, &utf8);
  Str(w, k, utf8);
}
std::string Utf8(const std::wstring& v) {
  std::string utf8;
  WBASELIB::WideToUtf8String(v, &utf8);
  return utf8;
}

void Area(JsonWriter& w, const char* k, const LayoutDataArea& a) {
  Key(w, k);
  w.StartObject();
  Int(w, "ID", a.bID);
  Int(w, "ScreenID", a.bScreenID);
  Int(w, "Style", a.nStyle);
  Int(w, "UserData", a.nUserData);
  Key(w, "Items");
  w.StartArray();
  for (const LayoutItem& i : a.lsItem) {
    w.StartObject();
    Int(w, "Pos", i.bPos);
    Int(w, "Type", i.nType);
    Int(w, "Data", i.nData);
    Int(w, "UserData", i.nUserData);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

// The first member whose value did not fit its field; empty while all did.
std::string g_badMember;

void NoteBadMember(const char* k) {
  if (g_badMember.empty()) g_badMember = k;
}

// A 32-bit field takes signed and unsigned values alike (u32 fields print as signed).
int32_t GetInt(const rapidjson::Value& j, const char* k, int32_t fallback) {
  if (!j.IsObject()) return fallback;
  auto it = j.FindMember(k);
  if (it == j.MemberEnd()) return fallback;
  const rapidjson::Value& v = it->value;
  if (v.IsInt64() && v.GetInt64() >= INT32_MIN && v.GetInt64() <= int64_t(UINT32_MAX))
    return int32_t(uint32_t(v.GetInt64()));
  NoteBadMember(k);
  return fallback;
}

std::wstring GetWide(const rapidjson::Value& j, const char* k) {
  std::wstring out;
  if (!j.IsObject()) return out;
  auto it = j.FindMember(k);
  if (it == j.MemberEnd()) return out;
  if (!it->value.IsString() || !WBASELIB::Utf8ToWideWithin(it->value.GetString(), 1u << 20, &out)) NoteBadMember(k);
  return out;
}

void AreaFromJson(const rapidjson::Value& j, LayoutDataArea* a) {
  if (!j.IsObject()) return;
  a->bID = uint8_t(GetInt(j, "ID", a->bID));
  a->bScreenID = uint8_t(GetInt(j, "ScreenID", a->bScreenID));
  a->nStyle = GetInt(j, "Style", a->nStyle);
  a->nUserData = GetInt(j, "UserData", a->nUserData);
  auto items = j.FindMember("Items");
  if (items == j.MemberEnd() || !items->value.IsArray()) return;
  a->lsItem.clear();
  for (const auto& i : items->value.GetArray()) {
    LayoutItem item;
    item.bPos = uint8_t(GetInt(i, "Pos", 0));
    item.nType = GetInt(i, "Type", 0);
    item.nData = GetInt(i, "Data", 0);
    item.nUserData = GetInt(i, "UserData", 0);
    a->lsItem.push_back(item);
  }
}

void LiveFromJson(const rapidjson::Value& j, const char* k, ChatLiveUser* u) {
  if (!j.IsObject()) return;
  auto it = j.FindMember(k);
  if (it == j.MemberEnd()) return;
  u->dwUserType = uint32_t(GetInt(it->value, "UserType", 0));
  u->dwLiveUserID = uint32_t(GetInt(it->value, "LiveUserID", 0));
  u->strDisplayName = GetWide(it->value, "Name");
}

}  // namespace

const char* BadMember() { return g_badMember.empty() ? nullptr : g_badMember.c_str(); }

void ToJson(JsonWriter& w, const DeptNodeInfo& v) {
  w.StartObject();
  Int(w, "NodeType", v.nNodeType);
  Wide(w, "NodeID", v.strNodeID);
  Wide(w, "NodeName", v.strNodeName);
  Wide(w, "ParentNodeID", v.strParentNodeID);
  w.EndObject();
}

void ToJson(JsonWriter& w, const RoomInfo& v) {
  w.StartObject();
  Int(w, "CompanyID", v.nCompanyID);
  Wide(w, "Name", v.strRoomName);
  Int(w, "StartTime", v.tmStartTime);
  Int(w, "Mode", v.bMode);
  Int(w, "Lock", v.bLock);
  Int(w, "EnableChatMsgCheck", v.bEnableChatMsgCheck);
  Int(w, "EnableSendFile", v.bEnableSendFile);
  Int(w, "EnableVoiceMotivation", v.bEnableVoiceMotivation);
  Int(w, "EnableKeepVideo", v.bEnableKeepVideo);
  Int(w, "EnableAssistUser", v.bEnableAssistUser);
  Int(w, "EnableMultiLanguage", v.bEnableMultiLanguage);
  Int(w, "ServerRecordStatus", v.bServerRecordStatus);
  Int(w, "H323VideoMode", v.bH323VideoMode);
  Int(w, "EnableMultiDataSharer", v.bEnableMultiDataSharer);
  Int(w, "EnableForceOperateUserAV", v.bEnableForceOperateUserAV);
  w.EndObject();
}

void ToJson(JsonWriter& w, const RoomConfig& v) {
  w.StartObject();
  Int(w, "EnableWB", v.bEnableWB);
  Int(w, "EnableWeb", v.bEnableWeb);
  Int(w, "EnableApp", v.bEnableApp);
  Int(w, "EnableMedia", v.bEnableMedia);
  Int(w, "EnableChat", v.bEnableChat);
  Int(w, "EnableFile", v.bEnableFile);
  Int(w, "EnableVote", v.bEnableVote);
  Int(w, "EnableAudio", v.bEnableAudio);
  Int(w, "EnableVideo", v.bEnableVideo);
  Int(w, "EnableMultiVideo", v.bEnableMultiVideo);
  Int(w, "EnableDualDisp", v.bEnableDualDisp);
  Int(w, "EnableAVMix", v.bEnableAVMix);
  Int(w, "WndMode", v.bWndMode);
  Int(w, "AudioBrdCount", v.nAudioBrdCount);
  Int(w, "VideoBrdCount", v.nVideoBrdCount);
  Int(w, "VideoRcvCountChair", v.nVideoRcvCountChair);
  Int(w, "VideoRcvCountAttender", v.nVideoRcvCountAttender);
  Int(w, "VideoWidth", v.nVideoWidth);
  Int(w, "VideoHeight", v.nVideoHeight);
  Int(w, "VideoBitrate", v.nVideoBitrate);
  Int(w, "VideoFrameRate", v.nVideoFrameRate);
  Int(w, "VideoBitrate2", v.nVideoBitrate2);
  Key(w, "Layout");
  w.StartArray();
  for (const std::string& name : v.setLayout) w.String(name.c_str());
  w.EndArray();
  w.EndObject();
}

void ToJson(JsonWriter& w, const RoomDefaultAVConfig& v) {
  w.StartObject();
  Int(w, "UseSetting", v.bUseSetting);
  Int(w, "VideoCodec", v.nVideoCodec);
  Int(w, "VideoEncoderMode", v.nVideoEncoderMode);
  Int(w, "VideoQuality", v.nVideoQuality);
  Int(w, "VideoBitrate", v.nVideoBitrate);
  Int(w, "Width", v.nVideoWidth);
  Int(w, "Height", v.nVideoHeight);
  w.EndObject();
}

void ToJson(JsonWriter& w, const RoomUserInfo& v) {
  w.StartObject();
  Wide(w, "Role", v.strRole);
  Int(w, "UserLevel", v.bUserLevel);
  Wide(w, "UserNodeID", v.strUserNodeID);
  Wide(w, "DeptID", v.strDeptID);
  Wide(w, "UserIP", v.strUserIP);
  Int(w, "Sex", v.detail.bSex);
  Wide(w, "DisplayName", v.detail.strDisplayName);
  Wide(w, "Tel", v.detail.strTel);
  Wide(w, "Mobile", v.detail.strMobile);
  Wide(w, "EMail", v.detail.strEMail);
  Int(w, "SeatList", v.detail.dwSeatList);
  Int(w, "CallRight", v.bCallRight);
  Int(w, "SuperManager", v.bSuperManager);
  Int(w, "BuyServer", v.nBuyServer);
  w.EndObject();
}

void ToJson(JsonWriter& w, const PermissionList& v) {
  w.StartArray();
  for (const auto& [name, state] : v) {
    w.StartArray();
    w.String(Utf8(name).c_str());
    w.Int(state);
    w.EndArray();
  }
  w.EndArray();
}

void ToJson(JsonWriter& w, const std::list<RoleInfo>& roles, const RolePermissionTable& table) {
  w.StartObject();
  Key(w, "Roles");
  w.StartArray();
  for (const RoleInfo& role : roles) {
    w.StartObject();
    Wide(w, "RoleCode", role.strRoleCode);
    Key(w, "Permissions");
    w.StartArray();
    for (const std::wstring& p : role.setPermission) w.String(Utf8(p).c_str());
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  Key(w, "Table");
  w.StartArray();
  for (const auto& [name, node] : table) {
    w.StartObject();
    Wide(w, "Code", node.strCode);
    Int(w, "Index", node.nIndex);
    Wide(w, "Parent", node.strParentCode);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

#define ROOMXML_AUDIO_FIELDS(X)                                                                              \
  X(AutoAdjust, nAutoAdjust) X(CapVolumeAutoAdjust, nCapVolumeAutoAdjust) X(CapDevId, nCapDevId)             \
  X(PlayDevId, nPlayDevId) X(CapInput, nCapInput) X(CapVolume, nCapVolume) X(PlayVolume, nPlayVolume)        \
  X(EncoderID, nEncoderID) X(AEC, nAEC) X(ANS, nANS) X(FEC, nFEC) X(AGC, nAGC) X(VAD, nVAD)                  \
  X(AudioEngine, nAudioEngine)
#define ROOMXML_VIDEO_FIELDS(X)                                                                              \
  X(EncoderID, nEncoderID) X(EncoderMode, nEncoderMode) X(FrameRate, nFrameRate) X(VBRQuality, nVBRQuality)  \
  X(Bitrate, nBitrate) X(KeyFrameInterval, nKeyFrameInterval) X(CapDevId, nCapDevId) X(Width, nWidth)        \
  X(Heigth, nHeight) X(VideoInput, nVideoInput) X(VideoStandand, nVideoStandard) X(Member12, nSpare12)       \
  X(Denoise, nDenoise) X(VSlip, nVSlip) X(HSlip, nHSlip) X(ShowSysTime, nShowSysTime)                        \
  X(ShowUserName, nShowUserName) X(DefCamera, nDefCamera) X(Member19, nRemoteSet) X(VideoModal, nVideoModal) \
  X(BeautyLevel, nBeautyLevel)

void ToJson(JsonWriter& w, const AudioParam& v) {
  w.StartObject();
#define X(name, member) Int(w, #name, v.member);
  ROOMXML_AUDIO_FIELDS(X)
#undef X
  w.EndObject();
}

void ToJson(JsonWriter& w, const VideoParam& v) {
  w.StartObject();
#define X(name, member) Int(w, #name, v.member);
  ROOMXML_VIDEO_FIELDS(X)
#undef X
  w.EndObject();
}

void FromJson(const rapidjson::Value& j, AudioParam* v) {
#define X(name, member) v->member = GetInt(j, #name, v->member);
  ROOMXML_AUDIO_FIELDS(X)
#undef X
}

void FromJson(const rapidjson::Value& j, VideoParam* v) {
#define X(name, member) v->member = GetInt(j, #name, v->member);
  ROOMXML_VIDEO_FIELDS(X)
#undef X
}

void ToJson(JsonWriter& w, const LayoutScreen& v) {
  w.StartObject();
  Int(w, "ScreenID", v.bScreenID);
  Int(w, "LayoutMode", v.nLayoutMode);
  Int(w, "FullStyle", v.nFullStyle);
  Int(w, "FullAreaUserData", v.nFullUserData);
  Key(w, "FullArea");
  w.StartArray();
  for (uint8_t id : v.vecFullArea) w.Int(id);
  w.EndArray();
  Area(w, "Area1", v.area1);
  Area(w, "Area2", v.area2);
  Int(w, "FullDataType", v.nFullDataType);
  Int(w, "FullDataID", v.nFullDataID);
  Int(w, "FullUserData", v.nFullDataUserData);
  w.EndObject();
}

void ToJson(JsonWriter& w, const MeetingLayoutInfo& v) {
  w.StartObject();
  Int(w, "ValidFullMode", v.bValidFullMode);
  Int(w, "Form", v.nForm);
  Int(w, "User", v.nUser);
  Key(w, "Screens");
  w.StartObject();
  for (const auto& [id, screen] : v.mapScreen) {
    const std::string key = std::to_string(id);
    w.Key(key.c_str());
    ToJson(w, screen);
  }
  w.EndObject();
  w.EndObject();
}

void FromJson(const rapidjson::Value& j, LayoutScreen* v) {
  if (!j.IsObject()) return;
  v->bScreenID = uint8_t(GetInt(j, "ScreenID", v->bScreenID));
  v->nLayoutMode = GetInt(j, "LayoutMode", v->nLayoutMode);
  v->nFullStyle = GetInt(j, "FullStyle", v->nFullStyle);
  v->nFullUserData = GetInt(j, "FullAreaUserData", v->nFullUserData);
  auto full = j.FindMember("FullArea");
  if (full != j.MemberEnd() && full->value.IsArray()) {
    v->vecFullArea.clear();
    for (const auto& id : full->value.GetArray())
      if (id.IsInt()) v->vecFullArea.push_back(uint8_t(id.GetInt()));
  }
  if (auto a = j.FindMember("Area1"); a != j.MemberEnd()) AreaFromJson(a->value, &v->area1);
  if (auto a = j.FindMember("Area2"); a != j.MemberEnd()) AreaFromJson(a->value, &v->area2);
  v->nFullDataType = GetInt(j, "FullDataType", v->nFullDataType);
  v->nFullDataID = GetInt(j, "FullDataID", v->nFullDataID);
  v->nFullDataUserData = GetInt(j, "FullUserData", v->nFullDataUserData);
}

void FromJson(const rapidjson::Value& j, MeetingLayoutInfo* v) {
  if (!j.IsObject()) return;
  v->bValidFullMode = uint8_t(GetInt(j, "ValidFullMode", v->bValidFullMode));
  v->nForm = GetInt(j, "Form", v->nForm);
  v->nUser = GetInt(j, "User", v->nUser);
  auto screens = j.FindMember("Screens");
  if (screens == j.MemberEnd() || !screens->value.IsObject()) return;
  for (const auto& s : screens->value.GetObject()) {
    LayoutScreen screen;
    FromJson(s.value, &screen);
    v->mapScreen[uint8_t(std::atoi(s.name.GetString()))] = screen;
  }
}

void FromJson(const rapidjson::Value& j, ChatMsgInfo* v) {
  if (!j.IsObject()) return;
  v->dwSerialNumber = uint32_t(GetInt(j, "SerialNumber", 0));
  v->strText = GetWide(j, "Text");
  v->dwColor = uint32_t(GetInt(j, "Color", 0));
  v->dwNeedCheck = uint32_t(GetInt(j, "NeedCheck", 0));
  v->dwSrcUserID = uint32_t(GetInt(j, "SrcUserID", 0));
  v->dwDstUserID = uint32_t(GetInt(j, "DstUserID", 0));
  LiveFromJson(j, "SrcLive", &v->srcLiveUser);
  LiveFromJson(j, "DstLive", &v->dstLiveUser);
  auto font = j.FindMember("Font");
  const bool hasFont = font != j.MemberEnd() && font->value.IsObject();
  v->dwHasFont = uint32_t(GetInt(j, "HasFont", hasFont ? 1 : 0));
  if (!hasFont) return;
  const rapidjson::Value& f = font->value;
  v->font.lfHeight = GetInt(f, "Height", 0);
  v->font.lfWidth = GetInt(f, "Width", 0);
  v->font.lfEscapement = GetInt(f, "Escapement", 0);
  v->font.lfOrientation = GetInt(f, "Orientation", 0);
  v->font.lfWeight = GetInt(f, "Weight", 0);
  v->font.lfItalic = uint8_t(GetInt(f, "Italic", 0));
  v->font.lfUnderline = uint8_t(GetInt(f, "Underline", 0));
  v->font.lfStrikeOut = uint8_t(GetInt(f, "StrikeOut", 0));
  v->font.lfCharSet = uint8_t(GetInt(f, "CharSet", 0));
  v->font.SetFaceName(GetWide(f, "Name"));
}

}  // namespace roomxml
