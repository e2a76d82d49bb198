// The rolling caption banner over the window's content view: one banner per caption, a
// new caption replacing the one on show.
#include "ui/meeting/KQSubtitleView.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::hideCaption() { OnMeetingCharClose(); }

void KQWndMainFrameCtrl::OnMeetingCharNotify(Int type, Int align, const Text& content, Int rollTime,
                                             Obj<NSColor> fontColor, Int fontSize) {
  if (subtitleView) OnMeetingCharClose();
  if (!isWindowLoaded()) return;
  auto w = window();
  auto area = w ? w->contentView() : nullptr;
  if (!area) return;
  subtitleView = KQSubtitleView::make();
  area->addSubview(subtitleView);
  subtitleView->OnMeetingCharNotify(type, align, content, rollTime, fontColor, fontSize);
}

void KQWndMainFrameCtrl::OnMeetingCharClose() {
  if (!subtitleView) return;
  subtitleView->removeAllAnimations();
  subtitleView->removeFromSuperview();
  subtitleView.reset();
}
