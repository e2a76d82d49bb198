/*
 * Receives the whiteboard core's callbacks and passes them to a delegate, with texts, points,
 * GUIDs, colours and records turned into UI types. Each method fetches the delegate first and
 * returns if there is none, so nothing is converted without a receiver. The calls are direct, with
 * no change of thread here, so the delegate is called on the thread the core uses. The adaptor
 * keeps no record of boards or transfers, so it does not check the order of callbacks.
 */
#include "ui/whiteboard/bridge/CMultiWBNotifyAdaptor.h"

#include "ui/bridges/conversions/GuidText.h"
#include "ui/whiteboard/bridge/WBFaceName.h"
#include "ui/whiteboard/bridge/WBGraphicsConversion.h"
#include "ui/whiteboard/bridge/WBRecordClasses.h"

namespace {

// A null GUID gives an empty text object, not a null reference.
NSStringRef GuidTextOf(const GUID* guid) {
  auto text = NSMutableString::make();
  if (guid) GuidToNSString(*guid, text.get());
  return text;
}

}  // namespace

// Each callback loads the delegate once and keeps it for the call.
#define WB_DELEGATE_OR_RETURN(...)  \
  const auto delegate = m_delegate.get(); \
  if (!delegate) return __VA_ARGS__

void CMultiWBNotifyAdaptor::OnConnectFail() {
  // Without an argument the macro ends in a plain return, as these void methods need. It also
  // declares the local delegate used on the next line.
  WB_DELEGATE_OR_RETURN();
  delegate->OnConnectFail();
}

void CMultiWBNotifyAdaptor::OnLoginRep(uint16_t result) {
  WB_DELEGATE_OR_RETURN();
  // The code is passed on as it is; telling success from failure is left to the delegate.
  delegate->OnLoginRep(result);
}

void CMultiWBNotifyAdaptor::OnLogout(int32_t reason) {
  WB_DELEGATE_OR_RETURN();
  // The delegate takes eight bits, so only the low byte of the reason arrives: 256 becomes 0 and
  // -1 becomes 255.
  delegate->OnLogout(static_cast<uint8_t>(reason));
}

void CMultiWBNotifyAdaptor::OnGetDocRep() {
  WB_DELEGATE_OR_RETURN();
  delegate->OnGetDocRep();
}

void CMultiWBNotifyAdaptor::OnCloseAllWB() {
  WB_DELEGATE_OR_RETURN();
  delegate->OnCloseAllWB();
}

void CMultiWBNotifyAdaptor::OnAddWB(uint32_t id, uint32_t ownerUserId, uint32_t rightsIndex, const char* name,
                                    int32_t docType) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnAddWB(id, ownerUserId, rightsIndex, WBTextFromCore(name), docType);
}

void CMultiWBNotifyAdaptor::OnInitWB(uint32_t id, const multiwhiteboard::WB_DATA* data) {
  WB_DELEGATE_OR_RETURN();
  // Null data still reports the board, with a WBData in its default state, so the delegate gets an
  // object either way.
  auto board = std::make_shared<WBData>();
  if (data) BoardDataToUI(*data, *board);
  delegate->OnInitWB(id, board);
}

void CMultiWBNotifyAdaptor::OnWBReady(uint32_t id) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnWBReady(id);
}

void CMultiWBNotifyAdaptor::OnActiveWB(uint32_t id) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnActiveWB(id);
}

void CMultiWBNotifyAdaptor::OnCloseWB(uint32_t id) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnCloseWB(id);
}

void CMultiWBNotifyAdaptor::OnSetTotalPage(uint32_t id, int32_t pages) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSetTotalPage(id, pages);
}

void CMultiWBNotifyAdaptor::OnSetScrollPosition(uint32_t id, const multiwhiteboard::WBPoint& point) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSetScrollPosition(id, PointToNSValue(point));
}

void CMultiWBNotifyAdaptor::OnSetWBBkColor(uint32_t id, int32_t index, uint32_t colour) {
  WB_DELEGATE_OR_RETURN();
  // Starts as the received colour, so if the lookup leaves it untouched the delegate gets that
  // colour twice. Otherwise the first colour is the one found for the index and the second the one
  // received.
  uint32_t entry = colour;
  multiwhiteboard::GetBkColorByIndex(index, &entry);
  delegate->OnSetWBBkColor(id, ColorRefToNSColor(entry), ColorRefToNSColor(colour));
}

void CMultiWBNotifyAdaptor::OnSetCurZoom(uint32_t id, int32_t zoom) {
  WB_DELEGATE_OR_RETURN();
  // Passed on as the core's own number; it is not translated into the zoom menu's ids here.
  delegate->OnSetCurZoom(id, zoom);
}

void CMultiWBNotifyAdaptor::OnSetRotateAngle(uint32_t id, int32_t angle) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSetRotateAngle(id, angle);
}

void CMultiWBNotifyAdaptor::OnSetCurPage(uint32_t id, int32_t page) {
  WB_DELEGATE_OR_RETURN();
  // Page numbers are not shifted here or in the message and object callbacks, so the delegate has
  // to count pages as the core does.
  delegate->OnSetCurPage(id, page);
}

void CMultiWBNotifyAdaptor::OnMessage(uint32_t id, int32_t page, const char* message) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnMessage(id, page, WBTextFromCore(message));
}

void CMultiWBNotifyAdaptor::OnAction(uint32_t id, const char* action) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnAction(id, WBTextFromCore(action));
}

void CMultiWBNotifyAdaptor::OnSetIndicator(uint32_t id, const multiwhiteboard::WBPoint& point) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSetIndicator(id, PointToNSValue(point));
}

void CMultiWBNotifyAdaptor::OnWillRecvFile(uint32_t id, const GUID* guid) {
  WB_DELEGATE_OR_RETURN();
  // The text is made anew for each callback, so a delegate that follows a transfer must compare
  // the GUID's text and not the object's identity.
  delegate->OnWillRecvFile(id, GuidTextOf(guid));
}

void CMultiWBNotifyAdaptor::OnRecvFileProgress(uint32_t id, const GUID* guid, int32_t percent) {
  WB_DELEGATE_OR_RETURN();
  // The percentage is not clamped or checked for going backwards.
  delegate->OnRecvFileProgress(id, GuidTextOf(guid), percent);
}

void CMultiWBNotifyAdaptor::OnRecvSubFileComplete(uint32_t id, const GUID* guid, int32_t pageIndex,
                                                  const multiwhiteboard::WBPictureGraphics* record) {
  WB_DELEGATE_OR_RETURN();
  // The document's GUID names the picture, not the record's stream; id and type stay.
  auto picture = std::make_shared<WBPictureGraphics>();
  picture->m_file_guid = GuidTextOf(guid);
  // Without a record the delegate is still told, with a picture that has just the GUID set and
  // defaults elsewhere.
  if (record) {
    // The name is replaced only when a text could be made from the record; otherwise the picture
    // keeps its default.
    if (auto name = WBTextFromCore(std::string_view(record->m_file_name))) picture->m_file_name = name;
    picture->m_file_stream_pos = record->m_file_stream_pos;
    picture->m_file_stream_length = record->m_file_stream_length;
    picture->m_fill_mode = FillModeToUI(static_cast<uint32_t>(record->m_fill_mode));
    picture->m_brush_style = BrushStyleToUI(static_cast<uint32_t>(record->m_brush_style));
    picture->m_line_style = LineStyleToUI(static_cast<uint32_t>(record->m_line_style));
    picture->m_brush_color = ColorRefToNSColor(record->m_brush_color);
    picture->m_point_color = ColorRefToNSColor(record->m_point_color);
    picture->m_point_width = record->m_point_width;
    PointListToNSArray(record->m_point, &picture->m_point);
  }
  // The GUID argument is taken from the picture, so the two agree.
  delegate->OnRecvSubFileComplete(id, picture->m_file_guid, pageIndex, picture);
}

void CMultiWBNotifyAdaptor::OnRecvFileComplete(uint32_t id, const GUID* guid) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnRecvFileComplete(id, GuidTextOf(guid));
}

void CMultiWBNotifyAdaptor::OnStopRecvFile(uint32_t id, const GUID* guid) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnStopRecvFile(id, GuidTextOf(guid));
}

void CMultiWBNotifyAdaptor::OnCanSendFile(uint32_t id, const GUID* guid) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnCanSendFile(id, GuidTextOf(guid));
}

void CMultiWBNotifyAdaptor::OnSendFileProgress(uint32_t id, const GUID* guid, int32_t percent) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSendFileProgress(id, GuidTextOf(guid), percent);
}

void CMultiWBNotifyAdaptor::OnSendFileComplete(uint32_t id, const GUID* guid) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnSendFileComplete(id, GuidTextOf(guid));
}

void CMultiWBNotifyAdaptor::OnWBFileConvertProgress(uint32_t id, int32_t percent) {
  WB_DELEGATE_OR_RETURN();
  // Unlike the send and receive callbacks, the conversion ones have no GUID, so the board id is
  // all the delegate has to tell conversions apart.
  delegate->OnWBFileConvertProgress(id, percent);
}

void CMultiWBNotifyAdaptor::OnWBFileConvertComplete(uint32_t id) {
  WB_DELEGATE_OR_RETURN();
  delegate->OnWBFileConvertComplete(id);
}

void CMultiWBNotifyAdaptor::OnAddWBObject(uint32_t id, int32_t page, const multiwhiteboard::WBGraphicsObj* obj) {
  WB_DELEGATE_OR_RETURN();
  if (!obj) return;
  // A record that gives no UI object is dropped without a notice, so the delegate is not called
  // with a null object from here.
  if (auto object = WBObjectFromRecord(*obj)) delegate->OnAddWBObject(id, page, object);
}

void CMultiWBNotifyAdaptor::OnModifyWBObject(uint32_t id, int32_t page, const multiwhiteboard::WBGraphicsObj* obj) {
  WB_DELEGATE_OR_RETURN();
  if (!obj) return;
  // The delegate gets a complete object in its new state, not a list of changes. The same two
  // tests as in OnAddWBObject apply, so a change can also be dropped.
  if (auto object = WBObjectFromRecord(*obj)) delegate->OnModifyWBObject(id, page, object);
}

void CMultiWBNotifyAdaptor::OnRemoveWBObject(uint32_t id, int32_t page, uint32_t objectId) {
  WB_DELEGATE_OR_RETURN();
  // Nothing is converted, so a removal is passed on even for an object whose adding was dropped;
  // the delegate can therefore meet an id it was not given before.
  delegate->OnRemoveWBObject(id, page, objectId);
}
