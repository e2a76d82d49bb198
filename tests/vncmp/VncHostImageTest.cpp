// The host's still picture (IImageGetter): a copy of the whole display at its size of the
// moment, in a buffer that follows the display when it grows or shrinks between calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "Sonvix/WVncMP/component/VncHostMP.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"

namespace {

class HiDesktop : public rfb::SDesktop {
 public:
  HiDesktop() : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), 16, 16) {}
  void start(rfb::VNCServer* s) override { s->setPixelBuffer(&fb, nullptr); }
  void stop() override {}
  rfb::Point FrameBufferSize() override { return rfb::Point(16, 16); }
  rfb::ManagedPixelBuffer fb;
};

// A display whose size the test sets; every pixel of a copy carries its index and the
// copy's serial in its last byte.
struct HiScreen {
  std::atomic<int> width{64}, height{32};
  std::atomic<bool> fail{false};
  std::atomic<int> copies{0};
  vnchost::ScreenImageSource Source() {
    vnchost::ScreenImageSource s;
    s.size = [this] { return rfb::Point(width.load(), height.load()); };
    s.copy = [this](uint8_t* pixels, int w, int h) {
      if (fail) return false;
      const uint8_t serial = uint8_t(++copies);
      for (int i = 0; i < w * h; ++i) {
        const uint32_t v = uint32_t(i) & 0xFFFFFF;
        std::memcpy(pixels + size_t(i) * 4, &v, 3);
        pixels[size_t(i) * 4 + 3] = serial;
      }
      return true;
    };
    return s;
  }
};

class VncHostImage : public ::testing::Test {
 protected:
  void SetUp() override {
    host = new vnchost::CVncHostMP(nullptr, nullptr, std::make_unique<HiDesktop>(), nullptr, screen.Source());
    host->AddRef();
    ASSERT_EQ(host->QueryInterface(IID_IImageGetter, reinterpret_cast<void**>(&getter)), 0);
  }
  void TearDown() override {
    getter->Release();
    host->StopHost();
    host->Release();
  }
  // Every pixel of a w x h picture from the copy with that serial.
  static bool Whole(const uint8_t* p, int w, int h, uint8_t serial) {
    for (int i = 0; i < w * h; ++i) {
      uint32_t v = 0;
      std::memcpy(&v, p + size_t(i) * 4, 3);
      if (v != (uint32_t(i) & 0xFFFFFF) || p[size_t(i) * 4 + 3] != serial) return false;
    }
    return true;
  }

  HiScreen screen;
  vnchost::CVncHostMP* host = nullptr;
  IImageGetter* getter = nullptr;
};

TEST_F(VncHostImage, TheBufferFollowsTheDisplaySize) {
  struct Step {
    int width, height;
  };
  // Grown past the first picture (which once overran it), shrunk, grown again.
  const Step steps[] = {{64, 32}, {128, 96}, {32, 16}, {1920, 1080}, {1920, 1080}};
  uint8_t serial = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    screen.width = s.width;
    screen.height = s.height;
    const uint8_t* image = getter->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(Whole(image, s.width, s.height, ++serial));
  }
}

TEST_F(VncHostImage, NoPictureGivesNull) {
  struct Case {
    const char* name;
    int width, height;
    bool fail;
  };
  const Case cases[] = {
      {"no display", 0, 0, false},
      {"negative size", -1, 10, false},
      {"copy refused (display changed under it)", 64, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.width = c.width;
    screen.height = c.height;
    screen.fail = c.fail;
    EXPECT_EQ(getter->GetImage(), nullptr);
  }
  screen.width = 8;
  screen.height = 8;
  screen.fail = false;
  EXPECT_NE(getter->GetImage(), nullptr) << "a readable display again";
}

TEST(VncHostImageless, AHostWithoutADisplaySourceHasNoPicture) {
  auto* host = new vnchost::CVncHostMP(nullptr, nullptr, std::make_unique<HiDesktop>(), nullptr);
  host->AddRef();
  EXPECT_EQ(host->GetImage(), nullptr);
  host->Release();
}

}  // namespace
