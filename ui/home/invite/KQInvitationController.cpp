/*
 * Builds the invitation window, decides from the kind of login which tabs can be reached, and
 * tells the contacts page when it comes into view and leaves it. Loading runs from loadWindow,
 * which makes the two panes, through windowDidLoad to setupUI, which fills them. Clicks on the tab
 * buttons come back by action name through performAction. Showing the window, closing it and
 * switching tabs all report through SetContactsShown, whose flag m_contactsAppeared keeps the
 * page's appear and disappear calls in strict alternation.
 */
#include "ui/home/invite/KQInvitationController.h"

#include "platform/appkit/NSFont.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/home/contacts/KQContactsInvitation.h"
#include "ui/home/invite/KQMeetingInfoController.h"

namespace {

// Tells the controller that its window closes; sheets drop as in every client window.
class InvitationWindowDelegate final : public NSWindowDelegate {
 public:
  explicit InvitationWindowDelegate(const std::shared_ptr<KQInvitationController>& owner) : m_owner(owner) {}
  void windowWillClose(const NSNotification&) override {
    if (auto owner = m_owner.lock()) owner->windowWillClose();
  }
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    if (auto owner = m_owner.lock()) return owner->windowWillPositionSheet(window, sheet, rect);
    return rect;
  }

 private:
  // Weak, since the controller owns the delegate and a strong pointer would close a cycle.
  std::weak_ptr<KQInvitationController> m_owner;
};

// No front service counts as no public login, which hides the information tab.
bool IsPublicLogin() {
  auto front = MeetingFrontService::instance();
  return front && front->isPublicLoginType();
}

// A login object without parameters counts as no account login, just like an unregistered one.
bool IsAccountLogin() {
  auto login = KQWndLoginCtrl::instance();
  return login && login->loginParam && !login->loginParam->bLoginWithUnRegister;
}

}  // namespace

std::shared_ptr<KQInvitationController> KQInvitationController::make() {
  return std::make_shared<KQInvitationController>();
}

void KQInvitationController::loadWindow() {
  const NSSize page = KQContactsInvitation::kPageSize;
  // The contacts page sets the size: the window is 130 wider than the page and exactly as high.
  const NSSize size{kMasterWidth + page.width, page.height};
  auto made = KQWndColorTitlebarBase::make(NSRect{{0, 0}, size}, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  // The window is shown again after a close, so closing must not release it.
  made->setReleasedWhenClosed(false);
  contentView = made->contentView();
  masterView = NSView::make(NSMakeRect(0, 0, kMasterWidth, size.height));
  // The left pane stretches in height alone; extra width goes to the detail pane.
  masterView->setAutoresizingMask(NSViewHeightSizable);
  detailView = NSView::make(NSMakeRect(kMasterWidth, 0, page.width, size.height));
  detailView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  contentView->addSubview(masterView);
  contentView->addSubview(detailView);
  setWindow(made);
}

void KQInvitationController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  m_windowDelegate = std::make_shared<InvitationWindowDelegate>(
      std::static_pointer_cast<KQInvitationController>(NSObject::shared_from_this()));
  window()->setDelegate(m_windowDelegate);
  setupUI();
}

std::shared_ptr<KQXImageButton> KQInvitationController::MakeTabButton(const std::string& titleKey,
                                                                      const std::string& image, bool bold,
                                                                      const std::string& action) {
  auto button = KQXImageButton::make(titleKey, image);
  // The picture names are built from the base name, so "invite_tabbtn_info" also needs
  // "invite_tabbtn_info_focus" and "invite_tabbtn_info_hot".
  button->setImageNameWithPress(image + "_focus", image + "_hot");
  if (auto title = button->titleLab()) title->setFont(bold ? NSFont::boldSystemFontOfSize(12) : NSFont::systemFontOfSize(12));
  button->setTextCenterXOffset(10);
  button->setTextWidth(100);
  button->setTextSelectedColor(kq_rgbByHexString("378DEE"), kq_rgbByHexString("727787"));
  button->setTarget(std::static_pointer_cast<NSResponder>(NSObject::shared_from_this()));
  // The action is matched as plain text in performAction; a new button needs a branch there as
  // well.
  button->setAction(action);
  return button;
}

void KQInvitationController::setupUI() {
  setBl_backgroundColor(*masterView, kq_rgbByHexString("F3F4F5"));
  setBl_backgroundColor(*detailView, NSColor::whiteColor());
  const double top = masterView->frame().size.height;
  // A tab that is not offered gets height 0 and is hidden, but is still made, because the two tab
  // actions use both buttons without a null test. The y axis runs upwards: in a pane of height H
  // with both tabs, the information button sits at H - 50 and the contacts button at H - 100.
  // Without the information tab, contacts moves up to H - 50.
  const double infoHeight = IsPublicLogin() ? kTabButtonHeight : 0;
  meetingInfoBtn = MakeTabButton("InvitationMeetingInfo", "invite_tabbtn_info", true, "meetingInfoBtnAction");
  meetingInfoBtn->setSelected(true);
  meetingInfoBtn->setFrame(NSMakeRect(0, top - infoHeight, kMasterWidth, infoHeight));
  meetingInfoBtn->setHidden(infoHeight == 0);
  masterView->addSubview(meetingInfoBtn);
  const double contactsHeight = IsAccountLogin() && KQTools::isSupportOnline() ? kTabButtonHeight : 0;
  contactsBtn = MakeTabButton("main_contacts", "invite_tabbtn_contact", false, "contactsBtnAction");
  contactsBtn->setFrame(NSMakeRect(0, top - infoHeight - contactsHeight, kMasterWidth, contactsHeight));
  contactsBtn->setHidden(contactsHeight == 0);
  masterView->addSubview(contactsBtn);

  tabView = NSTabView::make(detailView->bounds());
  tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  tabView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  detailView->addSubview(tabView);
  if (IsPublicLogin()) {
    meetingInfoVC = std::make_shared<KQMeetingInfoController>();
    auto info = NSTabViewItem::initWithIdentifier(kMeetingInfoIdentifier);
    info->view = meetingInfoVC->view();
    info->view->setFrame(tabView->bounds());
    tabView->addTabViewItem(info);
  } else {
    // Moves the selected look from the information button, set above, to the contacts button. The
    // contacts item is not in the tab view yet, so the page itself is chosen by the selection at
    // the end. No appear call results, as contactsVC is still null.
    contactsBtnAction();
  }
  // Made for both kinds of login, after the information item if there is one.
  contactsVC = BLViewController::create<KQContactsInvitation>();
  auto contacts = NSTabViewItem::initWithIdentifier(kContactsIdentifier);
  contacts->view = contactsVC->view();
  tabView->addTabViewItem(contacts);
  // The same login test as above decides the first page, so it agrees with the button that looks
  // selected.
  tabView->selectTabViewItemWithIdentifier(IsPublicLogin() ? kMeetingInfoIdentifier : kContactsIdentifier);
}

bool KQInvitationController::ContactsShown() const {
  auto shown = tabView ? tabView->selectedTabViewItem() : nullptr;
  return shown && shown->identifier == kContactsIdentifier;
}

void KQInvitationController::SetContactsShown(bool shown) {
  // A repeated state is dropped, so the page never hears the same call twice running. Before the
  // page exists nothing is recorded either, which lets the first real showing count as a change.
  if (!contactsVC || shown == m_contactsAppeared) return;
  // Recorded before the call, so that a nested call with the same state returns at once.
  m_contactsAppeared = shown;
  if (shown) contactsVC->viewWillAppear();
  else contactsVC->viewWillDisappear();
}

// The loaded test comes first, so that asking about visibility does not touch a window that was
// never built.
bool KQInvitationController::isWindowVisible() { return isWindowLoaded() && window()->isVisible(); }

void KQInvitationController::close() {
  if (isWindowVisible()) window()->close();
}

void KQInvitationController::showKQWindow() { KQWindowController::showKQWindow(); }

// Tab changes made while the window is hidden send nothing; this catches up with whichever tab is
// selected at the showing.
void KQInvitationController::onAfterShowWindow() { SetContactsShown(ContactsShown()); }

void KQInvitationController::windowWillClose() {
  // Sent whatever tab is selected, and ignored if contacts was not showing. The selection stays,
  // so a reopened window on the contacts tab gets a fresh appear call from onAfterShowWindow.
  SetContactsShown(false);
  // Null unless the login was public when the window was set up.
  if (meetingInfoVC) meetingInfoVC->detachPage();
}

void KQInvitationController::languageChanged() {
  if (!isWindowLoaded()) return;
  if (auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window())) {
    auto text = KQCommonString::getCommonStringByKey("MainTitle");
    // A missing translation shows the key itself.
    titled->setTitlebarText(text ? text->utf8() : "MainTitle");
  }
}

void KQInvitationController::meetingInfoBtnAction() {
  // A click on the tab already selected changes nothing. The buttons are made in setupUI, so the
  // window must have loaded by then.
  if (meetingInfoBtn->isSelected()) return;
  meetingInfoBtn->setSelected(true);
  contactsBtn->setSelected(false);
  tabView->selectTabViewItemWithIdentifier(kMeetingInfoIdentifier);
  // With the window hidden no call is due, since the closing has sent the disappear call already.
  if (isWindowVisible()) SetContactsShown(false);
}

void KQInvitationController::contactsBtnAction() {
  if (contactsBtn->isSelected()) return;
  contactsBtn->setSelected(true);
  meetingInfoBtn->setSelected(false);
  // The buttons are made before the tab view, so their looks can change while there is no page to
  // select yet.
  if (!tabView) return;
  tabView->selectTabViewItemWithIdentifier(kContactsIdentifier);
  // Passes on what the tab view really shows instead of a plain true, so the page is told that it
  // appears only if its item was in fact selected.
  if (isWindowVisible()) SetContactsShown(ContactsShown());
}

bool KQInvitationController::performAction(const std::string& action, const Id& sender) {
  // The names must equal the texts given to MakeTabButton. Others go to the base class, whose
  // answer says whether the action was handled.
  if (action == "meetingInfoBtnAction") meetingInfoBtnAction();
  else if (action == "contactsBtnAction") contactsBtnAction();
  else return KQWindowController::performAction(action, sender);
  return true;
}
