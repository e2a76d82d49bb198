// The reader's user-to-user messages (6700) and window layouts (6613 and the 6754
// message). Every text is kept within its bound (device and camera names 255 wide
// characters, vote texts 1023 bytes, cut between characters), and optional integers are
// read through confread::Int with their default (0 where none is given).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Utf8Cut.h"
#include "base/charset.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfValueReader.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"

using confread::Has;
using confread::Int;
using confread::IntIf;
using confread::Text;

namespace {

constexpr size_t kMaxDeviceNameChars = 255;
constexpr size_t kMaxVoteTextBytes = 1023;
constexpr int32_t kVideoBlockType = 6;

template <typename Fn>
void EachChild(TiXmlElement* parent, const char* name, Fn fn) {
  if (!parent) return;
  for (TiXmlElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name)) fn(child);
}

// A UTF-8 text cut to at most maxBytes, never inside a character.
std::string CutBetweenCharacters(const char* text, size_t maxBytes) {
  if (!text) return std::string();
  return std::string(text, WBASELIB::Utf8CutLength(text, strnlen(text, maxBytes + 1), maxBytes));
}

std::string VoteText(const TiXmlElement* parent, const char* name) {
  return CutBetweenCharacters(Text(parent, name), kMaxVoteTextBytes);
}

// A text converted to wide characters and cut to 255; an empty text when it is not
// UTF-8. False when the child or its value is missing.
bool WideNameIf(const char* text, std::wstring* out) {
  if (!text) return false;
  std::vector<wchar_t> wide(std::strlen(text) + 2);
  out->clear();
  if (WBASELIB::Utf8ToWide(text, wide.data(), uint32_t(wide.size())) == 0) return true;
  out->assign(wide.data(), std::min(std::wcslen(wide.data()), kMaxDeviceNameChars));
  return true;
}

std::wstring WideName(const TiXmlElement* parent, const char* name) {
  std::wstring out;
  WideNameIf(Text(parent, name), &out);
  return out;
}

AudioParam ReadAudioParam(const TiXmlElement* msg) {
  AudioParam p;
  p.nCapDevIndex = Int(msg, "CapDevId", 0);
  p.nPlayDevIndex = Int(msg, "PlayDevId", 0);
  p.nCapInput = Int(msg, "CapInput", 0);
  p.nCapVolume = Int(msg, "CapVolume", 0);
  p.nPlayVolume = Int(msg, "PlayVolume", 0);
  int32_t value = 0;
  if (IntIf(msg, "CapVolumeAutoAdjust", &value)) p.bCapVolumeAutoAdjust = uint8_t(value);
  p.nEncoderID = Int(msg, "EncoderID", 0);
  p.nAEC = Int(msg, "AEC", 0);
  p.nANS = Int(msg, "ANS", 0);
  p.nFEC = Int(msg, "FEC", 0);
  p.nAGC = Int(msg, "AGC", 0);
  p.nVAD = Int(msg, "VAD", 0);
  if (IntIf(msg, "AutoAdjust", &value)) p.bAutoAdjust = uint8_t(value);
  p.bAudioEngine = Int(msg, "AudioEngine", 1);
  return p;
}

VideoParam ReadVideoParam(const TiXmlElement* parent) {
  VideoParam p;
  p.nEncoderID = Int(parent, "EncoderID", 0);
  p.nEncoderMode = Int(parent, "EncoderMode", 0);
  p.nFrameRate = Int(parent, "FrameRate", 0);
  p.nVBRQuality = Int(parent, "VBRQuality", 0);
  p.nBitrate = Int(parent, "Bitrate", 0);
  p.nKeyFrameInterval = Int(parent, "KeyFrameInterval", 0);
  p.nCapDevIndex = Int(parent, "CapDevId", 0);
  p.nWidth = Int(parent, "Width", 0);
  p.nHeigth = Int(parent, "Heigth", 0);
  p.nVideoInput = Int(parent, "VideoInput", 0);
  p.nVideoStandand = Int(parent, "VideoStandand", 0);
  p.bDenoise = uint8_t(Int(parent, "Denoise", 0));
  p.bVSlip = uint8_t(Int(parent, "VSlip", 0));
  p.bHFlip = uint8_t(Int(parent, "HSlip", 0));
  p.bAutoAdjust = uint8_t(Int(parent, "AutoAdjust", 0));
  p.bShowSysTime = uint8_t(Int(parent, "ShowSysTime", 0));
  p.bShowUserName = uint8_t(Int(parent, "ShowUserName", 0));
  p.bDefCamera = uint8_t(Int(parent, "DefCamera", 0));
  p.videoModal = Int(parent, "VideoModal", 3);
  return p;
}

RemoteCameraParam ReadCameraParam(const TiXmlElement* parent) {
  RemoteCameraParam p;
  p.strName = WideName(parent, "Name");
  p.dwMediaID = uint32_t(Int(parent, "MediaID", 0));
  p.param.nDevIndex = Int(parent, "DevIndex", 0);
  p.param.nCameraType = Int(parent, "Type", 0);
  p.param.nControlPort = Int(parent, "Port", 0);
  p.param.nBaudRate = Int(parent, "BaudRate", 0);
  p.param.nAddrCode = Int(parent, "AddrCode", 0);
  return p;
}

// Every non-empty name of the children `name`.
std::vector<std::wstring> WideNames(TiXmlElement* parent, const char* name) {
  std::vector<std::wstring> names;
  EachChild(parent, name, [&](TiXmlElement* child) {
    std::wstring wide;
    if (WideNameIf(child->Attribute("val"), &wide) && !wide.empty()) names.push_back(std::move(wide));
  });
  return names;
}

RemoteVideoCapability ReadVideoCapability(TiXmlElement* msg) {
  RemoteVideoCapability c;
  c.nMaxVideoWidth = Int(msg, "MaxVideoWidth", 0);
  c.nMaxVideoHeight = Int(msg, "MaxVideoHeight", 0);
  c.nMaxQulity = Int(msg, "MaxQulity", 0);
  c.nMaxBitRate = Int(msg, "MaxBitRate", 0);
  c.nMaxFrameRate = Int(msg, "MaxFrameRate", 0);
  c.nIndexCur = Int(msg, "IndexCur", 0);
  c.bEnableQos = int8_t(Int(msg, "EnableQos", 0));
  c.bEnableSVC = Int(msg, "EnableSVC", 0) > 0 ? 1 : 0;
  EachChild(msg, "paramitem", [&](TiXmlElement* item) {
    RemoteCaptureDevice device;
    if (!WideNameIf(Text(item, "CapDevice"), &device.strCapDevice)) return;
    TiXmlElement* inputs = item->FirstChildElement("VideoInputList");
    if (inputs) device.lsVideoInput = WideNames(inputs, "Input");
    device.param = ReadVideoParam(item);
    c.lsCapDevice.push_back(std::move(device));
  });
  return c;
}

// A vote notice; result adds the counts.
CVoteInfo ReadVote(TiXmlElement* msg, bool result) {
  CVoteInfo vote;
  int32_t value = 0;
  if (IntIf(msg, "ID", &value)) vote.dwVoteID = uint32_t(value);
  if (IntIf(msg, "Creator", &value)) vote.dwCreator = uint32_t(value);
  if (Has(msg, "Name")) vote.strName = VoteText(msg, "Name");
  if (Has(msg, "Desc")) vote.strDesc = VoteText(msg, "Desc");
  if (IntIf(msg, "Dura", &value)) vote.dwDuration = uint32_t(value);
  if (IntIf(msg, "Remem", &value)) vote.bRemember = uint8_t(value);
  if (result) {
    if (IntIf(msg, "UserCount", &value)) vote.dwUserCount = uint32_t(value);
    if (IntIf(msg, "Voted", &value)) vote.dwVotedCount = uint32_t(value);
    if (IntIf(msg, "Giveup", &value)) vote.dwGiveupCount = uint32_t(value);
  }
  EachChild(msg, "Item", [&](TiXmlElement* element) {
    if (!Has(element, "Type") || !Has(element, "Cont")) return;
    CVoteItem item;
    item.dwType = uint32_t(Int(element, "Type", 0));
    item.strContent = VoteText(element, "Cont");
    EachChild(element, "Opt", [&](TiXmlElement* opt) {
      if (!Text(opt, "Text")) return;
      CVoteOption option;
      option.strText = VoteText(opt, "Text");
      if (result) option.dwCount = uint32_t(Int(opt, "Count", 0));
      item.lsOption.push_back(std::move(option));
    });
    if (!item.lsOption.empty()) vote.lsItem.push_back(std::move(item));
  });
  return vote;
}

// A full-area id: a decimal number with a fraction, kept (truncated) when above 0.
bool FullAreaId(const char* text, uint8_t* id) {
  if (!text) return false;
  const double value = std::strtod(text, nullptr);
  if (!(value > 0) || value >= 4294967296.0) return false;
  *id = uint8_t(uint32_t(value));
  return true;
}

void ReadDataArea(TiXmlElement* element, WndStateInfo* screen) {
  const int32_t id = Int(element, "ID", 0), style = Int(element, "Style", 0);
  if ((id != 1 && id != 2) || (style != 1 && style != 2)) return;
  WndDataArea& area = style == 1 ? screen->tabArea : screen->splitArea;
  area.nStyle = style;
  const int32_t screenId = Int(element, "ScreenID", -1);
  area.bScreenID = screenId < 0 ? screen->bScreenID : uint8_t(screenId);
  const int32_t userData = Int(element, "UserData", 0);
  area.dwUserData = userData < 0 ? 0 : uint32_t(userData);
  EachChild(element, "Item", [&](TiXmlElement* item) {
    const int32_t data = Int(item, "Data", 0);
    if (data == 0) return;
    WndDataBlock block;
    block.bPos = uint8_t(Int(item, "Pos", 0));
    block.dwDataID = uint32_t(data);
    block.nDataType = Int(item, "Type", 0);
    block.dwUserData = uint32_t(Int(item, "UserData", 0));
    area.lsBlock.push_back(block);
  });
}

// The screens of a layout element in either form; answers the new-form flag.
uint8_t ReadLayout(TiXmlElement* element, std::vector<WndStateInfo>* screens, int32_t* validFullMode) {
  *validFullMode = 0;
  if (element->FirstChildElement("V3")) {
    EachChild(element, "V3", [&](TiXmlElement* v3) {
      WndStateInfo screen;
      screen.bScreenID = uint8_t(Int(v3, "ScreenID", 0));
      screen.nLayoutMode = Int(v3, "LayoutMode", -1);
      if (TiXmlElement* full = v3->FirstChildElement("FullArea")) {
        EachChild(full, "ID", [&](TiXmlElement* idElement) {
          uint8_t id = 0;
          if (FullAreaId(idElement->Attribute("val"), &id)) screen.fullArea.lsID.push_back(id);
        });
        if (!screen.fullArea.lsID.empty()) {
          screen.fullArea.nStyle = Int(full, "Style", 0);
          screen.fullArea.dwUserData = uint32_t(Int(full, "UserData", 0));
        }
      }
      screen.fullDataBlock.nDataType = Int(v3, "FullDataType", kVideoBlockType);
      screen.fullDataBlock.dwDataID = uint32_t(Int(v3, "FullDataID", 0));
      screen.fullDataBlock.dwUserData = uint32_t(Int(v3, "FullUserData", 0));
      const int32_t valid = Int(v3, "ValidFullMode", 0);
      if (screen.bScreenID == 0) *validFullMode = valid;
      EachChild(v3, "DataArea", [&](TiXmlElement* area) { ReadDataArea(area, &screen); });
      screens->push_back(std::move(screen));
    });
    return 1;
  }
  int32_t mode = Int(element, "Mode", -1), full = Int(element, "Full", 0);
  if (const TiXmlElement* v2 = element->FirstChildElement("V2")) {
    IntIf(v2, "Mode", &mode);
    IntIf(v2, "Full", &full);
  }
  if (mode == -1) return 0;
  WndStateInfo screen;
  screen.nLayoutMode = mode;
  screen.SetLayout(mode, full);
  screen.tabArea.dwUserData = uint32_t(Int(element, "DataActive", 0));
  screen.splitArea.dwUserData = uint32_t(Int(element, "VideoRelayID", 0));
  screen.fullDataBlock.nDataType = kVideoBlockType;
  screen.fullDataBlock.dwDataID = uint32_t(Int(element, "FullVideoID", 0));
  screen.fullDataBlock.dwUserData = uint32_t(Int(element, "FullVideoMediaID", 0));
  *validFullMode = Int(element, "ValidFullMode", 0);
  EachChild(element, "Video", [&](TiXmlElement* video) {
    const int32_t user = Int(video, "UserID", 0);
    if (user == 0) return;
    WndDataBlock block;
    block.bPos = uint8_t(Int(video, "Pos", 0));
    block.nDataType = kVideoBlockType;
    block.dwDataID = uint32_t(user);
    block.dwUserData = uint32_t(Int(video, "MediaID", 0));
    screen.splitArea.lsBlock.push_back(block);
  });
  screens->push_back(std::move(screen));
  return 0;
}

// The video polling settings: from the first VideoPolling on, each sibling with a value
// is one polling.
std::vector<VideoPollingInfo> ReadVideoPolling(TiXmlElement* msg) {
  std::vector<VideoPollingInfo> polls;
  for (TiXmlElement* e = msg->FirstChildElement("VideoPolling"); e; e = e->NextSiblingElement()) {
    const char* number = e->Attribute("val");
    if (!number) continue;
    VideoPollingInfo poll;
    poll.bPollingNum = uint8_t(confread::Atoi(number));
    poll.nType = Int(e, "Type", 0);
    poll.bScreen = uint8_t(Int(e, "Screen", 0));
    poll.bWindow = uint8_t(Int(e, "Window", 0));
    poll.dwInterval = uint32_t(Int(e, "Interval", 0)) / 1000;
    poll.bStatus = uint8_t(Int(e, "Status", 0));
    if (TiXmlElement* users = e->FirstChildElement("UserList")) {
      for (TiXmlElement* u = users->FirstChildElement("UserID"); u; u = u->NextSiblingElement())
        if (const char* id = u->Attribute("val")) poll.lsUserID.push_back(uint32_t(confread::Atoi(id)));
    }
    polls.push_back(std::move(poll));
  }
  return polls;
}

// One sub-message's reader: the calls it makes on the callback for its "msg" element.
using UserMsgReader = void (*)(IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg);

struct UserMsgEntry {
  int32_t id;
  UserMsgReader read;
};

// Every sub-message this reader takes; a 6700 with another id is dropped.
const UserMsgEntry kUserMsgReaders[] = {
    {6701,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       int32_t value = 0;
       if (IntIf(msg, "state", &value)) cb->OnVNCControlState(src, dst, uint8_t(value));
     }},
    {6702,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       int32_t value = 0;
       if (IntIf(msg, "cmd", &value)) cb->OnControlCamera(src, dst, uint8_t(value), uint8_t(Int(msg, "ID", 0)));
     }},
    {6705,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       cb->OnSetVideoParam(src, dst, uint8_t(Int(msg, "EnableQos", 1)), ReadVideoParam(msg));
     }},
    {6706,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       GUID guid{};
       confread::Guid(msg, "Guid", &guid);
       cb->OnRecvFileState(src, dst, guid, uint8_t(Int(msg, "RecvState", -1)));
     }},
    {6707,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       int32_t value = 0;
       if (IntIf(msg, "VVDev", &value)) cb->OnSetVVDev(src, dst, value);
     }},
    {6708, [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement*) { cb->OnCameraParamReq(src, dst); }},
    {6709,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       std::vector<RemoteCameraParam> params;
       EachChild(msg, "ParamItem", [&](TiXmlElement* item) { params.push_back(ReadCameraParam(item)); });
       cb->OnCameraParamRep(src, dst, params);
     }},
    {6710,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       cb->OnSetCameraParam(src, dst, ReadCameraParam(msg));
     }},
    {6718, [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement*) { cb->OnAudioParamReq(src, dst); }},
    {6719,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       RemoteAudioParam param;
       param.lsPlayDevice = WideNames(msg, "PlayDevice");
       param.lsCapDevice = WideNames(msg, "CapDevice");
       param.param = ReadAudioParam(msg);
       cb->OnAudioParamRep(src, dst, param);
     }},
    {6720,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       cb->OnVideoParamRep(src, dst, ReadVideoCapability(msg));
     }},
    {6721,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       GUID guid{};
       if (confread::Guid(msg, "GUID", &guid)) cb->OnStartQuickRollCall(src, guid, Int(msg, "Duration", 15));
     }},
    {6722,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       GUID guid{};
       if (confread::Guid(msg, "GUID", &guid)) cb->OnStopQuickRollCall(src, guid);
     }},
    {6723,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       GUID guid{};
       if (confread::Guid(msg, "GUID", &guid)) cb->OnAckQuickRollCall(src, dst, guid);
     }},
    {6735,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       RemoteAudioParam param;
       param.param = ReadAudioParam(msg);
       cb->OnSetAudioParam(src, dst, param);
     }},
    {6737,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement* msg) {
       uint32_t flags = 0;
       if (const TiXmlElement* settings = msg->FirstChildElement("SupportSettings")) {
         if (Int(settings, "SVC", 0) > 0) flags |= 4;
         if (Int(settings, "HFlip", 0) >= 1) flags |= 2;
         if (Int(settings, "BeautyLevel", 0) > 0) flags |= 1;
       }
       cb->OnVideoParamReq(src, dst, flags);
     }},
    {6738,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       const int32_t user = Int(msg, "UserID", 0), media = Int(msg, "MediaID", -1), remain = Int(msg, "RemainTime", 0);
       if (user != 0 && remain != 0 && media != -1)
         cb->OnVideoPollPreNotify(src, uint32_t(user), uint8_t(media), remain);
     }},
    {6739,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) { cb->OnStartVote(src, ReadVote(msg, false)); }},
    {6740,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       int32_t value = 0;
       if (IntIf(msg, "ID", &value)) cb->OnStopVote(src, uint32_t(value));
     }},
    {6741,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       int32_t value = 0;
       if (IntIf(msg, "ID", &value)) cb->OnCloseVote(src, uint32_t(value));
     }},
    {6742,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       cb->OnBrdVoteResult(src, ReadVote(msg, true));
     }},
    {6743,
     [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement* msg) {
       const int32_t giveUp = Int(msg, "Giveup", 0);
       std::vector<VoteAnswer> answers;
       if (giveUp == 0) {
         EachChild(msg, "Ret", [&](TiXmlElement* ret) {
           VoteAnswer answer;
           if (!IntIf(ret, "Item", &answer.nItem)) return;
           EachChild(ret, "Sel",
                     [&](TiXmlElement* sel) { answer.lsSel.push_back(confread::Atoi(sel->Attribute("val"))); });
           if (!answer.lsSel.empty()) answers.push_back(std::move(answer));
         });
       }
       cb->OnVoteResult(src, uint32_t(Int(msg, "ID", 0)), uint8_t(giveUp), answers);
     }},
    {6748, [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement*) { cb->OnUserCmd6748(src); }},
    {6749, [](IConfEventCallback* cb, uint32_t src, uint32_t, TiXmlElement*) { cb->OnUserCmd6749(src); }},
    {6752, [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement*) { cb->OnGetWndStateReq(src, dst); }},
    {6754,
     [](IConfEventCallback* cb, uint32_t, uint32_t, TiXmlElement* msg) {
       std::vector<WndStateInfo> screens;
       int32_t validFullMode = 0;
       ReadLayout(msg, &screens, &validFullMode);
       if (!screens.empty()) cb->OnTellWndState(screens);
     }},
    {6755,
     [](IConfEventCallback* cb, uint32_t src, uint32_t dst, TiXmlElement*) { cb->OnVideoPollingNotify(src, dst); }},
    {6757,
     [](IConfEventCallback* cb, uint32_t, uint32_t, TiXmlElement* msg) { cb->OnVideoPolling(ReadVideoPolling(msg)); }},
};

}  // namespace

bool ConfMsgParser::DispatchUser(int16_t id, TiXmlElement* cmd) {
  if (id == 6613) {
    std::vector<WndStateInfo> screens;
    int32_t validFullMode = 0;
    const uint8_t newForm = ReadLayout(cmd, &screens, &validFullMode);
    if (!screens.empty()) m_callback->OnWndState(screens, uint8_t(validFullMode), newForm);
    return true;
  }
  if (id != 6700) return false;
  ParseUserMsg(cmd);
  return true;
}

void ConfMsgParser::ParseUserMsg(TiXmlElement* cmd) {
  int32_t src = -1;
  if (!IntIf(cmd, "SrcUserID", &src)) return;
  // A list-addressed message arrives without DstUserID.
  const int32_t dst = Int(cmd, "DstUserID", 0);
  if (src == -1 || dst == -1) return;
  TiXmlElement* msg = cmd->FirstChildElement("msg");
  const char* idText = msg ? msg->Attribute("id") : nullptr;
  if (!idText) return;
  const int32_t msgId = confread::Atoi(idText);
  meetingcore::CoreLog("ParseTransData MsgID:%d.\n", msgId);
  ParseUserMsgBody(msgId, uint32_t(src), uint32_t(dst), msg);
}

void ConfMsgParser::ParseUserMsgBody(int32_t msgId, uint32_t src, uint32_t dst, TiXmlElement* msg) {
  for (const UserMsgEntry& entry : kUserMsgReaders)
    if (entry.id == msgId) return entry.read(m_callback, src, dst, msg);
}

std::vector<int32_t> ConfMsgParser::UserMsgIds() {
  std::vector<int32_t> ids;
  for (const UserMsgEntry& entry : kUserMsgReaders) ids.push_back(entry.id);
  return ids;
}
