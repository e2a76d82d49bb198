#pragma once
// The network of the V0 loop: a client-mode and a server-mode session manager of the
// project on one framework, and per stream a UDP session from the client side to the
// server side through an impairment relay of its own (so each stream's losses are
// counted apart). Data a session receives goes to the handler of its side, on that
// side's event thread.
//
// Threads: each manager's events are drained by a pump thread of its own; Send may be
// called from any thread. Session ids are atomics set once a session is up.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "tests/support/ImpairmentRelay.h"

class CWSessionManager;
namespace testsupport {
class SessionEventPump;
}
struct SESSION_EVENT2;

namespace qostool {

class V0LoopLink {
 public:
  // (stream, bytes, length) of a message that arrived.
  using Handler = std::function<void(int, const uint8_t*, uint32_t)>;
  enum Side { kClient = 0, kServer = 1 };

  V0LoopLink(int streams, Handler atClient, Handler atServer);
  ~V0LoopLink();
  V0LoopLink(const V0LoopLink&) = delete;
  V0LoopLink& operator=(const V0LoopLink&) = delete;

  // Starts both managers and the relays and opens every stream's session, waiting at
  // most timeoutMs for the client side; false with the reason otherwise.
  bool Open(IUnknown* framework, const testsupport::ImpairmentConfig& impairment, uint32_t timeoutMs,
            std::string* error);
  // Sends from one side of a stream to the other; false when the session refused it or
  // its queue stayed full.
  bool Send(Side from, int stream, const uint8_t* data, uint32_t length);
  // The relay's counts toward the server side (what the receive clients get).
  testsupport::ImpairmentStats Forward(int stream) const;
  // Stops the events, closes the sessions, stops the managers and the relays.
  void Close();

 private:
  void OnEvent(Side side, uint32_t tag, SESSION_EVENT2* event);

  int m_streams;
  Handler m_handlers[2];
  CWSessionManager* m_managers[2] = {nullptr, nullptr};
  std::unique_ptr<testsupport::SessionEventPump> m_pumps[2];
  std::vector<std::unique_ptr<testsupport::ImpairmentRelay>> m_relays;
  std::unique_ptr<std::atomic<uint16_t>[]> m_ids[2];  // per stream, 0 until up
};

}  // namespace qostool
