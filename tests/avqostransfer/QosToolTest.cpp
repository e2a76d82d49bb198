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

TEST(QosTool, FecEncodeThenDecodeFromAnyKPacketsOfEachGroup) {
  testsupport::TempDir dir;
  const std::string tool = std::string("timeout 30 ") + QOSTOOL_PATH;
  ASSERT_EQ(testsupport::Shell("head -c 10007 /dev/urandom > " + dir / "in.bin"), 0);
  ASSERT_EQ(testsupport::Shell("mkdir " + dir / "packets"), 0);
  ASSERT_EQ(testsupport::Shell(tool + " fec encode --k 4 --n 7 --size 300 " + dir / "in.bin " + dir / "packets >/dev/null"), 0);
  // 10,007 bytes: 9 groups of 4 x 300; every group loses three packets, data and repair.
  ASSERT_EQ(testsupport::Shell("cd " + dir / "packets" + " && rm g*.p00 g*.p02 g*.p05"), 0);
  ASSERT_EQ(testsupport::ShellOutput(tool + " fec decode " + dir / "packets " + dir / "out.bin"),
            "10007 bytes from 9 groups, 18 packets rebuilt from repairs\n");
  EXPECT_EQ(testsupport::ReadFile(dir / "out.bin"), testsupport::ReadFile(dir / "in.bin"));
  // One more lost packet in one group is one too many.
  ASSERT_EQ(testsupport::Shell("rm " + dir / "packets/g000003.p01"), 0);
  EXPECT_NE(testsupport::Shell(tool + " fec decode " + dir / "packets " + dir / "out2.bin 2>/dev/null"), 0);
}
