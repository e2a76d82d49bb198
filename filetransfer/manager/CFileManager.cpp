/*
 * Runs the session to the file-list server and hands its replies to the IFileListNotify given at
 * Login. Session and transfer callbacks go through OnCallback into m_queue; ThreadProcEx posts
 * each record to the main loop, where HandleMsg turns it into session events or a transfer event.
 * Session data then passes through m_processor, which calls back into the On... methods.
 * Initialize must come before Login, and the list operations need the session Login makes. A
 * nonzero m_sessionId is the one sign of a session, and Logout clears the state so that Login can
 * be called again.
 */
#include "filetransfer/manager/CFileManager.h"

#include <mutex>
#include <new>

#include "filetransfer/manager/FileManagerLog.h"
#include "filetransfer/manager/FileManagerText.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"

using filemanager::CopyWide;
using filemanager::FileManagerLog;
using filemanager::Utf8Of;

namespace {

// The "filemanager" logger is shared by the module's components; the last to go stops
// the lines before letting it go.
std::mutex g_managerLogUsersLock;
// Guarded by g_managerLogUsersLock. Counts only managers that got a logger, so the destructor must
// decrement under the same condition.
int g_managerLogUsers = 0;

}  // namespace

// What a queued hand-off to the main loop holds on to: the manager while it lives.
struct CFileManager::Bridge {
  // Held just long enough to read or clear owner and take a reference, never while a record is
  // handled.
  std::mutex lock;
  CFileManager* owner = nullptr;  // guarded by lock; cleared by the destructor
};

CFileManager::CFileManager(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("FileManager", outer, factory), m_factory(factory), m_bridge(std::make_shared<Bridge>()) {
  m_bridge->owner = this;
  // The queue works with records of m_pool, so m_pool must stay declared before m_queue: members
  // are destroyed in reverse order, and the queue then goes first.
  m_queue.SetAllocator(&m_pool);
  // A missing logger is not fatal: the manager works without one, and a null m_log keeps it out of
  // the user count.
  if (FrameCreateLogger(factory, L"filemanager", 3, 3, &m_log) != S_OK) m_log = nullptr;
  std::lock_guard<std::mutex> hold(g_managerLogUsersLock);
  if (m_log) {
    filemanager::SetFileManagerLog(m_log);
    ++g_managerLogUsers;
  }
}

// The order matters. Clearing the owner first turns hand-offs still waiting in the main loop into
// no-ops. Logout then still needs the transfer component and the session manager to stop transfers
// and close the session, so both are released only after it.
CFileManager::~CFileManager() {
  FileManagerLog("CFileManager::~CFileManager.\n");
  {
    std::lock_guard<std::mutex> hold(m_bridge->lock);
    m_bridge->owner = nullptr;
  }
  Logout();
  if (m_fileMP) m_fileMP->Release();
  if (m_sessionManager) m_sessionManager->Release();
  m_fileMP = nullptr;
  m_sessionManager = nullptr;
  if (!m_log) return;
  std::lock_guard<std::mutex> hold(g_managerLogUsersLock);
  if (--g_managerLogUsers == 0) filemanager::SetFileManagerLog(nullptr);
  FrameReleaseLogger(m_log);
}

FRAMEWORKSDK::INonDelegatingUnknown* CFileManager::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                 HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<CFileManager>(outer, factory, hr, E_FAIL);
}

HRESULT CFileManager::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IFileManager)) return FrameGetInterface(static_cast<IFileManager*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// ---- threads ----

int CFileManager::OnCallback(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                             const WBASE_NOTIFY*) {
  // Returns 1 for a message taken and 0 for one that is not the manager's. The user value is the
  // manager's own address, put into nUserData when the notify was set up.
  if (message != kSessionMsg && message != kTransferMsg) return 0;
  reinterpret_cast<CFileManager*>(user)->Queue(message, value1, value2);
  return 1;
}

// May run on any thread. Without a free record the event is dropped; a record the queue refuses
// goes back to the pool, or the pool would lose it for good.
void CFileManager::Queue(uint32_t message, uint64_t code, uint64_t param) {
  HandlerMsg* record = m_pool.Alloc();
  if (!record) return;
  record->msgId = message;
  record->code = code;
  record->param = param;
  record->pointer = nullptr;
  // A full queue loses the event, as a full session queue would.
  if (!m_queue.PushMsg(record, nullptr)) m_pool.Free(record);
}

int CFileManager::ThreadProcEx() {
  FileManagerLog("FileManager:ThreadProcEx.begin.\n");
  while (!IsStopSignalled()) {
    HandlerMsg* record = m_queue.PopMsg(1000, nullptr);
    if (!record) continue;
    // Copying lets the record return to the pool at once, however long the main loop takes to
    // reach the posted work.
    HandlerMsg copy = *record;
    m_pool.Free(record);
    if (copy.msgId == 0) continue;  // the wake-up of StopWorker
    // The posted work captures the bridge and not this, because it may run after the manager is
    // gone.
    std::shared_ptr<Bridge> bridge = m_bridge;
    platform::ProcessMainLoop().Post([bridge, copy]() mutable {
      CFileManager* owner = nullptr;
      {
        std::lock_guard<std::mutex> hold(bridge->lock);
        owner = bridge->owner;
        if (owner) owner->AddRef();
      }
      if (!owner) return;
      // The reference, not the lock, is held while the notifies run: one of them may let
      // the manager go, and it is then destroyed once the handling is over.
      owner->HandleMsg(&copy);
      owner->Release();
    });
  }
  return 0;
}

// The stop signal must precede the empty record. The worker woken by that record then finds the
// signal at its loop test; the other way round it could use up the wake-up and go back to waiting.
void CFileManager::StopWorker() {
  if (!IsRunning()) return;
  SignalStop();
  Queue(0, 0, 0);
  StopThread();
}

bool CFileManager::HandleMsg(HandlerMsg* msg) {
  if (!msg) {
    FileManagerLog("FileManager:handleMsg pMsg was null.\n");
    return false;
  }
  if (msg->msgId == kTransferMsg) {
    // The low 16 bits are the transfer id and the next 16 the event's parameter: 0x00030005 is
    // parameter 3 for transfer 5.
    ProcessTransferEvent(uint32_t(msg->code), uint32_t(msg->param & 0xFFFF), uint16_t((msg->param >> 16) & 0xFFFF));
    return true;
  }
  if (msg->msgId == kSessionMsg) {
    ProcessSessionEvents(uint16_t(msg->param & 0xFFFF));
    return true;
  }
  return false;
}

// ---- the file-list session ----

void CFileManager::ProcessSessionEvents(uint16_t sessionId) {
  if (!m_sessionManager) return;
  // Drains the session until no event is left, so one notice may handle several events and a later
  // notice may find none.
  while (SESSION_EVENT2* event = m_sessionManager->GetSessionEvent(sessionId)) {
    // The event goes back before it is handled: handling may close the session.
    const uint32_t type = event->type;
    // The bytes are copied because the event is given back before they are read.
    std::vector<uint8_t> data;
    if (type == SESSION_EVENT_DATA && event->data && event->length) data.assign(event->data, event->data + event->length);
    m_sessionManager->FreeSessionEvent(sessionId, event);
    // Events of an old session are still fetched and freed, but not handled. After
    // CloseListSession the current id is 0, so leftovers of the closed session end here.
    if (sessionId != m_sessionId) continue;  // a session already given up
    ProcessSessionEvent(type, sessionId, data);
  }
}

void CFileManager::ProcessSessionEvent(uint32_t type, uint16_t sessionId, const std::vector<uint8_t>& data) {
  switch (type) {
    // The log-in request can go out only once the session exists, which is why Login stores its
    // arguments in members.
    case SESSION_EVENT_CREATED: {
      FileManagerLog("FileManager:ProcessSessionEvent SESSION_EVENT_CREATED:%s,%u. .\n", m_serverAddrLink.c_str(),
                     unsigned(sessionId));
      FileListLogin login;
      login.roomNodeId = m_roomNodeId.c_str();
      login.terminalType = m_terminalType;
      login.roomId = m_roomId;
      login.loginNameType = m_loginNameType;
      login.userNodeId = m_userNodeId.c_str();
      login.userName = m_userName.c_str();
      login.token = m_token.c_str();
      login.userPassword = m_userPassword.c_str();
      login.roomPassword = m_roomPassword.c_str();
      m_processor.WriteLoginReq(login, sessionId);
      return;
    }
    case SESSION_EVENT_CREATEFAIL:
    case SESSION_EVENT_CLOSED:
      FileManagerLog(type == SESSION_EVENT_CREATEFAIL ? "FileManager:ProcessSessionEvent SESSION_EVENT_CREATEFAIL. .\n"
                                                      : "FileManager:ProcessSessionEvent SESSION_EVENT_CLOSED. .\n");
      // Closing comes before the report so that the notify may call Login again at once; with the
      // old id still set, Login would answer S_OK and make no session.
      CloseListSession();
      ReportLoginResult(type == SESSION_EVENT_CREATEFAIL ? FILEMGR_ERROR_SESSION_FAILED : FILEMGR_ERROR_SESSION_CLOSED);
      return;
    case SESSION_EVENT_DATA:
      if (!data.empty()) m_processor.ProcessMsg(data.data(), uint32_t(data.size()));
      return;
    default:
      return;
  }
}

// After Logout there is no notify and nothing is reported. With an error, the user id, right and
// save flag are those of the last accepted log-in, or 0 if there was none since Logout.
void CFileManager::ReportLoginResult(uint32_t error) {
  if (m_notify) m_notify->OnLoginResult(m_userId, uint8_t(m_right), m_saveInServer, error);
}

// Does nothing without a session, so the failure paths and Logout can all call it.
void CFileManager::CloseListSession() {
  if (m_sessionId == 0) return;
  if (m_sessionManager) m_sessionManager->CloseSession(m_sessionId);
  m_sessionId = 0;
}

// Several server results share one code, and an unlisted one becomes FILEMGR_ERROR_REFUSED. The
// 84xx results are not one full range: 8452 gives 10, but 8453 gives 1.
uint32_t CFileManager::MapResult(uint16_t result) {
  switch (result) {
    case 0:
      return 0;
    case 4099:
    case 8197:
      return 9;
    case 4101:
      return 11;
    case 4103:
      return 8;
    case 8193:
      return 13;
    case 8198:
      return 7;
    case 8449:
    case 8450:
    case 8451:
    case 8452:
    case 8455:
    case 8456:
    case 8458:
    case 8459:
    case 8460:
    case 8477:
      return 10;
    default:
      return FILEMGR_ERROR_REFUSED;
  }
}

// ---- set-up, log-in, log-out ----

HRESULT CFileManager::Initialize(ISessionManager2* sessionManager, const wchar_t* folder, const wchar_t* tempFolder) {
  if (!sessionManager || !folder || !tempFolder) return E_POINTER;
  if (!*folder || !*tempFolder) return E_FAIL;
  // A manager is initialised once; the references taken below are kept until the destructor.
  if (m_sessionManager || m_fileMP) return E_UNEXPECTED;
  m_sendRoot = Utf8Of(folder);
  m_recvRoot = Utf8Of(tempFolder);
  sessionManager->AddRef();
  m_sessionManager = sessionManager;
  m_mainThread.store(std::this_thread::get_id());
  HRESULT hr = m_factory->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr, reinterpret_cast<void**>(&m_fileMP));
  if (FAILED(hr) || !m_fileMP) {
    FileManagerLog("CFileManager::Initialize FileMP2 not created:0x%x.\n", unsigned(hr));
    m_fileMP = nullptr;
    // A success code without an object still counts as a failure and becomes E_FAIL.
    return FAILED(hr) ? hr : E_FAIL;
  }
  return m_fileMP->Initialize(sessionManager);
}

HRESULT CFileManager::Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType,
                            uint32_t roomId, int32_t loginType, const char* localNodeId, const wchar_t* userName,
                            const char* userPassword, const char* roomPassword, const char* token,
                            IFileListNotify* notify) {
  // With a session open, all arguments are ignored, a different notify included. Logout must come
  // first to change server or notify.
  if (m_sessionId != 0) return S_OK;
  if (!m_sessionManager) return E_UNEXPECTED;
  // An empty link names no server: a room without a file server has no file list, and
  // its entry must not wait for a log-in that can only fail.
  if (!addrLink || !*addrLink || !roomNodeId || !localNodeId || !userName) return E_POINTER;
  m_mainThread.store(std::this_thread::get_id());
  // Started before the session is created, so that its first events find a worker. Logout stops
  // the worker, so each new log-in starts it again.
  StartThread();
  m_serverAppId = appId;
  m_serverAddrLink = addrLink;
  m_roomNodeId = roomNodeId;
  m_terminalType = terminalType;
  m_roomId = int32_t(roomId);
  m_loginNameType = uint8_t(loginType);
  m_userNodeId = localNodeId;
  m_userName = userName;
  // These three may be null. A std::string must not be assigned a null pointer, so null becomes
  // empty.
  m_userPassword = userPassword ? userPassword : "";
  m_roomPassword = roomPassword ? roomPassword : "";
  m_token = token ? token : "";
  // Not owned: it must stay valid until Logout or the destructor clears it.
  m_notify = notify;
  // Logout unbinds the processor, so a log-in after it binds it anew.
  if (!m_processor.IsBound()) m_processor.Init(m_sessionManager, this);
  WBASE_NOTIFY sessionNotify;
  sessionNotify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  sessionNotify.pCallback = &CFileManager::OnCallback;
  sessionNotify.nMessage = kSessionMsg;
  sessionNotify.nUserData = reinterpret_cast<uint64_t>(this);
  m_sessionId = m_sessionManager->CreateSession(addrLink, 0, appId, &sessionNotify);
  FileManagerLog("FileManager:CreateSession.svradd:%s..\n", addrLink);
  // S_OK means only that the session was asked for; SESSION_EVENT_CREATED leads on to the log-in
  // request.
  return m_sessionId != 0 ? S_OK : E_FAIL;
}

// The worker stops first so that no further record is handed to the main loop during the clean-up.
// Records already posted still run, but find no session, items or notify.
HRESULT CFileManager::Logout() {
  StopWorker();
  std::list<std::unique_ptr<FileTransferItem>> items;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    m_nextItemId = 1;
    for (const auto& item : m_items)
      if (m_fileMP && item->transferId) m_fileMP->StopFile(item->transferId);
    // The items move to the local list and are destroyed when the method returns, after the lock
    // is let go.
    items.swap(m_items);
  }
  // Must precede CloseListSession, which clears the id, and Uninit, which unbinds the processor
  // that writes the request.
  if (m_sessionId != 0) m_processor.WriteLogoutReq(m_sessionId);
  CloseListSession();
  m_processor.Uninit();
  m_notify = nullptr;
  m_userId = 0;
  m_right = 0;
  m_saveInServer = 0;
  return S_OK;
}

// ---- list operations ----

HRESULT CFileManager::AddDir(const GUID* guid, const GUID* parent, const wchar_t* displayName) {
  if (!guid || !displayName) return 0;
  if (m_sessionId == 0) return E_FAIL;
  WFILELISTITEM item;
  item.guidFile = *guid;
  if (parent) item.guidParent = *parent;
  CopyWide(item.szFileDisplayName, WFILELISTITEM::kNameChars, displayName);
  // The id from the log-in reply; it is 0 until that reply has come.
  item.dwCreatorID = m_userId;
  item.wFileType = 0;
  item.wFileServerAppID = m_serverAppId;
  m_processor.WriteAddDirReq(item, m_sessionId);
  return S_OK;
}

HRESULT CFileManager::DeleteDir(const GUID* guid) {
  if (!guid) return 0;
  if (m_sessionId == 0) return E_FAIL;
  m_processor.WriteDelDirReq(*guid, m_sessionId);
  return S_OK;
}

HRESULT CFileManager::DeleteFile(const GUID* guid) {
  if (!guid) return E_POINTER;
  if (m_sessionId == 0) return E_FAIL;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    if (FileTransferItem* item = FindByGuid(*guid, -1)) {
      if (m_fileMP && item->transferId) m_fileMP->StopFile(item->transferId);
      // Frees the item, so the pointer must not be used afterwards. The caller of the transfer
      // gets no event from here.
      RemoveItem(item->itemId);
    }
  }
  m_processor.WriteDelFileReq(*guid, m_sessionId);
  return S_OK;
}

HRESULT CFileManager::Rename(const GUID* guid, const wchar_t* displayName) {
  if (!guid || !displayName) return E_POINTER;
  if (m_sessionId == 0) return E_FAIL;
  // Only asks the server; the interface hears of the outcome through OnRenameRep.
  m_processor.WriteRenameReq(*guid, displayName, m_sessionId);
  return S_OK;
}

HRESULT CFileManager::MoveFile(const GUID* guid, const GUID* parent) {
  if (!guid || !parent) return E_POINTER;
  if (m_sessionId == 0) return E_FAIL;
  m_processor.WriteMoveFileReq(*guid, *parent, m_sessionId);
  return S_OK;
}

HRESULT CFileManager::Refresh() {
  if (m_sessionId == 0) return E_FAIL;
  m_processor.WriteRefreshReq(m_sessionId);
  return S_OK;
}

// ---- list replies ----

bool CFileManager::OnLoginRep(uint32_t userId, uint16_t result, uint8_t right, uint8_t saveInServer) {
  FileManagerLog("OnLoginRep UserID:%u,resuld:%u.\n", unsigned(userId), unsigned(result));
  if (result != 0) {
    // As with a failed session, the id is cleared before the report so that the notify can log in
    // again. Result 4101, for example, closes the session and reports error 11.
    CloseListSession();
    ReportLoginResult(MapResult(result));
    return true;
  }
  // Stored before the report, which reads these members.
  m_userId = userId;
  m_right = right;
  m_saveInServer = saveInServer;
  ReportLoginResult(0);
  return true;
}

bool CFileManager::OnAddFile(const WFILELISTITEM& item) {
  // The entry is passed on and not stored here; the pointer is promised for this call only, so a
  // notify copies what it keeps.
  if (m_notify) m_notify->OnAddFile(&item);
  return true;
}

bool CFileManager::OnDelFile(const GUID& guid) {
  if (m_notify) m_notify->OnDelFile(guid);
  return true;
}

bool CFileManager::OnAddDir(const WFILELISTITEM& item) {
  if (m_notify) m_notify->OnAddDir(&item);
  return true;
}

bool CFileManager::OnDelDir(const GUID& guid) {
  if (m_notify) m_notify->OnDelDir(guid);
  return true;
}

bool CFileManager::OnRenameRep(const GUID& guid, const wchar_t* name, uint16_t result) {
  // The server's result goes on unmapped, unlike a log-in refusal: 4101 arrives as 4101, not as
  // 11.
  if (m_notify) m_notify->OnRenameRep(guid, name, result);
  return true;
}

bool CFileManager::OnMoveFileRep(const GUID& guid, const GUID& parent, uint16_t result) {
  if (m_notify) m_notify->OnMoveFileRep(guid, parent, result);
  return true;
}
