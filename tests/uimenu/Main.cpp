// The menu tests run on the virtual clock and the fixed text metrics.
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

// One test measures its texts in the real fonts: fontconfig keeps its font set for the
// life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
class MenuEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);
}  // namespace
