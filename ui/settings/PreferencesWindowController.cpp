/*
 * Builds the preferences window, switches its panes and takes it down again. Loading makes the
 * window and its delegate first, then the button column, the tab view and the four panes, whose
 * views become the tab items. A click travels as an action name through performAction to a button
 * method, which marks the button and selects that pane's tab. refreshUI folds or unfolds the Audio
 * and Video buttons by the application step. A user's close comes through the delegate, a close
 * from the program straight to close().
 */
#include "ui/settings/PreferencesWindowController.h"

#include "platform/appkit/NSFont.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/TitleBarWindows.h"
#include "ui/settings/PreferenceAudioViewController.h"
#include "ui/settings/PreferenceGeneralViewController.h"
#include "ui/settings/PreferenceMeetingViewController.h"
#include "ui/settings/PreferenceVideoViewController.h"

namespace {

// Answers the window's close question through the controller, and places sheets as
// every client window does.
class PreferencesWindowDelegate final : public NSWindowDelegate {
 public:
  explicit PreferencesWindowDelegate(const std::shared_ptr<PreferencesWindowController>& owner) : m_owner(owner) {}
  bool windowShouldClose(NSWindow& window) override {
    auto owner = m_owner.lock();
    // With the controller gone there is nobody to tell, so the window may simply close.
    return owner ? owner->windowShouldClose(window) : true;
  }
  NSRect windowWillPositionSheet(NSWindow& window, NSWindow& sheet, NSRect rect) override {
    if (auto owner = m_owner.lock()) return owner->windowWillPositionSheet(window, sheet, rect);
    return rect;
  }

 private:
  // Weak, because the controller holds the delegate in m_delegate: a strong pointer back would
  // keep both alive for ever and the destructor would not run.
  std::weak_ptr<PreferencesWindowController> m_owner;
};

}  // namespace

std::shared_ptr<PreferencesWindowController> PreferencesWindowController::make() {
  return std::make_shared<PreferencesWindowController>();
}

PreferencesWindowController::~PreferencesWindowController() { UiLogLine("PreferencesWindowController dealloc"); }

// Needs a controller already owned by a shared_ptr, as make() gives: shared_from_this() below
// throws on any other.
void PreferencesWindowController::loadWindow() {
  auto made = KQWndDefualWindow::make(NSMakeRect(0, 0, kMasterWidth + kDetailWidth, kHeight),
                                      NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  made->setReleasedWhenClosed(false);
  m_delegate = std::make_shared<PreferencesWindowDelegate>(
      std::static_pointer_cast<PreferencesWindowController>(shared_from_this()));
  made->setDelegate(m_delegate);
  setWindow(made);
}

void PreferencesWindowController::windowDidLoad() {
  KQWindowController::windowDidLoad();
  setupUI();
  languageChanged();
  window()->center();
}

std::shared_ptr<KQXImageButton> PreferencesWindowController::makeMasterBtnWithTitle(const char* title,
                                                                                    const char* imageName,
                                                                                    const char* action) {
  // The three images share one stem: "settab_mic" leads to "settab_mic_sel" and "settab_mic_hot".
  const std::string name = imageName;
  auto button = KQXImageButton::make(title, name);
  button->setImageNameWithPress(name + "_sel", name + "_hot");
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  // The action travels as text: it must match a name in performAction exactly, here without a
  // closing colon, or the click falls through to the base class.
  button->setAction(action);
  button->titleLab()->setFont(NSFont::systemFontOfSize(12));
  button->setTextCenterXOffset(10);
  button->setTextSelectedColor(kq_rgbByHexString("3C98FE"), kq_rgbByHexString("42424A"));
  return button;
}

void PreferencesWindowController::setupUI() {
  auto content = window()->contentView();
  masterView = NSView::make(NSMakeRect(0, 0, kMasterWidth, kHeight));
  setBl_backgroundColor(*masterView, kq_rgbByHexString("F7F8F9"));
  detailView = NSView::make(NSMakeRect(kMasterWidth, 0, kDetailWidth, kHeight));
  setBl_backgroundColor(*detailView, kq_rgbByHexString("FFFFFF"));
  content->addSubview(masterView);
  content->addSubview(detailView);

  meetingBtn = makeMasterBtnWithTitle("mainmenu_MenuItem_Meeting", "settab_meeting", "meetingBtnAction");
  audioBtn = makeMasterBtnWithTitle("Audio", "settab_mic", "audioBtnAction");
  videoBtn = makeMasterBtnWithTitle("Video", "settab_cam", "videoBtnAction");
  generalBtn = makeMasterBtnWithTitle("General", "settab_general", "generalBtnAction");
  // This order is the order from top to bottom, as layoutButtons stacks the buttons in turn.
  buttons = {meetingBtn, audioBtn, videoBtn, generalBtn};
  for (const auto& button : buttons) masterView->addSubview(button);
  // All four start at full height; refreshUI later folds Audio and Video away when no meeting is
  // on.
  layoutButtons(kButtonHeight);
  // Has to agree with the tab selected at the end of this method, since the mark and the tab are
  // set apart.
  meetingBtn->setSelected(true);

  tabView = NSTabView::make(detailView->bounds());
  tabView->setTabViewType(NSTabViewType::kNoTabsNoBorder);
  tabView->setTabViewBorderType(NSTabViewBorderType::kNone);
  tabView->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
  detailView->addSubview(tabView);

  videoVC = PreferenceVideoViewController::init();
  meetingVC = PreferenceMeetingViewController::init();
  audioVC = PreferenceAudioViewController::init();
  generalVC = PreferenceGeneralViewController::init();
  addTabViewItem(meetingVC, kMeetingIdentifier);
  addTabViewItem(audioVC, kAudioIdentifier);
  addTabViewItem(videoVC, kVideoIdentifier);
  addTabViewItem(generalVC, kGeneraIdentifier);
  tabView->selectTabViewItemWithIdentifier(kMeetingIdentifier);
}

void PreferencesWindowController::addTabViewItem(const std::shared_ptr<NSViewController>& pane,
                                                 const std::string& identifier) {
  auto item = NSTabViewItem::initWithIdentifier(identifier);
  // Asking for view() here means each pane has its view as soon as the window loads, not at the
  // first click on its tab.
  item->view = pane->view();
  tabView->addTabViewItem(item);
}

// Works down from the column's top edge, as y grows upwards. In the 360 high column with 40 for
// all, the buttons sit at y 320, 280, 240 and 200; with 0 for Audio and Video, General moves up to
// 280 and leaves no gap.
void PreferencesWindowController::layoutButtons(double audioAndVideoHeight) {
  double top = masterView->frame().size.height;
  for (const auto& button : buttons) {
    const double height = button == audioBtn || button == videoBtn ? audioAndVideoHeight : kButtonHeight;
    button->setFrame(NSMakeRect(0, top - height, kMasterWidth, height));
    // A button 0 high can neither be seen nor clicked.
    button->setHidden(height == 0);
    top -= height;
  }
}

// Clears every mark before setting one, so at most one button is marked; null leaves none marked.
void PreferencesWindowController::selectWithBtn(const std::shared_ptr<KQXImageButton>& button) {
  for (const auto& each : buttons) each->setSelected(false);
  if (button) button->setSelected(true);
}

void PreferencesWindowController::meetingBtnAction() {
  selectWithBtn(meetingBtn);
  tabView->selectTabViewItemWithIdentifier(kMeetingIdentifier);
}

void PreferencesWindowController::audioBtnAction() {
  selectWithBtn(audioBtn);
  tabView->selectTabViewItemWithIdentifier(kAudioIdentifier);
}

void PreferencesWindowController::videoBtnAction() {
  selectWithBtn(videoBtn);
  tabView->selectTabViewItemWithIdentifier(kVideoIdentifier);
}

void PreferencesWindowController::generalBtnAction() {
  selectWithBtn(generalBtn);
  tabView->selectTabViewItemWithIdentifier(kGeneraIdentifier);
}

bool PreferencesWindowController::performAction(const std::string& action, const Id& sender) {
  if (action == "meetingBtnAction") meetingBtnAction();
  else if (action == "audioBtnAction") audioBtnAction();
  else if (action == "videoBtnAction") videoBtnAction();
  else if (action == "generalBtnAction") generalBtnAction();
  else return KQWindowController::performAction(action, sender);
  return true;
}

// The loaded test comes first because window() would otherwise build the window just to answer
// that it is not visible.
bool PreferencesWindowController::isVisible() { return isWindowLoaded() && window()->isVisible(); }

void PreferencesWindowController::refreshUI() {
  auto w = window();
  auto* home = UiServices::homeWindow();
  // Without a home window the step counts as login, which keeps Audio and Video folded.
  const int step = home ? home->applicationStep() : IHomeWindow::kStepLogin;
  layoutButtons(step == IHomeWindow::kStepInMeeting ? kButtonHeight : 0);
  if (w->isVisible()) w->makeKeyAndOrderFront();
}

void PreferencesWindowController::languageChanged() {
  KQWindowController::languageChanged();
  auto titled = std::dynamic_pointer_cast<KQWndColorTitlebarBase>(window());
  if (!titled) return;
  auto text = KQCommonString::getCommonStringByKey("systemSetWnd_Title");
  titled->setTitlebarText(text ? text->utf8() : "systemSetWnd_Title");
}

bool PreferencesWindowController::windowShouldClose(NSWindow& window) {
  if (videoVC) videoVC->windowShouldClose(window);
  return true;
}

void PreferencesWindowController::close() {
  // Leaves early when nothing was built, so closing an unused controller does not load a window.
  if (!isWindowLoaded()) return;
  // A close from the program (logout, the meeting window going) only takes the preview
  // down: the meeting's tiles may be going too.
  if (videoVC) videoVC->removePreview();
  NSWindowController::close();
}
