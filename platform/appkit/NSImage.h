#pragma once
// Bitmap images: a picture with a size in points (one pixel per point, as the renderer
// draws), read from a PNG file or made blank and drawn into, and drawn scaled into a
// rectangle. Reproduces the platform image's size and its drawing over a rectangle,
// with the interpolation the caller asks for.
// Named images: imageNamed finds a picture by name among the main bundle's SVG artwork
// ("images/<name>.svg" in its resources), rendered once at the artwork's own size and
// kept; a name that is not found (or is not a plain file name) gives nil.
// Leaves out: representations and resolution variants, formats other than PNG and SVG.
// Threads: imageNamed on the main thread.
#include <cairo.h>

#include <memory>
#include <string>

#include "platform/foundation/NSGeometry.h"
#include "platform/foundation/NSObject.h"

class NSImage final : public NSObject {
 public:
  // The largest side the drawing library takes.
  static constexpr double kMaxSide = 32767;
  // A transparent image of `size`; nil when a side is not in (0, kMaxSide].
  static std::shared_ptr<NSImage> imageWithSize(NSSize size);
  // Reads a PNG, JPEG, BMP, GIF or ICO file (the first picture of it); nil when it cannot
  // be read as a picture.
  static std::shared_ptr<NSImage> imageWithContentsOfFile(const std::string& path);
  // Renders an SVG file at its intrinsic size in pixels; nil when it cannot.
  static std::shared_ptr<NSImage> imageWithContentsOfSVGFile(const std::string& path);
  static std::shared_ptr<NSImage> imageNamed(const std::string& name);
  // Forgets the rendered named images (after the main bundle changes).
  static void clearNamedImages();
  // The name it was found by; "" for other images.
  const std::string& name() const { return m_name; }
  NSImage(cairo_surface_t* surface, NSSize size) : m_surface(surface), m_size(size) {}
  ~NSImage() override;

  NSSize size() const { return m_size; }
  // Draws the whole image over `rect` of cr's space (y down); highQuality picks the
  // best (slowest) filter, else the platform's default bilinear one.
  void drawInRect(cairo_t* cr, NSRect rect, bool highQuality = false) const;
  // The pixels (ARGB32, premultiplied), for drawing into the image and reading it.
  cairo_surface_t* surface() const { return m_surface; }

 private:
  static std::shared_ptr<NSImage> imageWithContentsOfOtherFile(const std::string& path);
  cairo_surface_t* m_surface;
  NSSize m_size;
  std::string m_name;
};
using NSImageRef = std::shared_ptr<NSImage>;
