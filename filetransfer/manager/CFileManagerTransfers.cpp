// The manager's uploads, downloads and the events of their transfers (see
// CFileManager.h for the threads).
#include "filetransfer/manager/CFileManager.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "filetransfer/manager/FileManagerLog.h"
#include "filetransfer/manager/FileManagerText.h"
#include "filetransfer/manager/JpegSize.h"

using filemanager::CopyWide;
using filemanager::FileManagerLog;
using filemanager::Utf8Of;
using filemanager::WideOf;

namespace {

// Files above 100,000,000 bytes are not probed for a picture size; FillFromPath leaves their width
// and height as they were.
constexpr uint32_t kMaxJpegProbeBytes = 100000000;
// An answer to a send request that counts as success without any transfer: OnSendFileRep reports
// the item finished at once and its transferId stays 0.
constexpr uint16_t kResultAlreadyHeld = 8200;
constexpr uint32_t kUrlChars = 256;
// Bound, per upload, on the converter states that wait for GetConvertInfo to fetch them.
constexpr size_t kMaxConvertStates = 256;
constexpr uint16_t kDocumentFileType = 2;  // a room file kind: a paged document

// A transfer id from "FileMP2": 0 and HRESULT failures both mean none was started.
bool IsTransferId(uint32_t id) { return id != 0 && (id & 0x80000000u) == 0; }

// Parameter of a refused upload's failure event.
uint16_t RefusalParam(uint16_t result) {
  // The parameter only refines the event; the mapped code is kept in item->error for GetErrorCode.
  // 8201 gives 3, while a result outside the list, such as 8300, gives 0 and still fails the
  // upload.
  switch (result) {
    case 8468:
      return 2;
    case 8201:
      return 3;
    case 8202:
      return 4;
    default:
      return 0;
  }
}

// A server address link must fit the item whole: a cut one would name another server.
// No link leaves the item's as it was.
bool TakeAddrLink(char* out, const char* link) {
  if (!link) return true;
  const size_t length = std::strlen(link);
  // strlen leaves out the closing zero, hence >=: a field of N bytes takes a link of at most N -
  // 1, and the copy of length + 1 brings the zero along.
  if (length >= size_t(WFILELISTITEM::kAddrLinkBytes)) return false;
  std::memcpy(out, link, length + 1);
  return true;
}

}  // namespace

// ---- items ----

CFileManager::FileTransferItem* CFileManager::FindItem(uint32_t itemId) {
  // The list owns the items, so the pointer is good only while the item stays listed. Callers hold
  // m_itemLock for the search and for their use of the result.
  for (const auto& item : m_items)
    if (item->itemId == itemId) return item.get();
  return nullptr;
}

// upload: 1 uploads only, 0 downloads only, -1 either.
CFileManager::FileTransferItem* CFileManager::FindByGuid(const GUID& guid, int upload) {
  // Nothing stops two items from having one GUID, for instance an upload and a download. New items
  // are appended, so the oldest match wins.
  for (const auto& item : m_items)
    if (item->file.guidFile == guid && (upload < 0 || item->upload == upload)) return item.get();
  return nullptr;
}

// Items still waiting for the server's answer have transferId 0. Without the early return a lookup
// of 0 would hit the first of them.
CFileManager::FileTransferItem* CFileManager::FindByTransfer(uint32_t transferId) {
  if (transferId == 0) return nullptr;
  for (const auto& item : m_items)
    if (item->transferId == transferId) return item.get();
  return nullptr;
}

// Call with m_itemLock held, and list the item before letting go: the id is not reserved until
// FindItem can see it. The counter wraps from kMaxItemId to 1, so 0 stays free to mean failure,
// and ids still in use after a wrap are passed over.
uint32_t CFileManager::TakeItemIdLocked() {
  for (uint32_t tries = 0; tries < kMaxItemId; ++tries) {
    const uint32_t id = m_nextItemId;
    m_nextItemId = id >= kMaxItemId ? 1 : id + 1;
    if (!FindItem(id)) return id;
  }
  FileManagerLog("CFileManager: every item id is held.\n");
  return 0;
}

// Destroys the item, so any pointer to it is dead afterwards. A transfer that runs for it has to
// be stopped first, as StopFile and CancelSendFile do.
void CFileManager::RemoveItem(uint32_t itemId) {
  m_items.remove_if([itemId](const std::unique_ptr<FileTransferItem>& item) { return item->itemId == itemId; });
}

// Only queues the event. Callers gather events under m_itemLock and hand them to Deliver once the
// lock is released.
void CFileManager::Report(Events* events, const FileTransferItem& item, uint32_t event, uint16_t param) {
  events->push_back({item.notify, event, param, item.itemId});
}

// Call without m_itemLock: a callback may well call back into the manager, for example StopFile,
// and a std::mutex cannot be locked twice by one thread.
void CFileManager::Deliver(const Events& events) {
  for (const PendingEvent& e : events) {
    if (e.notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK || !e.notify.pCallback) continue;
    // The low 16 bits carry the item id and the bits above them the parameter: parameter 4 for
    // item 7 gives 0x40007.
    const uint64_t lParam = (uint64_t(e.param) << 16) | (e.itemId & 0xFFFF);
    e.notify.pCallback(e.notify.nMessage, e.event, lParam, 0, e.notify.nUserData, &e.notify);
  }
}

// Routes a transfer's events to OnCallback, with this manager as user data. They name the
// transfer's id, which ProcessTransferEvent turns back into an item.
WBASE_NOTIFY CFileManager::TransferNotify() {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &CFileManager::OnCallback;
  notify.nMessage = kTransferMsg;
  notify.nUserData = reinterpret_cast<uint64_t>(this);
  return notify;
}

// ---- uploads ----

bool CFileManager::FillFromPath(FileTransferItem* item) {
  namespace fs = std::filesystem;
  std::string path = Utf8Of(item->localPath.c_str());
  FileManagerLog("CFileManager::StartSendFile [%s].\n", path.c_str());
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return false;
  if (fs::is_directory(status)) {
    FileManagerLog("CFileManager::StartSendFile [S_ISDIR].\n");
    // A directory is sent by way of its main file, which from here on supplies the size, name and
    // extension. localPath keeps naming the directory, and StartSendTransfer passes both.
    if (item->mainFileName.empty()) return false;
    path += "/" + Utf8Of(item->mainFileName.c_str());
  } else if (fs::is_regular_file(status)) {
    FileManagerLog("CFileManager::StartSendFile [S_ISREG].\n");
  } else {
    // Sockets, pipes and devices are refused. A symbolic link is judged by its target, because
    // status follows links.
    return false;
  }
  // A bare name without a slash is refused, so the path of a single file needs a directory part.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  // Measures the joined path, so for a directory it is the main file that counts. An empty file is
  // refused, and 4294967295 bytes is the largest size accepted.
  const uintmax_t size = fs::file_size(path, error);
  // Sizes travel as 32-bit values; a larger file cannot be described.
  if (error || size == 0 || size > 0xFFFFFFFFu || !fs::is_regular_file(path, error)) return false;
  WFILELISTITEM& file = item->file;
  file.dwFileSize = uint32_t(size);
  // Probed only when the caller gave neither side; a size from StartSendFile2's list item is kept.
  if (size <= kMaxJpegProbeBytes && file.wFileWidth == 0 && file.wFileHeight == 0) {
    const filemanager::PictureSize picture = filemanager::ReadJpegSize(path);
    // Held at the field's limit instead of wrapping: a width of 70000 becomes 65535, not 4464.
    file.wFileWidth = uint16_t(std::min<uint32_t>(picture.width, 0xFFFF));
    file.wFileHeight = uint16_t(std::min<uint32_t>(picture.height, 0xFFFF));
  }
  const std::wstring base = WideOf(path.substr(slash + 1));
  // The last dot divides the name: "plan.v2.pdf" gives the extension "PDF" and the name "plan.v2".
  // With no dot the whole base becomes the name and the extension stays empty.
  const size_t dot = base.rfind(L'.');
  // A given extension is kept as it is; upper case is applied only to one taken from the path.
  if (file.szFileExName[0] == L'\0' && dot != std::wstring::npos) {
    std::wstring extension = base.substr(dot + 1);
    for (wchar_t& c : extension) c = wchar_t(std::towupper(wint_t(c)));
    CopyWide(file.szFileExName, WFILELISTITEM::kExtensionChars, extension);
  }
  if (file.szFileName[0] == L'\0')
    CopyWide(file.szFileName, WFILELISTITEM::kNameChars, dot == std::wstring::npos ? base : base.substr(0, dot));
  return true;
}

// Takes either a fresh item, which is listed here, or one that is already in the list. For a
// listed item no lock is taken, because RunDeferred calls in with m_itemLock held and locking it
// again would hang.
uint32_t CFileManager::StartSendCommon(std::unique_ptr<FileTransferItem> fresh, FileTransferItem* existing) {
  FileTransferItem* item = fresh ? fresh.get() : existing;
  item->file.dwCreatorID = m_userId;
  item->upload = 1;
  const bool filled = FillFromPath(item);
  FileManagerLog("CFileManager::StartSendFile [%d].\n", filled ? 1 : 0);
  // A fresh item is destroyed here without ever being listed, and the caller sees 0. A listed item
  // stays, and it is up to the caller to report the failure.
  if (!filled) return 0;
  if (item->file.szFileDisplayName[0] == L'\0')
    std::wmemcpy(item->file.szFileDisplayName, item->file.szFileName, WFILELISTITEM::kNameChars);
  // Forgets a sub-file wish from an earlier run. TransferSubFile can set a new one while the
  // server's answer is awaited, and AdoptTransfer then applies it.
  item->requestedSubFile = kNoSubFile;
  item->limitToRange = 0;
  if (fresh) {
    // One lock covers choosing the id and listing the item; otherwise two threads could be given
    // the same id. The raw pointer item outlives the move, since only ownership changes hands.
    std::lock_guard<std::mutex> hold(m_itemLock);
    fresh->itemId = TakeItemIdLocked();
    if (fresh->itemId == 0) return 0;
    m_items.push_back(std::move(fresh));
  }
  // Written after the item is listed, because OnSendFileRep looks it up by GUID. This is just the
  // request; the transfer itself starts with that answer.
  m_processor.WriteSendFileReq(item->file.guidFile, item->file.szFileExName, item->file.dwFileSize,
                               item->saveInServer, item->convert, item->convertFormat.c_str(), item->convertQuality,
                               m_sessionId);
  return item->itemId;
}

uint32_t CFileManager::StartSendFile(const GUID* guid, const wchar_t* path, const wchar_t* mainFileName,
                                     const WBASE_NOTIFY* notify) {
  FileManagerLog("CFileManager::StartSendFile.\n");
  if (!guid || !path || !notify) return 0;
  auto item = std::make_unique<FileTransferItem>();
  item->file.guidFile = *guid;
  item->localPath = path;
  // The main file name may be null and is needed only when the path is a directory.
  item->mainFileName = mainFileName ? mainFileName : L"";
  item->notify = *notify;
  return BeginSend(std::move(item));
}

uint32_t CFileManager::StartSendFile2(const WFILELISTITEM* file, const wchar_t* path, const wchar_t* mainFileName,
                                      const WBASE_NOTIFY* notify) {
  FileManagerLog("CFileManager::StartSendFile2.\n");
  // The m_saveInServer flag is tested at once on the calling thread, even when the rest of the
  // start is deferred.
  if (!file || !path || !notify || !m_saveInServer.load()) return 0;
  auto item = std::make_unique<FileTransferItem>();
  // Name, extension and picture size given here survive, as FillFromPath fills only blanks. File
  // size and creator are replaced by the real file's size and by m_userId.
  item->file = *file;
  item->saveInServer = 1;
  // A count other than 0 is later preferred to the one the transfer reports, see
  // ProcessTransferEvent.
  item->subFileCount = file->wSubFileCount;
  item->localPath = path;
  item->mainFileName = mainFileName ? mainFileName : L"";
  item->notify = *notify;
  return BeginSend(std::move(item));
}

uint32_t CFileManager::StartSendFile3(const GUID* guid, const GUID* parent, const wchar_t* path,
                                      const wchar_t* displayName, uint8_t saveInServer, const char* convertFormat,
                                      uint16_t quality, const WBASE_NOTIFY* notify) {
  FileManagerLog("CFileManager::StartSendFile3.\n");
  // A conversion needs a named format. Quality runs from 0 to 1000; 1001 is refused.
  if (!guid || !path || !displayName || !convertFormat || !*convertFormat || quality > 1000 || !notify) return 0;
  auto item = std::make_unique<FileTransferItem>();
  item->file.guidFile = *guid;
  if (parent) item->file.guidParent = *parent;
  item->convert = 1;
  item->convertFormat = convertFormat;
  item->convertQuality = quality;
  item->saveInServer = saveInServer ? 1 : 0;
  // Set before the start so that StartSendCommon does not put the file's own name in its place; it
  // does so only for an empty display name.
  CopyWide(item->file.szFileDisplayName, WFILELISTITEM::kNameChars, displayName);
  FileManagerLog("CFileManager::StartSendFile3 wszFileDisplayName=%s.\n",
                 Utf8Of(item->file.szFileDisplayName).c_str());
  item->localPath = path;
  item->notify = *notify;
  return BeginSend(std::move(item));
}

uint32_t CFileManager::BeginSend(std::unique_ptr<FileTransferItem> item) {
  // On the main thread a failed start returns 0 and raises no event. From another thread the
  // caller gets an id first, and a failure follows as FILEMP_EVENT_FAILED.
  if (!OffMainThread()) return m_sessionId == 0 ? 0 : StartSendCommon(std::move(item), nullptr);
  return Defer(std::move(item), [](CFileManager* self, FileTransferItem* listed) {
    return self->StartSendCommon(nullptr, listed) != 0;
  });
}

// While m_mainThread still has its default value no thread counts as foreign, and every start
// takes the direct path.
bool CFileManager::OffMainThread() const {
  const std::thread::id main = m_mainThread.load();
  return main != std::thread::id() && main != std::this_thread::get_id();
}

// Lists the item at once, so that the caller has an id to work with, and leaves the step to the
// main loop. Returns 0 only when no id is free.
uint32_t CFileManager::Defer(std::unique_ptr<FileTransferItem> item, DeferredStep step) {
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    id = item->itemId = TakeItemIdLocked();
    if (id == 0) return 0;
    m_items.push_back(std::move(item));
  }
  std::shared_ptr<Bridge> bridge = m_bridge;
  // The task carries the id and not the item's address, since the item may be removed before the
  // task runs. The bridge is shared, so it outlives the manager if need be.
  platform::ProcessMainLoop().Post([bridge, id, step]() {
    CFileManager* owner = nullptr;
    {
      std::lock_guard<std::mutex> hold(bridge->lock);
      owner = bridge->owner;
      // The reference is taken under the bridge's lock and held until the step is done, so the
      // manager cannot go away in the middle of it. A null owner means there is nobody left to
      // work for.
      if (owner) owner->AddRef();
    }
    if (!owner) return;
    owner->RunDeferred(id, step);
    owner->Release();
  });
  return id;
}

// The step runs with m_itemLock held, so it must neither lock it again nor call back to the user.
// It returns false when nothing could be started.
void CFileManager::RunDeferred(uint32_t itemId, const DeferredStep& step) {
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = FindItem(itemId);
    // The item was stopped or cancelled before its turn came, so it ends without an event.
    if (!item) return;
    // Defer accepts items without looking at the session, so a closed one shows up here and is
    // reported as an event.
    if (m_sessionId == 0) {
      item->error = FILEMGR_ERROR_SESSION_CLOSED;
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    } else if (!step(this, item)) {
      item->error = FILEMGR_ERROR_NOTHING_TO_SEND;
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    }
  }
  Deliver(events);
}

// Ties a started transfer to its item, for uploads and downloads alike. On failure transferId goes
// back to 0, so no stale id can match later events.
void CFileManager::AdoptTransfer(FileTransferItem* item, uint32_t transferId, Events* events) {
  if (!IsTransferId(transferId)) {
    item->transferId = 0;
    item->error = FILEMGR_ERROR_START;
    Report(events, *item, FILEMP_EVENT_FAILED, 0);
    return;
  }
  item->transferId = transferId;
  // A sub-file asked for before there was a transfer was only noted by TransferSubFile; this is
  // where it takes effect.
  if (item->requestedSubFile != kNoSubFile)
    m_fileMP->TransferSubFile(item->transferId, item->requestedSubFile, item->range, item->limitToRange);
}

void CFileManager::StartSendTransfer(FileTransferItem* item, Events* events) {
  const WBASE_NOTIFY notify = TransferNotify();
  // With no transfer engine or an empty server link nothing is called, and the id of 0 makes
  // AdoptTransfer report the failed start.
  const uint32_t id =
      !m_fileMP || item->file.szFileServerAddrLink[0] == '\0'
          ? 0
          : m_fileMP->StartSendFile(&item->file.guidFile, m_userId, item->file.dwCheckCode,
                                    item->file.wFileServerAppID, item->file.szFileServerAddrLink, 0,
                                    item->localPath.c_str(),
                                    item->mainFileName.empty() ? nullptr : item->mainFileName.c_str(),
                                    m_sendRoot.c_str(), &notify);
  if (!IsTransferId(id)) FileManagerLog("CFileManager::OnSendFileRep 0 == pItem->dwFileMPID.\n");
  AdoptTransfer(item, id, events);
}

bool CFileManager::OnSendFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                                 const char* addrLink) {
  FileManagerLog("CFileManager::OnSendFileRep\n");
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    // Only an upload still waiting for its target: a repeated answer must not start a
    // second transfer over the first.
    FileTransferItem* item = nullptr;
    for (const auto& candidate : m_items)
      if (candidate->upload && candidate->transferId == 0 && candidate->file.guidFile == guid) {
        item = candidate.get();
        break;
      }
    // An answer nobody waits for is dropped, yet it counts as handled.
    if (!item) return true;
    if (result != 0 && result != kResultAlreadyHeld) {
      FileManagerLog("CFileManager::OnSendFileRep %u.\n", unsigned(result));
      item->error = MapResult(result);
      Report(&events, *item, FILEMP_EVENT_FAILED, RefusalParam(result));
    } else if (!TakeAddrLink(item->file.szFileServerAddrLink, addrLink)) {
      FileManagerLog("CFileManager::OnSendFileRep address link too long.\n");
      item->error = FILEMGR_ERROR_START;
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    } else {
      item->file.dwCheckCode = checkCode;
      item->file.wFileServerAppID = appId;
      // Queued after the check code, application id and link are stored, so a callback can read
      // them with GetFileSrvInfo. It also comes ahead of any failure that StartSendTransfer may
      // add.
      Report(&events, *item, FILEMP_EVENT_SRVINFO, 0);
      if (result == kResultAlreadyHeld)
        Report(&events, *item, FILEMP_EVENT_FINISHED, 0);
      else
        StartSendTransfer(item, &events);
    }
  }
  Deliver(events);
  return true;
}

// For a plain saved upload this is the true end: ProcessTransferEvent holds back the finished
// event until the server has taken the list entry. Conversions report through
// FILEMP_EVENT_CONVERTSTATE instead, with 2 for taken and 5 for refused.
bool CFileManager::OnAddFileRep(const GUID& guid, uint16_t result) {
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = FindByGuid(guid, 1);
    if (!item) return true;
    if (result != 0) {
      FileManagerLog("FileManager::Add File Reponse,FileID:%d,Result = %d.\n", int(item->itemId), int(result));
      item->error = MapResult(result);
      if (item->convert)
        Report(&events, *item, FILEMP_EVENT_CONVERTSTATE, 5);
      else
        Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    } else if (item->convert) {
      Report(&events, *item, FILEMP_EVENT_CONVERTSTATE, 2);
    } else {
      Report(&events, *item, FILEMP_EVENT_FINISHED, 0);
    }
  }
  Deliver(events);
  return true;
}

bool CFileManager::OnConvertFile(const FileConvertInfo& info) {
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = FindByGuid(info.guid, 1);
    if (!item) return true;
    // The server decides how many states it sends; only the newest are kept.
    if (item->convertStates.size() >= kMaxConvertStates) item->convertStates.pop_front();
    item->convertStates.push_back(info);
    // Only a finished conversion that is to be saved goes into the server's list. The answer
    // arrives in OnAddFileRep.
    if (info.dwConvertStatus == FileConvertInfo::kConverted && item->convert && item->saveInServer) {
      FileManagerLog("FileManager:OnConvertFile WriteAddFileReq :%d.\n", int(item->itemId));
      item->file.wFileWidth = uint16_t(info.dwFileWidth);
      item->file.wFileHeight = uint16_t(info.dwFileHeight);
      item->file.dwCheckCode = info.dwCheckCode;
      // The entry is a paged document: without its kind and page count no member can
      // open it as a board.
      item->file.wFileType = kDocumentFileType;
      // Held at the field's limit: 70000 pages are entered as 65535, not as 4464.
      item->file.wSubFileCount = uint16_t(std::min<uint32_t>(info.dwSubFileCount, 0xFFFF));
      // The converted pages lie on the server the state names.
      if (info.dwServerAppID != 0) item->file.wFileServerAppID = uint16_t(info.dwServerAppID);
      // Copies the state's whole array, so the item's link field must be at least as large.
      std::memcpy(item->file.szFileServerAddrLink, info.szServerAddrLink, sizeof info.szServerAddrLink);
      m_processor.WriteAddFileReq(item->file, m_sessionId);
    }
    // Parameter 1 says that a state is waiting; the user fetches it with GetConvertInfo.
    Report(&events, *item, FILEMP_EVENT_CONVERTSTATE, 1);
  }
  Deliver(events);
  return true;
}

// ---- downloads ----

uint32_t CFileManager::StartRecvFile(const GUID* guid, uint32_t checkCode, uint16_t appId, const char* addrLink,
                                     const wchar_t* folder, const wchar_t* fileName, uint8_t append,
                                     const WBASE_NOTIFY* notify) {
  // The result mixes ids and errors: a failure HRESULT has its top bit set, 0 means no session or
  // no free id, and other values are item ids.
  if (!guid || !addrLink || !folder || !notify) return uint32_t(E_POINTER);
  if (!m_fileMP) return uint32_t(E_UNEXPECTED);
  auto item = std::make_unique<FileTransferItem>();
  item->file.guidFile = *guid;
  item->upload = 0;
  item->append = append;
  item->localPath = folder;
  item->saveName = fileName ? fileName : L"";
  item->notify = *notify;
  if (OffMainThread()) {
    // The step runs after this call has returned, when the caller's buffers may be gone, so it
    // keeps its own copies.
    const GUID file = *guid;
    const std::string link = addrLink;
    return Defer(std::move(item), [file, checkCode, appId, link](CFileManager* self, FileTransferItem*) {
      self->m_processor.WriteRecvFileReq(file, checkCode, appId, link.c_str(), self->m_sessionId);
      return true;
    });
  }
  if (m_sessionId == 0) return 0;
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    id = item->itemId = TakeItemIdLocked();
    if (id == 0) return 0;
    m_items.push_back(std::move(item));
  }
  // Sent once the item is listed, so that OnRecvFileRep can find it by GUID.
  m_processor.WriteRecvFileReq(*guid, checkCode, appId, addrLink, m_sessionId);
  return id;
}

// Uses m_fileMP without a test; OnRecvFileRep has made it before calling.
void CFileManager::StartRecvTransfer(FileTransferItem* item, Events* events) {
  const WBASE_NOTIFY notify = TransferNotify();
  const uint32_t id =
      item->file.szFileServerAddrLink[0] == '\0'
          ? 0
          : m_fileMP->StartRecvFile(&item->file.guidFile, m_userId, item->file.dwCheckCode,
                                    item->file.wFileServerAppID, item->file.szFileServerAddrLink,
                                    item->localPath.c_str(), item->saveName.empty() ? nullptr : item->saveName.c_str(),
                                    item->append, m_recvRoot.c_str(), &notify);
  AdoptTransfer(item, id, events);
}

bool CFileManager::OnRecvFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                                 const char* addrLink) {
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = nullptr;
    // Only a download without a transfer qualifies, so a repeated answer cannot start a second
    // transfer over a running one.
    for (const auto& candidate : m_items)
      if (!candidate->upload && candidate->transferId == 0 && candidate->file.guidFile == guid) {
        item = candidate.get();
        break;
      }
    if (!item) return true;
    if (result != 0) {
      item->error = MapResult(result);
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    } else if (!m_fileMP || !TakeAddrLink(item->file.szFileServerAddrLink, addrLink)) {
      item->error = FILEMGR_ERROR_START;
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    } else {
      item->file.dwCheckCode = checkCode;
      item->file.wFileServerAppID = appId;
      StartRecvTransfer(item, &events);
    }
  }
  Deliver(events);
  return true;
}

// ---- transfer events ----

void CFileManager::ProcessTransferEvent(uint32_t event, uint32_t transferId, uint16_t param) {
  Events events;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = FindByTransfer(transferId);
    if (!item) return;
    // The bytes are over, but the file is not in the server's list yet. No event is raised here;
    // OnAddFileRep reports the end when the entry is answered.
    if (event == FILEMP_EVENT_FINISHED && item->upload && item->saveInServer && !item->convert) {
      FileManagerLog("CFileManager::ProcessFileMPNotify FILEMP_EVENT_FINISHED 1 dwFileID:%d.\n", int(item->itemId));
      wchar_t url[kUrlChars] = {};
      // If the URL cannot be had, the item keeps the one it has.
      if (m_fileMP->GetFileUrl(transferId, url, kUrlChars) == S_OK)
        CopyWide(item->file.szFileUrl, WFILELISTITEM::kUrlChars, url);
      item->file.wSubFileCount =
          item->subFileCount ? item->subFileCount : uint16_t(m_fileMP->GetSubFileCount(transferId));
      uint32_t total = 0, done = 0;
      // The total counted by the transfer replaces the size that FillFromPath measured on the
      // single file.
      if (m_fileMP->GetProgress(transferId, &total, &done) == S_OK) item->file.dwFileSize = total;
      m_processor.WriteAddFileReq(item->file, m_sessionId);
    } else if (event == FILEMP_EVENT_FINISHED && item->upload && item->convert) {
      FileManagerLog("CFileManager::ProcessFileMPNotify FILEMP_EVENT_FINISHED 2 dwFileID:%d.\n", int(item->itemId));
      // The upload is done with its transfer, but the item stays listed: the converter's states
      // still have to find it by GUID.
      m_fileMP->StopFile(transferId);
      Report(&events, *item, FILEMP_EVENT_FINISHED, 0);
    } else {
      FileManagerLog("CFileManager::Notify dwEvent:%u,wHiwordParam:%u,pItem->dwFileID:%d,lParam:%u.\n",
                     unsigned(event), unsigned(param), int(item->itemId),
                     unsigned((uint32_t(param) << 16) | (item->itemId & 0xFFFF)));
      Report(&events, *item, event, param);
    }
  }
  Deliver(events);
}

// ---- per-item operations ----

HRESULT CFileManager::GetFileSrvInfo(uint32_t itemId, uint32_t* checkCode, uint16_t* appId, char* addrLink,
                                     uint32_t capacity) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item) return E_FAIL;
  if (checkCode) *checkCode = item->file.dwCheckCode;
  if (appId) *appId = item->file.wFileServerAppID;
  const size_t length = std::strlen(item->file.szFileServerAddrLink);
  // A link that does not fit together with its zero is not copied, and the result is still S_OK: a
  // link of 20 bytes needs a capacity of 21.
  if (addrLink && length < capacity) std::memcpy(addrLink, item->file.szFileServerAddrLink, length + 1);
  return S_OK;
}

HRESULT CFileManager::GetConvertInfo(uint32_t itemId, FileConvertInfo* info) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  // The null test comes before the state is taken out, so a call without a buffer loses nothing.
  if (!item || !info || item->convertStates.empty()) return E_FAIL;
  *info = item->convertStates.front();
  // Each call uses up one state, oldest first; E_FAIL tells that the queue is empty.
  item->convertStates.pop_front();
  return S_OK;
}

uint32_t CFileManager::GetSubFileCount(uint32_t itemId) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item || !m_fileMP) return 0;
  return m_fileMP->GetSubFileCount(item->transferId);
}

HRESULT CFileManager::GetSubFileInfo(uint32_t itemId, uint32_t index, SubFileInfo* info) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item || !m_fileMP) return E_FAIL;
  return m_fileMP->GetSubFileInfo(item->transferId, index, info);
}

HRESULT CFileManager::TransferSubFile(uint32_t itemId, uint32_t index, uint32_t range, uint8_t limitToRange) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item) return E_FAIL;
  if (item->transferId && m_fileMP) return m_fileMP->TransferSubFile(item->transferId, index, range, limitToRange);
  // No transfer yet: the wish is kept for AdoptTransfer. The E_FAIL below therefore means "not
  // now", and a later wish replaces this one.
  item->requestedSubFile = index;
  item->range = range;
  item->limitToRange = limitToRange;
  return E_FAIL;
}

// Either restarts the transfer in place or, after the session errors and code 9, begins again with
// a new request to the server. An unknown id gives S_OK, and a failed attempt is told by event,
// not by the result.
HRESULT CFileManager::ReTransferFile(uint32_t itemId) {
  if (m_sessionId == 0) return E_FAIL;
  Events events;
  bool resendUpload = false;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    FileTransferItem* item = FindItem(itemId);
    if (!item) return S_OK;
    uint32_t error = item->error;
    if (item->transferId && m_fileMP) {
      // The transfer's own code outranks the stored one, unless it is 0 or has the top bit of a
      // failure HRESULT.
      const uint32_t own = m_fileMP->GetErrorCode(item->transferId);
      if (own != 0 && !(own & 0x80000000u)) error = own;
    }
    if (error != FILEMGR_ERROR_SESSION_FAILED && error != FILEMGR_ERROR_SESSION_CLOSED && error != 9) {
      if (!item->transferId || !m_fileMP || FAILED(m_fileMP->RestartFile(item->transferId))) {
        item->error = FILEMGR_ERROR_START;
        Report(&events, *item, FILEMP_EVENT_FAILED, 0);
      }
    } else {
      // Start over through the file-list server: the old transfer is let go.
      if (item->transferId && m_fileMP) m_fileMP->StopFile(item->transferId);
      // Back to the waiting state: the handlers of the server's answers accept only items whose
      // transferId is 0.
      item->transferId = 0;
      item->error = 0;
      if (item->upload) {
        // Just noted here, so that the file is examined again after the lock has been released.
        resendUpload = true;
      } else {
        item->requestedSubFile = kNoSubFile;
        m_processor.WriteRecvFileReq(item->file.guidFile, item->file.dwCheckCode, item->file.wFileServerAppID,
                                     item->file.szFileServerAddrLink, m_sessionId);
      }
    }
  }
  if (resendUpload) {
    // The item stays in the list under its id; only this main-thread call touches it
    // between the lock above and the one below.
    FileTransferItem* item = nullptr;
    {
      std::lock_guard<std::mutex> hold(m_itemLock);
      item = FindItem(itemId);
    }
    if (item && StartSendCommon(nullptr, item) == 0) {
      std::lock_guard<std::mutex> hold(m_itemLock);
      item->error = FILEMGR_ERROR_START;
      Report(&events, *item, FILEMP_EVENT_FAILED, 0);
    }
  }
  Deliver(events);
  return S_OK;
}

HRESULT CFileManager::PauseFile(uint32_t itemId) {
  if (m_sessionId == 0) return E_FAIL;
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  // An unknown item or one without a transfer is passed over, and the call still succeeds.
  if (item && item->transferId && m_fileMP) m_fileMP->PauseFile(item->transferId);
  return S_OK;
}

HRESULT CFileManager::StopFile(uint32_t itemId) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item) return E_FAIL;
  // The transfer ends before its item goes. Events it may still send find no item in
  // ProcessTransferEvent.
  if (item->transferId && m_fileMP) m_fileMP->StopFile(item->transferId);
  RemoveItem(itemId);
  return S_OK;
}

HRESULT CFileManager::CancelSendFile(const GUID* guid) {
  if (!guid) return E_POINTER;
  HRESULT hr = E_FAIL;
  {
    std::lock_guard<std::mutex> hold(m_itemLock);
    // Looks at uploads only; a download of the same GUID is left alone.
    if (FileTransferItem* item = FindByGuid(*guid, 1)) {
      if (item->transferId && m_fileMP) m_fileMP->StopFile(item->transferId);
      RemoveItem(item->itemId);
      hr = S_OK;
    }
  }
  // The server is told even when no local item was found; hr speaks only of the local one.
  if (m_sessionId != 0) m_processor.WriteCancelSendReq(*guid, m_sessionId);
  return hr;
}

HRESULT CFileManager::GetProgress(uint32_t itemId, uint32_t* total, uint32_t* transferred) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  // Fails until the server has answered and a transfer has started.
  if (!item || !item->transferId || !m_fileMP) return E_FAIL;
  return m_fileMP->GetProgress(item->transferId, total, transferred);
}

HRESULT CFileManager::GetFileUrl(uint32_t itemId, wchar_t* url, uint32_t capacity) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item || !item->transferId || !m_fileMP) return E_FAIL;
  return m_fileMP->GetFileUrl(item->transferId, url, capacity);
}

// Uses the same preference as ReTransferFile: a real code from the transfer first, then the item's
// stored error. An unknown item gives E_FAIL as an unsigned value.
uint32_t CFileManager::GetErrorCode(uint32_t itemId) {
  std::lock_guard<std::mutex> hold(m_itemLock);
  FileTransferItem* item = FindItem(itemId);
  if (!item) return uint32_t(E_FAIL);
  if (item->transferId && m_fileMP) {
    const uint32_t own = m_fileMP->GetErrorCode(item->transferId);
    if (own != 0 && !(own & 0x80000000u)) return own;
  }
  return item->error;
}
