/*
 * Accepts loopback connections on one thread and runs the script for each on a further thread,
 * through a Peer whose reads have bounded waits. AcceptLoop records descriptors and threads under
 * m_lock, and Join takes the threads out to wait for them. Descriptors stay open until the
 * destructor has stopped accepting, shut the connections down and joined the scripts.
 */
#include "tests/wnetwork/ScriptedProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace proxytest {
namespace {

bool WaitReadable(int fd, int waitMs) {
  pollfd entry{fd, POLLIN, 0};
  // A hang-up or error also counts as readable; the recv that follows then ends the caller's loop.
  return poll(&entry, 1, waitMs) > 0;
}

}  // namespace

std::string Peer::Read(size_t n, int waitMs) {
  std::string data;
  while (data.size() < n && WaitReadable(m_fd, waitMs)) {
    char buffer[4096];
    // Asks only for what is missing, so later bytes stay in the socket: Read(9) with 4 bytes in
    // hand requests 5.
    const ssize_t got = recv(m_fd, buffer, std::min(sizeof buffer, n - data.size()), 0);
    if (got <= 0) break;
    data.append(buffer, size_t(got));
  }
  return data;
}

std::string Peer::ReadHead(int waitMs) {
  std::string data;
  while (data.size() < 65536 && data.find("\r\n\r\n") == std::string::npos) {
    // Byte by byte, so nothing past the blank line is consumed; waitMs applies to each byte.
    const std::string one = Read(1, waitMs);
    if (one.empty()) return "";
    data += one;
  }
  return data;
}

std::string Peer::ReadToEnd(int waitMs) {
  std::string data;
  while (WaitReadable(m_fd, waitMs)) {
    char buffer[4096];
    const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    data.append(buffer, size_t(got));
  }
  return data;
}

void Peer::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, sending to a closed connection could raise SIGPIPE and end the
    // process.
    const ssize_t sent = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return;
    done += size_t(sent);
  }
}

ScriptedProxy::ScriptedProxy(Script script) : m_script(std::move(script)) {
  m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 lets the system choose, and getsockname reads the choice back; on failure port() stays
  // 0 and no thread starts.
  if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listenFd, 16) != 0 || getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  m_port = ntohs(address.sin_port);
  m_acceptThread = std::thread([this] { AcceptLoop(); });
}

ScriptedProxy::~ScriptedProxy() {
  m_stop = true;
  if (m_acceptThread.joinable()) m_acceptThread.join();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Wakes scripts blocked in a read, so Join need not sit out their waits.
    for (int fd : m_peers) shutdown(fd, SHUT_RDWR);
  }
  Join();
  for (int fd : m_peers) close(fd);
  if (m_listenFd >= 0) close(m_listenFd);
}

void ScriptedProxy::AcceptLoop() {
  int count = 0;
  while (!m_stop) {
    // The short wait lets the loop notice m_stop without a connection arriving.
    if (!WaitReadable(m_listenFd, 20)) continue;
    const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(m_lock);
    m_peers.push_back(fd);
    const int index = count++;
    m_threads.emplace_back([this, fd, index] {
      Peer peer(fd);
      m_script(peer, index);
      shutdown(fd, SHUT_RDWR);
    });
  }
}

int ScriptedProxy::Join() {
  // Connections still in the accept queue are picked up first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Swapped out so the joins run without the lock, which AcceptLoop needs.
    threads.swap(m_threads);
  }
  for (auto& thread : threads) thread.join();
  std::lock_guard<std::mutex> guard(m_lock);
  // Counts connections from before earlier Joins too, since m_peers never shrinks.
  return int(m_peers.size());
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  // Appending single chars keeps zero bytes: {0, 0x5A} gives size 2.
  for (int b : bytes) text += char(b);
  return text;
}

}  // namespace proxytest
