#pragma once
// The rows of the pop-up menu window (KQMenuController). A row turns "2391e5" with a
// white title while the mouse is over it and white with a "3a4554" title after.
// KQMenuRow is what the controller lays out; KQMenuCell is the row with a picture that
// sends its action on click. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"

class KQMenuRow : public NSView {
 public:
  virtual void setCellTitle(const std::string& title) = 0;
  const std::shared_ptr<NSTextField>& textField() const { return m_textField; }

 protected:
  using NSView::NSView;
  // Title field: borderless, read-only, on the control colour.
  void setUpTextField(NSRect frame, NSFontRef font, NSColorRef color, const std::string& title);
  // The hover look on or off.
  void showHot(bool hot);

 private:
  std::shared_ptr<NSTextField> m_textField;
};

class KQMenuCell final : public KQMenuRow {
 public:
  static std::shared_ptr<KQMenuCell> make(const std::string& title, NSImageRef normalImage, NSImageRef hotImage);
  KQMenuCell() = default;

  void cellWithTarget(const std::shared_ptr<NSResponder>& target, const std::string& action);
  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  const std::string& action() const { return m_action; }
  const std::shared_ptr<NSImageView>& imageView() const { return m_imageView; }
  const NSImageRef& normalImage() const { return m_normalImage; }
  const NSImageRef& hotImage() const { return m_hotImage; }
  void setCellTitle(const std::string& title) override;

  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;

 private:
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::shared_ptr<NSImageView> m_imageView;
  NSImageRef m_normalImage, m_hotImage;
};
