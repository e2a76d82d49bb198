#pragma once
// The bars that stand in for a window's title bar: a flat colour with rounded top
// corners (KQColorTitlebar) or a picture (KQImageTitlebar), each with an optional title
// centred in "FFFEFE", 13 points. Setting a value redraws the bar. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"

// Draws the title centred in `rect` (the bar's drawing space); nothing for "".
void kq_drawTitlebarText(cairo_t* cr, const std::string& title, NSRect rect);
// Where that text stands when the whole bar of those bounds is drawn; empty without text.
NSRect kq_titlebarTextRect(const std::string& title, NSRect bounds);

class KQColorTitlebar final : public NSView {
 public:
  static constexpr double kCornerRadius = 4;
  static std::shared_ptr<KQColorTitlebar> make(NSRect frame = {}) { return std::make_shared<KQColorTitlebar>(frame); }
  using NSView::NSView;

  // The stored colour without a redraw (the bar's own accessors), and the redrawing setter.
  const NSColorRef& _backgroundColor() const { return m_backgroundColor; }
  void set_backgroundColor(NSColorRef color) { m_backgroundColor = std::move(color); }
  void setBackgroundColor(NSColorRef color);
  const std::string& titleText() const { return m_titleText; }
  void setTitleText(const std::string& text);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  NSRect titleBarTextRect() const override { return kq_titlebarTextRect(m_titleText, bounds()); }

 private:
  NSColorRef m_backgroundColor;
  std::string m_titleText;
};

class KQImageTitlebar final : public NSView {
 public:
  static std::shared_ptr<KQImageTitlebar> make(NSRect frame = {}) { return std::make_shared<KQImageTitlebar>(frame); }
  using NSView::NSView;

  const NSImageRef& _backgroundImg() const { return m_backgroundImg; }
  const NSImageRef& backgroundImg() const { return m_backgroundImg; }
  void set_backgroundImg(NSImageRef image) { m_backgroundImg = std::move(image); }
  void setBackgroundImag(NSImageRef image);
  const std::string& titleText() const { return m_titleText; }
  void setTitleText(const std::string& text);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  NSRect titleBarTextRect() const override { return kq_titlebarTextRect(m_titleText, bounds()); }

 private:
  NSImageRef m_backgroundImg;
  std::string m_titleText;
};
