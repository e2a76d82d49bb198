/*
 * Turns user interface calls into checked operations for the core. Most setters pass an operation
 * code, a 32-bit argument and often a 64-bit payload to Post; larger arguments are copied to the
 * heap and travel as a pointer with a matching deleter. S_OK from these methods means that the
 * operation was accepted, not that it has been carried out. Initialize has to succeed first
 * because it builds m_core, and Create then starts the core. Create, Destroy, GetCount and both
 * Open overloads call the core directly.
 */
#include "multiwhiteboard/MultiWhiteBoardImp.h"

#include <new>

#include "base/Utf16Text.h"
#include "filetransfer/IFileManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "multiwhiteboard/MultiWBContainer.h"
#include "multiwhiteboard/MultiWBFileManager.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

// Deleter given to Post beside a payload made by Handed. T has to be the exact type handed over:
// the integer carries no type, and delete picks the destructor from T.
template <class T>
void DeleteOwned(uint64_t value) {
  delete reinterpret_cast<T*>(static_cast<uintptr_t>(value));
}

// Turns a heap pointer into the integer payload of Post. The callers do not touch the object
// afterwards, not even when Post fails, so its release is left to Post and the deleter.
template <class T>
uint64_t Handed(T* value) {
  return reinterpret_cast<uintptr_t>(value);
}

// A folder as UTF-8 text that fits its field; empty otherwise.
std::string FolderText(const wchar_t* folder) {
  // The size does not count the terminating zero, so the longest text accepted has kWBFolderBytes
  // - 1 bytes. Null, unconvertible and overlong folders all give an empty text, which the callers
  // refuse just like a folder that was empty from the start.
  std::string out;
  if (folder == nullptr || !WBASELIB::WideToUtf8String(folder, &out) || out.size() >= kWBFolderBytes) return {};
  return out;
}

}  // namespace

IMultiWhiteBoardImp::IMultiWhiteBoardImp(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MultiWhiteBoard", outer, factory), m_factory(factory) {}

// The core was initialised with both managers, so it is stopped and deleted while the references
// held here still keep them alive. Releasing them first could leave it with dead pointers.
IMultiWhiteBoardImp::~IMultiWhiteBoardImp() {
  if (m_core) m_core->Destroy();
  m_core.reset();
  if (m_allocator != nullptr) m_allocator->Release();
  if (m_files != nullptr) m_files->Release();
  if (m_sessions != nullptr) m_sessions->Release();
}

FRAMEWORKSDK::INonDelegatingUnknown* IMultiWhiteBoardImp::CreateInstance(IUnknown* outer,
                                                                        IComponentFactory* factory, HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<IMultiWhiteBoardImp>(outer, factory, hr, E_FAIL);
}

HRESULT IMultiWhiteBoardImp::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IWMultiWhiteBoard))
    return FrameGetInterface(static_cast<IWMultiWhiteBoard*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// A repeated call returns S_OK at once and ignores its arguments, even if they name other
// managers. Members are set only after the core's Init has succeeded, so a failed call changes
// nothing and can be tried again.
HRESULT IMultiWhiteBoardImp::Initialize(ISessionManager2* sessionManager, IFileManager* fileManager) {
  if (m_core) return S_OK;
  if (sessionManager == nullptr || fileManager == nullptr) return E_POINTER;
  void* allocator = nullptr;
  if (FAILED(m_factory->QueryInterface(IID_IMemoryAllocator, &allocator)) || allocator == nullptr) {
    WBLog("IMultiWhiteBoardImp::Initialize Fail.\n");
    return 1;
  }
  auto core = std::make_unique<MultiWBContainer>();
  if (!core->Init(m_factory, sessionManager, fileManager)) {
    // The allocator is the only reference taken so far; the managers get their AddRef after this
    // point, so there is nothing else to give back.
    static_cast<IMemoryAllocator*>(allocator)->Release();
    return 1;
  }
  m_allocator = static_cast<IMemoryAllocator*>(allocator);
  sessionManager->AddRef();
  fileManager->AddRef();
  m_sessions = sessionManager;
  m_files = fileManager;
  m_core = std::move(core);
  return S_OK;
}

HRESULT IMultiWhiteBoardImp::Create(int32_t mode, const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode,
                                    uint16_t appId, const char* addrLink, const wchar_t* userDataPath,
                                    IMultiWhiteBoardNotify* notify) {
  const std::string folder = FolderText(userDataPath);
  // The folder is checked before the core is started, so a bad path does not leave a running core
  // behind a failed call.
  if (!m_core || folder.empty()) {
    WBLog("IMultiWhiteBoardImp::Create m_pMultiWBCore == NULL || szWBTempFolder == NULL .\n");
    return 1;
  }
  if (!m_core->Create(mode, &serverGuid, localUserId, checkCode, appId, addrLink, notify)) {
    WBLog("IMultiWhiteBoardImp::Create m_pMultiWBCore->Create Fail.\n");
    return 1;
  }
  // Set by a direct call, whereas SetWBFolder posts the change to the queue.
  m_core->SetWBFolderNow(folder);
  return S_OK;
}

// The core is stopped but not deleted. A later Initialize therefore returns S_OK with the same
// core, and the destructor calls the core's Destroy once more.
HRESULT IMultiWhiteBoardImp::Destroy() {
  if (!m_core) return 1;
  m_core->Destroy();
  return S_OK;
}

HRESULT IMultiWhiteBoardImp::SetAccessMode(uint32_t mask, uint32_t how) {
  if (!m_core || how > kAccessGrant) return 1;
  // Grants and withdrawals combine with the mode on the dispatcher thread, in posting order.
  return m_core->Post(WB_OP_SETACCESSMODE, mask, how) ? S_OK : 1;
}

HRESULT IMultiWhiteBoardImp::SetParentGuid(const GUID* guid) {
  if (!m_core || guid == nullptr) {
    WBLog("IMultiWhiteBoardImp::SetParentGuid Fail.\n");
    return 1;
  }
  // The operation is handled later on another thread, when the caller's GUID may be gone, so a
  // heap copy travels with it.
  return m_core->Post(WB_OP_SETPARENTGUID, 0, Handed(new GUID(*guid)), &DeleteOwned<GUID>) ? S_OK : 1;
}

const char* IMultiWhiteBoardImp::GetFileFilter(uint32_t flags) {
  if (!m_core) return nullptr;
  // Kept per flag value: a text handed out stays readable as long as the component.
  std::lock_guard<std::mutex> hold(m_filtersLock);
  // Adding entries to a std::map does not move the existing ones, so pointers returned earlier
  // stay valid while new flags are added. The text is built on the first request for a flag value
  // and not changed afterwards, since rewriting it could invalidate a pointer already handed out.
  auto [it, added] = m_filters.try_emplace(flags);
  if (added) it->second = WBFileFilterText(flags);
  return it->second.c_str();
}

HRESULT IMultiWhiteBoardImp::SetWBFolder(const wchar_t* folder) {
  const std::string text = FolderText(folder);
  if (!m_core || text.empty()) {
    WBLog("IMultiWhiteBoardImp::SetWBFolder Fail.\n");
    return 1;
  }
  return m_core->Post(WB_OP_SETWBFOLDER, 0, Handed(new std::string(text)), &DeleteOwned<std::string>) ? S_OK : 1;
}

HRESULT IMultiWhiteBoardImp::SetDefaultConvertDocOutType(int32_t type) {
  if (!m_core) return 1;
  return m_core->Post(WB_OP_SETCONVERTOUTTYPE, static_cast<uint32_t>(type)) ? S_OK : 1;
}

HRESULT IMultiWhiteBoardImp::SetDefaultDownloadPageCount(uint32_t count) {
  if (!m_core) return 1;
  return m_core->Post(WB_OP_SETPAGECOUNT, count) ? S_OK : 1;
}

uint32_t IMultiWhiteBoardImp::GetCount() { return m_core ? m_core->GetCount() : 1; }

HRESULT IMultiWhiteBoardImp::Clear() {
  if (!m_core) return 1;
  return m_core->Post(WB_OP_CLEAR, 0) ? S_OK : 1;
}

HRESULT IMultiWhiteBoardImp::Close(uint32_t boardId) {
  if (!m_core) {
    WBLog("IMultiWhiteBoardImp::Close m_pMultiWBCore == NULL.\n");
    return 1;
  }
  return m_core->Post(WB_OP_CLOSE, boardId) ? S_OK : 1;
}

uint32_t IMultiWhiteBoardImp::Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* filePath,
                                   const uint32_t* size, uint32_t length) {
  if (!m_core || filePath == nullptr || *filePath == '\0') {
    WBLog("IMultiWhiteBoardImp::Open2 Fail.\n");
    return 1;
  }
  return m_core->Open(ownerUserId, rightsIndex, filePath, size, length);
}

uint32_t IMultiWhiteBoardImp::Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM* item) {
  if (!m_core || item == nullptr) {
    WBLog("IMultiWhiteBoardImp::Open Fail.\n");
    return 1;
  }
  return m_core->Open(ownerUserId, rightsIndex, *item);
}

// Common path for board operations whose argument fits in 64 bits. No deleter is passed to Post,
// so `value` must not be an owning pointer; payloads on the heap call Post themselves. `what`
// serves only to name the method in the log.
HRESULT IMultiWhiteBoardImp::PostBoard(const char* what, uint32_t code, uint32_t boardId, uint64_t value) {
  if (!m_core || !m_core->Post(code, boardId, value)) {
    WBLog("IMultiWhiteBoardImp::%s Fail.\n", what);
    return 1;
  }
  return S_OK;
}

HRESULT IMultiWhiteBoardImp::UploadDocument(uint32_t boardId, bool saveInServer) {
  return PostBoard("UploadDocument", WB_OP_UPLOAD, boardId, saveInServer ? 1 : 0);
}

HRESULT IMultiWhiteBoardImp::SetBkColorIndex(uint32_t boardId, int32_t index) {
  // Going through uint32_t stops a negative index from being sign-extended: -1 travels as
  // 0x00000000FFFFFFFF, and its low 32 bits read as int32_t give -1 again. Page, zoom and rotation
  // below are passed in the same way.
  return PostBoard("SetBkColorIndex", WB_OP_SETBKCOLOR, boardId, static_cast<uint32_t>(index));
}

HRESULT IMultiWhiteBoardImp::SetCurPage(uint32_t boardId, int32_t page) {
  return PostBoard("SetCurPage", WB_OP_SETCURPAGE, boardId, static_cast<uint32_t>(page));
}

HRESULT IMultiWhiteBoardImp::SetCurZoom(uint32_t boardId, int32_t zoom) {
  return PostBoard("SetCurZoom", WB_OP_SETCURZOOM, boardId, static_cast<uint32_t>(zoom));
}

HRESULT IMultiWhiteBoardImp::SetRotateAngle(uint32_t boardId, int32_t direction) {
  return PostBoard("SetRotateAngle", WB_OP_ROTATE, boardId, static_cast<uint32_t>(direction));
}

HRESULT IMultiWhiteBoardImp::SetScroll(uint32_t boardId, const WBPoint* point) {
  // The order of the tests matters: evaluation stops at the first failure, so a null point is not
  // read and no copy is allocated without a core to post it to.
  if (!m_core || point == nullptr ||
      !m_core->Post(WB_OP_SETSCROLL, boardId, Handed(new WBPoint(*point)), &DeleteOwned<WBPoint>)) {
    WBLog("IMultiWhiteBoardImp::SetScroll Fail.\n");
    return 1;
  }
  return S_OK;
}

HRESULT IMultiWhiteBoardImp::SetActive(uint32_t boardId, bool active) {
  return PostBoard("SetActive", WB_OP_SETACTIVE, boardId, active ? 1 : 0);
}

HRESULT IMultiWhiteBoardImp::SetIndicator(uint32_t boardId, WBPoint point) {
  if (!m_core || !m_core->Post(WB_OP_SETINDICATOR, boardId, Handed(new WBPoint(point)), &DeleteOwned<WBPoint>)) {
    WBLog("IMultiWhiteBoardImp::SetIndicator Fail.\n");
    return 1;
  }
  return S_OK;
}

// Takes ownership of the object at once, so it is deleted even when the call is refused. The
// caller must not use or free it after any result.
HRESULT IMultiWhiteBoardImp::AddObject(uint32_t boardId, int32_t page, WBGraphicsObj* object) {
  std::unique_ptr<WBGraphicsObj> owned(object);
  if (!m_core || !owned || page < 0) {
    WBLog("IMultiWhiteBoardImp::AddObject Fail.\n");
    return 1;
  }
  auto op = std::make_unique<MultiWBContainer::ObjectOp>();
  op->page = page;
  op->object = std::move(owned);
  // Page and object travel as one payload. The ObjectOp owns the graphics object, so deleting the
  // operation frees both.
  if (!m_core->Post(WB_OP_ADDOBJECT, boardId, Handed(op.release()), &DeleteOwned<MultiWBContainer::ObjectOp>)) {
    WBLog("IMultiWhiteBoardImp::AddObject Fail.\n");
    return 1;
  }
  return S_OK;
}

// Follows the ownership rule of AddObject: the object passed in is gone for the caller on failure
// as well, so anything still needed from it has to be copied before the call.
HRESULT IMultiWhiteBoardImp::ModifyObject(uint32_t boardId, int32_t page, WBGraphicsObj* object) {
  std::unique_ptr<WBGraphicsObj> owned(object);
  if (!m_core || !owned || page < 0) {
    WBLog("IMultiWhiteBoardImp::ModifyObject Fail.\n");
    return 1;
  }
  auto op = std::make_unique<MultiWBContainer::ObjectOp>();
  op->page = page;
  op->object = std::move(owned);
  if (!m_core->Post(WB_OP_MODIFYOBJECT, boardId, Handed(op.release()), &DeleteOwned<MultiWBContainer::ObjectOp>)) {
    WBLog("IMultiWhiteBoardImp::ModifyObject Fail.\n");
    return 1;
  }
  return S_OK;
}

HRESULT IMultiWhiteBoardImp::DelObject(uint32_t boardId, int32_t page, uint32_t objectId) {
  if (objectId == 0 || page < 0) {
    WBLog("IMultiWhiteBoardImp::DelObject Fail.\n");
    return 1;
  }
  // Packs the page into the high half and the object id into the low half: page 2 with object 7
  // gives 0x0000000200000007. The widening to 64 bits has to come before the shift, because
  // shifting a 32-bit value by 32 is undefined. Negative pages were refused above.
  const uint64_t value = (uint64_t(static_cast<uint32_t>(page)) << 32) | objectId;
  return PostBoard("DelObject", WB_OP_DELOBJECT, boardId, value);
}

}  // namespace multiwhiteboard
