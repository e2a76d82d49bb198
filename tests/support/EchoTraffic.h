#pragma once
// Client sessions that each send a number of equal messages to an echoing server (the
// fake server with an Echo rule, or sessiontool's server) and count what comes back,
// never more than a window ahead of the echoes. Used where many sessions must open,
// exchange and close over and over (the memory test, the soak): it keeps counts only,
// nothing per message.
//
// A datagram session over UDP may lose a message or its echo on loopback: when such a
// session heard nothing for a while it counts what is on the way as lost and sends one
// message, the whole window again once an echo comes; it is done once everything was
// sent and no echo came for that long.
//
// Each session's notify record carries a tag of its own, so an event that comes late
// for a closed session is not counted for a later one with the same id.
//
// Threads: one driving thread calls Open, Step and Close; the pump's thread counts
// events. m_mutex guards the counts.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/support/SessionEventPump.h"

namespace testsupport {

class EchoTraffic {
 public:
  struct Options {
    uint32_t messageSize = 800;
    uint32_t window = 8;
    // A lossy session that heard nothing for this long sends on, or is done.
    std::chrono::milliseconds quiet{200};
    // A session that makes no progress for this long has failed.
    std::chrono::milliseconds stuck{30000};
  };
  struct Finished {
    uint16_t id;
    bool failed;         // refused, closed by the peer, or stuck
    std::string reason;  // why it failed
    uint32_t sent;
    uint32_t echoed;
  };

  EchoTraffic(ISessionManager2* manager, Options options);
  ~EchoTraffic();
  EchoTraffic(const EchoTraffic&) = delete;
  EchoTraffic& operator=(const EchoTraffic&) = delete;

  // Opens a session that will send `count` messages; 0 when it could not be created.
  uint16_t Open(const std::string& addrLink, int32_t type, uint16_t appId, uint32_t count, bool lossy);
  // Sends what the windows allow, waits up to `wait` for echoes, and hands back the
  // sessions that finished since (they stay open until Close).
  std::vector<Finished> Step(std::chrono::milliseconds wait);
  void Close(uint16_t id);
  size_t Running() const { return m_running.size(); }

 private:
  struct Heard {
    bool created = false;
    bool ended = false;  // refused or closed
    uint32_t echoed = 0;
  };
  struct Session {
    uint32_t tag;
    uint32_t count;
    bool lossy;
    uint32_t sent = 0;
    uint32_t echoed = 0;
    uint32_t lost = 0;  // counted as lost by a lossy session
    bool probing = false;  // since the last loss, until an echo comes
    bool handedBack = false;
    std::chrono::steady_clock::time_point progress;  // last echo or loss, or the open
  };

  void OnEvent(uint32_t tag, const SESSION_EVENT2* event);

  ISessionManager2* m_manager;
  const Options m_options;
  const std::vector<uint8_t> m_message;
  std::map<uint16_t, Session> m_running;  // by session id; the driving thread's
  uint32_t m_nextTag = 0;                 // the driving thread's

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint32_t, Heard> m_heard;  // by tag, of open sessions; guarded by m_mutex
  uint64_t m_changes = 0;             // guarded by m_mutex
  SessionEventPump m_pump;            // last: stopped before the members it calls into
};

}  // namespace testsupport
