// The component adaptors' tests run on the virtual clock.
#include <gtest/gtest.h>

#include "platform/foundation/NSRunLoop.h"

namespace {
class VirtualClockEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NSRunLoop::useVirtualClock(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new VirtualClockEnvironment);
}  // namespace
