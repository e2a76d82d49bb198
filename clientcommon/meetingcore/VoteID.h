#pragma once
// Vote ids: the id of every new vote record and of the meeting window's own votes. The
// other clients of a room make theirs the same way, so an id must not be predictable
// from the time: the high 16 bits are drawn from the kernel's random source per call,
// the low 16 bits are a process-wide counter, so two ids of one process differ even
// when the draws meet. Any thread.
#include <cstdint>

uint32_t NewVoteID();
