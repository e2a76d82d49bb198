#include "windows/client/meetingcore/UserMsgProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/WXmlParser.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinXmlCommand.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace MeetingServerProtocol {
namespace {


TiXmlElement* AppendGroup(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

TiXmlElement* AppendMsg(TiXmlElement* cmd, uint32_t msgId) {
  TiXmlElement* msg = AppendGroup(cmd, "msg");
  char id[16];
  std::snprintf(id, sizeof id, "%d", int32_t(msgId));
  msg->SetAttribute("id", id);
  return msg;
}

// The element's own "val" as a wide text (empty when absent or malformed).
std::wstring OwnWide(TiXmlElement* element) {
  std::wstring text;
  WXmlParser_GetAttributeW(element, "val", &text);
  return text;
}

// The non-empty "val" of the first child `name` and of its siblings of that name.
std::list<std::wstring> WideNames(TiXmlElement* parent, const char* name) {
  std::list<std::wstring> names;
  if (!parent) return names;
  for (TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
    std::wstring text = OwnWide(e);
    if (!text.empty()) names.push_back(std::move(text));
  }
  return names;
}

void WriteCamera(TiXmlElement* parent, const RemotePTZCameraParam& camera) {
  XmlAddWide(parent, "Name", camera.strName);
  XmlAddU32(parent, "MediaID", camera.dwMediaID);
  WXmlParser_AddIntValue(parent, "DevIndex", camera.nDevIndex);
  WXmlParser_AddIntValue(parent, "Type", camera.nType);
  WXmlParser_AddIntValue(parent, "Port", camera.nPort);
  WXmlParser_AddIntValue(parent, "BaudRate", camera.nBaudRate);
  WXmlParser_AddIntValue(parent, "AddrCode", camera.nAddrCode);
}

RemotePTZCameraParam ReadCamera(TiXmlElement* parent) {
  RemotePTZCameraParam camera;
  camera.strName = XmlWide(parent, "Name");
  camera.dwMediaID = uint32_t(XmlInt(parent, "MediaID", 0));
  camera.nDevIndex = XmlInt(parent, "DevIndex", 0);
  camera.nType = XmlInt(parent, "Type", 0);
  camera.nPort = XmlInt(parent, "Port", 0);
  camera.nBaudRate = XmlInt(parent, "BaudRate", 0);
  camera.nAddrCode = XmlInt(parent, "AddrCode", 0);
  return camera;
}

// The vote's fields and items; withCounts adds the broadcast's counts.
void WriteVote(TiXmlElement* msg, const VoteInfo& vote, bool withCounts) {
  XmlAddU32(msg, "ID", vote.dwID);
  XmlAddU32(msg, "Creator", vote.dwCreator);
  XmlAddWide(msg, "Name", vote.strName);
  XmlAddWide(msg, "Desc", vote.strDescription);
  XmlAddU32(msg, "Dura", vote.dwDuration);
  XmlAddU32(msg, "Remem", withCounts ? 0 : vote.dwRemem);
  if (withCounts) {
    XmlAddU32(msg, "UserCount", vote.dwUserCount);
    XmlAddU32(msg, "Voted", vote.dwVotedCount);
    XmlAddU32(msg, "Giveup", vote.dwGiveUpCount);
  }
  for (const VoteItem& item : vote.vecItem) {
    TiXmlElement* element = AppendGroup(msg, "Item");
    XmlAddU32(element, "Type", item.dwType);
    XmlAddWide(element, "Cont", item.strContent);
    for (const VoteOption& option : item.vecOption) {
      TiXmlElement* opt = AppendGroup(element, "Opt");
      XmlAddWide(opt, "Text", option.strText);
      if (withCounts) XmlAddU32(opt, "Count", option.dwCount);
    }
  }
}

VoteInfo ReadVote(TiXmlElement* msg, bool withCounts) {
  VoteInfo vote;
  vote.dwID = uint32_t(XmlInt(msg, "ID", 0));
  vote.dwCreator = uint32_t(XmlInt(msg, "Creator", 0));
  vote.strName = XmlWide(msg, "Name");
  vote.strDescription = XmlWide(msg, "Desc");
  vote.dwDuration = uint32_t(XmlInt(msg, "Dura", 0));
  vote.dwRemem = uint32_t(XmlInt(msg, "Remem", 0));
  if (withCounts) {
    vote.dwUserCount = uint32_t(XmlInt(msg, "UserCount", 0));
    vote.dwVotedCount = uint32_t(XmlInt(msg, "Voted", 0));
    vote.dwGiveUpCount = uint32_t(XmlInt(msg, "Giveup", 0));
  }
  for (TiXmlElement* e = msg->FirstChildElement("Item"); e; e = e->NextSiblingElement("Item")) {
    VoteItem item;
    int32_t type = 0;
    if (!XmlIntIf(e, "Type", &type)) continue;
    item.dwType = uint32_t(type);
    item.strContent = XmlWide(e, "Cont");
    if (item.strContent.empty()) continue;
    for (TiXmlElement* o = e->FirstChildElement("Opt"); o; o = o->NextSiblingElement("Opt")) {
      VoteOption option;
      option.strText = XmlWide(o, "Text");
      if (option.strText.empty()) continue;
      if (withCounts) option.dwCount = uint32_t(XmlInt(o, "Count", 0));
      item.vecOption.push_back(std::move(option));
    }
    if (!item.vecOption.empty()) vote.vecItem.push_back(std::move(item));
  }
  return vote;
}

// A video record from a peer starts with the values that say a field was not given:
// the receiver then takes its own flip and beauty level, and manual adjustment.
VideoParam NotGivenVideoParam() {
  VideoParam param;
  param.nHSlip = -1;
  param.nBeautyLevel = -1;
  param.nVideoModal = kVideoModalManual;
  return param;
}

// An audio record from a peer: the default engine unless it names one.
AudioParam NotGivenAudioParam() {
  AudioParam param;
  param.nAudioEngine = 1;
  return param;
}

using SubReader = std::shared_ptr<SessionMsg> (*)(TiXmlElement*);

const std::map<uint32_t, SubReader>& SubReaders() {
  static const std::map<uint32_t, SubReader> readers = {
      {6701, &ParseVNCControlState},   {6702, &ParseControlCamera},      {6705, &ParseSetVideoParam},
      {6706, &ParseRecvFileState},     {6707, &ParseSetVVDev},           {6709, &ParseCameraParamRep},
      {6710, &ParseSetCameraParam},    {6719, &ParseAudioParamRep},      {6720, &ParseVideoParamRep},
      {6721, &ParseStartQuickRollCall}, {6722, &ParseRollCallGuid},      {6723, &ParseRollCallGuid},
      {6724, &ParseStartManualRollCall}, {6735, &ParseSetAudioParam},    {6737, &ParseVideoParamReq},
      {6739, &ParseStartVote},         {6740, &ParseVoteId},             {6741, &ParseVoteId},
      {6742, &ParseBrdVoteResult},     {6743, &ParseVoteResult},         {6758, &ParseTransferUser},
      {6759, &ParseTransferUserResult},
      {6754, &ParseTellWndState},      {6763, &ParseRecvVideoList},
  };
  return readers;
}

}  // namespace

TiXmlElement* BeginUserMsg(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t msgId) {
  WXmlParser_SetCommand(cmd, 6700);
  XmlAddU32(cmd, "SrcUserID", src);
  XmlAddU32(cmd, "DstUserID", dst);
  return AppendMsg(cmd, msgId);
}

TiXmlElement* BeginUserMsgList(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, uint32_t msgId) {
  WXmlParser_SetCommand(cmd, 6700);
  XmlAddU32(cmd, "SrcUserID", src);
  TiXmlElement* list = AppendGroup(cmd, "DstUserList");
  for (uint32_t dst : dsts) XmlAddU32(list, "UserID", dst);
  return AppendMsg(cmd, msgId);
}

bool WriteVNCControlState(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint8_t state) {
  if (!cmd) return false;
  WXmlParser_AddIntValue(BeginUserMsg(cmd, src, dst, 6701), "state", state);
  return true;
}

bool WriteControlCamera(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint8_t command, uint8_t cameraId) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6702);
  WXmlParser_AddIntValue(msg, "cmd", command);
  WXmlParser_AddIntValue(msg, "ID", cameraId);
  return true;
}

bool WriteSetVideoParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const VideoParam& param, bool enableQos) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6705);
  WXmlParser_AddIntValue(msg, "EnableQos", enableQos ? 1 : 0);
  WriteVideoParamXml(msg, param);
  return true;
}

bool WriteRecvFileState(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& file, uint8_t state) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6706);
  WBASELIB::win::WXmlParser_AddGuidValue(msg, "Guid", &file);
  WXmlParser_AddIntValue(msg, "RecvState", state);
  return true;
}

bool WriteSetVVDev(TiXmlElement* cmd, uint32_t src, uint32_t dst, int32_t device) {
  if (!cmd) return false;
  WXmlParser_AddIntValue(BeginUserMsg(cmd, src, dst, 6707), "VVDev", device);
  return true;
}

bool WriteCameraParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst) {
  if (!cmd) return false;
  BeginUserMsg(cmd, src, dst, 6708);
  return true;
}

bool WriteCameraParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst,
                         const std::list<RemotePTZCameraParam>& cameras) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6709);
  for (const RemotePTZCameraParam& camera : cameras) WriteCamera(AppendGroup(msg, "ParamItem"), camera);
  return true;
}

bool WriteSetCameraParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemotePTZCameraParam& camera) {
  if (!cmd) return false;
  WriteCamera(BeginUserMsg(cmd, src, dst, 6710), camera);
  return true;
}

bool WriteAudioParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst) {
  if (!cmd) return false;
  BeginUserMsg(cmd, src, dst, 6718);
  return true;
}

bool WriteAudioParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemoteAudioParam& param) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6719);
  for (const std::wstring& name : param.lsPlayDevice) XmlAddWide(msg, "PlayDevice", name);
  for (const std::wstring& name : param.lsCapDevice) XmlAddWide(msg, "CapDevice", name);
  WriteAudioParamXml(msg, param.param);
  return true;
}

bool WriteVideoParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemoteVideoParam& param) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6720);
  WXmlParser_AddIntValue(msg, "MaxVideoWidth", param.nMaxVideoWidth);
  WXmlParser_AddIntValue(msg, "MaxVideoHeight", param.nMaxVideoHeight);
  WXmlParser_AddIntValue(msg, "MaxQulity", param.nMaxQuality);
  WXmlParser_AddIntValue(msg, "MaxBitRate", param.nMaxBitRate);
  WXmlParser_AddIntValue(msg, "MaxFrameRate", param.nMaxFrameRate);
  WXmlParser_AddIntValue(msg, "IndexCur", param.nIndexCur);
  WXmlParser_AddIntValue(msg, "EnableQos", param.nEnableQos);
  WXmlParser_AddIntValue(msg, "EnableSVC", param.nEnableSVC);
  for (const RemoteVideoDevice& device : param.lsDevice) {
    TiXmlElement* item = AppendGroup(msg, "paramitem");
    XmlAddWide(item, "CapDevice", device.strCapDevice);
    TiXmlElement* inputs = AppendGroup(item, "VideoInputList");
    for (const std::wstring& input : device.lsInput) XmlAddWide(inputs, "Input", input);
    WriteVideoParamXml(item, device.param);
  }
  return true;
}

bool WriteStartQuickRollCall(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const GUID& guid,
                             uint32_t duration) {
  if (!cmd || dsts.empty()) return false;
  TiXmlElement* msg = BeginUserMsgList(cmd, src, dsts, 6721);
  WBASELIB::win::WXmlParser_AddGuidValue(msg, "GUID", &guid);
  XmlAddU32(msg, "Duration", duration);
  return true;
}

bool WriteStopQuickRollCall(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const GUID& guid) {
  if (!cmd) return false;
  WBASELIB::win::WXmlParser_AddGuidValue(BeginUserMsgList(cmd, src, dsts, 6722), "GUID", &guid);
  return true;
}

bool WriteAckQuickRollCall(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& guid) {
  if (!cmd) return false;
  WBASELIB::win::WXmlParser_AddGuidValue(BeginUserMsg(cmd, src, dst, 6723), "GUID", &guid);
  return true;
}

bool WriteStartManualRollCall(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& guid,
                              ManualRollCallType type) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsgList(cmd, src, {dst}, 6724);
  WBASELIB::win::WXmlParser_AddGuidValue(msg, "GUID", &guid);
  WXmlParser_AddIntValue(msg, "Type", int32_t(type));
  return true;
}

bool WriteSetAudioParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const AudioParam& param) {
  if (!cmd) return false;
  WriteAudioParamXml(BeginUserMsg(cmd, src, dst, 6735), param);
  return true;
}

bool WriteVideoParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst) {
  if (!cmd) return false;
  TiXmlElement* settings = AppendGroup(BeginUserMsg(cmd, src, dst, 6737), "SupportSettings");
  WXmlParser_AddIntValue(settings, "SVC", 1);
  return true;
}

bool WriteUserCmd6748(TiXmlElement* cmd, uint32_t src) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6700);
  XmlAddU32(cmd, "SrcUserID", src);
  XmlAddU32(cmd, "DstUserID", 0);
  TiXmlElement msg("msg");
  WXmlParser_SetCommand(&msg, 6748);
  cmd->InsertEndChild(msg);
  return true;
}

bool WriteUserCmd6749(TiXmlElement* cmd, uint32_t src, uint32_t dst) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6700);
  XmlAddU32(cmd, "SrcUserID", src);
  XmlAddU32(cmd, "DstUserID", dst);
  TiXmlElement msg("msg");
  WXmlParser_SetCommand(&msg, 6749);
  XmlAddU32(&msg, "UserID", src);
  cmd->InsertEndChild(msg);
  return true;
}

bool WriteTransferUser(TiXmlElement* cmd, const TransferUserParam& param) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, param.dwSrcUserID, param.dwUserID, 6758);
  XmlAddU32(msg, "SrcUserID", param.dwSrcUserID);
  XmlAddU32(msg, "UserID", param.dwUserID);
  XmlAddU32(msg, "RoomID", param.dwRoomID);
  XmlAddU32(msg, "DstInviteCode", param.dwDstInviteCode);
  WXmlParser_AddIntValue(msg, "Type", param.bType);
  return true;
}

bool WriteTransferUserResult(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t retCode) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6759);
  XmlAddU32(msg, "UserID", src);
  XmlAddU32(msg, "RetCode", retCode);
  return true;
}

bool WriteStartVote(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const VoteInfo& vote) {
  if (!cmd) return false;
  WriteVote(BeginUserMsgList(cmd, src, dsts, 6739), vote, false);
  return true;
}

bool WriteStopVote(TiXmlElement* cmd, uint32_t src, uint32_t voteId) {
  if (!cmd) return false;
  XmlAddU32(BeginUserMsg(cmd, src, 0, 6740), "ID", voteId);
  return true;
}

bool WriteCloseVote(TiXmlElement* cmd, uint32_t src, uint32_t voteId) {
  if (!cmd) return false;
  XmlAddU32(BeginUserMsg(cmd, src, 0, 6741), "ID", voteId);
  return true;
}

bool WriteBrdVoteResult(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const VoteInfo& vote) {
  if (!cmd) return false;
  WriteVote(BeginUserMsgList(cmd, src, dsts, 6742), vote, true);
  return true;
}

bool WriteVoteResult(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t voteId, uint8_t giveUp,
                     const std::list<VoteItemResult>& results) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6743);
  XmlAddU32(msg, "ID", voteId);
  WXmlParser_AddIntValue(msg, "Giveup", giveUp);
  if (giveUp == 0)
    for (const VoteItemResult& result : results) {
      TiXmlElement* ret = AppendGroup(msg, "Ret");
      XmlAddU32(ret, "Item", result.dwItem);
      for (uint32_t option : result.lsOption) XmlAddU32(ret, "Sel", option);
    }
  return true;
}

std::shared_ptr<SessionMsg> OnTransDataMsg(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  int32_t src = 0;
  if (!XmlIntIf(cmd, "SrcUserID", &src)) return nullptr;
  const int32_t dst = XmlInt(cmd, "DstUserID", -1);
  TiXmlElement* msg = cmd->FirstChildElement("msg");
  int32_t idValue = 0;
  if (!XmlOwnIntIf(msg, "id", &idValue)) return nullptr;
  const uint32_t id = uint32_t(idValue);
  auto outer = std::make_shared<UserMsg>(id, uint32_t(src), uint32_t(dst), nullptr);
  KQ_LOGW(L"MeetingServerProtocol::OnTransDataMsg MsgID:%d,dwSrcUserID:%d,dwDstUserID:%d.\n", int32_t(id), src,
          dst);
  if (id == 6738) return nullptr;  // the video polling pre-notice is not taken
  const auto& readers = SubReaders();
  auto reader = readers.find(id);
  if (reader == readers.end()) return outer;
  std::shared_ptr<SessionMsg> inner = reader->second(msg);
  if (!inner) return nullptr;
  std::get<3>(outer->data) = std::move(inner);
  return outer;
}

std::shared_ptr<SessionMsg> ParseVNCControlState(TiXmlElement* msg) {
  int32_t state = 0;
  if (!XmlIntIf(msg, "state", &state)) return nullptr;
  return std::make_shared<VNCControlStateMsg>(uint8_t(state));
}

std::shared_ptr<SessionMsg> ParseControlCamera(TiXmlElement* msg) {
  int32_t command = 0;
  if (!XmlIntIf(msg, "cmd", &command)) return nullptr;
  return std::make_shared<ControlCameraMsg>(uint32_t(command), uint8_t(XmlInt(msg, "ID", 0)));
}

std::shared_ptr<SessionMsg> ParseSetVideoParam(TiXmlElement* msg) {
  auto made = std::make_shared<SetVideoParamMsg>();
  made->data.nEnableQos = XmlInt(msg, "EnableQos", 1);
  made->data.param = NotGivenVideoParam();
  ReadVideoParamXml(msg, &made->data.param);
  return made;
}

std::shared_ptr<SessionMsg> ParseRecvFileState(TiXmlElement* msg) {
  GUID file{};
  WBASELIB::win::WXmlParser_GetGuidValue(msg, "Guid", &file);
  return std::make_shared<RecvFileStateMsg>(file, uint8_t(XmlInt(msg, "RecvState", 0)));
}

std::shared_ptr<SessionMsg> ParseSetVVDev(TiXmlElement* msg) {
  int32_t device = 0;
  if (!XmlIntIf(msg, "VVDev", &device)) return nullptr;
  return std::make_shared<SetVVDevMsg>(device);
}

std::shared_ptr<SessionMsg> ParseCameraParamRep(TiXmlElement* msg) {
  auto made = std::make_shared<CameraParamRepMsg>();
  for (TiXmlElement* item = msg->FirstChildElement("ParamItem"); item; item = item->NextSiblingElement("ParamItem"))
    made->data.push_back(ReadCamera(item));
  return made;
}

std::shared_ptr<SessionMsg> ParseSetCameraParam(TiXmlElement* msg) {
  return std::make_shared<SetCameraParamMsg>(ReadCamera(msg));
}

std::shared_ptr<SessionMsg> ParseAudioParamRep(TiXmlElement* msg) {
  auto made = std::make_shared<AudioParamRepMsg>();
  made->data.param = NotGivenAudioParam();
  ReadAudioParamXml(msg, &made->data.param);
  made->data.lsPlayDevice = WideNames(msg, "PlayDevice");
  made->data.lsCapDevice = WideNames(msg, "CapDevice");
  return made;
}

std::shared_ptr<SessionMsg> ParseVideoParamRep(TiXmlElement* msg) {
  auto made = std::make_shared<VideoParamRepMsg>();
  RemoteVideoParam& param = made->data;
  param.nMaxVideoWidth = XmlInt(msg, "MaxVideoWidth", 0);
  param.nMaxVideoHeight = XmlInt(msg, "MaxVideoHeight", 0);
  param.nMaxQuality = XmlInt(msg, "MaxQulity", 0);
  param.nMaxBitRate = XmlInt(msg, "MaxBitRate", 0);
  param.nMaxFrameRate = XmlInt(msg, "MaxFrameRate", 0);
  param.nIndexCur = XmlInt(msg, "IndexCur", 0);
  param.nEnableQos = XmlInt(msg, "EnableQos", 0);
  param.nEnableSVC = XmlInt(msg, "EnableSVC", 0);
  for (TiXmlElement* item = msg->FirstChildElement("paramitem"); item; item = item->NextSiblingElement("paramitem")) {
    RemoteVideoDevice device;
    device.strCapDevice = XmlWide(item, "CapDevice");
    if (device.strCapDevice.empty()) continue;
    device.param = NotGivenVideoParam();
    ReadVideoParamXml(item, &device.param);
    device.lsInput = WideNames(item->FirstChildElement("VideoInputList"), "Input");
    param.lsDevice.push_back(std::move(device));
  }
  return made;
}

std::shared_ptr<SessionMsg> ParseStartQuickRollCall(TiXmlElement* msg) {
  GUID guid{};
  if (!WBASELIB::win::WXmlParser_GetGuidValue(msg, "GUID", &guid)) return nullptr;
  return std::make_shared<StartQuickRollCallMsg>(guid, uint32_t(XmlInt(msg, "Duration", 0)));
}

std::shared_ptr<SessionMsg> ParseRollCallGuid(TiXmlElement* msg) {
  GUID guid{};
  if (!WBASELIB::win::WXmlParser_GetGuidValue(msg, "GUID", &guid)) return nullptr;
  return std::make_shared<RollCallGuidMsg>(guid);
}

std::shared_ptr<SessionMsg> ParseStartManualRollCall(TiXmlElement* msg) {
  GUID guid{};
  if (!WBASELIB::win::WXmlParser_GetGuidValue(msg, "GUID", &guid)) return nullptr;
  return std::make_shared<StartManualRollCallMsg>(guid, ManualRollCallType(XmlInt(msg, "Type", 0)));
}

std::shared_ptr<SessionMsg> ParseSetAudioParam(TiXmlElement* msg) {
  auto made = std::make_shared<SetAudioParamMsg>(NotGivenAudioParam());
  ReadAudioParamXml(msg, &made->data);
  return made;
}

std::shared_ptr<SessionMsg> ParseVideoParamReq(TiXmlElement* msg) {
  TiXmlElement* settings = msg->FirstChildElement("SupportSettings");
  return std::make_shared<VideoParamReqMsg>(settings != nullptr && XmlInt(settings, "SVC", 0) != 0);
}

std::shared_ptr<SessionMsg> ParseTransferUser(TiXmlElement* msg) {
  auto made = std::make_shared<TransferUserMsg>();
  TransferUserParam& param = made->data;
  param.dwSrcUserID = uint32_t(XmlInt(msg, "SrcUserID", 0));
  param.dwUserID = uint32_t(XmlInt(msg, "UserID", 0));
  param.dwRoomID = uint32_t(XmlInt(msg, "RoomID", 0));
  param.dwDstInviteCode = uint32_t(XmlInt(msg, "DstInviteCode", 0));
  param.bType = uint8_t(XmlInt(msg, "Type", 0));
  return made;
}

std::shared_ptr<SessionMsg> ParseTransferUserResult(TiXmlElement* msg) {
  int32_t user = 0, code = 0;
  if (!XmlIntIf(msg, "UserID", &user) || !XmlIntIf(msg, "RetCode", &code)) return nullptr;
  return std::make_shared<TransferUserResultMsg>(uint32_t(user), uint32_t(code));
}

std::shared_ptr<SessionMsg> ParseStartVote(TiXmlElement* msg) {
  return std::make_shared<VoteMsg>(ReadVote(msg, false));
}

std::shared_ptr<SessionMsg> ParseVoteId(TiXmlElement* msg) {
  int32_t id = 0;
  if (!XmlIntIf(msg, "ID", &id)) return nullptr;
  return std::make_shared<VoteIdMsg>(uint32_t(id));
}

std::shared_ptr<SessionMsg> ParseBrdVoteResult(TiXmlElement* msg) {
  return std::make_shared<VoteMsg>(ReadVote(msg, true));
}

std::shared_ptr<SessionMsg> ParseVoteResult(TiXmlElement* msg) {
  int32_t id = 0;
  if (!XmlIntIf(msg, "ID", &id)) return nullptr;
  auto made = std::make_shared<VoteResultMsg>();
  auto& [voteId, giveUp, results] = made->data;
  voteId = uint32_t(id);
  giveUp = XmlInt(msg, "Giveup", 1);
  if (giveUp != 0) return made;
  for (TiXmlElement* ret = msg->FirstChildElement("Ret"); ret; ret = ret->NextSiblingElement("Ret")) {
    int32_t item = 0;
    if (!XmlIntIf(ret, "Item", &item)) continue;
    VoteItemResult result;
    result.dwItem = uint32_t(item);
    for (TiXmlElement* sel = ret->FirstChildElement("Sel"); sel; sel = sel->NextSiblingElement("Sel"))
      if (int32_t option = 0; XmlOwnIntIf(sel, "val", &option)) result.lsOption.push_back(uint32_t(option));
    if (!result.lsOption.empty()) results.push_back(std::move(result));
  }
  return made;
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
