// The board tab tests run on the virtual clock and the fixed text metrics, with the client's
// own resources.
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
