/*
 * Uploads documents for conversion through a file manager and reports upload, conversion and save
 * states to one notify interface. Initialize supplies the file manager and Create the notify and
 * the dispatcher; Convert needs the manager and the dispatcher. Convert starts a transfer and
 * keeps a Record under a convert id, and the transfer's events come back to OnFileMsg, which finds
 * the record by the low 16 bits of the transfer id. m_lock guards the records, the id counter and
 * both interface pointers, and is not held during calls into the notify or the file manager.
 */
#include "multiwhiteboard/RemoteFileConvertImp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Utf16Text.h"
#include "base/guid_text.h"
#include "filetransfer/IFileManager.h"
#include "gantrel/framework/framecreate.h"
#include "multiwhiteboard/IRemoteFileConvertNotify.h"
#include "multiwhiteboard/MsgDispatcher.h"
#include "multiwhiteboard/MultiWBFileManager.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

// The four event values are compared with the low 32 bits of value1 in OnFileMsg; the two save
// values are compared with the parameter of a state event.
constexpr uint32_t kConvertEventFailed = 4097;
constexpr uint32_t kConvertEventFinished = 4098;
constexpr uint32_t kConvertEventProgress = 4101;
constexpr uint32_t kConvertEventState = 4113;
constexpr uint32_t kConvertSaveDone = 2;
constexpr uint32_t kConvertSaveFailed = 5;
// Shares its number with kConvertSaveFailed but has another role: it goes out as the last argument
// of OnFileUploadState and is not compared with anything received.
constexpr int32_t kConvertPathTooLong = 5;

// StartSendFile3 gives a transfer id or an error code in the same uint32_t. Zero and these three
// codes count as failure, and any other value is taken as an id.
bool ConvertUploadStarted(uint32_t id) {
  return id != 0 && id != uint32_t(E_POINTER) && id != uint32_t(E_UNEXPECTED) && id != uint32_t(E_FAIL);
}

}  // namespace

IRemoteFileConvertImp::IRemoteFileConvertImp(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("RemoteFileConvert", outer, factory) {}

IRemoteFileConvertImp::~IRemoteFileConvertImp() { Destroy(); }

FRAMEWORKSDK::INonDelegatingUnknown* IRemoteFileConvertImp::CreateInstance(IUnknown* outer,
                                                                          IComponentFactory* factory, HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<IRemoteFileConvertImp>(outer, factory, hr, E_FAIL);
}

HRESULT IRemoteFileConvertImp::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IRemoteFileConvert))
    return FrameGetInterface(static_cast<IRemoteFileConvert*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

// The new manager gains its reference before the old one loses its own, so passing the same
// manager again does not destroy it in between. Null is accepted and drops the current manager,
// after which Convert refuses. The old one is released outside the lock, so foreign code does not
// run under it.
HRESULT IRemoteFileConvertImp::Initialize(IFileManager* fileManager) {
  if (fileManager != nullptr) fileManager->AddRef();
  IFileManager* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    old = m_files;
    m_files = fileManager;
  }
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT IRemoteFileConvertImp::Create(IRemoteFileConvertNotify* notify) {
  if (notify == nullptr) {
    WBLog("IRemoteFileConvertImp::Create m_pMultiWBCore == NULL || szWBTempFolder == NULL .\n");
    return 1;
  }
  // The dispatcher is made once; a second Create only replaces the notify.
  if (!m_dispatcher) {
    m_dispatcher = std::make_unique<MsgDispatcher>();
    m_dispatcher->FileDispatcher()->SetHandler(this);
  }
  std::lock_guard<std::mutex> lock(m_lock);
  // Stored without taking a reference, so the notify has to stay valid until Destroy or until
  // another Create replaces it.
  m_notify = notify;
  return S_OK;
}

// Can be repeated, as the destructor does: a second run finds no dispatcher, records or manager.
// The file manager is dropped too, so using the component again takes Initialize as well as
// Create.
HRESULT IRemoteFileConvertImp::Destroy() {
  if (m_dispatcher) {
    // Stopped before the records and pointers are taken away, because this object is the
    // dispatcher's handler.
    m_dispatcher->Stop();
    m_dispatcher.reset();
  }
  std::vector<Record> gone;
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    gone.swap(m_records);
    files = m_files;
    m_files = nullptr;
    m_notify = nullptr;
  }
  if (files != nullptr) {
    // Covers uploads that have finished as well, since a record leaves the list only on failure,
    // on Cancel or here.
    for (const Record& record : gone) files->CancelSendFile(&record.fileGuid);
    files->Release();
  }
  return S_OK;
}

IFileManager* IRemoteFileConvertImp::Files() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_files;
}

IRemoteFileConvertNotify* IRemoteFileConvertImp::Notify() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_notify;
}

size_t IRemoteFileConvertImp::RecordCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_records.size();
}

// Returns the convert id that later reports carry, or 0 when nothing was started. An overlong path
// is the exception: it gets a valid id, and the refusal arrives later through the notify.
uint32_t IRemoteFileConvertImp::Convert(const GUID* parent, const char* path, uint8_t saveInServer,
                                        const char* outputFormat, uint32_t quality) {
  IFileManager* files = Files();
  // A format that does not fit its field is refused, never cut.
  if (path == nullptr || outputFormat == nullptr || files == nullptr || !m_dispatcher ||
      std::strlen(outputFormat) >= kWBFormatBytes) {
    WBLog("IRemoteFileConvertImp::Convert Fail .\n");
    return 0;
  }
  std::string folder, name, extension;
  if (!GetFilePathInfo(path, &folder, &name, &extension)) {
    WBLog("IRemoteFileConvertImp::Convert GetFilePathInfo Fail .\n");
    return 0;
  }
  Record record;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Zero is the failure result of Convert, so the counter skips it: after 0xFFFFFFFF the next id
    // is 1. An id is used up even if a later step fails.
    record.convertId = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
  }
  WBASE_NOTIFY notify;
  m_dispatcher->FileDispatcher()->GetNotify(&notify);
  const size_t length = std::strlen(path);
  WBLog("IRemoteFileConvertImp::Convert len :%d,%d.\n", int(length), int(kWBFolderBytes));
  WBLog("IRemoteFileConvertImp::Convert file:%s .\n", path);
  if (length >= kWBFolderBytes) {
    // Reported from the converter's thread, as every other state.
    record.state = 1;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_records.push_back(record);
    }
    WBLog("IRemoteFileConvertImp::PostMessage %d .\n", int(record.convertId));
    WBDispatchMsg msg;
    msg.message = WB_MSG_FILE;
    // Uses the layout of the transfer events, with the id in the low 16 bits and the parameter
    // above. Low bits of 0 mark this as the converter's own message: convert id 7 is sent as
    // 0x70000, and OnFileMsg reads low id 0 and parameter 7. The record is stored before posting
    // because the handler looks it up.
    msg.value2 = uint64_t(record.convertId) << 16;
    m_dispatcher->Post(msg);
    return record.convertId;
  }
  std::wstring widePath, wideName;
  // The limits are one less than the field sizes to leave room for the terminating zero.
  if (name.size() >= kWBNameBytes || !WBASELIB::Utf8ToWideWithin(path, kWBFolderBytes - 1, &widePath) ||
      !WBASELIB::Utf8ToWideWithin(name.c_str(), kWBNameBytes - 1, &wideName)) {
    WBLog("IRemoteFileConvertImp::Convert Fail .\n");
    return 0;
  }
  if (WBASELIB::CreateGuid(&record.fileGuid) != S_OK) {
    WBLog("IRemoteFileConvertImp::Convert CoCreateGuid Fail.\n");
    return 0;
  }
  if (parent != nullptr) record.parentGuid = *parent;
  record.path = path;
  record.saveInServer = saveInServer;
  record.format = outputFormat;
  // The record keeps the full value, while the transfer gets a capped one: 65536 is sent as 65535,
  // where a plain cast would give 0.
  record.quality = quality;
  // Qualities past 16 bits stay past the room file manager's limit instead of wrapping.
  const uint16_t wireQuality = static_cast<uint16_t>(std::min<uint32_t>(quality, 0xFFFF));
  const uint32_t transferId = files->StartSendFile3(&record.fileGuid, &record.parentGuid, widePath.c_str(),
                                                    wideName.c_str(), saveInServer, outputFormat, wireQuality, &notify);
  // The record has not been stored yet, so a refused start leaves nothing to clean up.
  if (!ConvertUploadStarted(transferId)) return 0;
  record.transferId = transferId;
  std::lock_guard<std::mutex> lock(m_lock);
  m_records.push_back(record);
  return record.convertId;
}

HRESULT IRemoteFileConvertImp::Cancel(uint32_t convertId) {
  GUID guid{};
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const Record& record) { return record.convertId == convertId; });
    // An unknown id counts as success, so cancelling twice, or after a failure has already removed
    // the record, does no harm.
    if (it == m_records.end()) return S_OK;
    guid = it->fileGuid;
    files = m_files;
    // With the record gone, further events of this transfer no longer find a match in OnFileMsg
    // and are logged instead of reported.
    m_records.erase(it);
  }
  if (files != nullptr) files->CancelSendFile(&guid);
  return S_OK;
}

void IRemoteFileConvertImp::OnFileMsg(const WBDispatchMsg& msg) {
  const uint32_t event = static_cast<uint32_t>(msg.value1);
  // Splits value2 into the low 16 bits of the transfer id and a parameter: 0x21234 gives id 0x1234
  // and parameter 2.
  const uint32_t lowId = static_cast<uint32_t>(msg.value2 & 0xFFFFu);
  const uint64_t parameter = msg.value2 >> 16;
  IRemoteFileConvertNotify* notify = Notify();
  IFileManager* files = Files();
  if (lowId == 0) {
    // The matching ids are collected under the lock and reported after it is released. The mutex
    // is not recursive, so a callback that calls Cancel would otherwise block on itself. The
    // record stays listed until Cancel or Destroy.
    std::vector<uint32_t> refused;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      for (const Record& record : m_records)
        if (record.convertId == parameter && record.state == 1) refused.push_back(record.convertId);
    }
    if (notify != nullptr)
      for (uint32_t id : refused) notify->OnFileUploadState(id, 0, 0, kConvertPathTooLong);
    return;
  }
  Record record;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The message carries only 16 bits of the transfer id, so the stored id is cut to the same
    // width: 0x51234 matches 0x1234.
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const Record& r) {
      return r.transferId != 0 && (r.transferId & 0xFFFFu) == lowId;
    });
    if (it == m_records.end()) {
      WBLog("Invalid Event,id = %d,Event = %d.\n", int(lowId), int(event));
      return;
    }
    // Works on a copy so that the lock can be released before any callback. Changes meant to last
    // have to be made on the stored record.
    record = *it;
  }
  switch (event) {
    case kConvertEventProgress: {
      uint32_t total = 0;
      uint32_t sent = 0;
      // The transfer's thread reports progress until it is stopped: a report after the
      // upload finished, or one whose transfer is gone, would tell of an upload again.
      if (files == nullptr || notify == nullptr || record.uploaded) break;
      if (files->GetProgress(record.transferId, &total, &sent) != S_OK) break;
      // A last argument of 1 means progress; the failure reports of this class use 0, 2, 3, 4 or 5
      // in that place.
      notify->OnFileUploadState(record.convertId, total, sent, 1);
      break;
    }
    case kConvertEventFailed: {
      WBLog("IRemoteFileConvertImp FILEMP_EVENT_FAILED:%u.\n", record.convertId);
      // Only reasons 2, 3 and 4 are passed on and anything else becomes 0: 3 stays 3, while 7
      // gives 0. A parameter of 1 also becomes 0 and so cannot be taken for progress.
      const int32_t reason = parameter == 2 || parameter == 3 || parameter == 4 ? int32_t(parameter) : 0;
      if (notify != nullptr) notify->OnFileUploadState(record.convertId, 0, 0, reason);
      if (files != nullptr) files->CancelSendFile(&record.fileGuid);
      std::lock_guard<std::mutex> lock(m_lock);
      // Searches again by convert id, because the list may have changed while the lock was
      // released; if Cancel got there first, nothing is removed.
      m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                     [&](const Record& r) { return r.convertId == record.convertId; }),
                      m_records.end());
      break;
    }
    case kConvertEventFinished: {
      WBLog("IRemoteFileConvertImp:: FILEMP_EVENT_FINISHED: %u.\n", record.convertId);
      std::lock_guard<std::mutex> lock(m_lock);
      // Sets the flag on the stored record, since `record` is only a copy; the progress case reads
      // it from its next copy. The record is kept because conversion and save states may still
      // follow.
      for (Record& r : m_records)
        if (r.convertId == record.convertId) r.uploaded = true;
      break;
    }
    case kConvertEventState: {
      WBLog("IRemoteFileConvertImp:: FILEMP_EVENT_CONVERTSTATE:%u.\n", record.convertId);
      if (notify == nullptr) break;
      WBLog("FILEMP_EVENT_CONVERTSTATE state:%u.\n", unsigned(parameter));
      // Either save result ends the transfer: the notify gets 0 for done or 1 for failed, and the
      // file is stopped afterwards.
      if (parameter == kConvertSaveDone || parameter == kConvertSaveFailed) {
        notify->OnFileSaveState(record.convertId, &record.fileGuid, parameter == kConvertSaveDone ? 0 : 1);
        if (files != nullptr) files->StopFile(record.transferId);
        break;
      }
      // A state that is no longer queued (the transfer was stopped meanwhile) is not
      // reported as an empty one.
      FileConvertInfo info;
      if (files == nullptr || files->GetConvertInfo(record.transferId, &info) != S_OK) break;
      notify->OnFileConvertState(record.convertId, &info);
      // Without saving on the server no save state is awaited, so a successful conversion stops
      // the transfer here. Otherwise it keeps running until the save result above stops it.
      if (info.dwConvertStatus == FileConvertInfo::kConverted && record.saveInServer == 0) {
        WBLog("FILEMP_EVENT_CONVERTSTATE CONVERT_STATE_SUCCESS:%u.\n", record.convertId);
        files->StopFile(record.transferId);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace multiwhiteboard
