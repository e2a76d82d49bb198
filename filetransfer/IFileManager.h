#pragma once
// The room file manager ("FileManager2"): logs in to the room's file server and keeps
// the room's file list, reporting every change through IFileListNotify. Slot order is
// the declaration order. Results are HRESULT-style codes.
//
// Threads: the manager handles its session events on the main thread, so its notify is
// called there.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

class ISessionManager2;

// A698AEDA-6544-406C-81BE-D582962A930B
inline constexpr CLSID CLSID_FileManager2 = {0xA698AEDA, 0x6544, 0x406C, {0x81, 0xBE, 0xD5, 0x82, 0x96, 0x2A, 0x93, 0x0B}};
// ADC7B911-2922-4AC6-8208-D2281E557D6D
inline constexpr IID IID_IFileManager = {0xADC7B911, 0x2922, 0x4AC6, {0x82, 0x08, 0xD2, 0x28, 0x1E, 0x55, 0x7D, 0x6D}};

// One file or folder of the room: its GUID, its parent folder's GUID and its display
// name lead; the rest is carried as it came.
struct RoomFileInfo {
  static constexpr uint32_t kNameChars = 256;
  GUID guid{};
  GUID parentGuid{};
  wchar_t wszName[kNameChars] = {};
  uint64_t qwFileSize = 0;
  uint32_t dwOwnerID = 0;
  uint32_t dwFlags = 0;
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
  virtual void OnAddFile(const RoomFileInfo* file) = 0;
  virtual void OnDelFile(const GUID& guid) = 0;
  virtual void OnAddDir(const RoomFileInfo* dir) = 0;
  virtual void OnDelDir(const GUID& guid) = 0;
  // result 0: done.
  virtual void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) = 0;
  virtual void OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) = 0;
  virtual void OnLoginResult(const void* loginData, uint32_t result) = 0;
  virtual ~IFileListNotify() = default;
};

class IFileManager : public IUnknown {
 public:
  virtual HRESULT Initialize(ISessionManager2* sessionManager, const wchar_t* folder, const wchar_t* tempFolder) = 0;
  // The answer comes later through the notify's OnLoginResult.
  virtual HRESULT Login(uint16_t appId, const char* addrLink, const char* roomNodeId, int32_t terminalType,
                        uint32_t roomId, int32_t loginType, const char* localNodeId, const wchar_t* userName,
                        const char* userPassword, const char* roomPassword, const char* token,
                        IFileListNotify* notify) = 0;
  virtual HRESULT Logout() = 0;

 protected:
  ~IFileManager() = default;
};
