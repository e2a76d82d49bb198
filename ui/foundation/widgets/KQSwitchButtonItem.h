#pragma once
// One tab of a KQSwitchCtrl: a view drawing the picture of its state (0 normal, 1 hot
// while the pointer is inside, 2 active) and its title. A press or setState: 2 makes it
// active and tells its item delegate; an active item ignores entry, exit and presses and
// leaves state 2 only through reset. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"

class KQSwitchButtonItem;

class KQSwitchButtonItemDelegate {
 public:
  virtual ~KQSwitchButtonItemDelegate() = default;
  virtual void onItemChange(const std::shared_ptr<KQSwitchButtonItem>& item) = 0;
};

class KQSwitchButtonItem final : public NSView {
 public:
  enum : int { kStateNormal = 0, kStateHot = 1, kStateActive = 2 };
  // With its tracking rectangle over its bounds.
  static std::shared_ptr<KQSwitchButtonItem> initWithFrame(NSRect frame);
  explicit KQSwitchButtonItem(NSRect frame);

  int state() const { return m_state; }
  // Redraws; 2 tells the item delegate, also when the item was active already.
  void setState(int state);
  void reset();

  const std::string& text() const { return m_text; }
  void setText(const std::string& text);
  const NSColorRef& textColor() const { return m_textColor; }
  const NSColorRef& textActiveColor() const { return m_textActiveColor; }
  void setTextColor(NSColorRef color, NSColorRef activeColor);
  long textSize() const { return m_textSize; }
  void setTextSize(long size) { m_textSize = size; }
  const NSImageRef& img_normal() const { return m_img[0]; }
  const NSImageRef& img_hot() const { return m_img[1]; }
  const NSImageRef& img_active() const { return m_img[2]; }
  void setImage(NSImageRef normal, NSImageRef hot, NSImageRef active);
  bool bTextAbsolutePostion() const { return m_textAbsolute; }
  void setBTextAbsolutePostion(bool on) { m_textAbsolute = on; }
  NSPoint textMarginLeftTop() const { return m_marginLeftTop; }
  void setTextMarginLeftTop(NSPoint margin) { m_marginLeftTop = margin; }
  NSPoint textMarginRightBottom() const { return m_marginRightBottom; }
  void setTextMarginRightBottom(NSPoint margin) { m_marginRightBottom = margin; }
  std::shared_ptr<KQSwitchButtonItemDelegate> itemDelegate() const { return m_delegate.lock(); }
  void setItemDelegate(const std::shared_ptr<KQSwitchButtonItemDelegate>& delegate) { m_delegate = delegate; }

  // Where the title goes, in this view's coordinates.
  NSRect titleRect() const;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  int m_state = kStateNormal;
  std::string m_text;
  NSColorRef m_textColor, m_textActiveColor;
  long m_textSize = 13;
  NSImageRef m_img[3];
  bool m_textAbsolute = false;
  NSPoint m_marginLeftTop, m_marginRightBottom;
  // The control owning the item: weak, it holds the item.
  std::weak_ptr<KQSwitchButtonItemDelegate> m_delegate;
};
