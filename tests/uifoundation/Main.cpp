// The UI foundation's tests run on the virtual clock and the fixed text metrics, with
// the client's own string tables unless a test points elsewhere.
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
    unsetenv("CORVA_UI_RESOURCES");
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);
}  // namespace
