/*
 * Obtains the configuration centre's address from an entrance server. A request prepares the
 * login, opens a session and sends its message once that session is created; the reply or a
 * failure code then goes to the notify. The session id is held here and copied to the session
 * handler and the event processor, so creating and ending a session must keep these in step. Done
 * ends a request, and Detach also forgets the processor and any pending lookup.
 */
#include "clientcommon/meetingcore/EntranceConfig.h"

#include <cctype>

#include "base/LogSafeText.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "clientcommon/meetingcore/SessionEventProcessorMap.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using meetingcore::CoreLog;

namespace {

ISessionManager2* SessionManager() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  return container ? container->GetSessionManager() : nullptr;
}

// The user interface takes an address without a scheme as https; a plain-http centre
// stays reachable only when its entrance writes "http://" out, so that prefix is kept.
bool NamesPlainHttp(const char* address) {
  for (const char* prefix = "http://"; *prefix; ++prefix, ++address)
    if (std::tolower(static_cast<unsigned char>(*address)) != *prefix) return false;
  return true;
}

}  // namespace

EntranceConfig::~EntranceConfig() {
  // The processor keeps a raw pointer to its callback and outlives this object's use of it, so the
  // pointer is withdrawn here, but only if no other callback has replaced it.
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
}

bool EntranceConfig::StartRequestEntranceConfig(IEntranceConfigNotify* notify) {
  // Stored before Excute, so a callback made while it runs already finds the new notify.
  m_notify = notify;
  return Excute();
}

void EntranceConfig::ClearHandlerSession() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (SessionMsgHandler* handler = container ? container->GetSessionMsgHandler() : nullptr)
    handler->SetEntranceSessionID(0);
}

bool EntranceConfig::DoRequestEntranceConfig() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  ISessionManager2* manager = container ? container->GetSessionManager() : nullptr;
  if (!manager) {
    CoreLog("EntranceConfig::DoRequestEntranceConfig: no session manager.\n");
    return false;
  }
  if (!m_processor)
    m_processor =
        container->GetSessionEventProcessorMap()->GetSessionEventProcessor(SessionEventProcessorMap::kEntranceConfigType);
  // Set on every request, not just when the processor is first fetched, because Done takes the
  // callback away but keeps the processor.
  m_processor->SetCallback(this);
  SessionMsgHandler* handler = container->GetSessionMsgHandler();
  WBASE_NOTIFY notify;
  handler->GetSessionNotify(&notify);
  if (m_sessionId != 0) manager->CloseSession(m_sessionId);

  // A fresh token replaces the previous one, whose weak pointers then expire. A lookup begun by an
  // earlier request, or one outliving this object, thus finds nothing to lock.
  m_lookup = std::make_shared<int>(0);
  std::weak_ptr<int> pending = m_lookup;
  return PrepareCachedLogin(container, [this, pending, container, manager, handler, notify](LoginParam& login) {
    // Must come before any use of a member, since with an expired token the object itself may be
    // gone.
    if (!pending.lock()) return false;
    ClientConfig config;
    container->GetClientConfig(&config);
    // The captured copy is const inside this lambda, so a local one supplies the writable pointer.
    WBASE_NOTIFY sessionNotify = notify;
    m_sessionId = manager->CreateSession(login.strLoginAddrLink.c_str(), SESSION_TYPE_RELIABLE,
                                         config.wEntranceSrvAppID, &sessionNotify);
    CoreLog("EntranceConfig::DoRequestEntranceConfig session:%d.\n", int(m_sessionId));
    handler->SetEntranceSessionID(m_sessionId);
    m_processor->SetSessionID(m_sessionId);
    // Id 0 means no session was made. It is reported through the same path as a later creation
    // failure, so the notify gets 4098 in both cases and the handler's copy is cleared.
    if (m_sessionId == 0) {
      OnSessionCreateFailed(0);
      return false;
    }
    return true;
  });
}

void EntranceConfig::OnSessionCreated(uint16_t sessionId) {
  CoreLog("EntranceConfig::OnSessionCreated session:%d, m_SessionID:%d.\n", int(sessionId), int(m_sessionId));
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container) return;
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  // The writer is pointed at the new session before the request is written, so the request goes
  // out on it.
  writer->SetSessionID(sessionId);
  ClientConfig config;
  container->GetClientConfig(&config);
  writer->WriteEntranceConfigReq(config);
}

void EntranceConfig::OnEntranceConfigRep(const char* platformType, const char* version, const char* configCenterAddr,
                                         const EntranceConfigInfo& info) {
  if (!m_notify) return;
  // Platform type and address are required, and lacking either reports -1; a missing version is
  // passed on as empty text.
  if (!platformType || !configCenterAddr) {
    m_notify->OnEntranceConfigFailed(-1);
    return;
  }
  const char* address = NamesPlainHttp(configCenterAddr) ? configCenterAddr : info.strConfigCenterAddr.c_str();
  CoreLog("EntranceConfig::OnEntranceConfigRep,szPlatformType=%s, version:%s, szConfigCenterAddr=%s\n",
          WBASELIB::LogSafeText(platformType).c_str(), WBASELIB::LogSafeText(version ? version : "").c_str(),
          WBASELIB::LogSafeText(address).c_str());
  m_notify->OnEntranceConfigRep(platformType, version ? version : "", address, info.lsResolve);
}

// The handler's copy goes before the notify is told, so that a new request the user
// interface starts from the notify keeps its own.
void EntranceConfig::OnSessionCreateFailed(uint16_t sessionId) {
  CoreLog("EntranceConfig::OnSessionCreateFailed session:%d, m_SessionID:%d.\n", int(sessionId), int(m_sessionId));
  ClearHandlerSession();
  if (m_notify) m_notify->OnEntranceConfigFailed(4098);
}

// The id is forgotten once closed: the session manager hands freed ids out again, so a
// later Done or request closing it a second time could close another owner's session.
void EntranceConfig::OnSessionClosed(uint16_t) {
  CoreLog("EntranceConfig::OnSessionClosed.\n");
  if (ISessionManager2* manager = SessionManager(); manager && m_sessionId != 0) manager->CloseSession(m_sessionId);
  m_sessionId = 0;
  ClearHandlerSession();
  // Told last, when the id is already 0, so a request started from inside the notify is not undone
  // by the clean-up above.
  if (m_notify) m_notify->OnEntranceConfigFailed(4099);
}

bool EntranceConfig::Done() {
  ClearHandlerSession();
  if (ISessionManager2* manager = SessionManager(); manager && m_sessionId != 0) manager->CloseSession(m_sessionId);
  m_sessionId = 0;
  // With the callback and then the notify gone, late session events have no one to report to.
  // Calling Done again is harmless, as the id is 0 by then.
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
  m_notify = nullptr;
  return true;
}

void EntranceConfig::Detach() {
  Done();
  m_processor = nullptr;
  // Dropping the token makes a lookup still under way return false instead of opening a session.
  // With the processor forgotten too, a later request fetches it from the container's map again.
  m_lookup.reset();
}
