#pragma once
// The board file manager: the records of every file the boards show or draw, handed to
// the room file manager for upload and download, and the transfer events it posts
// (message 6002) turned into board events for the core. A download gets a folder of its
// own, "<whiteboard folder>/<GUID text>/", made 0700; the record's folder goes with it
// when the record is forgotten (links inside are never followed).
//
// Threads: registration on the thread that opens a board and on the dispatcher thread;
// events, sends and removals on the dispatcher thread. The records and settings are
// guarded by one lock; neither the core's notify nor the room file manager is called
// under it.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "multiwhiteboard/IMultiWBFileManager.h"
#include "multiwhiteboard/IWBMsgDispatcher.h"

class IFileManager;
class ISessionManager2;
class IUnknown;

namespace multiwhiteboard {

class IMultiWBFileNotify;

// Texts that do not fit their fields are refused, never cut: a cut path names another file.
inline constexpr size_t kWBFolderBytes = 4096;  // folders and full paths, with their zero
inline constexpr size_t kWBNameBytes = 1040;  // names, display names and extensions, with their zero
inline constexpr uint32_t kWBMaxDownloadPages = 999;
// Files announced on one board (a board shows no more), and how many downloads run at
// once over all boards, boards' documents included; the rest wait their turn: the shown
// board's document first, then each board's in order, the boards with fewer running first.
inline constexpr size_t kWBMaxBoardFiles = 256;
inline constexpr size_t kWBMaxDownloads = 4;

class MultiWBFileManager final : public IMultiWBFileManager, public IFileMangerMsgHandler {
 public:
  MultiWBFileManager() = default;
  ~MultiWBFileManager();
  MultiWBFileManager(const MultiWBFileManager&) = delete;
  MultiWBFileManager& operator=(const MultiWBFileManager&) = delete;

  // All borrowed. Registers for message 6002 with the dispatcher. Outside local mode it
  // needs the outer unknown, the session manager and the room file manager.
  bool Init(bool localMode, IMultiWBFileNotify* notify, IUnknown* outer, ISessionManager2* sessions,
            IFileManager* files, IFileManagerMsgDispatcher* dispatcher);
  // Forgets every record and drops the notify and the room file manager.
  void Clear();
  void SetParentGuid(const GUID& guid);
  // At most 999 pages are asked for at a time.
  void SetDownloadPageCount(uint32_t count);
  // False (and nothing kept) for a null folder or one too long for its field.
  bool SetWBFolder(const char* folder);

  bool AddLocalMainFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, uint16_t convertParam,
                        const char* displayName, const char* folder, const char* fileName, const char* extension,
                        uint32_t width, uint32_t height) override;
  bool AddLocalFile(uint32_t boardId, const GUID& guid, uint8_t removeFolder, const char* folder,
                    const char* fileName) override;
  bool AddRemoteFile(uint32_t boardId, const GUID& guid, bool mainFile, bool multiPage, const char* link,
                     uint16_t appId, uint32_t checkCode) override;
  void SetShownBoard(uint32_t boardId) override;
  bool TransferSubFile(const GUID& guid, uint32_t firstIndex) override;
  bool SendFile(const GUID& guid, bool saveInServer) override;
  void RemoveFile(const GUID& guid) override;
  void RemoveWBFiles(uint32_t boardId) override;
  void GetWBFiles(uint32_t boardId, std::vector<WBFileRecord>* out) override;
  // The name must stay inside the record's folder.
  std::unique_ptr<uint8_t[]> LoadStream(const GUID& guid, const char* name, uint32_t position, uint32_t length,
                                        uint32_t* size) override;
  bool GetFileInfo(const GUID& guid, WBFileRecord* out) override;
  // The name must stay inside the record's folder.
  bool GetFilePath(const GUID& guid, const char* name, char* buffer, uint32_t bufferSize) override;

  void OnFileMsg(const WBDispatchMsg& msg) override;

  uint32_t DownloadPageCount() const;
  std::string WBFolder() const;
  size_t RecordCount() const;

 private:
  bool AddLocal(const char* what, WBFileRecord record, const char* folder);
  WBFileRecord* FindLocked(const GUID& guid);
  WBFileRecord* FindTransferLocked(uint32_t lowId);
  static bool Running(const WBFileRecord& record);
  // Every change to the list goes through these, which keep its counts.
  void ListLocked(WBFileRecord record);
  void UnlistLocked(std::vector<WBFileRecord>::iterator first, std::vector<WBFileRecord>::iterator last);
  // Starts the queued download of the file; false (and the record gone) when it cannot.
  bool Launch(const GUID& guid);
  // Starts queued downloads while fewer than kWBMaxDownloads run.
  void LaunchQueued();
  // Stops the transfer and removes the folder of records already taken off the list.
  void Forget(std::vector<WBFileRecord> records, IFileManager* files);
  // After a failed or finished transfer: stop it and mark the record idle.
  void EndTransfer(const GUID& guid, uint32_t transferId);

  mutable std::mutex m_lock;
  bool m_localMode = true;
  IMultiWBFileNotify* m_notify = nullptr;  // borrowed
  IFileManager* m_files = nullptr;  // borrowed
  IFileManagerMsgDispatcher* m_dispatcher = nullptr;  // borrowed
  GUID m_parentGuid{};
  uint32_t m_pageCount = 2;
  std::string m_wbFolder;
  std::vector<WBFileRecord> m_records;
  // Counts kept with the list, so that an add costs no scan of it.
  std::set<std::array<uint8_t, sizeof(GUID)>> m_guids;
  std::map<uint32_t, size_t> m_boardFiles;  // downloads of announced files per board
  size_t m_running = 0;  // downloads started and not yet over
  uint32_t m_shownBoard = 0;
  std::set<uint32_t> m_refusedBoards;  // boards whose file bound was logged
};

}  // namespace multiwhiteboard
