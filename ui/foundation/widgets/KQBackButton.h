#pragma once
// The Back button of the base view controllers: a borderless button whose background
// image view shows "login_back", and "login_back_hot" while the mouse is over it
// (unless the button is pressed then). Target and action are the caller's.
// Main thread only.
#include <memory>

#include "platform/appkit/NSButton.h"
#include "ui/foundation/widgets/BLImageView.h"

class KQBackButton : public NSButton {
 public:
  // Made and set up (its look and tracking area).
  static std::shared_ptr<KQBackButton> make(NSRect frame = {});
  using NSButton::NSButton;
  const std::shared_ptr<BLImageView>& bkgdImageView() const { return m_bkgd; }
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void updateTrackingAreas() override;

 protected:
  virtual void init();

 private:
  std::shared_ptr<BLImageView> m_bkgd;
  std::shared_ptr<NSTrackingArea> m_area;
};
