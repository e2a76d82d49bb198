#pragma once
// A live X display for a test: an Xvfb of its own (800 x 600), the stand-in's X11Display
// on it, and a second connection of the test's own to look at the windows with.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>

#include "platform/appkit/X11Backend.h"
#include "tests/support/XvfbServer.h"

class LiveDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.display().empty());
    display = X11Display::open(xvfb.display());
    ASSERT_TRUE(display);
    probe = XOpenDisplay(xvfb.display().c_str());
    ASSERT_TRUE(probe);
  }
  void TearDown() override {
    if (probe) XCloseDisplay(probe);
  }
  testsupport::XvfbServer xvfb{"800x600x24"};
  std::shared_ptr<X11Display> display;
  Display* probe = nullptr;
};
