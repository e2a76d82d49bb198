#pragma once
// The room's rights, control, lock, chat, caption, roll-call, watermark and call actions,
// for the room that makes them and hands them messages.
#include "windows/client/meetingcore/LockMeetingRoom.h"
#include "windows/client/meetingcore/MeetingControl.h"
#include "windows/client/meetingcore/MeetingManualRollCall.h"
#include "windows/client/meetingcore/MeetingMessage.h"
#include "windows/client/meetingcore/MeetingRolePermission.h"
#include "windows/client/meetingcore/MeetingRollCall.h"
#include "windows/client/meetingcore/MeetingSubtitleControl.h"
#include "windows/client/meetingcore/MeetingUserControl.h"
#include "windows/client/meetingcore/MeetingWaterMark.h"
#include "windows/client/meetingcore/TerminalInvite.h"
