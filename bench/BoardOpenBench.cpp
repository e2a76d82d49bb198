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
#include <random>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/foundation/NSRunLoop.h"
#include "tools/common/FixedMarkTool.h"
#include "ui/meeting/services/MeetingServices.h"
#include "ui/whiteboard/objects/WBRecords.h"
#include "ui/whiteboard/page/WBPageContainerView.h"
#include "ui/whiteboard/page/WBPageItemView.h"
#include "ui/whiteboard/tabs/KQViewWhiteBoardItemCtrl.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

namespace {

constexpr NSSize kPage{1600, 1200};
constexpr size_t kPoints = 16;
constexpr int32_t kPages = 5;
constexpr double kBudgetMs = 200;

std::shared_ptr<WBData> MakeBoard(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> x(0, kPage.width), y(0, kPage.height), step(-8, 8);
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
  for (size_t i = 0; i < count; ++i) {
    auto pencil = std::make_shared<WBPencilGraphics>();
    pencil->m_id = uint32_t(i + 1);
    pencil->m_point_width = 3;
    pencil->m_point_color = NSColor::colorWithRGBA(0, 0, 0.6, 1);
    NSPoint p{x(random), y(random)};
    for (size_t k = 0; k < kPoints; ++k) {
      pencil->m_point.push_back(p);
      p = {std::clamp(p.x + step(random), 0.0, kPage.width), std::clamp(p.y + step(random), 0.0, kPage.height)};
    }
    data->m_document->m_page_vector[i % kPages]->m_graphicsobj_list.push_back(pencil);
  }
  return data;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void DrawWithCairo(const WBData& data, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& page : data.m_document->m_page_vector) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const auto& obj : page->m_graphicsobj_list) {
      const auto& s = static_cast<const WBPencilGraphics&>(*obj);
      cairo_set_source_rgb(cr, s.m_point_color->red, s.m_point_color->green, s.m_point_color->blue);
      cairo_set_line_width(cr, s.m_point_width);
      cairo_move_to(cr, s.m_point[0].x, s.m_point[0].y);
      for (size_t k = 1; k < s.m_point.size(); ++k) cairo_line_to(cr, s.m_point[k].x, s.m_point[k].y);
      cairo_stroke(cr);
    }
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
  cairo_surface_destroy(surface);
  MeetingServices::setMarkToolWhiteBoard(nullptr);
  return 0;
}
