// The mixer's real-time paths once warm: a reader writing raw pictures, and the
// composing thread composing, encoding and handing out frames, make no allocation.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/kelpdeskoutput/OutputFixture.h"
#include "tests/support/AllocationCounter.h"
#include "windows/assistant/videomix/VideoMixPro.h"

namespace outputtest {
namespace {

// The composing thread's allocation count at each hand-out, kept without allocating.
struct HandOuts {
  static constexpr size_t kMax = 64;
  std::array<uint64_t, kMax> allocations{};
  std::atomic<size_t> count{0};

  static void Callback(void* user, const uint8_t*, uint32_t, uint32_t) {
    auto* self = static_cast<HandOuts*>(user);
    const size_t at = self->count.load();
    if (at >= kMax) return;
    self->allocations[at] = testsupport::AllocationsOnThisThread();
    self->count.store(at + 1);
  }
};

TEST(MixerAllocations, NoneOnTheRealTimePathsOnceWarm) {
  void* made = nullptr;
  ASSERT_EQ(MixerFramework()->CreateComponent(CLSID_VideoMixPro, IID_IVideoMixPro, nullptr, &made), S_OK);
  auto* mixer = static_cast<IVideoMixPro*>(made);
  MixerInputParam param;
  param.kind = 1;
  param.cropMode = kCropFit;
  param.x = 16;
  param.y = 16;
  param.width = 200;
  param.height = 150;
  param.borderWidth = 4;
  ASSERT_EQ(mixer->AddInput(101, kMixLayerTop, &param), S_OK);
  HandOuts handOuts;
  MixerOutputParam settings = MixerParam(320, 240, 25);
  ASSERT_EQ(mixer->Init(&handOuts, &HandOuts::Callback, &settings.settings, nullptr), S_OK);
  mixer->Enable(1);

  RawFrame frame(160, 120);
  MixerFrameInfo info;
  info.format = kMixFourccI420;
  info.width = 160;
  info.height = 120;
  auto write = [&] { mixer->WriteData(101, frame.planes.data(), uint32_t(frame.planes.size()), &info); };
  for (int i = 0; i < 20; ++i) write();
  {
    testsupport::AllocationCount reader;
    for (int i = 0; i < 200; ++i) write();
    EXPECT_EQ(reader.Made(), 0u) << "reader thread";
  }
  // Written while it composes, so each tick has a new picture to draw; a loaded machine
  // may take a while to compose 40 frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (handOuts.count.load() < 40 && std::chrono::steady_clock::now() < deadline) {
    write();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  mixer->Uninit();
  ASSERT_GE(handOuts.count.load(), 40u);
  EXPECT_EQ(handOuts.allocations[39] - handOuts.allocations[10], 0u) << "composing thread";
  mixer->Release();
}

}  // namespace
}  // namespace outputtest
