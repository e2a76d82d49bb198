#pragma once
// kqcore decode's lines for the layout, video polling and received-video messages.
#include "windows/client/meetingcore/SessionMsg.h"

// False when the message is none of these.
bool PrintLayoutMessage(const meetingcore::SessionMsg& message);
