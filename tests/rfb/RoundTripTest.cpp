#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rfb/ColourCube.h"
#include "rfb/PixelBuffer.h"
#include "rfb/ZRLE.h"
#include "rfb/encodings.h"
#include "tests/rfb/RfbCodecHarness.h"

namespace roundtrip {

struct NamedFormat {
  const char* name;
  rfb::PixelFormat pf;
};

const std::vector<NamedFormat> kServerFormats = {
    {"32bpp 8-8-8", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0)},
    {"16bpp 5-6-5", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0)},
    {"8bpp bgr233", rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6)},
    {"8bpp colour map", rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0)},
};

const std::vector<NamedFormat> kClientFormats = {
    {"32 LE 16/8/0", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0)},
    {"32 BE 16/8/0", rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0)},
    {"32 LE 0/8/16", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 0, 8, 16)},
    {"32 BE 0/8/16", rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 0, 8, 16)},
    {"32 LE 24/16/8", rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 24, 16, 8)},
    {"32 BE 24/16/8", rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 24, 16, 8)},
    {"16 LE 5-6-5", rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0)},
    {"16 BE 5-6-5", rfb::PixelFormat(16, 16, true, true, 31, 63, 31, 11, 5, 0)},
    {"16 LE 5-5-5", rfb::PixelFormat(16, 15, false, true, 31, 31, 31, 10, 5, 0)},
    {"16 BE 5-5-5", rfb::PixelFormat(16, 15, true, true, 31, 31, 31, 10, 5, 0)},
    {"8 bgr233", rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6)},
    {"8 colour map", rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0)},
};

enum class Fixture { Noise, Gradients, Strokes, OneColour };

const char* FixtureName(Fixture f) {
  switch (f) {
    case Fixture::Noise: return "noise";
    case Fixture::Gradients: return "gradients";
    case Fixture::Strokes: return "strokes";
    default: return "one colour";
  }
}

// A grey ramp with a few saturated entries, for the colour-map server.
class RoundTripMap : public rfb::ColourMap {
 public:
  void lookup(int i, int* r, int* g, int* b) override {
    *r = (i * 257 * 3) & 0xffff;
    *g = i * 257;
    *b = (65535 - i * 257);
  }
};

// Paints the fixture with (r, g, b) colours in 0..255 turned into the buffer's format.
void Paint(rfb::ManagedPixelBuffer& pb, Fixture f, uint32_t seed) {
  const rfb::PixelFormat& pf = pb.getPF();
  const int w = pb.width(), h = pb.height();
  std::mt19937 rng(seed);
  auto pixel = [&](int r, int g, int b) -> uint32_t {
    if (!pf.trueColour) return uint32_t((r + g + b) & 0xff);
    return uint32_t(r * pf.redMax / 255) << pf.redShift | uint32_t(g * pf.greenMax / 255) << pf.greenShift |
           uint32_t(b * pf.blueMax / 255) << pf.blueShift;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = 0;
      switch (f) {
        case Fixture::Noise: p = pf.bpp == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << pf.bpp) - 1); break;
        case Fixture::Gradients: p = pixel(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h)); break;
        case Fixture::Strokes: {
          // Dark glyph-like strokes on a light page, with a word in two colours in the
          // middle column of tiles: plain, coloured and plain tiles follow each other.
          const bool ink = (x % 7 == 2 && y % 11 < 8) || (y % 11 == 4 && x % 7 < 5) || (x + y) % 13 == 0;
          const bool highlight = x >= 16 && x < 32 && y % 3 == 0;
          p = !ink ? pixel(250, 250, 240) : highlight ? pixel(200, 30, 30) : pixel(20, 20, 60);
          break;
        }
        case Fixture::OneColour: p = pixel(30, 140, 200); break;
      }
      pb.fillRect(rfb::Rect(x, y, x + 1, y + 1), p);
    }
  }
}

// A 3-byte CPIXEL leaves out the pixel's fourth byte, which holds no colour: the
// decoder sets it to 0.
void ClearOutsideCPixel(const rfb::PixelFormat& pf, std::vector<uint8_t>* pixels) {
  const rfb::ZrleCPixel cpx = rfb::zrleCPixelOf(pf);
  if (cpx.size != 3) return;
  for (size_t i = cpx.offset == 0 ? 3 : 0; i < pixels->size(); i += 4) (*pixels)[i] = 0;
}

// Tight's 24-bit mode carries only the colour bytes, and its decoder marks the pixels it
// makes with a bit outside them.
void KeepColourBits(const rfb::PixelFormat& pf, std::vector<uint8_t>* pixels) {
  if (pf.bpp != 32) return;
  const uint32_t mask = uint32_t(pf.redMax) << pf.redShift | uint32_t(pf.greenMax) << pf.greenShift |
                        uint32_t(pf.blueMax) << pf.blueShift;
  for (size_t i = 0; i + 4 <= pixels->size(); i += 4) {
    uint8_t* p = pixels->data() + i;
    for (int b = 0; b < 4; ++b) {
      const int shift = pf.bigEndian ? 8 * (3 - b) : 8 * b;
      p[b] = uint8_t(p[b] & (mask >> shift));
    }
  }
}

TEST(RoundTrip, EveryFormatPairEncodingAndFixtureIsPixelExact) {
  RoundTripMap map;
  const int encodings[5] = {rfb::encodingRaw, rfb::encodingRRE, rfb::encodingHextile, rfb::encodingZRLE,
                            rfb::encodingTight};
  int cases = 0;
  for (const NamedFormat& server : kServerFormats) {
    // 37 x 21: edge tiles of Hextile are narrower and lower.
    rfb::ManagedPixelBuffer pb(server.pf, 37, 21);
    if (!server.pf.trueColour) pb.setColourMap(&map, false);
    for (Fixture f : {Fixture::Noise, Fixture::Gradients, Fixture::Strokes, Fixture::OneColour}) {
      Paint(pb, f, uint32_t(cases));
      for (const NamedFormat& client : kClientFormats) {
        for (int encoding : encodings) {
          for (bool economic : {false, true}) {
            SCOPED_TRACE(std::string(server.name) + " -> " + client.name + ", " + FixtureName(f) + ", " +
                         rfb::encodingName(encoding) + (economic ? ", economic" : ""));
            rfbfix::CodecResult result = rfbfix::EncodeAndDecode(pb, client.pf, encoding, economic);
            if (encoding == rfb::encodingZRLE) ClearOutsideCPixel(client.pf, &result.expected);
            if (encoding == rfb::encodingTight) {
              KeepColourBits(client.pf, &result.expected);
              KeepColourBits(client.pf, &result.decoded);
            }
            ASSERT_EQ(result.decoded, result.expected);
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_EQ(cases, 4 * 4 * 12 * 5 * 2);
}

}  // namespace roundtrip
