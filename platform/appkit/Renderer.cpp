#include "platform/appkit/Renderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "platform/appkit/MenuBarStrip.h"
#include "platform/appkit/ComboListDrawing.h"
#include "platform/appkit/PopUpMenuDrawing.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"

// The pictures of a rasterized view: pieces by (column, row) of kLargestSurface.
struct CALayerRaster {
  int width = 0, height = 0;
  std::map<std::pair<int, int>, cairo_surface_t*> pieces;
  CALayerRaster() = default;
  CALayerRaster(const CALayerRaster&) = delete;
  CALayerRaster& operator=(const CALayerRaster&) = delete;
  ~CALayerRaster() { clear(); }
  void clear() {
    for (auto& [key, surface] : pieces) cairo_surface_destroy(surface);
    pieces.clear();
  }
};

namespace {

void SetColor(cairo_t* cr, const NSColor& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min(r, std::min(w, h) / 2);
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Cairo is in the superview's drawing space on entry; moves it to the view's.
void EnterView(NSView& view, cairo_t* cr) {
  auto parent = view.superview();
  if (!parent) return;
  const NSRect inParent = parent->rectForDrawing(view.frame());
  cairo_translate(cr, inParent.origin.x, inParent.origin.y);
}

// Draws a layer into `r`, its rectangle in Cairo's space (y down). Layer coordinates run
// up, as in an unflipped view; under a flipped view they run down, as the view's do, for
// the gradient's points and the sublayers' frames alike.
void DrawLayer(cairo_t* cr, const CALayer& layer, NSRect r, bool flipped) {
  cairo_save(cr);
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  if (layer.masksToBounds) {
    RoundedRect(cr, x, y, w, h, layer.cornerRadius);
    cairo_clip(cr);
  }
  if (layer.backgroundColor) {
    SetColor(cr, *layer.backgroundColor);
    RoundedRect(cr, x, y, w, h, layer.cornerRadius);
    cairo_fill(cr);
  }
  const auto* gradient = dynamic_cast<const CAGradientLayer*>(&layer);
  if (gradient && !gradient->colors.empty() && std::isfinite(gradient->startPoint.x) &&
      std::isfinite(gradient->startPoint.y) && std::isfinite(gradient->endPoint.x) && std::isfinite(gradient->endPoint.y)) {
    const NSPoint a = gradient->startPoint, b = gradient->endPoint;
    const double ay = flipped ? a.y : 1 - a.y, by = flipped ? b.y : 1 - b.y;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x + a.x * w, y + ay * h, x + b.x * w, y + by * h);
    const std::vector<double> stops = gradient->stops();
    for (size_t i = 0; i < stops.size(); ++i) {
      const NSColorRef& c = gradient->colors[i];
      if (c) cairo_pattern_add_color_stop_rgba(pattern, stops[i], c->red, c->green, c->blue, c->alpha);
    }
    cairo_set_source(cr, pattern);
    RoundedRect(cr, x, y, w, h, layer.cornerRadius);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
  }
  const NSRect bounds = layer.bounds();
  for (const auto& sub : layer.sublayers()) {
    const NSRect f = sub->frame();
    const double top = flipped ? f.origin.y - bounds.origin.y : h - (f.maxY() - bounds.origin.y);
    DrawLayer(cr, *sub, NSMakeRect(x + f.origin.x - bounds.origin.x, y + top, f.size.width, f.size.height), flipped);
  }
  if (layer.borderWidth > 0 && layer.borderColor) {
    SetColor(cr, *layer.borderColor);
    const double bw = layer.borderWidth;
    RoundedRect(cr, x + bw / 2, y + bw / 2, w - bw, h - bw, layer.cornerRadius);
    cairo_set_line_width(cr, bw);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

constexpr int kDrawPasses = 3;

// The view's own drawing from its pictures, drawn as it comes into sight. Cairo is in the
// view's drawing space, clipped to the view; answers false when the matrix does more
// than translate (then the view draws as usual).
bool DrawRasterized(NSView& view, cairo_t* cr, CALayer& layer) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  const NSSize size = view.frame().size;
  const int width = int(std::ceil(size.width)), height = int(std::ceil(size.height));
  if (!layer.raster) layer.raster = std::make_shared<CALayerRaster>();
  CALayerRaster& raster = *layer.raster;
  if (view.needsDisplay() || raster.width != width || raster.height != height) {
    raster.clear();
    raster.width = width;
    raster.height = height;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  x1 = std::max(x1, 0.0);
  y1 = std::max(y1, 0.0);
  x2 = std::min(x2, double(width));
  y2 = std::min(y2, double(height));
  const bool inSight = x2 > x1 && y2 > y1;
  // Each piece draws a margin of its neighbours: cairo leaves out a glyph whose origin
  // lies far outside the surface, and a wide glyph may cross a seam.
  constexpr int kMargin = Renderer::kPieceMargin;
  const int side = Renderer::kPiece;
  const int firstColumn = int(std::floor(x1)) / side, firstRow = int(std::floor(y1)) / side;
  const int lastColumn = (int(std::ceil(x2)) - 1) / side, lastRow = (int(std::ceil(y2)) - 1) / side;
  // Whole pixels, so a picture is copied pixel for pixel as the view would have drawn.
  const double left = std::round(m.x0), top = std::round(m.y0);
  std::map<std::pair<int, int>, cairo_surface_t*> seen;
  for (int row = firstRow; inSight && row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const int x = column * side, y = row * side;
      const int w = std::min(side, width - x), h = std::min(side, height - y);
      auto kept = raster.pieces.find({column, row});
      cairo_surface_t* piece = nullptr;
      if (kept != raster.pieces.end()) {
        piece = kept->second;
        raster.pieces.erase(kept);
      } else {
        piece = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 2 * kMargin, h + 2 * kMargin);
        cairo_t* pc = cairo_create(piece);
        cairo_translate(pc, kMargin - x, kMargin - y);
        view.drawRect(pc, NSMakeRect(x, y, w, h));
        cairo_destroy(pc);
        cairo_surface_flush(piece);
      }
      seen[{column, row}] = piece;
      // Only the part the clip lets through, from a source no larger than that part:
      // cairo draws nothing from a source image as wide as its limit.
      const double fromX = std::max<double>(x, std::floor(x1)), toX = std::min<double>(x + w, std::ceil(x2));
      const double fromY = std::max<double>(y, std::floor(y1)), toY = std::min<double>(y + h, std::ceil(y2));
      cairo_surface_t* part = cairo_surface_create_for_rectangle(piece, fromX - x + kMargin, fromY - y + kMargin, toX - fromX, toY - fromY);
      cairo_save(cr);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, part, left + fromX, top + fromY);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_rectangle(cr, left + fromX, top + fromY, toX - fromX, toY - fromY);
      cairo_fill(cr);
      cairo_restore(cr);
      cairo_surface_destroy(part);
    }
  }
  raster.clear();
  raster.pieces = std::move(seen);
  return true;
}

void CollectFrames(const NSView& view, std::vector<NSRect>& frames) {
  frames.push_back(view.frame());
  for (const auto& sub : view.subviews()) CollectFrames(*sub, frames);
}

}  // namespace

void Renderer::drawView(NSView& view, cairo_t* cr) {
  if (view.isHidden() || view.alphaValue() <= 0) return;
  cairo_save(cr);
  EnterView(view, cr);
  const NSSize size = view.frame().size;
  const bool faded = view.alphaValue() < 1;
  if (faded) cairo_push_group(cr);
  const CALayer* layer = view.hasLayer() ? &view.layer() : nullptr;
  if (layer && layer->masksToBounds) {
    RoundedRect(cr, 0, 0, size.width, size.height, layer->cornerRadius);
    cairo_clip(cr);
  }
  if (layer && layer->backgroundColor) {
    SetColor(cr, *layer->backgroundColor);
    RoundedRect(cr, 0, 0, size.width, size.height, layer->cornerRadius);
    cairo_fill(cr);
  }
  cairo_save(cr);
  // A layer-backed view draws into its layer: a copy fill there replaces only its own
  // drawing, not the layer's background or what lies below the view.
  if (layer) {
    // The group is as large as the clip: the view's own rectangle, as its layer.
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
  }
  const NSSize scale = view.boundsScale();
  const bool scaled = scale.width != 1 || scale.height != 1;
  if (!layer || !layer->shouldRasterize || !DrawRasterized(view, cr, view.layer())) {
    if (layer) cairo_push_group(cr);
    if (scaled) cairo_scale(cr, scale.width, scale.height);
    view.drawRect(cr, view.bounds());
    if (layer) {
      cairo_pop_group_to_source(cr);
      cairo_paint(cr);
    }
  }
  cairo_restore(cr);
  if (layer)
    for (const auto& sub : layer->sublayers()) DrawLayer(cr, *sub, view.rectForDrawing(sub->frame()), view.isFlipped());
  view.setNeedsDisplay(false);
  if (view.clipsToBounds()) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
  }
  if (scaled) {
    cairo_save(cr);
    cairo_scale(cr, scale.width, scale.height);
  }
  for (const auto& sub : view.subviews()) drawView(*sub, cr);
  if (scaled) cairo_restore(cr);
  if (view.clipsToBounds()) cairo_restore(cr);
  if (layer && layer->borderWidth > 0 && layer->borderColor) {
    SetColor(cr, *layer->borderColor);
    const double w = layer->borderWidth;
    RoundedRect(cr, w / 2, w / 2, size.width - w, size.height - w, layer->cornerRadius);
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
  }
  if (faded) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, view.alphaValue());
  }
  cairo_restore(cr);
}

void Renderer::drawViewBounds(NSView& view, cairo_t* cr) {
  cairo_save(cr);
  view.drawRect(cr, view.bounds());
  cairo_restore(cr);
  for (const auto& sub : view.subviews()) drawView(*sub, cr);
}

cairo_surface_t* Renderer::renderWindow(NSWindow& window) { return renderWindow(window, nullptr); }

cairo_surface_t* Renderer::renderWindow(NSWindow& window, cairo_surface_t* kept) {
  const NSSize size = window.frame().size;
  const int width = int(std::ceil(size.width)), height = int(std::ceil(size.height));
  // Every pass paints the whole picture with the background first: nothing old shows.
  cairo_surface_t* surface = kept && cairo_image_surface_get_width(kept) == width &&
                                     cairo_image_surface_get_height(kept) == height
                                 ? cairo_surface_reference(kept)
                                 : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  const auto background = window.backgroundColor() ? window.backgroundColor() : NSColor::colorWithRGBA(0.93, 0.93, 0.93, 1);
  auto content = window.rootView();
  // A view may change its constraints while it draws (a button lays itself out on every
  // draw): the platform lays out again before showing, so a draw that moved views is
  // drawn once more, up to kDrawPasses in all.
  std::vector<NSRect> before, after;
  for (int pass = 0; pass < kDrawPasses; ++pass) {
    SetColor(cr, *background);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (!content) break;
    content->layoutSubtreeIfNeeded();
    before.clear();
    after.clear();
    CollectFrames(*content, before);
    drawView(*content, cr);
    content->layoutSubtreeIfNeeded();
    CollectFrames(*content, after);
    if (before == after) break;
  }
  if (MenuBarStrip::showsOn(window)) MenuBarStrip::draw(cr, window);
  PopUpMenuDrawing::draw(cr, window);
  ComboListDrawing::draw(cr, window);
  if (!window.visibleToolTip().empty()) {
    // A pale box below and right of the mouse, as the platform's tip window.
    const auto tip = NSString::from(window.visibleToolTip());
    const auto font = NSFont::systemFontOfSize(11);
    const NSSize textSize = TextSystem::current().sizeOfText(*tip, *font);
    const NSPoint at = window.toolTipLocation();
    const NSRect box = NSMakeRect(at.x + 4, size.height - at.y + 16, textSize.width + 8, textSize.height + 4);
    cairo_set_source_rgb(cr, 1, 1, 0.88);
    cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TextSystem::current().drawText(cr, *tip, *font, *NSColor::blackColor(),
                                   NSMakeRect(box.origin.x + 4, box.origin.y + 2, textSize.width, textSize.height),
                                   NSTextAlignment::kLeft);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

bool Renderer::writePNG(NSWindow& window, const std::string& path) {
  cairo_surface_t* surface = renderWindow(window);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

bool Renderer::writePNGWithSheet(NSWindow& window, const std::string& path) {
  cairo_surface_t* surface = renderWindow(window);
  if (auto sheet = window.attachedSheet()) {
    cairo_surface_t* over = renderWindow(*sheet);
    // Rows from the top of the parent's picture.
    const double x = sheet->frame().origin.x - window.frame().origin.x;
    const double y = window.frame().maxY() - sheet->frame().maxY();
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, over, x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(over);
  }
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
