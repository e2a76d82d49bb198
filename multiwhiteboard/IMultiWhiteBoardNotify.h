#pragma once
// What the whiteboard core reports to the user interface, which implements it. Slot
// order is the declaration order. Board ids are u32, pages count from 1.
//
// Threads: every call comes on the whiteboard's dispatcher thread.
#include <cstdint>

#include "base/wtypes.h"
#include "multiwhiteboard/WBData.h"

namespace multiwhiteboard {

class IMultiWhiteBoardNotify {
 public:
  virtual void OnConnectFail() = 0;
  virtual void OnLoginRep(uint16_t result) = 0;
  virtual void OnLogout(int32_t reason) = 0;
  virtual void OnGetDocRep() = 0;
  virtual void OnCloseAllWB() = 0;
  virtual void OnAddWB(uint32_t id, uint32_t ownerUserId, uint32_t rightsIndex, const char* name, int32_t docType) = 0;
  virtual void OnInitWB(uint32_t id, const WB_DATA* data) = 0;
  virtual void OnWBReady(uint32_t id) = 0;
  virtual void OnActiveWB(uint32_t id) = 0;
  virtual void OnCloseWB(uint32_t id) = 0;
  virtual void OnSetTotalPage(uint32_t id, int32_t pages) = 0;
  virtual void OnSetScrollPosition(uint32_t id, const WBPoint& point) = 0;
  virtual void OnSetWBBkColor(uint32_t id, int32_t index, uint32_t colour) = 0;
  virtual void OnSetCurZoom(uint32_t id, int32_t zoom) = 0;
  virtual void OnSetRotateAngle(uint32_t id, int32_t angle) = 0;
  virtual void OnSetCurPage(uint32_t id, int32_t page) = 0;
  virtual void OnMessage(uint32_t id, int32_t page, const char* message) = 0;
  virtual void OnAction(uint32_t id, const char* action) = 0;
  virtual void OnSetIndicator(uint32_t id, const WBPoint& point) = 0;
  virtual void OnWillRecvFile(uint32_t id, const GUID* guid) = 0;
  virtual void OnRecvFileProgress(uint32_t id, const GUID* guid, int32_t percent) = 0;
  virtual void OnRecvSubFileComplete(uint32_t id, const GUID* guid, int32_t pageIndex, const WBPictureGraphics* picture) = 0;
  virtual void OnRecvFileComplete(uint32_t id, const GUID* guid) = 0;
  virtual void OnStopRecvFile(uint32_t id, const GUID* guid) = 0;
  virtual void OnCanSendFile(uint32_t id, const GUID* guid) = 0;
  virtual void OnSendFileProgress(uint32_t id, const GUID* guid, int32_t percent) = 0;
  virtual void OnSendFileComplete(uint32_t id, const GUID* guid) = 0;
  virtual void OnWBFileConvertProgress(uint32_t id, int32_t percent) = 0;
  virtual void OnWBFileConvertComplete(uint32_t id) = 0;
  // The board keeps the object.
  virtual void OnAddWBObject(uint32_t id, int32_t page, const WBGraphicsObj* obj) = 0;
  // The object is valid only during the call.
  virtual void OnModifyWBObject(uint32_t id, int32_t page, const WBGraphicsObj* obj) = 0;
  // Called before the board removes the object.
  virtual void OnRemoveWBObject(uint32_t id, int32_t page, uint32_t objectId) = 0;

 protected:
  ~IMultiWhiteBoardNotify() = default;
};

}  // namespace multiwhiteboard
