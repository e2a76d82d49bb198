#pragma once
// Animation groups: the changes take their final values at once (the stand-in draws no
// in-between frames) and the completion runs when the group's duration has passed on
// the main run loop, so on the virtual clock a test moves through it with advance.
// Threads: main thread only.
#include <functional>

class NSAnimationContext {
 public:
  static void runAnimationGroup(double durationSeconds, const std::function<void()>& changes,
                                std::function<void()> completion);
};
