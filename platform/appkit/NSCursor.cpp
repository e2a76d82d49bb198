/*
 * Keeps one cursor object per shape, built on first use, and a pointer to the one last set.
 * Setting a cursor records it first and then passes its shape to the backend, if one is installed;
 * installing a backend passes it nothing until the next set.
 */
#include "platform/appkit/NSCursor.h"

namespace {

// Null until the first set(), which currentCursor() answers with the arrow.
NSCursor* g_current = nullptr;

NSCursor::Backend& CursorBackend() {
  static NSCursor::Backend backend;
  return backend;
}

}  // namespace

NSCursor& NSCursor::arrowCursor() {
  static NSCursor cursor(Shape::kArrow);
  return cursor;
}

NSCursor& NSCursor::openHandCursor() {
  static NSCursor cursor(Shape::kOpenHand);
  return cursor;
}

NSCursor& NSCursor::pointingHandCursor() {
  static NSCursor cursor(Shape::kPointingHand);
  return cursor;
}

NSCursor& NSCursor::crosshairCursor() {
  static NSCursor cursor(Shape::kCrosshair);
  return cursor;
}

NSCursor& NSCursor::disappearingItemCursor() {
  static NSCursor cursor(Shape::kDisappearingItem);
  return cursor;
}

NSCursor& NSCursor::resizeUpDownCursor() {
  static NSCursor cursor(Shape::kResizeUpDown);
  return cursor;
}

NSCursor& NSCursor::currentCursor() { return g_current ? *g_current : arrowCursor(); }

void NSCursor::set() {
  g_current = this;
  if (CursorBackend()) CursorBackend()(m_shape);
}

void NSCursor::setBackend(Backend backend) { CursorBackend() = std::move(backend); }
