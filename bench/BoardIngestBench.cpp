// Remote objects arriving at a board tab: 1,000 and 10,000 pencil strokes handed one by
// one to KQViewWhiteBoardItemCtrl::onDraw for the shown page, then the main queue run
// (the tab's one redraw of the turn reaches the page view) and the page drawn; and one
// more stroke on a page of 10,000 the same way, against the 16.7 ms frame. Beside each,
// the same strokes drawn straight onto a cairo image surface (the lower bound).
// Prints "ingest N ... ratio" and "stroke on 10000 ... ratio" lines (ours over cairo's);
// the stroke line also gives the tab's own part: the map and the hand-over of the page's
// objects to the page view, without drawing.
//   BoardIngestBench [ROUNDS]   (default 5; the best round counts)
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "tools/common/FixedMarkTool.h"

namespace {

constexpr NSSize kPage{1600, 1200};
constexpr size_t kPoints = 16;

std::vector<std::shared_ptr<WBPencilGraphics>> MakeStrokes(size_t count, uint32_t firstId, unsigned seed) {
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Board {
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<KQViewWhiteBoardItemCtrl> tab;
};

Board OpenBoard() {
  Board board;
  board.window = NSWindow::make(NSMakeRect(0, 0, 1000, 800));
  board.tab = KQViewWhiteBoardItemCtrl::initWithFileId(0);
  board.tab->view()->setFrame(board.window->contentView()->bounds());
  board.window->contentView()->addSubview(board.tab->view());
  board.tab->setItemWithWBID(1, kPage, 1, 1, 100, "", 0, WBBackgroundColorAt(0), {});
  board.tab->setFileGuid(KQViewWhiteBoardItemCtrl::kNullGuid);
  board.tab->initItemCtrlView();
  NSRunLoop::runUntilIdle();
  return board;
}

// The page as the window would draw it.
void DrawPage(Board& board, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  Renderer::drawViewBounds(*board.tab->containerView->view_Page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

template <class Strokes>
void DrawWithCairo(const Strokes& strokes, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& s : strokes) {
    cairo_set_source_rgb(cr, s->m_point_color->red, s->m_point_color->green, s->m_point_color->blue);
    cairo_set_line_width(cr, s->m_point_width);
    cairo_move_to(cr, s->m_point[0].x, s->m_point[0].y);
    for (size_t k = 1; k < s->m_point.size(); ++k) cairo_line_to(cr, s->m_point[k].x, s->m_point[k].y);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  tools::FixedMarkTool tool;
  tool.shown = false;
  MeetingServices::setMarkToolWhiteBoard(&tool);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kPage.width), int(kPage.height));

  for (size_t count : {size_t(1000), size_t(10000)}) {
    const auto strokes = MakeStrokes(count, 1, 7);
    double ours = 1e9, peer = 1e9;
    for (int r = 0; r < rounds; ++r) {
      Board board = OpenBoard();
      const auto start = std::chrono::steady_clock::now();
      for (const auto& s : strokes) board.tab->onDraw(s, 1);
      NSRunLoop::runUntilIdle();
      DrawPage(board, surface);
      ours = std::min(ours, Seconds(start));
      const auto cairoStart = std::chrono::steady_clock::now();
      DrawWithCairo(strokes, surface);
      peer = std::min(peer, Seconds(cairoStart));
    }
    std::printf("ingest %zu remote strokes of %zu points, redrawn once and drawn: %.2f ms, cairo straight %.2f ms, ratio %.2f\n",
                count, kPoints, ours * 1e3, peer * 1e3, ours / peer);
  }

  {
    auto strokes = MakeStrokes(10000, 1, 7);
    Board board = OpenBoard();
    for (const auto& s : strokes) board.tab->onDraw(s, 1);
    NSRunLoop::runUntilIdle();
    DrawPage(board, surface);
    double ours = 1e9, peer = 1e9, handed = 1e9;
    for (int r = 0; r < rounds * 2; ++r) {
      auto one = MakeStrokes(1, 20000 + uint32_t(r), 100 + unsigned(r));
      const auto start = std::chrono::steady_clock::now();
      board.tab->onDraw(one[0], 1);
      NSRunLoop::runUntilIdle();
      handed = std::min(handed, Seconds(start));
      DrawPage(board, surface);
      ours = std::min(ours, Seconds(start));
      strokes.push_back(one[0]);
      const auto cairoStart = std::chrono::steady_clock::now();
      DrawWithCairo(strokes, surface);
      peer = std::min(peer, Seconds(cairoStart));
    }
    std::printf("stroke on 10000: one more remote stroke, redrawn and drawn: %.2f ms (frame 16.7 ms: %s), cairo straight %.2f ms, "
                "ratio %.2f; of it the tab's map and its hand-over to the page view %.2f ms (frame: %s)\n",
                ours * 1e3, ours * 1e3 <= 16.7 ? "fits" : "over", peer * 1e3, ours / peer, handed * 1e3,
                handed * 1e3 <= 16.7 ? "fits" : "over");
  }
  cairo_surface_destroy(surface);
  MeetingServices::setMarkToolWhiteBoard(nullptr);
  return 0;
}
