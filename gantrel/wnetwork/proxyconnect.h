#pragma once
// Connections through SOCKS4, SOCKS5 and HTTP proxies, and the SOCKS5 UDP association.
// Each handshake is a blocking exchange on the calling thread over a connection of its
// own; the limits bound every step (the connect to the proxy, each send and awaited
// reply) and, when given, the whole handshake, and their cancel descriptor calls it
// off. The Connect functions answer a connected, blocking descriptor that now reaches
// the target, or -1 with nothing left open. Nothing is logged: the caller logs the
// failure, and credentials never reach a log; every copy of a credential made here is
// wiped. No shared state: any thread.
#include <cstdint>

#include "gantrel/wnetwork/proxychannel.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

// Handshakes over an already connected descriptor, which stays the caller's.
bool Socks4Handshake(int descriptor, const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits = {});
// Offers no authentication and user name/password; null credentials count as empty.
bool Socks5Handshake(int descriptor, const char* userName, const char* password, const char* targetAddr,
                     uint16_t targetPort, const ProxyLimits& limits = {});
// relayAddr: at least 16 bytes; receives the relay's dotted IPv4 address as the proxy
// reports it (0.0.0.0 means "the proxy's own address", which the caller substitutes).
bool Socks5UdpAssociateHandshake(int descriptor, uint16_t localUdpPort, const char* userName,
                                 const char* password, char* relayAddr, uint16_t* relayPort,
                                 const ProxyLimits& limits = {});

int Socks4Connect(const char* proxyAddr, uint16_t proxyPort, const char* targetAddr, uint16_t targetPort,
                  const ProxyLimits& limits = {});
int Socks5Connect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                  const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits = {});
// CONNECT, answering a Basic or NTLM challenge (407) on a new connection. A proxy that
// refuses CONNECT without a challenge gets the GET probe for /httpproxy.ack on a new
// connection, again answering a Basic or NTLM challenge to it. A probe answered 200 is
// a connection to the proxy, not a tunnel: the probe's reply (body included) has been
// read, and what is sent next reaches the proxy as its next request.
int HttpProxyConnect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                     const char* targetAddr, uint16_t targetPort, const ProxyLimits& limits = {});
// Answers the association's control connection, which must stay open as long as the
// relay is used; relayAddr (at least 16 bytes) and relayPort receive the relay.
int Socks5UdpAssociate(uint16_t localUdpPort, const char* proxyAddr, uint16_t proxyPort, const char* userName,
                       const char* password, char* relayAddr, uint16_t* relayPort, const ProxyLimits& limits = {});

// The handshake of the record's kind (HTTP, SOCKS4, SOCKS5) to the target: a connected
// descriptor, or -1 (also for any other kind). The record's texts are read within
// their fields.
int ProxyConnect(const WNET_CONFIG& config, const char* targetAddr, uint16_t targetPort,
                 const ProxyLimits& limits = {});

// One trial connection through the proxy the record describes, closed again: 0 when it
// worked or no proxy is set, 1 on failure or an unknown kind, 5 for a null record.
uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort);

}  // namespace WNET_NETWORK
