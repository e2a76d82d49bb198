/*
 * Turns observer notifications into short text lines that a test can compare with expected
 * strings. An action calls the recorder through one of its notify interfaces, the override formats
 * the arguments with Num, Text or std::to_string, and Add, which comes from the CallLines base,
 * takes the finished line. Larger records are cut down to a few fields or to a count, so checking
 * a further field means extending the line's text and the strings expected for it. LunchBallot
 * supplies a filled-in vote record to feed the vote calls.
 */
#pragma once
// A recorder of the room's group-room, transfer, vote, camera, virtual-device and mixing
// actions' observer calls as text, for the tests of those actions.
#include <list>
#include <string>
#include <vector>

#include "tests/winsessions/CallLines.h"
#include "windows/client/meetingcore/AVMixConfigAction.h"
#include "windows/client/meetingcore/GroupMeetingAction.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/PTZCameraControlAction.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"
#include "windows/client/meetingcore/VoteShareAction.h"

namespace sessiontest {

namespace mc = meetingcore;

// Every observer call of the group-room, main-meeting, transfer, vote, camera, virtual
// device and mixing actions, one line each; the pump's thread only.
class RoomActionCalls final : public mc::IGroupMeetingNotify,
                          public mc::IMainMeetingNotify,
                          public mc::ITransferUserNotify,
                          public mc::IMeetingVoteShareNotify,
                          public mc::IMeetingPTZCameraControlNotify,
                          public mc::IVirtualVideoDeviceNotify,
                          public mc::IMeetingAVMixConfigNotify,
                          public CallLines {
 public:
  // Adds a line per room, so two rooms give two lines and an empty list leaves no trace. A test
  // can't tell an empty notification from a missing one here, unlike in OnGroupRoomClose.
  void OnGroupRoomInfo(const std::list<mc::GroupRoomInfo>& rooms) override {
    for (const auto& room : rooms) Add("GroupRoomInfo(" + Num(room.dwRoomID) + "," + Text(room.strTheme) + ")");
  }
  void OnGroupRoomInvite(uint32_t src, const mc::GroupRoomInfo& room, uint8_t right) override {
    Add("GroupRoomInvite(" + Num(src) + "," + Num(room.dwRoomID) + "," + Num(right) + ")");
  }
  void OnEnterMainRoom(uint32_t user) override { Add("EnterMainRoom(" + Num(user) + ")"); }
  // Joins the ids into a single line: rooms 3 and 4 give "GroupRoomClose(3,4)", and an empty list
  // still gives "GroupRoomClose()".
  void OnGroupRoomClose(const std::list<uint32_t>& rooms) override {
    std::string ids;
    // The parentheses matter, because + binds tighter than ?: and the id would otherwise be added
    // in one branch only.
    for (uint32_t id : rooms) ids += (ids.empty() ? "" : ",") + Num(id);
    Add("GroupRoomClose(" + ids + ")");
  }
  void OnMainMeetingUserEnter(const std::list<mc::RoomUserInfo>& users) override {
    std::string ids;
    for (const auto& user : users) ids += (ids.empty() ? "" : ",") + Num(user.dwUserID);
    Add("MainUserEnter(" + ids + ")");
  }
  void OnMainMeetingUserLeave(uint32_t user) override { Add("MainUserLeave(" + Num(user) + ")"); }
  void OnMainMeetingUserState(uint32_t flags, const mc::RoomUserInfo& user) override {
    Add("MainUserState(" + Num(flags) + "," + Num(user.dwUserID) + ")");
  }
  void OnMainMeetingUserKicked(uint32_t user) override { Add("MainUserKicked(" + Num(user) + ")"); }
  // The reason is signed and so goes through std::to_string; Num would turn -1 into
  // 18446744073709551615.
  void OnMainMeetingClosed(int32_t reason, const std::wstring& text) override {
    Add("MainClosed(" + std::to_string(reason) + "," + Text(text) + ")");
  }
  void OnMainMeetingChat(const mc::ChatMsgInfo& chat) override {
    Add("MainChat(" + Num(chat.dwSrcUserID) + "," + Text(chat.strText) + ")");
  }
  // The unnamed third argument is left out of the line, so a change in it goes unnoticed by the
  // tests.
  void OnMainMeetingKnock(uint32_t user, const std::wstring& display, const std::wstring&, int32_t online) override {
    Add("MainKnock(" + Num(user) + "," + Text(display) + "," + std::to_string(online) + ")");
  }
  void OnTransferUserOrder(const mc::TransferUserParam& p) override {
    Add("TransferOrder(" + Num(p.dwSrcUserID) + "," + Num(p.dwUserID) + "," + Num(p.dwRoomID) + "," +
        Num(p.dwDstInviteCode) + "," + Num(p.bType) + ")");
  }
  void OnTransferUserReply(uint32_t user, uint32_t code) override {
    Add("TransferReply(" + Num(user) + "," + Num(code) + ")");
  }
  // Shows how many questions the vote has, not what they say; for LunchBallot the last field is 1.
  void OnStartVote(uint32_t src, const mc::VoteInfo& v) override {
    Add("StartVote(" + Num(src) + "," + Num(v.dwID) + "," + Text(v.strName) + "," + Num(v.vecItem.size()) + ")");
  }
  void OnStopVote(uint32_t src, uint32_t id) override { Add("StopVote(" + Num(src) + "," + Num(id) + ")"); }
  void OnCloseVote(uint32_t src, uint32_t id) override { Add("CloseVote(" + Num(src) + "," + Num(id) + ")"); }
  void OnVoteResult(uint32_t src, const mc::VoteInfo& v) override {
    Add("VoteResult(" + Num(src) + "," + Num(v.dwID) + "," + Num(v.dwVotedCount) + ")");
  }
  void OnRecvVoteResult(uint32_t src, uint32_t id, int32_t giveUp,
                        const std::list<mc::VoteItemResult>& results) override {
    // giveUp is signed and printed as such, while the results themselves shrink to their number.
    Add("RecvVoteResult(" + Num(src) + "," + Num(id) + "," + std::to_string(giveUp) + "," + Num(results.size()) + ")");
  }
  void OnControlCamera(uint32_t src, uint32_t command, uint8_t camera) override {
    Add("ControlCamera(" + Num(src) + "," + Num(command) + "," + Num(camera) + ")");
  }
  void OnQueryCameraParam(uint32_t src) override { Add("QueryCameraParam(" + Num(src) + ")"); }
  void OnRecvCameraParam(uint32_t src, const std::list<mc::RemotePTZCameraParam>& cameras) override {
    Add("RecvCameraParam(" + Num(src) + "," + Num(cameras.size()) + ")");
  }
  void OnSetCameraParam(uint32_t src, const mc::RemotePTZCameraParam& c) override {
    Add("SetCameraParam(" + Num(src) + "," + Text(c.strName) + "," + Num(c.nBaudRate) + ")");
  }
  void OnSetVirtualVideoDev(uint32_t src, int32_t device) override {
    Add("SetVirtualVideoDev(" + Num(src) + "," + std::to_string(device) + ")");
  }
  // The picture size is written as width x height, so 1280 by 720 reads "1280x720" between the
  // encoder id and the key frame interval.
  void OnAVMixParam(const mc::AudioMixParam& a, const mc::VideoMixParam& v) override {
    Add("AVMixParam(" + std::to_string(a.nFecType) + "," + std::to_string(a.nEncoderID) + "," +
        std::to_string(v.nWidth) + "x" + std::to_string(v.nHeight) + "," + std::to_string(v.nKeyFrameInterval) + ")");
  }

 private:
  // Widening to 64 bits lets ids, bytes and container sizes share one helper, and a uint8_t comes
  // out as digits rather than as a character. Negative values must not come through here.
  static std::string Num(uint64_t value) { return std::to_string(value); }
  static std::string Text(const std::wstring& text) {
    std::string out;
    // The conversion's outcome isn't looked at; if it writes nothing, the field is simply empty in
    // the line.
    mc::WStringToUtf8(text, &out);
    return out;
  }
};

// A ballot of one question with two options, and its tally.
inline mc::VoteInfo LunchBallot() {
  mc::VoteInfo vote;
  vote.dwID = 7;
  vote.dwCreator = 5001;
  // The two characters beyond ASCII make a lossy text conversion show up, which a plain "Lunch"
  // would not.
  vote.strName = L"Lunch \u5348\u9910";
  vote.strDescription = L"where";
  vote.dwDuration = 60;
  vote.dwRemem = 1;
  // The numbers agree with each other: 2 who voted and 1 who gave up make 3 users, and the
  // options' 2 and 0 add up to the 2 votes. Change them together.
  vote.dwUserCount = 3;
  vote.dwVotedCount = 2;
  vote.dwGiveUpCount = 1;
  mc::VoteItem item;
  item.dwType = 1;
  item.strContent = L"Place";
  item.vecOption = {{L"north", 2}, {L"south", 0}};
  vote.vecItem.push_back(item);
  return vote;
}

}  // namespace sessiontest
