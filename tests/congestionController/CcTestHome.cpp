// The lines the congestion-control code logs without a callback go to the default
// "AVQuality" logger's files: this program keeps them in a folder of its own, removed
// at the end, never in the user's log folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace {

class CcTestHome final : public ::testing::Environment {
 public:
  void SetUp() override {
    m_home = std::make_unique<testsupport::TempDir>();
    setenv("CORVALINK_HOME", m_home->path().c_str(), 1);
  }
  void TearDown() override { unsetenv("CORVALINK_HOME"); }

 private:
  std::unique_ptr<testsupport::TempDir> m_home;
};

[[maybe_unused]] ::testing::Environment* const g_ccTestHome = ::testing::AddGlobalTestEnvironment(new CcTestHome);

}  // namespace
