#pragma once
// What the whiteboard core reports, as the interface receives it from
// CMultiWBNotifyAdaptor: one message a core callback, in the core's slot order, with the
// values converted (texts, GUID texts, points, colours, graphics objects, board data).
// Every message comes on the core's whiteboard thread; the implementer moves it to the
// main queue where it must.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSString.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/objects/WBRecords.h"

class MultiWBOperateDelegate {
 public:
  virtual ~MultiWBOperateDelegate() = default;
  virtual void OnConnectFail() = 0;
  virtual void OnLoginRep(uint16_t result) = 0;
  virtual void OnLogout(uint8_t reason) = 0;
  virtual void OnGetDocRep() = 0;
  virtual void OnCloseAllWB() = 0;
  // The answer does not reach the core, whose slot returns nothing.
  virtual bool OnAddWB(uint32_t board, uint32_t userId, uint32_t rightsIndex, const NSStringRef& name,
                       int32_t docType) = 0;
  virtual void OnInitWB(uint32_t board, const std::shared_ptr<WBData>& data) = 0;
  virtual void OnWBReady(uint32_t board) = 0;
  virtual void OnActiveWB(uint32_t board) = 0;
  virtual void OnCloseWB(uint32_t board) = 0;
  virtual void OnSetTotalPage(uint32_t board, int32_t totalPage) = 0;
  virtual void OnSetScrollPosition(uint32_t board, NSPoint point) = 0;
  // The colour of the index's table entry, and the colour the call gave.
  virtual void OnSetWBBkColor(uint32_t board, const NSColorRef& indexColor, const NSColorRef& color) = 0;
  virtual void OnSetCurZoom(uint32_t board, int32_t zoom) = 0;
  virtual void OnSetRotateAngle(uint32_t board, int32_t angle) = 0;
  virtual void OnSetCurPage(uint32_t board, int32_t page) = 0;
  virtual void OnMessage(uint32_t board, int32_t page, const NSStringRef& message) = 0;
  virtual void OnAction(uint32_t board, const NSStringRef& action) = 0;
  virtual void OnSetIndicator(uint32_t board, NSPoint point) = 0;
  virtual void OnWillRecvFile(uint32_t board, const NSStringRef& file) = 0;
  virtual void OnRecvFileProgress(uint32_t board, const NSStringRef& file, int32_t progress) = 0;
  virtual void OnRecvSubFileComplete(uint32_t board, const NSStringRef& file, int32_t fileIndex,
                                     const std::shared_ptr<WBPictureGraphics>& picture) = 0;
  virtual void OnRecvFileComplete(uint32_t board, const NSStringRef& file) = 0;
  virtual void OnStopRecvFile(uint32_t board, const NSStringRef& file) = 0;
  virtual void OnCanSendFile(uint32_t board, const NSStringRef& file) = 0;
  virtual void OnSendFileProgress(uint32_t board, const NSStringRef& file, int32_t progress) = 0;
  virtual void OnSendFileComplete(uint32_t board, const NSStringRef& file) = 0;
  virtual void OnWBFileConvertProgress(uint32_t board, int32_t progress) = 0;
  virtual void OnWBFileConvertComplete(uint32_t board) = 0;
  virtual void OnAddWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) = 0;
  virtual void OnModifyWBObject(uint32_t board, int32_t page, const std::shared_ptr<WBGraphicsObj>& object) = 0;
  virtual void OnRemoveWBObject(uint32_t board, int32_t page, uint32_t objectId) = 0;
};
