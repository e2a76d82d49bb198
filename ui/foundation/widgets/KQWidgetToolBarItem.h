#pragma once
// A picture button of the meeting toolbar: the picture of its state (0 disabled,
// 1 normal, 2 hot while the pointer is over it in the key window, 3 pressed), a caption
// under it and a count badge in its top-right corner. Single clicks go to the delegate,
// from a disabled item too (the delegate reads enable); a disabled item keeps its
// picture whatever the mouse does. Its pictures are held strongly. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSImage.h"
#include "ui/foundation/widgets/KQWidgetToolBarItemBase.h"

class KQWidgetToolBarItem;

class KQWidgetToolBarItemDelegate {
 public:
  virtual ~KQWidgetToolBarItemDelegate() = default;
  // The answer is not used.
  virtual bool onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) = 0;
};

class KQWidgetToolBarItem final : public KQWidgetToolBarSpaceItem {
 public:
  enum : int { kStateDisabled = 0, kStateNormal = 1, kStateHot = 2, kStatePressed = 3 };
  // With its tracking area over its bounds.
  static std::shared_ptr<KQWidgetToolBarItem> initWithFrame(NSRect frame);
  explicit KQWidgetToolBarItem(NSRect frame);

  int state() const { return m_state; }
  // Both answer the state before.
  int setState(int state);
  int resetState();
  void setEnable(bool enable) override;

  // A nil picture keeps the one stored.
  void setItemImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable);
  const NSImageRef& img_Normal() const { return m_img[0]; }
  const NSImageRef& img_Hot() const { return m_img[1]; }
  const NSImageRef& img_Press() const { return m_img[2]; }
  const NSImageRef& img_Disable() const { return m_img[3]; }
  const NSImageRef& img_Notice() const { return m_notice; }
  void setImg_Notice(NSImageRef image) { m_notice = std::move(image); }
  NSRect rect_Notice() const { return m_noticeRect; }
  void setRect_Notice(NSRect rect) { m_noticeRect = rect; }
  long int_Notice() const { return m_noticeCount; }
  void setInt_Notice(long count);
  const std::string& str_Text() const { return m_text; }
  void setText(const std::string& text);
  long int_TextMargin() const { return m_textMargin; }
  void setInt_TextMargin(long margin) { m_textMargin = margin; }
  long int_TextHeight() const { return m_textHeight; }
  void setInt_TextHeight(long height) { m_textHeight = height; }
  int textMarginType() const { return m_textMarginType; }
  void setTextMarginType(int type) { m_textMarginType = type; }
  std::shared_ptr<KQWidgetToolBarItemDelegate> toolBarItemDelegate() const { return m_delegate.lock(); }
  void setToolBarItemDelegate(const std::shared_ptr<KQWidgetToolBarItemDelegate>& d) { m_delegate = d; }

  // What drawRect draws, in this view's coordinates (y up).
  const NSImageRef& stateImage() const;
  // Where the state picture goes: an icon at its own size (smaller when it does not fit),
  // centred in the space above the caption, so that every icon has the same place; a
  // picture as large as the item covers the item.
  NSRect imageRect() const;
  NSRect captionRect() const;
  double captionFontSize() const;
  struct Badge {
    std::string text;  // "" when no badge shows
    double fontSize = 0;
    NSRect textRect;
  };
  Badge badge() const;

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  int m_state = kStateNormal;
  int m_textMarginType = 0;
  NSImageRef m_img[4];
  NSImageRef m_notice;
  NSRect m_noticeRect;
  long m_noticeCount = 0;
  std::string m_text;
  long m_textMargin = 5;
  long m_textHeight = 15;
  std::weak_ptr<KQWidgetToolBarItemDelegate> m_delegate;
};
