// kqcore selftest as a process: the library beside the program wins over a decoy given
// as the second folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(KqcoreSelfTest, ProgramFolderLibraryWinsAndEveryStepPasses) {
  const std::string work = testing::TempDir();
  // The decoy's start fails: had it been tried first, the framework step would fail.
  const std::string command = std::string(KQCORE_PATH) + " selftest " + DECOY_ROOT + "/decoy-initfail " + work + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char chunk[512];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  EXPECT_EQ(pclose(pipe), 0) << out;
  EXPECT_NE(out.find("framework: 0x00000000"), std::string::npos) << out;
  EXPECT_NE(out.find("kqcore::SelfTest()"), std::string::npos) << out;
  EXPECT_NE(out.find("U+4F1A U+8BAE"), std::string::npos) << out;
  EXPECT_NE(out.find("selftest: passed"), std::string::npos) << out;
}

}  // namespace
