// The WebKitGTK module is opened from the program's own folder only: a path without a
// folder would be looked for in the library path or the working folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/webkit/WebKitGtkBackend.h"

namespace {

TEST(WebKitGtkModulePath, IsBesideTheProgramOrNone) {
  struct Case {
    const char* program;
    const char* module;
  } cases[] = {
      {"/opt/corvalink/Corvalink.app/Contents/MacOS/CorvalinkMac", "/opt/corvalink/Corvalink.app/Contents/MacOS/libcorva_webkit.so"},
      {"/CorvalinkMac", "/libcorva_webkit.so"},
      {"/build/mac/CorvalinkMac/CorvalinkMac (deleted)", "/build/mac/CorvalinkMac/libcorva_webkit.so"},
      {"", ""},  // no /proc/self/exe
      {"CorvalinkMac", ""},
      {"./CorvalinkMac", ""},
      {"build/CorvalinkMac", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::WebKitGtkModuleBeside(c.program), c.module) << c.program;
}

}  // namespace
