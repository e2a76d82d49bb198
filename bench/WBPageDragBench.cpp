// The whiteboard page's two heavy paths, each beside a peer on the same data:
// - one drag event (a point appended to the stroke being drawn, then the whole page
//   redrawn) on a page of 2,000 strokes of 200 points, against the 16.7 ms frame budget
//   and beside rsvg-convert rendering the same page from SVG;
// - one eraser stroke of 300 trail points over 1,000 strokes of 500 segments, beside
//   GEOS's point-to-line distance (C API) deciding the same hits.
// Prints "drag ... ratio" and "eraser ... ratio" lines (ours over the peer's).
#include <cairo.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/CommandTiming.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "tools/common/FixedMarkTool.h"

namespace {

using Strokes = std::vector<std::vector<NSPoint>>;

// Random walks over the page, each starting anywhere.
Strokes MakeStrokes(size_t count, size_t points, NSSize page, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, page.width), y(0, page.height), step(-6, 6);
  Strokes strokes(count);
  for (auto& stroke : strokes) {
    NSPoint p{x(random), y(random)};
    for (size_t i = 0; i < points; ++i) {
      // The point is stored before it moves, so a stroke has one segment fewer than points: 501
      // points make 500 segments. The clamp stops a step at the page's edge: on a width of 800,
      // 798 + 5 becomes 800.
      stroke.push_back(p);
      p = {std::clamp(p.x + step(random), 0.0, page.width), std::clamp(p.y + step(random), 0.0, page.height)};
    }
  }
  return strokes;
}

std::vector<std::shared_ptr<WBGraphicsObj>> AsPencils(const Strokes& strokes) {
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;
  uint32_t id = 1;
  for (const auto& stroke : strokes) {
    auto pencil = std::make_shared<WBPencilGraphics>();
    pencil->m_id = id++;
    pencil->m_point = stroke;
    pencil->m_point_width = 3;
    // 0.6 x 255 is 153, hex 99, so this is the #000099 of WriteSvg. Colour and width must stay the
    // same in both, or the two renderers no longer draw the same page.
    pencil->m_point_color = NSColor::colorWithRGBA(0, 0, 0.6, 1);
    objects.push_back(pencil);
  }
  return objects;
}

void WriteSvg(const std::string& path, const Strokes& strokes, NSSize page) {
  // The file is closed when the function returns, so the converter finds it whole. Coordinates get
  // the stream's default six significant digits: 123.456789 is written as 123.457.
  std::ofstream svg(path);
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << page.width << "' height='" << page.height << "'>"
      << "<rect width='100%' height='100%' fill='white'/>";
  for (const auto& stroke : strokes) {
    svg << "<polyline fill='none' stroke='#000099' stroke-width='3' stroke-linecap='round' stroke-linejoin='round' points='";
    for (const NSPoint& p : stroke) svg << p.x << ',' << p.y << ' ';
    svg << "'/>";
  }
  svg << "</svg>";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Page {
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<WBPageContainerView> container;
};

Page OpenPage(NSSize size) {
  Page page;
  page.window = NSWindow::make(NSMakeRect(0, 0, size.width, size.height));
  page.window->setContentView(NSView::make(NSMakeRect(0, 0, size.width, size.height)));
  page.container = WBPageContainerView::initWithFrameAndWBInfo(page.window->contentView(), size, 1);
  return page;
}

// Takes p in the page view's coordinates and converts it to the window's for the event. The
// handler is called directly, so its work falls inside the caller's timing. A type other than down
// or dragged goes to mouseUp.
void Mouse(Page& page, NSEventType type, NSPoint p) {
  auto& view = *page.container->view_Page;
  auto event = NSEvent::mouseEvent(type, view.convertPointToView(p, nullptr), 0, 1, page.window);
  if (type == NSEventType::kLeftMouseDown) view.mouseDown(*event);
  else if (type == NSEventType::kLeftMouseDragged) view.mouseDragged(*event);
  else view.mouseUp(*event);
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is not a number reads as 0 and is raised to 1, so the loops below run at
  // least once and each best time gets a sample.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  NSRunLoop::useVirtualClock();
  tools::FixedMarkTool tool;
  MeetingServices::setMarkToolWhiteBoard(&tool);
  const NSSize size{800, 1024};

  // Drag: each event appends a point and redraws every object of the page.
  {
    const Strokes strokes = MakeStrokes(2000, 200, size, 1);
    Page page = OpenPage(size);
    page.container->reDraw(AsPencils(strokes));
    // Work left pending by opening and filling the page is run here, so that it is not charged to
    // the first drag.
    NSRunLoop::runUntilIdle();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height));
    tool.type = 3;
    Mouse(page, NSEventType::kLeftMouseDown, {400, 500});
    // The first drag is timed apart because it costs more than those that follow; best is the
    // least of the rest. Five rounds give 20 events, 19 of them for best, and a single round still
    // leaves three.
    double best = 1e9, first = 0;
    for (int i = 0; i < rounds * 4; ++i) {
      const auto start = std::chrono::steady_clock::now();
      Mouse(page, NSEventType::kLeftMouseDragged, {400.0 + i, 500.0 + i});
      cairo_t* cr = cairo_create(surface);
      Renderer::drawViewBounds(*page.container->view_Page, cr);
      cairo_destroy(cr);
      // Flushed before the clock is read, so that drawing cairo has put off is counted too.
      cairo_surface_flush(surface);
      if (i == 0) first = Seconds(start);
      else best = std::min(best, Seconds(start));
    }
    cairo_surface_destroy(surface);
    const std::string dir = std::filesystem::temp_directory_path() / ("wbpagebench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    WriteSvg(dir + "/page.svg", strokes, size);
    // This time includes starting the process, parsing the SVG and writing the PNG, while ours is
    // one event in a page already open.
    const double rsvg = BestCommandSeconds("rsvg-convert -o " + dir + "/page.png " + dir + "/page.svg", rounds);
    std::filesystem::remove_all(dir);
    std::printf("drag event on 2000 strokes x 200 points: %.2f ms (budget 16.7 ms: %.2fx; the stroke's first event, which "
                "draws the page under it once, %.1f ms), rsvg-convert %.2f ms, ratio %.4f\n",
                best * 1e3, best * 1e3 / 16.7, first * 1e3, rsvg * 1e3, rsvg > 0 ? best / rsvg : -1);
  }

  // Eraser: 300 trail points over 1000 strokes of 500 segments, hits within 15 points.
  {
    const Strokes strokes = MakeStrokes(1000, 501, size, 2);
    const Strokes trail = MakeStrokes(1, 300, size, 3);
    Page page = OpenPage(size);
    double best = 1e9;
    size_t erased = 0;
    for (int r = 0; r < rounds; ++r) {
      // Erasing takes strokes off the page, so each round starts from a full set of newly built
      // pencils; otherwise later rounds would have less to test and would look faster.
      page.container->view_Page->setPageData(AsPencils(strokes));
      NSRunLoop::runUntilIdle();
      tool.type = 14;
      size_t deletes = 0;
      // Set again in each round, because the counter it refers to lives for one round.
      page.container->view_Page->setDelObjectBlock([&deletes](uint32_t, int32_t, uint32_t) { ++deletes; });
      const auto start = std::chrono::steady_clock::now();
      Mouse(page, NSEventType::kLeftMouseDown, trail[0].front());
      for (size_t i = 1; i < trail[0].size(); ++i) Mouse(page, NSEventType::kLeftMouseDragged, trail[0][i]);
      Mouse(page, NSEventType::kLeftMouseUp, trail[0].back());
      best = std::min(best, Seconds(start));
      erased = deletes;
    }
    GEOSContextHandle_t geos = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const auto& stroke : strokes) {
      GEOSCoordSequence* seq = GEOSCoordSeq_create_r(geos, unsigned(stroke.size()), 2);
      for (size_t i = 0; i < stroke.size(); ++i) GEOSCoordSeq_setXY_r(geos, seq, unsigned(i), stroke[i].x, stroke[i].y);
      // The line string takes over the sequence, which is therefore not destroyed by itself. The
      // lines and points are freed below, before the context they were made with is finished.
      lines.push_back(GEOSGeom_createLineString_r(geos, seq));
    }
    std::vector<GEOSGeometry*> points;
    for (const NSPoint& p : trail[0]) points.push_back(GEOSGeom_createPointFromXY_r(geos, p.x, p.y));
    double geosBest = 1e9;
    size_t geosHits = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      size_t hits = 0;
      // The first point within reach settles a line, so a line counts once at most, and one out of
      // reach costs all 300 distances. The limit is inclusive: a point 9 across and 12 down from
      // the line's nearest spot is 15 away and hits.
      for (GEOSGeometry* line : lines)
        for (GEOSGeometry* point : points) {
          double d = 0;
          if (GEOSDistance_r(geos, line, point, &d) == 1 && d <= 15) {
            ++hits;
            break;
          }
        }
      geosBest = std::min(geosBest, Seconds(start));
      geosHits = hits;
    }
    for (GEOSGeometry* g : lines) GEOSGeom_destroy_r(geos, g);
    for (GEOSGeometry* g : points) GEOSGeom_destroy_r(geos, g);
    GEOS_finish_r(geos);
    // The two counts stand side by side to show whether both decided alike; the ratio compares
    // equal work only as far as they agree.
    std::printf("eraser stroke of 300 points over 1000 strokes x 500 segments: %.1f ms (%zu erased), GEOS %.1f ms (%zu hit), ratio %.2f\n",
                best * 1e3, erased, geosBest * 1e3, geosHits, best / geosBest);
  }
  // The tool is a local of main, so its pointer is withdrawn before it is destroyed.
  MeetingServices::setMarkToolWhiteBoard(nullptr);
  return 0;
}
