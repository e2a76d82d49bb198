// Every test of this program runs over one started framework with the fake component
// kit. Registered in a source with no test of its own, which every stage's build compiles.
#include <gtest/gtest.h>

#include "tests/winshare/ShareKit.h"

namespace {
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new sharetest::ShareEnvironment);
}  // namespace
