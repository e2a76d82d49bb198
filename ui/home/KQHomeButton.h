#pragma once
// The home page's large button: a picture filling it with a translated title under it,
// and four looks (normal, pressed, mouse over, disabled). A disabled button ignores the
// mouse; a click sends its action on the mouse up of a single click, also when the mouse
// left the button meanwhile. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BLLabel.h"

class KQHomeButton : public NSButton {
 public:
  static std::shared_ptr<KQHomeButton> initWithTitle(const std::string& titleKey, const std::string& imageName);
  static std::shared_ptr<KQHomeButton> make() { return initWithTitle("", ""); }
  KQHomeButton() = default;

  void setImageNameWithPress(const std::string& press, const std::string& entered);
  void setImageNameWithDisable(const std::string& disable);
  bool isDisable() const { return m_disable; }
  void setDisable(bool disable);
  bool isPress() const { return m_press; }
  bool isEntered() const { return m_entered; }
  // A text key, translated now and after every language change; empty removes the tips.
  void setToolTipKey(const std::string& key);
  const std::string& toolTipKey() const { return m_toolTipKey; }

  const std::shared_ptr<NSImageView>& imageView() const { return m_imageView; }
  const std::shared_ptr<KQLabel>& titleLab() const { return m_titleLab; }
  // The name of the picture shown now ("" for none).
  const std::string& shownImageName() const { return m_shownImage; }
  const std::string& normalImageName() const { return m_normal; }

  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;
  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;

 private:
  void setupUIWithTitle(const std::string& titleKey, const std::string& imageName);
  void Show(const std::string& name);
  bool m_disable = false, m_press = false, m_entered = false;
  std::string m_normal, m_pressed, m_enteredImage, m_disabled, m_shownImage, m_toolTipKey;
  std::shared_ptr<NSImageView> m_imageView;
  std::shared_ptr<KQLabel> m_titleLab;
};
