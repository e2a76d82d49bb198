#include "tests/support/FakeWhiteBoardController.h"

#include <utility>

#include "platform/foundation/NSNotificationCenter.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace testsupport {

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
  m_boards.insert(wbId);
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
  if (!m_boards.erase(wbId)) return;
  std::weak_ptr<FakeWhiteBoardController> weak = std::static_pointer_cast<FakeWhiteBoardController>(shared_from_this());
  NSOperationQueue::mainQueue()->addOperation([weak, wbId] {
    auto self = weak.lock();
    if (self && self->closeWBBlock) self->closeWBBlock(wbId);
  });
}

void FakeWhiteBoardTab::Join(Redraw redraw) {
  m_views.push_back(std::move(redraw));
  m_views.back()(m_pages[curPage]);
}

namespace {
// What the core hands back: the object's record, which carries no selection.
std::shared_ptr<WBGraphicsObj> AsTheCoreHasIt(const std::shared_ptr<WBGraphicsObj>& obj) {
  auto copy = obj->copy();
  copy->selected = false;
  return copy;
}
}  // namespace

void FakeWhiteBoardTab::Add(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) {
  obj->m_id = m_nextId++;
  onDraw(AsTheCoreHasIt(obj), page);
}

void FakeWhiteBoardTab::Modify(int32_t page, const std::shared_ptr<WBGraphicsObj>& obj) { onDraw(AsTheCoreHasIt(obj), page); }

void FakeWhiteBoardTab::Delete(int32_t page, uint32_t objId) { onDelete(objId, page); }

void FakeWhiteBoardTab::onDraw(const std::shared_ptr<WBGraphicsObj>& obj, int32_t page) {
  Objects& list = m_pages[page];
  std::erase_if(list, [&](const auto& o) { return o->m_id == obj->m_id; });
  if (obj->m_zIndex == 0) list.insert(list.begin(), obj);
  else list.push_back(obj);
  draw(page);
}

void FakeWhiteBoardTab::onDelete(uint32_t objId, int32_t page) {
  std::erase_if(m_pages[page], [&](const auto& o) { return o->m_id == objId; });
  draw(page);
}

void FakeWhiteBoardTab::draw(int32_t page) {
  if (page != -1 && page != curPage) return;
  for (const Redraw& redraw : m_views) redraw(m_pages[curPage]);
}

}  // namespace testsupport
