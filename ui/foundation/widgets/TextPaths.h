#pragma once
// Rounded outlines of the text inputs, in cairo's space (y down).
#include <cairo.h>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSGeometry.h"

void kq_roundedRectPath(cairo_t* cr, NSRect rect, double radius);
// Strokes and clears the current path; a width of 0 is the thinnest line the device draws.
void kq_strokePath(cairo_t* cr, const NSColor& color, double width);
