// One full draw of a whiteboard page as the page view draws it after each drag event:
// 2,000 pencil strokes of 200 points and ten 1920 x 1080 pictures (decoded once, then
// kept by the picture store) through the graphics objects into an 800 x 1024 cairo
// surface, beside rsvg-convert rendering the same page written as SVG (its pictures
// read from their files) in the same run. Prints the median and longest draw against
// the 16.7 ms frame budget, rsvg-convert's median, and ours over it.
//   WhiteboardDrawBench [--draws N] [--peer-runs N]
#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "platform/appkit/CGContext.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "ui/whiteboard/objects/WBColorCoding.h"
#include "ui/whiteboard/objects/WBGraphics.h"
#include "ui/whiteboard/objects/WBPictureStore.h"

namespace {

constexpr int kPageWidth = 800, kPageHeight = 1024, kStrokes = 2000, kStrokePoints = 200, kPictures = 10;
constexpr double kBudgetMs = 16.7;
constexpr const char* kGuid = "1234abcd,0001,0002,03,04,05,06,07,08,09,0b";
constexpr const char* kGuidFolder = "{1234abcd-0001-0002-0304-05060708090b}";

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> ms) { return bench::Percentile(&ms, 500); }

// A 1920 x 1080 photograph-like picture: gradients and noise, so that it compresses as
// a real one does.
bool WritePicture(const std::string& path, int seed) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 1920, 1080);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.1 * seed, 0.3, 0.6);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.9, 0.5, 0.1 * seed);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
  cairo_surface_flush(surface);
  std::mt19937 noise(seed);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; x += 3) data[y * stride + x * 4] ^= static_cast<unsigned char>(noise() & 0x1F);
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

struct Page {
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;
  std::string svg;
};

// The strokes are random walks over the page; the pictures a 2 x 5 grid.
Page MakePage(const std::string& folder) {
  Page page;
  std::mt19937 random(2027);
  std::uniform_real_distribution<double> start(0, 1), step(-6, 6);
  std::string body;
  char text[160];
  for (int i = 0; i < kPictures; ++i) {
    auto picture = std::make_shared<WBPictureGraphics>();
    picture->m_id = uint32_t(i + 1);
    picture->m_file_guid = NSString::from(kGuid);
    const std::string name = "p" + std::to_string(i) + ".png";
    picture->m_file_name = NSString::from("pages/" + name);
    const double x = (i % 2) * 400, y = (i / 2) * 204.8;
    picture->m_point = {{x, y}, {x + 400, y + 204.8}};
    page.objects.push_back(picture);
    std::snprintf(text, sizeof text, "<image x=\"%g\" y=\"%g\" width=\"400\" height=\"204.8\" preserveAspectRatio=\"none\" href=\"",
                  x, y);
    body += text + folder + "/" + name + "\"/>\n";
  }
  for (int i = 0; i < kStrokes; ++i) {
    auto stroke = std::make_shared<WBPencilGraphics>();
    stroke->m_id = uint32_t(kPictures + i + 1);
    stroke->m_point_width = uint8_t(1 + i % 8);
    stroke->m_point_color = WBColorFromCore(uint32_t(random() & 0xFFFFFF));
    NSPoint at{start(random) * kPageWidth, start(random) * kPageHeight};
    std::string points;
    for (int p = 0; p < kStrokePoints; ++p) {
      at = {std::clamp(at.x + step(random), 0.0, double(kPageWidth)), std::clamp(at.y + step(random), 0.0, double(kPageHeight))};
      stroke->m_point.push_back(at);
      std::snprintf(text, sizeof text, "%.2f,%.2f ", at.x, at.y);
      points += text;
    }
    const NSColor& c = *stroke->m_point_color;
    std::snprintf(text, sizeof text, "<polyline fill=\"none\" stroke=\"rgb(%d,%d,%d)\" stroke-width=\"%d\" points=\"",
                  int(c.red * 255), int(c.green * 255), int(c.blue * 255), int(stroke->m_point_width));
    body += text + points + "\"/>\n";
    page.objects.push_back(stroke);
  }
  std::snprintf(text, sizeof text,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                kPageWidth, kPageHeight, kPageWidth, kPageHeight);
  page.svg = text + body + "</svg>\n";
  return page;
}

// One draw of every object (or of those of one kind), the page white first, as the page
// view's drawRect does.
double Draw(const Page& page, cairo_surface_t* surface, int onlyType = 0) {
  const double started = NowMs();
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  CGCairoContext context(cr);
  for (const auto& object : page.objects)
    if (onlyType == 0 || object->m_obj_type == onlyType) object->onDraw(&context);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return NowMs() - started;
}

}  // namespace

int main(int argc, char** argv) {
  int draws = 30, peerRuns = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--draws") == 0) draws = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--peer-runs") == 0) peerRuns = std::max(1, std::atoi(argv[i + 1]));
  }
  testsupport::TempDir home;
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  const std::string folder = home.path() + "/Documents/whiteboard/" + kGuidFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  for (int i = 0; i < kPictures; ++i)
    if (!WritePicture(folder + "/p" + std::to_string(i) + ".png", i)) {
      std::fprintf(stderr, "WhiteboardDrawBench: cannot write the pictures under %s\n", folder.c_str());
      return 1;
    }
  const Page page = MakePage(folder);
  const std::string svgPath = home.path() + "/page.svg", peerPng = home.path() + "/peer.png";
  std::ofstream(svgPath) << page.svg;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight);
  const double first = Draw(page, surface);  // decodes the pictures into the store
  std::vector<double> ours;
  for (int i = 0; i < draws; ++i) ours.push_back(Draw(page, surface));
  cairo_surface_write_to_png(surface, (home.path() + "/ours.png").c_str());
  // Where the time goes: the strokes alone, the pictures alone.
  std::vector<double> strokes, pictures;
  for (int i = 0; i < std::min(draws, 5); ++i) {
    strokes.push_back(Draw(page, surface, 3));
    pictures.push_back(Draw(page, surface, 10));
  }
  cairo_surface_destroy(surface);

  std::vector<double> peer;
  for (int i = 0; i < peerRuns; ++i) {
    const double started = NowMs();
    testsupport::ChildProcess rsvg({"rsvg-convert", "-w", std::to_string(kPageWidth), "-h", std::to_string(kPageHeight),
                                    svgPath, "-o", peerPng},
                                   home.path() + "/rsvg.log");
    if (rsvg.Wait(120000) != 0) {
      std::fprintf(stderr, "WhiteboardDrawBench: rsvg-convert failed: %s\n", testsupport::ReadFile(home.path() + "/rsvg.log").c_str());
      return 1;
    }
    peer.push_back(NowMs() - started);
  }
  const double median = Median(ours), longest = *std::max_element(ours.begin(), ours.end()), peerMedian = Median(peer);
  std::printf("page of %d strokes x %d points + %d pictures 1920x1080 into %dx%d\n", kStrokes, kStrokePoints, kPictures,
              kPageWidth, kPageHeight);
  std::printf("ours: first draw %.1f ms (pictures decoded), then median %.2f ms, longest %.2f ms over %d draws; budget %.1f ms: %s (%.2fx of it)\n",
              first, median, longest, draws, kBudgetMs, median <= kBudgetMs ? "within" : "over", median / kBudgetMs);
  std::printf("of which: the strokes alone %.2f ms, the pictures alone %.2f ms (medians)\n", Median(strokes), Median(pictures));
  std::printf("rsvg-convert of the same page as SVG: median %.1f ms over %d runs (process, picture decoding and PNG writing included)\n",
              peerMedian, peerRuns);
  std::printf("ratio ours/rsvg-convert: %.3f\n", median / peerMedian);
  WBPictureStore::shared().clear();
  return 0;
}
