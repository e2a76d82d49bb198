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
  std::weak_ptr<FakeWhiteBoardController> weak = weak_from_this();
  NSOperationQueue::mainQueue()->addOperation([weak, tab, wbId, title, docType, creatorId] {
    auto self = weak.lock();
    if (self && self->addWBBlock) self->addWBBlock(tab, wbId, title, docType, creatorId);
  });
}

void FakeWhiteBoardController::Activate(uint64_t wbId) {
  std::weak_ptr<FakeWhiteBoardController> weak = weak_from_this();
  NSOperationQueue::mainQueue()->addOperation([weak, wbId] {
    auto self = weak.lock();
    if (self && self->activeWBBlock) self->activeWBBlock(wbId);
  });
}

void FakeWhiteBoardController::closeWB(uint64_t wbId) {
  Log("closeWB(" + std::to_string(wbId) + ")");
  if (!m_boards.erase(wbId)) return;
  std::weak_ptr<FakeWhiteBoardController> weak = weak_from_this();
  NSOperationQueue::mainQueue()->addOperation([weak, wbId] {
    auto self = weak.lock();
    if (self && self->closeWBBlock) self->closeWBBlock(wbId);
  });
}

}  // namespace testsupport
