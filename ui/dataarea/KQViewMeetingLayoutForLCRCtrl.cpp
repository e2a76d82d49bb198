#include "ui/dataarea/KQViewMeetingLayoutForLCRCtrl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr double kWidth = 1200, kHeight = 600;
constexpr int kDataArea = 1, kVideoArea = 2;

std::shared_ptr<KQWndMainFrameCtrl> meetingWindow() {
  return KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
}

template <class Panel>
std::shared_ptr<NSView> viewOf(const std::shared_ptr<Panel>& panel) {
  return panel ? panel->view() : nullptr;
}

void fill(const std::shared_ptr<NSView>& pane, const std::shared_ptr<NSView>& child) {
  if (!pane || !child) return;
  pane->addSubview(child);
  child->setFrame(pane->bounds());
}

std::vector<int> areaIds(const FullAreaObj& area) {
  std::vector<int> ids;
  for (size_t i = 0; i < area.idSet->count(); ++i)
    if (auto number = std::dynamic_pointer_cast<NSNumber>(area.idSet->objectAtIndex(i))) ids.push_back(number->intValue());
  return ids;
}

}  // namespace

std::shared_ptr<KQLayoutViewForLCR> KQLayoutViewForLCR::make(NSRect frame) {
  return std::make_shared<KQLayoutViewForLCR>(frame);
}

void KQLayoutViewForLCR::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (auto owner = ctrl.lock()) owner->viewDidResize(frame);
}

std::shared_ptr<KQViewMeetingLayoutForLCRCtrl> KQViewMeetingLayoutForLCRCtrl::make() {
  return std::make_shared<KQViewMeetingLayoutForLCRCtrl>();
}

void KQViewMeetingLayoutForLCRCtrl::loadView() {
  auto root = KQLayoutViewForLCR::make(NSMakeRect(0, 0, kWidth, kHeight));
  const double right = kWidth - kRightWidth;
  // The panes follow only the column arithmetic: no resizing of their own.
  m_left = NSView::make(NSMakeRect(0, 0, right - 200, kHeight));
  m_center = NSView::make(NSMakeRect(right - 200, 0, 200, kHeight));
  m_right = NSView::make(NSMakeRect(right, 0, kRightWidth, kHeight));
  // On the right column's first point, down its whole height.
  m_line = NSView::make(NSMakeRect(right, 0, 1, kHeight));
  m_line->setAutoresizingMask(NSViewMinXMargin | NSViewHeightSizable);
  for (const auto& view : {m_left, m_center, m_right, m_line}) root->addSubview(view);
  setView(root);
  m_view = root;
}

void KQViewMeetingLayoutForLCRCtrl::viewDidLoad() {
  KQViewController::viewDidLoad();
  if (auto root = m_view.lock())
    root->ctrl = std::static_pointer_cast<KQViewMeetingLayoutForLCRCtrl>(NSObject::shared_from_this());
  m_lock = std::make_unique<std::mutex>();
}

std::shared_ptr<NSView> KQViewMeetingLayoutForLCRCtrl::view_() {
  view();
  return m_view.lock();
}

std::shared_ptr<NSView> KQViewMeetingLayoutForLCRCtrl::view_Left() {
  view();
  return m_left;
}

std::shared_ptr<NSView> KQViewMeetingLayoutForLCRCtrl::view_Center() {
  view();
  return m_center;
}

std::shared_ptr<NSView> KQViewMeetingLayoutForLCRCtrl::view_Right() {
  view();
  return m_right;
}

std::shared_ptr<NSView> KQViewMeetingLayoutForLCRCtrl::view_line() {
  view();
  return m_line;
}

void KQViewMeetingLayoutForLCRCtrl::viewDidResize(NSRect frame) {
  auto root = m_view.lock();
  if (!root || root->isHidden()) return;
  const double W = frame.size.width, H = frame.size.height;
  const double R = std::trunc(m_right->frame().size.width);
  // A 4:3 picture a quarter of the height high, in single precision as drawn.
  const double C = std::trunc(double(float(std::floor(H / 4)) * 1.3333334f));
  // A window narrower than the centre and right columns leaves the left one empty, never
  // of a negative width.
  const double L = std::max(0.0, std::trunc(W - C) - R);
  m_left->setFrame(NSMakeRect(0, 0, L, H));
  m_center->setFrame(NSMakeRect(L, 0, C, H));
  m_right->setFrame(NSMakeRect(W - R, 0, R, H));
  resetLeftFrame();
}

void KQViewMeetingLayoutForLCRCtrl::resetLeftFrame() {
  auto root = m_view.lock();
  auto window = meetingWindow();
  if (!root || !window) return;
  const double Hh = std::trunc(root->frame().size.height), Rw = std::trunc(m_right->frame().size.width);
  const double h = std::floor(Hh / 2);
  // Only while they are in the right column: the chat may be in its pop-out window, and
  // both in the left-right container's column.
  auto inRight = [this](const std::shared_ptr<NSView>& view) { return view && view->superview() == m_right; };
  if (auto members = viewOf(window->viewCtrl_MeetingUser); inRight(members)) members->setFrame(NSMakeRect(0, Hh - h, Rw, h));
  if (auto chat = viewOf(window->viewCtrl_Chat); inRight(chat)) chat->setFrame(NSMakeRect(0, 0, Rw, Hh - h));
}

void KQViewMeetingLayoutForLCRCtrl::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  if (!state || state->layoutMode != 1) return;
  auto root = view_();
  auto window = meetingWindow();
  if (!root) return;
  {
    std::lock_guard<std::mutex> held(lock());
    auto data = window ? viewOf(window->viewCtrl_MeetingDataArea) : nullptr;
    if (window) {
      fill(m_center, viewOf(window->viewCtrl_VideoArea));
      fill(m_left, data);
      if (auto members = viewOf(window->viewCtrl_MeetingUser)) {
        fill(m_right, members);
        members->setHidden(false);
      }
      if (auto chat = viewOf(window->viewCtrl_Chat)) {
        m_right->addSubview(chat);
        chat->setHidden(false);
      }
    }
    resetLeftFrame();
    const std::vector<int> ids = areaIds(*state->fullArea);
    const bool onlyVideo = ids == std::vector<int>{kVideoArea};
    const bool rightHidden = ids == std::vector<int>{kDataArea} || onlyVideo || ids.size() == 2;
    m_right->setHidden(rightHidden);
    if (rightHidden) m_line->setHidden(true);
    if (data) data->setHidden(onlyVideo);
  }
  viewDidResize(root->frame());
  setBl_backgroundColor(*m_line, kq_rgbByHexString("E5E7F0"));
}
