#pragma once
// Filling rectangles in a view's drawing, with the compositing the caller asks for:
// source-over blends, copy replaces the pixels (a clear colour punches through to what
// lies below the view's own drawing: the layer of a layer-backed view, see Renderer).
// Leaves out: the other Porter-Duff operations, fills of several rectangles.
#include <cairo.h>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSGeometry.h"

enum class NSCompositingOperation { kClear = 0, kCopy = 1, kSourceOver = 2 };

// `rect` is in the drawing space of drawRect (cairo, y down).
void NSRectFillUsingOperation(cairo_t* cr, NSRect rect, const NSColor& color, NSCompositingOperation op);
