/*
 * Keeps the selected zoom id and makes the menu view on demand, so id and title can be used before
 * the window has loaded. setupUI later places that same view in the window.
 */
#include "ui/whiteboard/KQScaleMenuWindowController.h"

std::shared_ptr<KQScaleMenuWindowController> KQScaleMenuWindowController::make() {
  return std::make_shared<KQScaleMenuWindowController>();
}

std::shared_ptr<KQScaleMenuView> KQScaleMenuWindowController::scaleMenuView() {
  if (!m_scaleMenuView) {
    // The height of 257 is nine rows of 28.5, or 256.5, rounded up.
    m_scaleMenuView = KQScaleMenuView::make(NSRect{{0, 0}, kSize});
    m_scaleMenuView->setSelectScaleID(m_selectScaleID);
  }
  return m_scaleMenuView;
}

void KQScaleMenuWindowController::setSelectScaleID(int32_t scaleID) {
  m_selectScaleID = scaleID;
  scaleMenuView()->setSelectScaleID(scaleID);
}

std::string KQScaleMenuWindowController::selectScaleTitle() {
  // Replaces a title given through setSelectScaleTitle.
  m_selectScaleTitle = scaleMenuView()->selectScaleTitle();
  return m_selectScaleTitle;
}

void KQScaleMenuWindowController::setupUI() {
  auto content = window()->contentView();
  auto menu = scaleMenuView();
  menu->setFrame(content->bounds());
  menu->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  content->addSubview(menu);
  std::weak_ptr<KQScaleMenuWindowController> weak = std::static_pointer_cast<KQScaleMenuWindowController>(shared_from_this());
  menu->sacleMenuCallback = [weak](int32_t scaleID, const std::string& key) {
    auto self = weak.lock();
    if (!self) return;
    self->closeMenu();
    if (self->sacleMenuCallback) self->sacleMenuCallback(static_cast<uint32_t>(scaleID), key);
    // Comes after the owner's callback, so selectScaleID() still gives the former zoom during it,
    // and the picked id replaces one the callback may have set.
    self->setSelectScaleID(scaleID);
  };
}
