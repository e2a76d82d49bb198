// The start-up room window's tests run on the virtual clock and the fixed text metrics.
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
class StartupRoomEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new StartupRoomEnvironment);
}  // namespace
