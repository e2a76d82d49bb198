// A 64 KB rolling caption over a 1280 x 720 meeting window, drawn frame after frame as
// the roll moves it (17 ms of the roll between frames, the window rendered whole with
// Pango), beside Pango and cairo drawing the same visible text directly on each frame:
// a layout of just the characters in sight, drawn at their place over the window's
// background. Prints the median, 99th percentile and longest frame of each, the first
// frame (which lays the caption out), and ours over the peer's. For reference, the same
// frames with the label drawing itself on every frame (its layout kept).
//   CaptionRollBench [--frames N] [--bytes N]
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/meeting/KQSubtitleView.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint64_t kFrameMs = 17;

double NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

struct Times {
  std::vector<double> us;
  double at(size_t perMille) const {
    std::vector<double> copy = us;
    return bench::Percentile(&copy, perMille);
  }
  double longest() const { return us.empty() ? 0 : *std::max_element(us.begin(), us.end()); }
};

// The label's top left in the window's picture (y down).
void LabelOrigin(KQSubtitleView& banner, double* x, double* y) {
  const NSRect b = banner.frame();
  const NSRect l = banner.subtitleLab()->frame();
  *x = b.origin.x + l.origin.x;
  *y = kHeight - (b.origin.y + l.maxY());
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  size_t bytes = 65536;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--bytes") == 0) bytes = size_t(std::atol(argv[i + 1]));
  }
  if (frames < 1 || bytes < 1) return 2;
  NSRunLoop::useVirtualClock();
  TextSystem::usePango();

  std::string caption;
  while (caption.size() < bytes) caption += "rolling caption \u5b57\u5e55 0123456789 ";
  auto window = NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight), NSWindowStyleMaskBorderless);
  auto banner = KQSubtitleView::make();
  window->contentView()->addSubview(banner);
  const auto color = NSColor::colorWithRGBA(1, 0.5, 0, 1);
  double start = NowUs();
  banner->OnMeetingCharNotify(0, 0, NSString::from(caption), 30, color, 2);
  cairo_surface_destroy(Renderer::renderWindow(*window));
  const double firstUs = NowUs() - start;

  // The peer's whole layout, made once outside the timing, only to find what is in sight.
  const auto font = banner->subtitleLab()->font();
  cairo_surface_t* peerSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(peerSurface);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font->familyName().c_str());
  pango_font_description_set_absolute_size(desc, font->pointSize() * PANGO_SCALE);
  PangoLayout* whole = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(whole, desc);
  pango_layout_set_text(whole, caption.c_str(), int(caption.size()));

  Times ours, peer, drawnEachFrame;
  size_t visibleBytes = 0;
  for (int frame = 0; frame < frames; ++frame) {
    NSRunLoop::advance(kFrameMs);
    start = NowUs();
    cairo_surface_destroy(Renderer::renderWindow(*window));
    ours.us.push_back(NowUs() - start);

    double x = 0, y = 0;
    LabelOrigin(*banner, &x, &y);
    int first = 0, last = 0, trailing = 0;
    pango_layout_xy_to_index(whole, int(std::max(0.0, -x) * PANGO_SCALE), 0, &first, &trailing);
    pango_layout_xy_to_index(whole, int(std::max(0.0, kWidth - x) * PANGO_SCALE), 0, &last, &trailing);
    while (last < int(caption.size()) && (caption[size_t(last)] & 0xC0) == 0x80) ++last;
    if (last < int(caption.size())) ++last;
    while (last < int(caption.size()) && (caption[size_t(last)] & 0xC0) == 0x80) ++last;
    PangoRectangle at{};
    pango_layout_index_to_pos(whole, first, &at);
    visibleBytes = size_t(last - first);

    start = NowUs();
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    PangoLayout* visible = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(visible, desc);
    pango_layout_set_text(visible, caption.c_str() + first, last - first);
    cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
    cairo_move_to(cr, x + double(at.x) / PANGO_SCALE, y);
    pango_cairo_show_layout(cr, visible);
    g_object_unref(visible);
    cairo_surface_flush(peerSurface);
    peer.us.push_back(NowUs() - start);
  }

  // The label drawing itself on every frame, for reference (a few frames: each is long).
  banner->subtitleLab()->layer().shouldRasterize = false;
  for (int frame = 0; frame < std::min(frames, 20); ++frame) {
    NSRunLoop::advance(kFrameMs);
    start = NowUs();
    cairo_surface_destroy(Renderer::renderWindow(*window));
    drawnEachFrame.us.push_back(NowUs() - start);
  }
  banner->removeAllAnimations();

  std::printf("caption %zu bytes, %.0f px wide; %d frames of %llu ms in a %d x %d window; %zu bytes in sight\n",
              caption.size(), banner->frame().size.width, frames, (unsigned long long)kFrameMs, kWidth, kHeight,
              visibleBytes);
  std::printf("first frame (lays the caption out) %.1f ms\n", firstUs / 1000);
  std::printf("ours: p50 %.3f ms, p99 %.3f ms, longest %.3f ms\n", ours.at(500) / 1000, ours.at(990) / 1000,
              ours.longest() / 1000);
  std::printf("peer (Pango/cairo, the visible text): p50 %.3f ms, p99 %.3f ms, longest %.3f ms\n",
              peer.at(500) / 1000, peer.at(990) / 1000, peer.longest() / 1000);
  std::printf("label drawn on every frame (reference): p50 %.1f ms\n", drawnEachFrame.at(500) / 1000);
  std::printf("ratio ours / peer: p50 %.2f, p99 %.2f\n", ours.at(500) / peer.at(500), ours.at(990) / peer.at(990));

  g_object_unref(whole);
  pango_font_description_free(desc);
  cairo_destroy(cr);
  cairo_surface_destroy(peerSurface);
  return 0;
}
