#pragma once
// An image view: shows its image centred, scaled down to fit when it is larger than
// the view and kept at its own size otherwise, proportions kept (the platform's default
// scaling and alignment), or stretched over the whole view, each axis on its own, or
// scaled with its proportions until it covers the whole view (a layer's aspect fill),
// centred, what lies outside the view cut off.
// Its intrinsic size is its image's.
// Leaves out: other scalings and alignments, frames and bezels, editing, animation.
#include <memory>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSView.h"

enum class NSImageScaling { kProportionallyDown = 0, kAxesIndependently = 1, kAspectFill = 1000 };

class NSImageView : public NSView {
 public:
  static std::shared_ptr<NSImageView> make(NSRect frame = {});
  explicit NSImageView(NSRect frame = {}) : NSView(frame) {}

  NSImageRef image() const { return m_image; }
  void setImage(NSImageRef image);
  NSImageScaling imageScaling() const { return m_scaling; }
  void setImageScaling(NSImageScaling scaling);
  // Where the image lands, in this view's coordinates; empty without an image.
  NSRect imageRect() const;
  // The image's size, as the platform's image view asks of the layout.
  NSSize intrinsicContentSize() const override { return m_image ? m_image->size() : NSSize{-1, -1}; }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  // A control: a press on it never drags the window.
  bool mouseDownCanMoveWindow() const override { return false; }

 private:
  NSImageRef m_image;
  NSImageScaling m_scaling = NSImageScaling::kProportionallyDown;
};
