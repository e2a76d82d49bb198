#include <gtest/gtest.h>

#include "Sonvix/WVncMP/desktop/DesktopGeometry.h"
#include "Sonvix/WVncMP/desktop/VncEncodingSize.h"

namespace {

struct EncodingCase {
  int width, height, scale;
  int encodedWidth, encodedHeight;
};

TEST(VncEncodingSizeTable, ScreensEncodeAtTheirRuleSize) {
  const EncodingCase cases[] = {
      {2560, 1440, 1, 1920, 1080}, {1920, 1080, 1, 1920, 1080}, {1280, 800, 1, 1280, 800},
      {1366, 768, 1, 1360, 768},   {1024, 768, 1, 1024, 768},   {1440, 900, 2, 2160, 1344},
      {3840, 2160, 1, 2880, 1616}, {1919, 1200, 1, 1904, 1200}, {0, 768, 1, 0, 0},
  };
  for (const EncodingCase& c : cases) {
    const rfb::Point p = rfb::VncEncodingSize(c.width, c.height, c.scale);
    EXPECT_EQ(p.x, c.encodedWidth) << c.width << "x" << c.height << " at " << c.scale;
    EXPECT_EQ(p.y, c.encodedHeight) << c.width << "x" << c.height << " at " << c.scale;
  }
}

rfb::DesktopGeometry Geometry(int sw, int sh, int ew, int eh, const rfb::Rect& rect) {
  rfb::DesktopGeometry g;
  g.screenWidth = sw;
  g.screenHeight = sh;
  g.encoding = rfb::Point(ew, eh);
  g.rect = rect;
  return g;
}

TEST(DesktopGeometryMapping, PointerPositionsAreScaledToTheScreenAndKeptOnIt) {
  const rfb::DesktopGeometry full = Geometry(2560, 1440, 1920, 1080, rfb::Rect(0, 0, 1920, 1080));
  const rfb::DesktopGeometry part = Geometry(2560, 1440, 1920, 1080, rfb::Rect(960, 540, 1920, 1080));
  const rfb::DesktopGeometry corner = Geometry(2560, 1440, 1920, 1080, rfb::Rect(0, 0, 960, 540));
  struct {
    const rfb::DesktopGeometry* g;
    rfb::Point frame, screen;
  } cases[] = {
      {&full, {0, 0}, {0, 0}},           {&full, {1919, 1079}, {2558, 1438}}, {&full, {960, 540}, {1280, 720}},
      {&full, {3, 3}, {4, 4}},           {&full, {5000, -7}, {2558, 0}},      {&part, {0, 0}, {1280, 720}},
      {&part, {959, 539}, {2558, 1438}},
      // A viewer of a shared rectangle reaches no screen outside it, wherever it points.
      {&corner, {959, 539}, {1278, 718}},    {&corner, {65535, 65535}, {1278, 718}}, {&corner, {1500, 10}, {1278, 13}},
      {&corner, {-40, 5000}, {0, 718}},
  };
  for (const auto& c : cases) {
    const rfb::Point s = c.g->ToScreen(c.frame);
    EXPECT_EQ(s.x, c.screen.x) << c.frame.x << "," << c.frame.y;
    EXPECT_EQ(s.y, c.screen.y) << c.frame.x << "," << c.frame.y;
  }
}

TEST(DesktopGeometryMapping, DamageIsScaledToTheFrameAndCutAtItsRealEdges) {
  const rfb::DesktopGeometry same = Geometry(1920, 1080, 1920, 1080, rfb::Rect(0, 0, 1920, 1080));
  const rfb::DesktopGeometry small = Geometry(1280, 800, 1280, 800, rfb::Rect(0, 0, 1280, 800));
  const rfb::DesktopGeometry scaled = Geometry(2560, 1440, 1920, 1080, rfb::Rect(0, 0, 1920, 1080));
  const rfb::DesktopGeometry part = Geometry(1920, 1080, 1920, 1080, rfb::Rect(100, 100, 500, 400));
  struct {
    const rfb::DesktopGeometry* g;
    rfb::Rect screen, frame;
  } cases[] = {
      {&same, {-50, 0, 50, 10}, {0, 0, 50, 10}},
      {&same, {1900, 1070, 2000, 1200}, {1900, 1070, 1920, 1080}},
      // A screen smaller than 1920 x 1080 is cut at its own edge.
      {&small, {1200, 700, 1900, 1000}, {1200, 700, 1280, 800}},
      // Scaled by three quarters, with a frame pixel of margin the filter reads across.
      {&scaled, {400, 400, 800, 600}, {299, 299, 601, 451}},
      {&scaled, {2500, 1400, 2560, 1440}, {1874, 1049, 1920, 1080}},
      {&scaled, {0, 0, 4, 4}, {0, 0, 4, 4}},
      // The shared rectangle: moved to its origin, the rest dropped.
      {&part, {150, 120, 160, 130}, {50, 20, 60, 30}},
      {&part, {0, 0, 50, 50}, {0, 0, 0, 0}},
      {&part, {450, 350, 900, 900}, {350, 250, 400, 300}},
  };
  for (const auto& c : cases) {
    const rfb::Rect f = c.g->ToFrame(c.screen);
    if (c.frame.is_empty()) {
      EXPECT_TRUE(f.is_empty()) << c.screen.tl.x << "," << c.screen.tl.y;
      continue;
    }
    EXPECT_TRUE(f.equals(c.frame)) << c.screen.tl.x << "," << c.screen.tl.y << " -> " << f.tl.x << "," << f.tl.y
                                   << "," << f.br.x << "," << f.br.y;
  }
}

TEST(DesktopGeometryMapping, TheSharedRectangleIsTakenFromItsScreenArea) {
  const rfb::DesktopGeometry part = Geometry(2560, 1440, 1920, 1080, rfb::Rect(960, 540, 1920, 1080));
  const rfb::Rect area = part.ScreenArea();
  EXPECT_TRUE(area.equals(rfb::Rect(1280, 720, 2560, 1440)));
  EXPECT_FALSE(Geometry(2560, 1440, 1920, 1080, rfb::Rect(0, 0, 1921, 1080)).Valid());
}

}  // namespace
