/*
 * Builds a row of tool buttons and keeps it in step with the local user's rights. setupUI chains
 * each element to the one before it with layout constraints, and updateUI then reads the
 * permission helper to decide what is enabled or shown. Button actions arrive by name in
 * performAction, and their handlers pass them on to a delegate that answers to the method. setupUI
 * has to run first, because the other methods use the buttons and constraints it makes.
 */
#include "ui/dataarea/base/KQWhiteBoardToolView.h"

#include <array>

#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

constexpr NSSize kScaleSize{66, 24};
constexpr double kElementGap = 10, kColorGap = 20;
constexpr std::array<const char*, 6> kColours = {"white", "lightgreen", "lightyellow", "lightblue", "pink", "black"};

}  // namespace

void KQWhiteBoardToolView::setupUI() {
  Observe(kNotificationShowMarkBtn, static_cast<void (KQBaseToolView::*)()>(&KQWhiteBoardToolView::changeMarkBtnState));
  Observe(kNotificationFixedStateChange, &KQBaseToolView::changeFixedBtnState);
  ObserveToolRights();
  ApplyLook(kWidth);
  // shared_from_this needs a shared_ptr that already owns the view, so setupUI cannot be called
  // from a constructor.
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());

  auto line1 = PlaceStopAndSwitch(kElementGap);
  markBtn = MakeMarkButton();
  Place(markBtn, line1, kElementGap, kSmallSize);

  backColorBtn = KQXImageButton::make("", std::string("wb_color_white"));
  backColorBtn->setImageNameWithPress(std::string("wb_color_white_press"), std::string("wb_color_white_hot"));
  backColorBtn->setTarget(self);
  backColorBtn->setAction("colorMenuBtnAction");
  // Both constraints are kept so that setColorBtnHidden can collapse the button and its gap; the
  // elements chained after it then move left.
  m_colorLeft = Place(backColorBtn, markBtn, kColorGap, kSmallSize, &m_colorWidth);
  auto line2 = makeLineView();
  Place(line2, backColorBtn, kElementGap, kLineSize);

  windowScaleBtn = MakeScaleButton();
  Place(windowScaleBtn, line2, kElementGap, kScaleSize);
  auto line3 = makeLineView();
  Place(line3, windowScaleBtn, kElementGap, kLineSize);

  fixedBtn = MakeFixedButton();
  Place(fixedBtn, line3, kElementGap, kSmallSize);
  SetPanelWidth(kWidth);
  // Comes last because it touches the buttons made above and may take kColorBandWidth off the
  // width just set.
  updateUI();
}

void KQWhiteBoardToolView::updateUI() {
  auto rights = RolePermissionManager::shared().shareHelper();
  // Without a helper each right counts as missing: marking is disabled, and the stop button shows
  // only to the data sharer.
  const bool mark = rights && rights->whiteBoardMark();
  markBtn->setEnabled(mark);
  markBtn->setDisable(!mark);
  const bool sharer = LocalUserIsDataSharer();
  setStopShareBtnHidden(!(rights && rights->closeOtherWhiteBoard()) && !sharer);
  setColorBtnHidden(!sharer);
}

void KQWhiteBoardToolView::setColorBtnHidden(bool hidden) {
  const double w = frame().size.width;
  // The new width is worked out from the current one, so a repeated call must stop here: hiding
  // takes 343 to 303, and hiding again would take it to 263.
  if (hidden == backColorBtn->isHidden()) return;
  m_colorWidth->constant = hidden ? 0 : kSmallSize.width;
  m_colorLeft->constant = hidden ? 0 : kColorGap;
  backColorBtn->setHidden(hidden);
  SetPanelWidth(hidden ? w - kColorBandWidth : w + kColorBandWidth);
}

void KQWhiteBoardToolView::setColorID(int32_t colorID) {
  KQBaseToolView::setColorID(colorID);
  if (colorID < 0 || colorID >= static_cast<int32_t>(kColours.size())) return;
  // The order of kColours fixes the meaning of the index: 3 gives "wb_color_lightblue" with its
  // "_press" and "_hot" pictures.
  const std::string name = std::string("wb_color_") + kColours[colorID];
  backColorBtn->setImageNameWithNormal(name);
  backColorBtn->setImageNameWithPress(name + "_press", name + "_hot");
}

void KQWhiteBoardToolView::setScaleTitle(const std::string& title) {
  KQBaseToolView::setScaleTitle(title);
  if (windowScaleBtn->titleLab()) windowScaleBtn->titleLab()->setText(NSString::from(title));
}

void KQWhiteBoardToolView::changeMarkBtnState() { markBtn->setSelected(MarkToolShown()); }

void KQWhiteBoardToolView::markBtnAction() {
  // A disabled button takes no toggle: without the marking right nothing opens.
  if (!markBtn->isEnabled()) return;
  // The flip comes first, so the delegate receives the state being asked for; changeMarkBtnState
  // later sets the button to whether the mark tool is really shown.
  markBtn->setSelected(!markBtn->isSelected());
  auto d = delegate();
  if (d && d->respondsTo(KQDataAreaToolBarDelegate::Method::kMark)) d->markBtnAction(markBtn->isSelected());
}

double KQWhiteBoardToolView::CentreInToolbar(const std::shared_ptr<KQXImageButton>& button) const {
  auto toolbar = superview();
  if (!toolbar || !button) return 0;
  // A frame is in its superview's coordinates, so the conversion starts from this view. With the
  // panel at x 50, a button at x 100 and 24 wide has its centre at 162.
  NSRect r = convertRectToView(button->frame(), toolbar.get());
  return r.origin.x + r.size.width / 2;
}

void KQWhiteBoardToolView::colorMenuBtnAction() {
  auto d = delegate();
  if (!d || !d->respondsTo(KQDataAreaToolBarDelegate::Method::kColorMenu)) return;
  d->colorMenuBtnAction(CentreInToolbar(backColorBtn));
}

void KQWhiteBoardToolView::windowScaleBtnAction() {
  auto d = delegate();
  if (!d || !d->respondsTo(KQDataAreaToolBarDelegate::Method::kWindowScale)) return;
  d->windowScaleBtnAction(CentreInToolbar(windowScaleBtn));
}

bool KQWhiteBoardToolView::performAction(const std::string& action, const Id& sender) {
  if (action == "markBtnAction") markBtnAction();
  else if (action == "colorMenuBtnAction") colorMenuBtnAction();
  else if (action == "windowScaleBtnAction") windowScaleBtnAction();
  else return KQBaseToolView::performAction(action, sender);
  return true;
}
