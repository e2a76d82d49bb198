/*
 * Runs a set of whiteboards on two threads. An open is checked and its board built on the caller's
 * thread, then the board's ownership travels as a raw pointer in a queued message to the worker
 * thread, which puts it in the map and handles later operations by board id. Session and file
 * events arrive on the same worker thread and are passed on to a board or to the notify. Init must
 * succeed before Create, and Destroy takes things down in a fixed order: worker, session, boards,
 * files. Map changes follow one pattern: move the board out under the lock, release it after
 * unlocking.
 */
#include "multiwhiteboard/MultiWBContainer.h"

#include <cstring>
#include <vector>

#include "filetransfer/IFileManager.h"
#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "multiwhiteboard/MsgDispatcher.h"
#include "multiwhiteboard/MultiWBSessionProcessor.h"
#include "multiwhiteboard/WBContainer.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

// Message values are 64-bit integers, so pointers travel in them as numbers. The step through
// uintptr_t gives the integer the pointer's own width before it is cast back. The cast checks
// nothing: T must be the type the poster put in.
template <class T>
T* Owned(uint64_t value) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// Release comes before delete, as on the other paths that drop a board which got through its Init.
void DeleteBoard(WBContainer* board) {
  if (board == nullptr) return;
  board->Release();
  delete board;
}

// Goes with operation 6 as its discard: it frees the board when the message is not handled. Once
// OnOperateMsg has taken the board, this is not called, so the board has one owner at a time.
void DiscardBoard(uint64_t value) { DeleteBoard(Owned<WBContainer>(value)); }

}  // namespace

MultiWBContainer::MultiWBContainer() = default;

MultiWBContainer::~MultiWBContainer() { Destroy(); }

// The pointers are stored together or not at all, so a non-null m_sessions tells Create that Init
// has succeeded.
bool MultiWBContainer::Init(IUnknown* outer, ISessionManager2* sessions, IFileManager* files) {
  if (outer == nullptr || sessions == nullptr || files == nullptr) {
    WBLog("MultiWBContainer::Init Fail.\n");
    return false;
  }
  m_outer = outer;
  m_sessions = sessions;
  m_files = files;
  return true;
}

bool MultiWBContainer::OnDispatcherThread() const { return m_dispatcher && m_dispatcher->OnDispatcherThread(); }

bool MultiWBContainer::Create(int32_t type, const GUID* serviceGuid, uint32_t localUserId, uint32_t checkCode,
                              uint16_t appId, const char* addrLink, IMultiWhiteBoardNotify* notify) {
  // The GUID and the link are required for every type, although only WB_OPENMODE_NETSHARE uses
  // them.
  if (serviceGuid == nullptr || localUserId == 0 || addrLink == nullptr || notify == nullptr ||
      m_sessions == nullptr) {
    WBLog("MultiWBContainer::Create Fail.\n");
    return false;
  }
  // A second Create leaves the first whiteboard before it starts the next.
  if (m_dispatcher) Destroy();
  // The constructor starts the thread at once, so both handlers are set before anything below can
  // cause a post.
  m_dispatcher = std::make_unique<MsgDispatcher>();
  m_dispatcher->OperateDispatcher()->SetHandler(this);
  m_session = std::make_unique<MultiWBSessionProcessor>();
  m_dispatcher->SessionDispatcher()->SetHandler(m_session.get());
  if (!m_session->Init(m_sessions, this, this)) {
    WBLog("MultiWBContainer::Create Fail.\n");
    Destroy();
    return false;
  }
  {
    // Stored before the session is created: its events run on the dispatcher thread and need the
    // notify.
    std::lock_guard<std::mutex> lock(m_lock);
    m_openType = type;
    m_notify = notify;
    m_localUserId = localUserId;
  }
  if (!m_fileManager.Init(type == WB_OPENMODE_LOCAL, this, m_outer, m_sessions, m_files,
                          m_dispatcher->FileDispatcher())) {
    WBLog("MultiWBContainer::Create Fail,Init File Manager Failed.\n");
    Destroy();
    return false;
  }
  if (type == WB_OPENMODE_NETSHARE) {
    // Written before CreateSession without the lock, because OnSessionCreated reads the GUID and
    // the check code on the dispatcher thread once the session is up.
    m_serviceGuid = *serviceGuid;
    m_checkCode = checkCode;
    m_appId = appId;
    m_addrLink = addrLink;
    WBASE_NOTIFY sessionNotify;
    m_dispatcher->SessionDispatcher()->GetNotify(&sessionNotify);
    if (!m_session->CreateSession(sessionNotify, appId, addrLink)) {
      WBLog("MultiWBContainer::Create Fail,Create Session Failed.\n");
      Destroy();
      return false;
    }
  }
  // A local whiteboard has all rights from the start. Other types begin with 0, so both Opens
  // refuse until an access mode with WB_ACCESS_DOC arrives.
  const uint32_t mode = type == WB_OPENMODE_LOCAL ? WB_ACCESS_ALL : 0;
  {
    // Set here as well as posted below, so an Open right after Create sees the mode without
    // waiting for the dispatcher thread.
    std::lock_guard<std::mutex> lock(m_lock);
    m_accessMode = mode;
  }
  // The third value defaults to 0, which is kAccessReplace: the mask becomes the whole mode.
  Post(WB_OP_SETACCESSMODE, mode);
  WBLog("MultiWBContainer::Create Success.\n");
  return true;
}

// Call it from outside the dispatcher thread, because Stop waits for the worker only then. It
// copes with a Create that got half way, since the dispatcher and the session are each checked for
// null.
void MultiWBContainer::Destroy() {
  // First of all, so that no handler is using a board or the session while they are taken down.
  // Opens still queued are freed here through DiscardBoard.
  if (m_dispatcher) m_dispatcher->Stop();
  if (m_session) {
    // The logout has to go out while the session is still there to carry it.
    m_session->Writer().Logout();
    m_session->Close();
  }
  // The boards were given pointers to the file manager and the session's processor, so they go
  // before either is cleared or deleted.
  RemoveAll();
  m_fileManager.Clear();
  // The session is closed and the transfers stopped, so nothing posts to the dispatcher
  // any more; the session processor goes after it, as its handler.
  m_dispatcher.reset();
  m_session.reset();
  // With the notify gone, both Opens return 0 until the next Create. m_folder is not reset and so
  // carries over to it.
  std::lock_guard<std::mutex> lock(m_lock);
  m_notify = nullptr;
}

// Ownership of value3 passes to this call whatever it returns. A caller must not free it after
// false, as the discard has already done so.
bool MultiWBContainer::Post(uint32_t code, uint64_t value2, uint64_t value3, void (*discard)(uint64_t)) {
  if (!m_dispatcher) {
    if (discard != nullptr) discard(value3);
    return false;
  }
  return m_dispatcher->OperateDispatcher()->PostOperate(code, value2, value3, discard);
}

uint32_t MultiWBContainer::AccessMode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_accessMode;
}

// Returns a copy, because the dispatcher thread may replace the folder as soon as the lock is
// released.
std::string MultiWBContainer::WBFolder() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_folder;
}

// Can be less than the number of successful opens: a board whose operation 6 is still queued is
// not in the map yet.
uint32_t MultiWBContainer::GetCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  uint32_t count = 0;
  for (const auto& [id, board] : m_boards) {
    if (board->IsOpen()) ++count;
  }
  return count;
}

// ---- the board map ----

WBContainer* MultiWBContainer::AllocWBContainer(uint32_t id) {
  auto board = std::make_unique<WBContainer>(id);
  std::lock_guard<std::mutex> lock(m_lock);
  board->SetOpenMode(m_openType);
  if (!board->Init(m_session ? &m_session->Processor() : nullptr, &m_fileManager, m_accessMode, m_notify)) {
    return nullptr;
  }
  board->SetWBFolder(m_folder);
  WBContainer* raw = board.get();
  // The key is the board's own Id(), not the argument. On a duplicate the mapped board stays and
  // the new one goes to m_spare, where RemoveAll still finds it if the caller never frees it.
  if (m_boards.count(raw->Id()) != 0) {
    // Returned unmapped: its caller frees it with FreeWBContainer.
    m_spare.push_back(std::move(board));
    return raw;
  }
  m_boards[raw->Id()] = std::move(board);
  return raw;
}

// The board must still be alive, since its id is read before the search. A pointer found in
// neither the map nor the spares is left alone.
void MultiWBContainer::FreeWBContainer(WBContainer* board) {
  if (board == nullptr) return;
  std::unique_ptr<WBContainer> gone;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_boards.find(board->Id());
    // The id alone is not enough, because a spare shares its id with a mapped board. With board A
    // mapped under 5 and B spare under 5, freeing B finds A here, sees that the pointers differ
    // and goes on to the spares.
    if (it != m_boards.end() && it->second.get() == board) {
      gone = std::move(it->second);
      m_boards.erase(it);
    } else {
      for (auto spare = m_spare.begin(); spare != m_spare.end(); ++spare) {
        if (spare->get() == board) {
          gone = std::move(*spare);
          m_spare.erase(spare);
          // The erase has invalidated the iterator, so the loop must end here.
          break;
        }
      }
    }
  }
  if (gone) gone->Release();
}

// The pointer outlives the lock. It stays good for a handler because boards leave the map on the
// dispatcher thread or after Stop; do not keep it beyond the current message.
WBContainer* MultiWBContainer::GetWBContainer(uint32_t id) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_boards.find(id);
  return it == m_boards.end() ? nullptr : it->second.get();
}

// An unknown id is ignored. The board is deleted on return, after Release and outside the lock.
void MultiWBContainer::RemoveWBContainer(uint32_t id) {
  std::unique_ptr<WBContainer> gone;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_boards.find(id);
    if (it == m_boards.end()) return;
    gone = std::move(it->second);
    m_boards.erase(it);
  }
  gone->Release();
}

// Swapping empties both containers at once, so lookups find nothing from then on. Every board is
// released before the first one is deleted, at the end of the function.
void MultiWBContainer::RemoveAll() {
  std::map<uint32_t, std::unique_ptr<WBContainer>> gone;
  std::vector<std::unique_ptr<WBContainer>> spare;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    gone.swap(m_boards);
    spare.swap(m_spare);
  }
  for (auto& [id, board] : gone) board->Release();
  for (auto& board : spare) board->Release();
}

// ---- opens, on the user interface's thread ----

std::unique_ptr<WBContainer> MultiWBContainer::PrepareLocalBoard(uint32_t ownerUserId, uint32_t rightsIndex,
                                                                 uint32_t mode) {
  // Built unmapped: the dispatcher thread may clear the map meanwhile. Operation 6
  // publishes it.
  auto board = std::make_unique<WBContainer>(0);
  std::lock_guard<std::mutex> lock(m_lock);
  board->SetOpenMode(m_openType);
  // Uses the caller's mode rather than m_accessMode, so a single board can start with the
  // own-board bit. On failure the board is deleted without Release.
  if (!board->Init(m_session ? &m_session->Processor() : nullptr, &m_fileManager, mode, m_notify)) return nullptr;
  board->SetWBFolder(m_folder);
  board->SetOwner(ownerUserId);
  board->SetRightsIndex(static_cast<int32_t>(rightsIndex));
  return board;
}

uint32_t MultiWBContainer::Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* path, const uint32_t* size,
                                uint32_t length) {
  // Returns the new board's id, or 0 for any failure. The file is opened on this thread; the map
  // entry follows on the dispatcher thread.
  if (path == nullptr) {
    WBLog("MultiWBContainer::Open2 Fail, szFilePath == NULL.\n");
    return 0;
  }
  uint32_t mode = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_notify == nullptr) {
      WBLog("MultiWBContainer::Open2 Fail, NULL == m_notify.\n");
      return 0;
    }
    if ((m_accessMode & WB_ACCESS_DOC) == 0) {
      WBLog("MultiWBContainer::Open2 Fail, !(m_access_mode & WB_ACCESS_DOC ).\n");
      return 0;
    }
    // The own-board bit goes into this board's mode alone; m_accessMode is left as it is, unlike
    // in the other Open.
    mode = m_accessMode | (ownerUserId == m_localUserId ? WB_ACCESS_OWN : 0);
  }
  std::unique_ptr<WBContainer> board = PrepareLocalBoard(ownerUserId, rightsIndex, mode);
  if (!board) {
    WBLog("MultiWBContainer::Open2 Fail, NULL == pWBContainer.\n");
    return 0;
  }
  std::string folder, name, extension;
  const bool split = GetFilePathInfo(path, &folder, &name, &extension);
  bool opened = false;
  // The picture path needs both dimensions and a length. A picture with size {800, 0}, or with no
  // size at all, is opened by name like any other document.
  if (split && IsWBPictureFile(extension) && size != nullptr && size[0] != 0 && size[1] != 0 && length != 0) {
    opened = board->OnLocalOpenWithPicture(name.c_str(), path, size, length);
  } else {
    opened = board->OnLocalOpenWithName(path);
  }
  if (!opened) {
    board->Release();
    return 0;
  }
  // Read before the board is handed over: once posted, the dispatcher thread may already have
  // mapped or even deleted it.
  const uint32_t id = board->Id();
  // release() gives up ownership before the call, and DiscardBoard frees the board if the post
  // fails. The queue keeps its order, so operations posted with the returned id run after the
  // board is mapped.
  if (!Post(WB_OP_OPEN, id, reinterpret_cast<uintptr_t>(board.release()), &DiscardBoard)) return 0;
  WBLog("MultiWBContainer::Open2 Success :%u.\n", id);
  return id;
}

uint32_t MultiWBContainer::Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM& item) {
  uint32_t mode = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // One file may be open on one board only: a GUID that a mapped board already has, compared
    // byte by byte, is refused.
    for (const auto& [id, board] : m_boards) {
      const GUID guid = board->FileGuid();
      if (std::memcmp(&guid, &item.guidFile, sizeof(GUID)) == 0) {
        WBLog("MultiWBContainer::Open Fail, IsHaveSameWB.\n");
        return 0;
      }
    }
    if (m_notify == nullptr) {
      WBLog("MultiWBContainer::Open Fail, NULL == m_notify.\n");
      return 0;
    }
    if ((m_accessMode & WB_ACCESS_DOC) == 0) {
      WBLog("MultiWBContainer::Open Fail, !(m_access_mode & WB_ACCESS_DOC ).\n");
      return 0;
    }
    // The local user's own document: the core keeps the own-board bit until the next
    // access mode, so boards allocated meanwhile start with it.
    if (ownerUserId == m_localUserId) m_accessMode |= WB_ACCESS_OWN;
    mode = m_accessMode;
  }
  std::unique_ptr<WBContainer> board = PrepareLocalBoard(ownerUserId, rightsIndex, mode);
  if (!board) {
    WBLog("MultiWBContainer::Open Fail, NULL == pWBContainer.\n");
    return 0;
  }
  if (!board->OnLocalOpenWithRemoteFile(item)) {
    board->Release();
    return 0;
  }
  const uint32_t id = board->Id();
  if (!Post(WB_OP_OPEN, id, reinterpret_cast<uintptr_t>(board.release()), &DiscardBoard)) return 0;
  WBLog("MultiWBContainer::Open Success :%u.\n", id);
  return id;
}

// ---- operations, on the dispatcher thread ----

void MultiWBContainer::ApplyAccessMode(uint32_t mask, uint32_t how) {
  // Pointers are collected under the lock and the boards called after it is released. They stay
  // valid because removals run on this same thread.
  std::vector<WBContainer*> boards;
  uint32_t local = 0;
  uint32_t mode = mask;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // With mode 5 and mask 3, a grant gives 7, a withdrawal 4 and a replace 3. Any other value of
    // how also replaces.
    if (how == kAccessGrant) mode = m_accessMode | mask;
    else if (how == kAccessWithdraw) mode = m_accessMode & ~mask;
    m_accessMode = mode;
    local = m_localUserId;
    for (const auto& [id, board] : m_boards) boards.push_back(board.get());
  }
  // Every board, mode 0 included: the own-board bit marks the local user's boards.
  for (WBContainer* board : boards)
    board->SetAccessMode(mode | (board->Data().m_userId == local ? WB_ACCESS_OWN : 0));
}

void MultiWBContainer::SetFolderEverywhere(const std::string& folder) {
  std::vector<WBContainer*> boards;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored before the existing boards are updated, so a board prepared meanwhile takes the new
    // folder.
    m_folder = folder;
    for (const auto& [id, board] : m_boards) boards.push_back(board.get());
  }
  m_fileManager.SetWBFolder(folder.c_str());
  for (WBContainer* board : boards) board->SetWBFolder(folder);
}

void MultiWBContainer::SetWBFolderNow(const std::string& folder) { SetFolderEverywhere(folder); }

// value1 is the code, value2 a board id or a plain setting, value3 a number or an owned pointer.
// Cases with a pointer wrap it in a unique_ptr at once, so it is freed on every path. The first
// switch handles the core's own operations and returns; the rest falls through to the board
// lookup.
void MultiWBContainer::OnOperateMsg(const WBDispatchMsg& msg) {
  const uint32_t code = static_cast<uint32_t>(msg.value1);
  const uint32_t id = static_cast<uint32_t>(msg.value2);
  switch (code) {
    // Here value2 is the access mask, and value3 says how to apply it.
    case WB_OP_SETACCESSMODE: ApplyAccessMode(id, static_cast<uint32_t>(msg.value3)); return;
    case WB_OP_SETWBFOLDER: {
      std::unique_ptr<std::string> folder(Owned<std::string>(msg.value3));
      if (folder) SetFolderEverywhere(*folder);
      return;
    }
    case WB_OP_SETCONVERTOUTTYPE: m_convertOutType = static_cast<int32_t>(id); return;
    case WB_OP_SETPARENTGUID: {
      std::unique_ptr<GUID> guid(Owned<GUID>(msg.value3));
      if (guid) m_fileManager.SetParentGuid(*guid);
      return;
    }
    case WB_OP_SETPAGECOUNT: m_fileManager.SetDownloadPageCount(id); return;
    case WB_OP_OPEN: {
      std::unique_ptr<WBContainer> board(Owned<WBContainer>(msg.value3));
      if (!board) return;
      WBContainer* raw = board.get();
      {
        std::lock_guard<std::mutex> lock(m_lock);
        // The move leaves the local pointer null, so a board still held afterwards means that its
        // id was already taken.
        if (m_boards.count(raw->Id()) == 0) m_boards[raw->Id()] = std::move(board);
      }
      if (board) {
        board->Release();
        return;
      }
      // Called once the board is mapped and the lock released, so events that name its id can find
      // it.
      raw->OnLocalOpen();
      return;
    }
    case WB_OP_CLEAR: {
      std::vector<WBContainer*> boards;
      {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const auto& [boardId, board] : m_boards) boards.push_back(board.get());
      }
      for (WBContainer* board : boards) board->OnLocalClose();
      // Also drops the spares, which got no OnLocalClose above.
      RemoveAll();
      return;
    }
    case WB_OP_CLOSE:
      if (WBContainer* board = GetWBContainer(id)) {
        board->OnLocalClose();
        // Goes by id rather than by the pointer, so it does nothing if the board has already left
        // the map.
        RemoveWBContainer(id);
      }
      return;
    default: break;
  }
  // May be null, as the board can be closed while an operation for it waits in the queue. There is
  // no early return, because the cases below must still free what value3 owns.
  WBContainer* board = GetWBContainer(id);
  switch (code) {
    case WB_OP_UPLOAD:
      if (board) board->OnLocalUploadDocument(msg.value3 != 0);
      break;
    case WB_OP_SETBKCOLOR:
      if (board) board->SetBkColorIndex(static_cast<int32_t>(msg.value3));
      break;
    case WB_OP_SETCURPAGE:
      if (board) board->SetCurPage(static_cast<int32_t>(msg.value3));
      break;
    case WB_OP_SETCURZOOM:
      if (board) board->SetCurZoom(static_cast<int32_t>(msg.value3));
      break;
    case WB_OP_ROTATE:
      if (board) board->Rotate(static_cast<int32_t>(msg.value3));
      break;
    case WB_OP_SETSCROLL: {
      std::unique_ptr<WBPoint> point(Owned<WBPoint>(msg.value3));
      if (board && point) board->SetScroll(*point);
      break;
    }
    case WB_OP_SETACTIVE:
      if (board) board->SetActive(msg.value3 != 0);
      break;
    case WB_OP_SETINDICATOR: {
      std::unique_ptr<WBPoint> point(Owned<WBPoint>(msg.value3));
      if (board && point) board->SetIndicator(*point);
      break;
    }
    case WB_OP_ADDOBJECT: {
      std::unique_ptr<ObjectOp> op(Owned<ObjectOp>(msg.value3));
      // The object moves into the board, and only the emptied ObjectOp is freed here.
      if (board && op && op->object) board->OnLocalAddObject(op->page, std::move(op->object));
      break;
    }
    case WB_OP_MODIFYOBJECT: {
      std::unique_ptr<ObjectOp> op(Owned<ObjectOp>(msg.value3));
      // The board only borrows the object, which is deleted with op when the case ends; it must
      // not keep the pointer.
      if (board && op && op->object) board->OnLocalModifyObject(op->page, op->object.get());
      break;
    }
    case WB_OP_DELOBJECT: {
      // Two numbers share value3: the page in the high 32 bits, the object id in the low 32.
      // 0x0000000200000007 means object 7 on page 2. The cast through int32_t lets a negative page
      // survive: high bits 0xFFFFFFFF give -1.
      const int32_t page = static_cast<int32_t>(static_cast<uint32_t>(msg.value3 >> 32));
      const uint32_t objectId = static_cast<uint32_t>(msg.value3);
      if (board) board->OnLocalDelObject(page, objectId);
      break;
    }
    default:
      // For an unknown code the type behind value3 is not known here, so only the poster's own
      // discard can free it.
      if (msg.discard != nullptr) msg.discard(msg.value3);
      break;
  }
}

// ---- session and document events, on the dispatcher thread ----

IMultiWhiteBoardNotify* MultiWBContainer::Notify() {
  // Returns the pointer so that callers use it after the lock is gone. std::mutex is not
  // recursive: a notify that called GetCount or Open with the lock held would deadlock.
  std::lock_guard<std::mutex> lock(m_lock);
  return m_notify;
}

void MultiWBContainer::OnSessionCreated() {
  if (m_session) m_session->Writer().Login(m_localUserId, m_checkCode, &m_serviceGuid);
}

void MultiWBContainer::OnSessionCreateFailed() {
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnConnectFail();
}

void MultiWBContainer::OnSessionClosed() {
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnLogout(1);
}

void MultiWBContainer::OnLoginRep(uint16_t result) {
  // 0 means success. The writer learns the state before the notify runs and before the document is
  // asked for.
  if (m_session) m_session->Writer().SetLoggedIn(result == 0);
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnLoginRep(result);
  if (m_session) m_session->Writer().GetDoc();
}

void MultiWBContainer::OnBye() {
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnLogout(1);
}

void MultiWBContainer::OnClearDoc() {
  // Told first, while the boards are still in the map.
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnCloseAllWB();
  RemoveAll();
}

// Takes effect at the next MayAddBoard; boards beyond a lowered limit stay.
void MultiWBContainer::SetBoardLimits(size_t perOwner, size_t total) {
  m_boardsPerOwner = perOwner;
  m_boardsInAll = total;
}

bool MultiWBContainer::MayAddBoard(uint32_t owner) {
  size_t all = 0, owned = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    all = m_boards.size();
    // Adds 1 for each board of this owner, as the comparison yields a bool. Boards that are mapped
    // but not open count too.
    for (const auto& [id, board] : m_boards) owned += board->Data().m_userId == owner;
  }
  // Both limits are exclusive: with 32 per owner, an owner of 31 may add one and an owner of 32
  // may not.
  if (all < m_boardsInAll && owned < m_boardsPerOwner) return true;
  // The first refusal and then every 1,000th are logged.
  if (m_refusedBoards++ % 1000 == 0)
    WBLog("MultiWBContainer::MayAddBoard refused a board of user %u: %zu of theirs, %zu in all (%u refused).\n",
          unsigned(owner), owned, all, unsigned(m_refusedBoards));
  return false;
}

void MultiWBContainer::OnDocumentIncomplete() {
  WBLog("MultiWBContainer::OnDocumentIncomplete.\n");
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnMessage(0, 0, kWBDocIncompleteMessage);
}

void MultiWBContainer::OnGetDocRep() {
  if (m_session) m_session->Processor().InsertWBSel(0);
  if (IMultiWhiteBoardNotify* notify = Notify()) notify->OnGetDocRep();
}

// ---- file events, on the dispatcher thread ----

void MultiWBContainer::OnGetSubFile(uint32_t boardId, const GUID& guid, int32_t index, const wchar_t* path) {
  // A transfer can outlast its board, so an event for an id no longer in the map is dropped. The
  // next three handlers do the same.
  if (WBContainer* board = GetWBContainer(boardId)) board->OnGetSubFile(guid, index, path);
}

void MultiWBContainer::OnFileError(uint32_t boardId, const GUID& guid, bool upload) {
  if (WBContainer* board = GetWBContainer(boardId)) board->OnFileError(guid, upload);
}

void MultiWBContainer::OnFileFinished(uint32_t boardId, const GUID& guid, bool upload) {
  if (WBContainer* board = GetWBContainer(boardId)) board->OnFileFinished(guid, upload);
}

void MultiWBContainer::OnFileProgress(uint32_t boardId, const GUID& guid, bool upload, uint32_t total,
                                      uint32_t done) {
  if (WBContainer* board = GetWBContainer(boardId)) board->OnFileProgress(guid, upload, total, done);
}

int32_t MultiWBContainer::OnAddFileNode(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId,
                                        const char* link) {
  // 0 tells the caller that nothing was passed on, because the board or the session is gone. 1
  // means that AddFile was called, not that the service accepted the file.
  if (GetWBContainer(boardId) == nullptr || !m_session) return 0;
  m_session->Processor().AddFile(boardId, guid, checkCode, appId, link);
  return 1;
}

}  // namespace multiwhiteboard
