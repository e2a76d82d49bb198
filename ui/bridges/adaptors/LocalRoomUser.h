#pragma once
// The local user's id as the room names it: the id of the room's user manager, which the
// room's events and rights holders carry. It need not be the front server's login id the
// container keeps. 0 without a container or user manager. Main thread only.
#include <cstdint>

uint32_t LocalRoomUserID();
