#pragma once
// A button drawn from four pictures (normal, hot, pressed, disabled) under a centred
// title that is shortened with "..." to fit 45 points less than its width; the full
// title stays in realTitle and shows as the tool tip. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"

class KQ4StateButtonCell final : public NSButtonCell {
 public:
  KQ4StateButtonCell();
  bool bMouseEnter() const { return m_mouseEnter; }
  void setMouseEnter(bool entered) { m_mouseEnter = entered; }
  void setImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable);
  const NSImageRef& img_Normal() const { return m_img[0]; }
  const NSImageRef& img_Hot() const { return m_img[1]; }
  const NSImageRef& img_Press() const { return m_img[2]; }
  const NSImageRef& img_Disable() const { return m_img[3]; }
  const NSColorRef& color_Normal() const { return m_colorNormal; }
  void setColor_Normal(NSColorRef color) { m_colorNormal = std::move(color); }
  const NSColorRef& color_Press() const { return m_colorPress; }
  void setColor_Press(NSColorRef color) { m_colorPress = std::move(color); }
  // The picture the bezel shows now.
  const NSImageRef& currentImage() const;

  void drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView& controlView) override;
  NSRect drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView& controlView) override;

 private:
  bool m_mouseEnter = false;
  NSImageRef m_img[4];
  NSColorRef m_colorNormal, m_colorPress;
};

class KQ4StateButton final : public NSButton {
 public:
  static constexpr double kTitleMargin = 45;
  // As made in code (14-point font); fromInterfaceFile gives the 12-point font of a nib.
  static std::shared_ptr<KQ4StateButton> make(NSRect frame = {}, bool fromInterfaceFile = false);
  explicit KQ4StateButton(NSRect frame = {}) : NSButton(frame) {}

  const std::shared_ptr<KQ4StateButtonCell>& stateCell() const { return m_stateCell; }
  const std::string& realTitle() const { return m_realTitle; }

  void setTitle(const std::string& title) override;
  void setImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable);
  void setTitleColor(NSColorRef normal, NSColorRef press);
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

 private:
  void setUp(double fontSize);

  std::shared_ptr<KQ4StateButtonCell> m_stateCell;
  std::string m_realTitle;
};
