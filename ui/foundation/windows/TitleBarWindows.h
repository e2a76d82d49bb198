#pragma once
// Windows that keep the standard close, minimise and zoom buttons but show a title bar
// of their own under them: a flat colour (KQWndColorTitlebarBase; KQWndDefualWindow is
// the dark "32374A" one) or a picture (KQWndImageTitlebarBase), each with a centred
// title. Both have a transparent title bar, a white background and are movable by
// their background. Make them through their make; main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "ui/foundation/windows/TitleBarViews.h"

class KQWndColorTitlebarBase : public NSWindow {
 public:
  static std::shared_ptr<KQWndColorTitlebarBase> make(NSRect contentRect, unsigned styleMask);
  using NSWindow::NSWindow;
  void initWithContentRect(NSRect contentRect, unsigned styleMask) override;
  void setTitlebarColor(NSColorRef color);
  void setTitlebarText(const std::string& text);
  const std::shared_ptr<KQColorTitlebar>& titlebarView() const { return m_bar; }

 private:
  std::shared_ptr<KQColorTitlebar> m_bar;
};

class KQWndDefualWindow : public KQWndColorTitlebarBase {
 public:
  static std::shared_ptr<KQWndDefualWindow> make(NSRect contentRect, unsigned styleMask);
  using KQWndColorTitlebarBase::KQWndColorTitlebarBase;
  void initWithContentRect(NSRect contentRect, unsigned styleMask) override;
};

class KQWndImageTitlebarBase : public NSWindow {
 public:
  static std::shared_ptr<KQWndImageTitlebarBase> make(NSRect contentRect, unsigned styleMask);
  using NSWindow::NSWindow;
  void initWithContentRect(NSRect contentRect, unsigned styleMask) override;
  void setTitlebarImage(NSImageRef image);
  void setTitlebarText(const std::string& text);
  bool hiddenTitleBar() const { return m_hiddenTitleBar; }
  void setHiddenTitleBar(bool hidden);
  // Kept for callers; the bar draws its own title.
  const std::string& titleText() const { return m_titleText; }
  void setTitleText(const std::string& text) { m_titleText = text; }
  const std::shared_ptr<KQImageTitlebar>& titlebarView() const { return m_bar; }

 private:
  std::shared_ptr<KQImageTitlebar> m_bar;
  bool m_hiddenTitleBar = false;
  std::string m_titleText;
};
