#include "windows/assistant/streammanager/StreamManager.h"

#include <string>

#include "base/WBaseNotify.h"
#include "base/WXmlParser.h"
#include "base/charset.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/winport/KnownFolder.h"
#include "platform/winport/TcpListeners.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/client/base/FrameworkLoader.h"

namespace streammanager {

namespace {

constexpr uint16_t kLinkApplication = 1;
constexpr int kWaitMs = 100;


}  // namespace

using kelpdesk::AssistantLog;

StreamManager::StreamManager(uint32_t port, std::wstring path, std::function<void()> quit, uint32_t (*tick)())
    : m_port(port), m_path(std::move(path)), m_quit(std::move(quit)), m_tick(tick) {
  m_queue.SetAllocator(&m_pool);
}

StreamManager::~StreamManager() {
  // The session manager must not call into a manager that is going away.
  if (m_sessions != nullptr && m_session != 0) m_sessions->CloseSession(m_session);
  Stop();
  m_contexts.reset();
  if (m_sessions != nullptr) m_sessions->Release();
  if (m_allocator != nullptr) m_allocator->Release();
}

void StreamManager::Stop() {
  m_stop.store(1);
  m_queue.Stop();
  StopThread();
}

HRESULT StreamManager::Init() {
  AssistantLog("%s()\n", "streammanager::StreamManager::Init");
  if (!InitFrameWork()) return E_FAIL;
  // Another account's listener on the port could order files written with our rights.
  if (!winport::LoopbackListenerIsOwn(m_port)) {
    AssistantLog("the listener on 127.0.0.1:%u is not this user's, or there is none.\n", m_port);
    return E_FAIL;
  }
  if (!CreateSession()) return E_FAIL;
  if (!m_contexts) m_contexts = std::make_unique<ContextManager>(m_factory, m_sessions, this, m_allocator, m_port);
  if (StartThread() == 0) {
    AssistantLog("Fail to start thread\n");
    return E_FAIL;
  }
  return 0;
}

bool StreamManager::InitFrameWork() {
  if (m_factory == nullptr) {
    std::string data = WBASELIB::WideToUtf8String(m_path.c_str());
    if (data.empty()) {
      const std::string documents = winport::KnownFolderPath(winport::KnownFolder::kDocuments);
      if (documents.empty()) return false;
      data = documents + "/Qvt/KQDesktop/";
    }
    const std::wstring program = WBASELIB::GetModuleFolder();
    IComponentFactory* factory = nullptr;
    const HRESULT started = WBASELIB::InitFrameWorkFromFolder(false, program.c_str(),
                                                              WBASELIB::Utf8ToWideString(data).c_str(), &factory);
    if (FAILED(started) || factory == nullptr) return false;
    m_factory = factory;
    // The log centre writes each line with its time, thread and place.
    kelpdesk::OpenAssistantLog(m_factory);
    AssistantLog("FWInitFrameWorkFromPath %s, %s.\n", WBASELIB::WideToUtf8String(program.c_str()).c_str(), data.c_str());
  }
  if (m_sessions == nullptr &&
      FAILED(m_factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_sessions)))) {
    m_sessions = nullptr;
    AssistantLog("create IID_ISessionManager2 component failed! \n");
    return false;
  }
  if (m_allocator == nullptr &&
      FAILED(m_factory->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_allocator)))) {
    m_allocator = nullptr;
    AssistantLog("create IID_IMemoryAllocator component failed !");
    return false;
  }
  return true;
}

bool StreamManager::CreateSession() {
  const std::string address = "TCP:127.0.0.1:" + std::to_string(m_port);
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &StreamManager::OnSessionNotify;
  notify.nMessage = kNotifyMessage;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  const uint16_t session = m_sessions->CreateSession(address.c_str(), 0, kLinkApplication, &notify);
  AssistantLog("MeetingRecordHelper::CreateSession:%d .\n", session);
  m_session = session;
  if (session == 0) {
    AssistantLog("CreateSession failed! \n");
    return false;
  }
  return true;
}

void StreamManager::CloseFrameWork() {
  kelpdesk::CloseAssistantLog();
  WBASELIB::UnloadFrameWork();
}

int StreamManager::StartThread() {
  AssistantLog("%s()\n", "streammanager::StreamManager::StartThread");
  m_stop.store(0);
  return WThread::StartThread();
}

int StreamManager::OnSessionNotify(uint32_t message, uint64_t event, uint64_t sessionId, uint32_t /*reserved*/,
                                   uint64_t user, const WBASE_NOTIFY* /*notify*/) {
  auto* self = reinterpret_cast<StreamManager*>(user);
  KQMessage* record = self->m_pool.Alloc();
  if (record == nullptr) return 0;
  record->message = message;
  record->event = static_cast<uint32_t>(event);
  record->sessionId = static_cast<uint32_t>(sessionId);
  record->owner = self;
  if (!self->m_queue.PushMsg(record, nullptr)) {
    self->m_pool.Free(record);
    return 0;
  }
  return 1;
}

int StreamManager::ThreadProcEx() {
  m_lastCheck = m_tick();
  m_lastData = m_lastCheck;
  while (m_stop.load() == 0) {
    if (KQMessage* record = m_queue.PopMsg(kWaitMs, nullptr)) {
      if (record->message == kNotifyMessage) {
        const uint16_t session = static_cast<uint16_t>(record->sessionId);
        while (m_stop.load() == 0) {
          SESSION_EVENT2* event = m_sessions->GetSessionEvent(session);
          if (event == nullptr) break;
          OnSessionEvent(*event);
          m_sessions->FreeSessionEvent(session, event);
        }
      }
      m_pool.Free(record);
    }
    if (CheckSilence()) {
      OnMediaSessionClosed(0);
      break;
    }
  }
  AssistantLog("Thread Exit!!\n");
  return 0;
}

bool StreamManager::CheckSilence() {
  const uint32_t now = m_tick();
  if (now - m_lastCheck <= kCheckEveryMs) return false;
  m_lastCheck = now;
  if (now - m_lastData <= kSilenceMs) {
    m_timeoutCount.store(0);
    return false;
  }
  const uint16_t count = m_timeoutCount.load();
  AssistantLog("StreamMsgProcessor::Heart Beat Timeout Count=%d.\n", count);
  if (count >= 2) {
    m_timeoutCount.store(0);
    return true;
  }
  m_timeoutCount.store(static_cast<uint16_t>(count + 1));
  return false;
}

void StreamManager::OnSessionEvent(const SESSION_EVENT2& event) {
  const uint16_t session = event.sessionid;
  switch (event.type) {
    case SESSION_EVENT_ACCEPTED:
      AssistantLog("accept session, session: %d .\n", session);
      break;
    case SESSION_EVENT_CREATED:
      AssistantLog("created session success, session: %d.\n", session);
      break;
    case SESSION_EVENT_CREATEFAIL:
      AssistantLog("created session failed, session: %d.\n", session);
      OnMediaSessionClosed(session);
      break;
    case SESSION_EVENT_CLOSED:
      AssistantLog("session closed, session: %d.\n", session);
      OnMediaSessionClosed(session);
      break;
    case SESSION_EVENT_DATA:
      m_lastData = m_tick();
      OnSessionData(session, event.data, event.length);
      break;
    case SESSION_EVENT_RECONNECTING:
      AssistantLog("session reconnecting, session: %d.\n", session);
      break;
    case SESSION_EVENT_RECONNECTED:
      AssistantLog("session reconnected, session: %d.\n", session);
      break;
    default:
      break;
  }
}

void StreamManager::OnSessionData(uint16_t sessionId, const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return;
  // The parser reads up to a terminating zero, which the session's buffer need not have.
  const std::string text(reinterpret_cast<const char*>(data), length);
  if (WXmlParser_EndsInOpenTag(text.c_str(), length)) return;
  TiXmlElement request("");
  if (WXmlParser_LoadCommand(&request, text.c_str(), static_cast<int>(length)) == nullptr) return;
  uint16_t id = 0;
  if (WXmlParser_GetCommand(&request, &id) == nullptr || !m_contexts) return;
  m_contexts->HandleRequest(id, &request, sessionId);
}

void StreamManager::OnMediaSessionClosed(uint16_t sessionId) {
  AssistantLog("OnMediaSessionClosed session[%d]", sessionId);
  m_contexts.reset();
  if (m_quit) m_quit();
}

}  // namespace streammanager
