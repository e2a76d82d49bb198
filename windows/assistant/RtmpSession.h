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
};

// Makes a new session, or null when none can be made.
using RtmpSessionFactory = std::function<std::unique_ptr<IRtmpSession>()>;

// librtmp's session. A server that stops answering or reading fails a connect or a send
// after timeoutSeconds instead of holding the pusher's thread (and its stop) for long.
std::unique_ptr<IRtmpSession> MakeLibRtmpSession(uint32_t timeoutSeconds = 5);

}  // namespace streammanager
