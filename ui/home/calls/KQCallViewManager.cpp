/*
 * Decides whether an incoming invitation gets a window and where that window goes. The single
 * shared manager owns a reference to each listed controller. showCallViewWithModel closes the same
 * inviter's earlier window, then checks the limit, then builds the new window and places it
 * relative to the last one listed. Controllers take themselves out through remove as they close,
 * so the list can change during a closeWindow call.
 */
#include "ui/home/calls/KQCallViewManager.h"

#include <algorithm>

#include "platform/appkit/NSScreen.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/home/calls/KQCallViewController.h"

KQCallViewManager& KQCallViewManager::shared() {
  static KQCallViewManager manager;
  return manager;
}

// Matches by address; an unlisted controller changes nothing. The erase drops the list's
// reference, so closeWindow holds one of its own while it calls this.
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
      // Closing comes before the count below: with 8 windows open, a new call from one of those
      // inviters leaves 7 and still gets a window.
      view->closeWindow();
      break;
    }
  }
  if (manager.m_callViews.size() >= kMaxCallViews) {
    // The inviter hears a refusal at once rather than waiting on a window no one sees.
    UiLogLine("call windows: %zu open, invitation %u of user %u refused", manager.m_callViews.size(), model->inviteId,
              model->inviterUserId);
    auto* presence = BLNetDataRequest::presenceAdaptor();
    if (presence) presence->acceptInvite(model->inviterUserId, model->inviteId, false);
    return;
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
  // With the last window at y 10 the step gives 50, which is under 60, so this one goes to 230.
  if (frame.origin.y < kLowestBottom) window->setFrame({{x, kMovedBottom}, size});
  const NSSize screen = NSScreen::mainScreenSize();
  if (window->frame().origin.x + window->frame().size.width > screen.width)
    window->setFrame({{screen.width - window->frame().size.width, kMovedBottom}, size});
  if (screen.width <= 0 || screen.height <= 0) return;
  // Each window stays whole on the screen: past the top the stack starts again at 230.
  NSPoint placed = window->frame().origin;
  if (placed.y + size.height > screen.height) placed.y = kMovedBottom;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow: a screen 300 wide gives 0, not -100.
  placed.x = std::clamp(placed.x, 0.0, std::max(0.0, screen.width - size.width));
  placed.y = std::clamp(placed.y, 0.0, std::max(0.0, screen.height - size.height));
  if (placed.x != window->frame().origin.x || placed.y != window->frame().origin.y) window->setFrame({placed, size});
}
