#pragma once
// A page button of a settings window's side bar: a background image as large as the
// button and a title 12 points right of its centre. Type 0 is the normal look, 1 the
// selected one; other types are only stored. The owner sets the action and no target,
// so a click reaches the window's controller through the responder chain.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSTextField.h"

class KQSystemSetButton final : public NSButton {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kTitleOffset = 12;  // the title's centre right of the button's
  static std::shared_ptr<KQSystemSetButton> initWithTitle(const std::string& title, NSImageRef norImage,
                                                          NSImageRef selImage);
  using NSButton::NSButton;

  uint64_t type() const { return m_type; }
  void setType(uint64_t type);
  void setFrame(NSRect frame) override;
  // The title's text, centred again.
  void setText(const std::string& title);

  std::shared_ptr<NSTextField> textField;
  std::shared_ptr<NSImageView> iconImgV;
  NSImageRef norImage;
  NSImageRef selImage;

 private:
  void setupUI();
  void LayOut();

  uint64_t m_type = 0;
};
