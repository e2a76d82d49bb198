// The viewer's tests run on the virtual clock: timers fire when a test moves it.
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"

namespace {
class VirtualClockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NSRunLoop::useVirtualClock(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VirtualClockEnvironment);
}  // namespace
