#pragma once
// A synthetic desktop for rfbtool serve: a 32-bpp test pattern that can move a band
// each tick, and a log of the input it receives (printed to stdout).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rfb/PixelBuffer.h"
#include "rfb/SDesktop.h"
#include "rfb/VNCServer.h"

namespace rfbtool {

class PatternDesktop : public rfb::SDesktop {
 public:
  PatternDesktop(int width, int height)
      : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), width, height) {
    Paint(fb.getRect());
  }
  // A still picture of 8-bit R, G, B triples, row after row.
  PatternDesktop(int width, int height, const std::vector<uint8_t>& rgb)
      : fb(rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0), width, height) {
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* c = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        const uint32_t v = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
  }
  void start(rfb::VNCServer* s) override {
    server = s;
    s->setPixelBuffer(&fb, nullptr);
  }
  void stop() override { server = nullptr; }
  rfb::Point FrameBufferSize() override { return rfb::Point(fb.width(), fb.height()); }
  void KeyEvent(rdr::U32 key, bool down) override { std::printf("key 0x%x %s\n", key, down ? "down" : "up");
    std::fflush(stdout);
  }
  void PointerEvent(const rfb::Point& pos, int mask) override {
    std::printf("pointer %d %d %d\n", pos.x, pos.y, mask);
    std::fflush(stdout);
  }
  void ClientCutText(const char* str, int len) override {
    std::printf("cut %d bytes\n", len);
    std::fflush(stdout);
    (void)str;
  }
  // Moves the pattern inside a band and reports it changed.
  void Tick() {
    if (!server) return;
    ++phase;
    const rfb::Rect band = rfb::Rect(0, fb.height() / 4, fb.width(), fb.height() / 2);
    Paint(band);
    server->AddChanged(rfb::Region(band));
  }
  rfb::ManagedPixelBuffer fb;

 private:
  void Paint(const rfb::Rect& r) {
    int stride = 0;
    uint8_t* p = fb.getPixelsRW(fb.getRect(), &stride);
    for (int y = r.tl.y; y < r.br.y; ++y)
      for (int x = r.tl.x; x < r.br.x; ++x) {
        const uint32_t v = uint32_t(((x + phase) * 3) & 0xff) << 16 | uint32_t((y * 5) & 0xff) << 8 |
                           uint32_t(((x ^ y) + phase) & 0xff);
        std::memcpy(p + (size_t(y) * size_t(stride) + size_t(x)) * 4, &v, 4);
      }
  }
  rfb::VNCServer* server = nullptr;
  int phase = 0;
};

}  // namespace rfbtool
