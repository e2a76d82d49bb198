#pragma once
// Who listens on a loopback TCP port, from the kernel's tables (/proc/net/tcp and tcp6):
// a program about to take orders from whatever answers on 127.0.0.1:<port> checks that
// it is its own user's listener. Safe from any thread.
#include <cstdint>
#include <string>

namespace winport {

// The uid of every listener that a connection to 127.0.0.1:port could reach (bound to
// 127.0.0.1 or to any address, IPv4 or IPv6); -1 when there is none, -2 when listeners
// of two users hold it. tablesRoot replaces "/proc/net" in tests.
int64_t LoopbackListenerUid(uint16_t port, const std::string& tablesRoot = "/proc/net");

// Whether the one listener of 127.0.0.1:port belongs to this process's user.
bool LoopbackListenerIsOwn(uint32_t port);

}  // namespace winport
