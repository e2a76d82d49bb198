#pragma once
// The number of processors online, as the system reports it. Any thread may call it.

namespace platform {

// 0 when the system does not answer.
int OnlineProcessorCount();

}  // namespace platform
