#pragma once
// The 1-point separator line ("#DEE4E9"), placed by constraints: horizontal at the
// bottom of its superview, or at the top for type 1; vertical beside a left view from the
// superview's top to its bottom. It sits flush with the superview's edges (its own
// coordinates), wherever the superview itself sits.
#include <memory>

#include "platform/appkit/NSView.h"

class BLLineView final : public NSView {
 public:
  static std::shared_ptr<BLLineView> initWithSuperView(const std::shared_ptr<NSView>& superview);
  static std::shared_ptr<BLLineView> addHorizontalLineWithSuperView(const std::shared_ptr<NSView>& superview, int type);
  static std::shared_ptr<BLLineView> addVerticalLineWithSuperView(const std::shared_ptr<NSView>& superview,
                                                                  const std::shared_ptr<NSView>& leftView);
  int lineViewType() const { return m_type; }
  void setLineViewType(int type);

 private:
  int m_type = 0;
};

// A plain view filled with its background colour, when it has one. Never drags the window.
class KQWidgetView final : public NSView {
 public:
  static std::shared_ptr<KQWidgetView> make(NSRect frame = {}) { return std::make_shared<KQWidgetView>(frame); }
  using NSView::NSView;
  NSColorRef backgroundColor() const { return m_color; }
  void setBackgroundColor(NSColorRef color);
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  bool mouseDownCanMoveWindow() const { return false; }

 private:
  NSColorRef m_color;
};
