/*
 * Runs an animation as a chain of one-shot run-loop tasks. startAnimation applies progress 0 and
 * posts the first frame; a frame computes its progress from the clock, applies it through the
 * virtual setCurrentProgress and posts the next until progress reaches 1. Starting or stopping
 * raises a generation number that the tasks carry, so those left from an earlier run do nothing.
 */
#include "platform/appkit/NSAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSRunLoop.h"

namespace {

// The curves map 0 to 0 and 1 to 1. At t = 0.25 linear gives 0.25, ease-in about 0.076, ease-out
// about 0.383 and ease-in-out about 0.146.
double Curved(NSAnimationCurve curve, double t) {
  constexpr double kPi = 3.14159265358979323846;
  switch (curve) {
    case NSAnimationCurve::kLinear:
      return t;
    case NSAnimationCurve::kEaseIn:
      return 1 - std::cos(t * kPi / 2);
    case NSAnimationCurve::kEaseOut:
      return std::sin(t * kPi / 2);
    case NSAnimationCurve::kEaseInOut:
      break;
  }
  return (1 - std::cos(t * kPi)) / 2;
}

double Between(double from, double to, double value) { return from + (to - from) * value; }

}  // namespace

double NSAnimation::currentValue() const { return Curved(m_curve, m_progress); }

void NSAnimation::startAnimation() {
  ++m_generation;
  m_animating = true;
  m_startMs = NSRunLoop::nowMs();
  setCurrentProgress(0);
  scheduleFrame();
}

void NSAnimation::stopAnimation() {
  // A later frame of this run finds another generation and does nothing.
  ++m_generation;
  m_animating = false;
}

void NSAnimation::scheduleFrame() {
  const double durationMs = std::round(m_duration * 1000);
  const double elapsed = double(NSRunLoop::nowMs() - m_startMs);
  // At 60 frames a second this is 17 ms, so a 500 ms run with punctual frames reaches 493 ms after
  // 29 of them and waits 7 ms for the last.
  const double step = std::max(1.0, std::round(1000 / m_frameRate));
  // The last frame comes at the end itself, not at the next frame time past it.
  const double delay = std::clamp(durationMs - elapsed, 0.0, step);
  std::weak_ptr<NSAnimation> weak = std::static_pointer_cast<NSAnimation>(shared_from_this());
  const uint64_t generation = m_generation;
  NSRunLoop::postAfter(uint32_t(delay), [weak, generation] {
    if (auto animation = weak.lock()) animation->frame(generation);
  });
}

void NSAnimation::frame(uint64_t generation) {
  // Both tests count: a stop made while startAnimation applies progress 0 comes before the task
  // takes its generation, so only the flag ends that run.
  if (!m_animating || generation != m_generation) return;
  const double durationMs = std::round(m_duration * 1000);
  const double elapsed = double(NSRunLoop::nowMs() - m_startMs);
  const double progress = durationMs <= 0 ? 1 : std::min(1.0, elapsed / durationMs);
  setCurrentProgress(progress);
  if (generation != m_generation) return;  // stopped or restarted from the frame's change
  if (progress < 1) {
    scheduleFrame();
    return;
  }
  m_animating = false;
  // Held for the call: the delegate may drop its last reference to this animation.
  auto keep = shared_from_this();
  if (auto told = m_delegate.lock()) told->animationDidEnd(*this);
}

std::shared_ptr<NSViewAnimation> NSViewAnimation::make(std::vector<NSViewAnimationEntry> animations) {
  return std::make_shared<NSViewAnimation>(std::move(animations));
}

void NSViewAnimation::setCurrentProgress(double progress) {
  // The base stores the progress first, since currentValue reads it.
  NSAnimation::setCurrentProgress(progress);
  const double value = currentValue();
  for (const NSViewAnimationEntry& entry : m_animations) {
    auto view = entry.target.lock();
    if (!view) continue;
    const NSRect& a = entry.startFrame;
    const NSRect& b = entry.endFrame;
    view->setFrame(NSMakeRect(Between(a.origin.x, b.origin.x, value), Between(a.origin.y, b.origin.y, value),
                              Between(a.size.width, b.size.width, value), Between(a.size.height, b.size.height, value)));
  }
}
