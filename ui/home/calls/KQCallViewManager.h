#pragma once
// The open incoming-call windows, oldest first, and where a new one goes: none during
// a meeting; a second invitation from the same person replaces that person's window;
// each new window 30 right of and 40 above the last (the first centred), moved up to a
// bottom of 230 when it would sit below 60 and back inside when its right edge passes
// the main screen; then kept whole on the screen (past the top it starts again at 230).
// At most kMaxCallViews are open: a further invitation is answered as refused at once,
// so its inviter is not left waiting on a window the user cannot see. One shared
// instance. Main thread only.
#include <memory>
#include <vector>

#include "ui/bridges/objects/BLInviteModel.h"

class KQCallViewController;

class KQCallViewManager final {
 public:
  static constexpr double kStepX = 30, kStepY = 40, kLowestBottom = 60, kMovedBottom = 230;
  // As many as stack from a centred first window on a 1280 x 800 screen, each readable.
  static constexpr size_t kMaxCallViews = 8;

  static KQCallViewManager& shared();
  static void showCallViewWithModel(const std::shared_ptr<BLInviteModel>& model);

  std::vector<std::shared_ptr<KQCallViewController>>& callViews() { return m_callViews; }
  void setCallViews(std::vector<std::shared_ptr<KQCallViewController>> views) { m_callViews = std::move(views); }
  void remove(const KQCallViewController* controller);

 private:
  KQCallViewManager() = default;
  std::vector<std::shared_ptr<KQCallViewController>> m_callViews;
};
