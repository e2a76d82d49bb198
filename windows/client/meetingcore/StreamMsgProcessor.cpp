#include "windows/client/meetingcore/StreamMsgProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "base/WBaseNotify.h"
#include "base/WXmlParser.h"
#include "base/charset.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/winport/ProgramPath.h"
#include "platform/winport/Spawn.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "platform/winport/TcpListeners.h"
#include "windows/common/pushurl/PushUrlText.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LinkReplyBody.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace meetingcore {

namespace {

using namespace streammanager::linkcmd;

constexpr int kWaitMs = 100;
constexpr uint8_t kSecurityXor = 1;
constexpr char kAssistantProgram[] = "Kelpdesk";
constexpr uint8_t kCameraType = 2;
constexpr uint8_t kAudioType = 1;
constexpr uint8_t kSharedMediaId = 0xF0;
constexpr uint32_t kMaxCameras = 2;

// 127.0.0.1 as the socket layer takes it (in network byte order).
uint32_t LoopbackAddress() {
  const uint8_t bytes[4] = {127, 0, 0, 1};
  uint32_t address = 0;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

std::string Printed(const TiXmlElement& cmd) {
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  cmd.Accept(&printer);
  return printer.CStr();
}

bool IsCamera(const LiveVideoInput& input) { return input.bMediaType == kCameraType && input.bMediaID != kSharedMediaId; }

}  // namespace

// A higher logical type first; cameras by ascending position.
static bool CompareVideoInputs(const LiveVideoInput& a, const LiveVideoInput& b) {
  const uint8_t typeA = LogicalMediaType(a.bMediaType, a.bMediaID), typeB = LogicalMediaType(b.bMediaType, b.bMediaID);
  if (typeA != typeB) return typeA > typeB;
  if (typeA == kCameraType) return a.dwSortKey < b.dwSortKey;
  return false;
}

StreamMsgProcessor::StreamMsgProcessor() : StreamMsgProcessor(Options{}) {}

StreamMsgProcessor::StreamMsgProcessor(Options options) : m_options(std::move(options)) {
  m_queue.SetAllocator(&m_pool);
}

StreamMsgProcessor::~StreamMsgProcessor() { Release(); }

bool StreamMsgProcessor::Init(IMeetingDataContainer* container, AcceptCallback accept) {
  m_sessions = m_options.sessions;
  if (!m_sessions) {
    IAppComponent* components = KQApplication::GetInstance()->GetAppComponent();
    m_sessions = components ? components->GetSessionManager() : nullptr;
  }
  if (!m_sessions) return false;
  m_container = container;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_acceptCallback = std::move(accept);
  }
  m_dataFolder = m_options.dataFolder;
  if (m_dataFolder.empty()) {
    const wchar_t* folder = KQApplication::GetInstance()->GetAppConfig()->GetDataFolder();
    m_dataFolder = folder ? folder : L"";
  }
  if (!Listen()) return true;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &StreamMsgProcessor::OnSessionNotify;
  notify.nMessage = kNotifyMessage;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  if (FAILED(m_sessions->RegisterApplication(kApplication, &notify, kSecurityXor))) {
    KQ_LOG("SessionManager::Init RegisterApplication fail !");
    return true;
  }
  m_registered = true;
  KQ_LOG("SessionManager::Init AddTcpListen2 Port:%d success !", int(m_port.load()));
  m_stop.store(0);
  if (StartThread() == 0) KQ_LOG("SessionManager::Init Start thread fail !\n");
  return true;
}

uint32_t StreamMsgProcessor::BasePort() const {
  if (m_options.basePort != 0) return m_options.basePort;
  ISettingsStore* store = m_options.settings;
  if (!store) {
    IAppComponent* components = KQApplication::GetInstance()->GetAppComponent();
    store = components ? components->GetLocalSettings() : nullptr;
  }
  int32_t port = 0;
  if (store && store->GetInt(kBasePortKey, &port) && port > 0 && port <= UINT16_MAX) return uint32_t(port);
  return kDefaultBasePort;
}

bool StreamMsgProcessor::Listen() {
  const uint32_t base = BasePort();
  // The last candidate is taken without a look at the table; one that another process
  // took between the look and the bind gives way to the next.
  for (uint32_t i = 0; i <= kPortCandidates; ++i) {
    const uint32_t port = base + i * kPortStep;
    if (port > UINT16_MAX) break;
    if (i < kPortCandidates && winport::IsTcpPortListening(static_cast<uint16_t>(port))) continue;
    const int32_t id = m_sessions->AddTcpListen2(LoopbackAddress(), static_cast<uint16_t>(port), 1);
    if (id > 0) {
      m_listenId = id;
      m_port.store(port);
      // The channel names of this link get a random part: names another account made
      // beforehand for every port we might take cannot stop the push.
      const std::string token = mediachannel::FreshChannelToken(port);
      if (token.empty()) KQ_LOG("StreamMsgProcessor: no free channel names for port %d.\n", int(port));
      mediachannel::SetChannelToken(port, token);
      return true;
    }
    KQ_LOG("SessionManager::Init AddTcpListen2 Port:%d fail !", int(port));
  }
  return false;
}

void StreamMsgProcessor::Release() {
  if (m_released.exchange(true)) return;
  KQ_LOG("%s()\n", "meetingcore::StreamMsgProcessor::Release");
  // Only here, not at a restart of a silent assistant: ending one that is still writing
  // out a recording would cut the file. One that does not answer (hung or stopped, even
  // if it was heard a moment ago) is not finishing anything and would only hold the
  // client's exit up. Asked while the link thread still runs, as that thread hears the
  // answer.
  const bool finishing = (m_recorded.load() || m_recordAsked.load()) && AnswersHeartbeat();
  // No new session may reach an endpoint that is going away.
  if (m_sessions && m_listenId > 0) m_sessions->RemoveTcpListen(m_listenId);
  if (m_sessions && m_registered) m_sessions->UnregisterApplication(kApplication);
  m_stop.store(1);
  m_queue.Stop();
  StopThread();
  // Every session this endpoint heard of is closed, so that none calls it back later.
  std::vector<uint16_t> sessions = m_openSessions;
  while (Notice* notice = m_queue.TakeMsg()) {
    sessions.push_back(static_cast<uint16_t>(notice->sessionId));
    m_pool.Free(notice);
  }
  if (const uint16_t current = m_session.exchange(0)) sessions.push_back(current);
  std::sort(sessions.begin(), sessions.end());
  sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
  for (uint16_t session : sessions)
    if (session != 0 && m_sessions) m_sessions->CloseSession(session);
  m_openSessions.clear();
  // The wait (up to 65 s) runs without the lock, so asking for the pid meanwhile does not
  // wait with it; with the link thread stopped nothing else starts or ends an assistant.
  pid_t assistant = 0;
  {
    std::lock_guard<std::mutex> hold(m_assistantLock);
    assistant = m_assistant;
  }
  if (assistant > 0) winport::EndChild(assistant, finishing ? kFinishGraceMs : kEndGraceMs);
  // The assistant keeps the channel names it made for the link's life; they go with it.
  if (m_listenId > 0) mediachannel::UnlinkPortNames(m_port.load());
  std::lock_guard<std::mutex> hold(m_assistantLock);
  m_assistant = 0;
}

int StreamMsgProcessor::OnSessionNotify(uint32_t message, uint64_t event, uint64_t sessionId, uint32_t /*reserved*/,
                                        uint64_t user, const WBASE_NOTIFY* /*notify*/) {
  auto* self = reinterpret_cast<StreamMsgProcessor*>(user);
  if (!self) return 0;
  Notice* notice = self->m_pool.Alloc();
  if (!notice) return 0;
  notice->message = message;
  notice->event = static_cast<uint32_t>(event);
  notice->sessionId = static_cast<uint32_t>(sessionId);
  notice->owner = self;
  if (!self->m_queue.PushMsg(notice, nullptr)) {
    self->m_pool.Free(notice);
    return 0;
  }
  return 1;
}

int StreamMsgProcessor::ThreadProcEx() {
  KQ_LOG("StreamMsgProcessor::ThreadProcEx:%x begin.\n", unsigned(reinterpret_cast<uintptr_t>(this)));
  m_lastBeat = m_options.tick();
  m_lastHeard = m_lastBeat;
  if (RunAssistProcess() != 0) KQ_LOG("SessionManager::Init RunAssistProcess fail. \n");
  while (m_stop.load() == 0) {
    if (Notice* notice = m_queue.PopMsg(kWaitMs, nullptr)) {
      if (notice->message == kNotifyMessage) {
        const uint16_t session = static_cast<uint16_t>(notice->sessionId);
        while (m_stop.load() == 0) {
          SESSION_EVENT2* event = m_sessions->GetSessionEvent(session);
          if (!event) break;
          OnSessionEvent(*event);
          m_sessions->FreeSessionEvent(session, event);
        }
      }
      m_pool.Free(notice);
    }
    CheckHeartbeat();
  }
  KQ_LOG("StreamMsgProcessor::ThreadProcEx:%x end.\n", unsigned(reinterpret_cast<uintptr_t>(this)));
  return 0;
}

bool StreamMsgProcessor::PeerIsOwnUser(uint16_t session) {
  SESSION_INFO info{};
  if (FAILED(m_sessions->GetSessionInfo(session, &info)) || !info.tcp) return false;
  // The table is searched for 127.0.0.1 at both ends: a peer on another loopback address
  // could share its port number with one of this user's sockets.
  if (info.remoteAddr != LoopbackAddress()) return false;
  return winport::LoopbackPeerIsOwn(info.remotePort, info.localPort);
}

void StreamMsgProcessor::OnSessionEvent(const SESSION_EVENT2& event) {
  const uint16_t session = event.sessionid;
  const bool adopted = std::find(m_openSessions.begin(), m_openSessions.end(), session) != m_openSessions.end();
  switch (event.type) {
    case SESSION_EVENT_ACCEPTED: {
      KQ_LOG("accept session, session: %d .\n", int(session));
      // Whoever holds this session receives the push address with its key and decides
      // where recordings are written.
      if (!PeerIsOwnUser(session)) {
        KQ_LOG("StreamMsgProcessor refused session %d: its peer is not this user's.\n", int(session));
        m_sessions->CloseSession(session);
        return;
      }
      if (!adopted) m_openSessions.push_back(session);
      m_session.store(session);
      AcceptCallback accept;
      {
        std::lock_guard<std::mutex> hold(m_callbackLock);
        accept = m_acceptCallback;
      }
      if (accept) accept();
      return;
    }
    case SESSION_EVENT_CREATED:
      KQ_LOG("created session success, session: %d.\n", int(session));
      return;
    case SESSION_EVENT_CREATEFAIL:
      KQ_LOG("created session failed, session: %d.\n", int(session));
      return;
    case SESSION_EVENT_CLOSED:
      KQ_LOG("session closed, session: %d.\n", int(session));
      m_openSessions.erase(std::remove(m_openSessions.begin(), m_openSessions.end(), session), m_openSessions.end());
      return;
    case SESSION_EVENT_DATA:
      if (adopted) ProcessMsg(session, event.data, event.length);
      return;
    case SESSION_EVENT_RECONNECTING:
      if (adopted) m_session.store(0);
      KQ_LOG("session reconnecting, session: %d.\n", int(session));
      return;
    case SESSION_EVENT_RECONNECTED:
      KQ_LOG("session reconnected, session: %d.\n", int(session));
      if (adopted) m_session.store(session);
      return;
    default:
      return;
  }
}

void StreamMsgProcessor::ProcessMsg(uint16_t session, const uint8_t* data, uint32_t length) {
  TiXmlElement reply("");
  uint16_t id = 0;
  if (!LoadLinkReply(data, length, &reply, &id)) {
    KQ_LOG("process msg failed,session %d.\n", int(session));
    return;
  }
  m_lastHeard = m_options.tick();
  {
    std::lock_guard<std::mutex> hold(m_replyLock);
    ++m_replies;
  }
  m_replied.notify_all();
  KQ_LOG("StreamMsgProcessor::ProcessMsg session:%d, Command:%u.\n", int(session), unsigned(id));
  switch (id) {
    case ReplyTo(kScreenRecord):
      OnScreenRecordResponse(&reply);
      break;
    case ReplyTo(kRecordOperation):
      KQ_LOG("StreamMsgProcessor::OnRecordOperateResponse Operation=%d Result=%d.\n",
             int(LinkReplyInt(&reply, "Operation", 0)), int(LinkReplyInt(&reply, "Result", 0)));
      break;
    case ReplyTo(kRecordTime):
      OnRecordTimeResponse(&reply);
      break;
    case ReplyTo(kCreateContext):
      OnStartPushLiveResponse(&reply);
      break;
    case ReplyTo(kCreateInput):
      OnAddInputResponse(&reply);
      break;
    case ReplyTo(kRemoveInput):
      OnRemoveInputResponse(&reply);
      break;
    case ReplyTo(kDestroyContext):
      KQ_LOG("StreamMsgProcessor::OnStopPushLiveResponse.\n");
      break;
    default:
      break;
  }
}

void StreamMsgProcessor::OnScreenRecordResponse(TiXmlElement* reply) {
  const uint32_t result = uint32_t(LinkReplyInt(reply, "Result", 0));
  if (result == 0) m_recorded.store(true);
  m_recordAsked.store(false);
  ResultCallback callback;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    callback = m_screenRecordCallback;
  }
  if (callback) callback(result);
}

void StreamMsgProcessor::OnRecordTimeResponse(TiXmlElement* reply) {
  m_recordTime.store(uint32_t(LinkReplyInt(reply, "RecordTime", 0)));
}

void StreamMsgProcessor::OnStartPushLiveResponse(TiXmlElement* reply) {
  m_contextId.store(LinkReplyInt(reply, "ContextID", -1));
  const int32_t result = LinkReplyInt(reply, "Result", -1);
  KQ_LOG("StreamMsgProcessor::OnStartPushLiveResponse ContextID=%d Result=%d.\n", int(m_contextId.load()),
         int(result));
  if (result != 0) return;
  m_contextReady.store(1);
  AddInput(0, kAudioType, 0);
  ResultCallback callback;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    callback = m_createContextCallback;
  }
  if (callback) callback(0);
}

void StreamMsgProcessor::OnAddInputResponse(TiXmlElement* reply) {
  const int32_t result = LinkReplyInt(reply, "Result", -1);
  const int32_t handle = LinkReplyInt(reply, "InputHandle", -1);
  InputItem item;
  item.dwUserID = uint32_t(LinkReplyInt(reply, "UserID", -1));
  item.bMediaType = uint8_t(LinkReplyInt(reply, "MediaType", -1));
  item.bMediaID = uint8_t(LinkReplyInt(reply, "MediaID", -1));
  item.dwInputHandle = uint32_t(handle);
  KQ_LOG("StreamMsgProcessor::OnAddInputResponse Result=%d InputHandle=%d.\n", int(result), int(handle));
  if (result != 0 || handle == -1) return;
  {
    WBASELIB::WAutoLock hold(&m_inputLock);
    m_inputs.push_back(item);
  }
  SendOutputParam();
  if (item.bMediaType == kAudioType) return;
  InputCallback callback;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    callback = m_inputCallback;
  }
  if (callback) callback(item.dwUserID, item.bMediaType, item.bMediaID, 1);
}

void StreamMsgProcessor::OnRemoveInputResponse(TiXmlElement* reply) {
  const int32_t result = LinkReplyInt(reply, "Result", -1);
  const int32_t handle = LinkReplyInt(reply, "InputHandle", -1);
  if (result != 0 || handle == -1) return;
  bool found = false;
  InputItem removed;
  {
    WBASELIB::WAutoLock hold(&m_inputLock);
    auto it = std::find_if(m_inputs.begin(), m_inputs.end(),
                           [handle](const InputItem& item) { return item.dwInputHandle == uint32_t(handle); });
    if (it != m_inputs.end()) {
      removed = *it;
      m_inputs.erase(it);
      found = true;
    }
  }
  if (found) {
    InputCallback callback;
    {
      std::lock_guard<std::mutex> hold(m_callbackLock);
      callback = m_inputCallback;
    }
    if (callback) callback(removed.dwUserID, removed.bMediaType, removed.bMediaID, 0);
  }
  SendOutputParam();
}

void StreamMsgProcessor::CheckHeartbeat() {
  const uint32_t now = m_options.tick();
  if (now - m_lastBeat <= kHeartbeatMs) return;
  m_lastBeat = now;
  SendHeartBeat();
  {
    // An assistant that ended by itself is collected at once, not at the next restart.
    std::lock_guard<std::mutex> hold(m_assistantLock);
    if (m_assistant > 0 && winport::CollectChildIfEnded(m_assistant)) m_assistant = 0;
  }
  if (now - m_lastHeard <= kSilenceMs) {
    m_timeoutCount = 0;
    return;
  }
  KQ_LOG("StreamMsgProcessor::Heart Beat Timeout Count=%d.\n", int(m_timeoutCount));
  if (m_timeoutCount < 2) {
    ++m_timeoutCount;
    return;
  }
  m_timeoutCount = 0;
  RunAssistProcess();
  m_lastHeard = m_options.tick();
  WBASELIB::WAutoLock hold(&m_inputLock);
  m_inputs.clear();
}

bool StreamMsgProcessor::AnswersHeartbeat() {
  std::unique_lock<std::mutex> hold(m_replyLock);
  const uint64_t before = m_replies;
  hold.unlock();
  if (!SendHeartBeat()) return false;
  hold.lock();
  return m_replied.wait_for(hold, std::chrono::milliseconds(kAnswerMs), [&] { return m_replies != before; });
}

namespace {
std::mutex g_defaultFolderLock;
std::string g_defaultFolder;  // guarded by g_defaultFolderLock
}  // namespace

void StreamMsgProcessor::SetDefaultProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(g_defaultFolderLock);
  g_defaultFolder = folder;
}

int StreamMsgProcessor::RunAssistProcess() {
  const uint32_t started = WBASELIB::WGetTickCount();
  std::string folder = m_options.programFolder;
  if (folder.empty()) {
    std::lock_guard<std::mutex> hold(g_defaultFolderLock);
    folder = g_defaultFolder.empty() ? winport::ProgramFolder() : g_defaultFolder;
  }
  const std::string path = folder + kAssistantProgram;
  const std::string data = WBASELIB::WideToUtf8String(m_dataFolder.c_str());
  const std::string port = std::to_string(m_port.load());
  int error = 0;
  // Only the link thread (and Init before it runs) starts and ends assistants: the end
  // wait (up to 2 s) runs without the lock, so asking for the pid meanwhile does not wait.
  pid_t old = 0;
  {
    std::lock_guard<std::mutex> hold(m_assistantLock);
    old = m_assistant;
    m_assistant = 0;
  }
  // Two assistants would read the same channels and split their frames between them.
  if (old > 0) winport::EndChild(old, kEndGraceMs);
  // The old assistant's context went with it: nothing more is asked of it.
  m_contextReady.store(0);
  m_contextId.store(-1);
  m_recorded.store(false);
  m_recordAsked.store(false);
  std::vector<std::string> argv = {path, "-port", port, "-path", data};
  const std::string token = mediachannel::ChannelToken(m_port.load());
  if (!token.empty()) argv.insert(argv.end(), {"-channels", token});
  const pid_t assistant = winport::SpawnCollected(argv, &error);
  {
    std::lock_guard<std::mutex> hold(m_assistantLock);
    m_assistant = assistant;
  }
  KQ_LOG("StreamMsgProcessor::RunAssistProcess (%d ms)%s %s. result=%d.\n",
         int(WBASELIB::WGetTickCount() - started), path.c_str(), ("-port " + port + " -path " + data).c_str(), error);
  return error;
}

pid_t StreamMsgProcessor::GetAssistantPid() {
  std::lock_guard<std::mutex> hold(m_assistantLock);
  return m_assistant;
}

std::vector<StreamMsgProcessor::InputItem> StreamMsgProcessor::GetBookedInputs() {
  WBASELIB::WAutoLock hold(&m_inputLock);
  return std::vector<InputItem>(m_inputs.begin(), m_inputs.end());
}

bool StreamMsgProcessor::SendCmd(const TiXmlElement* cmd) {
  const uint16_t session = m_session.load();
  if (!m_sessions || session == 0 || !cmd || !cmd->Attribute("id")) return false;
  const std::string body = Printed(*cmd);
  KQ_LOG("StreamMsgProcessor::SendCmd session:%u, %s.\n", unsigned(session), pushurl::CommandForLog(*cmd).c_str());
  return SUCCEEDED(
      m_sessions->SendData(session, reinterpret_cast<const uint8_t*>(body.data()), uint32_t(body.size())));
}

bool StreamMsgProcessor::SendRequest(uint16_t id, const std::function<void(TiXmlElement*)>& fill) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, id);
  if (fill) fill(&cmd);
  return SendCmd(&cmd);
}

bool StreamMsgProcessor::SendHeartBeat() { return SendRequest(kHeartbeat, nullptr); }

bool StreamMsgProcessor::SendStartRecordRequest(const ScreenRecordParam& param, const std::wstring& path,
                                                ResultCallback callback) {
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_screenRecordCallback = std::move(callback);
  }
  m_recordTime.store(0);
  TiXmlElement cmd("cmd");
  BuildScreenRecordCmd(&cmd, param, path);
  // Marked before it leaves: the answer, which clears the mark, may come at once.
  m_recordAsked.store(true);
  if (SendCmd(&cmd)) return true;
  m_recordAsked.store(false);
  return false;
}

bool StreamMsgProcessor::SendRecordOperation(int32_t operation) {
  return SendRequest(kRecordOperation, [operation](TiXmlElement* cmd) { WXmlParser_AddIntValue(cmd, "Operation", operation); });
}

bool StreamMsgProcessor::StartPushLive(const WAVEFORMATEX& format, InputCallback inputCallback,
                                       ResultCallback createCallback) {
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    m_inputCallback = std::move(inputCallback);
    m_createContextCallback = std::move(createCallback);
  }
  TiXmlElement cmd("cmd");
  BuildCreateContextCmd(&cmd, format);
  return SendCmd(&cmd);
}

void StreamMsgProcessor::UpdateInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId, int32_t added) {
  if (!IsContextReady()) return;
  if (mediaType != kAudioType) {
    if (added)
      AddInput(userId, mediaType, mediaId);
    else
      RemoveInput(userId, mediaType, mediaId);
    return;
  }
  InputCallback callback;
  {
    std::lock_guard<std::mutex> hold(m_callbackLock);
    callback = m_inputCallback;
  }
  if (callback) callback(userId, kAudioType, mediaId, added);
  SendOutputParam();
}

bool StreamMsgProcessor::FindInput(uint8_t mediaType, uint8_t mediaId, uint32_t userId, uint32_t* handle) {
  WBASELIB::WAutoLock hold(&m_inputLock);
  for (const InputItem& item : m_inputs) {
    if (item.bMediaType != mediaType || item.bMediaID != mediaId || item.dwUserID != userId) continue;
    if (handle) *handle = item.dwInputHandle;
    return true;
  }
  return false;
}

bool StreamMsgProcessor::AddInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId) {
  if (!IsContextReady() || FindInput(mediaType, mediaId, userId, nullptr)) return false;
  const int32_t context = m_contextId.load();
  return SendRequest(kCreateInput, [&](TiXmlElement* cmd) {
    WXmlParser_AddIntValue(cmd, "ContextID", context);
    WXmlParser_AddIntValue(cmd, "UserID", int32_t(userId));
    WXmlParser_AddIntValue(cmd, "MediaType", mediaType);
    WXmlParser_AddIntValue(cmd, "MediaID", mediaId);
  });
}

bool StreamMsgProcessor::RemoveInput(uint32_t userId, uint8_t mediaType, uint8_t mediaId) {
  uint32_t handle = 0;
  if (!IsContextReady() || !FindInput(mediaType, mediaId, userId, &handle)) return false;
  const int32_t context = m_contextId.load();
  return SendRequest(kRemoveInput, [&](TiXmlElement* cmd) {
    WXmlParser_AddIntValue(cmd, "ContextID", context);
    WXmlParser_AddIntValue(cmd, "InputID", int32_t(handle));
  });
}

void StreamMsgProcessor::StopPushLive() {
  m_contextReady.store(0);
  const int32_t context = m_contextId.load();
  SendRequest(kDestroyContext, [context](TiXmlElement* cmd) { WXmlParser_AddIntValue(cmd, "ContextID", context); });
  WBASELIB::WAutoLock hold(&m_inputLock);
  m_inputs.clear();
}

void StreamMsgProcessor::CollectInputs(std::list<uint32_t>* audio, std::list<LiveVideoInput>* video,
                                       const LiveOutputSettings& live) {
  std::list<InputItem> booked;
  {
    WBASELIB::WAutoLock hold(&m_inputLock);
    booked = m_inputs;
  }
  MeetingUserManager* users = m_container ? m_container->GetUserManager() : nullptr;
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  std::vector<LiveVideoInput> selected;
  for (const InputItem& item : booked) {
    if (item.bMediaType == kAudioType) {
      audio->push_back(item.dwInputHandle);
      continue;
    }
    const uint8_t type = LogicalMediaType(item.bMediaType, item.bMediaID);
    bool wanted = (type == 6 && live.nShareKind == 1) || (type == 3 && live.nShareKind == 2) ||
                  (type == 5 && live.nShareKind == 4);
    if (type == kCameraType && users) {
      WBASELIB::WAutoLock hold(users->GetLock());
      if (const RoomUserInfo* user = users->FindUserPtr(item.dwUserID)) {
        const auto channel = user->mapVideoChannel.find(item.bMediaID);
        wanted = channel != user->mapVideoChannel.end() && channel->second.bState == 2;
      }
    }
    if (!wanted) continue;
    LiveVideoInput input;
    input.bMediaType = item.bMediaType;
    input.bMediaID = item.bMediaID;
    input.dwUserID = item.dwUserID;
    input.dwSortKey = item.dwPosition;
    input.dwInput = item.dwInputHandle;
    selected.push_back(input);
  }
  VideoOrderList* order = nullptr;
  if (config && config->GetVideoOrderList(&order) && order) {
    for (LiveVideoInput& input : selected) {
      for (const VideoOrderItem& entry : *order) {
        if (entry.bMediaType == input.bMediaType && entry.bMediaID == input.bMediaID &&
            entry.dwUserID == input.dwUserID) {
          input.dwSortKey = entry.dwPosition;
          break;
        }
      }
    }
    config->FreeVideoOrderList(order, false);
  }
  std::stable_sort(selected.begin(), selected.end(), CompareVideoInputs);
  uint32_t cameras = 0;
  for (const LiveVideoInput& input : selected) {
    if (IsCamera(input) && ++cameras > kMaxCameras) continue;
    video->push_back(input);
  }
}

bool StreamMsgProcessor::SendOutputParam() {
  if (!IsContextReady()) return false;
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  LiveOutputSettings* copy = nullptr;
  if (!config || !config->GetLiveOutputParam(&copy) || !copy) return false;
  const LiveOutputSettings live = *copy;
  config->FreeLiveOutputParam(copy, false);
  std::list<uint32_t> audio;
  std::list<LiveVideoInput> video;
  CollectInputs(&audio, &video, live);
  TiXmlElement cmd("cmd");
  BuildOutputParamCmd(&cmd, m_contextId.load(), audio, video, video.size() == 1 ? 1 : 0, m_hasAudio.load() != 0,
                      &live);
  return SendCmd(&cmd);
}

}  // namespace meetingcore
