#pragma once
// Draws a window the way the platform composes it: background, then each visible view
// back to front (layer background with its corner radius, drawRect:, the layer's
// sublayers such as gradients, subviews, layer border), with alpha and clipping, then the
// main menu's strip on the key window (MenuBarStrip), an open pop-up menu
// (PopUpMenuDrawing), a combo box's open list (ComboListDrawing), then the tool tip on show. One pixel per point.
// A layer-backed view's drawRect: draws into a group of its own (its layer's contents).
// A drawing pass that moved views (constraints changed while drawing) is drawn again.
// A rasterized layer's view (CALayer shouldRasterize) is drawn into pictures of at most
// kLargestSurface pixels a side, each holding kPiece pixels of the view a side with a
// margin of its neighbours (so glyphs across a seam are whole), placed on whole pixels;
// they are kept until the view needs display or changes size, only the pieces that the
// drawing's clip shows are drawn, and pieces out of sight are let go.
#include <cairo.h>

#include <string>

class NSWindow;
class NSView;

class Renderer {
 public:
  // The largest side of a picture it keeps: half of cairo's limit, as cairo loses glyphs
  // drawn near that limit.
  static constexpr int kLargestSurface = 16384;
  static constexpr int kPieceMargin = 128;
  static constexpr int kPiece = kLargestSurface - 2 * kPieceMargin;
  // A new ARGB32 surface of the window's content size; the caller destroys it.
  static cairo_surface_t* renderWindow(NSWindow& window);
  // The same, drawn into `kept` when that is of the window's size (a new reference to
  // it), else into a new surface. A window drawn every frame keeps its picture: a new one
  // of a few MB each time is a fresh mapping to fault in, and unmapped again.
  static cairo_surface_t* renderWindow(NSWindow& window, cairo_surface_t* kept);
  static bool writePNG(NSWindow& window, const std::string& path);
  // The window's picture with its attached sheet drawn over it, where the sheet hangs.
  static bool writePNGWithSheet(NSWindow& window, const std::string& path);
  static void drawView(NSView& view, cairo_t* cr);
  // The view's own drawing and its subviews with `cr` in its bounds space at one unit per
  // bounds point (its frame, zoom, layer and alpha left out).
  static void drawViewBounds(NSView& view, cairo_t* cr);
};
