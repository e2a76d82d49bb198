#pragma once
// The user-to-user command 6700: a message one participant sends others through the
// meeting server, which relays it unchanged. Envelope: SrcUserID, then DstUserID or a
// DstUserList group, then a "msg" group whose "id" names the sub-message. Writers for
// remote control, camera control, remote audio and video parameters, file receive
// state, roll calls, the watermark ability, room transfer and votes; one reader,
// OnTransDataMsg, unpacks every received 6700.
//
// Every sub-message is what another participant asked for: a camera move (6702), new
// video or audio parameters (6705, 6735), a room transfer (6758). These readers act on
// nothing. The outer message carries the sender, and the meeting room must check that
// sender's rights before it acts on any of them.
//
// Stateless; writers on the caller's thread, the reader on the meeting session's pump.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <memory>

#include "base/wtypes.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/SessionMsg.h"

namespace meetingcore {

// Every received 6700: sub-message id, sender, receiver (all bits set when the command
// named none) and the sub-message's own message, empty for ids without a reader.
using UserMsg = SessionMsgMultiData<uint32_t, uint32_t, uint32_t, std::shared_ptr<SessionMsg>>;

using VNCControlStateMsg = SessionMsgSingleData<uint8_t>;                     // 6701
using ControlCameraMsg = SessionMsgMultiData<uint32_t, uint8_t>;              // 6702 command, camera id
using SetVideoParamMsg = SessionMsgSingleData<RemoteConfigVideoParam>;        // 6705
using RecvFileStateMsg = SessionMsgMultiData<GUID, uint8_t>;                  // 6706
using SetVVDevMsg = SessionMsgSingleData<int32_t>;                            // 6707
using CameraParamRepMsg = SessionMsgSingleData<std::list<RemotePTZCameraParam>>;  // 6709
using SetCameraParamMsg = SessionMsgSingleData<RemotePTZCameraParam>;         // 6710
using AudioParamRepMsg = SessionMsgSingleData<RemoteAudioParam>;              // 6719
using VideoParamRepMsg = SessionMsgSingleData<RemoteVideoParam>;              // 6720
using StartQuickRollCallMsg = SessionMsgMultiData<GUID, uint32_t>;            // 6721 GUID, duration
using RollCallGuidMsg = SessionMsgSingleData<GUID>;                           // 6722, 6723
using StartManualRollCallMsg = SessionMsgMultiData<GUID, ManualRollCallType>;  // 6724
using SetAudioParamMsg = SessionMsgSingleData<AudioParam>;                    // 6735
using VideoParamReqMsg = SessionMsgSingleData<bool>;                          // 6737 SVC supported
using TransferUserMsg = SessionMsgSingleData<TransferUserParam>;              // 6758
using TransferUserResultMsg = SessionMsgMultiData<uint32_t, uint32_t>;        // 6759 user, result code
using VoteMsg = SessionMsgSingleData<VoteInfo>;                               // 6739, 6742
using VoteIdMsg = SessionMsgSingleData<uint32_t>;                             // 6740, 6741
using VoteResultMsg = SessionMsgMultiData<uint32_t, int32_t, std::list<VoteItemResult>>;  // 6743 id, give-up

namespace MeetingServerProtocol {

// The envelope: id 6700, the sender and the receiver (or the receiver list), and the
// "msg" group with its id, which the caller fills. Answers the "msg" element.
TiXmlElement* BeginUserMsg(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t msgId);
TiXmlElement* BeginUserMsgList(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, uint32_t msgId);

bool WriteVNCControlState(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint8_t state);
bool WriteControlCamera(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint8_t command, uint8_t cameraId);
bool WriteSetVideoParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const VideoParam& param, bool enableQos);
bool WriteRecvFileState(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& file, uint8_t state);
bool WriteSetVVDev(TiXmlElement* cmd, uint32_t src, uint32_t dst, int32_t device);
bool WriteCameraParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst);
bool WriteCameraParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst, const std::list<RemotePTZCameraParam>& cameras);
bool WriteSetCameraParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemotePTZCameraParam& camera);
bool WriteAudioParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst);
bool WriteAudioParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemoteAudioParam& param);
bool WriteVideoParamRep(TiXmlElement* cmd, uint32_t src, uint32_t dst, const RemoteVideoParam& param);
// False, nothing written, for an empty receiver list.
bool WriteStartQuickRollCall(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const GUID& guid,
                             uint32_t duration);
bool WriteStopQuickRollCall(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const GUID& guid);
bool WriteAckQuickRollCall(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& guid);
bool WriteStartManualRollCall(TiXmlElement* cmd, uint32_t src, uint32_t dst, const GUID& guid,
                              ManualRollCallType type);
bool WriteSetAudioParam(TiXmlElement* cmd, uint32_t src, uint32_t dst, const AudioParam& param);
bool WriteVideoParamReq(TiXmlElement* cmd, uint32_t src, uint32_t dst);
bool WriteUserCmd6748(TiXmlElement* cmd, uint32_t src);
bool WriteUserCmd6749(TiXmlElement* cmd, uint32_t src, uint32_t dst);
// The envelope's sender and receiver are the record's source user and moved user.
bool WriteTransferUser(TiXmlElement* cmd, const TransferUserParam& param);
bool WriteTransferUserResult(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t retCode);

bool WriteStartVote(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const VoteInfo& vote);
bool WriteStopVote(TiXmlElement* cmd, uint32_t src, uint32_t voteId);
bool WriteCloseVote(TiXmlElement* cmd, uint32_t src, uint32_t voteId);
bool WriteBrdVoteResult(TiXmlElement* cmd, uint32_t src, const std::list<uint32_t>& dsts, const VoteInfo& vote);
// Item results are written only when giveUp is 0.
bool WriteVoteResult(TiXmlElement* cmd, uint32_t src, uint32_t dst, uint32_t voteId, uint8_t giveUp,
                     const std::list<VoteItemResult>& results);

// A UserMsg, or empty (nothing posted) without SrcUserID, without a "msg" with an id,
// for 6738, and when the sub-message's reader finds a required field missing.
std::shared_ptr<SessionMsg> OnTransDataMsg(TiXmlElement* cmd);

// The sub-message readers, each on the "msg" element; empty when a required field is
// missing.
std::shared_ptr<SessionMsg> ParseVNCControlState(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseControlCamera(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseSetVideoParam(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseRecvFileState(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseSetVVDev(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseCameraParamRep(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseSetCameraParam(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseAudioParamRep(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseVideoParamRep(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseStartQuickRollCall(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseRollCallGuid(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseStartManualRollCall(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseSetAudioParam(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseVideoParamReq(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseTransferUser(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseTransferUserResult(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseStartVote(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseVoteId(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseBrdVoteResult(TiXmlElement* msg);
std::shared_ptr<SessionMsg> ParseVoteResult(TiXmlElement* msg);

}  // namespace MeetingServerProtocol
}  // namespace meetingcore
