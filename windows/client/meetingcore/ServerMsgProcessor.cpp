/*
 * Carries a session from opening to its last record. Open gives the session manager a notify that
 * points at the own pump, and the waiting events come back to HandleMsg there. PullEvents parses
 * them, lists the records in m_records and posts them to the application pump, where HandleMsg
 * runs again and calls the owner. Being in m_records is what gives the right to free a posted
 * record, so the code path that erases it there deletes it.
 */
#include "windows/client/meetingcore/ServerMsgProcessor.h"

#include <tinyxml.h>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/KQApplication.h"

namespace meetingcore {

ServerMsgProcessor::ServerMsgProcessor(ISessionEventProcess* process) : m_process(process) {}

// Both pumps are let go before the leftover records are swept and the event processor and packer
// go, since PullEvents uses all of these.
ServerMsgProcessor::~ServerMsgProcessor() {
  if (m_appPump) m_appPump->RemoveHandler(this);
  m_ownPump.Detach();
  if (m_pumpFactory && m_ownPumpObject) m_pumpFactory->Destroy(&m_ownPumpObject);
  m_ownPumpObject = nullptr;
  // Records still queued on the application pump now reach nobody: free them here.
  std::unordered_set<SessionData*> left;
  {
    std::lock_guard<std::mutex> hold(m_recordsLock);
    left.swap(m_records);
  }
  for (SessionData* record : left) delete record;
  m_process.reset();
  m_callback = nullptr;
  m_packer.Uninit();
}

bool ServerMsgProcessor::Init(commonutil::AppMsgPump* appPump, ISessionManager2* given,
                              IMsgPumpFactory* givenFactory) {
  IAppComponent* components = KQApplication::GetInstance()->GetAppComponent();
  // A given manager or factory wins; the application components, which may be null, are asked only
  // for what was not given.
  ISessionManager2* manager = given ? given : components ? components->GetSessionManager() : nullptr;
  IMsgPumpFactory* factory = givenFactory ? givenFactory : components ? components->GetMsgPumpFactory() : nullptr;
  if (!manager || !factory || !appPump) return false;
  m_manager = manager;
  m_pumpFactory = factory;
  m_packer.Init(manager, 1);
  void* pump = nullptr;
  if (factory->Create(kMsgPumpThread, &pump) && pump) {
    // m_ownPumpObject is set only for an attached pump, so the destructor destroys just that one;
    // a pump that fails to attach is destroyed here.
    if (m_ownPump.Attach(static_cast<commonutil::IMsgPump*>(pump), nullptr))
      m_ownPumpObject = pump;
    else
      factory->Destroy(&pump);
  }
  m_appPump = appPump;
  appPump->AddHandler(this);
  // Records are posted under the handler id: several processors share one application
  // pump, and a record must reach the processor that made it.
  appPump->MapHandler(m_handlerId, this);
  return true;
}

uint16_t ServerMsgProcessor::Create1(const std::wstring& link, uint16_t appId, SessionCallback callback) {
  char utf8[1024] = {};
  WBASELIB::win::WideToUtf8(link.c_str(), utf8, sizeof(utf8));
  return Open(utf8, appId, std::move(callback), "Create1");
}

uint16_t ServerMsgProcessor::Create2(const std::string& link, uint16_t appId, SessionCallback callback) {
  return Open(link.c_str(), appId, std::move(callback), "Create2");
}

uint16_t ServerMsgProcessor::Open(const char* link, uint16_t appId, SessionCallback callback, const char* logName) {
  // Closed clears m_callback, so it has to run before the new callback is stored.
  Closed();
  m_callback = std::move(callback);
  WBASE_NOTIFY notify{};
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &commonutil::AppMsgPump::OnCallback;
  notify.nMessage = kMsgSessionEvents;
  notify.nUserData = reinterpret_cast<uintptr_t>(m_ownPump.RegisterHandler(m_handlerId ? m_handlerId : 1));
  // The mapping outlives a session: a reopen skips it, while a mapping that failed is tried again
  // at the next open.
  if (!m_ownMapped) m_ownMapped = m_ownPump.MapHandler(kMsgSessionEvents, this);
  uint16_t id = 0;
  if (m_manager) id = m_manager->CreateSession(link, 0, appId, &notify);
  // Events are pulled by the session id in their message, not by this member, so one that arrives
  // before this store is still handled.
  m_sessionId.store(id);
  KQ_LOG("ServerMsgProcessor::%s link:%s, type:%d ,appid:%d, session:%d.\n", logName, link, 0, int(appId), int(id));
  return id;
}

// Id 0 means no session, so a second call only clears the callback. Records still queued are then
// freed in HandleMsg without being delivered.
void ServerMsgProcessor::Closed() {
  KQ_LOG("%s()\n", "meetingcore::ServerMsgProcessor::Closed");
  m_callback = nullptr;
  const uint16_t id = m_sessionId.load();
  if (id != 0 && m_manager) {
    m_manager->CloseSession(id);
    m_sessionId.store(0);
  }
}

void ServerMsgProcessor::SetCallback(SessionCallback callback) { m_callback = std::move(callback); }

bool ServerMsgProcessor::SendData(TiXmlElement* cmd) {
  uint16_t command = 0;
  if (!cmd || !WXmlParser_GetCommand(cmd, &command)) return false;
  const uint16_t id = m_sessionId.load();
  KQ_LOG("ServerMsgProcessor::SendData session:%u, Command:%u.\n", unsigned(id), unsigned(command));
  return m_packer.SendXml(cmd, id) == S_OK;
}

bool ServerMsgProcessor::ProcessSessionData(const uint8_t* data, uint32_t length, TiXmlElement* cmd) {
  // RecvXml holds the packer's lock for the whole step.
  if (data && cmd && m_packer.RecvXml(data, length, cmd)) return true;
  KQ_LOG("FrontServerProtocol::ProcessSessionData: cann't En Data.\n");
  return false;
}

// Runs on both pumps, and the type tells which work is due. A message of another type just goes
// back to its pool.
bool ServerMsgProcessor::HandleMsg(commonutil::Message* message) {
  if (!message) return false;
  if (message->type == kMsgSessionEvents) {
    PullEvents(uint16_t(message->value2));
  } else if (message->type == kMsgSessionRecord) {
    auto* record = reinterpret_cast<SessionData*>(uintptr_t(message->value2));
    bool mine = false;
    {
      std::lock_guard<std::mutex> hold(m_recordsLock);
      // The pointer is not followed until the erase proves that it is still listed.
      mine = m_records.erase(record) != 0;
    }
    if (mine) {
      // A copy: the owner may close or replace the callback from inside it.
      if (SessionCallback callback = m_callback) callback(int(message->value1), record);
      delete record;
    }
  }
  // Back to the pool it came from (the own pump's or the application pump's).
  commonutil::ReleaseMessage(message);
  return true;
}

void ServerMsgProcessor::PullEvents(uint16_t sessionId) {
  if (!m_appPump || !m_process || !m_manager) return;
  // One message may stand for several events, so the queue is read until it is empty.
  while (SESSION_EVENT2* event = m_manager->GetSessionEvent(sessionId)) {
    auto record = std::make_unique<SessionData>();
    record->sessionId = event->sessionid;
    bool keep = true;
    // Events of other types skip the parser and are posted with command id 0 and no message.
    if (event->type == SESSION_EVENT_DATA) {
      TiXmlElement cmd("cmd");
      keep = ProcessSessionData(event->data, event->length, &cmd) && m_process->Process(&cmd, record.get());
    }
    const uint32_t type = event->type;
    // Freed for dropped events too. The type is copied first, and the record may not point into
    // the event's data.
    m_manager->FreeSessionEvent(sessionId, event);
    if (!keep) continue;
    SessionData* posted = record.release();
    {
      std::lock_guard<std::mutex> hold(m_recordsLock);
      // Listed before posting: the application pump may handle the record before PostMsg returns,
      // and would leave an unlisted one undeleted.
      m_records.insert(posted);
    }
    if (!m_appPump->PostMsg(m_handlerId, kMsgSessionRecord, type, reinterpret_cast<uintptr_t>(posted), nullptr)) {
      // The pool could not grow or the pump stopped: the record goes with the event.
      if (TakeRecord(posted)) delete posted;
    }
  }
}

// True hands the record to the caller, who must delete it; after false the pointer must not be
// used.
bool ServerMsgProcessor::TakeRecord(SessionData* record) {
  std::lock_guard<std::mutex> hold(m_recordsLock);
  return m_records.erase(record) != 0;
}

}  // namespace meetingcore
