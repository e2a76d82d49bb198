#pragma once
// Shared-memory channel names for tests: a port per channel that no other test process
// uses, made from this process's id, so that names a killed or crashed test process left
// in /dev/shm can be told from those of a running one. Every program that links this
// removes, when it starts, the channel names of test processes that are gone, and when it
// ends, its own: a failed, timed-out or killed test costs no memory after its next run.
#include <cstdint>

namespace testsupport {

// A port for channel names: 1,000,000 + 16 x this process's id + a running number.
uint32_t TestChannelPort();

// Removes this user's channel names (both kinds of channel, with their semaphores and
// mutexes, with or without a link's token) of test ports whose process is gone; with own,
// this process's too. How many.
int RemoveTestChannelNames(bool own);

}  // namespace testsupport
