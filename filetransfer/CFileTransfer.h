#pragma once
// One upload or download of a room file: a worker thread with its own control session
// to the transfer server and up to two data channels, each on a data session of its
// own. CFileSender and CFileReceiver decide what goes next; this base logs nothing in,
// owns the queue, the session-event dispatch, the channels, the two parked data-session
// slots and the progress reports.
//
// Threads: session managers, channels, the task thread and TransferSubFile only post
// FILEMP_MSG records into m_queue; the worker handles them in order. m_stateMutex guards
// every member the readers (GetProgress, GetSubFileInfo, GetSubFileCount, GetErrorCode,
// GetFileUrl) see; the worker holds it while it handles one message, and the owner's
// notify is called only after it let go. Start, Stop and Restart are never called at
// once with each other, except that the notify may call Stop on the worker's thread
// while another thread waits in Stop or Restart for the worker to end.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/FileMpMsg.h"
#include "base/WBaseNotify.h"
#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"
#include "filetransfer/CFileMsgProcessor.h"
#include "filetransfer/CFileMsgReaders.h"
#include "filetransfer/IFileMP2.h"
#include "filetransfer/SubFileItem.h"

class CFileChannel;
class IMemoryAllocator;
class ISessionManager;
struct SESSION_EVENT2;

class CFileTransfer : public CFileControlMsgReader, public CFileDataMsgReader, public WBASELIB::WThread {
 public:
  enum QueueMessage : uint32_t {
    kMsgSessionEvent = 200,
    kMsgChannelEvent = 201,
    kMsgTransferSubFile = 202,
    kMsgFileTask = 203,
  };
  static constexpr uint32_t kNoIndex = 0xFFFFFFFF;

  CFileTransfer();
  ~CFileTransfer() override;

  bool OnBye(uint32_t userId, uint32_t fileId, uint16_t session) override;
  bool OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url, uint16_t session) override;
  bool OnRecvLoginRep(uint32_t userId, uint32_t fileId, uint32_t totalSize, uint16_t result, uint16_t count,
                      const char* url, uint16_t session) override;
  bool OnSendRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, uint16_t index,
                 uint16_t result, uint16_t session) override;
  bool OnRecvRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey, const SubFileItem& item,
                 uint16_t result, uint16_t session) override;

  // Copies the URL (with its zero) when it fits the capacity.
  virtual bool GetFileUrl(char* buffer, uint32_t capacity);
  virtual uint32_t GetSubFileCount();
  // E_INVALIDARG for an index beyond the count.
  virtual HRESULT GetSubFileInfo(uint32_t index, SubFileInfo* info);
  // Asks the worker to move to that sub file; range and limit take effect at once.
  virtual HRESULT TransferSubFile(uint32_t index, uint32_t range, uint8_t limitToRange);
  virtual uint32_t GetErrorCode();
  virtual void GetProgress(uint32_t* total, uint32_t* transferred);
  // Stops the worker and every channel; with goodbye also the log-in and control session.
  // On the worker's own thread (from the owner's notify) it does not wait for the worker.
  virtual void Stop(bool bye);
  virtual HRESULT Start(const GUID& guid, uint32_t fileId, uint32_t userId, uint32_t checkCode, uint16_t appId,
                        const char* addrLink, const char* localPath, const WBASE_NOTIFY& notify);
  // E_FAIL on the worker's own thread.
  virtual HRESULT Restart();
  virtual bool SetSessionManager(ISessionManager* sessionManager, IMemoryAllocator* allocator);
  virtual bool CreateSession();
  int ThreadProcEx() override;
  virtual void ProcessSessionEvent(const SESSION_EVENT2& event);
  virtual void Notify(uint32_t event, uint16_t parameter);
  virtual bool InitChannel(CFileChannel* channel, uint32_t channelId, uint32_t channelKey, uint32_t size,
                           const std::string& path, uint8_t read);
  virtual void OnSessionCreated(uint16_t session);
  virtual void OnSessionClosed(uint16_t session);
  virtual void OnSessionCreateFailed(uint16_t session);
  virtual void OnSessionReconnected(uint16_t session);
  virtual void OnSessionReconnecting(uint16_t session);
  virtual void OnSessionSendReady(uint16_t session);
  virtual void OnChannelFinished(uint32_t channelId);
  virtual void OnChannelError(uint32_t channelId);
  virtual void OnFileTaskComplete(uint32_t index);
  virtual void OnFileTaskFailed(uint32_t index);
  bool OnSendOK(uint32_t channelId, uint16_t session) override;
  bool OnRecvOK(uint32_t channelId, uint16_t session) override;
  bool OnSeek(uint32_t channelId, uint32_t offset, uint16_t session) override;
  bool OnFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                  uint16_t session) override;
  virtual void InternalTransferSubFile(uint32_t index);

  // Where the scratch folders go; the user data folder's "~kqf.tmp" when none is set.
  void SetTempRoot(const std::string& root) { m_tempRoot = root; }
  uint32_t GetFileID() const { return m_fileId; }
  // True on this transfer's worker thread (inside the owner's notify).
  bool IsOwnThread() const;
  // The data sessions parked for reuse (0 = free), for tests.
  void GetIdleSessions(uint16_t* first, uint16_t* second);

 protected:
  // The queue record posted by session, channel and task notifications.
  static int PostFromNotify(uint32_t message, uint64_t value1, uint64_t value2, uint32_t, uint64_t user,
                            const WBASE_NOTIFY* notify);
  WBASE_NOTIFY QueueNotify(uint32_t message);
  bool Post(uint32_t message, uint64_t wParam, uint64_t lParam);
  // Sets the error and reports 4097 once; later failures keep the first error.
  void Fail(uint32_t error);
  bool Failed() const { return m_error != 0; }
  // A session for this transfer's server, its events posted as message 200.
  uint16_t OpenSession();
  CFileChannel* FindChannel(uint32_t channelId);
  // Parks the channel's data session (or closes it when both slots are full), closes
  // and deletes the channel.
  void RemoveChannel(uint32_t channelId);
  void ParkSession(uint16_t session);
  SubFileItem* FindSubFileByChannel(uint32_t channelId);
  // The folder the scratch copies go in: "<root>/<kind>-<guid>-[<tick>]/".
  std::string MakeScratchFolder(const char* kind);
  std::string GuidText() const;

  ISessionManager* m_sessionManager = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  uint32_t m_fileId = 0;
  uint32_t m_userId = 0;
  uint32_t m_checkCode = 0;
  uint16_t m_appId = 0;
  std::string m_addrLink;
  std::string m_folder;  // ends in '/'
  GUID m_guid{};
  std::string m_url;
  WBASE_NOTIFY m_notify;
  uint16_t m_controlSession = 0;
  uint8_t m_loggedIn = 0;
  std::atomic<bool> m_stopFlag{false};
  uint32_t m_error = 0;
  uint32_t m_totalSize = 0;
  uint32_t m_finishedBytes = 0;
  std::vector<SubFileItem> m_subFiles;
  uint32_t m_requestedIndex = kNoIndex;
  std::atomic<uint32_t> m_range{2};
  std::atomic<uint8_t> m_limitToRange{0};
  uint8_t m_keepAlive = 1;
  std::map<uint32_t, std::unique_ptr<CFileChannel>> m_channels;
  uint16_t m_idleSessions[2] = {0, 0};
  CFileMsgProcessor m_processor;
  std::string m_tempRoot;
  // Guards what the readers see; held by the worker while it handles a message.
  std::mutex m_stateMutex;
  // Events raised while m_stateMutex is held, delivered once it is let go.
  std::vector<std::pair<uint32_t, uint16_t>> m_pendingEvents;
  bool m_inHandler = false;
  // Declared after what the records point into; the pool outlives the queue.
  WBASELIB::WElementAllocator<FILEMP_MSG> m_pool{100};
  WBASELIB::WMsgQueue<FILEMP_MSG> m_queue{1000};

 private:
  void HandleMessage(const FILEMP_MSG& msg);
  void DeliverPendingEvents();
  void DeliverEvent(uint32_t event, uint16_t parameter);
  // Runs once per wait of the worker; the receiver's timed resend lives here.
  virtual void OnIdle() {}
  // Milliseconds the worker may wait for its next message.
  virtual uint32_t WaitBudget() { return 100; }
  void DrainQueue();
};
