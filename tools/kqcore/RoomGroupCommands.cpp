/*
 * Turns typed room commands into calls on six of the room's actions and prints what those actions
 * report back. The constructor attaches the printers, Run parses a command and calls the matching
 * action, and the destructor detaches the printers, so the room has to outlive the object. The
 * text helpers work in pairs: ReadBallot and ReadCamera parse the formats that BallotText and
 * CameraText print, and Ids reads what IdText writes. Run does not wait for an observer call;
 * *sent holds just what the action returned.
 */
#include "tools/kqcore/RoomGroupCommands.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "windows/client/meetingcore/AVMixConfigAction.h"
#include "windows/client/meetingcore/GroupMeetingAction.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/PTZCameraControlAction.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"
#include "windows/client/meetingcore/VoteShareAction.h"

namespace roomgroup {

using namespace meetingcore;

// Arguments go through printf's varargs, so text has to be passed as c_str(). Room text belongs in
// an argument for %s and not in the format, where a % in it would be read as a conversion.
template <class... Args>
void Line(const char* format, Args... args) {
  std::printf(format, args...);
  std::printf("\n");
  // Lets a program that reads the output through a pipe see the line at once, not when the buffer
  // fills.
  std::fflush(stdout);
}

std::string Utf8Text(const std::wstring& text) {
  std::string out;
  WStringToUtf8(text, &out);
  return out;
}

std::wstring WideText(const std::string& text) {
  std::wstring out;
  Utf8ToWString(text, &out);
  return out;
}

// Keeps empty parts and returns at least one part, so callers may use [0] unchecked: "" gives one
// empty part, and "1,,2" gives "1", "" and "2".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // For the last part end is npos, and npos - start is still no less than the length left, so
    // substr takes the rest.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Text that does not start with a number gives 0 without an error, and reading stops at the first
// non-digit: "12x" is 12.
uint32_t U32(const std::string& text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 10)); }

// "1,2,3"; "-" is the empty list.
std::list<uint32_t> Ids(const std::string& text) {
  std::list<uint32_t> ids;
  // Without this test either text would pass through Split and U32 as a single id 0.
  if (text == "-" || text.empty()) return ids;
  for (const std::string& id : Split(text, ',')) ids.push_back(U32(id));
  return ids;
}

// {4, 7} gives "4,7". The "-" for an empty list keeps the field visible in a printed line.
std::string IdText(const std::list<uint32_t>& ids) {
  std::string text;
  for (uint32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text.empty() ? "-" : text;
}

// NAME;DESC;TYPE:QUESTION:OPT[=COUNT],...[;...]
bool ReadBallot(const std::string& text, VoteInfo* vote) {
  // There is no escaping, so a ';' ends a text wherever it stands.
  // "Lunch;Today;1:Where:Inn=2,Cafe" gives one item of type 1 with the options Inn, count 2, and
  // Cafe, without a count of its own.
  const std::vector<std::string> fields = Split(text, ';');
  // NAME and DESC alone pass, as a ballot without questions.
  if (fields.size() < 2) return false;
  vote->strName = WideText(fields[0]);
  vote->strDescription = WideText(fields[1]);
  for (size_t i = 2; i < fields.size(); ++i) {
    const std::vector<std::string> parts = Split(fields[i], ':');
    // A trailing ';' fails here too, since its empty field splits into one part, and so does a ':'
    // inside a question, which makes four. The vote keeps the name and items read so far, so a
    // caller must not use it after false.
    if (parts.size() != 3) return false;
    VoteItem item;
    item.dwType = U32(parts[0]);
    item.strContent = WideText(parts[1]);
    for (const std::string& option : Split(parts[2], ',')) {
      const std::vector<std::string> counted = Split(option, '=');
      VoteOption made;
      made.strText = WideText(counted[0]);
      // Without =COUNT the option keeps the count a new VoteOption has.
      if (counted.size() > 1) made.dwCount = U32(counted[1]);
      item.vecOption.push_back(made);
    }
    vote->vecItem.push_back(item);
  }
  return true;
}

// Writes =COUNT for each option, zero included. ReadBallot can read the result back as long as the
// texts hold no separators.
std::string BallotText(const VoteInfo& vote) {
  std::string text = Utf8Text(vote.strName) + ";" + Utf8Text(vote.strDescription);
  for (const VoteItem& item : vote.vecItem) {
    text += ";" + std::to_string(item.dwType) + ":" + Utf8Text(item.strContent) + ":";
    for (size_t i = 0; i < item.vecOption.size(); ++i)
      text += (i ? "," : "") + Utf8Text(item.vecOption[i].strText) + "=" + std::to_string(item.vecOption[i].dwCount);
  }
  return text;
}

// MEDIA:NAME:DEV:TYPE:PORT:BAUD:ADDR
bool ReadCamera(const std::string& text, RemotePTZCameraParam* camera) {
  const std::vector<std::string> parts = Split(text, ':');
  // Checked before a field is set, so a bad word leaves *camera as it was and a good one sets all
  // seven fields. Run's send loop reuses one param on the strength of that.
  if (parts.size() != 7) return false;
  camera->dwMediaID = U32(parts[0]);
  camera->strName = WideText(parts[1]);
  camera->nDevIndex = std::atoi(parts[2].c_str());
  camera->nType = std::atoi(parts[3].c_str());
  camera->nPort = std::atoi(parts[4].c_str());
  camera->nBaudRate = std::atoi(parts[5].c_str());
  camera->nAddrCode = std::atoi(parts[6].c_str());
  return true;
}

std::string CameraText(const RemotePTZCameraParam& c) {
  return std::to_string(c.dwMediaID) + ":" + Utf8Text(c.strName) + ":" + std::to_string(c.nDevIndex) + ":" +
         std::to_string(c.nType) + ":" + std::to_string(c.nPort) + ":" + std::to_string(c.nBaudRate) + ":" +
         std::to_string(c.nAddrCode);
}

// The video number is how many channels the user has, not a state like the two before it.
std::string UserText(const RoomUserInfo& user) {
  return std::to_string(user.dwUserID) + " data " + std::to_string(user.bDataState) + " audio " +
         std::to_string(user.audioChannel.bState) + " video " + std::to_string(user.mapVideoChannel.size());
}

// Each user brings its own leading space, so a room without rights ends at the theme. Room 12
// "Team" with user 5 at right 1 gives "12 Team 5:1".
std::string RoomText(const GroupRoomInfo& room) {
  std::string users;
  for (const auto& [id, right] : room.mapUserRight) users += " " + std::to_string(id) + ":" + std::to_string(right);
  return std::to_string(room.dwRoomID) + " " + Utf8Text(room.strTheme) + users;
}

struct GroupPrinter final : IGroupMeetingNotify {
  // One line per room, so an empty list prints nothing, while OnGroupRoomClose prints "-" for one.
  void OnGroupRoomInfo(const std::list<GroupRoomInfo>& rooms) override {
    for (const GroupRoomInfo& room : rooms) Line("OnGroupRoomInfo %s", RoomText(room).c_str());
  }
  void OnGroupRoomInvite(uint32_t src, const GroupRoomInfo& room, uint8_t right) override {
    Line("OnGroupRoomInvite %u %s right %d", src, RoomText(room).c_str(), int(right));
  }
  void OnEnterMainRoom(uint32_t user) override { Line("OnEnterMainRoom %u", user); }
  void OnGroupRoomClose(const std::list<uint32_t>& rooms) override {
    Line("OnGroupRoomClose %s", IdText(rooms).c_str());
  }
};

struct MainPrinter final : IMainMeetingNotify {
  // The ids are gathered first so that one call stays one line, however many users entered.
  void OnMainMeetingUserEnter(const std::list<RoomUserInfo>& users) override {
    std::list<uint32_t> ids;
    for (const RoomUserInfo& user : users) ids.push_back(user.dwUserID);
    Line("OnMainMeetingUserEnter %s", IdText(ids).c_str());
  }
  void OnMainMeetingUserLeave(uint32_t user) override { Line("OnMainMeetingUserLeave %u", user); }
  void OnMainMeetingUserState(uint32_t flags, const RoomUserInfo& user) override {
    Line("OnMainMeetingUserState 0x%x %s", flags, UserText(user).c_str());
  }
  void OnMainMeetingUserKicked(uint32_t user) override { Line("OnMainMeetingUserKicked %u", user); }
  void OnMainMeetingClosed(int32_t reason, const std::wstring& description) override {
    Line("OnMainMeetingClosed %d %s", reason, Utf8Text(description).c_str());
  }
  void OnMainMeetingChat(const ChatMsgInfo& chat) override {
    Line("OnMainMeetingChat %u %s", chat.dwSrcUserID, Utf8Text(chat.strText).c_str());
  }
  // The second text is left unnamed and is not printed.
  void OnMainMeetingKnock(uint32_t user, const std::wstring& display, const std::wstring&, int32_t online) override {
    Line("OnMainMeetingKnock %u %s %d", user, Utf8Text(display).c_str(), online);
  }
};

struct TransferPrinter final : ITransferUserNotify {
  void OnTransferUserOrder(const TransferUserParam& p) override {
    Line("OnTransferUserOrder %u %u room %u code %u type %d", p.dwSrcUserID, p.dwUserID, p.dwRoomID,
         p.dwDstInviteCode, int(p.bType));
  }
  void OnTransferUserReply(uint32_t user, uint32_t retCode) override {
    Line("OnTransferUserReply %u %u", user, retCode);
  }
};

struct VotePrinter final : IMeetingVoteShareNotify {
  void OnStartVote(uint32_t src, const VoteInfo& v) override {
    Line("OnStartVote %u %u creator %u dura %u remem %u %s", src, v.dwID, v.dwCreator, v.dwDuration, v.dwRemem,
         BallotText(v).c_str());
  }
  void OnStopVote(uint32_t src, uint32_t id) override { Line("OnStopVote %u %u", src, id); }
  void OnCloseVote(uint32_t src, uint32_t id) override { Line("OnCloseVote %u %u", src, id); }
  void OnVoteResult(uint32_t src, const VoteInfo& v) override {
    Line("OnVoteResult %u %u users %u voted %u giveup %u %s", src, v.dwID, v.dwUserCount, v.dwVotedCount,
         v.dwGiveUpCount, BallotText(v).c_str());
  }
  // Each item brings a leading space, which is why %d and %s touch in the format. Item 2 with
  // options 1 and 3 prints " 2:1,3", and with no options " 2:-".
  void OnRecvVoteResult(uint32_t src, uint32_t id, int32_t giveUp, const std::list<VoteItemResult>& results) override {
    std::string text;
    for (const VoteItemResult& r : results) text += " " + std::to_string(r.dwItem) + ":" + IdText(r.lsOption);
    Line("OnRecvVoteResult %u %u giveup %d%s", src, id, giveUp, text.c_str());
  }
};

struct CameraPrinter final : IMeetingPTZCameraControlNotify {
  void OnControlCamera(uint32_t src, uint32_t command, uint8_t camera) override {
    Line("OnControlCamera %u %u %d", src, command, int(camera));
  }
  void OnQueryCameraParam(uint32_t src) override { Line("OnQueryCameraParam %u", src); }
  // With no cameras the line ends after the sender's id.
  void OnRecvCameraParam(uint32_t src, const std::list<RemotePTZCameraParam>& cameras) override {
    std::string text;
    for (const RemotePTZCameraParam& camera : cameras) text += " " + CameraText(camera);
    Line("OnRecvCameraParam %u%s", src, text.c_str());
  }
  void OnSetCameraParam(uint32_t src, const RemotePTZCameraParam& camera) override {
    Line("OnSetCameraParam %u %s", src, CameraText(camera).c_str());
  }
};

struct DevicePrinter final : IVirtualVideoDeviceNotify {
  void OnSetVirtualVideoDev(uint32_t src, int32_t device) override { Line("OnSetVirtualVideoDev %u %d", src, device); }
};

struct MixPrinter final : IMeetingAVMixConfigNotify {
  void OnAVMixParam(const AudioMixParam& a, const VideoMixParam& v) override {
    Line("OnAVMixParam audio %d %d video %d %d %d %d %d %d %d %d", a.nFecType, a.nEncoderID, v.nWidth, v.nHeight,
         v.nFrameRate, v.nBitrate, v.nEncoderID, v.nEncoderMode, v.nVBRQuality, v.nKeyFrameInterval);
  }
};

// Null when the room has no action at the index or the one there does not implement Action, so the
// result is tested before use. The pairs of index and interface must stay the same in the
// constructor, the destructor and Run.
template <class Action>
Action* ActionAt(MeetingRoom* room, int index) {
  return dynamic_cast<Action*>(room->GetAction(index));
}

}  // namespace roomgroup

using namespace roomgroup;

// Held through m_printers, so the addresses given to the actions stay the same until the
// destructor has taken them back.
struct RoomGroupCommands::Printers {
  GroupPrinter group;
  MainPrinter main;
  TransferPrinter transfer;
  VotePrinter vote;
  CameraPrinter camera;
  DevicePrinter device;
  MixPrinter mix;
};

// An action the room lacks is skipped and the others still get their printers. The group action
// takes two observers, one for group rooms and one for the main meeting.
RoomGroupCommands::RoomGroupCommands(MeetingRoom* room) : m_room(room), m_printers(std::make_unique<Printers>()) {
  if (auto* group = ActionAt<IGroupMeetingAction>(room, 21)) {
    group->AddNotify(&m_printers->group);
    group->AddMainMeetingNotify(&m_printers->main);
  }
  if (auto* transfer = ActionAt<ITransferUserAction>(room, 24)) transfer->AddNotify(&m_printers->transfer);
  if (auto* vote = ActionAt<IMeetingVoteShareAction>(room, 14)) vote->AddNotify(&m_printers->vote);
  if (auto* camera = ActionAt<IMeetingPTZCameraControlAction>(room, 17)) camera->AddNotify(&m_printers->camera);
  if (auto* device = ActionAt<IVirtualVideoDeviceAction>(room, 18)) device->AddNotify(&m_printers->device);
  if (auto* mix = ActionAt<IMeetingAVMixConfigAction>(room, 19)) mix->AddNotify(&m_printers->mix);
}

// The body runs before m_printers is released, so the actions drop their pointers while the
// printers still exist. The actions are looked up again through m_room, which must therefore still
// be valid.
RoomGroupCommands::~RoomGroupCommands() {
  if (auto* group = ActionAt<IGroupMeetingAction>(m_room, 21)) {
    group->RemoveNotify(&m_printers->group);
    group->RemoveMainMeetingNotify(&m_printers->main);
  }
  if (auto* transfer = ActionAt<ITransferUserAction>(m_room, 24)) transfer->RemoveNotify(&m_printers->transfer);
  if (auto* vote = ActionAt<IMeetingVoteShareAction>(m_room, 14)) vote->RemoveNotify(&m_printers->vote);
  if (auto* camera = ActionAt<IMeetingPTZCameraControlAction>(m_room, 17)) camera->RemoveNotify(&m_printers->camera);
  if (auto* device = ActionAt<IVirtualVideoDeviceAction>(m_room, 18)) device->RemoveNotify(&m_printers->device);
  if (auto* mix = ActionAt<IMeetingAVMixConfigAction>(m_room, 19)) mix->RemoveNotify(&m_printers->mix);
}

// True means an action was called and *sent holds its result. False covers an unknown op or verb,
// missing or bad arguments and an action the room lacks; *sent is then left untouched, so read it
// only after true. Words taken from the stream are not put back.
bool RoomGroupCommands::Run(const std::string& op, std::istringstream& in, bool* sent) {
  MeetingDataContainer* data = m_room->GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  // Without a user manager the commands still run, with 0 as the sender.
  const uint32_t self = users ? users->GetLocalUserID() : 0;
  std::string verb, text;
  uint32_t a = 0, b = 0, c = 0;
  int d = 0;
  if (op == "group" && (in >> verb)) {
    auto* group = ActionAt<IGroupMeetingAction>(m_room, 21);
    if (!group) return false;
    GroupRoomInfo room;
    // THEME is a single word, as >> stops at white space. Only create reads these two, so the
    // theme stays empty for the other verbs.
    if (verb == "create" && !(in >> text >> room.nMaxUserCount)) return false;
    room.strTheme = WideText(text);
    // USER or USER:RIGHT words.
    std::list<uint32_t> ids;
    // The first number of each word goes into ids, and a right also goes into the map. After
    // "enter 7 3:1 4" ids is 7, 3, 4 and the map holds just user 3 with right 1.
    while (in >> text) {
      const std::vector<std::string> pair = Split(text, ':');
      ids.push_back(U32(pair[0]));
      // RIGHT is cut to 8 bits, so 257 becomes 1. create and enter hand on the map, so a user
      // typed without :RIGHT does not reach them.
      if (pair.size() == 2) room.mapUserRight[U32(pair[0])] = uint8_t(U32(pair[1]));
    }
    if (verb == "create") {
      *sent = group->CreateGroupRoom({room});
    } else if (verb == "enter" && !ids.empty()) {
      // The first word is ROOM, not a user. It is in the map only if typed with a right, and the
      // erase below takes it out again.
      const uint32_t roomId = ids.front();
      room.mapUserRight.erase(roomId);
      *sent = group->EnterGroupRoom(roomId, room.mapUserRight);
    } else if (verb == "main") {
      *sent = group->EnterMainRoom(ids);
    } else if (verb == "close") {
      *sent = group->CloseGroupRoom(ids);
    } else {
      return false;
    }
    return true;
  }
  if (op == "transfer" && (in >> verb)) {
    auto* transfer = ActionAt<ITransferUserAction>(m_room, 24);
    if (!transfer) return false;
    // TYPE is read into an int because >> into a uint8_t takes one character: "1" would become 49.
    // GIVEUP and the camera numbers below are read wide and then cast for the same reason.
    if (verb == "order" && (in >> a >> b >> c >> d)) {
      *sent = transfer->TransferUserToOtherRoom(TransferUserParam{self, a, b, c, uint8_t(d)});
    } else if (verb == "result" && (in >> a >> b)) {
      *sent = transfer->SendTransferUserResult(self, a, b);
    } else {
      return false;
    }
    return true;
  }
  if (op == "vote" && (in >> verb)) {
    auto* vote = ActionAt<IMeetingVoteShareAction>(m_room, 14);
    if (!vote) return false;
    std::string dsts;
    VoteInfo ballot;
    // Both start and result send the local user as the ballot's creator.
    ballot.dwCreator = self;
    // getline takes the rest of the line, so the ballot may hold spaces, unlike the words before
    // it. std::ws drops the space after DSTS, which would otherwise begin NAME. If parsing fails,
    // no later branch has this verb and the final else returns false.
    if (verb == "start" && (in >> ballot.dwID >> dsts) && std::getline(in >> std::ws, text) &&
        ReadBallot(text, &ballot)) {
      *sent = vote->StartVote(self, Ids(dsts), ballot);
    } else if (verb == "result" &&
               (in >> ballot.dwID >> dsts >> ballot.dwUserCount >> ballot.dwVotedCount >> ballot.dwGiveUpCount) &&
               std::getline(in >> std::ws, text) && ReadBallot(text, &ballot)) {
      *sent = vote->BroadVoteResult(self, Ids(dsts), ballot);
    } else if (verb == "answer" && (in >> a >> b >> d)) {
      // "2:1,3" gives item 2 with 1 and 3, while "2", "2:" and "2:-" give item 2 with an empty
      // list. With no such words the answer goes out without items.
      std::list<VoteItemResult> results;
      while (in >> text) {
        const std::vector<std::string> pair = Split(text, ':');
        results.push_back(VoteItemResult{U32(pair[0]), pair.size() > 1 ? Ids(pair[1]) : std::list<uint32_t>{}});
      }
      *sent = vote->SendVoteResult(self, a, b, uint8_t(d), results);
    } else if (verb == "stop" && (in >> a)) {
      *sent = vote->StopVote(self, a);
    } else if (verb == "close" && (in >> a)) {
      *sent = vote->CloseVote(self, a);
    } else {
      return false;
    }
    return true;
  }
  if (op == "camera" && (in >> verb)) {
    auto* camera = ActionAt<IMeetingPTZCameraControlAction>(m_room, 17);
    // DST comes first for all four verbs, so it is read before the verb is looked at.
    if (!camera || !(in >> a)) return false;
    RemotePTZCameraParam param;
    if (verb == "control" && (in >> b >> c)) {
      *sent = camera->ControlCamera(self, a, uint8_t(b), uint8_t(c));
    } else if (verb == "query") {
      *sent = camera->QueryCameraParam(self, a);
    } else if (verb == "send") {
      // Reading stops at the end of the line or at the first word without exactly seven fields.
      // The cameras read until then are sent, even if there are none.
      std::list<RemotePTZCameraParam> cameras;
      while ((in >> text) && ReadCamera(text, &param)) cameras.push_back(param);
      *sent = camera->SendCameraParam(self, a, cameras);
    } else if (verb == "set" && (in >> text) && ReadCamera(text, &param)) {
      *sent = camera->SetCameraParam(self, a, param);
    } else {
      return false;
    }
    return true;
  }
  if (op == "vvdev" && (in >> a >> d)) {
    auto* device = ActionAt<IVirtualVideoDeviceAction>(m_room, 18);
    if (!device) return false;
    *sent = device->SetVirtualVideoDev(self, a, int32_t(d));
    return true;
  }
  if (op == "mix" && (in >> verb)) {
    auto* mix = ActionAt<IMeetingAVMixConfigAction>(m_room, 19);
    if (!mix) return false;
    // DEFAULT and all ten settings must parse, or SetAVMixParam is not called; a single setting
    // cannot be given alone. Any DEFAULT other than 0 counts as true.
    AudioMixParam audio;
    VideoMixParam video;
    if (verb == "query") {
      *sent = mix->QueryAVMixParam();
    } else if (verb == "set" && (in >> d >> audio.nFecType >> audio.nEncoderID >> video.nWidth >> video.nHeight >>
                                 video.nFrameRate >> video.nBitrate >> video.nEncoderID >> video.nEncoderMode >>
                                 video.nVBRQuality >> video.nKeyFrameInterval)) {
      *sent = mix->SetAVMixParam(d != 0, audio, video);
    } else {
      return false;
    }
    return true;
  }
  // Also reached by a known op whose first words are missing, such as "vvdev 5".
  return false;
}
