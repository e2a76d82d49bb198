/*
 * Converts between a view's rectangle, held as origin and size in floating point, and the viewer's
 * integer rectangle, held as four edges.
 */
#include "ui/foundation/models/VNCViewConfigObj.h"

#include <cmath>
#include <limits>

namespace {

// The checks must come before the cast, since converting NaN or an out-of-range double to int32_t
// is undefined behaviour.
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

ViewerRect ViewerRectFromRect(const NSRect& rect) {
  // The far edge is truncated after the sum, not part by part: x 0.6 with width 1.6 gives right 2,
  // where truncating each first would give 1.
  return {TruncateToInt32(rect.origin.x), TruncateToInt32(rect.origin.y),
          TruncateToInt32(rect.origin.x + rect.size.width), TruncateToInt32(rect.origin.y + rect.size.height)};
}

NSRect RectFromViewerRect(const ViewerRect& rect) {
  // Widening to double before subtracting keeps the size from overflowing when the edges lie near
  // opposite ends of the 32-bit range.
  return NSMakeRect(rect.left, rect.top, double(rect.right) - rect.left, double(rect.bottom) - rect.top);
}

#define P(member) KQ_PROPERTY(VNCViewConfigObj, member)
KQ_PROPERTIES(VNCViewConfigObj, P(hWndParent), P(rcView), P(bSendKeyboardEvent), P(bSendPointerEvent),
              P(bSendClipboard), P(bServerCutText), P(hWndViewer), P(bEnableMouseAutoScroll), P(nZoomPercent))
#undef P
