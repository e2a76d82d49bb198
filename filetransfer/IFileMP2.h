#pragma once
// "FileMP2": runs the uploads and downloads of room files, one transfer per file, each
// on a worker thread of its own (see CFileTransfer). Slot order is the declaration
// order. Events reach the caller's WBASE_NOTIFY (callback mode only) as value 1 the
// event and value 2 (parameter << 16) | transfer id:
//   4097 failed (parameter: the error code), 4098 finished, 4099 a sub file finished
//   (parameter: its index), 4100 the file URL is known, 4101 progress (every second).
// The notify is called on the transfer's thread and must not call back into the
// component (post the event on instead).
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

// 32EB6143-FE08-4321-B11F-05B8EE9DB18A
inline constexpr CLSID CLSID_FileMP2 = {0x32EB6143, 0xFE08, 0x4321, {0xB1, 0x1F, 0x05, 0xB8, 0xEE, 0x9D, 0xB1, 0x8A}};
// 9BCA0C14-FCFC-414F-9EDC-DFEC8233E890
inline constexpr IID IID_IFileMP2 = {0x9BCA0C14, 0xFCFC, 0x414F, {0x9E, 0xDC, 0xDF, 0xEC, 0x82, 0x33, 0xE8, 0x90}};

enum FileTransferEvent : uint32_t {
  FILEMP_EVENT_FAILED = 4097,
  FILEMP_EVENT_FINISHED = 4098,
  FILEMP_EVENT_SUBFILE_FINISHED = 4099,
  FILEMP_EVENT_URL = 4100,
  FILEMP_EVENT_PROGRESS = 4101,
};

struct SubFileInfo {
  static constexpr uint32_t kPathChars = 4096;
  wchar_t wszPath[kPathChars] = {};  // local folder + sub-file name
  uint32_t dwSize = 0;
  uint32_t dwTransferred = 0;
  uint8_t bMainFile = 0;
};

class IFileMP2 : public IUnknown {
 public:
  // sessionManager: a component answering ISessionManager.
  virtual HRESULT Initialize(IUnknown* sessionManager) = 0;
  // The new transfer id, 0 on failure; E_POINTER for a null GUID, link or notify.
  virtual uint32_t StartSendFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId,
                                 const char* addrLink, uint8_t compress, const wchar_t* path,
                                 const wchar_t* mainFileName, const char* tempRoot, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t StartRecvFile(const GUID* guid, uint32_t userId, uint32_t checkCode, uint16_t appId,
                                 const char* addrLink, const wchar_t* folder, const wchar_t* saveName, uint8_t append,
                                 const char* tempRoot, const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t GetSubFileCount(uint32_t fileId) = 0;
  virtual HRESULT GetSubFileInfo(uint32_t fileId, uint32_t index, SubFileInfo* info) = 0;
  virtual HRESULT TransferSubFile(uint32_t fileId, uint32_t index, uint32_t range, uint8_t limitToRange) = 0;
  virtual HRESULT RestartFile(uint32_t fileId) = 0;
  virtual HRESULT PauseFile(uint32_t fileId) = 0;
  // S_OK also for an id without transfer.
  virtual HRESULT StopFile(uint32_t fileId) = 0;
  virtual HRESULT GetProgress(uint32_t fileId, uint32_t* total, uint32_t* transferred) = 0;
  virtual HRESULT GetFileUrl(uint32_t fileId, wchar_t* url, uint32_t capacity) = 0;
  virtual uint32_t GetErrorCode(uint32_t fileId) = 0;

 protected:
  ~IFileMP2() = default;
};
