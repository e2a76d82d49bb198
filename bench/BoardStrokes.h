#pragma once
// What the board benchmarks share: random pencil strokes on a page, the same strokes drawn
// straight onto a cairo surface (the lower bound they are measured against), the timer of
// a round, and the run's set-up: the rounds asked for, a hidden mark tool for the tabs and
// one page-sized surface, let go of at the end.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "tools/common/FixedMarkTool.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/objects/WBGraphics.h"

namespace boardbench {

constexpr NSSize kPage{1600, 1200};
constexpr size_t kPoints = 16;

// `count` strokes of kPoints points each, ids from `firstId`, the same for the same seed.
inline std::vector<std::shared_ptr<WBPencilGraphics>> MakeStrokes(size_t count, uint32_t firstId, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, kPage.width), y(0, kPage.height), step(-8, 8);
  std::vector<std::shared_ptr<WBPencilGraphics>> strokes;
  for (size_t i = 0; i < count; ++i) {
    auto pencil = std::make_shared<WBPencilGraphics>();
    pencil->m_id = firstId + uint32_t(i);
    pencil->m_point_width = 3;
    pencil->m_point_color = NSColor::colorWithRGBA(0, 0, 0.6, 1);
    NSPoint p{x(random), y(random)};
    for (size_t k = 0; k < kPoints; ++k) {
      pencil->m_point.push_back(p);
      p = {std::clamp(p.x + step(random), 0.0, kPage.width), std::clamp(p.y + step(random), 0.0, kPage.height)};
    }
    strokes.push_back(pencil);
  }
  return strokes;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A context on the surface with the round caps and joins the page view draws with.
inline cairo_t* CairoFor(cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  return cr;
}

// A white page, then each stroke (pointers to pencil strokes, whatever their static type).
template <class Strokes>
void PaintWithCairo(cairo_t* cr, const Strokes& strokes) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  for (const auto& stroke : strokes) {
    const auto& s = static_cast<const WBPencilGraphics&>(*stroke);
    cairo_set_source_rgb(cr, s.m_point_color->red, s.m_point_color->green, s.m_point_color->blue);
    cairo_set_line_width(cr, s.m_point_width);
    cairo_move_to(cr, s.m_point[0].x, s.m_point[0].y);
    for (size_t k = 1; k < s.m_point.size(); ++k) cairo_line_to(cr, s.m_point[k].x, s.m_point[k].y);
    cairo_stroke(cr);
  }
}

inline void FinishCairo(cairo_t* cr, cairo_surface_t* surface) {
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

// The rounds from the first argument (default 5; the best round counts), the hidden mark
// tool the tabs ask for, and the surface both sides draw on.
struct Run {
  Run(int argc, char** argv) : rounds(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5) {
    tool.shown = false;
    MeetingServices::setMarkToolWhiteBoard(&tool);
  }
  ~Run() {
    cairo_surface_destroy(surface);
    MeetingServices::setMarkToolWhiteBoard(nullptr);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  const int rounds;
  tools::FixedMarkTool tool;
  cairo_surface_t* const surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kPage.width), int(kPage.height));
};

}  // namespace boardbench
