// A board announced by the core with the objects it already holds: the multi-whiteboard
// controller's OnInitWB of a board of 5 pages with 1,000 and with 10,000 pencil strokes
// (a fifth on each page), timed until the tab is made, its objects are in its map, the
// main queue is idle and the shown page is drawn. Beside it, the same strokes drawn
// straight onto a cairo image surface (the lower bound). Prints "open N ... ratio" lines
// (ours over cairo's) against the 200 ms budget.
//   BoardOpenBench [ROUNDS]   (default 5; the best round counts)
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
#include "ui/whiteboard/objects/WBRecords.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/page/WBPageItemView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace {

using boardbench::kPage;
using boardbench::kPoints;
using boardbench::Seconds;
constexpr int32_t kPages = 5;
constexpr double kBudgetMs = 200;

// The strokes a fifth on each page.
std::shared_ptr<WBData> MakeBoard(size_t count, unsigned seed) {
  auto data = std::make_shared<WBData>();
  data->m_status->m_name = "Plan";
  data->m_status->m_zoom = 100;
  data->m_document->m_page_count = kPages;
  data->m_document->m_page_size = kPage;
  data->m_document->m_file_guid = KQViewWhiteBoardItemCtrl::kNullGuid;
  for (int32_t p = 1; p <= kPages; ++p) {
    auto page = std::make_shared<WBPageData>();
    page->m_page_index = p;
    page->m_page_size = kPage;
    data->m_document->m_page_vector.push_back(page);
  }
  const auto strokes = boardbench::MakeStrokes(count, 1, seed);
  for (size_t i = 0; i < strokes.size(); ++i)
    data->m_document->m_page_vector[i % kPages]->m_graphicsobj_list.push_back(strokes[i]);
  return data;
}

void DrawWithCairo(const WBData& data, cairo_surface_t* surface) {
  cairo_t* cr = boardbench::CairoFor(surface);
  for (const auto& page : data.m_document->m_page_vector) boardbench::PaintWithCairo(cr, page->m_graphicsobj_list);
  boardbench::FinishCairo(cr, surface);
}

}  // namespace

int main(int argc, char** argv) {
  const boardbench::Run run(argc, argv);
  const int rounds = run.rounds;
  cairo_surface_t* surface = run.surface;
  // No core behind the controller: only its own work and the tab's count.
  MutiWBCtrl::Sources none;
  none.board = [](multiwhiteboard::IMultiWhiteBoardNotify*) -> IWMultiWhiteBoard* { return nullptr; };
  none.convert.init = [] { return false; };
  none.convert.create = [](IRemoteFileConvertNotify*) -> IRemoteFileConvert* { return nullptr; };

  for (size_t count : {size_t(1000), size_t(10000)}) {
    const auto data = MakeBoard(count, 7);
    double ours = 1e9, peer = 1e9;
    size_t held = 0;
    for (int r = 0; r < rounds; ++r) {
      auto window = NSWindow::make(NSMakeRect(0, 0, 1000, 800));
      auto ctrl = std::make_shared<MutiWBCtrl>(none);
      ctrl->init();
      std::shared_ptr<KQViewWhiteBoardItemCtrl> tab;
      ctrl->addWBBlock = [&](const std::shared_ptr<KQViewWhiteBoardItemCtrl>& made, uint64_t, const std::string&, int32_t,
                             uint64_t) {
        tab = made;
        made->view()->setFrame(window->contentView()->bounds());
        window->contentView()->addSubview(made->view());
      };
      const auto start = std::chrono::steady_clock::now();
      ctrl->OnInitWB(1, data);
      NSRunLoop::runUntilIdle();
      if (!tab || !tab->containerView) return std::printf("FAIL no tab\n"), 1;
      cairo_t* cr = cairo_create(surface);
      Renderer::drawViewBounds(*tab->containerView->view_Page, cr);
      cairo_destroy(cr);
      cairo_surface_flush(surface);
      ours = std::min(ours, Seconds(start));
      held = 0;
      for (int32_t p = 1; p <= kPages; ++p) held += tab->pageObjects(p).size();
      ctrl->destroy();
      NSRunLoop::runUntilIdle();
      const auto cairoStart = std::chrono::steady_clock::now();
      DrawWithCairo(*data, surface);
      peer = std::min(peer, Seconds(cairoStart));
    }
    std::printf("open %zu strokes of %zu points on %d pages (%zu in the tab's map), tab made and page drawn: %.2f ms "
                "(budget %.0f ms: %s), cairo straight %.2f ms, ratio %.2f\n",
                count, kPoints, kPages, held, ours * 1e3, kBudgetMs, ours * 1e3 <= kBudgetMs ? "fits" : "over",
                peer * 1e3, ours / peer);
  }
  return 0;
}
