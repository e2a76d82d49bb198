#pragma once
// A button with one picture per numbered state: state 0 is disabled (picture at index
// 0), states 1 to stateButtonType are enabled, each with its picture and tool-tip key
// at its index. Its cell draws only the picture of the current state over the whole
// frame. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"

class KQImageStateButtonCell final : public NSButtonCell {
 public:
  const NSImageRef& img_Disable() const { return m_imgDisable; }
  void setImg_Disable(NSImageRef image) { m_imgDisable = std::move(image); }
  const NSImageRef& img() const { return m_img; }
  void setImg(NSImageRef image) { m_img = std::move(image); }

  void drawWithFrame(cairo_t* cr, NSRect frame, NSView& controlView) override;
  void drawImage(cairo_t*, const NSImageRef&, NSRect, NSView&) override {}
  void drawBezelWithFrame(cairo_t*, NSRect, NSView&) override {}

 private:
  NSImageRef m_imgDisable, m_img;
};

class KQImageStateButton final : public NSButton {
 public:
  static std::shared_ptr<KQImageStateButton> make(NSRect frame = {});
  explicit KQImageStateButton(NSRect frame = {});

  int stateButtonType() const { return m_stateButtonType; }
  void setStateButtonType(int count) { m_stateButtonType = count; }
  long int_State() const { return m_state; }
  const std::vector<NSImageRef>& imgs() const { return m_imgs; }
  const std::vector<std::string>& toolTips() const { return m_toolTips; }
  const std::shared_ptr<KQImageStateButtonCell>& btnCell() const { return m_btnCell; }

  // -1 for a nil image.
  long setDisableImage(const NSImageRef& image);
  // -1 for a nil image; else the new count of images.
  long addStateImage(const NSImageRef& image);
  long setStateImage(long index, const NSImageRef& image);
  // The previous state; -1 without images.
  long setButtonState(long state);
  long buttonState() const { return m_state; }
  void setEnabled(bool enabled) override;
  void setDisableTip(const std::string& key);
  void setStateToolTip(const std::string& key);
  void mouseEntered(const NSEvent& event) override;

 private:
  // The second step of making it: the cell and the tracking rectangle need the pointer.
  void setUp();

  std::shared_ptr<KQImageStateButtonCell> m_btnCell;
  int m_stateButtonType = 1;
  long m_state = 1;
  std::vector<NSImageRef> m_imgs;
  std::vector<std::string> m_toolTips;
};
