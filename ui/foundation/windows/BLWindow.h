#pragma once
// The code-built window of the base view library: titled, closable and miniaturisable
// (or close-only), a dark "32374A" title bar container with a centred white title that
// follows the interface language, and a title bar deepened by an accessory to the
// height its controller asks for. It survives being closed and can be shown again.
// The stand-in's standard bar is NSWindow::kTitleBarHeight high, so the accessory adds
// what the asked height exceeds it by. Make it through make; main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/BLTitleBarView.h"

class BLWindow : public NSWindow {
 public:
  // The default window frame (960 x 625 centred on the main screen) for a zero frame.
  static std::shared_ptr<BLWindow> make(NSRect frame = {}) { return create<BLWindow>(frame); }
  template <class T>
  static std::shared_ptr<T> create(NSRect frame) {
    frame = DefaultFrameIfZero(frame);
    auto window = std::make_shared<T>(frame);
    window->initWithContentRect(
        frame, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable);
    window->setUp();
    return window;
  }
  static NSRect DefaultFrameIfZero(NSRect frame);
  static std::shared_ptr<BLWindow> initDefFrame() { return make({}); }
  using NSWindow::NSWindow;

  double titleBarViewHeight() const { return m_titleBarViewHeight; }
  void setTitleBarViewHeight(double height);
  double titleBarViewBottom() const { return m_titleBarViewBottom; }
  bool onlyCloseBtn() const { return m_onlyCloseBtn; }
  void setOnlyCloseBtn(bool only);
  // Shows the key's text in customTitleLab, now and after every change of language;
  // a text that is no key shows as it is. The standard title stays empty.
  void setTitle(const std::string& key);
  const std::string& titleKey() const { return m_titleKey; }
  // Orders the window out (back from the dock first); it stays alive.
  void hideWindow();

  std::shared_ptr<BLLabel> customTitleLab();
  std::shared_ptr<BLTitleBarView> customTitleBar();
  std::shared_ptr<NSTitlebarAccessoryViewController> titlebarAccessoryViewController();

  // The dark title bar container; not released when closed. Run by create.
  virtual void setUp();

 private:
  void CentreStandardButtons();
  double m_titleBarViewHeight = 0;
  double m_titleBarViewBottom = 0;
  bool m_onlyCloseBtn = false;
  bool m_titleBound = false;
  std::string m_titleKey;
  std::shared_ptr<BLLabel> m_customTitleLab;
  std::shared_ptr<BLTitleBarView> m_customTitleBar;
  std::shared_ptr<NSTitlebarAccessoryViewController> m_accessory;
};
