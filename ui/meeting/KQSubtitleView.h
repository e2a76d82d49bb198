#pragma once
// The caption banner laid over the meeting window's content view: a text that rolls
// across the window from right to left at 100 points a second, pass after pass, or stands
// still. The user may drag it; a rolling banner holds while the button is down and rolls
// on from where it is dropped. Frames are in the content view's (unflipped) coordinates.
// The text is measured once per caption, resize or layout call, never per frame, and
// drawn once into pictures that the roll moves.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSAnimation.h"
#include "platform/appkit/NSColor.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQDraggableView.h"

class KQSubtitleView final : public KQDraggableView, public NSAnimationDelegate {
 public:
  static constexpr double kRollSpeed = 100;  // points a second

  static std::shared_ptr<KQSubtitleView> make(NSRect frame = {});
  explicit KQSubtitleView(NSRect frame = {});

  // Takes a caption: type 0 rolls, any other stands; align 0 top, 1 middle, 2 bottom.
  // The roll time is not used.
  void OnMeetingCharNotify(int64_t type, int64_t align, const std::shared_ptr<NSString>& content, int64_t rollTime,
                           const NSColorRef& fontColor, int64_t fontSize);
  void setFrameWithContent(const std::shared_ptr<NSString>& content, int64_t align, int64_t type, int64_t fontSize);
  // 24, 32 or 48 points for the indices 1, 2 and 3; 32 for any other.
  static double getFontSizeWith(int64_t index);
  void addLoopScrollAnimation();
  // Stops a roll where it stands; a stopped roll does not count as ended.
  void removeAllAnimations();
  // The window was resized: the frame again from the stored caption; a pass in progress
  // goes on from where it is at the new height, and the next starts at the new right edge.
  void windowResize();
  // After full screen: back inside the window, in front, and rolling again.
  void reset();

  void animationDidEnd(NSAnimation& animation) override;
  void mouseDown(const NSEvent& event) override;
  void mouseUp(const NSEvent& event) override;

  const std::shared_ptr<KQLabel>& subtitleLab() const { return m_subtitleLab; }
  const std::shared_ptr<NSViewAnimation>& animation() const { return m_animation; }
  int64_t animationType() const { return m_animationType; }
  const std::shared_ptr<NSString>& contentStr() const { return m_contentStr; }
  int64_t alignType() const { return m_alignType; }
  int64_t fontSize() const { return m_fontSize; }
  // The label's distance from the banner's top and bottom edges.
  double textInset() const;

 private:
  void setupUI();
  NSSize superviewSize() const;

  std::shared_ptr<KQLabel> m_subtitleLab;
  std::shared_ptr<NSViewAnimation> m_animation;
  int64_t m_animationType = 0;
  std::shared_ptr<NSString> m_contentStr;
  int64_t m_alignType = 0;
  int64_t m_fontSize = 0;
  std::shared_ptr<NSLayoutConstraint> m_top, m_bottom;
  bool m_setUp = false;
};
