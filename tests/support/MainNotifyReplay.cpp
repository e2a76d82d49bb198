/*
 * Parses a recorded line and makes the matching call on an IConfMainNotify. ReplayMainNotifyLine
 * splits off the name, looks it up in a table and cuts the rest at the commas; the table entry
 * then pulls typed values from Args in the order the recorder wrote them. Misreads are not
 * reported where they happen but gathered in one flag, which is checked just before the call, so a
 * malformed line never reaches the notify half read. Records rebuilt from a line carry just the
 * fields that were printed.
 */
#include "tests/support/MainNotifyReplay.h"

#include <charconv>
#include <functional>
#include <map>
#include <vector>

#include "base/guid_text.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/IConfMainNotify.h"

namespace testsupport {

namespace {

// The arguments of one line, read front to back; any misread leaves ok false.
class Args {
 public:
  explicit Args(std::vector<std::string> tokens) : m_tokens(std::move(tokens)) {}
  // Demands that nothing was misread and that no token is left over, so both a short and an
  // overlong line are refused. Entries ask it before calling and ReplayMainNotifyLine asks it
  // again for its result; nothing reads in between, so both get the same answer.
  bool done() const { return ok && m_next == m_tokens.size(); }
  // Works in int64_t because that holds the full range of both uint32_t and int32_t, which lets
  // one reader serve the typed ones below; the bounds are inclusive.
  int64_t Number(int64_t low, int64_t high) {
    const std::string token = Take();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The end check refuses trailing characters, so "7x" fails although from_chars reads the 7. An
    // empty token or a leading plus sign fails in from_chars itself. For U8, "255" passes while
    // "256" and "-1" fail the range. The value is returned even then, and it is the ok flag that
    // keeps it from being used.
    if (error != std::errc() || end != token.data() + token.size() || value < low || value > high) ok = false;
    return value;
  }
  uint32_t U32() { return uint32_t(Number(0, UINT32_MAX)); }
  int32_t I32() { return int32_t(Number(INT32_MIN, INT32_MAX)); }
  uint16_t U16() { return uint16_t(Number(0, UINT16_MAX)); }
  uint8_t U8() { return uint8_t(Number(0, UINT8_MAX)); }
  int8_t I8() { return int8_t(Number(INT8_MIN, INT8_MAX)); }
  // A text; the last argument takes the rest of the line, commas included.
  std::string Text(bool last) {
    if (!last) return Take();
    std::string text;
    // Puts back the commas the splitting removed: the tokens "a" and "b" become "a,b" again. With
    // no token left the result is empty and ok stays true, unlike Take, so a line whose sole text
    // was empty can still be replayed.
    for (bool first = true; m_next < m_tokens.size(); first = false) text += (first ? "" : ",") + m_tokens[m_next++];
    return text;
  }
  // A GUID as the recorder prints it, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
  GUID Guid() {
    const std::string token = Take();
    std::wstring text(token.begin(), token.end());
    GUID guid{};
    // The reader takes any 38 characters; only a text that prints back the same is one.
    char printed[40] = {};
    // The tests run in order, so after an earlier misread or a missing token nothing is parsed.
    // The 38 printed characters and the terminator fit the 40 of the buffer. The comparison is
    // exact, so hex digits in the other letter case are refused as well.
    if (!ok || WBASELIB::WideStringToGuid(text.data(), &guid) != S_OK ||
        WBASELIB::GuidToString(&guid, printed, int(sizeof printed)) == 0 || token != printed)
      ok = false;
    return guid;
  }
  // Nothing in the class sets it back to true, so one early misread condemns the whole line
  // however well the later arguments read.
  bool ok = true;

 private:
  std::string Take() {
    // Running out of tokens counts as a misread, and the empty text returned lets the entry's
    // remaining reads go on without a check after each one.
    if (m_next >= m_tokens.size()) {
      ok = false;
      return std::string();
    }
    return m_tokens[m_next++];
  }
  std::vector<std::string> m_tokens;
  size_t m_next = 0;
};

using Replay = std::function<void(Args&, IConfMainNotify&)>;

RoomUserInfo UserWithId(uint32_t id) {
  RoomUserInfo user;
  user.dwUserID = id;
  return user;
}

// Runs `call` with a participant rebuilt from the id the line carries.
template <class Call>
Replay WithUser(Call call) {
  // Captures call by value because the returned function outlives WithUser. The participant is a
  // local, so the pointer passed on is valid only while the callback runs.
  return [call](Args& a, IConfMainNotify& n) {
    const RoomUserInfo user = UserWithId(a.U32());
    if (a.done()) call(n, &user);
  };
}

const std::map<std::string, Replay>& Replays() {
  // Each reads its arguments, then calls only when they all read.
#define R(name, ...) {#name, [](Args& a, IConfMainNotify& n) { __VA_ARGS__ }}
// Arguments are read into variables in separate statements before this point, and not inside the
// call itself, because C++ leaves the evaluation order of function arguments unspecified and the
// tokens would be taken in the wrong order.
#define CALL(...) \
  if (a.done()) n.__VA_ARGS__;
  // Built once, on the first use. The key made from the macro's name must equal the text before
  // the bracket in the line. "OnUserVideoState(7,1,2)" thus reads user 7, state 1, media 2. If a
  // name were entered twice the map would keep just one of the two.
  static const std::map<std::string, Replay> table = {
      R(OnActionResult, auto r = a.U32(); CALL(OnActionResult(r))),
      R(OnRolePermissionNotify, auto role = a.Text(false); auto name = a.Text(false); auto index = a.I32();
        auto state = a.U8(); CALL(OnRolePermissionNotify(role.c_str(), name.c_str(), index, state != 0))),
      R(OnUserPermissionNotify, auto user = a.U32(); auto name = a.Text(false); auto index = a.I32();
        auto value = a.I32(); CALL(OnUserPermissionNotify(user, name.c_str(), index, value))),
      {"OnUserOnline", WithUser([](IConfMainNotify& n, const RoomUserInfo* u) { n.OnUserOnline(u); })},
      {"OnUserEnter", WithUser([](IConfMainNotify& n, const RoomUserInfo* u) { n.OnUserEnter(u); })},
      {"OnMainRoomUserOnline", WithUser([](IConfMainNotify& n, const RoomUserInfo* u) { n.OnMainRoomUserOnline(u); })},
      {"OnMainRoomUserEnter", WithUser([](IConfMainNotify& n, const RoomUserInfo* u) { n.OnMainRoomUserEnter(u); })},
      R(OnUserLeave, auto u = a.U32(); CALL(OnUserLeave(u))),
      R(OnSyncOver, CALL(OnSyncOver())),
      R(OnUserAVInfoState, auto u = a.U32(); CALL(OnUserAVInfoState(u))),
      R(OnUserAudioState, auto u = a.U32(); auto m = a.U8(); auto s = a.U8(); CALL(OnUserAudioState(u, m, s))),
      R(OnUserDataState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserDataState(u, s))),
      R(OnUserVideoState, auto u = a.U32(); auto s = a.U8(); auto m = a.U8(); CALL(OnUserVideoState(u, s, m))),
      R(OnUserVNCState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserVNCState(u, s))),
      R(OnUserVNCAudioState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserVNCAudioState(u, s))),
      R(OnUserMediaShare, auto src = a.U32(); auto u = a.U32(); auto au = a.U8(); auto vi = a.U8();
        auto s = a.U8(); CALL(OnUserMediaShare(src, u, au, vi, s))),
      R(OnUserAudioOutMute, auto u = a.U32(); auto s = a.U8(); CALL(OnUserAudioOutMute(u, s))),
      R(OnUserPrivateTalkState, auto o = a.U32(); auto u = a.U32(); auto d = a.U32(); auto s = a.U8();
        auto old = a.U8(); CALL(OnUserPrivateTalkState(o, u, d, s, old))),
      R(OnProprcessUserPrivateTalkState, PrivatetalkInfo t{}; t.dwOptUserID = a.U32(); t.dwStateUserID = a.U32();
        t.dwDstUserID = a.U32(); t.bPrivateTalkState = a.U8(); CALL(OnProprcessUserPrivateTalkState(&t))),
      R(OnUserWBMarkState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserWBMarkState(u, s))),
      R(OnUserRecordState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserRecordState(u, s))),
      R(OnUserSpeakerState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserSpeakerState(u, s))),
      R(OnUserSharerState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserSharerState(u, s))),
      R(OnUserManagerState, auto u = a.U32(); auto s = a.U8(); CALL(OnUserManagerState(u, s))),
      R(OnSetRoomMode, auto v = a.U8(); CALL(OnSetRoomMode(v))),
      R(OnSetRoomLock, auto v = a.U8(); CALL(OnSetRoomLock(v))),
      R(OnSetRoomRecord, auto v = a.U8(); CALL(OnSetRoomRecord(v))),
      R(OnMeetingCharNotify, auto t = a.I32(); auto al = a.I32(); auto c = a.Text(false); auto r = a.I32();
        auto col = a.I32(); auto f = a.I32(); CALL(OnMeetingCharNotify(t, al, c.c_str(), r, col, f))),
      R(OnMeetingCharClose, CALL(OnMeetingCharClose())),
      R(OnVNCControlState, auto s = a.U32(); auto d = a.U32(); auto v = a.U8(); CALL(OnVNCControlState(s, d, v))),
      R(OnKnockUserNotify, auto u = a.U32(); auto d = a.Text(false); auto nick = a.Text(false); auto o = a.I8();
        CALL(OnKnockUserNotify(u, d.c_str(), nick.c_str(), o))),
      R(OnSysMsg, auto t = a.I32(); auto text = a.Text(true); CALL(OnSysMsg(t, text.c_str()))),
      R(OnStartQuickRollCall, auto s = a.U32(); auto g = a.Guid(); auto d = a.I32(); CALL(OnStartQuickRollCall(s, g, d))),
      R(OnStopQuickRollCall, auto s = a.U32(); auto g = a.Guid(); CALL(OnStopQuickRollCall(s, g))),
      R(OnUserRight, auto u = a.U32(); auto r = a.U8(); CALL(OnUserRight(u, r))),
      R(OnReqChairRightRet, auto c = a.U8(); auto r = a.I32(); CALL(OnReqChairRightRet(c, r))),
      R(OnRoomEnableChat, auto v = a.I8(); CALL(OnRoomEnableChat(v))),
      R(OnRoomEnableP2PChat, auto v = a.I8(); CALL(OnRoomEnableP2PChat(v))),
      R(OnRoomEnablePubChat, auto v = a.I8(); CALL(OnRoomEnablePubChat(v))),
      R(OnRoomEnableSendFile, auto v = a.I8(); CALL(OnRoomEnableSendFile(v))),
      R(OnRoomEnableSaveWB, auto v = a.I8(); CALL(OnRoomEnableSaveWB(v))),
      R(OnRoomReservePresenterVideo, auto v = a.I8(); CALL(OnRoomReservePresenterVideo(v))),
      R(OnRoomEnableVoiceMotivation, auto v = a.I8(); CALL(OnRoomEnableVoiceMotivation(v))),
      R(OnUserEnableChat, auto u = a.U32(); auto v = a.U8(); CALL(OnUserEnableChat(u, v))),
      R(OnVideoPollPreNotify, auto s = a.U32(); auto u = a.U32(); auto m = a.U8(); auto r = a.I32();
        CALL(OnVideoPollPreNotify(s, u, m, r))),
      R(OnRoomEnableMultiDataSharer, auto v = a.U8(); CALL(OnRoomEnableMultiDataSharer(v))),
      R(OnSilentNotify, CALL(OnSilentNotify())),
      R(OnUserKicked, auto u = a.U32(); CALL(OnUserKicked(u))),
      R(OnCloseRoom, auto r = a.I32(); CALL(OnCloseRoom(r))),
      R(OnStartVote, auto s = a.U32(); CVoteInfo v; v.dwVoteID = a.U32(); CALL(OnStartVote(s, &v))),
      R(OnStopVote, auto s = a.U32(); auto v = a.U32(); CALL(OnStopVote(s, v))),
      R(OnCloseVote, auto s = a.U32(); auto v = a.U32(); CALL(OnCloseVote(s, v))),
      R(OnBrdVoteResult, auto s = a.U32(); CVoteInfo v; v.dwVoteID = a.U32(); CALL(OnBrdVoteResult(s, &v))),
      R(OnUserGroupStateMsg, auto u = a.U32(); auto s = a.U8(); CALL(OnUserGroupStateMsg(u, s))),
      R(OnUserEnterMainRoomRep, auto u = a.U32(); CALL(OnUserEnterMainRoomRep(u))),
      R(OnSessionReconnecting, auto s = a.U16(); CALL(OnSessionReconnecting(s))),
      R(OnSessionReconnected, auto s = a.U16(); CALL(OnSessionReconnected(s))),
      R(OnSessionClosed, auto s = a.U16(); CALL(OnSessionClosed(s))),
      R(OnAVMPLoginResult, auto r = a.U32(); CALL(OnAVMPLoginResult(r))),
      R(OnMainRoomUserLeave, auto u = a.U32(); CALL(OnMainRoomUserLeave(u))),
      R(OnMainRoomUserAVInfoState, auto u = a.U32(); CALL(OnMainRoomUserAVInfoState(u))),
      R(OnSetWaterMark, auto s = a.U8(); auto t = a.I32(); CALL(OnSetWaterMark(s, t))),
      R(OnGetWndStateReq, auto s = a.U32(); auto d = a.U32(); CALL(OnGetWndStateReq(s, d))),
      R(OnRoomH323Video, auto m = a.U8(); auto c = a.U8(); CALL(OnRoomH323Video(m, c))),
      R(OnServerRecordNotify, auto s = a.U32(); auto st = a.U8(); auto t = a.U8(); auto time = a.U32();
        CALL(OnServerRecordNotify(s, st, t, time))),
      R(OnServerRecordErrorNotify, auto e = a.I32(); CALL(OnServerRecordErrorNotify(e))),
      R(OnControlCamera, auto s = a.U32(); auto d = a.U32(); auto c = a.U8(); auto m = a.U8();
        CALL(OnControlCamera(s, d, c, m))),
      R(OnVideoPollingStateNotify, VideoPollingStateInfo p{}; p.dwCurrentUserID = a.U32();
        CALL(OnVideoPollingStateNotify(&p))),
      R(OnVideoPollingNotify, auto s = a.U32(); auto d = a.U32(); CALL(OnVideoPollingNotify(s, d))),
      R(OnInvitationCodeReq, auto c = a.Text(true); CALL(OnInvitationCodeReq(c.c_str()))),
      R(OnEnableOnlineInvitation, auto u = a.U32(); auto v = a.U8(); CALL(OnEnableOnlineInvitation(u, v))),
  };
#undef CALL
#undef R
  // The table is static, so the reference and iterators into it stay valid after the return; the
  // caller depends on this when it compares two separate calls' iterators.
  return table;
}

}  // namespace

// Returns true exactly when the line was understood and the callback has run. False covers a line
// of the wrong shape, a name without an entry and arguments that don't fit, and in these cases
// notify is left untouched.
bool ReplayMainNotifyLine(const std::string& line, IConfMainNotify& notify) {
  const size_t open = line.find('(');
  if (open == std::string::npos || line.empty() || line.back() != ')') return false;
  const auto replay = Replays().find(line.substr(0, open));
  if (replay == Replays().end()) return false;
  // The closing bracket checked above lies behind the opening one, so the length can't go below
  // zero; "OnSyncOver()" gives 12 - 10 - 2 = 0 and an empty text. Brackets inside an argument are
  // kept, since just the first "(" and the final ")" are cut.
  const std::string inside = line.substr(open + 1, line.size() - open - 2);
  std::vector<std::string> tokens;
  // An empty inside must give no tokens at all, otherwise a callback without arguments would have
  // one left over and be refused. The loop ends at the break after the last comma, so "4," gives
  // "4" and an empty token, which keeps an empty last text.
  for (size_t start = 0; !inside.empty();) {
    const size_t comma = inside.find(',', start);
    tokens.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  Args args(std::move(tokens));
  replay->second(args, notify);
  return args.done();
}

}  // namespace testsupport
