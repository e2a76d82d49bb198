#pragma once
// Frame animations on the main run loop: an animation runs for its duration, setting its
// progress from 0 to 1 at a frame rate (60 a second unless set) through its timing curve,
// and tells its delegate when it has reached its end. It is non-blocking: each frame is
// a delayed task on the main run loop, so on the virtual clock a test moves it with
// advance, and the last frame comes exactly at the end of the duration. Stopping it ends
// it where it stands, without the did-end call. NSViewAnimation moves views' frames from
// a start frame to an end frame.
// An animation that is released while it runs stops: the run loop does not keep it.
// Leaves out: the blocking and threaded modes (every animation runs non-blocking),
// progress marks, linked animations, fading.
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/appkit/NSView.h"
#include "platform/foundation/NSObject.h"

class NSAnimation;

class NSAnimationDelegate {
 public:
  virtual void animationDidEnd(NSAnimation& animation) = 0;

 protected:
  ~NSAnimationDelegate() = default;
};

enum class NSAnimationCurve { kEaseInOut = 0, kEaseIn = 1, kEaseOut = 2, kLinear = 3 };
enum class NSAnimationBlockingMode { kBlocking = 0, kNonblocking = 1, kNonblockingThreaded = 2 };

class NSAnimation : public NSObject {
 public:
  double duration() const { return m_duration; }
  // Seconds; a negative duration counts as 0 (the animation ends at its first frame).
  void setDuration(double seconds) { m_duration = seconds > 0 ? seconds : 0; }
  NSAnimationCurve animationCurve() const { return m_curve; }
  void setAnimationCurve(NSAnimationCurve curve) { m_curve = curve; }
  NSAnimationBlockingMode animationBlockingMode() const { return m_mode; }
  void setAnimationBlockingMode(NSAnimationBlockingMode mode) { m_mode = mode; }
  // Frames a second; 0 or less gives the default of 60.
  double frameRate() const { return m_frameRate; }
  void setFrameRate(double rate) { m_frameRate = rate > 0 ? rate : 60; }
  void setDelegate(std::weak_ptr<NSAnimationDelegate> delegate) { m_delegate = std::move(delegate); }
  std::shared_ptr<NSAnimationDelegate> delegate() const { return m_delegate.lock(); }

  // Starts from progress 0; a running animation starts over.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return m_animating; }
  // The linear progress of the time, 0 to 1.
  double currentProgress() const { return m_progress; }
  // The progress after the timing curve.
  double currentValue() const;

 protected:
  NSAnimation() = default;
  // Each frame, with the progress; a subclass applies it.
  virtual void setCurrentProgress(double progress) { m_progress = progress; }

 private:
  void scheduleFrame();
  void frame(uint64_t generation);

  double m_duration = 0.5;
  double m_frameRate = 60;
  NSAnimationCurve m_curve = NSAnimationCurve::kEaseInOut;
  NSAnimationBlockingMode m_mode = NSAnimationBlockingMode::kBlocking;
  std::weak_ptr<NSAnimationDelegate> m_delegate;
  bool m_animating = false;
  double m_progress = 0;
  uint64_t m_startMs = 0;
  uint64_t m_generation = 0;
};

// One view's move: the target with its start and end frames.
struct NSViewAnimationEntry {
  std::weak_ptr<NSView> target;
  NSRect startFrame;
  NSRect endFrame;
};

class NSViewAnimation final : public NSAnimation {
 public:
  static std::shared_ptr<NSViewAnimation> make(std::vector<NSViewAnimationEntry> animations);
  explicit NSViewAnimation(std::vector<NSViewAnimationEntry> animations) : m_animations(std::move(animations)) {}
  const std::vector<NSViewAnimationEntry>& viewAnimations() const { return m_animations; }

 protected:
  // Every live target to its frame between start and end at the curve's value.
  void setCurrentProgress(double progress) override;

 private:
  std::vector<NSViewAnimationEntry> m_animations;
};
