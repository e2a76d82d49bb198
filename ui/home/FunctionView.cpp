/*
 * Shows and hides two buttons as the mouse crosses a fixed area, and passes their clicks to the
 * callbacks set by the owner. The type decides which buttons appear and where PlaceButtons puts
 * them.
 */
#include "ui/home/FunctionView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"

namespace {

std::shared_ptr<KQXImageButton> MakeButton(const std::string& image, const std::string& action,
                                           const std::shared_ptr<NSResponder>& target) {
  auto button = KQXImageButton::make("", image);
  button->setImageNameWithPress(image + "_press", image + "_hot");
  // Hidden from the start, so a new tile shows no button until the mouse enters or the type
  // changes.
  button->setHidden(true);
  button->setTarget(target);
  button->setAction(action);
  return button;
}

}  // namespace

std::shared_ptr<FunctionView> FunctionView::make() {
  auto view = std::make_shared<FunctionView>();
  view->setType(0);
  view->setupUI();
  return view;
}

void FunctionView::setupUI() {
  // shared_from_this needs an owning shared_ptr, so this setup runs from make and not from a
  // constructor.
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  m_playBtn = MakeButton("video_play", "playBtnAction", self);
  m_shareBtn = MakeButton("video_share", "shareBtnAction", self);
  addSubview(m_playBtn);
  addSubview(m_shareBtn);
  PlaceButtons();
  addTrackingArea(std::make_shared<NSTrackingArea>(
      NSMakeRect(0, 0, kTrackingWidth, kTrackingHeight),
      NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways, self, nullptr));
  if (auto window = this->window()) window->makeFirstResponder(self);
}

void FunctionView::PlaceButtons() {
  if (!m_playBtn || !m_shareBtn) return;
  auto view = std::static_pointer_cast<NSView>(shared_from_this());
  const bool alone = m_type == 1;
  // remake replaces the old constraints, so the centred and the paired position never apply
  // together. In a view 160 wide the play button spans 34 to 70 and share 90 to 126; alone, play
  // spans 62 to 98.
  ConstraintMaker::remake(m_playBtn, [&](ConstraintMaker& make) {
    if (alone) make.centerX().equalTo(view);
    else make.right().equalTo(view, NSLayoutAttribute::kCenterX).offset(-10);
    make.centerY().equalTo(view);
    make.width().equalToConstant(36);
    make.height().equalToConstant(36);
  });
  ConstraintMaker::remake(m_shareBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(view, NSLayoutAttribute::kCenterX).offset(10);
    make.centerY().equalTo(view);
    make.width().equalToConstant(36);
    make.height().equalToConstant(36);
  });
}

void FunctionView::setType(int64_t type) {
  if (type == m_type) return;
  m_type = type;
  // Another type is stored but changes neither visibility nor layout. From then on mouseEntered
  // shows only the play button.
  if (type != 0 && type != 1) return;
  // A change to type 0 or 1 shows the play button at once, without waiting for the mouse.
  if (m_playBtn) m_playBtn->setHidden(false);
  if (m_shareBtn) m_shareBtn->setHidden(type == 1);
  PlaceButtons();
}

void FunctionView::mouseEntered(const NSEvent&) {
  m_playBtn->setHidden(false);
  m_shareBtn->setHidden(m_type != 0);
}

void FunctionView::mouseExited(const NSEvent&) {
  m_playBtn->setHidden(true);
  m_shareBtn->setHidden(true);
}

void FunctionView::playBtnAction() {
  // An unset callback makes the click do nothing, where calling an empty std::function would
  // throw.
  if (m_playCallback) m_playCallback();
}

void FunctionView::shareBtnAction() {
  if (m_shareCallback) m_shareCallback();
}

bool FunctionView::performAction(const std::string& action, const Id& sender) {
  if (action == "playBtnAction") playBtnAction();
  else if (action == "shareBtnAction") shareBtnAction();
  else return NSView::performAction(action, sender);
  return true;
}
