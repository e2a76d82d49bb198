#pragma once
// The sessions of qostool send and recv: one session of the project's session manager
// per stream (0 video, 1 audio), each on an application of its own, over UDP, TCP or
// KCP. Every payload starts with a one-byte marker, media (a data unit) or QoS, so the
// far end knows which of its client's entry points takes it. The sending side is a
// client-mode manager that opens the sessions; the receiving side a server-mode manager
// that listens on one port for UDP (and KCP) and TCP and takes what comes.
//
// Threads: the manager's events are drained by a pump thread, which calls the handlers;
// Send may be called from any thread. Session ids are atomics.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gantrel/framework/componentfactory.h"

class CWSessionManager;
struct SESSION_EVENT2;
namespace testsupport {
class SessionEventPump;
}

namespace qostool {

enum class QosTransport { Udp, Tcp, Kcp };
// "udp", "tcp" or "kcp".
bool ParseQosTransport(const std::string& text, QosTransport* out);
// The channel (and session) id both ends give a stream's clients.
constexpr uint32_t kQosChannel[2] = {21, 22};

class QosSessionLink {
 public:
  static constexpr int kStreams = 2;
  static constexpr int kVideo = 0;
  static constexpr int kAudio = 1;
  // A receiver of qostool relay says hello ('R') until data comes.
  enum Marker : uint8_t { kMedia = 0x4d, kQos = 0x51, kHello = 0x52 };  // 'M', 'Q', 'R'
  // (stream, marker, payload after the marker, its length).
  using Handler = std::function<void(int, uint8_t, const uint8_t*, uint32_t)>;
  // (stream, up): a session came up or closed.
  using StateHandler = std::function<void(int, bool)>;

  QosSessionLink(Handler onData, StateHandler onState);
  ~QosSessionLink();
  QosSessionLink(const QosSessionLink&) = delete;
  QosSessionLink& operator=(const QosSessionLink&) = delete;

  // Sending side: opens the session of every stream to host:port and waits at most
  // timeoutMs for them; false with the reason otherwise.
  bool Connect(IUnknown* framework, const std::string& host, uint16_t port, QosTransport transport,
               uint32_t timeoutMs, std::string* error);
  // Receiving side: listens on ip:port (network order ip) for UDP, KCP and TCP.
  bool Listen(IUnknown* framework, uint32_t ip, uint16_t port, std::string* error);
  // Sends marker + payload on a stream's session; false when it is not up or the session
  // refused it (a full queue that stays full for a moment counts as a loss).
  bool Send(int stream, uint8_t marker, const uint8_t* data, uint32_t length);
  bool Up(int stream) const;
  // Stops the events: no handler runs after it returns.
  void StopEvents();
  // Stops the events and closes the sessions and the manager; no handler runs after.
  void Close();

 private:
  bool StartManager(IUnknown* framework, uint8_t mode, std::string* error);
  void OnEvent(uint32_t tag, SESSION_EVENT2* event);

  Handler m_onData;
  StateHandler m_onState;
  CWSessionManager* m_manager = nullptr;
  // m_manager once started, for Send: clients may send (their tick runs) before the
  // sessions are opened.
  std::atomic<CWSessionManager*> m_started{nullptr};
  std::unique_ptr<testsupport::SessionEventPump> m_pump;
  std::atomic<uint16_t> m_ids[kStreams] = {0, 0};
};

}  // namespace qostool
