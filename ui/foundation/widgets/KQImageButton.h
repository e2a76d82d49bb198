#pragma once
// An image view that acts as a button: a picture for each of the states normal (0),
// hot (1), pressed (2) and disabled (3). Pressed is passing: entering it sends the
// action and returns to normal at once. It fires on mouse down, in every state
// (disabled included). It has no tracking area of its own: hover needs one from the
// owner. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSImageView.h"

class KQImageButton final : public NSImageView {
 public:
  static std::shared_ptr<KQImageButton> make(NSRect frame = {}) { return std::make_shared<KQImageButton>(frame); }
  explicit KQImageButton(NSRect frame = {});

  int state() const { return m_state; }
  void setState(int state);
  void setBEnable(bool enable) { setState(enable ? 0 : 3); }
  // A nil picture keeps the one stored; shows the normal picture, state unchanged.
  void setImage(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable);
  const NSImageRef& img_Normal() const { return m_img[0]; }
  const NSImageRef& img_Hot() const { return m_img[1]; }
  const NSImageRef& img_Press() const { return m_img[2]; }
  const NSImageRef& img_Disable() const { return m_img[3]; }

  std::shared_ptr<NSResponder> target() const { return m_target.lock(); }
  void setTarget(const std::shared_ptr<NSResponder>& target) { m_target = target; }
  const std::string& action() const { return m_action; }
  void setAction(const std::string& action) { m_action = action; }
  // Sends the action to the target through the application, the view as sender.
  void sendClickedAction();

  // Stored for callers; not drawn.
  const std::string& text() const { return m_text; }
  void setText(const std::string& text);
  long textSize() const { return m_textSize; }
  void setTextSize(long size) { m_textSize = size; }
  const NSColorRef& textColor() const { return m_textColor; }
  // Answers the colour it replaces.
  NSColorRef setTextColor(NSColorRef color);

  using MouseDownHandle = std::function<void(const NSEvent& event)>;
  const MouseDownHandle& mouseDownHandle() const { return m_mouseDownHandle; }
  void setMouseDownHandle(MouseDownHandle handle) { m_mouseDownHandle = std::move(handle); }

  void mouseEntered(const NSEvent& event) override;
  void mouseExited(const NSEvent& event) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;

 private:
  int m_state = 0;
  NSImageRef m_img[4];
  std::weak_ptr<NSResponder> m_target;
  std::string m_action;
  std::string m_text;
  long m_textSize = 13;
  NSColorRef m_textColor;
  MouseDownHandle m_mouseDownHandle;
};
