#include "ui/home/calls/KQCallViewManager.h"

#include <algorithm>

#include "platform/appkit/NSScreen.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/calls/KQCallViewController.h"

KQCallViewManager& KQCallViewManager::shared() {
  static KQCallViewManager manager;
  return manager;
}

void KQCallViewManager::remove(const KQCallViewController* controller) {
  auto& views = m_callViews;
  views.erase(std::remove_if(views.begin(), views.end(), [controller](const auto& view) { return view.get() == controller; }),
              views.end());
}

void KQCallViewManager::showCallViewWithModel(const std::shared_ptr<BLInviteModel>& model) {
  if (!model || KQDataManager::shared().isInMeeting()) return;
  auto& manager = shared();
  // A copy: closing a window takes it out of the list.
  for (const auto& view : std::vector<std::shared_ptr<KQCallViewController>>(manager.m_callViews)) {
    if (view->inviteModel() && view->inviteModel()->inviterUserId == model->inviterUserId) {
      view->closeWindow();
      break;
    }
  }
  const bool first = manager.m_callViews.empty();
  NSPoint origin{0, 0};
  if (!first) {
    auto window = manager.m_callViews.back()->window();
    if (window) origin = {window->frame().origin.x + kStepX, window->frame().origin.y + kStepY};
  }
  const double x = origin.x;
  auto controller = KQCallViewController::showCallViewWitnFame(
      {origin, {KQCallViewController::kWidth, KQCallViewController::kHeight}}, model);
  auto window = controller->window();
  if (first && window) window->center();
  manager.m_callViews.push_back(controller);
  const NSRect frame = window ? window->frame() : NSRect{};
  UiLogLine("frame.y :%f, frame.x :%f", frame.origin.y, frame.origin.x);
  if (!window) return;
  const NSSize size{KQCallViewController::kWidth, KQCallViewController::kHeight};
  if (frame.origin.y < kLowestBottom) window->setFrame({{x, kMovedBottom}, size});
  const double screenWidth = NSScreen::mainScreenSize().width;
  if (window->frame().origin.x + window->frame().size.width > screenWidth)
    window->setFrame({{screenWidth - window->frame().size.width, kMovedBottom}, size});
}
