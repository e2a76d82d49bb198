#include "tests/support/TestFramework.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/FrameworkInHome.h"

namespace testsupport {

namespace {

std::unique_ptr<FrameworkInHome>& HolderSlot() {
  static std::unique_ptr<FrameworkInHome> holder;
  return holder;
}

// Started on first use, released when the test program ends.
FrameworkInHome& Holder() {
  if (!HolderSlot()) HolderSlot() = std::make_unique<FrameworkInHome>();
  return *HolderSlot();
}

class FrameworkEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { HolderSlot().reset(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace

IComponentFactory* Framework() { return Holder().factory(); }
ISessionManager2* ClientManager() { return Holder().manager(); }
std::string WorkFolder() { return Holder().work(); }
std::string HomeFolder() { return Holder().home(); }
void ReleaseFramework() { HolderSlot().reset(); }

}  // namespace testsupport
