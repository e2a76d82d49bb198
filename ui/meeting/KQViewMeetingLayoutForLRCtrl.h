#pragma once
// The left-right container of the meeting window's centre area: the train layout, the
// split-screen video layout and the standard layout of rooms without the layout choice.
// The member and chat panels share one column of width kColumnWidth at the right edge
// (view_Left), the data area or the video area fills the rest (view_Right), and in the
// train layout the video tiles sit in a strip above the column (view_LeftTop). The
// panels are the meeting window's; the container only moves and frames their views.
// Main thread only.
#include <cstdint>
#include <memory>

#include "platform/appkit/NSView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/MeetingPanels.h"

class KQViewMeetingLayoutForLRCtrl;
class RoomWndStateObj;

// The container's root view: every new frame re-lays the columns out.
class KQLayoutViewForLR final : public NSView {
 public:
  static std::shared_ptr<KQLayoutViewForLR> make(NSRect frame);
  using NSView::NSView;
  void setFrame(NSRect frame) override;

  std::weak_ptr<KQViewMeetingLayoutForLRCtrl> ctrl;
};

class KQViewMeetingLayoutForLRCtrl final : public KQViewController, public IMeetingLayoutForLR {
 public:
  static constexpr double kColumnWidth = 250;
  static std::shared_ptr<KQViewMeetingLayoutForLRCtrl> make();

  // IMeetingLayoutForLR.
  std::shared_ptr<NSView> view() override { return KQViewController::view(); }
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  void viewDidResize(NSRect frame);

  std::weak_ptr<KQLayoutViewForLR> view_;
  std::shared_ptr<NSView> view_LeftTop, view_Left, view_Right;
  std::weak_ptr<NSView> view_line;
  int64_t int_VideoAreaHeightOnTrainLayout = 0;
  std::shared_ptr<RoomWndStateObj> wndState;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  static bool isTrainLayout(const RoomWndStateObj& state);
  void splitColumn(double height, bool add);
  std::shared_ptr<NSView> m_line;
};
