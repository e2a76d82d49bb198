/*
 * Frames the meeting window's panel views and moves them between fixed containers, as the room's
 * window state asks. loadView builds the containers, setWndState chooses an arrangement and moves
 * the panels in, and KQLayoutViewForLR passes new frames to viewDidResize, which resizes without
 * giving a view another parent. The state is kept in wndState, so a resize can tell which
 * arrangement is in force. The panels are looked up through the meeting window at each use, so
 * without one the state is stored but nothing is placed.
 */
#include "ui/meeting/KQViewMeetingLayoutForLRCtrl.h"

#include <cmath>

#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr double kWidth = 1000, kHeight = 600;
// The top of the video area is its own header.
constexpr double kVideoHeader = 32;

std::shared_ptr<KQWndMainFrameCtrl> meetingWindow() {
  // instance() would create a meeting window when there is none, so its existence is asked first.
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

template <class Panel>
std::shared_ptr<NSView> viewOf(const std::shared_ptr<Panel>& panel) {
  // A missing panel gives a null view, which place and setHidden ignore.
  return panel ? panel->view() : nullptr;
}

void place(const std::shared_ptr<NSView>& parent, const std::shared_ptr<NSView>& child, NSRect frame) {
  if (!parent || !child) return;
  // Added again each time: the view placed last lies in front of what an earlier state left.
  parent->addSubview(child);
  child->setFrame(frame);
}

void setHidden(const std::shared_ptr<NSView>& view, bool hidden) {
  if (view) view->setHidden(hidden);
}

}  // namespace

std::shared_ptr<KQLayoutViewForLR> KQLayoutViewForLR::make(NSRect frame) {
  return std::make_shared<KQLayoutViewForLR>(frame);
}

void KQLayoutViewForLR::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  // The base has taken the frame by now, and viewDidResize reads it from the root rather than from
  // its argument. The link is weak, so the view does not keep its controller alive; before
  // loadView sets it, a new frame lays nothing out.
  if (auto owner = ctrl.lock()) owner->viewDidResize(frame);
}

std::shared_ptr<KQViewMeetingLayoutForLRCtrl> KQViewMeetingLayoutForLRCtrl::make() {
  return std::make_shared<KQViewMeetingLayoutForLRCtrl>();
}

void KQViewMeetingLayoutForLRCtrl::loadView() {
  auto root = KQLayoutViewForLR::make(NSMakeRect(0, 0, kWidth, kHeight));
  root->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  // With the width of 1000 the column starts at x = 750. The masks let view_Right absorb a change
  // of width, while column, strip and line stay at the right edge.
  const double left = kWidth - kColumnWidth;
  view_Right = NSView::make(NSMakeRect(0, 0, left, kHeight));
  view_Right->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  view_Left = NSView::make(NSMakeRect(left, 0, kColumnWidth, kHeight));
  view_Left->setAutoresizingMask(NSViewMinXMargin | NSViewHeightSizable);
  view_LeftTop = NSView::make(NSMakeRect(left, kHeight - 180, kColumnWidth, 180));
  view_LeftTop->setAutoresizingMask(NSViewMinXMargin | NSViewMinYMargin);
  // On the column's first point: the right part keeps its whole width.
  m_line = NSView::make(NSMakeRect(left, 0, 1, kHeight));
  m_line->setAutoresizingMask(NSViewMinXMargin | NSViewHeightSizable);
  for (const auto& part : {view_Right, view_Left, view_LeftTop, m_line}) root->addSubview(part);
  view_line = m_line;
  setView(root);
  root->ctrl = std::static_pointer_cast<KQViewMeetingLayoutForLRCtrl>(NSObject::shared_from_this());
  view_ = root;
}

void KQViewMeetingLayoutForLRCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  int_VideoAreaHeightOnTrainLayout = 180;
  view_LeftTop->setHidden(true);
}

// Mode 2 alone is not enough: the split area must hold 3 as well, the pair that the main frame's
// applyInitialWndState sets for a configured mode 2 with video.
bool KQViewMeetingLayoutForLRCtrl::isTrainLayout(const RoomWndStateObj& state) {
  return state.layoutMode == 2 && state.splitArea->userData == 3;
}

// The lower half to the chat (one point more on an odd height), the upper to the members.
void KQViewMeetingLayoutForLRCtrl::splitColumn(double height, bool add) {
  auto window = meetingWindow();
  if (!window) return;
  // Whole points: a height of 601 gives the chat 0 to 301 and the members 301 to 601.
  const int64_t h = static_cast<int64_t>(height);
  const int64_t m = h / 2;
  const double L = std::trunc(view_Left->frame().size.width);
  auto chat = viewOf(window->viewCtrl_Chat), members = viewOf(window->viewCtrl_MeetingUser);
  const NSRect lower = NSMakeRect(0, 0, L, double(h - m)), upper = NSMakeRect(0, double(h - m), L, double(m));
  if (add) {
    place(view_Left, chat, lower);
    place(view_Left, members, upper);
    return;
  }
  // A resize only frames them: the chat may be in its pop-out window meanwhile.
  if (chat) chat->setFrame(lower);
  if (members) members->setFrame(upper);
}

void KQViewMeetingLayoutForLRCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state) return;
  // Called for its effect: it loads the view, and with it view_ and the containers used below.
  view();
  // Stored before the window is checked, so a later resize knows the state even when nothing can
  // be placed now.
  wndState = state;
  auto window = meetingWindow();
  auto root = view_.lock();
  if (!window || !root) return;
  const double W = root->frame().size.width, H = root->frame().size.height;
  const double L = std::trunc(view_Left->frame().size.width);
  const bool full = state->IsHaveFullArea();
  auto data = window->viewCtrl_MeetingDataArea ? window->viewCtrl_MeetingDataArea->view() : nullptr;
  auto video = window->viewCtrl_VideoArea;
  auto widget = video ? video->videoWidgetArea() : nullptr;

  if (isTrainLayout(*state)) {
    const double strip = double(int_VideoAreaHeightOnTrainLayout);
    // With H = 700 and a strip of 180, t is 550: the column takes 0 to 550 and the strip 550 to
    // 730, 30 points of it above the root's top edge.
    const double t = std::trunc(H + 30 - strip);
    view_LeftTop->setHidden(false);
    view_LeftTop->setFrame(NSMakeRect(W - L, t, L, strip));
    place(view_LeftTop, widget, view_LeftTop->bounds());
    view_Left->setFrame(NSMakeRect(W - L, 0, L, t));
    splitColumn(t, true);
    place(view_Right, data, view_Right->bounds());
    setHidden(view_LeftTop, full);
    setHidden(view_Left, full);
    setHidden(m_line, full);
    setHidden(widget, full);
    setHidden(data, false);
  } else {
    const double h = std::trunc(H);
    view_LeftTop->setHidden(true);
    view_Left->setHidden(false);
    view_Left->setFrame(NSMakeRect(W - L, 0, L, h));
    view_Right->setFrame(NSMakeRect(0, 0, W - L, h));
    splitColumn(h, true);
    if (state->layoutMode == 3) {
      auto area = viewOf(video);
      place(view_Right, area, view_Right->bounds());
      const NSRect right = view_Right->bounds();
      // The widget may still sit in the train layout's strip.
      if (area && widget && widget != area && widget->superview() != area) area->addSubview(widget);
      // In a right part of 750 by 600 the widget gets 750 by 568 from the bottom up, which leaves
      // the header's 32 points free at the top.
      if (widget && widget != area)
        widget->setFrame(NSMakeRect(0, 0, right.size.width, right.size.height - kVideoHeader));
    } else if (state->layoutMode == 2 || window->productType() == 2) {
      place(view_Right, data, view_Right->bounds());
      setHidden(data, false);
    }
    setHidden(m_line, full);
  }
  setBl_backgroundColor(*m_line, kq_rgbByHexString("E5E7F0"));
}

void KQViewMeetingLayoutForLRCtrl::viewDidResize(NSRect) {
  auto root = view_.lock();
  if (!root || !view_Left) return;
  const double W = root->frame().size.width, H = root->frame().size.height;
  const double L = std::trunc(view_Left->frame().size.width);
  // Until a state has come this is false, and the column takes the full height.
  const bool train = wndState && isTrainLayout(*wndState);
  const double h = std::trunc(train ? H - double(int_VideoAreaHeightOnTrainLayout) : H);
  view_Left->setFrame(NSMakeRect(W - L, 0, L, h));
  view_Right->setFrame(NSMakeRect(0, 0, W - L, h));
  splitColumn(h, false);
}
