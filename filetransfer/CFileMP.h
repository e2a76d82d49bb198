#pragma once
// The component "FileMP2": starts one CFileSender or CFileReceiver per upload or
// download and answers for them by transfer id. Ids start at 1 and are never reused.
//
// Threads: any thread may call; m_lock guards the transfer map and the id counter and
// is held while an operation calls its transfer (a transfer's notify must therefore
// not call back into the component).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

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
  CFileTransfer* Find(uint32_t fileId);
  void Close();

  IComponentFactory* m_factory;
  IWLog* m_log = nullptr;
  ISessionManager* m_sessionManager = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  std::mutex m_lock;
  uint32_t m_nextFileId = 1;
  std::map<uint32_t, std::unique_ptr<CFileTransfer>> m_transfers;
};
