#pragma once
// A loopback server for handshake tests: every accepted connection runs the test's
// script on a thread of its own. All waits are bounded; the destructor unblocks and
// joins every script.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace proxytest {

// One accepted connection, as a script sees it.
class Peer {
 public:
  explicit Peer(int fd) : m_fd(fd) {}
  int fd() const { return m_fd; }
  // Exactly n bytes, or fewer when the client closed or nothing came within the wait.
  std::string Read(size_t n, int waitMs = 3000);
  // Up to and including the blank line that ends an HTTP head ("" on failure).
  std::string ReadHead(int waitMs = 3000);
  // Everything until the client closes (or the wait ends).
  std::string ReadToEnd(int waitMs = 3000);
  void Write(const std::string& bytes);

 private:
  int m_fd;
};

class ScriptedProxy {
 public:
  // The script gets the connection and its number (0 for the first).
  using Script = std::function<void(Peer&, int)>;
  explicit ScriptedProxy(Script script);
  ~ScriptedProxy();
  ScriptedProxy(const ScriptedProxy&) = delete;
  ScriptedProxy& operator=(const ScriptedProxy&) = delete;

  uint16_t port() const { return m_port; }
  // Waits until every script so far has returned; answers the number of connections.
  int Join();

 private:
  void AcceptLoop();

  Script m_script;
  int m_listenFd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptThread;
  std::mutex m_lock;  // guards m_peers, m_threads
  std::vector<int> m_peers;
  std::vector<std::thread> m_threads;
};

// Bytes as text for comparisons.
std::string Bytes(std::initializer_list<int> bytes);

}  // namespace proxytest
