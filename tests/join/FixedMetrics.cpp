// The panes are measured with the fixed text metrics: their tests look at fields and
// states, not at glyphs, and so never start fontconfig (whose own start-up thread
// ThreadSanitizer cannot follow).
#include <gtest/gtest.h>

#include "platform/appkit/TextSystem.h"

namespace {
class JoinEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { TextSystem::useFixedMetrics(); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JoinEnvironment);
}  // namespace
