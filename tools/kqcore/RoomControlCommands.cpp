/*
 * Turns text operations into calls on the room's action objects and prints what those actions
 * report back. The constructor registers one Printers object with ten actions and the destructor
 * takes it off again. Run looks up the action that an operation needs, reads the arguments from
 * the rest of the line and passes on whether the request was accepted; later answers arrive
 * through Printers. The one piece of state that passes between the two sides is the last quick
 * roll call, which Printers stores and "rollcall ack" reads.
 */
#include "tools/kqcore/RoomControlCommands.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "tools/common/PrintLine.h"
#include "windows/client/meetingcore/ILockMeetingRoomAction.h"
#include "windows/client/meetingcore/IMeetingControlAction.h"
#include "windows/client/meetingcore/IMeetingManualRollCallAction.h"
#include "windows/client/meetingcore/IMeetingMessageAction.h"
#include "windows/client/meetingcore/IMeetingRollCallAction.h"
#include "windows/client/meetingcore/IMeetingSubtitleAction.h"
#include "windows/client/meetingcore/IMeetingUserControlAction.h"
#include "windows/client/meetingcore/IMeetingWaterMarkAction.h"
#include "windows/client/meetingcore/IRolePermissionAction.h"
#include "windows/client/meetingcore/ITerminalInviteAction.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

using tools::PrintLine;

namespace {

using namespace meetingcore;

// The roll calls this program starts.
constexpr GUID kRollCall = {0x5EC0A11D, 0x0C0F, 0x4D1E, {0x9A, 0x31, 0x52, 0x4B, 0x10, 0x00, 0x00, 0x01}};


// Returns the text by value so that it can be used inside a call: U8(x).c_str() stays valid until
// the whole print statement has ended, but must not be kept beyond it.
std::string U8(const std::wstring& text) {
  std::string out;
  WStringToUtf8(text, &out);
  return out;
}

// The way back from the line's UTF-8 to the wide strings that the actions take.
std::wstring W(const std::string& text) {
  std::wstring out;
  Utf8ToWString(text, &out);
  return out;
}

std::string G(const GUID& guid) {
  std::wstring text;
  GuidToWString(guid, &text);
  return U8(text);
}

// Skips the blanks in front and keeps those inside, so free text needs no quotes. Gives an empty
// string when nothing is left.
std::string RestOf(std::istream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

// Reads numbers until the line ends or a word is no number: "7 9" gives 7 and 9, an empty rest
// gives an empty list. The stream is left failed afterwards, so this has to be the last thing read
// from a line.
std::list<uint32_t> Users(std::istream& in) {
  std::list<uint32_t> users;
  for (uint32_t user = 0; in >> user;) users.push_back(user);
  return users;
}

}  // namespace

// A single object implements all ten observer interfaces, so the handlers can share the roll call
// fields at its end. Each handler prints one line that starts with its own name, with wide text
// turned into UTF-8.
struct RoomControlCommands::Printers final : IRolePermissionNotify,
                                             IMeetingControlNotify,
                                             IMeetingUserControlNotify,
                                             ILockMeetingRoomNotify,
                                             IMeetingMessageNotify,
                                             IMeetingSubtitleNotify,
                                             IMeetingRollCallNotify,
                                             IMeetingWaterMarkNotify,
                                             ITerminalInviteNotify,
                                             IMeetingManualRollCallNotify {
  void OnRolePermissionNotify(const std::wstring& role, const std::wstring& name, uint32_t index,
                              bool enabled) override {
    PrintLine("OnRolePermissionNotify %s %s %u %d", U8(role).c_str(), U8(name).c_str(), index, int(enabled));
  }
  void OnLocalPermissionChanged(const std::wstring& name, uint32_t index, uint32_t state) override {
    PrintLine("OnLocalPermissionChanged %s %u %u", U8(name).c_str(), index, state);
  }
  void OnUserPermissionNotify(uint32_t user, const std::wstring& name, uint32_t index, PermissionState state) override {
    PrintLine("OnUserPermissionNotify %u %s %u %d", user, U8(name).c_str(), index, int(state));
  }
  void OnSilentNotify(uint32_t src) override { PrintLine("OnSilentNotify %u", src); }
  void OnDeptListRep(const std::list<DeptNodeInfo>& nodes, int last) override {
    // Prints how many nodes came and not the nodes themselves, so a long list stays one line.
    PrintLine("OnDeptListRep %zu %d", nodes.size(), last);
  }
  void OnUserKicked(uint32_t kickId) override { PrintLine("OnUserKicked %u", kickId); }
  void OnReqChairRightRet(int result, uint8_t state) override {
    PrintLine("OnReqChairRightRet %d %u", result, unsigned(state));
  }
  void OnKnockUserNotify(uint32_t user, const std::wstring& display, const std::wstring& nick, int online) override {
    PrintLine("OnKnockUserNotify %u %s %s %d", user, U8(display).c_str(), U8(nick).c_str(), online);
  }
  void OnSysMsg(const SystemMsg& m) override { PrintLine("OnSysMsg %d %d %s", m.nType, m.nID, U8(m.strText).c_str()); }
  void OnChatMsg(const ChatMsgInfo& chat) override {
    PrintLine("OnChatMsg %u %u font %u face %s italic %u charset %u text %s", chat.dwSrcUserID, chat.dwDstUserID,
          chat.dwHasFont, U8(chat.font.FaceName()).c_str(), unsigned(chat.font.lfItalic),
          unsigned(chat.font.lfCharSet), U8(chat.strText).c_str());
  }
  void OnChatMsgCheck(uint32_t serial, uint32_t checker, int result) override {
    // The checker is unsigned but printed as a signed number, so 4294967295 appears as -1.
    PrintLine("OnChatMsgCheck %u %d %d", serial, int32_t(checker), result);
  }
  void OnSubtitle(const MeetingSubtitle& c) override {
    PrintLine("OnSubtitle %d %d %d %s", c.nType, c.nAlignment, c.nDuration, U8(c.strContent).c_str());
  }
  void OnSubtitleClose() override { PrintLine("OnSubtitleClose"); }
  void OnStartQuickRollCall(uint32_t src, const GUID& guid, uint32_t duration) override {
    // Kept for "rollcall ack", which has no arguments of its own. A newer call overwrites an older
    // one, so only the latest can be answered.
    lastRollCall = guid;
    lastCaller = src;
    PrintLine("OnStartQuickRollCall %u %s %u", src, G(guid).c_str(), duration);
  }
  void OnStopQuickRollCall(uint32_t src, const GUID& guid) override {
    PrintLine("OnStopQuickRollCall %u %s", src, G(guid).c_str());
  }
  void OnAckQuickRollCall(uint32_t src, uint32_t dst, const GUID& guid) override {
    PrintLine("OnAckQuickRollCall %u %u %s", src, dst, G(guid).c_str());
  }
  void OnQueryWaterMarkAbility(uint32_t src) override { PrintLine("OnQueryWaterMarkAbility %u", src); }
  void OnWaterMarkAbilityAck(uint32_t src) override { PrintLine("OnWaterMarkAbilityAck %u", src); }
  void OnWaterMarkState(int state, int timer) override { PrintLine("OnWaterMarkState %d %d", state, timer); }
  void OnCallUserRsp(CallInfo::CallType type, int32_t result, const std::list<CallInfo>& callees) override {
    PrintLine("OnCallUserRsp %d %d %zu", int(type), result, callees.size());
  }
  void OnCallState(CallInfo::CallType type, int32_t state, int32_t cause, const std::wstring& number) override {
    PrintLine("OnCallState %d %d %d %s", int(type), state, cause, U8(number).c_str());
  }
  void OnCallUserListRsp(CallInfo::CallType type, int32_t result, const CallInfo& callee) override {
    PrintLine("OnCallUserListRsp %d %d %s", int(type), result, U8(callee.strCalleeNum).c_str());
  }
  void OnManualRollCall(uint32_t src, const GUID& guid, ManualRollCallType type) override {
    // A manual roll call is printed but not stored, so "rollcall ack" keeps answering the last
    // quick one.
    PrintLine("OnManualRollCall %u %s %d", src, G(guid).c_str(), int(type));
  }

  // The last roll call received, which "rollcall ack" answers.
  GUID lastRollCall = kRollCall;
  // Set together with lastRollCall; until a quick roll call has arrived the pair is 0 and
  // kRollCall.
  uint32_t lastCaller = 0;
};

namespace {

// Gives null when the room has nothing of the wanted type at that index, so every caller tests the
// result before use.
template <class Action>
Action* Get(MeetingRoom* room, int index) {
  return dynamic_cast<Action*>(room->GetAction(index));
}

// An action that the room lacks is passed over. Notify is named by the caller so that the Printers
// pointer is converted to exactly that interface, and adding and removing hand over the same
// pointer.
template <class Action, class Notify>
void Watch(MeetingRoom* room, int index, Notify* notify, bool add) {
  if (Action* action = Get<Action>(room, index)) add ? action->AddNotify(notify) : action->RemoveNotify(notify);
}

// The action indexes of these commands' actions.
constexpr int kRights = 1, kControl = 2, kUserControl = 3, kLock = 4, kSubtitle = 5, kWaterMark = 6, kRollCallAt = 7,
              kManualRollCall = 8, kMessage = 9, kInvite = 20;

}  // namespace

// The printers are created before they are registered and listen from then on, so an object made
// before the meeting starts also prints the early events.
RoomControlCommands::RoomControlCommands(MeetingRoom* room) : m_room(room), m_printers(std::make_unique<Printers>()) {
  WatchAll(m_room, m_printers.get(), true);
}

// Runs before m_printers is freed, so that no action is left with a pointer to it. The room must
// still exist at this point.
RoomControlCommands::~RoomControlCommands() { WatchAll(m_room, m_printers.get(), false); }

// One list serves both adding and removing, so the two cannot drift apart. An action added here
// needs its interface among the bases of Printers.
void RoomControlCommands::WatchAll(MeetingRoom* room, Printers* p, bool add) {
  Watch<IRolePermissionAction, IRolePermissionNotify>(room, kRights, p, add);
  Watch<IMeetingControlAction, IMeetingControlNotify>(room, kControl, p, add);
  Watch<IMeetingUserControlAction, IMeetingUserControlNotify>(room, kUserControl, p, add);
  Watch<ILockMeetingRoomAction, ILockMeetingRoomNotify>(room, kLock, p, add);
  Watch<IMeetingSubtitleAction, IMeetingSubtitleNotify>(room, kSubtitle, p, add);
  Watch<IMeetingWaterMarkAction, IMeetingWaterMarkNotify>(room, kWaterMark, p, add);
  Watch<IMeetingRollCallAction, IMeetingRollCallNotify>(room, kRollCallAt, p, add);
  Watch<IMeetingManualRollCallAction, IMeetingManualRollCallNotify>(room, kManualRollCall, p, add);
  Watch<IMeetingMessageAction, IMeetingMessageNotify>(room, kMessage, p, add);
  Watch<ITerminalInviteAction, ITerminalInviteNotify>(room, kInvite, p, add);
}

// Returns whether the operation was recognised, while *sent tells whether it was accepted. A
// missing first argument counts as not recognised: "kick" alone returns false. A missing later one
// is recognised but not sent: "knock allow" without a user returns true with *sent false. An
// absent action also ends as not sent.
bool RoomControlCommands::Run(const std::string& op, std::istream& in, bool* sent) {
  MeetingRoom* room = m_room;
  MeetingDataContainer* data = room->GetObj();
  MeetingUserManager* manager = data ? data->GetUserManager() : nullptr;
  // The local user's id, which goes out as the sender in chat, roll calls and watermark requests;
  // 0 when there is no user manager.
  const uint32_t self = manager ? manager->GetLocalUserID() : 0;
  std::string word, name;
  uint32_t user = 0, a = 0, b = 0;
  bool ok = false;
  if (op == "perm" && in >> word >> name) {
    // The third word is a role name or a user id, depending on the second. "perm user 12 NAME 1"
    // sets the named permission of user 12 to 1, and "perm index 12 3 1" sets the permission with
    // index 3 of the same user to 1.
    auto* rights = Get<IRolePermissionAction>(room, kRights);
    std::string permission;
    if (rights && word == "role" && in >> permission >> a)
      ok = rights->SetRolePermissionByName(W(permission), uint8_t(a), W(name).c_str());
    else if (rights && word == "user" && in >> permission >> a)
      ok = rights->SetUserPermissionByName(W(permission), uint8_t(a), uint32_t(std::strtoul(name.c_str(), nullptr, 10)));
    else if (rights && word == "index" && in >> a >> b)
      ok = rights->SetUserPermissionByIndex(PermissionItem{a, uint8_t(b)}, uint32_t(std::strtoul(name.c_str(), nullptr, 10)));
  } else if (op == "mute-all") {
    auto* control = Get<IMeetingControlAction>(room, kControl);
    ok = control && control->MeetingSilent();
  } else if (op == "kick" && in >> user) {
    auto* control = Get<IMeetingUserControlAction>(room, kUserControl);
    ok = control && control->KickUser(user);
  } else if (op == "chair" && in >> a) {
    auto* control = Get<IMeetingUserControlAction>(room, kUserControl);
    // The rest of the line is the password, so it may contain blanks or be empty.
    ok = control && control->RequestChairRights(int(a), W(RestOf(in)));
  } else if (op == "knock" && in >> word) {
    // "lock" and "unlock" take no argument, "allow" and "deny" need the id of the knocking user.
    // Any other word leaves ok false.
    auto* lock = Get<ILockMeetingRoomAction>(room, kLock);
    if (lock && (word == "lock" || word == "unlock")) {
      // The lock goes through the room's state command, which answers nothing.
      word == "lock" ? lock->LockRoom() : lock->UnlockRoom();
      ok = true;
    } else if (lock && word == "allow" && in >> user) {
      ok = lock->AllowKnockUser(user);
    } else if (lock && word == "deny" && in >> user) {
      ok = lock->DisallowKnockUser(user);
    }
  } else if (op == "chat" && in >> user) {
    auto* chat = Get<IMeetingMessageAction>(room, kMessage);
    ChatMsgInfo message;
    message.dwSrcUserID = self;
    message.dwDstUserID = user;
    // Taken as a whole before looking for a font, so a text without the "font=" prefix is sent
    // unchanged.
    std::string text = RestOf(in);
    // "font=FACE,ITALIC,CHARSET TEXT" sends the text in that font.
    if (text.rfind("font=", 0) == 0) {
      // The first blank ends the font part, so a face name cannot contain one. "font=Arial,1,0
      // Hello" has its blank at 14: spec becomes "Arial,1,0" and text "Hello". Without a blank the
      // text is empty.
      const size_t space = text.find(' ');
      const std::string spec = text.substr(5, space == std::string::npos ? std::string::npos : space - 5);
      text = space == std::string::npos ? "" : text.substr(space + 1);
      // Both commas are required. In "Arial,1,0" they are at 5 and 7, which gives the face
      // "Arial", italic 1 and charset 0.
      const size_t c1 = spec.find(','), c2 = spec.find(',', c1 == std::string::npos ? 0 : c1 + 1);
      if (c1 == std::string::npos || c2 == std::string::npos) return false;
      message.dwHasFont = 1;
      message.font.SetFaceName(W(spec.substr(0, c1)));
      // Height and weight are fixed; the line chooses only the face, italic and charset.
      message.font.lfHeight = -16;
      message.font.lfWeight = 400;
      message.font.lfItalic = uint8_t(std::atoi(spec.substr(c1 + 1, c2 - c1 - 1).c_str()));
      message.font.lfCharSet = uint8_t(std::atoi(spec.substr(c2 + 1).c_str()));
    }
    message.strText = W(text);
    ok = chat && chat->SendChatMsg(message);
  } else if (op == "caption" && in >> word) {
    auto* subtitle = Get<IMeetingSubtitleAction>(room, kSubtitle);
    // The first word is either "stop" or the duration: "caption 10 Hello all" starts a caption
    // with duration 10 and the text "Hello all".
    if (subtitle && word == "stop") {
      ok = subtitle->StopSubtitle();
    } else if (subtitle) {
      MeetingSubtitle caption;
      caption.nDuration = std::atoi(word.c_str());
      caption.nAlignment = 1;
      caption.strContent = W(RestOf(in));
      ok = subtitle->StartSubtitle({}, caption);
    }
  } else if (op == "rollcall" && in >> word) {
    auto* rollCall = Get<IMeetingRollCallAction>(room, kRollCallAt);
    // The number comes first and the user ids fill the rest: "rollcall start 30 7 9" passes 30 and
    // the users 7 and 9. Start and stop use the same kRollCall id, so a stop names the call that
    // this program started.
    if (rollCall && word == "start" && in >> a) ok = rollCall->StartQuickRollCall(self, Users(in), kRollCall, a);
    else if (rollCall && word == "stop") ok = rollCall->StopQuickRollCall(self, Users(in), kRollCall);
    else if (rollCall && word == "ack")
      ok = rollCall->QuickRollCallAck(self, m_printers->lastCaller, m_printers->lastRollCall);
    else if (word == "manual" && in >> user >> a)
      if (auto* manual = Get<IMeetingManualRollCallAction>(room, kManualRollCall))
        ok = manual->StartManualRollCall(self, user, kRollCall, ManualRollCallType(a));
  } else if (op == "watermark" && in >> word) {
    // All three requests share one action. The query and the acknowledgement name the local user
    // as sender, while "set" passes its two numbers alone.
    auto* waterMark = Get<IMeetingWaterMarkAction>(room, kWaterMark);
    if (waterMark && word == "query") ok = waterMark->QueryWaterMarkAbility(self);
    else if (waterMark && word == "ack" && in >> user) ok = waterMark->WaterMarkAbilityAck(self, user);
    else if (waterMark && word == "set" && in >> a >> b) ok = waterMark->SetWaterMark(a, b);
  } else if (op == "call" && in >> word) {
    auto* invite = Get<ITerminalInviteAction>(room, kInvite);
    // "answer" takes three numbers: the user, a value passed on as it is, and the call type. "call
    // answer 7 1 2" answers user 7 with 1 for type 2.
    if (invite && word == "answer" && in >> user >> a >> b) {
      ok = invite->CallUserAnswer(user, a, CallInfo::CallType(b));
    } else if (invite && (word == "number" || word == "list") && in >> a) {
      std::list<CallInfo> callees;
      // Every remaining word is one callee. The numbers stay text, so a leading zero or plus sign
      // survives: "call number 1 0100 0200" asks with type 1 for two callees.
      for (std::string number; in >> number;) {
        CallInfo callee;
        callee.strCalleeNum = W(number);
        callee.bFlag2 = 1;
        callees.push_back(callee);
      }
      // Both words build the same list and differ only in the request that carries it.
      ok = word == "number" ? invite->CallUserReq(CallInfo::CallType(a), callees)
                            : invite->CallUserListReq(CallInfo::CallType(a), callees);
    }
  } else {
    // *sent is left as it was, so the caller can offer the same line to its next command group.
    return false;
  }
  *sent = ok;
  return true;
}
