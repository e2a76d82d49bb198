#include "filetransfer/CFileTransfer.h"

#include <cstdio>
#include <cstring>

#include "base/WClock.h"
#include "base/charset.h"
#include "base/guid_text.h"
#include "filetransfer/CFileChannel.h"
#include "filetransfer/FileMPLog.h"
#include "filetransfer/FileTransferErrors.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/paths.h"

using filetransfer::FileMPLog;

namespace {
// The transfer whose worker runs on this thread, if any.
thread_local const CFileTransfer* t_workerOf = nullptr;
}  // namespace

CFileTransfer::CFileTransfer() { m_queue.SetAllocator(&m_pool); }

CFileTransfer::~CFileTransfer() {
  // Subclasses stop first; this only makes sure no thread is left on a gone object.
  m_stopFlag = true;
  StopThread();
}

bool CFileTransfer::OnBye(uint32_t, uint32_t, uint16_t) { return false; }
bool CFileTransfer::OnSendLoginRep(uint32_t, uint32_t, uint16_t, const char*, uint16_t) { return false; }
bool CFileTransfer::OnRecvLoginRep(uint32_t, uint32_t, uint32_t, uint16_t, uint16_t, const char*, uint16_t) {
  return false;
}
bool CFileTransfer::OnSendRep(uint32_t, uint32_t, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t) { return false; }
bool CFileTransfer::OnRecvRep(uint32_t, uint32_t, uint32_t, uint32_t, const SubFileItem&, uint16_t, uint16_t) {
  return false;
}

bool CFileTransfer::GetFileUrl(char* buffer, uint32_t capacity) {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  if (!buffer || m_url.size() >= capacity) return false;
  std::memcpy(buffer, m_url.c_str(), m_url.size() + 1);
  return true;
}

uint32_t CFileTransfer::GetSubFileCount() {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  return uint32_t(m_subFiles.size());
}

HRESULT CFileTransfer::GetSubFileInfo(uint32_t index, SubFileInfo* info) {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  if (!info || index >= m_subFiles.size()) {
    FileMPLog("CFileTransfer::GetSubFileInfo :%d,%d.\n", int(index), int(m_subFiles.size()));
    return E_INVALIDARG;
  }
  const SubFileItem& item = m_subFiles[index];
  const std::string path = m_folder + item.name;
  if (WBASELIB::Utf8ToWide(path.c_str(), info->wszPath, SubFileInfo::kPathChars) == 0) info->wszPath[0] = 0;
  info->dwSize = item.dwSize;
  info->dwTransferred = item.dwTransferred;
  info->bMainFile = item.bMainFile;
  return S_OK;
}

HRESULT CFileTransfer::TransferSubFile(uint32_t index, uint32_t range, uint8_t limitToRange) {
  if (!IsRunning()) return S_OK;
  m_range = range;
  m_limitToRange = limitToRange;
  Post(kMsgTransferSubFile, index, 0);
  return S_OK;
}

uint32_t CFileTransfer::GetErrorCode() {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  return m_error;
}

void CFileTransfer::GetProgress(uint32_t* total, uint32_t* transferred) {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  uint32_t carried = m_finishedBytes;
  for (const auto& [id, channel] : m_channels) carried += channel->GetOffset();
  if (total) *total = m_totalSize;
  if (transferred) *transferred = carried;
}

void CFileTransfer::GetIdleSessions(uint16_t* first, uint16_t* second) {
  std::lock_guard<std::mutex> hold(m_stateMutex);
  if (first) *first = m_idleSessions[0];
  if (second) *second = m_idleSessions[1];
}

bool CFileTransfer::SetSessionManager(ISessionManager* sessionManager, IMemoryAllocator* allocator) {
  if (!sessionManager || !allocator) return false;
  m_sessionManager = sessionManager;
  m_allocator = allocator;
  return m_processor.Init(sessionManager, this, this);
}

std::string CFileTransfer::GuidText() const {
  char text[64] = {};
  WBASELIB::GuidToString(&m_guid, text, int(sizeof(text)));
  return text;
}

HRESULT CFileTransfer::Start(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode, uint16_t appId,
                             const char* addrLink, const char* localPath, const WBASE_NOTIFY& notify) {
  if (!addrLink || !localPath || !m_sessionManager) return E_POINTER;
  {
    std::lock_guard<std::mutex> hold(m_stateMutex);
    m_guid = guid;
    m_fileId = fileId;
    m_userId = userId;
    m_checkCode = checkCode;
    m_appId = appId;
    m_addrLink = addrLink;
    m_folder = localPath;
    if (m_folder.empty() || m_folder.back() != '/') m_folder.push_back('/');
    m_notify = notify;
    m_url = GuidText();
  }
  m_stopFlag = false;
  if (!StartThread()) return E_FAIL;
  return S_OK;
}

bool CFileTransfer::IsOwnThread() const { return t_workerOf == this; }

HRESULT CFileTransfer::Restart() {
  // The worker cannot wait for its own end before it starts again.
  if (IsOwnThread()) {
    FileMPLog("CFileTransfer::Restart refused on its own thread.\n");
    return E_FAIL;
  }
  Stop(false);
  {
    std::lock_guard<std::mutex> hold(m_stateMutex);
    m_error = 0;
  }
  m_stopFlag = false;
  return StartThread() ? S_OK : E_FAIL;
}

void CFileTransfer::Stop(bool bye) {
  FileMPLog("CFileTransfer::Stop 0x:%x.\n", unsigned(uintptr_t(this)));
  m_stopFlag = true;
  // Called from the owner's notify on the worker itself: the worker ends once the notify
  // returns, and the next Stop, Restart or the destructor joins it.
  if (IsOwnThread())
    SignalStop();
  else
    StopThread();
  FileMPLog("CFileTransfer::Stop1 0x:%x.\n", unsigned(uintptr_t(this)));
  std::lock_guard<std::mutex> hold(m_stateMutex);
  std::vector<uint32_t> ids;
  for (const auto& [id, channel] : m_channels) ids.push_back(id);
  for (uint32_t id : ids) RemoveChannel(id);
  if (bye && m_controlSession != 0) {
    FileMPLog("CFileTransfer CloseSessionControled:%d \n", int(m_controlSession));
    m_loggedIn = 0;
    m_processor.WriteBye(m_controlSession);
    m_sessionManager->CloseSession(m_controlSession);
    m_controlSession = 0;
  }
  for (uint16_t& slot : m_idleSessions) {
    FileMPLog("CFileTransfer CloseSessionChannel:%d \n", int(slot));
    if (slot != 0) m_sessionManager->CloseSession(slot);
    slot = 0;
  }
  DrainQueue();
  FileMPLog("CFileTransfer::Stop2 0x:%x.\n", unsigned(uintptr_t(this)));
}

void CFileTransfer::DrainQueue() {
  while (FILEMP_MSG* msg = m_queue.PopMsg(0, nullptr)) m_pool.Free(msg);
}

int CFileTransfer::PostFromNotify(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                                  const WBASE_NOTIFY*) {
  auto* self = reinterpret_cast<CFileTransfer*>(user);
  return self && self->Post(message, value1, uint32_t(value2)) ? 1 : 0;
}

bool CFileTransfer::Post(uint32_t message, uint64_t wParam, uint64_t lParam) {
  FILEMP_MSG* msg = m_pool.Alloc();
  if (!msg) return false;
  *msg = FILEMP_MSG{};
  msg->dwMsgType = message;
  msg->wParam = wParam;
  msg->lParam = lParam;
  msg->dwUserData = reinterpret_cast<uint64_t>(this);
  if (m_queue.PushMsg(msg, nullptr)) return true;
  m_pool.Free(msg);
  return false;
}

WBASE_NOTIFY CFileTransfer::QueueNotify(uint32_t message) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &CFileTransfer::PostFromNotify;
  notify.nMessage = message;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  return notify;
}

uint16_t CFileTransfer::OpenSession() {
  const WBASE_NOTIFY notify = QueueNotify(kMsgSessionEvent);
  return m_sessionManager->CreateSession(m_addrLink.c_str(), 0, m_appId, &notify);
}

bool CFileTransfer::CreateSession() {
  const uint16_t session = OpenSession();
  if (session == 0) {
    Fail(filetransfer::kTransferBadGrant);
    return false;
  }
  m_controlSession = session;
  m_sessionManager->SetSessionUserData(session, m_fileId, reinterpret_cast<void*>(uintptr_t(m_userId)));
  return true;
}

int CFileTransfer::ThreadProcEx() {
  FileMPLog("CFileTransfer::ThreadProcEx:%x begin.\n", unsigned(uintptr_t(this)));
  t_workerOf = this;
  bool created = false;
  {
    std::lock_guard<std::mutex> hold(m_stateMutex);
    m_inHandler = true;
    created = CreateSession();
    if (!created) {
      FileMPLog("CFileTransfer::ThreadProcEx:%x CreateSession Fail.\n", unsigned(uintptr_t(this)));
      Fail(filetransfer::kTransferBadGrant);  // reported once, with the first error
    }
    m_inHandler = false;
  }
  DeliverPendingEvents();
  if (!created) {
    FileMPLog("CFileTransfer::ThreadProcEx:%x end.\n", unsigned(uintptr_t(this)));
    return 0;
  }
  // Events of a control session kept over a pause were announced before it.
  if (m_controlSession != 0) Post(kMsgSessionEvent, 0, m_controlSession);
  uint32_t lastReport = WBASELIB::WGetTickCount();
  while (!m_stopFlag && !IsStopSignalled()) {
    FILEMP_MSG* msg = m_queue.PopMsg(int(WaitBudget()), nullptr);
    if (msg) {
      const FILEMP_MSG copy = *msg;
      m_pool.Free(msg);
      {
        std::lock_guard<std::mutex> hold(m_stateMutex);
        m_inHandler = true;
        HandleMessage(copy);
        m_inHandler = false;
      }
      DeliverPendingEvents();
    }
    {
      std::lock_guard<std::mutex> hold(m_stateMutex);
      m_inHandler = true;
      OnIdle();
      m_inHandler = false;
    }
    DeliverPendingEvents();
    const uint32_t now = WBASELIB::WGetTickCount();
    if (now - lastReport > 999) {
      bool report = false;
      {
        std::lock_guard<std::mutex> hold(m_stateMutex);
        report = m_error == 0 && m_totalSize != 0 && !m_subFiles.empty();
      }
      if (report) DeliverEvent(FILEMP_EVENT_PROGRESS, 0);
      lastReport = now;
    }
  }
  FileMPLog("CFileTransfer::ThreadProcEx:%x end.\n", unsigned(uintptr_t(this)));
  return 0;
}

void CFileTransfer::HandleMessage(const FILEMP_MSG& msg) {
  switch (msg.dwMsgType) {
    case kMsgSessionEvent: {
      const uint16_t session = uint16_t(msg.lParam & 0xFFFF);
      while (!m_stopFlag) {
        SESSION_EVENT2* event = m_sessionManager->GetSessionEvent(session);
        if (!event) break;
        ProcessSessionEvent(*event);
        m_sessionManager->FreeSessionEvent(session, event);
      }
      break;
    }
    case kMsgChannelEvent:
      if (msg.wParam == CFileChannel::kEventFinished)
        OnChannelFinished(uint32_t(msg.lParam));
      else if (msg.wParam == CFileChannel::kEventFailed)
        OnChannelError(uint32_t(msg.lParam));
      break;
    case kMsgTransferSubFile:
      InternalTransferSubFile(uint32_t(msg.wParam));
      break;
    case kMsgFileTask:
      if (msg.wParam == 0)
        OnFileTaskComplete(uint32_t(msg.lParam));
      else
        OnFileTaskFailed(uint32_t(msg.lParam));
      break;
    default:
      break;
  }
}

void CFileTransfer::ProcessSessionEvent(const SESSION_EVENT2& event) {
  const uint16_t session = event.sessionid;
  if (event.type == SESSION_EVENT_DATA) {
    m_processor.ProcessMsg(event.userValue, uint64_t(reinterpret_cast<uintptr_t>(event.userPointer)), event.data,
                           event.length, session);
    return;
  }
  if (event.type < SESSION_EVENT_CREATED || event.type > SESSION_EVENT_SENDREADY) return;
  bool owned = false;
  if (session != 0 && session == m_controlSession) {
    owned = true;
    switch (event.type) {
      case SESSION_EVENT_CREATED:
        OnSessionCreated(session);
        break;
      case SESSION_EVENT_CREATEFAIL:
        OnSessionCreateFailed(session);
        break;
      case SESSION_EVENT_CLOSED:
        OnSessionClosed(session);
        break;
      case SESSION_EVENT_RECONNECTING:
        OnSessionReconnecting(session);
        break;
      case SESSION_EVENT_RECONNECTED:
        OnSessionReconnected(session);
        break;
      case SESSION_EVENT_SENDREADY:
        OnSessionSendReady(session);
        break;
      default:
        break;
    }
  }
  for (auto& [id, channel] : m_channels) {
    if (channel->GetSessionID() != session) continue;
    owned = true;
    switch (event.type) {
      case SESSION_EVENT_CREATED:
        channel->OnSessionCreated(session);
        break;
      case SESSION_EVENT_CREATEFAIL:
        channel->OnSessionCreateFailed(session);
        break;
      case SESSION_EVENT_CLOSED:
        channel->OnSessionClosed(session);
        break;
      case SESSION_EVENT_RECONNECTING:
        channel->OnSessionReconnecting(session);
        break;
      case SESSION_EVENT_RECONNECTED:
        channel->OnSessionReconnected(session);
        break;
      case SESSION_EVENT_SENDREADY:
        channel->OnSend(session);
        break;
      default:
        break;
    }
  }
  if (owned) return;
  for (uint16_t& slot : m_idleSessions) {
    if (slot == 0 || slot != session) continue;
    if (event.type == SESSION_EVENT_CREATEFAIL || event.type == SESSION_EVENT_CLOSED) {
      m_sessionManager->CloseSession(session);
      slot = 0;
    }
    return;
  }
  m_sessionManager->CloseSession(session);
}

void CFileTransfer::Notify(uint32_t event, uint16_t parameter) {
  if (m_inHandler) {
    m_pendingEvents.emplace_back(event, parameter);
    return;
  }
  DeliverEvent(event, parameter);
}

void CFileTransfer::DeliverPendingEvents() {
  std::vector<std::pair<uint32_t, uint16_t>> events;
  {
    std::lock_guard<std::mutex> hold(m_stateMutex);
    events.swap(m_pendingEvents);
  }
  for (const auto& [event, parameter] : events) DeliverEvent(event, parameter);
}

void CFileTransfer::DeliverEvent(uint32_t event, uint16_t parameter) {
  const uint64_t lParam = (uint64_t(parameter) << 16) | (m_fileId & 0xFFFF);
  if (event != FILEMP_EVENT_PROGRESS)
    FileMPLog("CFileTransfer::Notify nEvent:%u,wHiwordParam:%u,m_dwFileID:%d,lParam:%u.\n", unsigned(event),
              unsigned(parameter), int(m_fileId), unsigned(lParam));
  if (m_notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK) return;
  WBASELIB::WBaseNotifyDeliver(&m_notify, event, lParam, 0);
}

void CFileTransfer::Fail(uint32_t error) {
  if (m_error != 0) return;
  m_error = error;
  Notify(FILEMP_EVENT_FAILED, uint16_t(error));
}

bool CFileTransfer::InitChannel(CFileChannel* channel, uint32_t channelId, uint32_t channelKey, uint32_t size,
                                const std::string& path, uint8_t read) {
  if (!channel || path.empty()) {
    FileMPLog("CFileTransfer::InitChannel Fail!\n");
    return false;
  }
  uint16_t session = 0;
  bool parked = false;
  for (uint16_t& slot : m_idleSessions) {
    if (slot == 0) continue;
    session = slot;
    slot = 0;
    parked = true;
    break;
  }
  if (!parked) {
    FileMPLog("CFileTransfer::InitChannel CreateSession success!\n");
    session = OpenSession();
    if (session == 0) {
      FileMPLog("CFileTransfer::InitChannel create faild!\n");
      return false;
    }
  }
  m_sessionManager->SetSessionUserData(session, channelId, nullptr);
  channel->SetOwner(m_allocator, m_sessionManager, &m_processor);
  if (!channel->Open(channelId, channelKey, size, path, read, m_keepAlive, session, QueueNotify(kMsgChannelEvent))) {
    FileMPLog("pChannel->Open faild!\n");
    channel->Close();
    ParkSession(session);
    return false;
  }
  if (parked && !channel->OnSessionCreated(session)) {
    ParkSession(session);
    return false;
  }
  m_channels[channelId].reset(channel);
  return true;
}

void CFileTransfer::ParkSession(uint16_t session) {
  if (session == 0) return;
  for (uint16_t& slot : m_idleSessions) {
    if (slot == session) return;
    if (slot != 0) continue;
    slot = session;
    return;
  }
  m_sessionManager->CloseSession(session);
}

CFileChannel* CFileTransfer::FindChannel(uint32_t channelId) {
  auto it = m_channels.find(channelId);
  return it == m_channels.end() ? nullptr : it->second.get();
}

void CFileTransfer::RemoveChannel(uint32_t channelId) {
  auto it = m_channels.find(channelId);
  if (it == m_channels.end()) return;
  std::unique_ptr<CFileChannel> channel = std::move(it->second);
  m_channels.erase(it);
  // Only a session that came up and still works is worth keeping.
  const uint32_t error = channel->GetError();
  const bool usable = channel->GetState() != CFileChannel::kOpened && error != CFileChannel::kErrorCreateSession &&
                      error != CFileChannel::kErrorSession;
  if (usable)
    ParkSession(channel->GetSessionID());
  else if (channel->GetSessionID() != 0)
    m_sessionManager->CloseSession(channel->GetSessionID());
  channel->Close();
}

SubFileItem* CFileTransfer::FindSubFileByChannel(uint32_t channelId) {
  if (channelId == 0) return nullptr;
  for (SubFileItem& item : m_subFiles)
    if (item.dwChannelID == channelId) return &item;
  return nullptr;
}

std::string CFileTransfer::MakeScratchFolder(const char* kind) {
  std::string root = m_tempRoot.empty() ? platform::DataDir() + "~kqf.tmp" : m_tempRoot;
  char tail[64];
  std::snprintf(tail, sizeof(tail), "-[%d]/", int32_t(WBASELIB::WGetTickCount()));
  return root + "/" + kind + "-" + GuidText() + tail;
}

void CFileTransfer::OnSessionCreated(uint16_t) {}
void CFileTransfer::OnSessionClosed(uint16_t) {}
void CFileTransfer::OnSessionCreateFailed(uint16_t) {}
void CFileTransfer::OnSessionReconnected(uint16_t) {}
void CFileTransfer::OnSessionReconnecting(uint16_t) {}
void CFileTransfer::OnSessionSendReady(uint16_t) {}
void CFileTransfer::OnChannelFinished(uint32_t) {}
void CFileTransfer::OnChannelError(uint32_t) {}
void CFileTransfer::OnFileTaskComplete(uint32_t) {}
void CFileTransfer::OnFileTaskFailed(uint32_t) {}
void CFileTransfer::InternalTransferSubFile(uint32_t) {}

bool CFileTransfer::OnSendOK(uint32_t channelId, uint16_t session) {
  CFileChannel* channel = FindChannel(channelId);
  return channel && channel->OnSendOK(session);
}

bool CFileTransfer::OnRecvOK(uint32_t channelId, uint16_t session) {
  CFileChannel* channel = FindChannel(channelId);
  return channel && channel->OnRecvOK(session);
}

bool CFileTransfer::OnSeek(uint32_t channelId, uint32_t offset, uint16_t session) {
  CFileChannel* channel = FindChannel(channelId);
  return channel && channel->OnSeek(offset, session);
}

bool CFileTransfer::OnFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                               uint16_t session) {
  CFileChannel* channel = FindChannel(channelId);
  return channel && channel->OnFileData(offset, data, length, session);
}
