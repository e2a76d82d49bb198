// The reader's room notices and replies: users entering and leaving, their states and
// devices, room settings, chat and files, rights, roles and permissions, mixing, group
// rooms and interpretation. Optional integers are read through confread::Int with
// their default (0 where none is given), so nothing carries over from another child.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/Utf8Cut.h"
#include "base/WClock.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/ConfValueReader.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"

using confread::Has;
using confread::Int;
using confread::IntIf;
using confread::Text;

namespace {

// A text cut to the bytes its buffer of `size` holds with the terminator, before a
// UTF-8 character that would not fit whole: half a character makes the whole text
// ill-formed for the interface.
std::string Bounded(const char* text, size_t size) {
  if (!text) return std::string();
  // At most size - 1 bytes are kept, leaving room for the terminator. With size 256, a three-byte
  // character starting at offset 254 does not fit in 255 bytes, so the text ends after 254. The
  // scan stops at size bytes, one more than may be kept, which is enough to see that a text is too
  // long without running through all of it.
  return std::string(text, WBASELIB::Utf8CutLength(text, strnlen(text, size), size - 1));
}

std::string BoundedField(const TiXmlElement* parent, const char* name, size_t size) {
  return Bounded(Text(parent, name), size);
}

// An integer field counted present only when it is there and not -1.
bool StateIf(const TiXmlElement* parent, const char* name, int32_t* out) {
  *out = Int(parent, name, -1);
  // The output is written on both paths, -1 when the child is absent, so a variable shared by
  // several calls cannot keep an earlier value. A sent -1 cannot be told from a missing child.
  return *out != -1;
}

// Unlike ForEachChild in the login reader, the function decides whether to go on: true moves to
// the next sibling, false ends the walk. Callers use false to stop at a broken element while
// keeping what they have read so far.
template <typename Fn>
void ForEach(TiXmlElement* parent, const char* name, Fn fn) {
  if (!parent) return;
  for (TiXmlElement* child = parent->FirstChildElement(name); child; child = child->NextSiblingElement(name))
    if (!fn(child)) return;
}

// Sizes include the terminator, so names keep at most 255 bytes and live names at most 511.
constexpr size_t kNameBuffer = 256;
constexpr size_t kLiveNameBuffer = 512;

// One User element of 6602; false when a required child is missing.
bool ReadEnteringUser(TiXmlElement* item, RoomUserInfo* user) {
  // Checked before anything is stored or reported, since Int would quietly turn a missing child
  // into a default.
  for (const char* name : {"UserID", "Right", "UserLevel", "Name", "DisplayName", "Role", "DataState", "VNCState"})
    if (!Has(item, name)) return false;
  user->dwUserID = uint32_t(Int(item, "UserID", 0));
  user->bUserRight = uint8_t(Int(item, "Right", 0));
  user->bUserLevel = uint8_t(Int(item, "UserLevel", 0));
  user->strUserName = confread::String(item, "Name");
  user->strNickName = confread::String(item, "DisplayName");
  user->strRole = confread::String(item, "Role");
  user->bDataState = uint8_t(Int(item, "DataState", 0));
  user->bVNCState = uint8_t(Int(item, "VNCState", 0));
  user->dwShortNumber = uint32_t(Int(item, "ShortNumber", 0));
  user->nSeatList = Int(item, "SeatList", 0);
  // Permissions are reported while the user is still being read, so these calls come before the
  // OnUserEnter that announces the user. They need dwUserID, which is why it is set above.
  if (TiXmlElement* permissions = item->FirstChildElement("UserPermission")) {
    IConfDataContainer* container = IConfDataContainer::GetInstance();
    IConfEventCallback* target = container ? container->GetEventCallback() : nullptr;
    for (TiXmlElement* p = permissions->FirstChildElement(); p && target; p = p->NextSiblingElement()) {
      const int32_t value = confread::Atoi(p->Attribute("val"));
      // As in the login reply, the value 2 means no change and is not reported.
      if (value != 2 && p->Value() && *p->Value()) target->OnUserPermissionNotify(user->dwUserID, p->Value(), value);
    }
  }
  user->bSuperManager = uint8_t(Int(item, "SuperManager", 0));
  user->bManager = uint8_t(Int(item, "ManagerState", 0));
  user->bDataSharer = uint8_t(Int(item, "DataSharerState", 0));
  user->strLanguage = confread::String(item, "Language");
  // 255 stands for an absent id here, since 0 could be a sent one.
  user->bVNCAudioID = uint8_t(Int(item, "VNCAudioID", 255));
  user->bGroupState = uint8_t(Int(item, "GroupState", 0));
  user->bWBMarkState = uint8_t(Int(item, "WBMarkState", 0));
  user->bRecordState = uint8_t(Int(item, "RecordState", 0));
  user->bSpeakerState = uint8_t(Int(item, "SpeakerState", 0));
  user->strNodeID = confread::String(item, "UserNodeID");
  user->strDeptID = confread::String(item, "DeptID");
  user->strUserIP = confread::String(item, "UserIP");
  user->bUserType = uint8_t(Int(item, "UserType", 0));
  user->bSex = uint8_t(Int(item, "Sex", 0));
  user->strTel = confread::String(item, "Tel");
  user->strMobile = confread::String(item, "Mobile");
  user->strEMail = confread::String(item, "EMail");
  // There is one audio channel per user, so with several Audio children the last complete one
  // stays. An incomplete child ends the walk but does not refuse the user; Name must be present
  // although it is not stored.
  ForEach(item, "Audio", [&](TiXmlElement* audio) {
    if (!Has(audio, "ID") || !Has(audio, "Name") || !Has(audio, "State")) return false;
    user->audioChannel.bID = uint8_t(Int(audio, "ID", 0));
    user->audioChannel.bState = uint8_t(Int(audio, "State", 0));
    user->audioChannel.bHasAudio = 1;
    return true;
  });
  // Channels are keyed by their id, so a repeated id replaces the earlier channel. An incomplete
  // child ends this walk only, and the channels before it stay.
  ForEach(item, "Video", [&](TiXmlElement* video) {
    if (!Has(video, "ID") || !Has(video, "Name") || !Has(video, "State")) return false;
    VideoChannel channel;
    channel.bID = uint8_t(Int(video, "ID", 0));
    channel.bState = uint8_t(Int(video, "State", 0));
    channel.strName = confread::String(video, "Name");
    user->vclMgr.m_mapChannel[channel.bID] = channel;
    return true;
  });
  user->nDefVideoDevID = Int(item, "DefVideoDevID", 0);
  // The element is optional, but once present it must be complete. Otherwise the whole user is
  // refused, and with it the users after it in the command.
  if (TiXmlElement* talk = item->FirstChildElement("PrivateTalk")) {
    if (!Has(talk, "DstUserID") || !Has(talk, "State")) return false;
    user->dwPrivateTalkDstUserID = uint32_t(Int(talk, "DstUserID", 0));
    user->bPrivateTalkState = uint8_t(Int(talk, "State", 0));
  }
  user->bAudioShareID = uint8_t(Int(item, "AudioShareID", 0));
  user->bVideoShareID = uint8_t(Int(item, "VideoShareID", 0));
  user->bMediaShareState = uint8_t(Int(item, "MediaShareState", 0));
  user->bAudioOutMute = uint8_t(Int(item, "AudioOutMute", 0));
  user->TerminalType = Int(item, "TerminalType", 1);
  user->bEnableChat = uint8_t(Int(item, "EnableChat", 1));
  user->bEnableOnlineInvitation = uint8_t(Int(item, "EnableOnlineInvitation", 0));
  user->bEnableWaterMark = 0;
  return true;
}

// Needs fewer children than ReadEnteringUser and reads no devices, shares or permissions.
bool ReadOfflineUser(TiXmlElement* item, RoomUserInfo* user) {
  for (const char* name : {"UserID", "Right", "UserLevel", "Name", "DisplayName"})
    if (!Has(item, name)) return false;
  user->dwUserID = uint32_t(Int(item, "UserID", 0));
  user->bUserRight = uint8_t(Int(item, "Right", 0));
  user->bUserLevel = uint8_t(Int(item, "UserLevel", 0));
  user->strUserName = confread::String(item, "Name");
  user->strNickName = confread::String(item, "DisplayName");
  user->nSeatList = Int(item, "SeatList", 0);
  user->strNodeID = confread::String(item, "UserNodeID");
  user->strDeptID = confread::String(item, "DeptID");
  user->strUserIP = confread::String(item, "UserIP");
  user->strTel = confread::String(item, "Tel");
  user->strMobile = confread::String(item, "Mobile");
  user->strEMail = confread::String(item, "EMail");
  user->bSex = uint8_t(Int(item, "Sex", 0));
  user->bCallRight = uint8_t(Int(item, "CallRight", 0));
  // Absent and negative counts both end as 0 instead of wrapping to a huge unsigned number.
  const int32_t buy = Int(item, "BuyServer", -1);
  user->dwBuyServer = buy < 0 ? 0 : uint32_t(buy);
  // These three values are fixed rather than read from the message; they mark the record as coming
  // from 6603.
  user->bUserState = 1;
  user->bUserType = 1;
  user->TerminalType = 1;
  return true;
}

}  // namespace

// True means that the id belongs here, not that a call was made: a known command with unusable
// content also returns true. That keeps Dispatch from offering it to DispatchUser.
bool ConfMsgParser::DispatchRoom(int16_t id, TiXmlElement* cmd) {
  IConfEventCallback* cb = m_callback;
  switch (id) {
    // Reading stops at the first incomplete user. Those before it are still announced, and
    // OnUserEnter is called even when the list is empty.
    case 6602: {
      std::vector<RoomUserInfo> users;
      ForEach(cmd, "User", [&](TiXmlElement* item) {
        RoomUserInfo user;
        if (!ReadEnteringUser(item, &user)) return false;
        users.push_back(std::move(user));
        return true;
      });
      cb->OnUserEnter(users);
      return true;
    }
    // Goes out through the same OnUserEnter as 6602; the receiver can tell these users by the
    // bUserState and bUserType that ReadOfflineUser sets to 1.
    case 6603: {
      std::vector<RoomUserInfo> users;
      ForEach(cmd, "User", [&](TiXmlElement* item) {
        RoomUserInfo user;
        if (!ReadOfflineUser(item, &user)) return false;
        users.push_back(std::move(user));
        return true;
      });
      cb->OnUserEnter(users);
      return true;
    }
    case 6604: {
      const char* display = Text(cmd, "DisplayName");
      const int32_t online = Int(cmd, "Online", 0);
      // An absent Online reads as 0 and passes; only a sent -1 or a missing DisplayName stops the
      // notice.
      if (!display || online == -1) return true;
      // The bounded texts are temporaries that live until the call returns, so the receiver must
      // copy what it keeps. A missing UserID goes out as 4294967295.
      cb->OnKnockUserNotify(uint32_t(Int(cmd, "UserID", -1)), Bounded(display, kNameBuffer).c_str(),
                            BoundedField(cmd, "NickName", kNameBuffer).c_str(), int8_t(online));
      return true;
    }
    case 6504:
      // A value other than 0 allows the user, and an absent Allow refuses.
      cb->OnKnockUserAllow(uint32_t(Int(cmd, "UserID", -1)), Int(cmd, "Allow", 0) != 0);
      return true;
    case 6605:
      if (Has(cmd, "UserID")) cb->OnUserLeave(uint32_t(Int(cmd, "UserID", 0)));
      return true;
    case 6606: {
      const int32_t kick = Int(cmd, "KickID", 0), user = Int(cmd, "UserID", 0);
      // Absent ids read as 0, so this one test covers both missing and zero ids.
      if (kick != 0 && user != 0) cb->OnUserKicked(uint32_t(kick), uint32_t(user));
      return true;
    }
    case 6626:
      cb->OnUserEnterMainRoomRep(uint32_t(Int(cmd, "SrcUserID", 0)));
      return true;
    case 6607:
      cb->OnCloseRoom(Int(cmd, "Reason", 0));
      return true;
    case 6608:
      ParseUserAVInfo(cmd);
      return true;
    case 6609:
      ParseUserState(cmd);
      return true;
    case 6610:
      ParseRoomState(cmd);
      return true;
    case 6614:
      cb->OnSilentNotify();
      return true;
    case 6617:
      cb->OnInitCompleteRep();
      return true;
    case 6618:
      // Without a Msg child there is no call; a missing Type counts as 1.
      if (const char* msg = Text(cmd, "Msg")) cb->OnSysMsg(Int(cmd, "Type", 1), msg);
      return true;
    // Known but without effect. Listing it keeps the id from falling through to DispatchUser.
    case 6619:
      return true;
    case 6620: {
      AVMixAudioParam audio;
      AVMixVideoParam video;
      // Either element may be missing. Int then gets a null parent and is expected to give its
      // default, so the callback receives a full set: without Video that is 320x240 at a FrameRate
      // of 10.
      const TiXmlElement* a = cmd->FirstChildElement("Audio");
      const TiXmlElement* v = cmd->FirstChildElement("Video");
      audio.FecType = Int(a, "FecType", 0);
      audio.EncoderID = Int(a, "EncoderID", 8);
      video.Width = Int(v, "Width", 320);
      video.Height = Int(v, "Height", 240);
      video.FrameRate = Int(v, "FrameRate", 10);
      video.EncoderID = Int(v, "EncoderID", 3);
      video.EncoderMode = Int(v, "EncoderMode", 1);
      video.Bitrate = Int(v, "Bitrate", 64000);
      video.VBRQuality = Int(v, "VBRQuality", 80);
      video.KeyFrameInterval = Int(v, "KeyFrameInterval", 10);
      cb->OnAVMixParamRep(audio, video);
      return true;
    }
    case 6622: {
      const TiXmlElement* date = cmd->FirstChildElement("DateTime");
      const TiXmlElement* name = cmd->FirstChildElement("UserName");
      // The overlay is passed on only with both parts present; positions, sizes and colours inside
      // them are optional.
      if (!date || !name) return true;
      AVMixOSDParam osd;
      osd.DateTime = {Int(date, "Pos", 0), Int(date, "Size", 0), Int(date, "Color", -1)};
      osd.UserName = {Int(name, "Pos", 0), Int(name, "Size", 0), Int(name, "Color", 0)};
      cb->OnAVMixOSDParam(osd);
      return true;
    }
    case 6634: {
      meetingcore::CoreLog("ConfMsgParser::ParseRoomConfigRep.\n");
      const std::string code = confread::String(cmd, "InviteCode");
      // A missing code and an empty one are treated alike: no call.
      if (!code.empty()) cb->OnRoomConfigRep(code.c_str());
      return true;
    }
    case 6637:
      if (const TiXmlElement* record = cmd->FirstChildElement("ServerRecord")) {
        int32_t error = 0;
        // Presence decides, not the value, so a sent 0 is reported as well.
        if (IntIf(record, "Error", &error)) cb->OnServerRecordError(error);
      }
      return true;
    case 6638: {
      int32_t value = 0;
      // IntIf rather than Int, so that a missing child makes no call instead of switching the
      // setting to 0.
      if (IntIf(cmd, "EnableMultiDataSharer", &value)) cb->OnRoomEnableMultiDataSharer(uint8_t(value));
      return true;
    }
    case 6615:
      // Content is optional and goes out as an empty text when absent; only the Data element
      // itself is needed for the call.
      if (const TiXmlElement* data = cmd->FirstChildElement("Data"))
        cb->OnMeetingCharNotify(Int(data, "Type", 0), Int(data, "Align", 1), confread::String(data, "Content").c_str(),
                                Int(data, "RollTime", -1), Int(data, "FontColor", -1), Int(data, "FontSize", 2));
      return true;
    case 6650:
      cb->OnMeetingCharClose();
      return true;
    case 6633:
      if (const TiXmlElement* poll = cmd->FirstChildElement("VideoPolling")) {
        VideoPollingStateInfo state;
        // These four fields keep only the low four bits: 18 becomes 2 and -1 becomes 15. The user
        // ids and the interval below are taken whole.
        state.bPollingType = uint8_t(confread::Atoi(poll->Attribute("val")) & 0xF);
        state.bOperation = uint8_t(Int(poll, "Operation", 0) & 0xF);
        state.bScreen = uint8_t(Int(poll, "Screen", 0) & 0xF);
        state.bWindow = uint8_t(Int(poll, "Window", 0) & 0xF);
        state.dwCurrentUserID = uint32_t(Int(poll, "CurrentUserID", 0));
        state.dwNextUserID = uint32_t(Int(poll, "NextUserID", 0));
        state.dwInterval = uint32_t(Int(poll, "Interval", 0));
        cb->OnVideoPollingState(state);
      }
      return true;
    case 6612:
      ParseChatMsg(cmd);
      return true;
    case 6629:
      // The call is made whatever is missing, with -1 defaults seen through the parameter types:
      // the serial number stays -1, the user becomes 4294967295 and the result 255.
      cb->OnChatMsgCheck(Int(cmd, "SerialNumber", -1), uint32_t(Int(cmd, "CheckUserID", -1)),
                         uint8_t(Int(cmd, "CheckResult", -1)));
      return true;
    case 6616:
      if (const TiXmlElement* file = cmd->FirstChildElement("FileInfo")) {
        // Zeroed first, so that the callback gets a defined value if no guid is read.
        GUID guid{};
        confread::Guid(file, "Guid", &guid);
        // The address link is handed on as it came and never logged.
        cb->OnSendFile(uint32_t(Int(cmd, "SrcUserID", -1)), guid, confread::String(file, "Name").c_str(),
                       uint32_t(Int(file, "Size", 0)), uint32_t(Int(file, "CheckCode", -1)),
                       uint16_t(Int(file, "SrvAppID", 0)), confread::String(file, "SrvAddrLink").c_str());
      }
      return true;
    case 6611:
      // A missing ChairRight arrives as 255, which keeps it apart from a sent 0.
      cb->OnReqChairRightRet(uint8_t(Int(cmd, "ChairRight", -1)), Int(cmd, "Result", -1));
      return true;
    case 6630: {
      // All five children must be there before either callback is called, so a partial reply
      // causes no half-filled notice.
      for (const char* name : {"Result", "Operation", "RightType", "OccupiedUserID", "RightIndex"})
        if (!Has(cmd, name)) return true;
      OperateRightInfo right;
      right.Operation = Int(cmd, "Operation", 0);
      right.RightType = Int(cmd, "RightType", 0);
      right.OccupiedUserID = uint32_t(Int(cmd, "OccupiedUserID", 0));
      right.RightIndex = Int(cmd, "RightIndex", 0);
      const int32_t result = Int(cmd, "Result", 0);
      // Two callbacks get the same result and record, the request's answer first and the query's
      // second.
      cb->OnRequestOperRightRep(result, right);
      cb->OnQueryOperateRights(result, right);
      return true;
    }
    case 6631:
      ParseRoleTable(cmd);
      return true;
    case 6632: {
      const std::string role = confread::String(cmd, "RoleCode");
      if (role.empty()) return true;
      std::string name;
      bool state = false;
      // The permission is the first child that is not RoleCode, wherever RoleCode stands; its tag
      // is the name. RoleCode "r1" with a child Chat of val 1 gives ("r1", "Chat", true). Further
      // children are not read, and with none the call goes out with an empty name and false.
      for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "RoleCode") == 0) continue;
        name = child->Value();
        // A child without a val attribute counts as off.
        state = child->Attribute("val") && confread::Atoi(child->Attribute("val")) != 0;
        break;
      }
      cb->OnRolePermissionNotify(role.c_str(), name.c_str(), state);
      return true;
    }
    case 6635: {
      const int32_t user = Int(cmd, "UserID", 0);
      // 0 is the default of an absent UserID, so both cases are dropped.
      if (user == 0) return true;
      std::string name;
      int32_t value = 0;
      // Picks the first child other than UserID, as 6632 does for roles. The value is passed on as
      // a number, and a 2 is not filtered out here as it is in the user list and the login reply.
      for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "UserID") == 0) continue;
        name = child->Value();
        value = confread::Atoi(child->Attribute("val"));
        break;
      }
      cb->OnUserPermissionNotify(uint32_t(user), name.c_str(), value);
      return true;
    }
    case 6623: {
      std::vector<GroupRoomInfo> rooms;
      // Read once before the walk, so that all rooms of one command share the same reference time.
      const uint32_t now = WBASELIB::WGetTickCountInternal();
      ForEach(cmd, "RoomInfo", [&](TiXmlElement* item) {
        // Returning true skips only this room; the rest of the list is still read, unlike the user
        // lists above.
        if (!Has(item, "RoomID")) return true;
        GroupRoomInfo room;
        room.dwRoomID = uint32_t(Int(item, "RoomID", 0));
        room.strTheme = confread::String(item, "Theme");
        room.dwCreator = uint32_t(Int(item, "Creator", 0));
        room.dwDuration = uint32_t(Int(item, "Duration", 0));
        room.dwLocalTime = now;
        room.bEnableJoin = uint8_t(Int(item, "EnableJoin", 1));
        room.bEnableLeave = uint8_t(Int(item, "EnableLeave", 1));
        // A missing limit goes out as 4294967295, which in effect sets no limit.
        room.dwMaxUserCount = uint32_t(Int(item, "MaxUserCount", -1));
        rooms.push_back(std::move(room));
        return true;
      });
      // No call for an empty list, so a receiver does not learn from this notice that there are no
      // rooms.
      if (!rooms.empty()) cb->OnGroupRoomInfo(rooms);
      return true;
    }
    case 6624: {
      const char* node = Text(cmd, "RoomSrvNodeID");
      const char* token = Text(cmd, "Token");
      const char* address = Text(cmd, "SrvAddr");
      // An invitation is useless without a room and a way to reach it, so these four children are
      // required. Theme, creator, inviter and right are optional.
      if (!Has(cmd, "RoomID") || !node || !token || !address) return true;
      GroupRoomInfo room;
      room.dwRoomID = uint32_t(Int(cmd, "RoomID", 0));
      room.strTheme = confread::String(cmd, "Theme");
      room.dwCreator = uint32_t(Int(cmd, "Creator", 0));
      room.strRoomSrvNodeID = node;
      // Token and address go on unchanged and are never logged.
      room.strToken = token;
      room.strSrvAddr = address;
      // A missing Right arrives as 255 and a missing inviter as 0.
      cb->OnGroupRoomInvite(uint32_t(Int(cmd, "SrcUserID", 0)), room, uint8_t(Int(cmd, "Right", -1)));
      return true;
    }
    case 6625: {
      std::vector<uint32_t> ids;
      ForEach(cmd, "RoomID", [&](TiXmlElement* item) {
        // Each RoomID child carries one id. A child without a val attribute is skipped, so it does
        // not become a request to close room 0.
        if (const char* value = item->Attribute("val")) ids.push_back(uint32_t(confread::Atoi(value)));
        return true;
      });
      if (!ids.empty()) cb->OnCloseGroupRoom(ids);
      return true;
    }
    case 6627:
      // Called even without a Name, in which case the text is empty.
      cb->OnGroupRoomName(confread::String(cmd, "Name").c_str());
      return true;
    case 6628: {
      std::vector<DeptNodeInfo> depts;
      ForEach(cmd, "Dept", [&](TiXmlElement* item) {
        DeptNodeInfo node;
        // The same kind number as departments in the login reply, so both sources give like
        // records although the child names for title and parent differ.
        node.nNodeType = 2;
        node.strNodeID = confread::String(item, "NodeID");
        node.strNodeName = confread::String(item, "DeptName");
        node.strParentID = confread::String(item, "ParentDeptID");
        depts.push_back(node);
        return true;
      });
      // The mere presence of DeptEnd sets the flag. Each command's departments go out on their
      // own, possibly as an empty list; gathering them until the flag is true is up to the
      // receiver, unlike the role table of 6631.
      cb->OnDeptListRep(depts, Has(cmd, "DeptEnd"));
      return true;
    }
    case 6640: {
      const int32_t user = Int(cmd, "UserID", -1);
      const std::string language = confread::String(cmd, "Language");
      // UserID 0 is let through; only an absent id or a sent -1 is refused, together with an empty
      // language.
      if (user == -1 || language.empty()) return true;
      cb->OnReceiveLanguage(uint32_t(Int(cmd, "SrcUserID", 0)), uint32_t(user), language.c_str());
      return true;
    }
    case 6641:
      ParseTranslate(cmd);
      return true;
    default:
      // The only false of this method; it sends Dispatch on to DispatchUser.
      return false;
  }
}

// Gathers the whole notice first and makes a single call at the end, so the receiver sees all of
// it or nothing. A device without a Name, or a missing UserID, drops the command, including the
// devices already read.
void ConfMsgParser::ParseUserAVInfo(TiXmlElement* cmd) {
  int32_t userId = 0;
  const bool hasUser = IntIf(cmd, "UserID", &userId);
  AudioChannel audio;
  const TiXmlElement* a = cmd->FirstChildElement("Audio");
  if (a) {
    if (!Has(a, "Name")) return;
    audio.nOperation = Int(a, "Operation", 0);
    audio.bID = uint8_t(Int(a, "ID", 0));
    audio.strName = confread::String(a, "Name");
    // An added or changed device is present; its device index is its media id, and it is
    // closed until an audio state opens it.
    audio.bHasAudio = audio.nOperation == 3 ? 0 : 1;
    // Uses bID, so it has to come after the line that reads ID.
    audio.nCapDevIndex = audio.bID;
    audio.bState = uint8_t(Int(a, "State", 0));
  }
  int32_t defVideo = 0;
  const bool hasDefVideo = IntIf(cmd, "DefVideoDevID", &defVideo);
  VideoChannelMap videos;
  bool complete = true;
  ForEach(cmd, "Video", [&](TiXmlElement* v) {
    // Assigns and returns false in one step: the walk ends here, and the flag tells the code below
    // why it ended.
    if (!Has(v, "Name")) return complete = false;
    VideoChannel channel;
    channel.nOperation = Int(v, "Operation", 0);
    channel.bID = uint8_t(Int(v, "ID", 0));
    channel.strName = confread::String(v, "Name");
    // Keyed by id, so of two Video children with ID 2 the later one remains.
    videos[channel.bID] = channel;
    return true;
  });
  if (!complete || !hasUser) return;
  // The three flags tell the receiver which arguments were really sent. Without them an absent
  // default device could not be told from device 0.
  m_callback->OnUserAVInfoState(uint32_t(userId), a != nullptr, !videos.empty(), hasDefVideo, audio, defVideo,
                                videos);
}

// One command can carry several changes. Each one present gets its own call, in the order of the
// code below and not of the elements in the message; absent ones cause no call.
void ConfMsgParser::ParseUserState(TiXmlElement* cmd) {
  IConfEventCallback* cb = m_callback;
  const uint32_t src = uint32_t(Int(cmd, "SrcUserID", 0));
  const bool hasUser = Has(cmd, "UserID");
  // Becomes 4294967295 when UserID is absent; hasUser is kept apart because the number alone would
  // not show that reliably.
  const uint32_t userId = uint32_t(Int(cmd, "UserID", -1));
  // Reused by the checks below. StateIf overwrites it each time, and each call uses it at once.
  int32_t value = 0;
  // The audio, video and six state calls need the user; the others go out with the
  // default id as well.
  if (hasUser) {
    // An Audio element without a State makes no call, while a missing ID is sent as 255.
    if (const TiXmlElement* audio = cmd->FirstChildElement("Audio"); audio && StateIf(audio, "State", &value))
      cb->OnUserAudioState(userId, uint8_t(Int(audio, "ID", 255)), uint8_t(value));
    VideoChannelMap videos;
    ForEach(cmd, "Video", [&](TiXmlElement* v) {
      int32_t state = 0;
      // A video without an id or state is left out and the walk goes on, so one bad element does
      // not hide the others.
      if (Has(v, "ID") && StateIf(v, "State", &state)) {
        VideoChannel channel;
        channel.bID = uint8_t(Int(v, "ID", 0));
        channel.bState = uint8_t(state);
        videos[channel.bID] = channel;
      }
      return true;
    });
    // All video changes go out in one call, and an empty map is not reported.
    if (!videos.empty()) cb->OnUserVideoState(userId, videos);
    if (StateIf(cmd, "DataState", &value)) cb->OnUserDataState(userId, uint8_t(value));
    if (StateIf(cmd, "VNCState", &value)) cb->OnUserVNCState(userId, uint8_t(value));
    if (StateIf(cmd, "VNCAudioID", &value)) cb->OnUserVNCAudioState(userId, uint8_t(value));
    if (StateIf(cmd, "WBMarkState", &value)) cb->OnUserWBMarkState(userId, uint8_t(value));
    if (StateIf(cmd, "RecordState", &value)) cb->OnUserRecordState(userId, uint8_t(value));
    if (StateIf(cmd, "SpeakerState", &value)) cb->OnUserSpeakerState(userId, uint8_t(value));
  }
  if (const TiXmlElement* talk = cmd->FirstChildElement("PrivateTalk")) {
    int32_t opt = 0, dst = 0, state = 0;
    // The call needs all three fields. The reads stop at the first one missing, and the zeros set
    // above are then not used.
    if (StateIf(talk, "OptUserID", &opt) && StateIf(talk, "DstUserID", &dst) && StateIf(talk, "State", &state))
      cb->OnUserPrivateTalkState(uint32_t(opt), userId, uint32_t(dst), uint8_t(state));
  }
  int32_t audioShare = 0, videoShare = 0;
  // Both share ids must be present for the call; the media share state alone is optional and goes
  // out as 2 when absent.
  if (StateIf(cmd, "AudioShareID", &audioShare) && StateIf(cmd, "VideoShareID", &videoShare))
    cb->OnUserMediaShare(src, userId, uint8_t(audioShare), uint8_t(videoShare),
                         uint8_t(Int(cmd, "MediaShareState", 2)));
  if (StateIf(cmd, "AudioOutMute", &value)) cb->OnUserAudioOutMute(userId, uint8_t(value));
  if (StateIf(cmd, "Right", &value)) cb->OnUserRight(userId, uint8_t(value));
  if (StateIf(cmd, "EnableChat", &value)) cb->OnUserEnableChat(userId, uint8_t(value));
  if (StateIf(cmd, "GroupState", &value)) cb->OnUserGroupState(userId, uint8_t(value));
  if (StateIf(cmd, "EnableOnlineInvitation", &value)) cb->OnEnableOnlineInvitation(userId, uint8_t(value));
  if (StateIf(cmd, "DataSharerState", &value)) cb->OnUserSharerState(userId, uint8_t(value));
  if (StateIf(cmd, "ManagerState", &value)) cb->OnUserManagerState(userId, uint8_t(value));
  if (const TiXmlElement* info = cmd->FirstChildElement("Info")) {
    // Only the fields set below carry data; the others hold their initial values and must not be
    // copied over a known user. A missing text arrives empty, so the receiver cannot tell "not
    // sent" from "cleared".
    RoomUserInfo updated;
    updated.dwUserID = userId;
    updated.bSex = uint8_t(Int(info, "Sex", 0));
    updated.strNickName = BoundedField(info, "DisplayName", kNameBuffer);
    updated.strTel = BoundedField(info, "Tel", kNameBuffer);
    updated.strMobile = BoundedField(info, "Mobile", kNameBuffer);
    updated.strEMail = BoundedField(info, "EMail", kNameBuffer);
    cb->OnUserUpdateInfo(updated);
  }
}

// Each setting stands alone, and an absent one makes no call. That differs from ReadRoomState at
// login, which fills absent settings with defaults because it describes the whole room.
void ConfMsgParser::ParseRoomState(TiXmlElement* cmd) {
  IConfEventCallback* cb = m_callback;
  int32_t value = 0;
  if (StateIf(cmd, "Mode", &value)) cb->OnSetRoomMode(uint8_t(value));
  if (StateIf(cmd, "Lock", &value)) cb->OnSetRoomLock(uint8_t(value));
  if (StateIf(cmd, "EnableRecord", &value)) cb->OnSetRoomRecord(uint8_t(value));
  if (StateIf(cmd, "EnableChat", &value)) cb->OnRoomEnableChat(uint8_t(value));
  if (StateIf(cmd, "EnableP2PChat", &value)) cb->OnRoomEnableP2PChat(uint8_t(value));
  if (StateIf(cmd, "EnablePubChat", &value)) cb->OnRoomEnablePubChat(uint8_t(value));
  if (StateIf(cmd, "EnableSendFile", &value)) cb->OnRoomEnableSendFile(uint8_t(value));
  if (StateIf(cmd, "EnableSaveWB", &value)) cb->OnRoomEnableSaveWB(uint8_t(value));
  if (StateIf(cmd, "EnableKeepVideo", &value)) cb->OnRoomReservePresenterVideo(uint8_t(value));
  if (StateIf(cmd, "EnableVoiceMotivation", &value)) cb->OnRoomEnableVoiceMotivation(uint8_t(value));
  // The number is passed on as sent; the mapping to 0, 1 and 2 that ReadRoomState makes for the
  // same child name is not applied here.
  if (StateIf(cmd, "EnableChatMsgCheck", &value)) cb->OnRoomEnableChatMsgCheck(uint8_t(value));
  int32_t mode = 0, count = 0;
  // Both are read whatever the first one gives, so that each variable holds either its value or
  // -1.
  const bool hasMode = StateIf(cmd, "H323VideoMode", &mode), hasCount = StateIf(cmd, "H323VideoNum", &count);
  // One of the two is enough for the call. The missing one goes out as 255: a mode of 1 without a
  // count gives (1, 255).
  if (hasMode || hasCount) cb->OnRoomH323Video(uint8_t(mode), uint8_t(count));
  int32_t status = 0, type = 0;
  // Status and type are reported only as a pair; a missing start time goes out as 0.
  if (StateIf(cmd, "ServerRecordStatus", &status) && StateIf(cmd, "ServerRecordType", &type))
    cb->OnServerRecordNotify(uint32_t(Int(cmd, "SrcUserID", 0)), uint8_t(status), uint8_t(type),
                             uint32_t(Int(cmd, "RecordStartTime", 0)));
}

// Sender, receiver and a non-empty text are required. An id of 0 is accepted, since only -1 stands
// for absent.
void ConfMsgParser::ParseChatMsg(TiXmlElement* cmd) {
  const int32_t src = Int(cmd, "SrcUserID", -1), dst = Int(cmd, "DstUserID", -1);
  const std::string text = confread::String(cmd, "Text");
  if (src == -1 || dst == -1 || text.empty()) return;
  ChatMsgInfo chat;
  chat.dwSrcUserID = uint32_t(src);
  chat.dwDstUserID = uint32_t(dst);
  chat.strText = text;
  chat.nSerialNumber = Int(cmd, "SerialNumber", -1);
  // Only values above 0 ask for a check, so a sent -1 counts as no.
  chat.bNeedCheck = Int(cmd, "NeedCheck", 0) > 0 ? 1 : 0;
  chat.dwColor = uint32_t(Int(cmd, "Color", 0));
  // The presence of the live name decides which ids count. Without it the live ids repeat the
  // ordinary ones: a message from 7 to 0 has live ids 7 and 0 too, so the receiver can read the
  // live ids in both cases.
  if (const char* live = Text(cmd, "SrcLiveUserName")) {
    chat.strSrcLiveUserName = Bounded(live, kLiveNameBuffer);
    chat.dwSrcLiveUserID = uint32_t(Int(cmd, "SrcLiveUserId", 0));
    chat.bSrcUserType = uint8_t(Int(cmd, "SrcUserType", 0));
    chat.bDstUserType = uint8_t(Int(cmd, "DstUserType", 0));
    chat.dwDstLiveUserID = uint32_t(Int(cmd, "DstLiveUserId", 0));
  } else {
    chat.dwSrcLiveUserID = chat.dwSrcUserID;
    chat.dwDstLiveUserID = chat.dwDstUserID;
  }
  const TiXmlElement* fontElement = cmd->FirstChildElement("Font");
  ChatFontInfo font;
  if (fontElement) {
    // Font data sits in attributes of the Font element itself, not in child elements with a val
    // attribute, so the confread field readers do not fit here.
    auto attr = [&](const char* name) { return confread::Atoi(fontElement->Attribute(name)); };
    // Cut to the size of the field itself, so the copy below cannot run past it and one byte is
    // left for the terminator. The memcpy writes no terminator and relies on the record starting
    // out zeroed.
    const std::string face = Bounded(fontElement->Attribute("Name"), sizeof font.lfFaceName);
    std::memcpy(font.lfFaceName, face.data(), face.size());
    font.lfWidth = attr("Width");
    font.lfHeight = attr("Height");
    font.lfWeight = attr("Weight");
    font.lfUnderline = uint8_t(attr("Underline"));
    font.lfStrikeOut = uint8_t(attr("StrikeOut"));
    font.lfCharSet = uint8_t(attr("CharSet"));
    font.lfItalic = uint8_t(attr("Italic"));
  }
  // A null font tells the receiver that the message had none. Otherwise the pointer is to a local
  // record and is good only during the call.
  m_callback->OnChatMsg(chat, fontElement ? &font : nullptr);
}

// Walks the permission tree depth first, adding granted names to the role and to the table shared
// by all roles. m_permissions must exist, which ParseRoleTable sees to. If A (1) holds B (1) and C
// (0), and C holds D (1), the role gets A and B: a permission that is not granted hides everything
// below it.
void ConfMsgParser::WalkPermissions(TiXmlElement* parent, const std::string& parentCode, RoleInfo* role) {
  for (TiXmlElement* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* name = child->Value();
    // The continue comes before the recursion, which is what cuts off the subtree of a permission
    // whose val is not 1.
    if (!name || !*name || confread::Atoi(child->Attribute("val")) != 1) continue;
    role->permissions.insert(name);
    // The first role that brings a permission fixes its entry and parent; later roles only add the
    // name to their own set.
    if (!m_permissions->count(name)) {
      RolePermissionInfo info;
      info.rolePermissionType = int32_t(RolePermissionEngine::GetRolePermissionIndex(name));
      info.code = name;
      info.parent = parentCode;
      (*m_permissions)[name] = info;
    }
    // This name becomes the parent code one level down; permissions at the top level have an empty
    // parent.
    WalkPermissions(child, name, role);
  }
}

// A role table can span several 6631 commands. Roles collect in the members until a command
// contains RoleEnd, and only then is the callback called, once, with the whole table.
void ConfMsgParser::ParseRoleTable(TiXmlElement* cmd) {
  // Testing m_roles alone is enough because the two tables are created and dropped together.
  if (!m_roles) {
    m_roles = std::make_shared<RoleList>();
    m_permissions = std::make_shared<RolePermissionMap>();
  }
  ForEach(cmd, "Role", [&](TiXmlElement* item) {
    RoleInfo role;
    role.code = confread::String(item, "RoleCode");
    // A role without a code is skipped before its permissions are walked, so it leaves nothing in
    // the shared table either.
    if (role.code.empty()) return true;
    if (TiXmlElement* permissions = item->FirstChildElement("Permissions")) WalkPermissions(permissions, "", &role);
    m_roles->push_back(std::move(role));
    return true;
  });
  // Without the end mark the tables stay in the members and the next 6631 adds to them.
  if (!Has(cmd, "RoleEnd")) return;
  // The tables leave the members before the callback runs. The receiver can keep them, and the
  // next 6631 starts a new table instead of adding to one already handed out.
  auto roles = std::move(m_roles);
  auto permissions = std::move(m_permissions);
  m_roles.reset();
  m_permissions.reset();
  m_callback->OnRolePermissionRep(roles, permissions);
}

// Builds a new table for each command and hands it on with the end flag; nothing is kept here
// between commands. Tag names are compared without regard to case, unlike the other readers.
void ConfMsgParser::ParseTranslate(TiXmlElement* cmd) {
  auto table = std::make_shared<TranslateTable>();
  bool end = false;
  for (TiXmlElement* child = cmd->FirstChildElement(); child; child = child->NextSiblingElement()) {
    // End sets the flag but does not stop the loop, so a Language after it is still read.
    if (strcasecmp(child->Value(), "End") == 0) {
      end = true;
    } else if (strcasecmp(child->Value(), "Language") == 0) {
      TranslateLanguageInfo info;
      // Stays 0 when there is no UserID. Entries without one therefore share the key 0, and only
      // the first of them is kept.
      uint32_t user = 0;
      for (TiXmlElement* field = child->FirstChildElement(); field; field = field->NextSiblingElement()) {
        const char* value = field->Attribute("val");
        const char* name = field->Value();
        // The fields may come in another order, and a field without a val attribute counts as an
        // empty text. If a field is repeated, the last one stays.
        if (strcasecmp(name, "SrcDesc") == 0) info.strSrcDesc = value ? value : "";
        else if (strcasecmp(name, "SrcCode") == 0) info.strSrcCode = value ? value : "";
        else if (strcasecmp(name, "DstDesc") == 0) info.strDstDesc = value ? value : "";
        else if (strcasecmp(name, "DstCode") == 0) info.strDstCode = value ? value : "";
        else if (strcasecmp(name, "UserID") == 0) user = uint32_t(confread::Atoi(value));
      }
      table->emplace(user, info);  // the first entry of a user wins
    }
  }
  // Called even when the table is empty, so a command holding only End still tells the receiver
  // that the list is finished.
  m_callback->OnTranslateRep(table, end);
}
