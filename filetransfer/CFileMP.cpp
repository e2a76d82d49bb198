/*
 * Gives callers numeric ids for file transfers and passes their calls on to the sender or receiver
 * behind each id. Initialize supplies the session manager and allocator that the start calls hand
 * to a new transfer. The lock m_lock guards the map and the retired list, while each slot's
 * control lock puts stops and restarts of one transfer in order. StopFile, PauseFile, RestartFile
 * and Close leave m_lock before they stop or restart a transfer. A transfer stopped from its own
 * notify is parked as retired and dropped by a later call.
 */
#include "filetransfer/CFileMP.h"

#include <cstring>
#include <new>
#include <string>

#include "base/charset.h"
#include "filetransfer/CFileReceiver.h"
#include "filetransfer/CFileSender.h"
#include "filetransfer/FileMPLog.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/framework/iwlog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::FileMPLog;

namespace {

// The "FileMP" logger is shared by every component of this module; the last one to go
// stops the lines before letting it go.
std::mutex g_logUsersLock;
// Counts only the components that did get a logger; guarded by g_logUsersLock.
int g_logUsers = 0;

// The capacity is in UTF-8 bytes. A null text and a failed conversion both give an empty string.
// The length is taken from the first zero byte, so the unused rest of the buffer does not end up
// in the result.
std::string ToUtf8(const wchar_t* text, uint32_t capacity) {
  if (!text) return {};
  std::string out(capacity, '\0');
  const uint32_t written = WBASELIB::WideToUtf8(text, out.data(), capacity);
  if (written == 0) return {};
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

CFileMP::CFileMP(IUnknown* outer, IComponentFactory* factory) : CFrameUnknown("FileMP", outer, factory), m_factory(factory) {
  // A failure here costs only the log lines; the component works without a logger.
  if (FrameCreateLogger(factory, L"FileMP", 3, 3, &m_log) != S_OK) m_log = nullptr;
  std::lock_guard<std::mutex> hold(g_logUsersLock);
  if (m_log) {
    filetransfer::SetFileMPLog(m_log);
    ++g_logUsers;
  }
}

CFileMP::~CFileMP() {
  FileMPLog("CFileMP::~CFileMP.\n");
  // Close writes log lines and stops the transfers, so it has to come before the logger is given
  // up.
  Close();
  // A component without a logger was never counted, so it must not lower the count either.
  if (!m_log) return;
  std::lock_guard<std::mutex> hold(g_logUsersLock);
  if (--g_logUsers == 0) filetransfer::SetFileMPLog(nullptr);
  FrameReleaseLogger(m_log);
}

// Can be called again, as the destructor does: the second pass finds an empty map and null
// pointers.
void CFileMP::Close() {
  FileMPLog("CFileMP::Close.\n");
  std::map<uint32_t, std::shared_ptr<Slot>> transfers;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The transfers are taken out under the lock and stopped outside it. A stop waits for the
    // worker, and a worker inside a notify may be calling a method here that needs m_lock; holding
    // it would leave both waiting.
    transfers.swap(m_transfers);
  }
  for (auto& [id, slot] : transfers) {
    // Waits for a pause or restart of this transfer that is still in progress on another thread.
    std::lock_guard<std::mutex> control(slot->control);
    slot->transfer->Stop(true);
  }
  transfers.clear();
  ReapRetired();
  // Released only after the transfers, which were given these pointers, have been stopped and
  // dropped.
  if (m_sessionManager) m_sessionManager->Release();
  if (m_allocator) m_allocator->Release();
  m_sessionManager = nullptr;
  m_allocator = nullptr;
}

// Stops and drops the transfers that were stopped from their own notify. The list is swapped out
// first so that m_lock is free during the waits; the slots go when the local list does, unless
// another caller still holds one.
void CFileMP::ReapRetired() {
  std::vector<std::shared_ptr<Slot>> retired;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A call from a transfer's own notify leaves every retired one for a later call.
    for (const auto& slot : m_retired)
      if (slot->transfer->IsOwnThread()) return;
    retired.swap(m_retired);
  }
  for (auto& slot : retired) {
    std::lock_guard<std::mutex> control(slot->control);
    slot->transfer->Stop(true);
  }
}

FRAMEWORKSDK::INonDelegatingUnknown* CFileMP::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<CFileMP>(outer, factory, hr, E_FAIL);
}

HRESULT CFileMP::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IFileMP2)) return FrameGetInterface(static_cast<IFileMP2*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// Both interfaces are references held until Close releases them. A second call while either is
// held gets E_FAIL and changes nothing.
HRESULT CFileMP::Initialize(IUnknown* sessionManager) {
  if (!sessionManager) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_sessionManager || m_allocator) return E_FAIL;
  HRESULT hr = sessionManager->QueryInterface(IID_ISessionManager, reinterpret_cast<void**>(&m_sessionManager));
  if (FAILED(hr)) {
    m_sessionManager = nullptr;
    return hr;
  }
  hr = m_factory->QueryInterface(IID_IMemoryAllocator, reinterpret_cast<void**>(&m_allocator));
  if (FAILED(hr)) m_allocator = nullptr;
  return hr;
}

// Returns the new id, or 0 when the start fails. A null guid, address or notify instead gives the
// E_POINTER code as the return value, so a caller has to check for both.
uint32_t CFileMP::StartSendFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId,
                                const char* addrLink, uint8_t compress, const wchar_t* path,
                                const wchar_t* mainFileName, const char* tempRoot, const WBASE_NOTIFY* notify) {
  if (!guid || !addrLink || !notify) return uint32_t(E_POINTER);
  const std::string localPath = ToUtf8(path, 4096);
  const std::string mainName = ToUtf8(mainFileName, 1040);
  FileMPLog("CFileMP::StartSendFile:%s.\n", localPath.c_str());
  auto sender = std::make_unique<CFileSender>();
  if (tempRoot && *tempRoot) sender->SetTempRoot(tempRoot);
  // Held from here until the transfer is in the map. That keeps the chosen id from being given out
  // twice, and a notify from the new worker that asks about its id on this object waits until the
  // id can be found.
  std::lock_guard<std::mutex> hold(m_lock);
  if (!sender->SetSessionManager(m_sessionManager, m_allocator)) {
    FileMPLog("CFileMP::StartSendFile faild\n");
    return 0;
  }
  const uint32_t fileId = TakeFileIdLocked();
  // The start is tried only with a valid id and a non-empty path. An id used up by a failed start
  // is not given back; the counter has already moved past it.
  if (fileId == 0 || localPath.empty() || FAILED(sender->StartSend(*guid, fileId, userId, checkCode, appId, addrLink, compress,
                                                    localPath.c_str(), mainName.c_str(), *notify))) {
    FileMPLog("CFileMP::StartSendFile faild\n");
    sender->Stop(true);
    return 0;
  }
  auto slot = std::make_shared<Slot>();
  slot->id = fileId;
  slot->transfer = std::move(sender);
  m_transfers[fileId] = std::move(slot);
  FileMPLog("CFileMP::StartSendFile success and insert filemap, dwFileID:%u\n", unsigned(fileId));
  return fileId;
}

uint32_t CFileMP::StartRecvFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId,
                                const char* addrLink, const wchar_t* folder, const wchar_t* saveName, uint8_t append,
                                const char* tempRoot, const WBASE_NOTIFY* notify) {
  if (!guid || !addrLink || !notify) return uint32_t(E_POINTER);
  const std::string localPath = ToUtf8(folder, 4096);
  const std::string name = ToUtf8(saveName, 1040);
  FileMPLog("CFileMP::StartRecvFile %s.\n", localPath.c_str());
  auto receiver = std::make_unique<CFileReceiver>();
  if (tempRoot && *tempRoot) receiver->SetTempRoot(tempRoot);
  // Held up to the insertion for the same reasons as in StartSendFile.
  std::lock_guard<std::mutex> hold(m_lock);
  if (!receiver->SetSessionManager(m_sessionManager, m_allocator)) return 0;
  const uint32_t fileId = TakeFileIdLocked();
  // An empty folder, which is also what a failed conversion gives, is refused before the receiver
  // starts.
  if (fileId == 0 || localPath.empty() || FAILED(receiver->StartRecv(*guid, fileId, userId, checkCode, appId, addrLink,
                                                      localPath.c_str(), name.c_str(), append, *notify))) {
    receiver->Stop(true);
    return 0;
  }
  auto slot = std::make_shared<Slot>();
  slot->id = fileId;
  slot->transfer = std::move(receiver);
  m_transfers[fileId] = std::move(slot);
  return fileId;
}

// Needs m_lock held. Ids run up to kMaxFileId and wrap to 1, since 0 tells the caller that a start
// failed. The number of tries is bounded, so the search ends even when each id is taken.
uint32_t CFileMP::TakeFileIdLocked() {
  for (uint32_t tries = 0; tries < kMaxFileId; ++tries) {
    const uint32_t id = m_nextFileId;
    m_nextFileId = id >= kMaxFileId ? 1 : id + 1;
    if (m_transfers.count(id)) continue;
    bool retired = false;
    // A retired transfer keeps its id reserved until it is reaped, because its worker may still be
    // inside a notify under that id.
    for (const auto& slot : m_retired) retired = retired || slot->id == id;
    if (!retired) return id;
  }
  FileMPLog("CFileMP: every transfer id is held.\n");
  return 0;
}

// Needs m_lock held, and the plain pointer is good only as long as it is: StopFile takes the
// transfer out of the map under the same lock and may then delete it.
CFileTransfer* CFileMP::Find(uint32_t fileId) {
  auto it = m_transfers.find(fileId);
  return it == m_transfers.end() ? nullptr : it->second->transfer.get();
}

// The shared pointer keeps the transfer alive after m_lock is released, even if StopFile removes
// it from the map in the meantime.
std::shared_ptr<CFileMP::Slot> CFileMP::FindSlot(uint32_t fileId) {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_transfers.find(fileId);
  return it == m_transfers.end() ? nullptr : it->second;
}

// The lock covers only the lookup, so the test itself must keep the transfer from being stopped
// while it uses the pointer.
CFileTransfer* CFileMP::FindTransferForTest(uint32_t fileId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return Find(fileId);
}

// An unknown id gives 0, the same answer as a transfer without sub files.
uint32_t CFileMP::GetSubFileCount(uint32_t fileId) {
  FileMPLog("CFileMP::GetSubFileCount %d .\n", int(fileId));
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  return transfer ? transfer->GetSubFileCount() : 0;
}

HRESULT CFileMP::GetSubFileInfo(uint32_t fileId, uint32_t index, SubFileInfo* info) {
  FileMPLog("CFileMP::GetSubFileInfo %d %d.\n", int(fileId), int(index));
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  return transfer ? transfer->GetSubFileInfo(index, info) : E_FAIL;
}

HRESULT CFileMP::TransferSubFile(uint32_t fileId, uint32_t index, uint32_t range, uint8_t limitToRange) {
  FileMPLog("CFileMP::TransferSubFile dwFileID %d,dwFileIndex %d,dwRange %d,bLimitRange %d .\n", int(fileId),
            int(index), int(range), int(limitToRange));
  // Held across the call into the transfer, so StopFile cannot take it away halfway through.
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  return transfer ? transfer->TransferSubFile(index, range, limitToRange) : E_FAIL;
}

HRESULT CFileMP::RestartFile(uint32_t fileId) {
  ReapRetired();
  const std::shared_ptr<Slot> slot = FindSlot(fileId);
  if (!slot) return E_FAIL;
  if (slot->transfer->IsOwnThread()) return slot->transfer->Restart();  // refused there
  std::lock_guard<std::mutex> control(slot->control);
  return slot->transfer->Restart();
}

// The transfer stays in the map, so its id remains valid for RestartFile, progress queries and
// StopFile.
HRESULT CFileMP::PauseFile(uint32_t fileId) {
  ReapRetired();
  const std::shared_ptr<Slot> slot = FindSlot(fileId);
  if (!slot) return E_FAIL;
  // On the worker's own thread another caller may hold the control lock while it waits
  // for this very worker; the worker's stop does not wait, so it needs no lock.
  if (slot->transfer->IsOwnThread()) {
    slot->transfer->Stop(false);
    return S_OK;
  }
  std::lock_guard<std::mutex> control(slot->control);
  slot->transfer->Stop(false);
  return S_OK;
}

// An unknown id is a success, so stopping twice does no harm.
HRESULT CFileMP::StopFile(uint32_t fileId) {
  FileMPLog("CFileMP::StopFile dwFileID %d.\n", int(fileId));
  ReapRetired();
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_transfers.find(fileId);
    if (it == m_transfers.end()) return S_OK;
    slot = std::move(it->second);
    // Once erased, the id is unknown to other callers, and of two concurrent stops only one gets
    // the slot.
    m_transfers.erase(it);
  }
  if (slot->transfer->IsOwnThread()) {
    // Deleted once its worker has returned from this notify.
    slot->transfer->Stop(true);
    std::lock_guard<std::mutex> hold(m_lock);
    m_retired.push_back(std::move(slot));
    return S_OK;
  }
  // Declared after slot and therefore released before it: the mutex lives inside the slot, which
  // may be destroyed when this function returns.
  std::lock_guard<std::mutex> control(slot->control);
  slot->transfer->Stop(true);
  return S_OK;
}

HRESULT CFileMP::GetProgress(uint32_t fileId, uint32_t* total, uint32_t* transferred) {
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  if (!transfer) return E_FAIL;
  transfer->GetProgress(total, transferred);
  return S_OK;
}

HRESULT CFileMP::GetFileUrl(uint32_t fileId, wchar_t* url, uint32_t capacity) {
  FileMPLog("CFileMP::GetFileUrl dwFileID %d.\n", int(fileId));
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  if (!transfer) return E_FAIL;
  char text[512];
  // The length is compared in UTF-8 bytes, which are never fewer than the wide characters they
  // become, so the check errs on the strict side. A text of 100 bytes needs a capacity of 101 to
  // leave room for the terminator. A null buffer and a transfer that gives no URL return the same
  // code.
  if (!url || !transfer->GetFileUrl(text, sizeof(text)) || std::strlen(text) >= capacity) return E_OUTOFMEMORY;
  if (WBASELIB::Utf8ToWide(text, url, capacity) == 0) return E_OUTOFMEMORY;
  return S_OK;
}

// An unknown id gives 0 here, not an HRESULT.
uint32_t CFileMP::GetErrorCode(uint32_t fileId) {
  FileMPLog("CFileMP::GetErrorCode dwFileID %d.\n", int(fileId));
  std::lock_guard<std::mutex> hold(m_lock);
  CFileTransfer* transfer = Find(fileId);
  return transfer ? transfer->GetErrorCode() : 0;
}
