// The writer's user-to-user messages (6700: device parameters, remote control, roll
// calls, votes, video polling and layouts) and the room commands with structured bodies:
// chat (6512, 6529), captions (6515), file offers (6516), the presenter's layout (6513)
// and the watermark state (6519).
#include <algorithm>
#include <cstring>

#include "base/Utf8Cut.h"
#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"

using meetingcore::CoreLog;

namespace {

enum : uint32_t {
  kChatMsg = 6512,
  kWndState = 6513,
  kMeetingChar = 6515,
  kSendFile = 6516,
  kWaterMark = 6519,
  kChatMsgCheckResult = 6529,
  kUserMsg = 6700,
  kWaterMarkData = 6750,
};

// The longest live-user name the reader keeps (its 512-byte buffer with the terminator).
constexpr size_t kLiveNameBytes = 511;
constexpr int32_t kVideoBlock = 6;

TiXmlElement* AddGroup(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

TiXmlElement PlainCommand(uint32_t id) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, id);
  return cmd;
}

// The `msg` group of a 6700, appended after the destination children.
TiXmlElement* AddMsg(TiXmlElement* cmd, uint32_t msgId) {
  TiXmlElement* msg = AddGroup(cmd, "msg");
  msg->SetAttribute("id", int(msgId));
  return msg;
}

// A 6700 to one user (0: the room); *msg receives its `msg` group.
TiXmlElement UserCommand(uint32_t srcUserId, uint32_t dstUserId, uint32_t msgId, TiXmlElement** msg) {
  TiXmlElement cmd = PlainCommand(kUserMsg);
  WXmlParser_AddIntValue(&cmd, "SrcUserID", int(srcUserId));
  WXmlParser_AddIntValue(&cmd, "DstUserID", int(dstUserId));
  *msg = AddMsg(&cmd, msgId);
  return cmd;
}

// A 6700 to each user of the list.
TiXmlElement UserListCommand(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds, uint32_t msgId,
                             TiXmlElement** msg) {
  TiXmlElement cmd = PlainCommand(kUserMsg);
  WXmlParser_AddIntValue(&cmd, "SrcUserID", int(srcUserId));
  TiXmlElement* list = AddGroup(&cmd, "DstUserList");
  for (uint32_t id : dstUserIds) WXmlParser_AddIntValue(list, "UserID", int(id));
  *msg = AddMsg(&cmd, msgId);
  return cmd;
}

void AddWide(TiXmlElement* parent, const char* name, const std::wstring& text) {
  WXmlParser_AddWStringValue(parent, name, text.c_str());
}

// The fourteen values of an audio parameter record.
void AddAudioValues(TiXmlElement* msg, const AudioParam& p) {
  const std::pair<const char*, int32_t> values[] = {{"CapDevId", p.nCapDevIndex},
                                                    {"PlayDevId", p.nPlayDevIndex},
                                                    {"CapInput", p.nCapInput},
                                                    {"CapVolume", p.nCapVolume},
                                                    {"PlayVolume", p.nPlayVolume},
                                                    {"CapVolumeAutoAdjust", p.bCapVolumeAutoAdjust},
                                                    {"EncoderID", p.nEncoderID},
                                                    {"AEC", p.nAEC},
                                                    {"ANS", p.nANS},
                                                    {"FEC", p.nFEC},
                                                    {"AGC", p.nAGC},
                                                    {"VAD", p.nVAD},
                                                    {"AutoAdjust", p.bAutoAdjust},
                                                    {"AudioEngine", p.bAudioEngine}};
  for (const auto& [name, value] : values) WXmlParser_AddIntValue(msg, name, value);
}

// The nineteen fields of a video parameter record, spelt as the peers spell them.
void AddVideoValues(TiXmlElement* parent, const VideoParam& p) {
  const std::pair<const char*, int32_t> values[] = {{"EncoderID", p.nEncoderID},
                                                    {"EncoderMode", p.nEncoderMode},
                                                    {"FrameRate", p.nFrameRate},
                                                    {"VBRQuality", p.nVBRQuality},
                                                    {"Bitrate", p.nBitrate},
                                                    {"KeyFrameInterval", p.nKeyFrameInterval},
                                                    {"CapDevId", p.nCapDevIndex},
                                                    {"Width", p.nWidth},
                                                    {"Heigth", p.nHeigth},
                                                    {"VideoInput", p.nVideoInput},
                                                    {"VideoStandand", p.nVideoStandand},
                                                    {"AutoAdjust", p.bAutoAdjust},
                                                    {"Denoise", p.bDenoise},
                                                    {"VSlip", p.bVSlip},
                                                    {"HSlip", p.bHFlip},
                                                    {"ShowSysTime", p.bShowSysTime},
                                                    {"ShowUserName", p.bShowUserName},
                                                    {"DefCamera", p.bDefCamera},
                                                    {"VideoModal", p.videoModal}};
  for (const auto& [name, value] : values) WXmlParser_AddIntValue(parent, name, value);
}

void AddCameraValues(TiXmlElement* parent, const RemoteCameraParam& p) {
  AddWide(parent, "Name", p.strName);
  WXmlParser_AddIntValue(parent, "MediaID", int(p.dwMediaID));
  WXmlParser_AddIntValue(parent, "DevIndex", p.param.nDevIndex);
  WXmlParser_AddIntValue(parent, "Type", p.param.nCameraType);
  WXmlParser_AddIntValue(parent, "Port", p.param.nControlPort);
  WXmlParser_AddIntValue(parent, "BaudRate", p.param.nBaudRate);
  WXmlParser_AddIntValue(parent, "AddrCode", p.param.nAddrCode);
}

// The vote's head and items; the broadcast result also writes the counts.
void AddVote(TiXmlElement* msg, const CVoteInfo& vote, bool result) {
  WXmlParser_AddIntValue(msg, "ID", int(vote.dwVoteID));
  WXmlParser_AddIntValue(msg, "Creator", int(vote.dwCreator));
  WXmlParser_AddStringValue(msg, "Name", vote.strName.c_str());
  WXmlParser_AddStringValue(msg, "Desc", vote.strDesc.c_str());
  WXmlParser_AddIntValue(msg, "Dura", int(vote.dwDuration));
  WXmlParser_AddIntValue(msg, "Remem", result ? 0 : vote.bRemember);
  if (result) {
    WXmlParser_AddIntValue(msg, "UserCount", int(vote.GetUserCount()));
    WXmlParser_AddIntValue(msg, "Voted", int(vote.GetVotedCount()));
    WXmlParser_AddIntValue(msg, "Giveup", int(vote.GetGiveupCount()));
  }
  for (const CVoteItem& item : vote.lsItem) {
    TiXmlElement* group = AddGroup(msg, "Item");
    WXmlParser_AddIntValue(group, "Type", int(item.dwType));
    WXmlParser_AddStringValue(group, "Cont", item.strContent.c_str());
    for (const CVoteOption& option : item.lsOption) {
      TiXmlElement* opt = AddGroup(group, "Opt");
      WXmlParser_AddStringValue(opt, "Text", option.strText.c_str());
      if (result) WXmlParser_AddIntValue(opt, "Count", int(option.dwCount));
    }
  }
}

// A UTF-8 text cut to at most `limit` bytes without splitting a character.
std::string CutUtf8(const std::string& text, size_t limit) {
  return text.substr(0, WBASELIB::Utf8CutLength(text.data(), text.size(), limit));
}

// The chat fields. The live-user name goes as the UTF-8 text it is, cut where the
// reader's buffer would cut it but never inside a character.
void AddChatFields(TiXmlElement* cmd, const ChatMsgInfo& chat, const ChatFontInfo* font) {
  WXmlParser_AddIntValue(cmd, "SrcUserID", int(chat.dwSrcUserID));
  WXmlParser_AddIntValue(cmd, "DstUserID", int(chat.dwDstUserID));
  WXmlParser_AddIntValue(cmd, "Color", int(chat.dwColor));
  WXmlParser_AddStringValue(cmd, "Text", chat.strText.c_str());
  if (font) {
    TiXmlElement* group = AddGroup(cmd, "Font");
    group->SetAttribute("Name", std::string(font->lfFaceName, strnlen(font->lfFaceName, sizeof font->lfFaceName)));
    group->SetAttribute("Width", font->lfWidth);
    group->SetAttribute("Height", font->lfHeight);
    group->SetAttribute("Weight", font->lfWeight);
    group->SetAttribute("Underline", font->lfUnderline);
    group->SetAttribute("StrikeOut", font->lfStrikeOut);
    group->SetAttribute("CharSet", font->lfCharSet);
    group->SetAttribute("Italic", font->lfItalic);
  }
  WXmlParser_AddIntValue(cmd, "SrcUserType", chat.bSrcUserType);
  WXmlParser_AddIntValue(cmd, "SrcLiveUserId", int(chat.dwSrcLiveUserID));
  WXmlParser_AddStringValue(cmd, "SrcLiveUserName", CutUtf8(chat.strSrcLiveUserName, kLiveNameBytes).c_str());
  WXmlParser_AddIntValue(cmd, "DstUserType", chat.bDstUserType);
  WXmlParser_AddIntValue(cmd, "DstLiveUserId", int(chat.dwDstLiveUserID));
}

void AddDstUsers(TiXmlElement* cmd, const std::vector<uint32_t>& dstUserIds, bool emptyMeansAll) {
  TiXmlElement* group = AddGroup(cmd, "DstUser");
  for (uint32_t id : dstUserIds) WXmlParser_AddIntValue(group, "UserID", int(id));
  if (dstUserIds.empty() && emptyMeansAll) WXmlParser_AddIntValue(group, "UserID", 0);
}

void AddDataArea(TiXmlElement* parent, const WndDataArea& area) {
  TiXmlElement* group = AddGroup(parent, "DataArea");
  WXmlParser_AddIntValue(group, "ID", area.bID);
  WXmlParser_AddIntValue(group, "ScreenID", area.bScreenID);
  WXmlParser_AddIntValue(group, "Style", area.nStyle);
  WXmlParser_AddIntValue(group, "UserData", int(area.dwUserData));
  for (const WndDataBlock& block : area.lsBlock) {
    TiXmlElement* item = AddGroup(group, "Item");
    WXmlParser_AddIntValue(item, "Pos", block.bPos);
    WXmlParser_AddIntValue(item, "Data", int(block.dwDataID));
    WXmlParser_AddIntValue(item, "Type", block.nDataType);
    WXmlParser_AddIntValue(item, "UserData", int(block.dwUserData));
  }
}

// One screen's layout as a V3 group.
void AddV3(TiXmlElement* parent, const WndStateInfo& state, int8_t validFullMode) {
  TiXmlElement* v3 = AddGroup(parent, "V3");
  WXmlParser_AddIntValue(v3, "ScreenID", state.bScreenID);
  WXmlParser_AddIntValue(v3, "LayoutMode", state.nLayoutMode);
  if (!state.fullArea.lsID.empty()) {
    TiXmlElement* full = AddGroup(v3, "FullArea");
    WXmlParser_AddIntValue(full, "Style", state.fullArea.nStyle);
    WXmlParser_AddIntValue(full, "UserData", int(state.fullArea.dwUserData));
    for (uint8_t id : state.fullArea.lsID) WXmlParser_AddIntValue(full, "ID", id);
  }
  WXmlParser_AddIntValue(v3, "FullDataType", state.fullDataBlock.nDataType);
  WXmlParser_AddIntValue(v3, "FullDataID", int(state.fullDataBlock.dwDataID));
  WXmlParser_AddIntValue(v3, "FullUserData", int(state.fullDataBlock.dwUserData));
  WXmlParser_AddIntValue(v3, "ValidFullMode", validFullMode);
  if (state.tabArea.bScreenID == 0) AddDataArea(v3, state.tabArea);
  if (state.splitArea.bScreenID == 0) AddDataArea(v3, state.splitArea);
}

// The one-screen summary that clients of the old form read, and its data-active value.
WndStateInfo LegacySummary(const std::vector<WndStateInfo>& states, int32_t* dataActive) {
  WndStateInfo summary;
  *dataActive = 1;
  const WndStateInfo* base = states.size() == 1 ? &states.front() : nullptr;
  for (size_t i = 0; !base && i < states.size(); ++i)
    if (states[i].bScreenID == 0) base = &states[i];
  if (base) {
    summary.nLayoutMode = base->nLayoutMode;
    summary.fullArea = base->fullArea;
    summary.tabArea = base->tabArea;
    summary.tabArea.lsBlock.clear();
    summary.splitArea = base->splitArea;
    summary.fullDataBlock = base->fullDataBlock;
    for (const WndDataBlock& block : base->tabArea.lsBlock) {
      if (block.bPos == base->tabArea.dwUserData) {
        *dataActive = block.nDataType;
        break;
      }
    }
  }
  if (states.size() > 1 && summary.nLayoutMode == 2) {
    summary.nLayoutMode = 1;
    summary.splitArea.dwUserData = 0;
    std::vector<WndDataBlock>& blocks = summary.splitArea.lsBlock;
    std::stable_sort(blocks.begin(), blocks.end());
    uint8_t next = 0;
    for (WndDataBlock& block : blocks) block.bPos = next++;
    for (const WndStateInfo& state : states) {
      if (state.bScreenID == 0) continue;
      for (WndDataBlock block : state.splitArea.lsBlock) {
        block.bPos = next++;
        blocks.push_back(block);
      }
    }
  }
  summary.UpdateLayoutMode();
  return summary;
}

}  // namespace

void CConfMsgProcessor::SendLoggedTwice(const TiXmlElement* cmd) {
  Send(cmd, -1);
  CoreLog("Write:%s.\n", PrintForLog(cmd).c_str());
}

void CConfMsgProcessor::WriteSendFile(const std::vector<uint32_t>& dstUserIds, const GUID& fileGuid,
                                      const char* fileName, uint32_t size, uint32_t checkCode, uint16_t srvAppId,
                                      const char* srvAddrLink) {
  TiXmlElement cmd = PlainCommand(kSendFile);
  AddDstUsers(&cmd, dstUserIds, false);
  TiXmlElement* file = AddGroup(&cmd, "FileInfo");
  WXmlParser_AddGuidValue(file, "Guid", &fileGuid);
  WXmlParser_AddStringValue(file, "Name", fileName ? fileName : "");
  WXmlParser_AddIntValue(file, "Size", int(size));
  WXmlParser_AddIntValue(file, "CheckCode", int(checkCode));
  WXmlParser_AddIntValue(file, "SrvAppID", srvAppId);
  WXmlParser_AddStringValue(file, "SrvAddrLink", srvAddrLink ? srvAddrLink : "");
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteRecvFileState(uint32_t srcUserId, uint32_t dstUserId, const GUID& fileGuid,
                                           uint8_t state) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6706, &msg);
  WXmlParser_AddGuidValue(msg, "Guid", &fileGuid);
  WXmlParser_AddIntValue(msg, "RecvState", state);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteMeetingChar(const std::vector<uint32_t>& dstUserIds, int32_t type, int32_t align,
                                         int32_t duration, const char* content, int32_t rollTime, int32_t fontColor,
                                         int32_t fontSize) {
  TiXmlElement cmd = PlainCommand(kMeetingChar);
  AddDstUsers(&cmd, dstUserIds, true);
  WXmlParser_AddIntValue(&cmd, "Duration", duration);
  TiXmlElement* data = AddGroup(&cmd, "Data");
  WXmlParser_AddIntValue(data, "Type", type);
  WXmlParser_AddIntValue(data, "Align", align);
  WXmlParser_AddStringValue(data, "Content", content ? content : "");
  WXmlParser_AddIntValue(data, "RollTime", rollTime);
  WXmlParser_AddIntValue(data, "FontColor", fontColor);
  WXmlParser_AddIntValue(data, "FontSize", fontSize);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVNCControlState(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6701, &msg);
  WXmlParser_AddIntValue(msg, "state", state);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteControlCamera(uint32_t srcUserId, uint32_t dstUserId, uint8_t command, uint8_t mediaId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6702, &msg);
  WXmlParser_AddIntValue(msg, "cmd", command);
  WXmlParser_AddIntValue(msg, "ID", mediaId);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteAudioParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6718, &msg);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteAudioParamRep(uint32_t srcUserId, uint32_t dstUserId, const RemoteAudioParam& param) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6719, &msg);
  for (const std::wstring& name : param.lsPlayDevice) AddWide(msg, "PlayDevice", name);
  for (const std::wstring& name : param.lsCapDevice) AddWide(msg, "CapDevice", name);
  AddAudioValues(msg, param.param);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6735, &msg);
  AddAudioValues(msg, param);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVideoParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6737, &msg);
  TiXmlElement* settings = AddGroup(msg, "SupportSettings");
  WXmlParser_AddIntValue(settings, "HFlip", 0);
  WXmlParser_AddIntValue(settings, "BeautyLevel", 0);
  WXmlParser_AddIntValue(settings, "SVC", 1);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVideoParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                           const RemoteVideoCapability& capability) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6720, &msg);
  const std::pair<const char*, int32_t> values[] = {
      {"MaxVideoWidth", capability.nMaxVideoWidth}, {"MaxVideoHeight", capability.nMaxVideoHeight},
      {"MaxQulity", capability.nMaxQulity},         {"MaxBitRate", capability.nMaxBitRate},
      {"MaxFrameRate", capability.nMaxFrameRate},   {"IndexCur", capability.nIndexCur},
      {"EnableQos", capability.bEnableQos},         {"EnableSVC", capability.bEnableSVC}};
  for (const auto& [name, value] : values) WXmlParser_AddIntValue(msg, name, value);
  for (const RemoteCaptureDevice& device : capability.lsCapDevice) {
    TiXmlElement* item = AddGroup(msg, "paramitem");
    AddWide(item, "CapDevice", device.strCapDevice);
    TiXmlElement* inputs = AddGroup(item, "VideoInputList");
    for (const std::wstring& input : device.lsVideoInput) AddWide(inputs, "Input", input);
    AddVideoValues(item, device.param);
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param,
                                           int8_t enableQos) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6705, &msg);
  AddVideoValues(msg, param);
  WXmlParser_AddIntValue(msg, "EnableQos", enableQos);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetVVDev(uint32_t srcUserId, uint32_t dstUserId, int32_t device) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6707, &msg);
  WXmlParser_AddIntValue(msg, "VVDev", device);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCameraParamReq(uint32_t srcUserId, uint32_t dstUserId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6708, &msg);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCameraParamRep(uint32_t srcUserId, uint32_t dstUserId,
                                            const std::vector<RemoteCameraParam>& params) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6709, &msg);
  for (const RemoteCameraParam& param : params) AddCameraValues(AddGroup(msg, "ParamItem"), param);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteSetCameraParam(uint32_t srcUserId, uint32_t dstUserId, const RemoteCameraParam& param) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6710, &msg);
  AddCameraValues(msg, param);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteWndState(const WndStateInfo& state, int8_t validFullMode) {
  WriteWndStateList({state}, validFullMode);
}

void CConfMsgProcessor::WriteWndStateList(const std::vector<WndStateInfo>& states, int8_t validFullMode) {
  if (states.empty()) return;
  int32_t dataActive = 1;
  const WndStateInfo summary = LegacySummary(states, &dataActive);
  TiXmlElement cmd = PlainCommand(kWndState);
  WXmlParser_AddIntValue(&cmd, "Mode", summary.nLayoutMode);
  WXmlParser_AddIntValue(&cmd, "Full", summary.fullArea.lsID.empty() ? 0 : 1);
  WXmlParser_AddIntValue(&cmd, "DataActive", dataActive);
  WXmlParser_AddIntValue(&cmd, "VideoRelayID", int(summary.splitArea.dwUserData));
  WXmlParser_AddIntValue(&cmd, "FullVideoID", int(summary.fullDataBlock.dwDataID));
  WXmlParser_AddIntValue(&cmd, "FullVideoMediaID", int(summary.fullDataBlock.dwUserData));
  WXmlParser_AddIntValue(&cmd, "ValidFullMode", 1);
  for (const WndDataBlock& block : summary.splitArea.lsBlock) {
    if (block.nDataType != kVideoBlock) continue;
    TiXmlElement* video = AddGroup(&cmd, "Video");
    WXmlParser_AddIntValue(video, "UserID", int(block.dwDataID));
    WXmlParser_AddIntValue(video, "MediaID", int(block.dwUserData));
    WXmlParser_AddIntValue(video, "Pos", block.bPos);
  }
  for (const WndStateInfo& state : states) AddV3(&cmd, state, validFullMode);
  SendLoggedTwice(&cmd);
}

bool CConfMsgProcessor::WriteChatMsg(const ChatMsgInfo& chat, const ChatFontInfo* font) {
  TiXmlElement cmd = PlainCommand(kChatMsg);
  AddChatFields(&cmd, chat, font);
  return SUCCEEDED(Send(&cmd, -1));
}

bool CConfMsgProcessor::WriteChatMsgCheckResult(const ChatMsgInfo& chat, const ChatFontInfo* font, int8_t result) {
  TiXmlElement cmd = PlainCommand(kChatMsgCheckResult);
  WXmlParser_AddIntValue(&cmd, "SerialNumber", chat.nSerialNumber);
  WXmlParser_AddIntValue(&cmd, "CheckResult", result);
  AddChatFields(&cmd, chat, font);
  return SUCCEEDED(Send(&cmd, -1));
}

void CConfMsgProcessor::WriteStartQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                                const GUID& rollCall, int32_t duration) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserListCommand(srcUserId, dstUserIds, 6721, &msg);
  WXmlParser_AddGuidValue(msg, "GUID", &rollCall);
  WXmlParser_AddIntValue(msg, "Duration", duration);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStopQuickRollCall(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                               const GUID& rollCall) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserListCommand(srcUserId, dstUserIds, 6722, &msg);
  WXmlParser_AddGuidValue(msg, "GUID", &rollCall);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteAckQuickRollCall(uint32_t srcUserId, uint32_t dstUserId, const GUID& rollCall) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6723, &msg);
  WXmlParser_AddGuidValue(msg, "GUID", &rollCall);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVideoPollPreNotify(uint32_t srcUserId, uint32_t userId, uint8_t mediaId,
                                                int32_t remainTime) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, 0, 6738, &msg);
  WXmlParser_AddIntValue(msg, "UserID", int(userId));
  WXmlParser_AddIntValue(msg, "MediaID", mediaId);
  WXmlParser_AddIntValue(msg, "RemainTime", remainTime);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStartVote(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                       const CVoteInfo& vote) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserListCommand(srcUserId, dstUserIds, 6739, &msg);
  AddVote(msg, vote, false);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteStopVote(uint32_t srcUserId, uint32_t voteId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, 0, 6740, &msg);
  WXmlParser_AddIntValue(msg, "ID", int(voteId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteCloseVote(uint32_t srcUserId, uint32_t voteId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, 0, 6741, &msg);
  WXmlParser_AddIntValue(msg, "ID", int(voteId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteBrdVoteResult(uint32_t srcUserId, const std::vector<uint32_t>& dstUserIds,
                                           const CVoteInfo& vote) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserListCommand(srcUserId, dstUserIds, 6742, &msg);
  AddVote(msg, vote, true);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVoteResult(uint32_t srcUserId, uint32_t dstUserId, uint32_t voteId, int8_t giveUp,
                                        const std::vector<VoteAnswer>& answers) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6743, &msg);
  WXmlParser_AddIntValue(msg, "ID", int(voteId));
  WXmlParser_AddIntValue(msg, "Giveup", giveUp);
  if (giveUp == 0) {
    for (const VoteAnswer& answer : answers) {
      TiXmlElement* ret = AddGroup(msg, "Ret");
      WXmlParser_AddIntValue(ret, "Item", answer.nItem);
      for (int32_t sel : answer.lsSel) WXmlParser_AddIntValue(ret, "Sel", sel);
    }
  }
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserCmd6748(uint32_t srcUserId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, 0, 6748, &msg);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteUserCmd6749(uint32_t srcUserId, uint32_t dstUserId) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6749, &msg);
  WXmlParser_AddIntValue(msg, "UserID", int(srcUserId));
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteWaterMarkState(uint8_t state, int32_t timer) {
  TiXmlElement cmd = PlainCommand(kWaterMark);
  TiXmlElement* item = AddGroup(&cmd, "DataItem");
  WXmlParser_AddIntValue(item, "ItemID", 0);
  TiXmlElement* msg = AddMsg(AddGroup(item, "RoomData"), kWaterMarkData);
  WXmlParser_AddIntValue(msg, "WaterMarkState", state);
  WXmlParser_AddIntValue(msg, "Timer", timer);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteTellWndState(uint32_t srcUserId, uint32_t dstUserId,
                                          const std::vector<WndStateInfo>& states) {
  if (states.empty()) return;
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6753, &msg);
  for (const WndStateInfo& state : states) AddV3(msg, state, 1);
  Send(&cmd, -1);
}

void CConfMsgProcessor::WriteVideoPolling(uint32_t srcUserId, uint32_t dstUserId,
                                          const std::vector<VideoPollingInfo>& polls) {
  TiXmlElement* msg = nullptr;
  TiXmlElement cmd = UserCommand(srcUserId, dstUserId, 6756, &msg);
  for (const VideoPollingInfo& poll : polls) {
    TiXmlElement* group = AddGroup(msg, "VideoPolling");
    group->SetAttribute("val", poll.bPollingNum);
    WXmlParser_AddIntValue(group, "Type", poll.nType);
    WXmlParser_AddIntValue(group, "Operation", 1);
    WXmlParser_AddStringValue(group, "Name", poll.strName.c_str());
    WXmlParser_AddIntValue(group, "Screen", poll.bScreen);
    WXmlParser_AddIntValue(group, "Window", poll.bWindow);
    WXmlParser_AddIntValue(group, "Interval", int(poll.dwInterval * 1000));
    WXmlParser_AddIntValue(group, "Status", poll.bStatus);
    TiXmlElement* users = AddGroup(group, "UserList");
    for (uint32_t id : poll.lsUserID) WXmlParser_AddIntValue(users, "UserID", int(id));
  }
  AddGroup(msg, "VideoPollingEnd");
  CoreLog("Write:%s.\n", PrintForLog(&cmd).c_str());
  Send(&cmd, -1);
}
