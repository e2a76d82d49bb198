#pragma once
// The three-column container of the meeting window's standard layout: the data area on
// the left, the video area in the centre (a 4:3 column a quarter of the height high) and
// the member list above the chat on the right, the right column keeping its width. The
// four content views belong to the meeting window's panels; the container only places,
// frames and hides them. A window state hides the right column (and the data area when
// the video area is shown full). Main thread only.
#include <memory>
#include <mutex>

#include "platform/appkit/NSView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/services/DataAreaServices.h"

class KQViewMeetingLayoutForLCRCtrl;
class RoomWndStateObj;

// The container's root view: every new frame sizes the columns again.
class KQLayoutViewForLCR final : public NSView {
 public:
  static std::shared_ptr<KQLayoutViewForLCR> make(NSRect frame);
  using NSView::NSView;
  void setFrame(NSRect frame) override;

  std::weak_ptr<KQViewMeetingLayoutForLCRCtrl> ctrl;
};

class KQViewMeetingLayoutForLCRCtrl final : public KQViewController, public IMeetingLayoutForLCR {
 public:
  // The right column's width until a resize keeps whatever it has.
  static constexpr double kRightWidth = 300;
  static std::shared_ptr<KQViewMeetingLayoutForLCRCtrl> make();

  // IMeetingLayoutForLCR; each loads the view first.
  std::shared_ptr<NSView> view_() override;
  std::shared_ptr<NSView> view_Left() override;
  std::shared_ptr<NSView> view_Center() override;
  std::shared_ptr<NSView> view_Right() override;
  // Only a state of layout mode 1 places and shows the views; others change nothing.
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;

  std::shared_ptr<NSView> view_line();
  // Held while a window state is applied.
  std::mutex& lock() { return *m_lock; }
  // Sizes the columns for a root frame of that size; nothing while the root is hidden.
  void viewDidResize(NSRect frame);
  // The member list in the upper half of the right column, the chat below (one point
  // more on an odd height).
  void resetLeftFrame();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::weak_ptr<KQLayoutViewForLCR> m_view;
  std::shared_ptr<NSView> m_left, m_center, m_right, m_line;
  std::unique_ptr<std::mutex> m_lock = std::make_unique<std::mutex>();
};
