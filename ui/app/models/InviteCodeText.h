#pragma once
// The invitation code for display, shared by the room, instant-meeting and schedule
// models: worked out once from the code and kept; a code of exactly nine characters
// shows as "123-456-789", any other as it is.
#include <memory>

#include "platform/foundation/NSString.h"

const std::shared_ptr<NSMutableString>& KeptInviteCodeText(std::shared_ptr<NSMutableString>& kept,
                                                           const std::shared_ptr<NSMutableString>& inviteCode);
