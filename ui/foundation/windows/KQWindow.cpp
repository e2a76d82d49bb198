#include "ui/foundation/windows/KQWindow.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <vector>

namespace {

struct TitleImages {
  NSImageRef normal, hot, press, disable;
};

// Loaded once, when the class is first used.
const std::vector<TitleImages>& WindowTitleImages() {
  static const std::vector<TitleImages> images = [] {
    std::vector<TitleImages> out;
    for (const char* stem : {"img-titlebar-close", "img-titlebar-min", "img-fullscreen-close"}) {
      const std::string s = stem;
      out.push_back({NSImage::imageNamed(s + "-normal"), NSImage::imageNamed(s + "-hot"),
                     NSImage::imageNamed(s + "-press"), NSImage::imageNamed(s + "-disable")});
    }
    return out;
  }();
  return images;
}

}  // namespace

std::shared_ptr<KQWindowTitle> KQWindowTitle::make(NSRect frame) {
  auto view = std::make_shared<KQWindowTitle>(frame);
  view->initWithFrame();
  return view;
}

void KQWindowTitle::initWithFrame() {
  img_Background = NSImage::imageNamed("img-login-titlebar");
  color_Background = NSColor::colorWithRGBA(0, 0, 1, 1);
  const auto& images = WindowTitleImages();
  std::shared_ptr<KQ4StateButton>* slots[] = {&btn_Closed, &btn_Min, &btn_FullScreen};
  const double y = frame().size.height - double(int_MarginTop) - size_BtnSize.height;
  for (size_t i = 0; i < 3; ++i) {
    const double x = double(int_MarginLeft) + double(i) * (size_BtnSize.width + double(int_BtnSpace));
    auto button = KQ4StateButton::make(NSMakeRect(x, y, size_BtnSize.width, size_BtnSize.height));
    button->setImages(images[i].normal, images[i].hot, images[i].press, images[i].disable);
    addSubview(button);
    *slots[i] = button;
  }
  setNeedsDisplay();
}

void KQWindowTitle::drawRect(cairo_t* cr, NSRect) {
  const NSRect r = rectForDrawing(bounds());
  if (color_Background) {
    // Only the top corners are round.
    const double radius = 4, x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y + h);
    cairo_line_to(cr, x, y + radius);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, x + w - radius, y);
    cairo_arc(cr, x + w - radius, y + radius, radius, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, x + w, y + h);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, color_Background->red, color_Background->green, color_Background->blue,
                          color_Background->alpha);
    cairo_fill(cr);
  }
  if (img_Background) img_Background->drawInRect(cr, r);
  if (auto w = window()) drawTitle(cr, w->title(), r);
}

void KQWindowTitle::drawTitle(cairo_t* cr, const std::string& title, NSRect rect) {
  if (title.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Helvetica 12px");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, title.c_str(), -1);
  pango_layout_set_width(layout, int(rect.size.width * PANGO_SCALE));
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, rect.origin.x, rect.origin.y + (rect.size.height - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

std::shared_ptr<KQWindow> KQWindow::make(NSRect contentRect, unsigned styleMask) {
  auto window = std::make_shared<KQWindow>(contentRect);
  window->initWithContentRect(contentRect, styleMask);
  return window;
}

void KQWindow::initWithContentRect(NSRect contentRect, unsigned styleMask) {
  NSWindow::initWithContentRect(contentRect, styleMask);
  buildCustomTitleBar();
  displayIfNeeded();
}

void KQWindow::buildCustomTitleBar() {
  int_Titlebar_Height = kTitlebarHeight;
  NSRect f = frame();
  f.size.height += double(kTitlebarHeight);
  f.origin.y -= double(kTitlebarHeight / 2);
  setFrame(f);
  auto content = contentView();
  if (!content) return;
  view_Title = KQWindowTitle::make(NSMakeRect(0, 0, f.size.width, double(kTitlebarHeight)));
  view_Title->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  content->addSubview(view_Title);
  view_Title->setNeedsDisplay();
}

void KQWindow::buildCustomContenView() {
  auto content = contentView();
  if (!content) return;
  view_Content = NSView::make(NSMakeRect(0, 0, frame().size.width, frame().size.height));
  for (const auto& sub : std::vector(content->subviews())) view_Content->addSubview(sub);
  content->addSubview(view_Content);
}
