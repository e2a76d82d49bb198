/*
 * Turns one received command at a time into calls on the callback handed in with it. ProcessMsg
 * unpacks the bytes into an element tree, takes the command id from it and gives both to Dispatch,
 * which calls back directly, runs a reader below, or tries DispatchRoom and then DispatchUser. The
 * readers copy child elements into plain records, using a default where a child is absent, and
 * then pass the records on. The login readers also report their result to the join stage
 * statistics through EndStage. The packer, the session id and the half-built role table outlast a
 * command, while m_callback is replaced by the next one.
 */
#include "clientcommon/meetingcore/ConfMsgParser.h"

#include <cstring>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/ConfValueReader.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "platform/clock.h"

using confread::Int;
using confread::String;
using confread::Text;
using meetingcore::CoreLog;

namespace {

// The underlying type matches the signed id that Dispatch switches on, so a new id here has to be
// 32767 or less.
enum : int16_t {
  kEntranceConfigRep = 1100,
  kFrontUserLoginRep = 30001,
  kFrontRoomListRep = 30003,
  kFrontRoomLoginRep = 30005,
  kFrontRoomLogoutRep = 30009,
  kFrontUserLogoutRep = 30011,
  kLoginRep = 6601,
};

// The result has at least one piece: "a,,b" gives "a", "" and "b", "a," gives "a" and "", and an
// empty text gives a single empty piece. Callers that want no pieces for an empty text must test
// for it first.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// Each child `name` of the parent, then each next sibling of that name.
template <typename Fn>
void ForEachChild(TiXmlElement* parent, const char* name, Fn fn) {
  // Lets a caller pass the result of FirstChildElement straight in; a missing list then simply has
  // no children.
  if (!parent) return;
  for (TiXmlElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
    fn(child);
}

// Appends to out, and a command without the list element adds nothing. The kind is stored in each
// node, which is how the login reply tells room tree nodes (1) from departments (2) although both
// use the same record.
void ReadTreeNodes(TiXmlElement* cmd, const char* listName, const char* itemName, int32_t kind,
                   std::vector<DeptNodeInfo>* out) {
  ForEachChild(cmd->FirstChildElement(listName), itemName, [&](TiXmlElement* item) {
    DeptNodeInfo node;
    node.nNodeType = kind;
    node.strNodeID = String(item, "NodeID");
    node.strNodeName = String(item, "NodeName");
    node.strParentID = String(item, "ParentNodeID");
    out->push_back(node);
  });
}

// The room state record of the room login reply, with its defaults.
RoomInfo ReadRoomState(TiXmlElement* element) {
  RoomInfo room;
  room.strRoomName = String(element, "Name");
  // ParseLoginRep passes a null element when the login failed or no RoomInfo came, and counts on
  // the confread readers answering null with the default. The defaults written here are therefore
  // also what a failed login reports.
  room.bH323VideoMode = uint8_t(Int(element, "H323VideoMode", 1));
  room.bH323VideoNum = uint8_t(Int(element, "H323VideoNum", 0));
  room.nCompanyID = Int(element, "CompanyID", -1);
  room.bRoomMode = uint8_t(Int(element, "Mode", 0));
  room.bRoomLock = uint8_t(Int(element, "Lock", 0));
  room.bEnableRecord = uint8_t(Int(element, "EnableRecord", 0));
  room.bEnableChat = uint8_t(Int(element, "EnableChat", 1));
  room.bEnableP2PChat = uint8_t(Int(element, "EnableP2PChat", 1));
  room.bEnablePubChat = uint8_t(Int(element, "EnablePubChat", 1));
  int32_t check = 0;
  // Three states are folded into one field: no child gives 0, a sent 0 gives 1, and another sent
  // value gives 2. IntIf is needed because Int alone could not tell an absent child from a sent 0.
  room.bEnableChatCheck = confread::IntIf(element, "EnableChatMsgCheck", &check) ? (check == 0 ? 1 : 2) : 0;
  room.bEnableSendFile = uint8_t(Int(element, "EnableSendFile", 1));
  room.bEnableSaveWB = uint8_t(Int(element, "EnableSaveWB", 0));
  room.bReservePresenterVideo = uint8_t(Int(element, "EnableKeepVideo", 0));
  room.bEnableVoiceMotivation = uint8_t(Int(element, "EnableVoiceMotivation", 255));
  room.bEnableMultiDataSharer = uint8_t(Int(element, "EnableMultiDataSharer", 0));
  room.bEnableMultiLanguage = uint8_t(Int(element, "EnableMultiLanguage", 0));
  // WallUs counts microseconds, while the server's times are combined with this value as seconds.
  const int64_t now = int64_t(platform::WallUs() / 1000000u);
  int32_t start = 0, current = 0;
  const bool hasStart = confread::IntIf(element, "StartTime", &start);
  const bool hasCurrent = confread::IntIf(element, "CurTime", &current);
  // Moves the start time onto the local clock, so a server clock that differs does no harm. With
  // StartTime 1000, CurTime 1600 and a local time of 5000 the result is 4400, still 600 seconds
  // ago. Both server values are needed for the difference; without either the room counts as
  // started now. Widening to 64 bits before subtracting keeps the sum from overflowing.
  room.tmStartTime = hasStart && hasCurrent ? now + int64_t(start) - int64_t(current) : now;
  return room;
}

// Called with null when the login failed or RoomInfo has no RoomConfig, so the defaults below are
// the configuration in that case.
RoomConfig ReadRoomConfig(TiXmlElement* element) {
  RoomConfig config;
  config.bEnableAudio = uint8_t(Int(element, "EnableAudio", 1));
  config.bEnableVideo = uint8_t(Int(element, "EnableVideo", 1));
  config.bEnableWB = uint8_t(Int(element, "EnableWB", 1));
  config.bEnableApp = uint8_t(Int(element, "EnableApp", 1));
  config.bEnableMedia = uint8_t(Int(element, "EnableMedia", 1));
  config.bEnableWEB = uint8_t(Int(element, "EnableWeb", 1));
  config.bEnableChat = uint8_t(Int(element, "EnableChat", 1));
  config.bEnableFile = uint8_t(Int(element, "EnableFile", 1));
  config.bEnableVote = uint8_t(Int(element, "EnableVote", 1));
  config.bEnableMultiVideo = uint8_t(Int(element, "EnableMultiVideo", 0));
  config.bEnableDualDisp = uint8_t(Int(element, "EnableDualDisp", 0));
  config.bEnableAVMix = uint8_t(Int(element, "EnableAVMix", 0));
  config.bWndMode = uint8_t(Int(element, "WndMode", 0));
  config.dwAudioBrdCount = uint32_t(Int(element, "AudioBrdCount", 16));
  config.dwVideoBrdCount = uint32_t(Int(element, "VideoBrdCount", 16));
  config.dwVideoRcvCountChair = uint32_t(Int(element, "VideoRcvCountChair", 16));
  config.dwVideoRcvCountAttender = uint32_t(Int(element, "VideoRcvCountAttender", 16));
  // One child feeds two fields here and in the next two lines: the room's own size starts equal to
  // the video size, and the media bitrate equal to the video bitrate.
  config.dwVideoWidth = config.dwRoomVideoWidth = uint32_t(Int(element, "VideoWidth", 720));
  config.dwVideoHeight = config.dwRoomVideoHeight = uint32_t(Int(element, "VideoHeight", 576));
  config.dwVideoBitrate = config.dwMediaBitrate = uint32_t(Int(element, "VideoBitrate", 1000));
  config.dwVideoFrameRate = uint32_t(Int(element, "VideoFrameRate", 30));
  return config;
}

// With UseSetting absent or 0 the rest is not read and bValid is not set, so a receiver can tell
// an unused setting from one whose values are all 0.
RoomAVSetting ReadAVSetting(TiXmlElement* element) {
  // The position in this table is the meaning of the VideoSize number: 4 is 640x480 and 7 is
  // 1280x720. New sizes can only go at the end, in step with the sender.
  static constexpr struct {
    int32_t width, height;
  } kSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480},
                {704, 576}, {720, 576}, {1280, 720}, {1920, 1080}};
  RoomAVSetting setting;
  setting.bUseSetting = uint8_t(Int(element, "UseSetting", 0));
  if (setting.bUseSetting == 0) return setting;
  setting.nVideoCodec = Int(element, "VideoCodec", 0);
  setting.nVideoSize = Int(element, "VideoSize", 0);
  setting.nVideoEncoderMode = Int(element, "VideoEncoderMode", 0);
  setting.nVideoQuality = Int(element, "VideoQuality", 0);
  setting.nVideoBitrate = Int(element, "VideoBitrate", 0);
  setting.bValid = 1;
  // The index comes from the message, so both ends are checked before the table is used. A size of
  // -1 or 9 falls back to 320x240, while nVideoSize keeps the number as sent.
  const bool known = setting.nVideoSize >= 0 && setting.nVideoSize < int32_t(std::size(kSizes));
  setting.nVideoWidth = known ? kSizes[setting.nVideoSize].width : 320;
  setting.nVideoHeight = known ? kSizes[setting.nVideoSize].height : 240;
  return setting;
}

// The element is null when the reply has no UserInfo. The user id is not set here; ParseLoginRep
// takes the local id from the data container where it needs one.
RoomUserInfo ReadLocalUser(TiXmlElement* element) {
  RoomUserInfo user;
  user.strRole = String(element, "Role");
  user.bEnableOnlineInvitation = uint8_t(Int(element, "EnableOnlineInvitation", 0));
  user.bUserRight = uint8_t(Int(element, "Right", 0));
  user.strNickName = String(element, "DisplayName");
  user.bUserLevel = uint8_t(Int(element, "UserLevel", 0));
  user.nSeatList = Int(element, "SeatList", 0);
  user.strNodeID = String(element, "UserNodeID");
  user.strDeptID = String(element, "DeptID");
  user.strUserIP = String(element, "UserIP");
  user.bSex = uint8_t(Int(element, "Sex", 0));
  user.strTel = String(element, "Tel");
  user.strMobile = String(element, "Mobile");
  user.strEMail = String(element, "EMail");
  user.bCallRight = uint8_t(Int(element, "CallRight", 0));
  user.bSuperManager = uint8_t(Int(element, "SuperManager", 0));
  user.bManager = uint8_t(Int(element, "ManagerState", 0));
  user.bDataSharer = uint8_t(Int(element, "DataSharerState", 0));
  // Negative counts are cut to 0 before the unsigned conversion; -1 would otherwise become
  // 4294967295.
  const int32_t buy = Int(element, "BuyServer", 0);
  user.dwBuyServer = buy < 0 ? 0 : uint32_t(buy);
  return user;
}

// A missing element gives an entry with its initial values, so the caller needs no test of its
// own. With full false only the application id and address are read, which is how the files server
// is taken.
RoomServerEntry ReadServerEntry(TiXmlElement* cmd, const char* name, bool full) {
  RoomServerEntry entry;
  TiXmlElement* element = cmd->FirstChildElement(name);
  if (!element) return entry;
  entry.wAppID = uint16_t(Int(element, "AppID", 0));
  entry.strAddr = String(element, "Addr");
  if (!full) return entry;
  entry.dwCheckCode = uint32_t(Int(element, "CheckCode", 0));
  confread::Guid(element, "Guid", &entry.guid);
  return entry;
}

}  // namespace

// The packer is set up for receiving once, before the first ProcessMsg can unpack through it.
ConfMsgParser::ConfMsgParser() { m_packer.InitReceiver(); }

// Both tables are dropped together because ParseRoleTable tests only m_roles before it creates the
// pair. Clearing m_permissions alone would leave WalkPermissions with a null map, and keeping both
// would mix roles of two sessions in one table.
void ConfMsgParser::SetSessionID(uint16_t sessionId) {
  m_sessionId = sessionId;
  m_roles.reset();
  m_permissions.reset();
}

// Runs to the end before it returns: the callback calls are made from inside. The callback must
// stay alive for that time, and the pointer left in m_callback afterwards is not used until the
// next command replaces it.
void ConfMsgParser::ProcessMsg(uint16_t sessionId, const uint8_t* data, uint32_t length,
                               IConfEventCallback* callback) {
  if (!callback) {
    CoreLog("ProcessMsg:pReadCallback is NULL.\n");
    return;
  }
  m_callback = callback;
  // The element tree lives in this stack frame. Attribute texts handed to a callback point into
  // it, so a receiver that wants to keep one has to copy it before returning.
  TiXmlElement cmd("cmd");
  if (!m_packer.RecvXml(data, length, &cmd)) {
    CoreLog("ProcessMsg: cann't En Data.\n");
    return;
  }
  uint16_t id = 0;
  // A body without a command id is dropped here without a log line.
  if (!WXmlParser_GetCommand(&cmd, &id)) return;
  CoreLog("ProcessMsg  [%d][%d]:Command:%u.\n", int(sessionId), int(m_sessionId), unsigned(id));
  // Ids compare as signed 16-bit values, so ids from 32768 on match nothing.
  Dispatch(int16_t(id), &cmd);
}

// The two logout replies are passed on without reading the element. For the rest the order
// matters: DispatchRoom answers false only for an id it does not list, and just then is
// DispatchUser tried. The answer of DispatchUser is not looked at, so an id unknown to both ends
// quietly.
void ConfMsgParser::Dispatch(int16_t id, TiXmlElement* cmd) {
  switch (id) {
    case kEntranceConfigRep:
      return ParseEntranceConfigRep(cmd);
    case kFrontUserLoginRep:
      return ParseFrontUserLoginRep(cmd);
    case kFrontRoomListRep:
      return ParseFrontRoomListRep(cmd);
    case kFrontRoomLoginRep:
      return ParseFrontRoomLoginRep(cmd);
    case kFrontRoomLogoutRep:
      return m_callback->OnFrontRoomLogoutRep();
    case kFrontUserLogoutRep:
      return m_callback->OnFrontUserLogoutRep();
    case kLoginRep:
      return ParseLoginRep(cmd);
    default:
      if (!DispatchRoom(id, cmd)) DispatchUser(id, cmd);
      return;
  }
}

// The statistics are optional: without a container or a stat object the result goes unrecorded and
// the reader carries on.
void ConfMsgParser::EndStage(int32_t stage, int32_t result) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  JoinStageStat* stat = container ? container->GetJoinStageStat() : nullptr;
  if (stat) stat->EndStage(stage, result);
}

// The address goes out twice: as it was sent, possibly null, and without its scheme in the info
// record. The platform type can be null as well, while a missing version becomes an empty text.
void ConfMsgParser::ParseEntranceConfigRep(TiXmlElement* cmd) {
  const char* platformType = Text(cmd, "PlatformType");
  const char* version = Text(cmd, "Version");
  const char* address = Text(cmd, "ConfigCenterAddr");
  EntranceConfigInfo info;
  if (address) {
    info.strConfigCenterAddr = address;
    // Drop a scheme prefix ("http://").
    const size_t scheme = info.strConfigCenterAddr.find("//");
    if (scheme != std::string::npos) info.strConfigCenterAddr.erase(0, scheme + 2);
  }
  ForEachChild(cmd, "ConfigCenterResolve", [&](TiXmlElement* entry) {
    const char* value = entry->Attribute("val");
    // An entry has the form number, colon, comma-separated list: "5:a,b" becomes the number 5 with
    // the pieces "a" and "b". Atoi is given the whole value and is expected to stop at the colon.
    const char* colon = value ? std::strchr(value, ':') : nullptr;
    if (!colon) return;
    const int32_t number = confread::Atoi(value);
    const std::string list(colon + 1);
    // Without this test "5:" would be stored with one empty piece, because the split of an empty
    // text is not empty.
    if (number == 0 || list.empty()) return;
    info.lsResolve.emplace_back(number, SplitKeepingEmpty(list, ','));
  });
  m_callback->OnEntranceConfigRep(platformType, version ? version : "", address, info);
}

// A missing Result reads as -1 and so counts as a failure. A success must name its node: without
// LocalNodeID the reply is dropped before EndStage, so the stage is not ended and the callback is
// not called.
void ConfMsgParser::ParseFrontUserLoginRep(TiXmlElement* cmd) {
  const int32_t result = Int(cmd, "Result", -1);
  FrontUserLoginInfo info;
  if (result == 0) {
    const char* node = Text(cmd, "LocalNodeID");
    if (!node) return;
    info.strLocalNodeID = node;
  }
  // Read for failures too; an absent id goes out as 4294967295.
  info.dwLocalUserID = uint32_t(Int(cmd, "LocalUserID", -1));
  EndStage(JoinStageStat::kFrontUser, result);
  m_callback->OnFrontUserLoginRep(result, info);
}

// The stage is ended before the content is checked, so it is recorded even when a successful reply
// without RoomNodeID is then dropped. A failed reply goes out with an empty list and a false top
// node flag.
void ConfMsgParser::ParseFrontRoomListRep(TiXmlElement* cmd) {
  const int32_t result = Int(cmd, "Result", -1);
  EndStage(JoinStageStat::kFrontRoom, result);
  std::vector<RoomInfo> rooms;
  uint8_t topNode = 0;
  if (result == 0) {
    const char* node = Text(cmd, "RoomNodeID");
    if (!node) return;
    topNode = uint8_t(Int(cmd, "IsTopNode", 0));
    ForEachChild(cmd, "RoomInfo", [&](TiXmlElement* item) {
      RoomInfo room;
      room.strRoomName = String(item, "Name");
      room.wRoomAppID = uint16_t(Int(item, "RoomAppID", 0));
      room.dwMaxUserCount = uint32_t(Int(item, "MaxUserCount", 0));
      room.dwCurUserCount = uint32_t(Int(item, "CurUserCount", 0));
      room.dwRoomID = uint32_t(Int(item, "RoomID", 0));
      // Node and top node flag are sent once for the whole reply and copied into each room, so a
      // room record can be used apart from its list.
      room.strRoomNodeID = node;
      room.bIsTopNode = topNode;
      rooms.push_back(room);
    });
  }
  m_callback->OnFrontRoomListRep(result, rooms, topNode != 0);
}

// No child is required beyond a Result of 0; missing ones take defaults. On a failure the callback
// still gets a record, with its initial values.
void ConfMsgParser::ParseFrontRoomLoginRep(TiXmlElement* cmd) {
  const int32_t result = Int(cmd, "Result", -1);
  EndStage(JoinStageStat::kFrontRoomList, result);
  RoomInfo room;
  if (result == 0) {
    room.bIsTopNode = 1;
    room.strRoomNodeID = String(cmd, "RoomNodeID");
    room.dwRoomID = uint32_t(Int(cmd, "RoomID", 0));
    // Must follow the RoomID line, whose value is the fallback: RoomID 12 without RealRoomID gives
    // 12 for both. The cast to signed and back keeps the bits of large ids.
    room.dwRealRoomID = uint32_t(Int(cmd, "RealRoomID", int32_t(room.dwRoomID)));
    room.bUserRight = uint8_t(Int(cmd, "UserRight", 0));
    room.nVerifyMode = Int(cmd, "RoomVerifyMode", 1);
    room.dwRoomUserID = uint32_t(Int(cmd, "RoomUserID", 0));
    room.strRoomSrvNodeID = String(cmd, "RoomSrvNodeID");
    room.strToken = String(cmd, "Token");
    ForEachChild(cmd, "Server", [&](TiXmlElement* server) {
      const char* address = Text(server, "SrvAddr");
      const char* name = Text(server, "SrvName");
      // A server is taken only with both address and name; an incomplete one is skipped and the
      // next is still read.
      if (address && name) room.lsService.push_back({address, name});
    });
  }
  m_callback->OnFrontRoomLoginRep(result, room);
}

// Makes one OnLoginRep call whatever the result. On success the permission calls go out before it,
// so their receiver must cope with hearing of the local user's permissions before the login is
// reported.
void ConfMsgParser::ParseLoginRep(TiXmlElement* cmd) {
  const char* version = WXmlParser_GetVersion(cmd);
  const int32_t result = Int(cmd, "Result", -1);
  EndStage(JoinStageStat::kMeetingLogin, result);

  std::vector<DeptNodeInfo> nodes, depts;
  TiXmlElement* roomElement = cmd->FirstChildElement("RoomInfo");
  // Handing null to the readers on a failure gives default records even if the server sent a
  // RoomInfo along with its error.
  RoomInfo room = ReadRoomState(result == 0 ? roomElement : nullptr);
  RoomConfig config = ReadRoomConfig(result == 0 && roomElement ? roomElement->FirstChildElement("RoomConfig")
                                                                : nullptr);
  RoomAVSetting avSetting = ReadAVSetting(result == 0 ? cmd->FirstChildElement("AVSetting") : nullptr);
  RoomUserInfo localUser;
  RoomServiceInfo services;
  services.strVersion = version ? version : "";
  if (result != 0) {
    m_callback->OnLoginRep(result, nodes, depts, room, config, localUser, avSetting, services);
    return;
  }

  ReadTreeNodes(cmd, "NodeInfo", "Node", 1, &nodes);
  ReadTreeNodes(cmd, "DeptInfo", "Dept", 2, &depts);

  IConfDataContainer* container = IConfDataContainer::GetInstance();
  // Permissions go to the callback registered in the container, which need not be the one this
  // command came with. A non-null target also proves that the container exists, which the
  // GetLocalUserID call below relies on.
  IConfEventCallback* permissionTarget = container ? container->GetEventCallback() : nullptr;
  if (TiXmlElement* permissions = cmd->FirstChildElement("UserPermission"); permissions && permissionTarget) {
    const uint32_t localUserId = container->GetLocalUserID();
    // The tag name of each child is the permission's name and its val attribute the value, so new
    // permissions need no change here.
    for (TiXmlElement* item = permissions->FirstChildElement(); item; item = item->NextSiblingElement()) {
      // 2 leaves the permission as it is.
      const int32_t value = confread::Atoi(item->Attribute("val"));
      if (value == 2 || !item->Value() || !*item->Value()) continue;
      permissionTarget->OnUserPermissionNotify(localUserId, item->Value(), value);
    }
  }

  localUser = ReadLocalUser(cmd->FirstChildElement("UserInfo"));
  services.bSupportFSP = uint8_t(Int(cmd, "SupportFSP", 0));
  services.bSupportJWP = uint8_t(Int(cmd, "SupportJWP", 0));
  services.avServer = ReadServerEntry(cmd, "AVServer", true);
  services.vncServer = ReadServerEntry(cmd, "VNCServer", true);
  services.wbDocServer = ReadServerEntry(cmd, "WBDoc", true);
  services.webDocServer = ReadServerEntry(cmd, "WebDoc", true);
  // Of the files server only the application id and address are taken; its check code and guid
  // keep their initial values.
  services.filesServer = ReadServerEntry(cmd, "FilesServer", false);
  m_callback->OnLoginRep(result, nodes, depts, room, config, localUser, avSetting, services);
}
