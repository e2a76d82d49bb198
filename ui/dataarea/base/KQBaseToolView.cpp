/*
 * Supplies what share tool bars have in common: a panel laid out from left to right by
 * constraints, factories for its buttons, and the routing of their clicks. Place chains an element
 * to the one before it, and PlaceStopAndSwitch starts such a chain. The buttons target the view
 * with an action string, which performAction turns into a method; stop and switch go on to the
 * delegate, while the fixed button changes the main window's fixedSelectd and posts a
 * notification. Observer tokens collect in m_observers until takeBackObservers removes them.
 */
#include "ui/dataarea/base/KQBaseToolView.h"

#include "platform/appkit/NSCursor.h"
#include "platform/appkit/NSFont.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {

constexpr const char* kPanelColour = "32374A";
constexpr const char* kLineColour = "606576";
constexpr double kCornerRadius = 6;
constexpr double kStopShownLeft = 10, kStopHiddenLeft = -2;
constexpr unsigned kToolViewTracking =
    NSTrackingMouseEnteredAndExited | NSTrackingMouseMoved | NSTrackingCursorUpdate | NSTrackingActiveInKeyWindow | NSTrackingActiveAlways;

// Ties one attribute to a plain number, with no second view. The constraint is returned so that
// its constant can be changed later, as SetPanelWidth and setStopShareBtnHidden do.
std::shared_ptr<NSLayoutConstraint> Constant(const std::shared_ptr<NSView>& view, NSLayoutAttribute attribute, double value) {
  auto constraint = std::make_shared<NSLayoutConstraint>(view, attribute, NSLayoutRelation::kEqual, nullptr,
                                                         NSLayoutAttribute::kNone, 1, value);
  view->addConstraint(constraint);
  return constraint;
}

}  // namespace

KQBaseToolView::~KQBaseToolView() { takeBackObservers(); }

// The list is emptied as well, so the destructor's call finds nothing left to remove if this has
// run before.
void KQBaseToolView::takeBackObservers() {
  auto& centre = NSNotificationCenter::defaultCenter();
  for (const auto& token : m_observers) centre.removeObserver(token.get());
  m_observers.clear();
}

// The block holds a weak pointer, so the notification centre doesn't keep the view alive, and a
// notification that arrives after the view is gone is dropped. Because of shared_from_this() this
// can't be called from a constructor.
void KQBaseToolView::Observe(const std::string& name, void (KQBaseToolView::*handler)()) {
  std::weak_ptr<KQBaseToolView> weak = std::static_pointer_cast<KQBaseToolView>(shared_from_this());
  m_observers.push_back(NSNotificationCenter::defaultCenter().addObserverForName(
      name, nullptr, NSOperationQueue::mainQueue(), [weak, handler](const NSNotification&) {
        if (auto self = weak.lock()) ((*self).*handler)();
      }));
}

void KQBaseToolView::ObserveToolRights() {
  // The close-others rights too: a role change posts only the changed right's notice,
  // and the stop button follows those rights.
  auto types = SharePermissionHelper::shareToolNotifyName();
  for (const auto& type : SharePermissionHelper::shareCloseOtherNotifyName()) types.push_back(type);
  auto tokens = kq_addObserverWithPermissions(shared_from_this(), types,
                                              [](const Id& observer, const NSNotification&) {
                                                if (auto* self = dynamic_cast<KQBaseToolView*>(observer.get())) self->updateUI();
                                              });
  // Kept with the tokens from Observe, so that takeBackObservers removes both kinds.
  m_observers.insert(m_observers.end(), tokens.begin(), tokens.end());
}

bool KQBaseToolView::LocalUserIsDataSharer() {
  RoomUserInfoObj local;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (container && container->userMgr) container->userMgr->getLocalUser(&local);
  // Only the value 2 counts; another nonzero value gives false.
  return local.bDataSharer == 2;
}

bool KQBaseToolView::WindowFixedSelected() {
  return KQWndMainFrameCtrl::bExistInstance() && KQWndMainFrameCtrl::instance()->fixedSelectd;
}

// A new delegate is told the fixed state at once; otherwise it would not hear of it before the
// next change.
void KQBaseToolView::setDelegate(const std::shared_ptr<KQDataAreaToolBarDelegate>& delegate) {
  m_delegate = delegate;
  if (delegate && fixedBtn && delegate->respondsTo(KQDataAreaToolBarDelegate::Method::kFixed))
    delegate->fixedBtnAction(fixedBtn->isSelected());
}

// The count is stored even when there is no switch button to show it.
void KQBaseToolView::setWbCount(int64_t count) {
  m_wbCount = count;
  if (switchBtn && switchBtn->titleLab()) switchBtn->titleLab()->setText(NSString::from(std::to_string(count)));
}

// Has to run before SetPanelWidth and setStopShareBtnHidden, which rely on m_width. The constraint
// is made only once; a later call gives it a new constant, so two width constraints never compete.
void KQBaseToolView::ApplyLook(double width) {
  setWantsLayer(true);
  layer().backgroundColor = kq_rgbByHexString(kPanelColour);
  layer().cornerRadius = kCornerRadius;
  layer().masksToBounds = true;
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  if (!m_width) m_width = Constant(self, NSLayoutAttribute::kWidth, width);
  SetPanelWidth(width);
}

// Sets the constraint and the frame together. The constraint alone would reach the frame only at
// the next layout, while setStopShareBtnHidden calculates from the frame's width.
void KQBaseToolView::SetPanelWidth(double width) {
  m_width->constant = width;
  NSRect f = frame();
  f.size.width = width;
  f.size.height = kHeight;
  setFrame(f);
  layoutSubtreeIfNeeded();
}

std::shared_ptr<NSView> KQBaseToolView::makeLineView() {
  auto line = NSView::make();
  line->setWantsLayer(true);
  line->layer().backgroundColor = kq_rgbByHexString(kLineColour);
  return line;
}

// The action string has to match one that performAction compares with, or the click ends up in
// NSView::performAction.
std::shared_ptr<KQXImageButton> KQBaseToolView::MakeStopButton(const std::string& titleKey) {
  auto button = KQXImageButton::make(titleKey, std::string("ctrlbar_stop"));
  button->setImageNameWithPress(std::string("ctrlbar_stop_press"), std::string("ctrlbar_stop_hot"));
  auto white = kq_rgbByHexString("FFFFFF");
  button->setTextSelectedColor(white, white);
  // 12 points: the title fits the 80-point button.
  if (button->titleLab()) button->titleLab()->setFont(NSFont::systemFontOfSize(12));
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction("stopShareBtnAction");
  return button;
}

// "5" is just the initial title; setWbCount replaces it with the count.
std::shared_ptr<KQXImageButton> KQBaseToolView::MakeSwitchButton() {
  auto button = KQXImageButton::make("5", std::string("ctrlbar_tabChange"));
  button->setImageNameWithPress(std::string("ctrlbar_tabChange_press"), std::string("ctrlbar_tabChange_hot"));
  auto dark = kq_rgbByHexString("3A3F51");
  button->setTextSelectedColor(dark, dark);
  button->setTextCenterXOffset(-2);
  button->setTextCenterYOffset(1);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction("switchBtnAction");
  return button;
}

std::shared_ptr<KQXImageButton> KQBaseToolView::MakeFixedButton() {
  auto button = KQXImageButton::make("", std::string("ctrlbar_fixed"));
  button->setImageNameWithPress(std::string("ctrlbar_fixed_focus"), std::nullopt);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction("fixedBtnAction");
  // The main window's flag outlives a single bar, so a bar made later starts with the state
  // already chosen.
  if (WindowFixedSelected()) button->setSelected(true);
  return button;
}

std::shared_ptr<KQXImageButton> KQBaseToolView::MakeMarkButton() {
  auto button = KQXImageButton::make("", std::string("ctrlbar_marking"));
  button->setImageNameWithPress(std::string("ctrlbar_marking_focus"), std::nullopt);
  button->setImageNameWithDisable(std::string("ctrlbar_marking_disable"));
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  // This class's performAction doesn't take this action, nor the scale button's
  // "windowScaleBtnAction"; both go to NSView unless a subclass handles them first.
  button->setAction("markBtnAction");
  if (MarkToolShown()) button->setSelected(true);
  return button;
}

std::shared_ptr<KQXImageButton> KQBaseToolView::MakeScaleButton() {
  auto button = KQXImageButton::make("vncView_ScaleMenu_Auto", std::string());
  auto white = kq_rgbByHexString("FFFFFF");
  button->setTextSelectedColor(white, white);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction("windowScaleBtnAction");
  return button;
}

// The order matters, since each element is anchored to the right edge of the one before. The line
// is returned so that the caller can chain the next element to it. m_stopLeft and m_stopWidth are
// kept because setStopShareBtnHidden changes them.
std::shared_ptr<NSView> KQBaseToolView::PlaceStopAndSwitch(double gap) {
  constexpr double kSwitchGap = 15;
  stopShareBtn = MakeStopButton("mainmenu_MenuItem_StopShare");
  m_stopLeft = Place(stopShareBtn, nullptr, kStopLeft, kStopSize, &m_stopWidth);
  switchBtn = MakeSwitchButton();
  Place(switchBtn, stopShareBtn, kSwitchGap, kSmallSize);
  auto line = makeLineView();
  Place(line, switchBtn, gap, kLineSize);
  return line;
}

bool KQBaseToolView::MarkToolShown() {
  auto* markTool = MeetingServices::markToolWhiteBoard();
  return markTool && markTool->bShowMarkTool();
}

// Centres the element vertically and sets its left edge `gap` points after the right edge of
// `previous`, or after the panel's own left edge when `previous` is null. The left constraint is
// returned, and the width constraint goes to `width` if given, for callers that move or resize the
// element later.
std::shared_ptr<NSLayoutConstraint> KQBaseToolView::Place(const std::shared_ptr<NSView>& element,
                                                          const std::shared_ptr<NSView>& previous, double gap, NSSize size,
                                                          std::shared_ptr<NSLayoutConstraint>* width) {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  // Left on, this would add constraints derived from the autoresizing mask, which would clash with
  // those below.
  element->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The element must be in the view tree before constraints tie it to this view.
  addSubview(element);
  auto left = std::make_shared<NSLayoutConstraint>(element, NSLayoutAttribute::kLeft, NSLayoutRelation::kEqual,
                                                   previous ? previous : self,
                                                   previous ? NSLayoutAttribute::kRight : NSLayoutAttribute::kLeft, 1, gap);
  addConstraint(left);
  addConstraint(std::make_shared<NSLayoutConstraint>(element, NSLayoutAttribute::kCenterY, NSLayoutRelation::kEqual, self,
                                                     NSLayoutAttribute::kCenterY, 1, 0));
  auto w = Constant(element, NSLayoutAttribute::kWidth, size.width);
  Constant(element, NSLayoutAttribute::kHeight, size.height);
  if (width) *width = w;
  return left;
}

// Closes or reopens the gap at the left end. Hidden, the button has width 0 and left -2, so the
// switch button, 15 points after it, starts at 13; the panel shrinks by kStopBandWidth.
void KQBaseToolView::setStopShareBtnHidden(bool hidden) {
  if (!stopShareBtn) return;
  const double w = frame().size.width;
  // Without this return, a repeated call would take the band off the panel's width, or add it, a
  // second time.
  if (hidden == stopShareBtn->isHidden()) return;
  m_stopWidth->constant = hidden ? 0 : kStopSize.width;
  m_stopLeft->constant = hidden ? kStopHiddenLeft : kStopShownLeft;
  stopShareBtn->setHidden(hidden);
  SetPanelWidth(hidden ? w - kStopBandWidth : w + kStopBandWidth);
}

// Takes the state from the main window, not from the button, so a change made on another bar
// arrives here too, and then reports it to the delegate.
void KQBaseToolView::changeFixedBtnState() {
  if (!fixedBtn) return;
  fixedBtn->setSelected(WindowFixedSelected());
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kFixed)) d->fixedBtnAction(fixedBtn->isSelected());
}

void KQBaseToolView::fixedBtnAction() {
  if (!fixedBtn) return;
  const bool selected = !fixedBtn->isSelected();
  fixedBtn->setSelected(selected);
  // Written before the notification is posted, so observers that read the flag get the new value.
  // The delegate isn't called from here; changeFixedBtnState does that.
  if (KQWndMainFrameCtrl::bExistInstance()) KQWndMainFrameCtrl::instance()->fixedSelectd = selected;
  NSNotificationCenter::defaultCenter().postNotification(kNotificationFixedStateChange);
}

void KQBaseToolView::stopShareBtnAction() {
  auto d = delegate();
  // respondsTo is asked first because a delegate may take only some of the actions.
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kStopShare)) d->stopShareBtnAction();
}

void KQBaseToolView::switchBtnAction() {
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kSwitch)) d->switchBtnAction();
}

// Returns true for the actions handled here; for others the result is that of NSView.
bool KQBaseToolView::performAction(const std::string& action, const Id& sender) {
  if (action == "stopShareBtnAction") stopShareBtnAction();
  else if (action == "switchBtnAction") switchBtnAction();
  else if (action == "fixedBtnAction") fixedBtnAction();
  else return NSView::performAction(action, sender);
  return true;
}

// Called because kToolViewTracking asks for cursor updates; it sets the arrow over the panel.
void KQBaseToolView::cursorUpdate(const NSEvent&) { NSCursor::arrowCursor().set(); }

// Removes the old areas before adding one for the present bounds. Otherwise they would pile up
// with outdated sizes after each resize. Areas added to this view elsewhere are removed as well,
// so a subclass must add its own after this call.
void KQBaseToolView::updateTrackingAreas() {
  while (!trackingAreas().empty()) removeTrackingArea(trackingAreas().front().get());
  addTrackingArea(std::make_shared<NSTrackingArea>(bounds(), kToolViewTracking,
                                                   std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr));
}
