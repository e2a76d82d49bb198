#pragma once
// The Back button of the login panes, the login window's navigation bar and the base
// view controllers: a borderless 64 x 28 button whose picture fills it ("login_back";
// "login_back_hot" while the mouse is over it, "login_back_press" while it is held down,
// and the hover and exit pictures wait until it is let go) with a "Back" label. Only a
// single click fires: the action goes to the target through the application, with no
// sender, when the mouse is let go over the button with a click count of exactly 1.
// The label is placed from the button's bounds whenever its frame changes.
// It keeps one tracking area, replaced on every redraw. Main thread only.
#include <memory>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"

class KQBackButton : public NSButton {
 public:
  static constexpr double kWidth = 64;
  static constexpr double kHeight = 28;
  // Made and set up (its look and tracking area).
  static std::shared_ptr<KQBackButton> make(NSRect frame = {});
  using NSButton::NSButton;
  const std::shared_ptr<BLImageView>& bkgdImageView() const { return m_bkgd; }
  const std::shared_ptr<BLImageView>& backgroundImageView() const { return m_bkgd; }
  const std::shared_ptr<BLLabel>& titleLabel() const { return m_label; }
  bool isPress() const { return m_press; }
  bool isEntered() const { return m_entered; }
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void updateTrackingAreas() override;
  // The label follows: centred 10 points right of the button's centre.
  void setFrame(NSRect frame) override;

 protected:
  virtual void init();

 private:
  void addCustomTrackingArea(NSRect rect);
  NSRect LabelFrame() const;
  bool isHeld() const { return m_press || isHighlighted(); }

  std::shared_ptr<BLImageView> m_bkgd;
  std::shared_ptr<BLLabel> m_label;
  std::shared_ptr<NSTrackingArea> m_area;
  bool m_press = false;
  bool m_entered = false;
};
