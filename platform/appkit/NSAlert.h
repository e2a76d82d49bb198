#pragma once
// Alerts: a message text (the bold line), an informative text, an icon, buttons in the
// order added (the first answers kAlertFirstButtonReturn, the next one more, and so on),
// a style, and a window of the alert's own that holds them. The buttons stand along its
// bottom from the right, each as wide as its title needs (90 points at least). The
// informative text wraps over as many lines as it needs, and the window grows from its
// least height (kHeight) to hold them, up to kMaxHeightOfScreen of the screen's height
// (768 points without a screen; beyond, the text's last lines are cut).
// An alert runs as a sheet on a window (attached to it; without a parent window, or when
// the parent already has a sheet, the alert's window comes up on its own) and completes
// when a button is pressed or the sheet is ended from code (endSheet, with the platform's
// stop response); or it runs application-modally (runModal) until a button is pressed.
// Beginning a sheet goes through one process-wide hook when one is installed: the UI
// installs its rule for picking the parent window there, for every alert.
// A running sheet keeps its alert alive until it completes, as the platform does; when
// its window closes another way (its parent closed), it completes with the stop response.
// A running sheet may take further completion handlers (joinCompletionHandler); all run
// in the order given, with the same response, after the sheet is down.
// As on the platform, the first button is pressed by Return and a button titled "Cancel"
// by Escape (callers give a translated Cancel its key themselves).
// Leaves out: accessory views, help, suppression buttons. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"

enum class NSAlertStyle { kWarning = 0, kInformational = 1, kCritical = 2 };

class NSAlert : public NSResponder {
 public:
  static constexpr long kAlertFirstButtonReturn = 1000;
  // The response of a sheet ended from code (the platform's NSModalResponseStop).
  static constexpr long kModalResponseStop = -1000;
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 150;
  static constexpr double kMaxHeightOfScreen = 0.8;
  using CompletionHandler = std::function<void(long response)>;
  // Called instead of the platform's own sheet operation for every alert.
  using BeginSheetHook = std::function<void(NSAlert& alert, const std::shared_ptr<NSWindow>& window,
                                            CompletionHandler handler)>;

  static std::shared_ptr<NSAlert> make();
  // Installs the hook once; false (and the hook kept) when one is already installed.
  static bool setBeginSheetHook(BeginSheetHook hook);
  static bool hasBeginSheetHook();

  const std::string& messageText() const { return m_messageText; }
  void setMessageText(const std::string& text);
  const std::string& informativeText() const { return m_informativeText; }
  void setInformativeText(const std::string& text);
  // nil shows the application's icon.
  NSImageRef icon() const { return m_icon; }
  void setIcon(NSImageRef icon);
  NSAlertStyle alertStyle() const { return m_style; }
  void setAlertStyle(NSAlertStyle style) { m_style = style; }
  NSButtonRef addButtonWithTitle(const std::string& title);
  const std::vector<NSButtonRef>& buttons() const { return m_buttons; }
  // The alert's own window; its content view holds the icon, the texts and the buttons.
  const std::shared_ptr<NSWindow>& window() const { return m_window; }
  std::shared_ptr<NSImageView> iconView() const { return m_iconView; }

  // Through the hook when one is installed, else the platform's own operation.
  void beginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, CompletionHandler handler);
  // The platform's own operation: attach to the window (or show alone) and keep the
  // handler. Refused (false) while the alert's sheet is running.
  bool platformBeginSheetModalForWindow(const std::shared_ptr<NSWindow>& window, CompletionHandler handler);
  // Adds a handler to the running sheet; false when no sheet runs.
  bool joinCompletionHandler(CompletionHandler handler);
  bool isSheetRunning() const { return m_sheetRunning; }
  // The window the sheet is attached to; nil when alone or not running.
  std::shared_ptr<NSWindow> sheetParent() const { return m_parent.lock(); }
  // Takes the sheet down and runs its handlers with the response; nothing when none runs.
  void endSheet(long response);
  // Runs application-modally until a button is pressed; answers that button's response
  // (or the modal loop's abort code when the window closed otherwise).
  long runModal();
  bool isRunningModal() const { return m_runningModal; }

  bool performAction(const std::string& action, const Id& sender) override;

 private:
  void Layout();

  std::string m_messageText;
  std::string m_informativeText;
  NSImageRef m_icon;
  NSAlertStyle m_style = NSAlertStyle::kWarning;
  std::vector<NSButtonRef> m_buttons;
  std::shared_ptr<NSWindow> m_window;
  std::shared_ptr<NSImageView> m_iconView;
  std::shared_ptr<NSTextField> m_messageField;
  std::shared_ptr<NSTextField> m_informativeField;
  std::vector<CompletionHandler> m_handlers;
  std::weak_ptr<NSWindow> m_parent;
  std::shared_ptr<NSAlert> m_keepAlive;  // while the sheet runs
  std::shared_ptr<NSWindowDelegate> m_windowDelegate;
  bool m_sheetRunning = false;
  bool m_runningModal = false;
};
using NSAlertRef = std::shared_ptr<NSAlert>;
