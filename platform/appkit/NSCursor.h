#pragma once
// The mouse cursor: the shapes the meeting window asks for and the process's current one.
// `set` makes a shape current; a live display shows it over its windows (the X cursor
// font), headless it is only remembered.
// Threads: main thread only.
#include <functional>

class NSCursor {
 public:
  enum class Shape { kArrow, kOpenHand, kPointingHand, kCrosshair, kDisappearingItem, kResizeUpDown };

  static NSCursor& arrowCursor();
  static NSCursor& openHandCursor();
  static NSCursor& pointingHandCursor();
  static NSCursor& crosshairCursor();
  static NSCursor& disappearingItemCursor();
  static NSCursor& resizeUpDownCursor();
  // The shape last set (the arrow before any).
  static NSCursor& currentCursor();

  void set();
  Shape shape() const { return m_shape; }

  // Where a set cursor goes on screen; one live display at a time, nil to leave.
  using Backend = std::function<void(Shape)>;
  static void setBackend(Backend backend);

 private:
  explicit NSCursor(Shape shape) : m_shape(shape) {}
  Shape m_shape;
};
