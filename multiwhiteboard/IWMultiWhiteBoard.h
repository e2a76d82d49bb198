#pragma once
// The shared whiteboard component ("MultiWhiteBoard"): pages and documents of the room
// over its own server connection. Slot order is the declaration order. Results are 0 for
// success and 1 for failure unless said otherwise; an operation that changes a board is
// posted to the whiteboard's own thread and answers at once.
//
// Threads: the user interface's thread; the notify given to Create is called on the
// whiteboard's own thread.
#include <cstdint>

#include "gantrel/framework/frameunknown.h"
#include "multiwhiteboard/WBGraphicsObj.h"

class ISessionManager2;
class IFileManager;
struct WFILELISTITEM;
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
  // Mode 1 works locally, 2 shares the boards through the room's document service.
  virtual HRESULT Create(int32_t mode, const GUID& serverGuid, uint32_t localUserId, uint32_t checkCode,
                         uint16_t appId, const char* addrLink, const wchar_t* userDataPath,
                         multiwhiteboard::IMultiWhiteBoardNotify* notify) = 0;
  // Leaves the room's whiteboard; the component stays usable for the next Create.
  virtual HRESULT Destroy() = 0;
  // how 0 replaces the mode with mask (0xFFFF grants everything); 2 grants the bits of
  // mask and 1 withdraws them, leaving the other bits as they are.
  virtual HRESULT SetAccessMode(uint32_t mask, uint32_t how = 0) = 0;
  // The room folder uploaded documents are kept under.
  virtual HRESULT SetParentGuid(const GUID* guid) = 0;
  // The extensions the whiteboard opens ("png;..."), valid as long as the component;
  // null before Initialize.
  virtual const char* GetFileFilter(uint32_t flags) = 0;
  virtual HRESULT SetWBFolder(const wchar_t* folder) = 0;
  virtual HRESULT SetDefaultConvertDocOutType(int32_t type) = 0;
  // Pages asked for at a time while a document downloads (at most 999).
  virtual HRESULT SetDefaultDownloadPageCount(uint32_t count) = 0;
  // Open boards; 1 before Initialize.
  virtual uint32_t GetCount() = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Close(uint32_t boardId) = 0;
  // A blank board named by the path, or a picture board when the path names a picture
  // and size (width, height) and length are given: the board's id, 0 when it could not
  // open, 1 without Initialize or a path.
  virtual uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const char* filePath, const uint32_t* size,
                        uint32_t length) = 0;
  // A document of the room's file list: the board's id, 0 when it could not open.
  virtual uint32_t Open(uint32_t ownerUserId, uint32_t rightsIndex, const WFILELISTITEM* item) = 0;
  virtual HRESULT UploadDocument(uint32_t boardId, bool saveInServer) = 0;
  virtual HRESULT SetBkColorIndex(uint32_t boardId, int32_t index) = 0;
  virtual HRESULT SetCurPage(uint32_t boardId, int32_t page) = 0;
  virtual HRESULT SetCurZoom(uint32_t boardId, int32_t zoom) = 0;
  virtual HRESULT SetRotateAngle(uint32_t boardId, int32_t direction) = 0;
  virtual HRESULT SetScroll(uint32_t boardId, const multiwhiteboard::WBPoint* point) = 0;
  virtual HRESULT SetActive(uint32_t boardId, bool active) = 0;
  virtual HRESULT SetIndicator(uint32_t boardId, multiwhiteboard::WBPoint point) = 0;
  // The object passes to the whiteboard whatever the result.
  virtual HRESULT AddObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) = 0;
  // The whiteboard copies from the object and deletes it, whatever the result.
  virtual HRESULT ModifyObject(uint32_t boardId, int32_t page, multiwhiteboard::WBGraphicsObj* object) = 0;
  virtual HRESULT DelObject(uint32_t boardId, int32_t page, uint32_t objectId) = 0;

 protected:
  ~IWMultiWhiteBoard() = default;
};
