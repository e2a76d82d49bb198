#pragma once
// Connections through SOCKS4, SOCKS5 and HTTP proxies, and the SOCKS5 UDP association.
// Each handshake is a blocking exchange on the caller's thread over a connection of
// its own; every awaited reply (and the connect to the proxy) is bounded by the step
// time-out. The Connect functions answer a connected, blocking descriptor that now
// reaches the target, or -1 with nothing left open. Nothing is logged: the caller
// logs the failure, and credentials never reach a log. No shared state: any thread.
#include <cstdint>

#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

constexpr uint32_t kProxyStepTimeoutMs = 15000;

// Handshakes over an already connected descriptor, which stays the caller's.
bool Socks4Handshake(int descriptor, const char* targetAddr, uint16_t targetPort,
                     uint32_t timeoutMs = kProxyStepTimeoutMs);
// Offers no authentication and user name/password; null credentials count as empty.
bool Socks5Handshake(int descriptor, const char* userName, const char* password, const char* targetAddr,
                     uint16_t targetPort, uint32_t timeoutMs = kProxyStepTimeoutMs);
// relayAddr: at least 16 bytes; receives the relay's dotted IPv4 address as the proxy
// reports it (0.0.0.0 means "the proxy's own address", which the caller substitutes).
bool Socks5UdpAssociateHandshake(int descriptor, uint16_t localUdpPort, const char* userName,
                                 const char* password, char* relayAddr, uint16_t* relayPort,
                                 uint32_t timeoutMs = kProxyStepTimeoutMs);

int Socks4Connect(const char* proxyAddr, uint16_t proxyPort, const char* targetAddr, uint16_t targetPort,
                  uint32_t timeoutMs = kProxyStepTimeoutMs);
int Socks5Connect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                  const char* targetAddr, uint16_t targetPort, uint32_t timeoutMs = kProxyStepTimeoutMs);
// CONNECT, then Basic or NTLM authentication when the proxy asks for one (407).
int HttpProxyConnect(const char* proxyAddr, uint16_t proxyPort, const char* userName, const char* password,
                     const char* targetAddr, uint16_t targetPort, uint32_t timeoutMs = kProxyStepTimeoutMs);
// Answers the association's control connection, which must stay open as long as the
// relay is used; relayAddr (at least 16 bytes) and relayPort receive the relay.
int Socks5UdpAssociate(uint16_t localUdpPort, const char* proxyAddr, uint16_t proxyPort, const char* userName,
                       const char* password, char* relayAddr, uint16_t* relayPort,
                       uint32_t timeoutMs = kProxyStepTimeoutMs);

// One trial connection through the proxy the record describes, closed again: 0 when it
// worked or no proxy is set, 1 on failure or an unknown kind, 5 for a null record.
uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort);

}  // namespace WNET_NETWORK
