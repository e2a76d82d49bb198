#pragma once
// The few socket calls rfbtool snapshot needs, kept out of the codec code.
#include <cstddef>

int ConnectLoopback(const char* host, int port);
// Bytes received, 0 at the end of the stream, -1 on time-out or error.
long ReceiveWithTimeout(int fd, void* buf, size_t size, int timeoutMs);
void CloseFd(int fd);
