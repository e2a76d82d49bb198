#pragma once
// The room file manager ("FileManager2"): logs in to the room's file-list server, keeps
// the room's file list, reporting every change through IFileListNotify, and runs the
// room's uploads and downloads through "FileMP2", reporting each transfer's events to the
// WBASE_NOTIFY (callback mode) its caller gave: value 1 the event (FileManagerEvent),
// value 2 (parameter << 16) | item id. Slot order is the declaration order. Results are
// HRESULT-style codes unless said otherwise.
//
// Threads: the manager handles its session events, replies and transfer events on the
// main thread, so every notify and every transfer event is called there; callers call
// it on the main thread too.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "filetransfer/FileConvertInfo.h"
#include "filetransfer/IFileMP2.h"
#include "filetransfer/WFileListItem.h"
#include "gantrel/framework/frameunknown.h"

class ISessionManager2;

// B54ADC65-1B1A-4E08-9A17-18689E6F15AD
inline constexpr CLSID CLSID_FileManager2 = {0xB54ADC65, 0x1B1A, 0x4E08, {0x9A, 0x17, 0x18, 0x68, 0x9E, 0x6F, 0x15, 0xAD}};
// 4057514F-9AB9-4ED8-B593-DFC870987697
inline constexpr IID IID_IFileManager = {0x4057514F, 0x9AB9, 0x4ED8, {0xB5, 0x93, 0xDF, 0xC8, 0x70, 0x98, 0x76, 0x97}};

// The transfer events the manager reports; 4097 to 4101 are those of "FileMP2".
enum FileManagerEvent : uint32_t {
  FILEMP_EVENT_SRVINFO = 4112,       // the upload target was assigned
  FILEMP_EVENT_CONVERTSTATE = 4113,  // 1 a conversion state is queued, 2 entered in the list, 5 entering failed
};

// Error codes of a transfer item (GetErrorCode).
enum FileManagerError : uint32_t {
  FILEMGR_ERROR_NONE = 0,
  FILEMGR_ERROR_REFUSED = 1,
  FILEMGR_ERROR_SESSION_FAILED = 2,
  FILEMGR_ERROR_SESSION_CLOSED = 3,
  FILEMGR_ERROR_NOTHING_TO_SEND = 4,
  FILEMGR_ERROR_START = 12,  // an internal start-up step failed
};

// What the container hands on to the user interface with a rename or move answer.
struct RoomFileRenameRep {
  GUID guid{};
  const wchar_t* name = nullptr;
  int32_t result = 0;
};
struct RoomFileMoveRep {
  GUID guid{};
  GUID parentGuid{};
  int32_t result = 0;
};

class IFileListNotify {
 public:
  virtual void OnAddFile(const WFILELISTITEM* file) = 0;
  virtual void OnDelFile(const GUID& guid) = 0;
  virtual void OnAddDir(const WFILELISTITEM* dir) = 0;
  virtual void OnDelDir(const GUID& guid) = 0;
  // result 0: done.
  virtual void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) = 0;
  virtual void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) = 0;
  // error 0: logged in; 2: the session could not be made; 3: it closed; else the
  // server's refusal mapped to a transfer error code.
  virtual void OnLoginResult(uint32_t userId, uint8_t right, uint8_t saveInServer, uint32_t error) = 0;
  virtual ~IFileListNotify() = default;
};

class IFileManager : public IUnknown {
 public:
  // E_POINTER for a null argument, E_FAIL for an empty folder; else what "FileMP2"'s
  // Initialize answered.
  virtual HRESULT Initialize(ISessionManager2* sessionManager, const wchar_t* folder, const wchar_t* tempFolder) = 0;
  // The answer comes later through the notify's OnLoginResult. S_OK at once while a
  // file-list session exists; E_POINTER, and no answer, for a null or empty server link.
  virtual HRESULT Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType,
                        uint32_t roomId, int32_t loginType, const char* localNodeId, const wchar_t* userName,
                        const char* userPassword, const char* roomPassword, const char* token,
                        IFileListNotify* notify) = 0;
  virtual HRESULT Logout() = 0;
  virtual HRESULT AddDir(const GUID* guid, const GUID* parent, const wchar_t* displayName) = 0;
  virtual HRESULT DeleteDir(const GUID* guid) = 0;
  virtual HRESULT DeleteFile(const GUID* guid) = 0;
  virtual HRESULT Rename(const GUID* guid, const wchar_t* displayName) = 0;
  virtual HRESULT MoveFile(const GUID* guid, const GUID* parent) = 0;
  // Uploads answer the new item id, 0 on failure.
  virtual uint32_t StartSendFile(const GUID* guid, const wchar_t* path, const wchar_t* mainFileName,
                                 const WBASE_NOTIFY* notify) = 0;
  // Kept in the room's list when done; 0 also when the server does not allow that.
  virtual uint32_t StartSendFile2(const WFILELISTITEM* item, const wchar_t* path, const wchar_t* mainFileName,
                                  const WBASE_NOTIFY* notify) = 0;
  // Converted by the server into pages of convertFormat (quality at most 1000).
  virtual uint32_t StartSendFile3(const GUID* guid, const GUID* parent, const wchar_t* path,
                                  const wchar_t* displayName, uint8_t saveInServer, const char* convertFormat,
                                  uint16_t quality, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT GetFileSrvInfo(uint32_t itemId, uint32_t* checkCode, uint16_t* appId, char* addrLink,
                                 uint32_t capacity) = 0;
  // Takes the oldest queued conversion state; E_FAIL when none is left.
  virtual HRESULT GetConvertInfo(uint32_t itemId, FileConvertInfo* info) = 0;
  // The new item id; 0 without a session; E_POINTER or E_UNEXPECTED (as the id) for a
  // null argument or a manager without "FileMP2".
  virtual uint32_t StartRecvFile(const GUID* guid, uint32_t checkCode, uint16_t appId, const char* addrLink,
                                 const wchar_t* folder, const wchar_t* fileName, uint8_t append,
                                 const WBASE_NOTIFY* notify) = 0;
  virtual uint32_t GetSubFileCount(uint32_t itemId) = 0;
  virtual HRESULT GetSubFileInfo(uint32_t itemId, uint32_t index, SubFileInfo* info) = 0;
  // Before the transfer starts the request is kept for it and E_FAIL answered.
  virtual HRESULT TransferSubFile(uint32_t itemId, uint32_t index, uint32_t range, uint8_t limitToRange) = 0;
  virtual HRESULT ReTransferFile(uint32_t itemId) = 0;
  virtual HRESULT PauseFile(uint32_t itemId) = 0;
  virtual HRESULT StopFile(uint32_t itemId) = 0;
  virtual HRESULT CancelSendFile(const GUID* guid) = 0;
  virtual HRESULT GetProgress(uint32_t itemId, uint32_t* total, uint32_t* transferred) = 0;
  virtual HRESULT GetFileUrl(uint32_t itemId, wchar_t* url, uint32_t capacity) = 0;
  // E_FAIL (as the code) when no item has that id.
  virtual uint32_t GetErrorCode(uint32_t itemId) = 0;
  virtual uint8_t EnableSaveFileInServer() = 0;
  virtual HRESULT Refresh() = 0;

 protected:
  ~IFileManager() = default;
};
