#pragma once
// The fixture of the view tests: an Xvfb of the test's own, the video module set up with a
// configuration centre holding "sonvix.mac.render.type", parent windows, platform renders
// bound to them, and the I420 pictures the tests draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVideo/Render/MetalRenderer.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/Render/ViewRenderMacWrap.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/configcenter.h"
#include "platform/videoview/VideoWindow.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/ConfigCentreFramework.h"
#include "tests/videorendermac/XvfbScreen.h"

namespace viewtest {

using ConfigFramework = testsupport::ConfigCentreFramework;

// Test names of the render types "0" and "1".
std::string BackendName(const ::testing::TestParamInfo<const char*>& info);

BITMAPINFOHEADER I420Format(int width, int height);

// An I420 picture: the columns left of splitX red, the others green.
std::vector<uint8_t> SplitPicture(int width, int height, int splitX);
// One colour all over: 'r' red, 'g' green.
std::vector<uint8_t> PlainPicture(int width, int height, char colour);

struct Box {
  int x0, y0, x1, y1;
};
// The bounding box of the pixels that are not black.
Box LitBox(const Screenshot& shot);
// Along the middle row of the box: the first column that is green rather than red.
int FirstGreenColumn(const Screenshot& shot, const Box& box);

class ViewFixture {
 protected:
  // Starts the display and sets the video module up; the render type as the key's text
  // ("" leaves the key out).
  void StartViews(const std::string& renderType);
  void StopViews();

  std::unique_ptr<platform::VideoWindow> Parent(int width, int height);
  // A platform render open in the window, with a width x height I420 format.
  std::unique_ptr<wvideo::CVideoRenderMac> Render(const platform::VideoWindow& parent, int width, int height);
  static wvideo::MetalRenderer* SoftwareView(wvideo::CVideoRenderMac& render);
  // Waits up to 10 s for the window to show the box (2 pixels either way).
  bool WaitForBox(uintptr_t window, const Box& want, Box* seen);

  std::unique_ptr<XvfbScreen> m_screen;
  ConfigFramework m_framework;
};

}  // namespace viewtest
