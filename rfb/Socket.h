#pragma once
// What the server core needs of a connected socket: its two streams, a shutdown, and
// the peer's address. The socket's owner (the driver) keeps it alive until the server's
// removeSocket has run for it.
#include <string>

#include "rdr/InStream.h"
#include "rdr/OutStream.h"

namespace network {

class Socket {
 public:
  Socket() = default;
  virtual ~Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  virtual void shutdown() = 0;
  virtual std::string peerAddress() = 0;
  // "address::port"
  virtual std::string peerAddressAndPort() = 0;
  // Read and write time-outs in ms; -1 waits for ever. Streams that cannot wait ignore it.
  virtual void setTimeouts(int /*ms*/) {}

  rdr::InStream* inStream = nullptr;
  rdr::OutStream* outStream = nullptr;
  bool needsQuery = false;
};

// Receives a driver's socket events; all calls come from one thread.
class SocketServer {
 public:
  virtual ~SocketServer() = default;
  virtual void addSocket(Socket* sock, bool reverse) = 0;
  virtual void removeSocket(Socket* sock) = 0;
  virtual void onSocketData(Socket* sock) = 0;
  // Ms until the server wants to be asked again (for its time-outs), 0 for never.
  virtual int nextTimeoutMs() = 0;
};

}  // namespace network
