/*
 * Two independent fakes. The controller turns calls into sink lines and posts its tab callbacks to
 * the main queue, holding itself weakly so that a queued callback does nothing once the controller
 * is gone. The tab funnels Add and Modify through onDraw, and Delete through onDelete; both change
 * the page's list first and then call draw, which hands the current page to the joined views.
 */
#include "tests/support/FakeWhiteBoardController.h"

#include <utility>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace testsupport {

// The slot is kept as a raw pointer and overwritten at each making, so it must stay valid until
// Uninstall or another maker replaces this one.
void FakeWhiteBoardController::Install(Sink sink, std::shared_ptr<FakeWhiteBoardController>* slot) {
  MutiWBCtrl::setMaker([sink = std::move(sink), slot] {
    auto made = std::make_shared<FakeWhiteBoardController>(sink);
    *slot = made;
    return made;
  });
}

void FakeWhiteBoardController::Uninstall() { MutiWBCtrl::setMaker(nullptr); }

void FakeWhiteBoardController::AddBoard(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& tab, uint64_t wbId,
                                        const std::string& title, int32_t docType, uint64_t creatorId) {
  // Recorded before the callback is queued, so a closeWB that comes before the queue runs already
  // finds the board.
  m_boards.insert(wbId);
  // shared_from_this needs a controller owned by a shared_ptr, as the maker creates it; on a plain
  // object it throws.
  std::weak_ptr<FakeWhiteBoardController> weak = std::static_pointer_cast<FakeWhiteBoardController>(shared_from_this());
  NSOperationQueue::mainQueue()->addOperation([weak, tab, wbId, title, docType, creatorId] {
    auto self = weak.lock();
    if (self && self->addWBBlock) self->addWBBlock(tab, wbId, title, docType, creatorId);
  });
}

void FakeWhiteBoardController::Activate(uint64_t wbId) {
  std::weak_ptr<FakeWhiteBoardController> weak = std::static_pointer_cast<FakeWhiteBoardController>(shared_from_this());
  NSOperationQueue::mainQueue()->addOperation([weak, wbId] {
    auto self = weak.lock();
    if (self && self->activeWBBlock) self->activeWBBlock(wbId);
  });
}

void FakeWhiteBoardController::closeWB(uint64_t wbId) {
  Log("closeWB(" + std::to_string(wbId) + ")");
  // Closing an unknown board, or the same one twice, is logged but posts no callback: two
  // closeWB(7) calls on a held board 7 give two lines and one closeWBBlock.
  if (!m_boards.erase(wbId)) return;
  std::weak_ptr<FakeWhiteBoardController> weak = std::static_pointer_cast<FakeWhiteBoardController>(shared_from_this());
  NSOperationQueue::mainQueue()->addOperation([weak, wbId] {
    auto self = weak.lock();
    if (self && self->closeWBBlock) self->closeWBBlock(wbId);
  });
}

namespace {
std::string Rights(const std::shared_ptr<OperateRightsDataObj>& granted) {
  return granted ? std::to_string(granted->user) + "," + std::to_string(granted->rights_index) : "nil";
}
}  // namespace

std::shared_ptr<NSError> FakeWhiteBoardController::newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) {
  Log("newWBWithOperateRightsData(" + Rights(granted) + ")");
  // Runs even when openingError is set, and after the log line, so whatever the hook logs follows
  // the request.
  if (onNewBoard) onNewBoard(granted);
  return openingError;
}

std::shared_ptr<NSError> FakeWhiteBoardController::newPictureWithUserID(int32_t userId, int32_t rightsIndex,
                                                                        const std::string& filePath) {
  Log("newPictureWithUserID(" + std::to_string(userId) + "," + std::to_string(rightsIndex) + "," + filePath + ")");
  return openingError;
}

std::shared_ptr<NSError> FakeWhiteBoardController::newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& item,
                                                                              bool isLocalDocConvert,
                                                                              const std::shared_ptr<OperateRightsDataObj>& granted) {
  // A null item is logged as nil, but an item that is given must carry a guidFile.
  Log("newDocumentWithFileListObj(" + (item ? item->guidFile->utf8() : std::string("nil")) + "," +
      (isLocalDocConvert ? "YES" : "NO") + "," + Rights(granted) + ")");
  return openingError;
}

std::shared_ptr<NSError> FakeWhiteBoardController::convertWithFilePath(const std::string& filePath,
                                                                       const std::shared_ptr<OperateRightsDataObj>& granted) {
  Log("convertWithFilePath(" + filePath + "," + Rights(granted) + ")");
  return openingError;
}

void FakeWhiteBoardController::setWBScale(uint64_t wbId, int32_t zoom) {
  Log("setWBScale(" + std::to_string(wbId) + "," + std::to_string(zoom) + ")");
}

void FakeWhiteBoardController::setWBColor(uint64_t wbId, int32_t colorIndex) {
  Log("setWBColor(" + std::to_string(wbId) + "," + std::to_string(colorIndex) + ")");
}

void FakeWhiteBoardController::setWBCurPage(uint64_t wbId, int32_t page) {
  Log("setWBCurPage(" + std::to_string(wbId) + "," + std::to_string(page) + ")");
}

void FakeWhiteBoardController::OnUserWBMarkState(uint64_t userId, bool markState) {
  Log("OnUserWBMarkState(" + std::to_string(userId) + "," + (markState ? "1" : "0") + ")");
}

// A page nobody has drawn on yet is created empty by the lookup, so the new view still gets a
// call.
void FakeWhiteBoardTab::Join(Redraw redraw) {
  m_views.push_back(std::move(redraw));
  m_views.back()(m_pages[curPage]);
}

namespace {
// What the core hands back: the object's record, which carries no selection.
std::shared_ptr<WBGraphicsObj> AsTheCoreHasIt(const std::shared_ptr<WBGraphicsObj>& obj) {
  // The copy keeps the caller's own selection intact while the stored object has none.
  auto copy = obj->copy();
  copy->selected = false;
  return copy;
}
}  // namespace

void FakeWhiteBoardTab::Add(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
  // The id is written into the caller's object before copying, so the caller can use it for a
  // later Modify or Delete. Ids run on across pages.
  obj->m_id = m_nextId++;
  onDraw(AsTheCoreHasIt(obj), page);
}

// An object whose id is not on the page is added by this path.
void FakeWhiteBoardTab::Modify(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) { onDraw(AsTheCoreHasIt(obj), page); }

void FakeWhiteBoardTab::Delete(int32_t page, uint32_t objId) { onDelete(objId, page); }

void FakeWhiteBoardTab::onDraw(const std::shared_ptr<WBGraphicsObj>& obj, int32_t page) {
  Objects& list = m_pages[page];
  // Removing before inserting means a redrawn object also moves: with ids 1, 2 listed, drawing 1
  // again at a non-zero z-index gives 2, 1, while drawing a new 3 at z-index 0 gives 3, 1, 2.
  std::erase_if(list, [&](const auto& o) { return o->m_id == obj->m_id; });
  if (obj->m_zIndex == 0) list.insert(list.begin(), obj);
  else list.push_back(obj);
  draw(page);
}

void FakeWhiteBoardTab::onDelete(uint32_t objId, int32_t page) {
  std::erase_if(m_pages[page], [&](const auto& o) { return o->m_id == objId; });
  draw(page);
}

// Changes to other pages are only stored. Setting curPage redraws nothing by itself; draw(-1)
// shows the new page. A redraw must not call Join, as growing m_views would invalidate the loop.
void FakeWhiteBoardTab::draw(int32_t page) {
  if (page != -1 && page != curPage) return;
  for (const Redraw& redraw : m_views) redraw(m_pages[curPage]);
}

}  // namespace testsupport
