/*
 * Tracks the files of all boards as records in one list and moves them through their transfers.
 * Local files enter through AddLocal and leave through SendFile; announced ones enter through
 * AddRemoteFile as queued and are started by Launch. OnFileMsg matches each transfer event to a
 * record, tells the notify, and on failure or finish frees the slot so that LaunchQueued can start
 * a waiting download. The shared pattern is to copy what is needed under m_lock, call out without
 * it, then look the record up again, since it may be gone by then. Init and SetWBFolder must come
 * before AddRemoteFile.
 */
#include "multiwhiteboard/MultiWBFileManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "base/Utf16Text.h"
#include "base/folders.h"
#include "filetransfer/IFileManager.h"
#include "multiwhiteboard/IMultiWBFileNotify.h"
#include "multiwhiteboard/WBFilePath.h"
#include "multiwhiteboard/WBGraphicsObjXml.h"
#include "multiwhiteboard/WBLog.h"

namespace multiwhiteboard {

namespace {

// Event codes found in value1 of a dispatched message; OnFileMsg ignores values outside this set.
constexpr uint32_t kEventFailed = 4097;
constexpr uint32_t kEventFinished = 4098;
constexpr uint32_t kEventSubFileFinished = 4099;
constexpr uint32_t kEventFileUrl = 4100;
constexpr uint32_t kEventProgress = 4101;
constexpr uint32_t kEventSrvInfo = 4112;
constexpr uint32_t kUrlChars = 2048;
constexpr uint32_t kLinkBytes = 512;
// Upper bound in bytes for one pread in LoadStream.
constexpr uint32_t kReadChunk = 16384;

// A null text passes, because the callers store it as an empty string. The longest text that fits
// has 1039 bytes, leaving one for the zero.
bool FitsName(const char* text) { return text == nullptr || std::strlen(text) < kWBNameBytes; }

// The folder with its closing "/", or empty when the result would not fit its field.
std::string FolderWithSlash(const char* folder) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  // "/tmp/wb" comes out as "/tmp/wb/". The size is tested after the slash is added, so 4095 bytes
  // with the slash is the longest result.
  return out.size() < kWBFolderBytes ? out : std::string();
}

// The room file manager answers some refusals as ids of their own.
bool StartedTransfer(uint32_t id) {
  // The id is unsigned while the error codes are signed, hence the casts. Callers turn a refused
  // id into 0, the value a record uses for "no transfer".
  return id != 0 && id != uint32_t(E_POINTER) && id != uint32_t(E_UNEXPECTED) && id != uint32_t(E_FAIL);
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The raw bytes serve as the key of m_guids because std::array has the ordering std::set needs.
// The order itself carries no meaning.
std::array<uint8_t, sizeof(GUID)> GuidKey(const GUID& guid) {
  std::array<uint8_t, sizeof(GUID)> key;
  std::memcpy(key.data(), &guid, sizeof(GUID));
  return key;
}

// These are the records counted in m_boardFiles against kWBMaxBoardFiles. Boards' main documents
// and uploads are left out of that count.
bool AnnouncedDownload(const WBFileRecord& record) { return record.upload == 0 && record.mainFile == 0; }

// The record's folder followed by a name that stays inside it; empty otherwise.
std::string PathInFolder(const std::string& folder, const char* name) {
  if (name == nullptr || *name == '\0') return {};
  std::string path = folder + name;
  if (path.size() >= kWBFolderBytes || !IsWBPathWithin(path, folder)) return {};
  return path;
}

// Opens folder + name for reading, following no link below the folder: each step of the
// name is opened on its own without following links. -1 with errno on failure.
int OpenInFolder(const std::string& folder, const std::string& name) {
  // One directory descriptor is held at a time: each step opens the next directory relative to the
  // current one, then closes the current. For "a/b.png" that means folder, then "a", then "b.png"
  // as the file.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string step = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) {
      const int fd = openat(dir, step.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      // close may overwrite errno, and LoadStream logs the errno of the failed open, so it is put
      // back after the close.
      const int saved = errno;
      close(dir);
      errno = saved;
      return fd;
    }
    start = slash + 1;
    // Doubled slashes and "." steps stay in the same directory: "a//b" opens the same file as
    // "a/b".
    if (step.empty() || step == ".") continue;
    const int next = openat(dir, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const int saved = errno;
    close(dir);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dir = next;
  }
}

}  // namespace

// Clear still calls the room file manager for running transfers, so that borrowed pointer must be
// alive here unless Clear has already run and dropped it.
MultiWBFileManager::~MultiWBFileManager() { Clear(); }

// Local mode accepts null pointers; AddRemoteFile and SendFile then refuse to work. The outer
// unknown and the session manager are only checked for null, not stored.
bool MultiWBFileManager::Init(bool localMode, IMultiWBFileNotify* notify, IUnknown* outer, ISessionManager2* sessions,
                              IFileManager* files, IFileManagerMsgDispatcher* dispatcher) {
  if (!localMode && (outer == nullptr || sessions == nullptr || files == nullptr)) {
    WBLog("Init File Manager Failed,Invalid Pointer.\n");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_localMode = localMode;
    m_notify = notify;
    m_files = files;
    m_dispatcher = dispatcher;
  }
  // Registered last, after the fields are set and the lock is released, so that an event arriving
  // at once finds the notify and the room file manager in place.
  if (dispatcher != nullptr) dispatcher->SetHandler(this);
  return true;
}

// The list is swapped out under the lock and taken apart outside it, since Forget calls the room
// file manager and deletes folders. Events that come later find no record and are dropped. The
// whiteboard folder, page count and parent GUID stay as set.
void MultiWBFileManager::Clear() {
  std::vector<WBFileRecord> records;
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    records.swap(m_records);
    m_guids.clear();
    m_boardFiles.clear();
    // Zeroed together with the list: m_guids, m_boardFiles and m_running must describe exactly the
    // records in m_records.
    m_running = 0;
    files = m_files;
    m_notify = nullptr;
    m_files = nullptr;
  }
  Forget(std::move(records), files);
}

void MultiWBFileManager::SetParentGuid(const GUID& guid) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_parentGuid = guid;
}

void MultiWBFileManager::SetDownloadPageCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(m_lock);
  // A count of 5000 is stored as 999. The value is read at each TransferSubFile call, so a change
  // affects later requests only.
  m_pageCount = std::min(count, kWBMaxDownloadPages);
}

bool MultiWBFileManager::SetWBFolder(const char* folder) {
  if (folder == nullptr || std::strlen(folder) >= kWBFolderBytes) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  m_wbFolder = folder;
  return true;
}

uint32_t MultiWBFileManager::DownloadPageCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_pageCount;
}

std::string MultiWBFileManager::WBFolder() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_wbFolder;
}

size_t MultiWBFileManager::RecordCount() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_records.size();
}

// The caller must hold m_lock and may use the pointer only while holding it: adding or erasing a
// record can move the others in the vector.
WBFileRecord* MultiWBFileManager::FindLocked(const GUID& guid) {
  for (WBFileRecord& record : m_records) {
    if (SameGuid(record.guid, guid)) return &record;
  }
  return nullptr;
}

// Events carry only the low 16 bits of a transfer id, so the comparison is cut to them: id
// 0x00012345 answers to 0x2345.
WBFileRecord* MultiWBFileManager::FindTransferLocked(uint32_t lowId) {
  for (WBFileRecord& record : m_records) {
    // Without the test for 0, an event with low id 0 would match a record that has no transfer.
    if (record.transferId != 0 && (record.transferId & 0xFFFFu) == lowId) return &record;
  }
  return nullptr;
}

// Common end of the two local adds. It only lists the record; the transfer starts when SendFile is
// called. A GUID already on the list is refused, because lookups, sends and removals all go by
// GUID.
bool MultiWBFileManager::AddLocal(const char* what, WBFileRecord record, const char* folder) {
  if (folder == nullptr) {
    WBLog("MultiWBFileManager::%s Fail.\n", what);
    return false;
  }
  record.folder = FolderWithSlash(folder);
  if (record.folder.empty()) {
    WBLog("MultiWBFileManager::%s Fail.\n", what);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_guids.count(GuidKey(record.guid)) != 0) return false;
  // Marks the record as an upload, which keeps it out of both the running count and the board's
  // announced count.
  record.upload = 1;
  // Passed as a copy, because the log line below still reads the record.
  ListLocked(record);
  WBLog("MultiWBFileManager::%s :%d,%s,%s.\n", what, int(m_records.size()), record.folder.c_str(),
        record.fileName.c_str());
  return true;
}

bool MultiWBFileManager::AddLocalMainFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder,
                                          uint16_t convertParam, const char* displayName, const char* folder,
                                          const char* fileName, const char* extension, uint32_t width,
                                          uint32_t height) {
  if (!FitsName(displayName) || !FitsName(fileName) || !FitsName(extension)) {
    WBLog("MultiWBFileManager::AddLocalMainFile Fail.\n");
    return false;
  }
  WBFileRecord record;
  record.boardId = boardId;
  record.guid = guid;
  record.removeFolder = removeFolder;
  record.mainFile = 1;
  // SendFile later passes these three on as the sub-file count, width and height of the list item,
  // so their order matters. The fields hold 16 bits; sizes up to 65535 are kept exactly.
  record.convertParams[0] = convertParam;
  record.convertParams[1] = static_cast<uint16_t>(width);
  record.convertParams[2] = static_cast<uint16_t>(height);
  record.displayName = displayName != nullptr ? displayName : "";
  record.fileName = fileName != nullptr ? fileName : "";
  record.extension = extension != nullptr ? extension : "";
  return AddLocal("AddLocalMainFile", std::move(record), folder);
}

bool MultiWBFileManager::AddLocalFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, const char* folder,
                                      const char* fileName) {
  if (!FitsName(fileName)) {
    WBLog("MultiWBFileManager::AddLocalFile Fail.\n");
    return false;
  }
  // mainFile is not set here, so SendFile takes the plain StartSendFile way for this record even
  // when saving on the server is asked for.
  WBFileRecord record;
  record.boardId = boardId;
  record.guid = guid;
  record.removeFolder = removeFolder;
  record.fileName = fileName != nullptr ? fileName : "";
  return AddLocal("AddLocalFile", std::move(record), folder);
}

// True means that the download was started or is waiting its turn; false means that nothing stays
// listed. A failure after waiting cannot be returned here, so LaunchQueued reports it through
// OnFileError.
bool MultiWBFileManager::AddRemoteFile(uint32_t boardId, const GUID& guid, bool mainFile, bool multiPage,
                                       const char* link, uint16_t appId, uint32_t checkCode) {
  WBFileRecord record;
  record.boardId = boardId;
  record.guid = guid;
  record.mainFile = mainFile ? 1 : 0;
  record.multiPage = multiPage ? 1 : 0;
  record.link = link != nullptr ? link : "";
  record.appId = appId;
  record.checkCode = checkCode;
  // Launch accepts only queued records, so even a file that starts at once is listed as queued
  // first.
  record.queued = 1;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_localMode || m_files == nullptr || m_dispatcher == nullptr || m_guids.count(GuidKey(guid)) != 0)
      return false;
    // Launch builds the download's folder below this one and reads its last character, so it needs
    // a text that is not empty.
    if (m_wbFolder.empty()) return false;
    // The files a peer announces on a board are bounded; they and the boards' documents
    // travel a few at a time.
    if (!mainFile) {
      const auto at = m_boardFiles.find(boardId);
      const size_t held = at == m_boardFiles.end() ? 0 : at->second;
      // With 255 files held one more is accepted; with 256 it is refused. Removing records lowers
      // the count again.
      if (held >= kWBMaxBoardFiles) {
        // insert reports true only for a board not yet in the set, so a board that keeps
        // announcing files gets one log line rather than one per refusal.
        if (m_refusedBoards.insert(boardId).second)
          WBLog("MultiWBFileManager::AddRemoteFile refused: board %u holds %u files.\n", unsigned(boardId),
                unsigned(held));
        return false;
      }
    }
    // With 3 downloads running this one starts now as the fourth; with 4 it stays queued until
    // LaunchQueued picks it.
    const bool wait = m_running >= kWBMaxDownloads;
    ListLocked(record);
    if (wait) return true;
  }
  return Launch(guid);
}

// A download passes through four states. Waiting: queued is 1. Being started: queued 0, no
// transfer id, no folder yet. Under way: a transfer id. Over: no id, but a folder. The second and
// third occupy a slot. Code that changes these fields on a listed record must adjust m_running to
// match.
bool MultiWBFileManager::Running(const WBFileRecord& record) {
  return record.upload == 0 && record.queued == 0 &&
         (record.transferId != 0 || record.folder.empty());  // running, or being started
}

void MultiWBFileManager::ListLocked(WBFileRecord record) {
  // The counts are taken from the record before it is moved into the list.
  m_guids.insert(GuidKey(record.guid));
  if (AnnouncedDownload(record)) ++m_boardFiles[record.boardId];
  if (Running(record)) ++m_running;
  m_records.push_back(std::move(record));
}

// Reverses ListLocked for a range. The records must still hold their contents, since GUID, board
// and state are read to lower the counts. The erase makes the caller's iterators invalid.
void MultiWBFileManager::UnlistLocked(std::vector<WBFileRecord>::iterator first,
                                      std::vector<WBFileRecord>::iterator last) {
  for (auto it = first; it != last; ++it) {
    m_guids.erase(GuidKey(it->guid));
    if (AnnouncedDownload(*it)) {
      const auto at = m_boardFiles.find(it->boardId);
      // A board's entry goes when its count reaches zero, so the map holds only boards that have
      // announced files.
      if (at != m_boardFiles.end() && --at->second == 0) m_boardFiles.erase(at);
    }
    if (Running(*it)) --m_running;
  }
  m_records.erase(first, last);
}

// Works in two locked parts with the slow calls between them. The first claims the record and its
// slot, the second stores the result or undoes the start. In between the record can be removed by
// another call, so it is searched for again.
bool MultiWBFileManager::Launch(const GUID& guid) {
  IFileManager* files = nullptr;
  IFileManagerMsgDispatcher* dispatcher = nullptr;
  std::string folder;
  WBFileRecord record;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    WBFileRecord* listed = FindLocked(guid);
    if (listed == nullptr || listed->queued == 0 || m_files == nullptr || m_dispatcher == nullptr) return false;
    // Clearing queued while the folder is still empty puts the record in the "being started"
    // state, which Running counts; the increment below keeps m_running in step and reserves the
    // slot during the unlocked part.
    listed->queued = 0;
    ++m_running;
    record = *listed;
    files = m_files;
    dispatcher = m_dispatcher;
    folder = m_wbFolder;
  }
  if (folder.back() != '/') folder += '/';
  // With "/tmp/wb" set, the download goes to "/tmp/wb/<GUID text>/", so two files cannot share a
  // folder.
  folder += WBGuidText(guid) + "/";
  std::wstring wideFolder;
  bool existed = false;
  uint32_t transferId = 0;
  if (folder.size() < kWBFolderBytes && WBASELIB::Utf8ToWideWithin(folder.c_str(), kWBFolderBytes - 1, &wideFolder)) {
    // A folder that already exists (a link, another user's, a kept document) is not
    // taken over: it is never removed with the record.
    struct stat st {};
    // lstat looks at the entry itself: a link in this place is seen as a link, is not a directory,
    // and makes the start fail.
    existed = lstat(folder.c_str(), &st) == 0;
    // An existing directory is used as it is, anything else with that name is refused, and a
    // missing one is created.
    if ((!existed || S_ISDIR(st.st_mode)) && (existed || WBASELIB::CreateDirectoryRecursive(folder.c_str()))) {
      WBASE_NOTIFY notify;
      dispatcher->GetNotify(&notify);
      // The room file manager is called outside the lock: it has locks of its own.
      transferId = files->StartRecvFile(&guid, record.checkCode, record.appId, record.link.c_str(),
                                        wideFolder.c_str(), nullptr, 1, &notify);
      if (!StartedTransfer(transferId)) {
        transferId = 0;
        // Only a folder made by this call is removed; one that was there before keeps its
        // contents.
        if (!existed) WBASELIB::RemoveDirectoryRecursive(folder.c_str());
      }
    }
  }
  bool kept = false;
  uint32_t pendingPage = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Matches only a record still in the "being started" state, the one this call claimed.
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const WBFileRecord& listed) {
      return SameGuid(listed.guid, guid) && listed.queued == 0 && listed.transferId == 0 && listed.folder.empty();
    });
    if (it != m_records.end()) {
      kept = true;
      if (transferId == 0) {
        // The record leaves the list and its slot is given back by UnlistLocked. Its GUID is free
        // again, so the same file can be announced anew.
        UnlistLocked(it, it + 1);
        return false;
      }
      it->folder = folder;
      // Forget deletes the folder only with this mark set, so a folder found in place outlives its
      // record.
      it->removeFolder = existed ? 0 : 1;
      it->transferId = transferId;
      pendingPage = it->pendingPage;
      it->pendingPage = 0;
    }
  }
  if (kept) {
    // The pages the board asked for while the download waited its turn.
    if (pendingPage != 0) TransferSubFile(guid, pendingPage - 1);
    return true;
  }
  // Forgotten meanwhile: this transfer and what it made go too.
  if (transferId != 0) {
    files->StopFile(transferId);
    if (!existed) WBASELIB::RemoveDirectoryRecursive(folder.c_str());
  }
  return false;
}

// Fills free slots one download per turn and ends when the slots are full or nothing waits. A
// start that fails removes its record, so the loop moves on to another file.
void MultiWBFileManager::LaunchQueued() {
  while (true) {
    GUID next{};
    uint32_t boardId = 0;
    IMultiWBFileNotify* notify = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (m_running >= kWBMaxDownloads) return;
      // Counted anew each turn, since the previous turn's Launch may have changed it.
      std::map<uint32_t, size_t> running;
      for (const WBFileRecord& record : m_records)
        if (Running(record)) ++running[record.boardId];
      // The shown board's document, else the first waiting file of a board with the
      // fewest downloads running.
      const WBFileRecord* pick = nullptr;
      size_t fewest = 0;
      for (const WBFileRecord& record : m_records) {
        if (record.queued == 0) continue;
        if (record.mainFile != 0 && record.boardId == m_shownBoard) {
          pick = &record;
          break;
        }
        const auto at = running.find(record.boardId);
        const size_t busy = at == running.end() ? 0 : at->second;
        // The strict comparison keeps the earlier record on a tie. If board 1 has 3 running and
        // board 2 none, a file of board 2 is picked even when files of board 1 stand before it.
        if (pick == nullptr || busy < fewest) {
          pick = &record;
          fewest = busy;
        }
      }
      if (pick == nullptr) return;
      next = pick->guid;
      boardId = pick->boardId;
      notify = m_notify;
    }
    // Called without the lock, so the notify may call back into this object.
    if (!Launch(next) && notify != nullptr) notify->OnFileError(boardId, next, false);
  }
}

void MultiWBFileManager::SetShownBoard(uint32_t boardId) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Affects the next choice in LaunchQueued only; running downloads are neither stopped nor
  // reordered.
  m_shownBoard = boardId;
}

// Returns true whether or not a request went out; the result does not tell that pages are coming.
bool MultiWBFileManager::TransferSubFile(const GUID& guid, uint32_t firstIndex) {
  IFileManager* files = nullptr;
  uint32_t transferId = 0;
  uint32_t pageCount = 0;
  uint8_t multiPage = 0;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    WBFileRecord* record = FindLocked(guid);
    // For a waiting download only the latest request is kept, and Launch sends it once the
    // transfer exists. The largest index is left out because adding one would wrap to 0, which
    // means "none".
    if (record != nullptr && record->queued != 0 && firstIndex < 0xFFFFFFFFu) record->pendingPage = firstIndex + 1;
    if (record == nullptr || record->transferId == 0 || m_files == nullptr) return true;
    files = m_files;
    transferId = record->transferId;
    pageCount = m_pageCount;
    multiPage = record->multiPage;
  }
  files->TransferSubFile(transferId, firstIndex, pageCount, multiPage);
  return true;
}

// Copies the record, starts the transfer without the lock, then writes the id back into the listed
// record. The return value tells that a transfer started, not that it finished; the end arrives
// through OnFileMsg.
bool MultiWBFileManager::SendFile(const GUID& guid, bool saveInServer) {
  IFileManager* files = nullptr;
  IFileManagerMsgDispatcher* dispatcher = nullptr;
  GUID parent{};
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_localMode && m_files != nullptr && m_dispatcher != nullptr) {
      files = m_files;
      dispatcher = m_dispatcher;
      parent = m_parentGuid;
    }
  }
  if (files == nullptr) {
    WBLog("MultiWBFileManager::SendFile Fail !\n");
    return false;
  }
  // The room file manager is called outside the lock: it has locks of its own.
  if (saveInServer && !files->EnableSaveFileInServer()) {
    WBLog("MultiWBFileManager::SendFile Fail,EnableSaveFileInServer() && bSaveInServer!\n");
    return false;
  }
  WBFileRecord record;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const WBFileRecord* found = nullptr;
    for (const WBFileRecord& candidate : m_records) {
      // A record with a transfer id is passed over, so a file already on its way is not sent a
      // second time.
      if (SameGuid(candidate.guid, guid) && candidate.transferId == 0) {
        found = &candidate;
        break;
      }
    }
    if (found == nullptr) return false;
    record = *found;
  }
  WBLog("MultiWBFileManager::SendFile IsEqualGUID:%s,%s.\n", record.folder.c_str(), record.fileName.c_str());
  // Only a board's main document is kept on the server; other files are sent the plain way
  // whatever the caller asked for.
  const bool keep = record.mainFile != 0 && saveInServer;
  std::wstring path;
  if (!WBASELIB::Utf8ToWideWithin((record.folder + record.fileName).c_str(), kWBFolderBytes - 1, &path)) {
    WBLog("MultiWBFileManager::SendFile Fail !\n");
    return false;
  }
  WBASE_NOTIFY notify;
  dispatcher->GetNotify(&notify);
  uint32_t transferId = 0;
  if (keep) {
    auto item = std::make_unique<WFILELISTITEM>();
    std::wstring name;
    std::wstring extension;
    // One character less than each field holds is allowed, so the copies below can include the
    // closing zero.
    if (!WBASELIB::Utf8ToWideWithin(record.displayName.c_str(), WFILELISTITEM::kNameChars - 1, &name) ||
        !WBASELIB::Utf8ToWideWithin(record.extension.c_str(), WFILELISTITEM::kExtensionChars - 1, &extension)) {
      WBLog("MultiWBFileManager::SendFile Fail !\n");
      return false;
    }
    item->guidFile = record.guid;
    item->guidParent = parent;
    item->wFileType = 2;
    item->wSubFileCount = record.convertParams[0];
    item->wFileWidth = record.convertParams[1];
    item->wFileHeight = record.convertParams[2];
    std::wmemcpy(item->szFileName, name.c_str(), name.size() + 1);
    std::wmemcpy(item->szFileExName, extension.c_str(), extension.size() + 1);
    transferId = files->StartSendFile2(item.get(), path.c_str(), nullptr, &notify);
    WBLog("MultiWBFileManager::SendFile StartSendFile2:%u.\n", transferId);
  } else {
    transferId = files->StartSendFile(&record.guid, path.c_str(), nullptr, &notify);
  }
  if (!StartedTransfer(transferId)) transferId = 0;
  // True from the start when no transfer began, so that StopFile below is not called with id 0.
  bool kept = transferId == 0;
  if (transferId != 0) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (WBFileRecord& candidate : m_records) {
      if (SameGuid(candidate.guid, guid) && candidate.transferId == 0) {
        candidate.saveInServer = keep ? 1 : 0;
        // Setting the id can change what Running says about a record, so its state is compared
        // before and after. For uploads it is false both times.
        const bool was = Running(candidate);
        candidate.transferId = transferId;
        if (Running(candidate) && !was) ++m_running;
        kept = true;
        break;
      }
    }
  }
  // A record forgotten meanwhile takes its transfer with it.
  if (!kept) {
    files->StopFile(transferId);
    transferId = 0;
  }
  WBLog("MultiWBFileManager::SendFile Finished:%d!\n", transferId != 0 ? 1 : 0);
  return transferId != 0;
}

// Called without m_lock, with records already off the list. The transfer is stopped before its
// folder is deleted.
void MultiWBFileManager::Forget(std::vector<WBFileRecord> records, IFileManager* files) {
  for (const WBFileRecord& record : records) {
    if (record.transferId != 0 && files != nullptr) files->StopFile(record.transferId);
    // Folders of downloaded main documents stay, and so do those of main documents sent to be kept
    // on the server. A folder also stays when the record names a file in it, since then fileName
    // is not empty.
    const bool removable = record.mainFile == 0 || (record.upload != 0 && record.saveInServer == 0);
    if (record.removeFolder != 0 && !record.folder.empty() && record.fileName.empty() && removable)
      WBASELIB::RemoveDirectoryRecursive(record.folder.c_str());
  }
}

void MultiWBFileManager::RemoveFile(const GUID& guid) {
  std::vector<WBFileRecord> gone;
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const WBFileRecord& record) { return SameGuid(record.guid, guid); });
    if (it == m_records.end()) return;
    // Copied before UnlistLocked, which erases the record and makes the iterator invalid.
    gone.push_back(*it);
    UnlistLocked(it, it + 1);
    files = m_files;
  }
  Forget(std::move(gone), files);
  // If the removed file was a running download its slot is free now, so a waiting one can start.
  LaunchQueued();
}

void MultiWBFileManager::RemoveWBFiles(uint32_t boardId) {
  std::vector<WBFileRecord> gone;
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The stable form keeps the remaining records in their order, which decides whose turn comes
    // first in LaunchQueued.
    auto keep = std::stable_partition(m_records.begin(), m_records.end(),
                                      [&](const WBFileRecord& record) { return record.boardId != boardId; });
    // Copied rather than moved, because UnlistLocked still reads GUID, board and state from these
    // records.
    gone.assign(keep, m_records.end());
    UnlistLocked(keep, m_records.end());
    files = m_files;
  }
  Forget(std::move(gone), files);
  LaunchQueued();
}

// Hands out copies, a snapshot that later events do not update. The output is emptied first, so an
// unknown board gives an empty list.
void MultiWBFileManager::GetWBFiles(uint32_t boardId, std::vector<WBFileRecord>* out) {
  if (out == nullptr) return;
  out->clear();
  std::lock_guard<std::mutex> lock(m_lock);
  for (const WBFileRecord& record : m_records) {
    if (record.boardId == boardId) out->push_back(record);
  }
}

bool MultiWBFileManager::GetFileInfo(const GUID& guid, WBFileRecord* out) {
  std::lock_guard<std::mutex> lock(m_lock);
  const WBFileRecord* record = FindLocked(guid);
  if (record == nullptr) return false;
  // A null output turns the call into a test of whether the file is listed.
  if (out != nullptr) *out = *record;
  return true;
}

bool MultiWBFileManager::GetFilePath(const GUID& guid, const char* name, char* buffer, uint32_t bufferSize) {
  if (buffer == nullptr) return false;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const WBFileRecord* record = FindLocked(guid);
    if (record == nullptr) return false;
    path = PathInFolder(record->folder, name);
  }
  // The zero needs a byte too: a path of 10 bytes needs a buffer of 11. On false the buffer is
  // left untouched, and true does not say that the file exists.
  if (path.empty() || path.size() >= bufferSize) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

// Returns null on failure with the size set to 0. An empty file read with position and length 0
// gives a pointer that is not null and a size of 0, so test the pointer for failure.
std::unique_ptr<uint8_t[]> MultiWBFileManager::LoadStream(const GUID& guid, const char* name, uint32_t position,
                                                          uint32_t length, uint32_t* size) {
  if (size != nullptr) *size = 0;
  std::string path;
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const WBFileRecord* record = name != nullptr ? FindLocked(guid) : nullptr;
    if (record == nullptr) return nullptr;
    path = PathInFolder(record->folder, name);
    folder = record->folder;
  }
  if (path.empty()) return nullptr;
  // PathInFolder built the path as folder plus name, so cutting the folder off gives back the name
  // it checked.
  const int fd = OpenInFolder(folder, path.substr(folder.size()));
  if (fd < 0) {
    WBLog("LoadStream open file faild:%s.error:%d\n", path.c_str(), errno);
    return nullptr;
  }
  WBLog("LoadStream open file success:%s\n", path.c_str());
  struct stat st {};
  // Directories and other special files are refused, and so are sizes that the 32-bit result could
  // not report.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0xFFFFFFFFLL) {
    WBLog("LoadStream get file size faild:%s\n", path.c_str());
    close(fd);
    return nullptr;
  }
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  WBLog("LoadStream file size:%u\n", static_cast<uint32_t>(fileSize));
  // Length 0 asks for as many bytes as the file has, which passes the check below only from
  // position 0. In a file of 100 bytes, position 40 allows a length of up to 60.
  const uint64_t want = length != 0 ? length : fileSize;
  // In 64 bits: a position and length near 4 GiB must not wrap past the check.
  if (fileSize < uint64_t(position) + want) {
    WBLog("CFileManager::LoadStream222:dwFileSize < dwPos+dwLength\n");
    close(fd);
    return nullptr;
  }
  auto buffer = std::make_unique<uint8_t[]>(want);
  uint64_t done = 0;
  while (done < want) {
    // 40000 bytes are read as 16384, 16384 and 7232.
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kReadChunk, want - done));
    const ssize_t got = pread(fd, buffer.get() + done, chunk, static_cast<off_t>(position + done));
    // An error or an early end of file stops the loop but still returns the buffer. The caller
    // must go by the reported size; the rest of the buffer is zeros.
    if (got <= 0) break;
    done += static_cast<uint64_t>(got);
  }
  close(fd);
  if (size != nullptr) *size = static_cast<uint32_t>(done);
  return buffer;
}

void MultiWBFileManager::EndTransfer(const GUID& guid, uint32_t transferId) {
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A record the board forgot during the event was stopped when it was forgotten.
    for (WBFileRecord& record : m_records) {
      // Both GUID and id must match, so a record that has since been given another transfer is
      // left alone. Without a match files stays null and StopFile is not called.
      if (SameGuid(record.guid, guid) && record.transferId == transferId) {
        files = m_files;
        // Must be asked before the id is cleared, because afterwards a download with a folder no
        // longer counts as running.
        if (Running(record)) --m_running;
        record.transferId = 0;
        break;
      }
    }
  }
  if (files != nullptr) files->StopFile(transferId);
}

void MultiWBFileManager::OnFileMsg(const WBDispatchMsg& msg) {
  const uint32_t event = static_cast<uint32_t>(msg.value1);
  const uint32_t lowId = static_cast<uint32_t>(msg.value2 & 0xFFFFu);
  // value2 packs two numbers: 0x00030012 means low transfer id 0x12 and sub-file index 3.
  const uint32_t index = static_cast<uint32_t>((msg.value2 >> 16) & 0xFFFFu);
  WBFileRecord record;
  IMultiWBFileNotify* notify = nullptr;
  IFileManager* files = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const WBFileRecord* found = FindTransferLocked(lowId);
    if (found == nullptr) {
      WBLog("Invalid File Event,FileID = %d,Event = %d.\n", int(lowId), int(event));
      return;
    }
    // A copy, because the notify is called without the lock and may remove the record while it is
    // being handled.
    record = *found;
    notify = m_notify;
    files = m_files;
  }
  // The room file manager is called outside the lock: it has locks of its own.
  const bool upload = record.upload != 0;
  switch (event) {
    case kEventFailed:
      if (notify != nullptr) notify->OnFileError(record.boardId, record.guid, upload);
      // The notify is called first, while the record still has its transfer id. If it removes the
      // file, Forget stops the transfer and EndTransfer finds nothing. LaunchQueued comes last,
      // because the slot is not free before EndTransfer.
      EndTransfer(record.guid, record.transferId);
      LaunchQueued();
      break;
    case kEventFinished:
      WBLog("OnFileFinished,FileID = %d,WBID = %d.\n", int(lowId), int(record.boardId));
      if (notify != nullptr) notify->OnFileFinished(record.boardId, record.guid, upload);
      EndTransfer(record.guid, record.transferId);
      LaunchQueued();
      break;
    case kEventSubFileFinished: {
      if (upload || files == nullptr) break;
      WBLog("OnGetSubFile,FileID = %d,FileIndex = %d,WBID = %d.\n", int(lowId), int(index), int(record.boardId));
      auto info = std::make_unique<SubFileInfo>();
      if (files->GetSubFileInfo(record.transferId, index, info.get()) != S_OK) break;
      // The length is bounded by the field, so a path that fills it without a closing zero is not
      // read past its end.
      const std::wstring path(info->wszPath, wcsnlen(info->wszPath, SubFileInfo::kPathChars));
      if (notify != nullptr) notify->OnGetSubFile(record.boardId, record.guid, int32_t(index), path.c_str());
      break;
    }
    case kEventFileUrl: {
      auto url = std::make_unique<wchar_t[]>(kUrlChars);
      if (files != nullptr) files->GetFileUrl(record.transferId, url.get(), kUrlChars);
      break;
    }
    case kEventProgress: {
      uint32_t total = 0;
      uint32_t done = 0;
      if (files == nullptr || files->GetProgress(record.transferId, &total, &done) != S_OK) break;
      if (notify != nullptr) notify->OnFileProgress(record.boardId, record.guid, upload, total, done);
      break;
    }
    case kEventSrvInfo: {
      uint32_t checkCode = 0;
      uint16_t appId = 0;
      // One byte more than the size passed on, and zeroed, so the link ends with a zero even when
      // all 512 bytes are filled.
      char link[kLinkBytes + 1] = {};
      if (files == nullptr || files->GetFileSrvInfo(record.transferId, &checkCode, &appId, link, kLinkBytes) != S_OK)
        break;
      if (notify != nullptr) notify->OnAddFileNode(record.boardId, record.guid, checkCode, appId, link);
      break;
    }
    default:
      break;
  }
}

}  // namespace multiwhiteboard
