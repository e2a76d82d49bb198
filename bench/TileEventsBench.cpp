// Render events of 64 video tiles on the main loop: an engine thread posts 30 events a
// second for each tile for 10 s, and each event runs the tile's event handling (state
// query, information text, measuring the label) on the main thread. Prints the main
// thread's CPU time per event and its longest turn, beside Pango's
// pango_layout_get_pixel_size measuring the same texts in the same run, and the ratio.
//   TileEventsBench [--seconds N]
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "tests/support/RenderManagerDefaults.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/meeting/video/KQViewVideoItem.h"

namespace {

constexpr int kTiles = 64;
constexpr int kEventsPerSecond = 30;
constexpr uint32_t kFirstUser = 5000;

double ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The bitrate of the n-th state query: the texts change as a live stream's do.
uint32_t BitrateOf(uint32_t n) { return 300000 + (n * 7919) % 1700000; }

std::string TextOf(uint32_t n) {
  char text[96];
  std::snprintf(text, sizeof text, "%uK %dF %d * %d", BitrateOf(n) / 1000, 25, 640, 360);
  return text;
}

// Answers each render's state with a changing bitrate (main thread only).
class StateRenderManager final : public testsupport::RenderManagerDefaults<IVideoRenderManager> {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT AddRender(void*, const WBASE_NOTIFY*, uint32_t* renderId) override {
    *renderId = ++m_next;
    return S_OK;
  }
  HRESULT RemoveRender(uint32_t) override { return S_OK; }
  HRESULT SetDisplayMode(uint32_t, int32_t) override { return S_OK; }
  HRESULT GetState(uint32_t, VideoRenderState* state) override {
    *state = {25, BitrateOf(queries++), 0, 640, 360, 0};
    return S_OK;
  }
  uint32_t queries = 0;

 private:
  uint32_t m_next = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));

  // The first participant is the local user; the tiles show the others.
  std::vector<testsupport::ScriptedParticipant> people{{kFirstUser - 1, "me", "attendee", 1, 0, 1, {0}}};
  for (uint32_t i = 0; i < kTiles; ++i)
    people.push_back({kFirstUser + i, "user " + std::to_string(i), "attendee", 1, 0, 1, {0}});
  testsupport::ScriptedMeetingRoom room(people, {{"attendee", {"Audio", "Video"}}});
  StateRenderManager manager;
  std::vector<std::shared_ptr<KQViewVideoItem>> tiles;
  for (uint32_t i = 0; i < kTiles; ++i) {
    auto tile = KQViewVideoItem::initWithFrame(NSMakeRect(0, 0, 320, 180));
    VideoRenderManagerAdaptor::Managers managers;
    managers.remote = [&manager]() -> IVideoRenderManager* { return &manager; };
    tile->renderManagers = managers;
    tile->mediaProcessor = [&room] { return room.MultiAV(); };
    if (!tile->setUserVideo(kFirstUser + i, 0) || !tile->startVideo()) {
      std::fprintf(stderr, "TileEventsBench: tile %u did not start\n", i);
      return 1;
    }
    tiles.push_back(tile);
  }

  const long total = long(kTiles) * kEventsPerSecond * seconds;
  long handled = 0;
  double longestUs = 0;
  std::atomic<bool> stop{false};
  std::thread engine([&] {
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < kEventsPerSecond * seconds && !stop; ++tick) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * tick / kEventsPerSecond));
      for (int i = 0; i < kTiles; ++i) {
        NSRunLoop::post([&, i] {
          const auto began = std::chrono::steady_clock::now();
          tiles[size_t(i)]->videoDataCallback();
          const double us =
              std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
          longestUs = std::max(longestUs, us);
          ++handled;
        });
      }
    }
  });
  const double cpuBefore = ThreadCpuUs();
  const bool all = NSRunLoop::runUntil([&] { return handled == total; }, uint32_t(seconds) * 1000 + 20000);
  const double cpuTiles = ThreadCpuUs() - cpuBefore;
  stop = true;
  engine.join();
  NSRunLoop::runUntilIdle();
  if (!all) {
    std::fprintf(stderr, "TileEventsBench: %ld of %ld events handled\n", handled, total);
    return 1;
  }
  const uint32_t texts = manager.queries;

  // The peer: Pango measuring the same texts with the labels' font.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 11");
  pango_layout_set_font_description(layout, font);
  std::vector<std::string> sameTexts;
  sameTexts.reserve(texts);
  for (uint32_t n = 0; n < texts; ++n) sameTexts.push_back(TextOf(n));
  long widthSum = 0;
  const double pangoBefore = ThreadCpuUs();
  for (const std::string& text : sameTexts) {
    int width = 0, height = 0;
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_get_pixel_size(layout, &width, &height);
    widthSum += width;
  }
  const double cpuPango = ThreadCpuUs() - pangoBefore;
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  for (auto& tile : tiles) {
    tile->removeVideo();
    tile->destroy();
  }
  const double perEvent = cpuTiles / double(handled), perText = cpuPango / double(texts);
  std::printf("tiles %d, %d events/s each for %d s: %ld events, main-thread CPU %.2f us per event, longest turn "
              "%.3f ms\n",
              kTiles, kEventsPerSecond, seconds, handled, perEvent, longestUs / 1000);
  std::printf("pango_layout_get_pixel_size: %u texts, %.2f us per text (width sum %ld)\n", texts, perText, widthSum);
  std::printf("ratio (tile event / pango measure): %.2f\n", perEvent / perText);
  return 0;
}
