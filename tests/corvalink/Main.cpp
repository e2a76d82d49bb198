// Every test of this program runs over one started framework, which the fake server
// needs. Registered in a source with no test of its own, which every stage's build
// compiles.
#include <gtest/gtest.h>

#include "tests/winsessions/SessionKit.h"

namespace {
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new sessiontest::FrameworkEnvironment);
}  // namespace
