// The RFB region algebra beside pixman: union, intersection and subtraction of 1,000
// pairs of random lists of 50 to 200 rectangles, the same lists for both. Then the
// comparing update tracker's Compare over a 1920 x 1080, 32-bpp frame with 1 % of its
// 16 x 16 blocks changed, beside a plain memcmp of the two frames (row by row, so that
// it reads them whole). Prints both ratios
// (ours / peer; below 1 is faster).
#include <pixman.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "rfb/ComparingUpdateTracker.h"
#include "rfb/Region.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<rfb::Rect> RandomList(std::mt19937& rng) {
  std::uniform_int_distribution<int> count(50, 200), x(0, 1900), y(0, 1060), size(1, 300);
  std::vector<rfb::Rect> rects(size_t(count(rng)));
  for (rfb::Rect& r : rects) r.setXYWH(x(rng), y(rng), size(rng), size(rng));
  return rects;
}

struct Pixman {
  explicit Pixman(const std::vector<rfb::Rect>& rects) {
    std::vector<pixman_box32_t> boxes;
    for (const rfb::Rect& r : rects) boxes.push_back({r.tl.x, r.tl.y, r.br.x, r.br.y});
    pixman_region32_init_rects(&region, boxes.data(), int(boxes.size()));
  }
  ~Pixman() { pixman_region32_fini(&region); }
  pixman_region32_t region;
};

}  // namespace

int main() {
  constexpr int kPairs = 1000;
  std::mt19937 rng(1234);
  std::vector<rfb::Region> ours;
  std::vector<std::unique_ptr<Pixman>> theirs;
  for (int i = 0; i < 2 * kPairs; ++i) {
    const std::vector<rfb::Rect> list = RandomList(rng);
    ours.emplace_back().assignRects(list);
    theirs.push_back(std::make_unique<Pixman>(list));
  }

  long oursBoxes = 0, theirBoxes = 0;
  auto start = Clock::now();
  for (int i = 0; i < kPairs; ++i) {
    const rfb::Region& a = ours[size_t(2 * i)];
    const rfb::Region& b = ours[size_t(2 * i + 1)];
    oursBoxes += a.unite(b).numRects() + a.intersect(b).numRects() + a.subtract(b).numRects();
  }
  const double oursSeconds = Seconds(start);
  start = Clock::now();
  for (int i = 0; i < kPairs; ++i) {
    pixman_region32_t* a = &theirs[size_t(2 * i)]->region;
    pixman_region32_t* b = &theirs[size_t(2 * i + 1)]->region;
    pixman_region32_t u, x, s;
    pixman_region32_init(&u);
    pixman_region32_init(&x);
    pixman_region32_init(&s);
    pixman_region32_union(&u, a, b);
    pixman_region32_intersect(&x, a, b);
    pixman_region32_subtract(&s, a, b);
    theirBoxes += pixman_region32_n_rects(&u) + pixman_region32_n_rects(&x) + pixman_region32_n_rects(&s);
    pixman_region32_fini(&u);
    pixman_region32_fini(&x);
    pixman_region32_fini(&s);
  }
  const double pixmanSeconds = Seconds(start);
  std::printf("region ops (1000 pairs, union+intersect+subtract): ours %.1f ms, pixman %.1f ms, ratio %.2f "
              "(boxes %ld / %ld)\n",
              oursSeconds * 1e3, pixmanSeconds * 1e3, oursSeconds / pixmanSeconds, oursBoxes, theirBoxes);

  // The comparing tracker against a memcmp of the whole frame.
  const int w = 1920, h = 1080;
  const rfb::PixelFormat pf(32, 24, false, true, 255, 255, 255, 16, 8, 0);
  rfb::ManagedPixelBuffer frame(pf, w, h);
  int stride = 0;
  auto* pixels = reinterpret_cast<uint32_t*>(frame.getPixelsRW(frame.getRect(), &stride));
  for (int i = 0; i < w * h; ++i) pixels[i] = uint32_t(rng());
  std::vector<uint32_t> previous(pixels, pixels + w * h);
  rfb::ComparingUpdateTracker tracker(&frame);
  tracker.Compare();
  tracker.Clear();
  constexpr int kRounds = 50;
  const int blocksX = w / 16, blocksY = (h + 15) / 16;
  const int changedBlocks = blocksX * blocksY / 100;
  double compareSeconds = 0, memcmpSeconds = 0;
  long changedRects = 0, differing = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::memcpy(previous.data(), pixels, previous.size() * 4);
    for (int c = 0; c < changedBlocks; ++c) {
      const int bx = int(rng() % unsigned(blocksX)), by = int(rng() % unsigned(blocksY));
      pixels[size_t(std::min(by * 16 + 7, h - 1) * w + bx * 16 + 5)] ^= 0x00ffffff;
    }
    // Row by row: one memcmp of the whole frame would stop at its first difference.
    start = Clock::now();
    for (int y = 0; y < h; ++y)
      differing += std::memcmp(previous.data() + size_t(y) * w, pixels + size_t(y) * w, size_t(w) * 4) != 0;
    memcmpSeconds += Seconds(start);
    tracker.AddChanged(rfb::Region(frame.getRect()));
    start = Clock::now();
    tracker.Compare();
    compareSeconds += Seconds(start);
    changedRects += tracker.getChanged().numRects();
    tracker.Clear();
  }
  std::printf("Compare of a 1920x1080 32-bpp frame, 1%% of blocks changed: %.2f ms, memcmp %.2f ms, ratio %.2f "
              "(%ld rects, %ld differing rows)\n",
              compareSeconds * 1e3 / kRounds, memcmpSeconds * 1e3 / kRounds, compareSeconds / memcmpSeconds,
              changedRects / kRounds, differing / kRounds);
  return 0;
}
