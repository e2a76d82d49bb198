#pragma once
// A reliable TCP session on the fakes, accepted as the server side: its id 40, the
// peer's 70, socket 5. Start() says whether it took.
#include <cstdint>

#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/sessionmanager/SessionFakes.h"

struct AcceptedSession {
  static constexpr uint16_t kId = 40;
  static constexpr uint16_t kPeer = 70;
  static constexpr uint32_t kSock = 5;

  // What the owner never took goes back with its buffers.
  ~AcceptedSession() {
    while (SESSION_EVENT2* event = queue.PopMsg(0, nullptr)) config.FreeEvent(event);
  }

  bool Start() {
    config.m_pNetwork = &network;
    config.m_pMemoryAllocator = &allocator;
    config.m_msgWriter.Init(&network, &allocator);
    session.SetSessionId(kId);
    const WBASE_NOTIFY notify;
    return session.Init(&config, &queue, nullptr, nullptr, nullptr) &&
           session.Accept(kPeer, 3, SESSION_TYPE_RELIABLE, SESSION_SECURITY_NONE, &notify, true, kSock, 0, 0, 0, 0, 9);
  }

  RecordingSender network;
  CHeapAllocator allocator;
  CGlobalConfig config;
  CSessionEventQueue queue;
  CWSession session;  // last: it goes first
};
