/*
 * Turns the tunnel's join result into a bus message, so listeners handle it on the main thread.
 */
#include "clientcommon/meetingcore/MeetingTunnelNotify.h"

#include "clientcommon/meetingcore/MsgMgr.h"

namespace {
constexpr uint32_t kJoinMeetingResult = 220;
}  // namespace

void MeetingTunnelNotify::OnJoinMeetingResult(int32_t error) {
  // Widening through uint32_t avoids sign extension: -1 arrives as 0xFFFFFFFF.
  MsgMgr::GetInstance()->PostMsg(kJoinMeetingResult, uint64_t(uint32_t(error)), 0, nullptr);
}
