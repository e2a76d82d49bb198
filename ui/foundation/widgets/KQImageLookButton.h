#pragma once
// The behaviour KQXImageButton and KQExitImageButton share: a background picture chosen
// by name for the normal, hover, pressed, disabled and selected looks, title colours
// per look, a tool tip by text key, and the four mouse events handled here (the
// button's own click tracking never runs). The action goes to the target on mouse up,
// wherever the mouse is, through the application with a nil sender.
// One tracking area, over the rectangle last drawn; one language step for the tool tip,
// showing the key last given. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLabel.h"

using ImageName = std::optional<std::string>;

class KQImageLookButton : public NSButton {
 public:
  bool isDisable() const { return m_disable; }
  bool isSelected() const { return m_selected; }
  bool isPress() const { return m_press; }
  bool isEntered() const { return m_entered; }
  const std::shared_ptr<BLImageView>& backgroundImageView() const { return m_backgroundImageView; }
  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  const ImageName& normalImageName() const { return m_normalImageName; }
  const ImageName& enteredImageName() const { return m_enteredImageName; }
  const ImageName& pressImageName() const { return m_pressImageName; }
  const ImageName& disableImageName() const { return m_disableImageName; }
  const NSColorRef& normalColor() const { return m_normalColor; }
  const NSColorRef& enteredColor() const { return m_enteredColor; }
  const NSColorRef& selectedColor() const { return m_selectedColor; }

  void setImageNameWithPress(const ImageName& press, const ImageName& entered);
  void setImageNameWithDisable(const ImageName& name) { m_disableImageName = name; }
  void setTextSelectedColor(NSColorRef selected, NSColorRef normal);
  void setTextEnteredColor(NSColorRef entered, NSColorRef normal);
  void setDisable(bool disable);
  void setSelected(bool selected);
  void setTextWidth(double width);
  // A nil key first removes every tip; the tip then follows the key's text.
  void setToolTip(const std::shared_ptr<NSString>& key);
  // Entry and exit over the rectangle while the window is key; a new rectangle replaces
  // the area of the last one.
  void addCustomTrackingArea(NSRect rect);

  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;

 protected:
  using NSButton::NSButton;
  // The background view; called by the subclass's set-up.
  void setUpBackground(const ImageName& imageName);
  void setTitleLab(std::shared_ptr<KQLabel> label) { m_titleLab = std::move(label); }
  void showImage(const ImageName& name);
  void setNormalImageName(const ImageName& name) { m_normalImageName = name; }
  // Sets the constraint of the title's attribute to the button's plus the offset.
  void setTitleOffset(NSLayoutAttribute attribute, double offset);

 private:
  void ApplyTitleColor(const NSColorRef& color);

  bool m_disable = false, m_selected = false, m_press = false, m_entered = false;
  std::shared_ptr<BLImageView> m_backgroundImageView;
  std::shared_ptr<KQLabel> m_titleLab;
  ImageName m_normalImageName, m_enteredImageName, m_pressImageName, m_disableImageName;
  NSColorRef m_normalColor, m_enteredColor, m_selectedColor;
  std::shared_ptr<NSTrackingArea> m_trackingArea;
  std::shared_ptr<std::string> m_toolTipKey;  // read by the one language step
};
