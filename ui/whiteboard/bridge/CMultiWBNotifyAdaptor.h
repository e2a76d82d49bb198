#pragma once
// The whiteboard core's notify: converts each callback's core values into interface
// values and forwards it, on the core's thread, to the delegate, held weakly. Without a
// delegate a callback is dropped. Made and freed by the whiteboard facades, which share
// one (MultiWBOperateAdaptor).
// Threads: callbacks on the core's whiteboard thread; setDelegate on the main thread.
#include <memory>

#include "multiwhiteboard/IMultiWhiteBoardNotify.h"
#include "ui/whiteboard/bridge/MultiWBOperateDelegate.h"
#include "ui/whiteboard/bridge/WeakDelegate.h"

class CMultiWBNotifyAdaptor final : public multiwhiteboard::IMultiWhiteBoardNotify {
 public:
  CMultiWBNotifyAdaptor() = default;
  ~CMultiWBNotifyAdaptor() = default;
  void setDelegate(const std::shared_ptr<MultiWBOperateDelegate>& delegate) { m_delegate.set(delegate); }
  std::shared_ptr<MultiWBOperateDelegate> delegate() const { return m_delegate.get(); }

  void OnConnectFail() override;
  void OnLoginRep(uint16_t result) override;
  void OnLogout(int32_t reason) override;
  void OnGetDocRep() override;
  void OnCloseAllWB() override;
  void OnAddWB(uint32_t id, uint32_t ownerUserId, uint32_t rightsIndex, const char* name, int32_t docType) override;
  void OnInitWB(uint32_t id, const multiwhiteboard::WB_DATA* data) override;
  void OnWBReady(uint32_t id) override;
  void OnActiveWB(uint32_t id) override;
  void OnCloseWB(uint32_t id) override;
  void OnSetTotalPage(uint32_t id, int32_t pages) override;
  void OnSetScrollPosition(uint32_t id, const multiwhiteboard::WBPoint& point) override;
  // An index outside the table gives the call's own colour as the first colour too.
  void OnSetWBBkColor(uint32_t id, int32_t index, uint32_t colour) override;
  void OnSetCurZoom(uint32_t id, int32_t zoom) override;
  void OnSetRotateAngle(uint32_t id, int32_t angle) override;
  void OnSetCurPage(uint32_t id, int32_t page) override;
  void OnMessage(uint32_t id, int32_t page, const char* message) override;
  void OnAction(uint32_t id, const char* action) override;
  void OnSetIndicator(uint32_t id, const multiwhiteboard::WBPoint& point) override;
  void OnWillRecvFile(uint32_t id, const GUID* guid) override;
  void OnRecvFileProgress(uint32_t id, const GUID* guid, int32_t percent) override;
  void OnRecvSubFileComplete(uint32_t id, const GUID* guid, int32_t pageIndex,
                             const multiwhiteboard::WBPictureGraphics* picture) override;
  void OnRecvFileComplete(uint32_t id, const GUID* guid) override;
  void OnStopRecvFile(uint32_t id, const GUID* guid) override;
  void OnCanSendFile(uint32_t id, const GUID* guid) override;
  void OnSendFileProgress(uint32_t id, const GUID* guid, int32_t percent) override;
  void OnSendFileComplete(uint32_t id, const GUID* guid) override;
  void OnWBFileConvertProgress(uint32_t id, int32_t percent) override;
  void OnWBFileConvertComplete(uint32_t id) override;
  // A record of a type outside 1..13 sends no message.
  void OnAddWBObject(uint32_t id, int32_t page, const multiwhiteboard::WBGraphicsObj* obj) override;
  void OnModifyWBObject(uint32_t id, int32_t page, const multiwhiteboard::WBGraphicsObj* obj) override;
  void OnRemoveWBObject(uint32_t id, int32_t page, uint32_t objectId) override;

 private:
  WeakDelegate<MultiWBOperateDelegate> m_delegate;
};
