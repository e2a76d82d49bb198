#pragma once
// The whiteboard's session to the document server and its two halves: the edit builder
// with its writer, and the handler with its reader. Session events of its own session
// go to the core; sessions that are not its own are closed.
//
// Threads: the whiteboard's dispatcher thread only (session notices are posted there).
#include <atomic>
#include <cstdint>

#include "base/WBaseNotify.h"
#include "multiwhiteboard/IWBMsgDispatcher.h"
#include "multiwhiteboard/XMLDocMsgHandler.h"
#include "multiwhiteboard/XMLDocMsgProcessor.h"
#include "multiwhiteboard/XMLDocMsgWriter.h"

class ISessionManager2;

namespace multiwhiteboard {

class IMultiWBContainer;
class ISessionEventNotify;

class MultiWBSessionProcessor final : public ISessionMsgHandler {
 public:
  MultiWBSessionProcessor() = default;
  ~MultiWBSessionProcessor();
  MultiWBSessionProcessor(const MultiWBSessionProcessor&) = delete;
  MultiWBSessionProcessor& operator=(const MultiWBSessionProcessor&) = delete;

  // All are borrowed; false unless all are given.
  bool Init(ISessionManager2* manager, IMultiWBContainer* container, ISessionEventNotify* events);
  // Creates the session to the service with the notify its events are posted through.
  bool CreateSession(const WBASE_NOTIFY& notify, uint16_t appId, const char* addrLink);
  // Closes the session, if any, and logs the writer out.
  void Close();
  // Takes and handles every pending event of the session.
  void OnSessionMsg(uint16_t sessionId) override;
  void OnIdle() override { m_handler.CheckStall(); }

  uint16_t SessionId() const { return m_sessionId; }
  XMLDocMsgWriter& Writer() { return m_writer; }
  XMLDocMsgProcessor& Processor() { return m_processor; }
  XMLDocMsgHandler& Handler() { return m_handler; }

 private:
  ISessionManager2* m_manager = nullptr;  // borrowed
  IMultiWBContainer* m_container = nullptr;  // borrowed
  ISessionEventNotify* m_events = nullptr;  // borrowed
  // Stored by the creating thread once the handler and writer are ready, read by the worker.
  std::atomic<uint16_t> m_sessionId{0};
  XMLDocMsgWriter m_writer;
  XMLDocMsgProcessor m_processor{&m_writer};
  XMLDocMsgHandler m_handler;
};

}  // namespace multiwhiteboard
