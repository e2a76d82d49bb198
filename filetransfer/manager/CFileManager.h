#pragma once
// The component "FileManager2": one session to the room's file-list server, the room's
// uploads and downloads (one "FileMP2" transfer each, kept as FileTransferItem records),
// and the reports of both: list changes to the IFileListNotify given at Login, transfer
// events to the WBASE_NOTIFY each transfer's caller gave.
//
// Threads: the session manager and the transfers call back on their own threads; those
// callbacks only queue a HandlerMsg. The worker thread only moves queued records to the
// main loop, where HandleMsg handles them: replies, session events and transfer events
// all run on the main thread, as do the public operations; a start called on another
// thread (the whiteboard's dispatcher) lists its item at once and leaves the rest to
// the main loop. m_itemLock guards the item
// list and the next item id and is held while IFileMP2 is called (FileMP2 calls back
// only into the queue); no notify is ever called with it held. The main-loop hand-off
// holds a reference while it handles a record, so a notify may release the manager's
// last reference; that last release, like every public operation, is made on the main
// thread.
#include <cstdint>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"
#include "clientcommon/meetingcore/MsgMgr.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/manager/CFileMgrMsgProcessor.h"
#include "gantrel/framework/frameunknown.h"

class IWLog;
struct SESSION_EVENT2;

class CFileManager final : public IFileManager,
                           public IFileMgrMsgReader,
                           public FRAMEWORKSDK::CFrameUnknown,
                           public MsgHandler,
                           public WBASELIB::WThread {
 public:
  enum : uint32_t { kSessionMsg = 200, kTransferMsg = 201 };
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr uint32_t kNoSubFile = 0xFFFFFFFF;
  static constexpr uint32_t kMaxItemId = 0xFFFF;

  CFileManager(IUnknown* outer, IComponentFactory* factory);
  ~CFileManager() override;

  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // IFileManager
  HRESULT Initialize(ISessionManager2* sessionManager, const wchar_t* folder, const wchar_t* tempFolder) override;
  HRESULT Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType, uint32_t roomId,
                int32_t loginType, const char* localNodeId, const wchar_t* userName, const char* userPassword,
                const char* roomPassword, const char* token, IFileListNotify* notify) override;
  HRESULT Logout() override;
  HRESULT AddDir(const GUID* guid, const GUID* parent, const wchar_t* displayName) override;
  HRESULT DeleteDir(const GUID* guid) override;
  HRESULT DeleteFile(const GUID* guid) override;
  HRESULT Rename(const GUID* guid, const wchar_t* displayName) override;
  HRESULT MoveFile(const GUID* guid, const GUID* parent) override;
  uint32_t StartSendFile(const GUID* guid, const wchar_t* path, const wchar_t* mainFileName,
                         const WBASE_NOTIFY* notify) override;
  uint32_t StartSendFile2(const WFILELISTITEM* item, const wchar_t* path, const wchar_t* mainFileName,
                          const WBASE_NOTIFY* notify) override;
  uint32_t StartSendFile3(const GUID* guid, const GUID* parent, const wchar_t* path, const wchar_t* displayName,
                          uint8_t saveInServer, const char* convertFormat, uint16_t quality,
                          const WBASE_NOTIFY* notify) override;
  HRESULT GetFileSrvInfo(uint32_t itemId, uint32_t* checkCode, uint16_t* appId, char* addrLink,
                         uint32_t capacity) override;
  HRESULT GetConvertInfo(uint32_t itemId, FileConvertInfo* info) override;
  uint32_t StartRecvFile(const GUID* guid, uint32_t checkCode, uint16_t appId, const char* addrLink,
                         const wchar_t* folder, const wchar_t* fileName, uint8_t append,
                         const WBASE_NOTIFY* notify) override;
  uint32_t GetSubFileCount(uint32_t itemId) override;
  HRESULT GetSubFileInfo(uint32_t itemId, uint32_t index, SubFileInfo* info) override;
  HRESULT TransferSubFile(uint32_t itemId, uint32_t index, uint32_t range, uint8_t limitToRange) override;
  HRESULT ReTransferFile(uint32_t itemId) override;
  HRESULT PauseFile(uint32_t itemId) override;
  HRESULT StopFile(uint32_t itemId) override;
  HRESULT CancelSendFile(const GUID* guid) override;
  HRESULT GetProgress(uint32_t itemId, uint32_t* total, uint32_t* transferred) override;
  HRESULT GetFileUrl(uint32_t itemId, wchar_t* url, uint32_t capacity) override;
  uint32_t GetErrorCode(uint32_t itemId) override;
  uint8_t EnableSaveFileInServer() override { return m_saveInServer.load(); }
  HRESULT Refresh() override;

  // IFileMgrMsgReader (main thread)
  bool OnLoginRep(uint32_t userId, uint16_t result, uint8_t right, uint8_t saveInServer) override;
  bool OnSendFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                     const char* addrLink) override;
  bool OnAddFileRep(const GUID& guid, uint16_t result) override;
  bool OnAddFile(const WFILELISTITEM& item) override;
  bool OnDelFileRep(const GUID&, uint16_t) override { return true; }
  bool OnDelFile(const GUID& guid) override;
  bool OnAddDir(const WFILELISTITEM& item) override;
  bool OnDelDir(const GUID& guid) override;
  bool OnAddDirRep(const GUID&, uint16_t) override { return true; }
  bool OnDelDirRep(const GUID&, uint16_t) override { return true; }
  bool OnRenameRep(const GUID& guid, const wchar_t* name, uint16_t result) override;
  bool OnMoveFileRep(const GUID& guid, const GUID& parent, uint16_t result) override;
  bool OnConvertFile(const FileConvertInfo& info) override;
  bool OnRecvFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                     const char* addrLink) override;

  // MsgHandler: one queued record, on the main thread.
  bool HandleMsg(HandlerMsg* msg) override;

  // A file-list server's result as the error code of a transfer item.
  static uint32_t MapResult(uint16_t result);

 private:
  struct FileTransferItem {
    uint32_t itemId = 0;
    uint32_t transferId = 0;  // 0 while none runs
    uint8_t upload = 0;
    uint32_t error = 0;
    uint8_t saveInServer = 0;
    WFILELISTITEM file;
    WBASE_NOTIFY notify;
    std::wstring localPath;
    std::wstring mainFileName;
    uint16_t subFileCount = 0;
    uint8_t append = 0;
    std::wstring saveName;
    uint32_t requestedSubFile = kNoSubFile;
    uint32_t range = 0;
    uint8_t limitToRange = 0;
    uint8_t convert = 0;
    std::string convertFormat;
    uint16_t convertQuality = 0;
    std::deque<FileConvertInfo> convertStates;
  };
  // An event to deliver once the item lock is let go.
  struct PendingEvent {
    WBASE_NOTIFY notify;
    uint32_t event;
    uint16_t param;
    uint32_t itemId;
  };
  using Events = std::vector<PendingEvent>;
  struct Bridge;

  int ThreadProcEx() override;
  static int OnCallback(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                        const WBASE_NOTIFY*);
  void Queue(uint32_t message, uint64_t code, uint64_t param);
  void StopWorker();

  void ProcessSessionEvents(uint16_t sessionId);
  void ProcessSessionEvent(uint32_t type, uint16_t sessionId, const std::vector<uint8_t>& data);
  void ProcessTransferEvent(uint32_t event, uint32_t transferId, uint16_t param);
  void ReportLoginResult(uint32_t error);
  void CloseListSession();

  // Item list helpers: call with m_itemLock held.
  FileTransferItem* FindItem(uint32_t itemId);
  // Events carry item ids in 16 bits: ids go round after 65,535 and skip the items
  // still listed; 0 when every id is held.
  uint32_t TakeItemIdLocked();
  FileTransferItem* FindByGuid(const GUID& guid, int upload);
  FileTransferItem* FindByTransfer(uint32_t transferId);
  void RemoveItem(uint32_t itemId);
  static void Report(Events* events, const FileTransferItem& item, uint32_t event, uint16_t param);
  static void Deliver(const Events& events);

  uint32_t StartSendCommon(std::unique_ptr<FileTransferItem> fresh, FileTransferItem* existing);
  // Starts an upload now on the main thread, else through Defer.
  uint32_t BeginSend(std::unique_ptr<FileTransferItem> item);
  // A start made on another thread: the item is listed under a fresh id at once, and the
  // step that needs the session runs on the main loop (under the item lock); without a
  // session, or when the step fails, the item reports FILEMP_EVENT_FAILED.
  using DeferredStep = std::function<bool(CFileManager*, FileTransferItem*)>;
  uint32_t Defer(std::unique_ptr<FileTransferItem> item, DeferredStep step);
  void RunDeferred(uint32_t itemId, const DeferredStep& step);
  // True on a thread other than the one that initialised and logged in the manager.
  bool OffMainThread() const;
  bool FillFromPath(FileTransferItem* item);
  void StartSendTransfer(FileTransferItem* item, Events* events);
  void StartRecvTransfer(FileTransferItem* item, Events* events);
  // Gives item the file processor's transfer and passes on a sub-file asked for before
  // it started; an id that is no transfer fails the item with FILEMGR_ERROR_START.
  void AdoptTransfer(FileTransferItem* item, uint32_t transferId, Events* events);
  WBASE_NOTIFY TransferNotify();

  IComponentFactory* m_factory;  // not owned; outlives the component
  IWLog* m_log = nullptr;
  ISessionManager2* m_sessionManager = nullptr;  // a reference held
  IFileMP2* m_fileMP = nullptr;                  // a reference held
  IFileListNotify* m_notify = nullptr;           // not owned
  CFileMgrMsgProcessor m_processor;

  // The thread of Initialize and Login: the main thread.
  std::atomic<std::thread::id> m_mainThread{};
  // Read on any thread (EnableSaveFileInServer, StartSendFile2), written on the main one.
  std::atomic<uint8_t> m_saveInServer{0};
  // Main thread only.
  uint16_t m_sessionId = 0;
  uint32_t m_userId = 0;
  uint32_t m_right = 0;
  uint16_t m_serverAppId = 0;
  std::string m_serverAddrLink;
  std::string m_roomNodeId;
  int32_t m_terminalType = 0;
  int32_t m_roomId = 0;
  uint8_t m_loginNameType = 0;
  std::string m_userNodeId;
  std::wstring m_userName;
  std::string m_userPassword;
  std::string m_roomPassword;
  std::string m_token;
  std::string m_sendRoot;
  std::string m_recvRoot;

  std::mutex m_itemLock;
  std::list<std::unique_ptr<FileTransferItem>> m_items;  // guarded by m_itemLock
  uint32_t m_nextItemId = 1;                             // guarded by m_itemLock

  WBASELIB::WElementAllocator<HandlerMsg> m_pool{100};
  WBASELIB::WMsgQueue<HandlerMsg> m_queue{kQueueCapacity};
  std::shared_ptr<Bridge> m_bridge;
};
