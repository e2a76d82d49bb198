// The writer's interface keeps its slots in the protocol's order: components built
// against it call by slot, so an operation added in the wrong place shifts every later one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfMsgWriter.h"

namespace {

// The vtable slot of a virtual operation: under the Itanium C++ ABI (g++ and clang on
// Linux) a pointer to a virtual member holds 1 plus the slot's byte offset.
template <typename Fn>
ptrdiff_t SlotOf(Fn fn) {
  // The pointer is two words, the function part and the adjustment of this. The copy below relies
  // on that size, so a different layout stops the build instead of giving wrong slots.
  static_assert(sizeof(Fn) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  // A pointer to member cannot be cast to an integer, so its bytes are copied out.
  std::memcpy(words, &fn, sizeof words);
  // With 8-byte pointers, slot 3 lies at byte offset 24 and the first word holds 25: (25 - 1) / 8
  // = 3.
  return (words[0] - 1) / ptrdiff_t(sizeof(void*));
}

// Pairs the position written by hand in the table with the slot the compiler gave the operation;
// the test is the comparison of the two.
struct Slot {
  int position;  // in the protocol's interface
  const char* name;
  ptrdiff_t vtable;
};

// The operation is spelled once and yields both the printed name and the member pointer, so the
// two cannot drift apart. An operation that is renamed or removed from the interface stops the
// build here. An overloaded one does too, since the type of the pointer could not be deduced.
#define SLOT(position, op) Slot{position, #op, SlotOf(&IConfMsgWriter::op)}

// The positions are literals on purpose of comparison: taken from the header, they would move
// along with it. An operation inserted before WriteLoginReq would give that one slot 7 against its
// position 6, and each later row would be off by one as well. Slot 0 for the first row also means
// that no virtual function precedes it, a virtual destructor included, which would take two slots
// under this ABI. An operation appended after the last one shifts nothing and needs its own row
// and a higher count.
TEST(WriterSlots, DeclaredOperationsFollowTheInterfaceOrder) {
  // Every operation with its position in the protocol's interface.
  const std::vector<Slot> slots = {
      SLOT(0, WriteEntranceConfigReq),       SLOT(1, WriteFrontUserLoginReq),
      SLOT(2, WriteFrontUserLogoutReq),      SLOT(3, WriteFrontRoomListReq),
      SLOT(4, WriteFrontRoomLoginReq),       SLOT(5, WriteFrontRoomLoginOutReq),
      SLOT(6, WriteLoginReq),                SLOT(7, WriteLogoutReq),
      SLOT(8, WriteDeptListReq),             SLOT(9, WriteInitComplete),
      SLOT(10, WriteSetRolePermission),      SLOT(11, WriteSetUserPermission),
      SLOT(12, WriteReceiveLanguage),        SLOT(13, WriteSendFile),
      SLOT(14, WriteRecvFileState),          SLOT(15, WriteMeetingChar),
      SLOT(16, WriteMeetingCharClose),       SLOT(17, WriteCmdSilent),
      SLOT(18, WriteKnockUserAllow),         SLOT(19, WriteVNCControlState),
      SLOT(20, WriteControlCamera),          SLOT(21, WriteAudioParamReq),
      SLOT(22, WriteAudioParamRep),          SLOT(23, WriteSetAudioParam),
      SLOT(24, WriteVideoParamReq),          SLOT(25, WriteVideoParamRep),
      SLOT(26, WriteSetVideoParam),          SLOT(27, WriteSetVVDev),
      SLOT(28, WriteCameraParamReq),         SLOT(29, WriteCameraParamRep),
      SLOT(30, WriteSetCameraParam),         SLOT(31, WriteRequestOperRight),
      SLOT(32, WriteQueryOperateRights),     SLOT(33, WriteWndState),
      SLOT(34, WriteWndStateList),           SLOT(35, WriteSysMsg),
      SLOT(36, WriteChatMsg),                SLOT(37, WriteChatMsgCheckResult),
      SLOT(38, WriteRoomLock),               SLOT(39, WriteRoomMode),
      SLOT(40, WriteRoomRecord),             SLOT(41, WriteUserDataState),
      SLOT(42, WriteUserDataSharerState),    SLOT(43, WriteUserManagerState),
      SLOT(44, WriteUserVNCState),           SLOT(45, WriteUserMediaShareState),
      SLOT(46, WriteUserAudioOutMute),       SLOT(47, WriteUserPrivateTalkState),
      SLOT(48, WriteUserVideoState),         SLOT(49, WriteUserAudioState),
      SLOT(50, WriteUserAvInfo),             SLOT(51, WriteUserVideoInfo),
      SLOT(52, WriteUserAudioInfo),          SLOT(53, WriteUserVideoInfoWithDefault),
      SLOT(54, WriteUserUpdateInfo),         SLOT(55, WriteUserWBMarkState),
      SLOT(56, WriteUserRecordState),        SLOT(57, WriteUserSpeakerState),
      SLOT(58, WriteKickUser),               SLOT(59, WriteReqOfflines),
      SLOT(60, WriteAVMixParamReq),          SLOT(61, WriteSetAVMixParam),
      SLOT(62, WriteAVMixOSDParam),          SLOT(63, WriteCloseRoom),
      SLOT(64, WriteStartQuickRollCall),     SLOT(65, WriteStopQuickRollCall),
      SLOT(66, WriteAckQuickRollCall),       SLOT(67, WriteReqChairRight),
      SLOT(68, WriteRoomEnableChatMsgCheck), SLOT(69, WriteRoomEnableChat),
      SLOT(70, WriteRoomEnableP2PChat),      SLOT(71, WriteRoomEnablePubChat),
      SLOT(72, WriteRoomEnableSendFile),     SLOT(73, WriteRoomEnableSaveWB),
      SLOT(74, WriteRoomReservePresenterVideo), SLOT(75, WriteRoomEnableVoiceMotivation),
      SLOT(76, WriteUserEnableChat),         SLOT(77, WriteVideoPollPreNotify),
      SLOT(78, WriteStartVote),              SLOT(79, WriteStopVote),
      SLOT(80, WriteCloseVote),              SLOT(81, WriteBrdVoteResult),
      SLOT(82, WriteVoteResult),             SLOT(83, WriteCreateGroupRoom),
      SLOT(84, WriteInviteGroupRoomUser),    SLOT(85, WriteUserEnterMainRoomReq),
      SLOT(86, WriteGroupRoomName),          SLOT(87, WriteUserGroupState),
      SLOT(88, WriteCloseGroupRoom),         SLOT(89, WriteUserCmd6748),
      SLOT(90, WriteUserCmd6749),            SLOT(91, WriteWaterMarkState),
      SLOT(92, WriteTellWndState),           SLOT(93, WriteCallUserReq),
      SLOT(94, WriteCallUserListReq),        SLOT(95, WriteCallUserAnswer),
      SLOT(96, WriteRoomH323Video),          SLOT(97, WriteServerRecordStatus),
      SLOT(98, WriteVideoPolling),           SLOT(99, SetSessionID),
      SLOT(100, GetWriterState),             SLOT(101, WriteInvitationCodeReq),
      SLOT(102, WriteStartVideoSnapshot),    SLOT(103, WriteStartRollcall),
      SLOT(104, WriteRollcallFaceResult),    SLOT(105, WriteStopRollcall),
  };
  // Positions 0 to 105 make 106 rows. The loop checks only the rows that are present, so this
  // count is what notices a dropped one.
  ASSERT_EQ(slots.size(), 106u);
  for (size_t i = 0; i < slots.size(); ++i) {
    // After an insertion many rows fail together; the trace names each operation, and the first
    // one reported marks where the shift begins.
    SCOPED_TRACE(std::string(slots[i].name) + " at " + std::to_string(slots[i].position));
    // A non-fatal check, so the run lists every displaced operation and not just the first.
    EXPECT_EQ(slots[i].vtable, ptrdiff_t(slots[i].position));
  }
}

}  // namespace
