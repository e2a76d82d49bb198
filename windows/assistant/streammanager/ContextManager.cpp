#include "windows/assistant/streammanager/ContextManager.h"

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace streammanager {

namespace {
constexpr uint16_t kHeartbeat = 4105;
constexpr uint16_t kHeartbeatReply = 4361;
}  // namespace

ContextManager::ContextManager(IComponentFactory* factory, ISessionManager2* sessions, StreamManager* owner,
                               IMemoryAllocator* allocator, uint32_t port)
    : m_factory(factory), m_sessions(sessions), m_owner(owner), m_allocator(allocator), m_port(port) {}

void ContextManager::HandleRequest(uint16_t commandId, TiXmlElement* /*request*/, uint16_t sessionId) {
  if (commandId != kHeartbeat) return;
  TiXmlElement reply("cmd");
  WXmlParser_SetCommand(&reply, kHeartbeatReply);
  SendReply(&reply, sessionId);
}

void ContextManager::SendReply(TiXmlElement* reply, uint16_t sessionId) {
  if (m_sessions == nullptr) return;
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  reply->Accept(&printer);
  m_sessions->SendData(sessionId, reinterpret_cast<const uint8_t*>(printer.CStr()),
                       static_cast<uint32_t>(printer.Size()));
}

}  // namespace streammanager
