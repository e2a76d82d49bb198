#pragma once
// Who listens on a loopback TCP port, and who holds a loopback connection, from the
// kernel's tables (/proc/net/tcp and tcp6): a program about to take orders from whatever
// answers on 127.0.0.1:<port> checks that it is its own user's listener, and a listener
// checks that whoever connected is its own user. Safe from any thread.
#include <cstdint>
#include <string>

namespace winport {

// The uid of every listener that a connection to 127.0.0.1:port could reach (bound to
// 127.0.0.1 or to any address, IPv4 or IPv6); -1 when there is none, -2 when listeners
// of two users hold it. tablesRoot replaces "/proc/net" in tests.
int64_t LoopbackListenerUid(uint16_t port, const std::string& tablesRoot = "/proc/net");

// Whether the one listener of 127.0.0.1:port belongs to this process's user.
bool LoopbackListenerIsOwn(uint32_t port);

// Whether any socket listens on the TCP port, whatever its address; tables that cannot
// be read count as no listener.
bool IsTcpPortListening(uint16_t port, const std::string& tablesRoot = "/proc/net");

// The uid of the loopback socket on localPort connected to remotePort (the peer of a
// connection a listener on remotePort accepted); -1 when there is none.
int64_t LoopbackPeerUid(uint16_t localPort, uint16_t remotePort, const std::string& tablesRoot = "/proc/net");

// Whether the peer of a connection accepted on listenPort, from peerPort, belongs to this
// process's user.
bool LoopbackPeerIsOwn(uint16_t peerPort, uint16_t listenPort);

}  // namespace winport
