#pragma once
// One RTMP publishing session as the pusher uses it: the URL set up, the connection and
// its stream, packets with a full chunk header, the close. LibRtmpSession is the real
// one; tests give the pusher sessions of their own to see every message it sends.
// A session is used by one thread at a time (the pusher's, under its session lock).
#include <cstdint>
#include <functional>
#include <memory>

namespace streammanager {

class IRtmpSession {
 public:
  virtual ~IRtmpSession() = default;
  virtual bool SetupURL(const char* url) = 0;
  // Connects in write (publish) mode.
  virtual bool Connect() = 0;
  virtual bool ConnectStream() = 0;
  // One message: a type 0 chunk header with the type, chunk stream and time stamp,
  // the session's stream id, then the body.
  virtual bool SendPacket(uint8_t messageType, uint32_t chunkStream, uint32_t timestamp, const uint8_t* body,
                          uint32_t size) = 0;
  virtual void Close() = 0;
  // From any thread: the connect or send in progress, and every later one, fails at
  // once. The session stays usable for Close.
  virtual void Abort() {}
};

// How long a connect (name look-up included) and a blocked write may take.
struct RtmpTimeouts {
  uint32_t connectMs = 5000;
  uint32_t writeMs = 10000;
};

// Makes a new session, or null when none can be made.
using RtmpSessionFactory = std::function<std::unique_ptr<IRtmpSession>()>;

// librtmp's session over a TCP connection of its own: a server that drops the SYN fails
// the connect after connectMs, one that stops reading fails a send after writeMs (and a
// read after as long), and Abort ends either at once.
std::unique_ptr<IRtmpSession> MakeLibRtmpSession(RtmpTimeouts timeouts = {});

}  // namespace streammanager
