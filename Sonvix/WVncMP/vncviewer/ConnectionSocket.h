#pragma once
// The connected stream socket of a viewer connection: a read thread reads one chunk at a
// time and hands it to the main run loop (an empty chunk when the peer closed or reading
// failed), and reads the next only when asked; writes go out whole from the main thread.
// Threads: made, asked and destroyed on the main thread; the read thread only reads and
// posts. Nothing posted runs once the socket is gone.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vncviewer {

class ConnectionSocket {
 public:
  using DataHandler = std::function<void(const std::vector<uint8_t>& chunk)>;
  enum class WriteResult { kDone, kClosed, kFailed };

  // How long a write waits for a server that takes nothing before it fails.
  static constexpr int kWriteWaitMs = 10000;

  // Takes the descriptor when it is a connected stream socket (and makes it non-blocking,
  // so that a server that stops reading cannot hold a write for ever); null (descriptor
  // left alone) otherwise.
  static std::unique_ptr<ConnectionSocket> Adopt(int fd, DataHandler onData, int writeWaitMs = kWriteWaitMs);
  ~ConnectionSocket();
  ConnectionSocket(const ConnectionSocket&) = delete;
  ConnectionSocket& operator=(const ConnectionSocket&) = delete;

  // Lets the read thread read the next chunk.
  void ReadNext();
  // kClosed when the peer is gone (EPIPE), kFailed with errno in *error otherwise
  // (ETIMEDOUT when the peer took nothing for the write wait).
  WriteResult Write(const uint8_t* bytes, size_t length, int* error);

 private:
  ConnectionSocket(int fd, DataHandler onData, int writeWaitMs);
  void ReadLoop();

  const int m_fd;
  const int m_writeWaitMs;
  // Held by the socket alone; posted chunks look at it through a weak reference.
  std::shared_ptr<DataHandler> m_onData;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_readWanted = true;  // guarded by m_mutex
  bool m_stopping = false;   // guarded by m_mutex
  std::thread m_reader;
};

}  // namespace vncviewer
