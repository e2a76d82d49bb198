#pragma once
// A window with a drawn title strip (KQWindowTitle): the window grows by the strip's 22
// points and moves down by half of it; the strip holds the close, minimise and full
// screen buttons (12 x 12, from x 10 every 20 points) and draws the window's title
// centred in white "Helvetica" 12 over its colour and picture. Make it through make;
// main thread only.
#include <memory>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/widgets/KQ4StateButton.h"

class KQWindowTitle final : public NSView {
 public:
  static std::shared_ptr<KQWindowTitle> make(NSRect frame);
  using NSView::NSView;
  std::shared_ptr<KQ4StateButton> btn_Closed, btn_Min, btn_FullScreen;
  NSImageRef img_Background;
  NSColorRef color_Background;
  NSColorRef color_Title;
  long long int_MarginLeft = 10;
  long long int_MarginTop = 5;
  long long int_BtnSpace = 8;
  NSSize size_BtnSize{12, 12};
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void drawTitle(cairo_t* cr, const std::string& title, NSRect rect);

 private:
  void initWithFrame();
};

class KQWindow : public NSWindow {
 public:
  static constexpr long long kTitlebarHeight = 22;
  static std::shared_ptr<KQWindow> make(NSRect contentRect, unsigned styleMask);
  using NSWindow::NSWindow;
  void initWithContentRect(NSRect contentRect, unsigned styleMask) override;
  void buildCustomTitleBar();
  void setWindowTitleHeight(double) {}
  void buildCustomContenView();
  std::shared_ptr<KQWindowTitle> view_Title;
  std::shared_ptr<NSView> view_Content;
  long long int_Titlebar_Height = 0;
};
