#pragma once
// qostool relay: listens for the sessions of qostool send and qostool recv (video and
// audio, as QosSessionLink opens them) and relays each stream through a server wrapper,
// which runs a relay of the generation the source sends and switches when it does. A session that sends a data unit is its stream's source; one that says
// hello (marker 'R', then its protocol byte) is a receiver. Each session gets its own channel id (from 1000 up)
// and keeps its session id, so the relay tells every party apart. Once a second it
// prints each receiver's r, rscale, verdict, REMB and media packets of that second (layers
// for the second generation) and the State (and window) it sent upstream.
//
// Threads: the session pump hands in packets, a 10 ms thread runs the relays' timers;
// each stream's relay is called only under its stream lock (the server wrapper's role).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "tools/qostool/QosSender.h"

class CWSessionManager;
struct SESSION_EVENT2;
namespace avqos_transfer {
class CAVQosServer;
class V1QosServer;
}  // namespace avqos_transfer
namespace testsupport {
class SessionEventPump;
}

namespace qostool {

class QosRelay {
 public:
  static constexpr uint32_t kFirstChannel = 1000;

  explicit QosRelay(LinePrinter line);
  ~QosRelay();
  QosRelay(const QosRelay&) = delete;
  QosRelay& operator=(const QosRelay&) = delete;

  // Listens on ip:port (network order ip) for UDP and TCP.
  bool Open(IUnknown* framework, uint32_t ip, uint16_t port, std::string* error);
  // Until interrupted() says so, printing once a second.
  void Run(const std::function<bool()>& interrupted);
  void Close();

 private:
  struct Stream;
  struct Peer {
    int stream = 0;
    uint32_t channelId = 0;
    bool receiver = false;
  };
  void OnEvent(uint32_t tag, SESSION_EVENT2* event);
  void Tick();
  void PrintSecond(int second);
  static void PrintV0(int second, Stream& stream, avqos_transfer::CAVQosServer& server,
                      std::vector<std::string>* lines);
  static void PrintV1(int second, Stream& stream, avqos_transfer::V1QosServer& server,
                      std::vector<std::string>* lines);

  LinePrinter m_line;
  CWSessionManager* m_manager = nullptr;
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  std::unique_ptr<Stream> m_streams[2];
  std::mutex m_peerLock;  // m_peers and m_nextChannel; never held while a stream lock is taken
  std::map<uint16_t, Peer> m_peers;  // by session id
  uint32_t m_nextChannel = kFirstChannel;
};

}  // namespace qostool
