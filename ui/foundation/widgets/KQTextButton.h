#pragma once
// A borderless text button whose title changes colour while pressed: KQTextButton draws
// as the platform's button; its cell, KQTextButtonCell, draws no bezel and puts the title
// centred in the last line of the platform's system font size that fits the frame.
// Main thread only.
#include <memory>

#include "platform/appkit/NSButton.h"

class KQTextButtonCell final : public NSButtonCell {
 public:
  static std::shared_ptr<KQTextButtonCell> make() { return std::make_shared<KQTextButtonCell>(); }
  KQTextButtonCell();
  bool bMouseEnter() const { return m_mouseEnter; }
  void setBMouseEnter(bool inside) { m_mouseEnter = inside; }
  void setMouseEnter(bool inside) { m_mouseEnter = inside; }
  const NSColorRef& color_Normal() const { return m_normal; }
  void setColor_Normal(NSColorRef color) { m_normal = std::move(color); }
  const NSColorRef& color_Press() const { return m_press; }
  void setColor_Press(NSColorRef color) { m_press = std::move(color); }

  // The title's rectangle for a frame (cairo space, y down).
  static NSRect titleRectForFrame(NSRect frame);
  void drawBezelWithFrame(cairo_t*, NSRect, NSView&) override {}
  NSRect drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView& controlView) override;

 private:
  bool m_mouseEnter = false;
  NSColorRef m_normal, m_press;
};

class KQTextButton final : public NSButton {
 public:
  static std::shared_ptr<KQTextButton> make(NSRect frame = {}) { return std::make_shared<KQTextButton>(frame); }
  using NSButton::NSButton;
};
