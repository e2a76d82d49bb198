#pragma once
// What the UI adds to images and image views: a copy of an image drawn at another size
// with the best interpolation, and an anchor point that leaves the view where it is (the
// layer's position follows the frame).
#include <memory>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSImageView.h"

// A new image of `size` holding the whole source drawn over it; nil for a nil source or
// a size no image can have.
NSImageRef resizeImage(const NSImageRef& image, NSSize size);
void kq_setAnchorPoint(NSImageView& view, NSPoint anchorPoint);
