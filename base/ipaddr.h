#pragma once
// IPv4 text, host-name resolution, the local address list and the kind of network
// behind an address. IPv4 addresses are u32 in network byte order (first octet in
// the low byte). Safe from any thread; ResolveHostToIpString blocks in the resolver.
#include <cstdint>

namespace WBASELIB {

// Room for "255.255.255.255" and its terminating zero.
constexpr int kIpTextSize = 16;

// Writes "%d.%d.%d.%d" (at most kIpTextSize bytes), first octet first.
void IPv4ToString(uint32_t address, char* buffer);
// buffer: kIpTextSize bytes. A dotted IPv4 text is copied unchanged; any other name
// is resolved and its first IPv4 address written. 1 on success; 0 (buffer emptied)
// when the name does not resolve or an argument is null.
int ResolveHostToIpString(const char* host, char* buffer);
// Reads an IPv4 address from text ending at a line feed or after 64 characters;
// 0 for null or unreadable text.
uint32_t IpTextToAddress(const char* text);
// Sets or clears the non-blocking flag; 1 when the flags were written.
int SetSocketNonBlocking(int descriptor, bool nonBlocking);
// Fills up to *count (the capacity on entry) dotted texts of the host's IPv4
// addresses, the kernel's last interface first, skipping 255.255.255.255 and, unless asked,
// loopback addresses; *count becomes the number stored. False for a null array,
// a null count or a capacity of 0.
bool GetLocalIpList(char list[][kIpTextSize], uint32_t* count, bool includeLoopback);
// 2 when the address belongs to a Wi-Fi interface, 1 to an Ethernet one, else 0.
uint32_t GetIpNetworkType(uint32_t address, void* reserved = nullptr);

}  // namespace WBASELIB
