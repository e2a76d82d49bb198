#pragma once
// The room's whiteboard-document server for tests, on the fake server's sessions: it
// answers the log-in (5376 -> 5392 with a scripted result), keeps the document
// (FakeWBDocKeeper), applies the inserts, modifies and deletes of logged-in sessions and
// forwards each applied edit to the other logged-in sessions, serves the document in
// 5395 chunks of a chosen size on a request (5379), and sends clear (5380) and bye (5377)
// when told; it counts the byes it receives. Packing and frames are its own code.
//
// Threads: messages are handled on the fake server's event thread; m_mutex guards the
// document and the session set, which tests use from any thread.
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FakeServer.h"
#include "tests/support/FakeWBDocKeeper.h"

namespace testsupport {

class FakeWBDocServer {
 public:
  FakeWBDocServer(IUnknown* framework, uint16_t appId);
  ~FakeWBDocServer();
  FakeWBDocServer(const FakeWBDocServer&) = delete;
  FakeWBDocServer& operator=(const FakeWBDocServer&) = delete;

  // Port 0 picks a free one; answers the port, 0 on failure.
  uint16_t Listen(uint16_t port = 0);
  std::string AddrLink() const { return m_server.AddrLink(); }
  void SetLoginResult(uint16_t result);
  void SetChunkSize(size_t bytes);
  // Off: the messages received are not recorded (a server run for long keeps only the
  // document).
  void KeepRecords(bool keep) { m_server.KeepRecords(keep); }
  // To every logged-in session.
  void SendClear();
  void SendBye();
  // The document, printed compactly.
  std::string Dump();
  // Edits refused so far (paths that name nothing, malformed frames).
  size_t Refused();
  // Byes (5377) received from logged-in sessions so far.
  size_t Byes();

 private:
  std::vector<FakeServerAction> OnMessage(const FakeServerReceived& message);
  static std::vector<uint8_t> Pack(const std::vector<uint8_t>& frame);
  static bool Unpack(const std::vector<uint8_t>& body, std::vector<uint8_t>* frame);
  void SendToAll(const std::vector<uint8_t>& frame, uint16_t except);

  FakeServer m_server;
  std::mutex m_mutex;
  FakeWBDocKeeper m_keeper;       // guarded by m_mutex
  std::set<uint16_t> m_loggedIn;  // guarded by m_mutex
  uint16_t m_loginResult = 0;     // guarded by m_mutex
  size_t m_chunkSize = 16384;     // guarded by m_mutex
  size_t m_refused = 0;           // guarded by m_mutex
  size_t m_byes = 0;              // guarded by m_mutex
};

}  // namespace testsupport
