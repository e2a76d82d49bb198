/*
 * Builds the share window from four stacked bands and turns a press on Start into one call on the
 * meeting window or the documents list. Loading runs loadWindow, then windowDidLoad, which calls
 * setupUI to fill the bands. From then on clicks in the local tab write shareType, the two tab
 * buttons switch a tab view that has no tabs of its own, and startShareBtnAction reads both to
 * decide. The buttons reach their methods by name through performAction.
 */
#include "ui/dataarea/KQShareController.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"
#include "ui/meeting/services/MeetingServices.h"

namespace {

constexpr double kMasterHeight = 40, kLineHeight = 1, kBottomHeight = 60;
constexpr NSSize kTabButtonSize{55, 40};
constexpr double kLocalButtonLeft = 280, kTabButtonGap = 40;
constexpr NSSize kStartSize{100, 30};
constexpr double kStartRightInset = 20;

}  // namespace

std::shared_ptr<KQShareController> KQShareController::make() { return std::make_shared<KQShareController>(); }

void KQShareController::loadWindow() {
  auto made = KQWndColorTitlebarBase::make(NSRect{{0, 0}, kContentSize}, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // AppKit would otherwise release the window on closing, while this controller keeps it to show
  // again.
  made->setReleasedWhenClosed(false);
  auto content = made->contentView();
  const double w = kContentSize.width, h = kContentSize.height;
  bottomView = NSView::make(NSMakeRect(0, 0, w, kBottomHeight));
  bottomView->setAutoresizingMask(NSViewWidthSizable | NSViewMaxYMargin);
  detailView = NSView::make(NSMakeRect(0, kBottomHeight, w, h - kBottomHeight - kMasterHeight - kLineHeight));
  detailView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  lineView = NSView::make(NSMakeRect(0, h - kMasterHeight - kLineHeight, w, kLineHeight));
  lineView->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  masterView = NSView::make(NSMakeRect(0, h - kMasterHeight, w, kMasterHeight));
  masterView->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  for (const auto& part : {bottomView, detailView, lineView, masterView}) content->addSubview(part);
  setWindow(made);
}

void KQShareController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  // Agrees with the local tab's initial selectedIndex of 0, so Start before any click shares the
  // choice that is highlighted.
  shareType = 0;
  setupUI();
}

std::shared_ptr<KQXImageButton> KQShareController::MakeTabButton(const std::string& titleKey, const std::string& action) {
  auto button = KQXImageButton::make(titleKey, std::string());
  button->setImageNameWithPress(std::string("home_tab1_line_sel"), std::string());
  auto blue = kq_rgbByHexString("3C98FE"), grey = kq_rgbByHexString("9A9DA2");
  button->setTextSelectedColor(blue, grey);
  button->setTextEnteredColor(blue, grey);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(action);
  // Without this the constraints made from the autoresizing mask would conflict with those setupUI
  // adds.
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  return button;
}

void KQShareController::setupUI() {
  for (const auto& part : {masterView, detailView, bottomView}) setBl_backgroundColor(*part, NSColor::whiteColor());
  setBl_backgroundColor(*lineView, kq_rgbByHexString("EEF0F1"));

  localShareBtn = MakeTabButton("LocalShare", "meetingInfoBtnAction");
  if (localShareBtn->titleLab()) localShareBtn->titleLab()->setTextColor(kq_rgbByHexString("3C98FE"));
  // Must agree with the tab selected at the end of the tab view's setup: the tab actions return
  // early when their button is already selected.
  localShareBtn->setSelected(true);
  masterView->addSubview(localShareBtn);
  ConstraintMaker::make(localShareBtn, [&](ConstraintMaker& make) {
    make.left().equalTo(masterView).offset(kLocalButtonLeft);
    make.bottom().equalTo(masterView);
    make.width().equalToConstant(kTabButtonSize.width);
    make.height().equalToConstant(kTabButtonSize.height);
  });
  onlineDocsBtn = MakeTabButton("OnlineShare", "contactsBtnAction");
  masterView->addSubview(onlineDocsBtn);
  ConstraintMaker::make(onlineDocsBtn, [&](ConstraintMaker& make) {
    // The local button spans x 280 to 335, so this one starts at 335 + 40 = 375 and, with the same
    // width of 55, ends at 430.
    make.left().equalTo(localShareBtn, NSLayoutAttribute::kRight).offset(kTabButtonGap);
    make.centerY().equalTo(localShareBtn);
    make.width().equalTo(localShareBtn);
    make.height().equalTo(localShareBtn);
  });
  masterView->layoutSubtreeIfNeeded();

  tabView = NSTabView::make(detailView->bounds());
  tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  tabView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  detailView->addSubview(tabView);
  localVC = KQLocalShareViewController::make();
  // This controller owns localVC, which owns the blocks; a strong capture would close a cycle.
  std::weak_ptr<KQShareController> weak = std::static_pointer_cast<KQShareController>(NSObject::shared_from_this());
  localVC->selectBlock = [weak](int64_t index) {
    if (auto self = weak.lock()) self->shareType = index;
  };
  localVC->doubleSelectBlock = [weak](int64_t index) {
    if (auto self = weak.lock()) {
      // Stored before the start, which reads shareType to pick the action.
      self->shareType = index;
      self->startShareBtnAction();
    }
  };
  auto local = NSTabViewItem::initWithIdentifier(kMeetingInfoIdentifier);
  local->view = localVC->view();
  tabView->addTabViewItem(local);
  docVC = MeetingServices::makeDocumentsViewCtrl();
  auto online = NSTabViewItem::initWithIdentifier(kContactsIdentifier);
  // With no documents list the tab still exists, with an empty view, so selecting it by identifier
  // works; Start there just closes the window.
  online->view = docVC ? docVC->view() : NSView::make();
  tabView->addTabViewItem(online);
  tabView->selectTabViewItemWithIdentifier(kMeetingInfoIdentifier);

  auto start = startShareBtn();
  bottomView->addSubview(start);
  ConstraintMaker::make(start, [&](ConstraintMaker& make) {
    // The negative offset moves the edge inwards: in the 700-wide window the button spans x 580 to
    // 680.
    make.right().equalTo(bottomView).offset(-kStartRightInset);
    make.centerY().equalTo(bottomView);
    make.width().equalToConstant(kStartSize.width);
    make.height().equalToConstant(kStartSize.height);
  });
  bottomView->layoutSubtreeIfNeeded();
  // Comes after localShareBtn is made, since languageChanged returns while that is null.
  languageChanged();
}

std::shared_ptr<BLButton> KQShareController::startShareBtn() {
  // Later calls return the same button, so setupUI and other callers share one target, action and
  // look.
  if (m_startShareBtn) return m_startShareBtn;
  m_startShareBtn = BLButton::buttonWithTitle("StartShare", std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()),
                                              "startShareBtnAction");
  m_startShareBtn->setBkgdColor(hexStringToColor("#0F87E4"));
  m_startShareBtn->setTextColor(NSColor::whiteColor());
  m_startShareBtn->setBordered(false);
  m_startShareBtn->setWantsLayer(true);
  m_startShareBtn->layer().cornerRadius = 4;
  m_startShareBtn->layer().borderWidth = 0;
  m_startShareBtn->setTranslatesAutoresizingMaskIntoConstraints(false);
  return m_startShareBtn;
}

void KQShareController::languageChanged() {
  // Tested before window() is called, which would load the window merely to retitle it. The title
  // is then set by setupUI when the window does load.
  if (!isWindowLoaded() || !localShareBtn) return;
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window()))
    titled->setTitlebarText(KQCommonString::getCommonStringByKey("SelectShare")->utf8());
}

void KQShareController::close() {
  // isWindowVisible() is false for a window not yet loaded, so closing does not load one.
  if (isWindowVisible()) window()->close();
}

// The two flags and the shown tab change together here and in contactsBtnAction, so one button is
// selected at a time and it names the tab on view. shareType is left alone.
void KQShareController::meetingInfoBtnAction() {
  if (localShareBtn->isSelected()) return;
  localShareBtn->setSelected(true);
  onlineDocsBtn->setSelected(false);
  tabView->selectTabViewItemWithIdentifier(kMeetingInfoIdentifier);
}

void KQShareController::contactsBtnAction() {
  if (onlineDocsBtn->isSelected()) return;
  onlineDocsBtn->setSelected(true);
  localShareBtn->setSelected(false);
  tabView->selectTabViewItemWithIdentifier(kContactsIdentifier);
}

void KQShareController::startShareBtnAction() {
  // The window goes first, so the share begins with it out of the way. The controller still holds
  // tabView, so the selected tab can be read after closing.
  close();
  auto shown = tabView ? tabView->selectedTabViewItem() : nullptr;
  // The shown tab outweighs an earlier click: choose the whiteboard (1), switch to the online tab,
  // press Start, and case 3 runs. The local tab's own indexes stop at 2.
  if (shown && shown->identifier == kContactsIdentifier) shareType = 3;
  // With no meeting window the pointer is null and cases 0 to 2 do nothing further; case 3 needs
  // docVC instead.
  auto meeting = KQWndMainFrameCtrl::bExistInstance() ? KQWndMainFrameCtrl::instance() : nullptr;
  switch (shareType) {
    case 0:
      if (meeting) meeting->onDesktopShare();
      break;
    case 1:
      if (meeting) meeting->createWB();
      break;
    case 2:
      if (meeting) meeting->onDocumentShare();
      break;
    case 3:
      if (docVC) docVC->openDocument();
      break;
    default: break;
  }
}

// Handles the names given when the buttons were made and leaves others to the base class, whose
// result tells whether they were handled.
bool KQShareController::performAction(const std::string& action, const Id& sender) {
  if (action == "meetingInfoBtnAction") meetingInfoBtnAction();
  else if (action == "contactsBtnAction") contactsBtnAction();
  else if (action == "startShareBtnAction") startShareBtnAction();
  else return KQWindowController::performAction(action, sender);
  return true;
}
