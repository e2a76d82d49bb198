#pragma once
// The link requests' dispatcher of the assistant. For now it answers the client's
// heartbeat (4105) with a bare 4361; every other request is left unanswered. Used on the
// stream manager's worker thread only.
#include <tinyxml.h>

#include <cstdint>

class IComponentFactory;
class ISessionManager2;
class IMemoryAllocator;

namespace streammanager {

class StreamManager;

class ContextManager {
 public:
  ContextManager(IComponentFactory* factory, ISessionManager2* sessions, StreamManager* owner,
                 IMemoryAllocator* allocator, uint32_t port);

  void HandleRequest(uint16_t commandId, TiXmlElement* request, uint16_t sessionId);

 private:
  // Sends a reply on the session the request came on.
  void SendReply(TiXmlElement* reply, uint16_t sessionId);

  IComponentFactory* m_factory;
  ISessionManager2* m_sessions;
  StreamManager* m_owner;
  IMemoryAllocator* m_allocator;
  uint32_t m_port;
};

}  // namespace streammanager
