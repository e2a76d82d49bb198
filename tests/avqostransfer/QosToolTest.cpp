#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

TEST(QosTool, DumpPrintsOneLinePerPacket) {
  const std::string data = std::string(CORVA_TEST_DATA) + "/qostool/";
  const std::string out = testsupport::ShellOutput(std::string("timeout 30 ") + QOSTOOL_PATH + " dump " + data +
                                                   "packets.hex 2>&1");
  EXPECT_EQ(out, testsupport::ReadFile(data + "packets.expected"));
  // Standard input works the same.
  EXPECT_EQ(testsupport::ShellOutput(std::string("timeout 30 ") + QOSTOOL_PATH + " dump < " + data + "packets.hex"),
            out);
}
