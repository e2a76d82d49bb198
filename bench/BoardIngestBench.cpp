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
#include <vector>

#include "bench/BoardStrokes.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/meeting/services/WhiteboardServices.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"

namespace {

using boardbench::kPage;
using boardbench::kPoints;
using boardbench::MakeStrokes;
using boardbench::Seconds;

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
  cairo_t* cr = boardbench::CairoFor(surface);
  boardbench::PaintWithCairo(cr, strokes);
  boardbench::FinishCairo(cr, surface);
}

}  // namespace

int main(int argc, char** argv) {
  const boardbench::Run run(argc, argv);
  const int rounds = run.rounds;
  cairo_surface_t* surface = run.surface;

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
  return 0;
}
