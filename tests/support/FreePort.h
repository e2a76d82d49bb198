#pragma once
// A loopback port that nothing uses right now, for peers that must be told their port
// before they start.
#include <cstdint>

namespace testsupport {

// Drawn at random below the system's ephemeral range, so that test programs running
// side by side neither get the same port nor one the kernel is about to hand out for
// an outgoing connection; free for both TCP and UDP when it is returned.
uint16_t FreePort();

// Waits up to timeoutMs until something holds the loopback TCP port (a peer the test
// started is listening), without connecting to it; false when nothing came.
bool WaitForTcpListener(uint16_t port, int timeoutMs);

}  // namespace testsupport
