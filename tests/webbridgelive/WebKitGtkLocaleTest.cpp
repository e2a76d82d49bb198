// GTK starts with the first web view, while the meeting's threads run: the program's
// locale stays what it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/appkit/WKWebView.h"
#include "platform/webkit/WebKitGtkBackend.h"
#include "tests/support/XvfbServer.h"

namespace {

TEST(WebKitGtkLocale, TheFirstWebViewLeavesTheProgramsLocale) {
  testsupport::XvfbServer xvfb("640x480x24");
  ASSERT_FALSE(xvfb.display().empty());
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  if (::geteuid() == 0) ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
  // The person's locale names another number format than the program's "C".
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_EQ(before, "C");
  std::string reason;
  ASSERT_TRUE(platform::InstallWebKitGtkBackend(&reason)) << reason;
  {
    auto view = WKWebView::make({{0, 0}, {200, 100}}, WKWebViewConfiguration{});  // opens the module and GTK
    ASSERT_TRUE(view);
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), before);
    EXPECT_EQ(std::string(std::setlocale(LC_TIME, nullptr)), before);
  }
  WKWebView::setBackendFactory(nullptr);
}

}  // namespace
