#pragma once
// A scripted peer of the server selector: answers the session pings sent to its UDP
// address and port as a server does, after a delay of its own, or not at all; or first
// sends replies that must not count. Runs on a thread of its own until destroyed.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gantrel/sessionmanager/SessionPacket.h"
#include "tests/sessionmanager/DnsPeers.h"

namespace sessiontest {

// Answers the session pings sent to ip:port as a server does, after `delayMs`, or not
// at all. A forging responder first sends replies that must not count (from another
// address, from another port, with a tick never sent, naming another address) and
// answers truly only 100 ms later.
class PingResponder {
 public:
  enum class Mode { Answer, Silent, ForgeFirst };

  PingResponder(const char* ip, int delayMs, Mode mode = Mode::Answer, uint16_t port = 0)
      : m_peer(ip, port), m_delayMs(delayMs), m_mode(mode) {
    m_thread = std::thread([this] { Run(); });
  }
  ~PingResponder() {
    m_stop = true;
    m_thread.join();
  }
  bool ok() const { return m_peer.ok(); }
  uint32_t ip() const { return m_peer.ip(); }
  uint16_t port() const { return m_peer.port(); }
  int pings() const { return m_pings.load(); }
  int replies() const { return m_replies.load(); }
  int forged() const { return m_forged.load(); }

 private:
  // Replies wait in a schedule, so a slowed responder delays each one by the same time
  // however many pings come.
  void Run() {
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::pair<Bytes, sockaddr_in>>> due;
    while (!m_stop) {
      for (auto it = due.begin(); it != due.end();) {
        if (std::chrono::steady_clock::now() < it->first) {
          ++it;
          continue;
        }
        m_peer.SendTo(it->second.first, it->second.second);
        ++m_replies;
        it = due.erase(it);
      }
      sockaddr_in from{};
      Bytes ping = m_peer.Recv(2, &from);
      if (ping.size() != kSessionPingLen || (ping[4] >> 4) != SESSION_PACKET_PING) continue;
      ++m_pings;
      if (m_mode == Mode::Silent) continue;
      Bytes reply = ping;
      reply[4] = uint8_t((kSessionProtocolVersion) | (SESSION_PACKET_PINGREPLY << 4));
      if (m_mode == Mode::ForgeFirst && m_pings == 1) Forge(reply, from);
      due.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayMs), {reply, from}});
    }
  }
  void Forge(const Bytes& reply, const sockaddr_in& to) {
    UdpPeer otherAddress("127.0.0.5");
    otherAddress.SendTo(reply, to);
    UdpPeer otherPort(DottedIp().c_str());
    otherPort.SendTo(reply, to);
    Bytes badTick = reply;
    WriteBe32(badTick.data() + 9, ReadBe32(reply.data() + 9) - 500);
    m_peer.SendTo(badTick, to);
    Bytes otherTarget = reply;
    WriteBe32(otherTarget.data() + 5, Ip("127.0.0.6"));
    m_peer.SendTo(otherTarget, to);
    m_forged += 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string DottedIp() const {
    char text[INET_ADDRSTRLEN];
    const uint32_t ip = m_peer.ip();
    inet_ntop(AF_INET, &ip, text, sizeof text);
    return text;
  }

  UdpPeer m_peer;
  int m_delayMs;
  Mode m_mode;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_pings{0};
  std::atomic<int> m_replies{0};
  std::atomic<int> m_forged{0};
  std::thread m_thread;
};

}  // namespace sessiontest
