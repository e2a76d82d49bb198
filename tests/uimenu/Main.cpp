// The menu tests run on the virtual clock and the fixed text metrics.
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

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
