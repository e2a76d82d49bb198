/*
 * Keeps one whiteboard component and one notify for the process behind any number of facades, and
 * turns interface values into the core's types on the way down. The first constructor makes the
 * notify, then asks the source for the component with that notify bound; later ones reuse both
 * while the session stands and only swap the delegate. Calls read the component slot without the
 * lock, convert and forward, and the core's reports come back through the notify. The last
 * destructor empties the slot and ends the core session before it frees the notify.
 */
#include "ui/whiteboard/bridge/MultiWBOperateAdaptor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "filetransfer/IFileManager.h"
#include "ui/bridges/conversions/FileListConversions.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/whiteboard/bridge/CMultiWBNotifyAdaptor.h"
#include "ui/whiteboard/bridge/WBGraphicsConversion.h"
#include "ui/whiteboard/bridge/WBRecordClasses.h"

namespace {

constexpr int64_t kNoBoard = -1;
constexpr uint32_t kNoComponentBoard = 0xFFFFFFFF;

// The process-wide slots. Written while a facade is made or goes; the component is
// also read on the whiteboard thread (uploadDocument), hence atomic.
struct BoardSlots {
  std::mutex lock;
  std::atomic<IWMultiWhiteBoard*> component{nullptr};
  std::unique_ptr<CMultiWBNotifyAdaptor> notify;  // guarded by lock
  int live = 0;                                   // guarded by lock
  // Set by Destroy, which leaves the component pointer in place: the next constructor then asks
  // its source again, and the last destructor does not end the same session twice.
  bool destroyed = false;                         // guarded by lock
};

BoardSlots& TheBoardSlots() {
  static BoardSlots slots;
  return slots;
}

// Anything not above zero gives 0, NaN included, since NaN > 0 is false. The cap comes before the
// cast because casting an out-of-range double is undefined: 640.9 gives 640, 5e9 gives 4294967295.
uint32_t TruncToU32(double value) {
  if (!(value > 0)) return 0;
  return static_cast<uint32_t>(std::min(value, double(std::numeric_limits<uint32_t>::max())));
}

std::wstring Wide(const NSString* text) {
  std::wstring wide;
  if (!text) return wide;
  const std::u16string& units = text->utf16();
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600. An unpaired surrogate passes through as it is. This needs a
    // wchar_t of 32 bits.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    wide.push_back(static_cast<wchar_t>(c));
  }
  return wide;
}

}  // namespace

// The container is looked up when the source is called, not when it is made. The cast yields null
// both without an instance and for one of another class.
MultiWBOperateAdaptor::Source MultiWBOperateAdaptor::containerSource() {
  return [](multiwhiteboard::IMultiWhiteBoardNotify* notify) -> IWMultiWhiteBoard* {
    auto* container = dynamic_cast<CConfDataContainer*>(IConfDataContainer::GetInstance());
    return container ? container->CreateWhiteBoard(notify) : nullptr;
  };
}

MultiWBOperateAdaptor::MultiWBOperateAdaptor(const std::shared_ptr<MultiWBOperateDelegate>& delegate,
                                             const Source& source) {
  BoardSlots& slots = TheBoardSlots();
  // Held to the end, source call included, so two facades cannot both create a component. The
  // mutex is not recursive: a source must not make a facade or call sharedNotify on this thread.
  std::lock_guard<std::mutex> hold(slots.lock);
  ++slots.live;
  if (!slots.notify) slots.notify = std::make_unique<CMultiWBNotifyAdaptor>();
  // Done before the source runs, so a report sent during creation already finds its delegate, and
  // done even when the component is reused.
  slots.notify->setDelegate(delegate);
  // A session ended by Destroy calls no one any more: a facade made after it asks again.
  if ((slots.component.load() && !slots.destroyed) || !source) return;
  IWMultiWhiteBoard* made = source(slots.notify.get());
  if (!made) UiLogLine("MultiWBOperateAdaptor: no whiteboard component");
  slots.component.store(made);
  slots.destroyed = false;
}

MultiWBOperateAdaptor::~MultiWBOperateAdaptor() {
  BoardSlots& slots = TheBoardSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  // Only the facade that brings the count to 0 tears down; with two alive, the first to go leaves
  // component and notify as they are.
  if (--slots.live > 0) return;
  // The core forgets the notify in Destroy and calls it no more, so it can go.
  IWMultiWhiteBoard* board = slots.component.exchange(nullptr);
  if (board && !slots.destroyed) board->Destroy();
  slots.destroyed = false;
  slots.notify.reset();
}

multiwhiteboard::IMultiWhiteBoardNotify* MultiWBOperateAdaptor::sharedNotify() {
  BoardSlots& slots = TheBoardSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  return slots.notify.get();
}

// Callers load the slot once into a local and test that copy, so a slot emptied in between cannot
// turn a passed check into a call through null.
IWMultiWhiteBoard* MultiWBOperateAdaptor::component() { return TheBoardSlots().component.load(); }

int64_t MultiWBOperateAdaptor::Destroy() {
  IWMultiWhiteBoard* board = component();
  if (!board) return kNoBoard;
  const HRESULT result = board->Destroy();
  BoardSlots& slots = TheBoardSlots();
  std::lock_guard<std::mutex> hold(slots.lock);
  slots.destroyed = true;
  return result;
}

int64_t MultiWBOperateAdaptor::setAccessMode(uint32_t mode) {
  IWMultiWhiteBoard* board = component();
  return board ? board->SetAccessMode(mode, 0) : kNoBoard;
}

void MultiWBOperateAdaptor::SetWBFolder(const NSString* path) {
  if (IWMultiWhiteBoard* board = component()) board->SetWBFolder(Wide(path).c_str());
}

void MultiWBOperateAdaptor::setConvertDocOutType(int32_t type) {
  if (IWMultiWhiteBoard* board = component()) board->SetDefaultConvertDocOutType(type);
}

int64_t MultiWBOperateAdaptor::setParentGuid(const NSString* guid) {
  IWMultiWhiteBoard* board = component();
  if (!board) return kNoBoard;
  GUID parsed{};
  if (!NSStringToGuid(guid, parsed)) {
    UiLogLine("MultiWBOperateAdaptor: parent folder \"%s\" is no GUID text", guid ? guid->utf8().c_str() : "");
    return kNoBoard;
  }
  // Narrowed to 32 signed bits before widening, so a failure code keeps its sign: 0x80004005 comes
  // back as -2147467259, not 2147500037.
  return static_cast<int32_t>(board->SetParentGuid(&parsed));
}

void MultiWBOperateAdaptor::setDefaultDownloadPageCount(int32_t count) {
  // Without the clamp, -1 would reach the core as 4294967295 pages.
  if (IWMultiWhiteBoard* board = component()) board->SetDefaultDownloadPageCount(static_cast<uint32_t>(std::max(count, 0)));
}

int64_t MultiWBOperateAdaptor::getCount() {
  IWMultiWhiteBoard* board = component();
  return board ? int64_t(board->GetCount()) : kNoBoard;
}

uint32_t MultiWBOperateAdaptor::openWithUserID(int32_t userId, int32_t rightsIndex, const NSString* filePath,
                                               NSSize size, uint32_t length) {
  IWMultiWhiteBoard* board = component();
  if (!board) return kNoComponentBoard;
  const std::string path = filePath ? filePath->utf8() : std::string();
  const uint32_t extent[2] = {TruncToU32(size.width), TruncToU32(size.height)};
  return board->Open(static_cast<uint32_t>(userId), static_cast<uint32_t>(rightsIndex), path.c_str(), extent, length);
}

uint32_t MultiWBOperateAdaptor::openWithUserID(int32_t userId, int32_t rightsIndex, const FileListItemObj* item) {
  IWMultiWhiteBoard* board = component();
  if (!board) return kNoComponentBoard;
  WFILELISTITEM record{};
  FileListItemObjToFileListItem(item, record);
  return board->Open(static_cast<uint32_t>(userId), static_cast<uint32_t>(rightsIndex), &record);
}

void MultiWBOperateAdaptor::closeAll() {
  if (IWMultiWhiteBoard* board = component()) board->Clear();
}

void MultiWBOperateAdaptor::close(uint32_t id) {
  if (IWMultiWhiteBoard* board = component()) board->Close(id);
}

void MultiWBOperateAdaptor::uploadDocument(uint32_t id, bool saveInServer) {
  if (IWMultiWhiteBoard* board = component()) board->UploadDocument(id, saveInServer);
}

void MultiWBOperateAdaptor::SetBkColorIndex(uint32_t id, int32_t index) {
  if (IWMultiWhiteBoard* board = component()) board->SetBkColorIndex(id, index);
}

void MultiWBOperateAdaptor::setCurPage(uint32_t id, int32_t page) {
  if (IWMultiWhiteBoard* board = component()) board->SetCurPage(id, page);
}

void MultiWBOperateAdaptor::setCurZoom(uint32_t id, int32_t zoom) {
  if (IWMultiWhiteBoard* board = component()) board->SetCurZoom(id, zoom);
}

void MultiWBOperateAdaptor::setRotateAngle(uint32_t id, int64_t angle) {
  if (IWMultiWhiteBoard* board = component()) board->SetRotateAngle(id, angle != 0 ? 1 : 0);
}

void MultiWBOperateAdaptor::setScroll(uint32_t id, NSPoint point) {
  const multiwhiteboard::WBPoint scroll = NSValueToPoint(point);
  if (IWMultiWhiteBoard* board = component()) board->SetScroll(id, &scroll);
}

void MultiWBOperateAdaptor::setActive(uint32_t id, bool active) {
  if (IWMultiWhiteBoard* board = component()) board->SetActive(id, active);
}

void MultiWBOperateAdaptor::setIndicator(uint32_t id, NSPoint point) {
  if (IWMultiWhiteBoard* board = component()) board->SetIndicator(id, NSValueToPoint(point));
}

void MultiWBOperateAdaptor::addObject(uint32_t id, int32_t page, WBGraphicsObj* object) {
  IWMultiWhiteBoard* board = component();
  if (!board || !object) return;
  std::unique_ptr<multiwhiteboard::WBGraphicsObj> record = WBRecordFromObject(*object);
  if (!record) return;
  // The id is copied back while the record is still owned here; release() gives the record to the
  // core, after which it must not be touched.
  object->m_id = record->m_id;
  board->AddObject(id, page, record.release());
}

void MultiWBOperateAdaptor::modifyObject(uint32_t id, int32_t page, const WBGraphicsObj* object) {
  IWMultiWhiteBoard* board = component();
  if (!board || !object) return;
  std::unique_ptr<multiwhiteboard::WBGraphicsObj> record = WBRecordFromObject(*object);
  if (!record) return;
  // A freshly built record carries its own id, so the object's is put back to name the object
  // being changed.
  record->m_id = object->m_id;
  if (auto* picture = dynamic_cast<multiwhiteboard::WBPictureGraphics*>(record.get())) {
    const std::string& name = picture->m_file_name;
    const size_t slash = name.find_last_of('/');
    // Keeps what follows the last slash: "/tmp/wb/a.jpg" is sent as "a.jpg", and a name without a
    // slash stays whole. addObject sends the name as converted.
    if (slash != std::string::npos) picture->m_file_name = name.substr(slash + 1);
  }
  board->ModifyObject(id, page, record.release());
}

void MultiWBOperateAdaptor::delObject(uint32_t id, int32_t page, uint32_t objectId) {
  if (IWMultiWhiteBoard* board = component()) board->DelObject(id, page, objectId);
}
