/*
 * Builds an alert from a titled panel with an icon, two text fields and a row of buttons, and runs
 * it either as a sheet with completion handlers or in a modal loop. Changes to the informative
 * text and the buttons go through Layout, which recomputes the window's height and every frame. A
 * button press arrives in performAction, which turns the button's position into a response code
 * and hands it to whichever run is active. The flags m_sheetRunning and m_runningModal keep the
 * two runs from overlapping, so one alert is up at most once at a time.
 */
#include "platform/appkit/NSAlert.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSScreen.h"
#include "platform/appkit/TextSystem.h"

namespace {

// A function-local static is constructed on first use, so the hook can be set even while other
// files' globals are still being initialised.
NSAlert::BeginSheetHook& AlertSheetHook() {
  static NSAlert::BeginSheetHook hook;
  return hook;
}

constexpr double kAlertMargin = 20;
constexpr double kAlertIconSide = 64;
constexpr double kAlertButtonWidth = 90;
constexpr double kAlertButtonHeight = 28;
// Room on each side of a button's title.
constexpr double kAlertButtonPadding = 12;
constexpr char kAlertButtonAction[] = "alertButtonPressed:";

// Ends a running sheet whose window is closed from outside (with its parent).
class AlertWindowCloser final : public NSWindowDelegate {
 public:
  explicit AlertWindowCloser(const std::shared_ptr<NSAlert>& alert) : m_alert(alert) {}
  void windowWillClose(const NSNotification&) override {
    if (auto alert = m_alert.lock()) alert->endSheet(NSAlert::kModalResponseStop);
  }

 private:
  // Weak because the alert owns this delegate through m_windowDelegate; a strong pointer back
  // would keep both alive for ever.
  std::weak_ptr<NSAlert> m_alert;
};

std::shared_ptr<NSTextField> AlertTextField() {
  auto field = NSTextField::make();
  field->setEditable(false);
  field->setBordered(false);
  field->setBezeled(false);
  field->setDrawsBackground(false);
  return field;
}

}  // namespace

// The set-up is done here and not in a constructor because the delegate needs a weak pointer to
// the alert, which exists only once a shared_ptr owns it. Layout comes last, as it uses the window
// and all three views.
std::shared_ptr<NSAlert> NSAlert::make() {
  auto alert = std::make_shared<NSAlert>();
  // A panel, as an alert's window is: the main menu's strip stays off it.
  alert->m_window = NSPanel::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskTitled);
  alert->m_window->setReleasedWhenClosed(false);
  alert->m_windowDelegate = std::make_shared<AlertWindowCloser>(alert);
  alert->m_window->setDelegate(alert->m_windowDelegate);
  auto content = alert->m_window->contentView();
  alert->m_iconView = NSImageView::make();
  alert->m_messageField = AlertTextField();
  alert->m_messageField->setFont(NSFont::boldSystemFontOfSize(13));
  alert->m_informativeField = AlertTextField();
  alert->m_informativeField->setFont(NSFont::systemFontOfSize(11));
  alert->m_informativeField->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  content->addSubview(alert->m_iconView);
  content->addSubview(alert->m_messageField);
  content->addSubview(alert->m_informativeField);
  alert->Layout();
  return alert;
}

// The first non-empty hook stays for the life of the process: later calls return false and change
// nothing. Setting an empty hook returns true but leaves the slot open.
bool NSAlert::setBeginSheetHook(BeginSheetHook hook) {
  if (AlertSheetHook()) return false;
  AlertSheetHook() = std::move(hook);
  return true;
}

bool NSAlert::hasBeginSheetHook() { return static_cast<bool>(AlertSheetHook()); }

void NSAlert::setMessageText(const std::string& text) {
  m_messageText = text;
  m_messageField->setStringValue(text);
}

// Lays out again because the wrapped height of this text decides the window's height; the message
// has a fixed height, so setMessageText needs no such pass.
void NSAlert::setInformativeText(const std::string& text) {
  m_informativeText = text;
  m_informativeField->setStringValue(text);
  Layout();
}

void NSAlert::setIcon(NSImageRef icon) {
  m_icon = std::move(icon);
  m_iconView->setImage(m_icon);
}

NSButtonRef NSAlert::addButtonWithTitle(const std::string& title) {
  auto button = NSButton::make();
  button->setTitle(title);
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(kAlertButtonAction);
  // The position is tested before the title, so a first button titled "Cancel" answers Return, not
  // Escape.
  if (m_buttons.empty())
    button->setKeyEquivalent("\r");
  else if (title == "Cancel")
    button->setKeyEquivalent("\x1b");
  m_window->contentView()->addSubview(button);
  // The index in this list is both the place in the row and the response code, so the order must
  // not change once buttons are added. Layout reads the list, hence the push before it.
  m_buttons.push_back(button);
  Layout();
  return button;
}

// Icon at the top left, the texts beside it, the buttons from the right edge leftwards
// in the order added (the platform's placement).
void NSAlert::Layout() {
  const double textX = kAlertMargin * 2 + kAlertIconSide;
  const double textWidth = kWidth - textX - kAlertMargin;
  // The informative text's lines, under the message and above the buttons' room; the
  // window as high as they need, from its least height up to the screen's bound.
  constexpr double kMessageHeight = 18, kGap = 4, kButtonRoom = kAlertMargin / 2 + kAlertButtonHeight + 34;
  constexpr double kAbove = kAlertMargin + kMessageHeight + kGap;
  // Measured at the field's width less its inset on both sides, the width the text really wraps
  // in.
  const double wanted = m_informativeField->wrappedLayout(textX > 0 ? textWidth - 2 * NSTextField::kHorizontalInset : 1).size().height;
  // Without a screen (headless), a common laptop screen's height bounds it.
  const double screen = NSScreen::mainScreenSize().height > 0 ? NSScreen::mainScreenSize().height : 768;
  // Never below kHeight, since std::clamp needs its upper bound to be no less than its lower one,
  // even on a very low screen.
  const double most = std::max(kHeight, screen * kMaxHeightOfScreen);
  // The fixed parts are 42 above the text and 72 below it. Text 100 high wants 42 + 100 + 72 =
  // 214; text of 36 or less counts as 36 and wants 150, before the bounds apply.
  const double height = std::clamp(std::ceil(kAbove + std::max(36.0, wanted) + kButtonRoom), kHeight, most);
  if (m_window->frame().size.height != height) {
    const NSRect frame = m_window->frame();
    // Grown downwards: the top edge stays where it was.
    m_window->setFrame(NSMakeRect(frame.origin.x, frame.maxY() - height, frame.size.width, height));
  }
  const double top = height - kAlertMargin;
  m_iconView->setFrame(NSMakeRect(kAlertMargin, top - kAlertIconSide, kAlertIconSide, kAlertIconSide));
  m_messageField->setFrame(NSMakeRect(textX, top - kMessageHeight, textWidth, kMessageHeight));
  // Takes what the height leaves, so at the screen's bound the field is lower than its text wants.
  const double informative = height - kAbove - kButtonRoom;
  m_informativeField->setFrame(NSMakeRect(textX, kButtonRoom, textWidth, informative));
  // A button is as wide as its title needs, so that a long title is read whole.
  double right = kWidth - kAlertMargin;
  for (const auto& button : m_buttons) {
    const auto font = button->font() ? button->font() : NSFont::systemFontOfSize(13);
    const double title = std::ceil(TextSystem::current().sizeOfText(*NSString::from(button->title()), *font).width);
    // A title 40 wide needs 64 and gets the least width of 90; one 80 wide gets 104, and the next
    // button's right edge then moves left by 112.
    const double width = std::clamp(title + 2 * kAlertButtonPadding, kAlertButtonWidth, kWidth - 2 * kAlertMargin);
    button->setFrame(NSMakeRect(right - width, kAlertMargin / 2, width, kAlertButtonHeight));
    right -= width + 8;
  }
}

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, CompletionHandler handler) {
  // An installed hook takes over the whole presentation, handler included; nothing is shown from
  // here.
  if (auto& hook = AlertSheetHook()) {
    hook(*this, window, std::move(handler));
    return;
  }
  platformBeginSheetModalForWindow(window, std::move(handler));
}

bool NSAlert::platformBeginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, CompletionHandler handler) {
  if (m_sheetRunning || m_runningModal) return false;
  m_sheetRunning = true;
  // The alert holds itself while the sheet is up, so a caller may drop its last reference at once.
  // endSheet breaks this cycle.
  m_keepAlive = std::static_pointer_cast<NSAlert>(shared_from_this());
  m_handlers.clear();
  if (handler) m_handlers.push_back(std::move(handler));
  m_parent.reset();
  // With no window, with the alert's own window, or when the parent refuses the sheet, the alert
  // is shown centred as a window of its own. m_parent then stays empty, and endSheet has no parent
  // to detach from.
  if (window && window != m_window && window->beginSheet(m_window)) {
    m_parent = window;
    return true;
  }
  m_window->center();
  m_window->makeKeyAndOrderFront();
  return true;
}

// Adds a further handler to a sheet already running; they are called in the order added, with the
// same response.
bool NSAlert::joinCompletionHandler(CompletionHandler handler) {
  if (!m_sheetRunning) return false;
  if (handler) m_handlers.push_back(std::move(handler));
  return true;
}

// All running state is cleared before the windows are touched and the handlers called. A nested
// call, as from windowWillClose, therefore returns at the first test, and a handler may begin the
// alert again without disturbing the list being walked.
void NSAlert::endSheet(long response) {
  if (!m_sheetRunning) return;
  auto self = std::exchange(m_keepAlive, nullptr);  // a handler may drop the last reference
  m_sheetRunning = false;
  auto handlers = std::exchange(m_handlers, {});
  if (auto parent = m_parent.lock()) parent->endSheet(m_window);
  m_parent.reset();
  m_window->orderOut();
  for (auto& handler : handlers) handler(response);
}

// Blocks until performAction stops the modal loop with a response; an alert already up returns the
// abort code at once. The local self keeps the alert alive through the loop.
long NSAlert::runModal() {
  if (m_sheetRunning || m_runningModal) return NSApplication::kModalResponseAbort;
  auto self = shared_from_this();
  m_runningModal = true;
  m_window->center();
  const long response = NSApplication::shared()->runModalForWindow(m_window);
  m_runningModal = false;
  m_window->orderOut();
  return response;
}

bool NSAlert::performAction(const std::string& action, const Id& sender) {
  if (action != kAlertButtonAction) return NSResponder::performAction(action, sender);
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i] != sender) continue;
    // The third button has i = 2 and so answers kAlertFirstButtonReturn + 2.
    const long response = kAlertFirstButtonReturn + static_cast<long>(i);
    if (m_runningModal)
      NSApplication::shared()->stopModalForWindow(*m_window, response);
    else
      endSheet(response);
    return true;
  }
  return false;
}
