#include "windows/client/meetingcore/LayoutProtocol.h"

#include "base/WSemaphore.h"
#include "base/WXmlParser.h"
#include "windows/client/meetingcore/MeetingImplementUtil.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace MeetingServerProtocol {
namespace {

constexpr uint32_t kMsPerSecond = 1000;

TiXmlElement* AppendPollingGroup(TiXmlElement* parent, const char* name) {
  return parent->InsertEndChild(TiXmlElement(name))->ToElement();
}

// Milliseconds on the wire, seconds in the records; a negative value reads as 0.
uint32_t SecondsOf(int32_t ms) { return ms > 0 ? uint32_t(ms) / kMsPerSecond : 0; }
int32_t MsOf(uint32_t seconds) { return int32_t(seconds * kMsPerSecond); }

void AppendUsers(TiXmlElement* parent, const std::list<uint32_t>& users) {
  TiXmlElement* list = AppendPollingGroup(parent, "UserList");
  for (uint32_t user : users) XmlAddU32(list, "UserID", user);
}

// The element's own "val", or fallback without one.
int32_t OwnVal(TiXmlElement* element, int32_t fallback) {
  int32_t value = fallback;
  XmlOwnIntIf(element, "val", &value);
  return value;
}

VideoPollingParam ReadPolling(TiXmlElement* e) {
  VideoPollingParam p;
  p.bPollingID = uint8_t(OwnVal(e, 0));
  p.nType = 1;
  p.strName = XmlWide(e, "Name");
  p.bScreen = uint8_t(XmlInt(e, "Screen", 0));
  p.bWindow = uint8_t(XmlInt(e, "Window", 0));
  p.dwInterval = SecondsOf(XmlInt(e, "Interval", 0));
  p.bStatus = uint8_t(XmlInt(e, "Status", 0));
  for (TiXmlElement* list = e->FirstChildElement("UserList"); list; list = list->NextSiblingElement("UserList"))
    for (TiXmlElement* u = list->FirstChildElement("UserID"); u; u = u->NextSiblingElement("UserID"))
      if (int32_t id = 0; XmlOwnIntIf(u, "val", &id)) p.lsUserID.push_back(uint32_t(id));
  return p;
}

}  // namespace

bool WriteWndStateList(TiXmlElement* cmd, const MeetingLayoutInfo& layout) {
  if (!cmd || layout.mapScreen.empty()) return false;
  MeetingLayoutInfo written = layout;
  WXmlParser_SetCommand(cmd, 6513);
  WXmlParser_AddIntValue(cmd, "User", written.nUser);
  WriteMeetingLayoutXml(cmd, &written);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteOperateVideoPolling(TiXmlElement* cmd, int32_t operation, const VideoPollingParam& p) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6533);
  TiXmlElement* polling = AppendPollingGroup(cmd, "VideoPolling");
  polling->SetAttribute("val", int(p.bPollingID));
  WXmlParser_AddIntValue(polling, "Operation", operation);
  XmlAddWide(polling, "Name", p.strName);
  WXmlParser_AddIntValue(polling, "Screen", p.bScreen);
  WXmlParser_AddIntValue(polling, "Window", p.bWindow);
  WXmlParser_AddIntValue(polling, "Interval", MsOf(p.dwInterval));
  WXmlParser_AddIntValue(polling, "Status", p.bStatus);
  AppendUsers(polling, p.lsUserID);
  return true;
}

bool WriteVideoPollingListReq(TiXmlElement* cmd) {
  if (!cmd) return false;
  WXmlParser_SetCommand(cmd, 6534);
  WXmlParser_AddIntValue(cmd, "VideoPolling", 1);
  return true;
}

bool WriteTellWndState(TiXmlElement* cmd, uint32_t dst, const MeetingLayoutInfo& layout, int32_t extensionScreen,
                       int32_t followLayout, int32_t extensionScreenCount) {
  if (!cmd || layout.mapScreen.empty()) return false;
  MeetingLayoutInfo written = layout;
  TiXmlElement* msg = BeginUserMsg(cmd, uint32_t(written.nUser), dst, 6753);
  WriteMeetingLayoutXml(msg, &written);
  WXmlParser_AddIntValue(msg, "extensionScreenOnOff", extensionScreen);
  WXmlParser_AddIntValue(msg, "extensionScreenNum", extensionScreenCount);
  WXmlParser_AddIntValue(msg, "followLayoutOnOff", followLayout);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteVideoPolling(TiXmlElement* cmd, uint32_t src, uint32_t dst, const VideoPollingMap& pollings) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6756);
  for (const auto& [id, p] : pollings) {
    TiXmlElement* polling = AppendPollingGroup(msg, "VideoPolling");
    polling->SetAttribute("val", int(id));
    WXmlParser_AddIntValue(polling, "Type", p.nType);
    XmlAddWide(polling, "Name", p.strName);
    // Milliseconds, as every other reader of a polling interval takes it.
    WXmlParser_AddIntValue(polling, "Interval", MsOf(p.dwInterval));
    WXmlParser_AddIntValue(polling, "Screen", p.bScreen);
    WXmlParser_AddIntValue(polling, "Window", p.bWindow);
    WXmlParser_AddIntValue(polling, "Status", p.bStatus);
    AppendUsers(polling, p.lsUserID);
  }
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteFollowLayoutState(TiXmlElement* cmd, uint32_t src, uint32_t dst, int32_t followLayout) {
  if (!cmd) return false;
  WXmlParser_AddIntValue(BeginUserMsg(cmd, src, dst, 6760), "followLayoutOnOff", followLayout);
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

bool WriteRecvVideoList(TiXmlElement* cmd, uint32_t src, uint32_t dst, const std::list<RecvVideo>& videos) {
  if (!cmd) return false;
  TiXmlElement* msg = BeginUserMsg(cmd, src, dst, 6762);
  for (const RecvVideo& video : videos) {
    TiXmlElement* item = AppendPollingGroup(msg, "Item");
    WXmlParser_AddIntValue(item, "Recv", video.bRecv ? 1 : 0);
    WXmlParser_AddIntValue(item, "ScreenID", video.bScreenID);
    WXmlParser_AddIntValue(item, "Pos", video.bPos);
    XmlAddU32(item, "UserID", video.dwUserID);
    WXmlParser_AddIntValue(item, "Channel", video.bChannel);
  }
  MeetingImplementUtil::PrintXml(true, cmd, false);
  return true;
}

std::shared_ptr<SessionMsg> ParseWndState(TiXmlElement* cmd) {
  auto made = std::make_shared<WndStateMsg>();
  ReadLayoutUsersXml(cmd, &made->data);
  const auto screen = made->data.mapScreen.find(0);
  if (made->data.nForm == 1 && screen != made->data.mapScreen.end() && screen->second.area1.nUserData == 1) {
    // Held on the process clock, which tests move instead of waiting.
    WBASELIB::WSemaphore pause(0, 1);
    pause.Wait(200);
  }
  return made;
}

std::shared_ptr<SessionMsg> ParseVideoPollingState(TiXmlElement* cmd) {
  TiXmlElement* polling = cmd ? cmd->FirstChildElement("VideoPolling") : nullptr;
  int32_t id = 0;
  if (!polling || !XmlOwnIntIf(polling, "val", &id)) return nullptr;
  auto made = std::make_shared<VideoPollingStateMsg>();
  VideoPollingState& s = made->data;
  s.bPollingID = uint8_t(id);
  s.nOperation = XmlInt(polling, "Operation", 1);
  s.bScreen = uint8_t(XmlInt(polling, "Screen", 0));
  s.bWindow = uint8_t(XmlInt(polling, "Window", 0));
  s.dwCurUserID = uint32_t(XmlInt(polling, "CurrentUserID", 0));
  s.dwNextUserID = uint32_t(XmlInt(polling, "NextUserID", 0));
  s.dwInterval = SecondsOf(XmlInt(polling, "Interval", 0));
  return made;
}

std::shared_ptr<SessionMsg> ParseVideoPollingList(TiXmlElement* cmd) {
  if (!cmd) return nullptr;
  TiXmlElement* first = cmd->FirstChildElement("VideoPolling");
  const bool end = cmd->FirstChildElement("VideoPollingEnd") != nullptr;
  if (!first && !end) return nullptr;
  auto made = std::make_shared<VideoPollingListMsg>();
  auto& [endFlag, pollings] = made->data;
  endFlag = end ? 1 : 0;
  for (TiXmlElement* e = first; e; e = e->NextSiblingElement("VideoPolling")) pollings.push_back(ReadPolling(e));
  return made;
}

std::shared_ptr<SessionMsg> ParseTellWndState(TiXmlElement* msg) {
  auto made = std::make_shared<TellWndStateMsg>();
  auto& [layout, extensionScreen, followLayout] = made->data;
  ReadLayoutUsersXml(msg, &layout);
  extensionScreen = XmlInt(msg, "extensionScreenOnOff", 0);
  followLayout = XmlInt(msg, "followLayoutOnOff", 0);
  return made;
}

std::shared_ptr<SessionMsg> ParseRecvVideoList(TiXmlElement* msg) {
  MeetingImplementUtil::PrintXml(true, msg, false);
  auto made = std::make_shared<RecvVideoListMsg>();
  for (TiXmlElement* item = msg ? msg->FirstChildElement("Item") : nullptr; item;
       item = item->NextSiblingElement("Item")) {
    RecvVideo video;
    video.bRecv = XmlInt(item, "Recv", 0) != 0;
    video.bScreenID = uint8_t(XmlInt(item, "ScreenID", 0));
    video.bPos = uint8_t(XmlInt(item, "Pos", 0));
    video.dwUserID = uint32_t(XmlInt(item, "UserID", 0));
    video.bChannel = uint8_t(XmlInt(item, "Channel", 0));
    made->data.push_back(video);
  }
  return made;
}

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
