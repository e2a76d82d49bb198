// The terminal's power policy over the virtual backend.
#include <gtest/gtest.h>

#include "platform/winport/PowerPolicy.h"
#include "windows/client/base/SleepButton.h"

namespace {

class SleepButtonTest : public testing::Test {
 protected:
  void SetUp() override { winport::InstallPowerPolicy(&m_policy); }
  void TearDown() override { winport::InstallPowerPolicy(nullptr); }
  winport::VirtualPowerPolicy m_policy;
};

TEST_F(SleepButtonTest, FalseHoldsTheSleepKeyTrueReleasesIt) {
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_TRUE(m_policy.SleepKeyHeld());
  EXPECT_TRUE(m_policy.blankingDisabled);
  EXPECT_TRUE(SetSleepButtonAction(false));
  EXPECT_EQ(m_policy.sleepKeyChanges, 1) << "an action already in place is not set again";
  EXPECT_TRUE(SetSleepButtonAction(true));
  EXPECT_FALSE(m_policy.SleepKeyHeld());
}

TEST_F(SleepButtonTest, EitherHalfFailingGivesFalse) {
  m_policy.failSleepKey = true;
  EXPECT_FALSE(SetSleepButtonAction(false));
  EXPECT_FALSE(m_policy.blankingDisabled);
  m_policy.failSleepKey = false;
  m_policy.failDisplay = true;
  EXPECT_FALSE(SetSleepButtonAction(false));
  winport::InstallPowerPolicy(nullptr);
  EXPECT_FALSE(SetSleepButtonAction(false)) << "no backend: not in place";
}

}  // namespace
