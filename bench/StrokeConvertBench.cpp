// A 10,000-point pencil stroke converted from the core's record into the interface's
// object and back (LineGraphicsToUI, LineGraphicsToCore), beside a memcpy of the same
// coordinates each way, in the same run. The points are copied between the core's
// vector and the object's contiguous array, so the ratio stays a small constant; a boxed
// value per point would show as one allocation per point.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "multiwhiteboard/WBGraphicsObj.h"
#include "ui/whiteboard/bridge/WBGraphicsConversion.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 10000;
constexpr int kRounds = 2000;

double Best(const auto& step) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) step();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / kRounds);
  }
  return best;
}

}  // namespace

int main() {
  multiwhiteboard::WBPencilGraphics record;
  for (int i = 0; i < kPoints; ++i) record.m_point.push_back({i % 1920, (i * 7) % 1080});
  WBPencilGraphics object;
  multiwhiteboard::WBPencilGraphics back;
  const double ours = Best([&] {
    LineGraphicsToUI(record, object);
    LineGraphicsToCore(object, back);
  });

  std::vector<double> doubles(2 * kPoints);
  std::vector<int32_t> ints(2 * kPoints);
  const double peer = Best([&] {
    // The same bytes moved each way, without the conversion between int and double.
    std::memcpy(doubles.data(), object.m_point.data(), doubles.size() * sizeof(double));
    std::memcpy(ints.data(), record.m_point.data(), ints.size() * sizeof(int32_t));
    asm volatile("" : : "r"(doubles.data()), "r"(ints.data()) : "memory");
  });
  const bool same = back.m_point == record.m_point;
  std::printf("stroke of %d points, both ways (round trip %s)\n", kPoints, same ? "exact" : "DIFFERS");
  std::printf("  LineGraphicsToUI + LineGraphicsToCore: %8.2f us\n", ours * 1e6);
  std::printf("  memcpy of the coordinates (peer):      %8.2f us\n", peer * 1e6);
  std::printf("ratio conversion / memcpy: %.2f\n", ours / peer);
  return same ? 0 : 1;
}
