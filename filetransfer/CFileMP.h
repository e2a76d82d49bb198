#pragma once
// The component "FileMP2": starts one CFileSender or CFileReceiver per upload or
// download and answers for them by transfer id. Events carry a transfer id in 16 bits,
// so ids are 16-bit: they start at 1, go round after 65,535 and skip every id a transfer
// still holds (a refused start uses up its id as well); with 65,535 transfers alive a
// start is refused.
//
// Threads: any thread may call, also a transfer's notify. m_lock guards the transfer
// map and the id counter and is held only for calls that do not wait for a worker.
// Pausing, restarting and stopping take the transfer out from under it and run under
// the transfer's own control lock, so a notify that calls back cannot deadlock. A
// transfer stopped from its own notify cannot be joined there: it is kept aside and
// joined by the next call that may wait, or when the component goes.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "filetransfer/IFileMP2.h"
#include "gantrel/framework/frameunknown.h"

class CFileTransfer;
class IMemoryAllocator;
class ISessionManager;
class IWLog;

class CFileMP final : public IFileMP2, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CFileMP(IUnknown* outer, IComponentFactory* factory);
  ~CFileMP() override;

  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT Initialize(IUnknown* sessionManager) override;
  uint32_t StartSendFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId, const char* addrLink,
                         uint8_t compress, const wchar_t* path, const wchar_t* mainFileName, const char* tempRoot,
                         const WBASE_NOTIFY* notify) override;
  uint32_t StartRecvFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId, const char* addrLink,
                         const wchar_t* folder, const wchar_t* saveName, uint8_t append, const char* tempRoot,
                         const WBASE_NOTIFY* notify) override;
  uint32_t GetSubFileCount(uint32_t fileId) override;
  HRESULT GetSubFileInfo(uint32_t fileId, uint32_t index, SubFileInfo* info) override;
  HRESULT TransferSubFile(uint32_t fileId, uint32_t index, uint32_t range, uint8_t limitToRange) override;
  HRESULT RestartFile(uint32_t fileId) override;
  HRESULT PauseFile(uint32_t fileId) override;
  HRESULT StopFile(uint32_t fileId) override;
  HRESULT GetProgress(uint32_t fileId, uint32_t* total, uint32_t* transferred) override;
  HRESULT GetFileUrl(uint32_t fileId, wchar_t* url, uint32_t capacity) override;
  uint32_t GetErrorCode(uint32_t fileId) override;

  // The transfer of that id (tests look at its sessions); null when none. Caller must
  // not keep it past StopFile.
  CFileTransfer* FindTransferForTest(uint32_t fileId);

 private:
  // One transfer, and the lock that keeps its pause, restart and stop one at a time.
  struct Slot {
    uint32_t id = 0;
    std::mutex control;
    std::unique_ptr<CFileTransfer> transfer;
  };

  CFileTransfer* Find(uint32_t fileId);
  // The next free id, 0 when every one is held; call with m_lock held.
  uint32_t TakeFileIdLocked();
  std::shared_ptr<Slot> FindSlot(uint32_t fileId);
  // Joins and deletes transfers stopped from their own notify; never on such a thread.
  void ReapRetired();
  void Close();

  IComponentFactory* m_factory;
  IWLog* m_log = nullptr;
  ISessionManager* m_sessionManager = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  std::mutex m_lock;
  static constexpr uint32_t kMaxFileId = 0xFFFF;
  uint32_t m_nextFileId = 1;
  std::map<uint32_t, std::shared_ptr<Slot>> m_transfers;
  std::vector<std::shared_ptr<Slot>> m_retired;
};
