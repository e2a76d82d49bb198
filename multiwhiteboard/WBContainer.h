#pragma once
// One board: pages of graphics objects with a status (page, zoom, rotation, background,
// pointer, scroll). Local operations change the board and, when its rights allow, send
// the matching edit; network operations apply received edits and report them to the
// user interface.
//
// Threads: created and opened on the caller's thread before it is published; from then
// on only the whiteboard's dispatcher thread uses it.
#include <cstdint>
#include <memory>
#include <string>

#include "multiwhiteboard/WBData.h"

namespace multiwhiteboard {

class IMultiWhiteBoardNotify;
class IXMLDocMsgProcessor;

inline constexpr int32_t WB_OPENMODE_LOCAL = 1;
inline constexpr int32_t WB_OPENMODE_NETSHARE = 2;
inline constexpr uint32_t WB_ACCESS_MARK = 0x1;
inline constexpr uint32_t WB_ACCESS_DOC = 0x2;
inline constexpr uint32_t WB_ACCESS_OWN = 0x8;

// A fresh board id: (tick << 16) + counter + 65,536,000 in u32 arithmetic, with a
// counter that starts at a random value per process and is atomic.
uint32_t NextWBBoardId();

class WBContainer {
 public:
  // Id 0 draws a fresh id.
  explicit WBContainer(uint32_t id);
  ~WBContainer();
  WBContainer(const WBContainer&) = delete;
  WBContainer& operator=(const WBContainer&) = delete;

  // Fails without the notify, or for a network-shared board without the processor.
  // Both are borrowed.
  bool Init(IXMLDocMsgProcessor* processor, uint32_t accessMode, IMultiWhiteBoardNotify* notify);
  void SetName(const std::string& name);
  void SetDocType(int32_t type) { m_data.m_doc_type = type; }
  void SetAccessMode(uint32_t mode);
  void SetOpenMode(int32_t mode) { m_open_mode = mode; }
  void SetOwner(uint32_t userId) { m_data.m_userId = userId; }
  void SetRightsIndex(int32_t index) { m_data.m_rightsIndex = index; }

  uint32_t Id() const { return m_id; }
  bool IsOpen() const { return m_open; }
  const WB_DATA& Data() const { return m_data; }
  WB_DATA& MutableData() { return m_data; }

  // Local opens.
  bool OnLocalOpenWithName(const char* name);

  // Local operations.
  void OnLocalOpen();
  void OnLocalClose();
  void SetBkColorIndex(int32_t index);
  void SetCurPage(int32_t page);
  void SetCurZoom(int32_t zoom);
  void Rotate(int32_t direction);
  void SetScroll(const WBPoint& point);
  void SetActive(bool active);
  void SetIndicator(const WBPoint& point);
  // The board keeps the object (or the sections of a stroke too long for one frame). An
  // object that cannot be sent within a frame is refused before the board changes.
  bool OnLocalAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj);
  bool OnLocalModifyObject(int32_t page, const WBGraphicsObj* obj);
  bool OnLocalDelObject(int32_t page, uint32_t objectId);

  // Network operations.
  void OnNetOpen();
  void OnNetClose();
  void OnNetSetBkColorIndex(int32_t index);
  void OnSetCurPage(int32_t page);
  void OnNetSetCurZoom(int32_t zoom);
  void OnNetSetRotateAngle(int32_t angle);
  void OnNetSetScroll(const WBPoint& point);
  void OnNetSetIndicator(const WBPoint& point);
  void OnNetActive();
  void OnNetAction(const char* text);
  void OnNetAddObject(int32_t page, std::unique_ptr<WBGraphicsObj> obj);
  void OnNetModifyObject(int32_t page, const WBGraphicsObj* obj);
  void OnNetDelObject(int32_t page, uint32_t objectId);
  void OnNetRecvWBFile(const GUID& guid, const char* link, uint16_t appId, uint32_t checkCode);
  void OnNetRemoveWBFile(const GUID& guid);

  // Before the board is deleted: forgets its borrowed peers and its id.
  void Release();

 private:
  bool EditsAllowed() const;

  uint32_t m_id;
  int32_t m_open_mode = WB_OPENMODE_NETSHARE;
  uint32_t m_access_mode = 0;
  bool m_open = false;
  bool m_net = false;
  WB_DATA m_data;
  IXMLDocMsgProcessor* m_processor = nullptr;  // borrowed
  IMultiWhiteBoardNotify* m_notify = nullptr;  // borrowed
};

}  // namespace multiwhiteboard
