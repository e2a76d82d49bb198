#pragma once
// kqcore decode's lines for the room-state, rights and participant messages, masks
// decoded into their field names.
#include <cstdint>

#include "windows/client/meetingcore/SessionMsg.h"

// False when the command is none of these or its message is not the expected record.
bool PrintRoomMessage(uint16_t id, const meetingcore::SessionMsg& message);
