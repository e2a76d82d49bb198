#pragma once
// The shared whiteboard component ("MultiWhiteBoard"): pages and documents of the room
// over its own server connection. Slot order is the declaration order. Results are
// HRESULT-style codes.
//
// Threads: main thread.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

class ISessionManager2;
class IFileManager;
namespace multiwhiteboard {
class IMultiWhiteBoardNotify;
}  // namespace multiwhiteboard

// 9DF3C424-A16B-406A-8C14-3FABACE60FC6
inline constexpr CLSID CLSID_MultiWhiteBoard = {0x9DF3C424, 0xA16B, 0x406A, {0x8C, 0x14, 0x3F, 0xAB, 0xAC, 0xE6, 0x0F, 0xC6}};
// BC4013F9-D2C9-4D34-9B7D-F329E3036113
inline constexpr IID IID_IWMultiWhiteBoard = {0xBC4013F9, 0xD2C9, 0x4D34, {0x9B, 0x7D, 0xF3, 0x29, 0xE3, 0x03, 0x61, 0x13}};

class IWMultiWhiteBoard : public IUnknown {
 public:
  virtual HRESULT Initialize(ISessionManager2* sessionManager, IFileManager* fileManager) = 0;
  virtual HRESULT Create(int32_t mode, const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode,
                         uint16_t appId, const char* addrLink, const wchar_t* userDataPath,
                         multiwhiteboard::IMultiWhiteBoardNotify* notify) = 0;
  // Leaves the room's whiteboard; the component stays usable for the next Create.
  virtual HRESULT Destroy() = 0;
  // 0xFFFF grants everything.
  virtual HRESULT SetAccessMode(uint32_t mask) = 0;
  virtual HRESULT SetWBFolder(const wchar_t* folder) = 0;
  virtual HRESULT SetDefaultConvertDocOutType(int32_t type) = 0;

 protected:
  ~IWMultiWhiteBoard() = default;
};
