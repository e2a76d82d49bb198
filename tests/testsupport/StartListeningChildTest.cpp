// A listening child whose port was taken before its bind is started again on another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SilentListener.h"

namespace {

TEST(StartListeningChild, AProgramThatFindsItsPortTakenIsStartedOnAnother) {
  testsupport::SilentListener taken;
  ASSERT_NE(taken.Port(), 0);
  std::vector<uint16_t> offered;
  uint16_t port = 0;
  const auto child = testsupport::StartListeningChild(
      [&](uint16_t p) -> std::vector<std::string> {
        offered.push_back(p);
        // The first start meets a port another process holds.
        const uint16_t bind = offered.size() == 1 ? taken.Port() : p;
        return {"socat", "TCP4-LISTEN:" + std::to_string(bind) + ",bind=127.0.0.1", "EXEC:cat"};
      },
      std::string(), &port, 20000);
  ASSERT_TRUE(child);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(port, offered[1]);
}

TEST(StartListeningChild, AProgramThatNeverListensGivesNothingWithinItsTime) {
  uint16_t port = 0;
  const auto child = testsupport::StartListeningChild(
      [](uint16_t) -> std::vector<std::string> { return {"sleep", "30"}; }, std::string(), &port, 300);
  EXPECT_FALSE(child);
  EXPECT_EQ(port, 0);
}

}  // namespace
