// kqcore start as a program of its own: the configuration written by the cipher's
// writer, the settings database in the document folder, the features reloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/winappconfig/ConfigFiles.h"

namespace appconfigtest {
namespace {

TEST(KqcoreStart, PrintsProductFoldersAndTheSs2Switch) {
  // The feature list is JSON inside an XML attribute, hence the &quot; entities. The switch is
  // given once as a JSON boolean and once as the string "FALSE"; the last row leaves the parameter
  // out altogether, and the switch then prints as false.
  const struct {
    const char* netFeature;
    const char* ss2;
  } rows[] = {
      {"[{&quot;code&quot;:&quot;jwp.ss2.enable&quot;,&quot;value&quot;:true}]", "true"},
      {"[{&quot;code&quot;:&quot;jwp.ss2.enable&quot;,&quot;value&quot;:&quot;FALSE&quot;}]", "false"},
      {"", "false"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ss2);
    testsupport::TempDir dir;
    std::string params = "<Param Name=\"UserDataDirName\" Value=\"\\Brand\\Desk\\\"/>";
    if (*row.netFeature) params += std::string("<Param Name=\"DefaultNetFeature\" Value=\"") + row.netFeature + "\"/>";
    WriteProductConfig(dir / "config.data",
                       "<GroupName>Grp</GroupName><ProductID>KQT200</ProductID><Version>5.1.0.7</Version>"
                       "<TerminalType>12</TerminalType><AppCustomParam>" + params + "</AppCustomParam>");
    // The time limit ends a start that hangs, and stderr is merged in so that a failed check
    // prints the program's complaints as well.
    const std::string out = testsupport::ShellOutput(std::string("timeout 20 ") + KQCORE_PATH + " start --config '" +
                                                     (dir / "config.data") + "' --doc '" + dir.path() + "' 2>&1");
    // The configuration names no ProductName, so KQDesktop here is the program's own default.
    EXPECT_NE(out.find("product GroupName=Grp ProductName=KQDesktop ProductID=KQT200 Version=5.1.0.7\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("product TerminalType=12 "), std::string::npos) << out;
    EXPECT_NE(out.find("folder doc=" + dir.path() + "/Brand/Desk/\n"), std::string::npos) << out;
    EXPECT_NE(out.find("folder data=" + dir.path() + "/Brand/Desk/\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("ss2 jwp.ss2.enable=") + row.ss2 + "\n"), std::string::npos) << out;
    const std::string db = dir / "Brand/Desk/LocalSettings.db";
    // Checked with ASSERT, because the permissions of a missing file would say nothing useful.
    ASSERT_TRUE(std::filesystem::exists(db));
    EXPECT_EQ(std::filesystem::status(db).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Every folder the start makes is private, the ones on the way included.
    for (const char* made : {"Brand", "Brand/Desk"})
      EXPECT_EQ(std::filesystem::status(dir / made).permissions(), std::filesystem::perms::owner_all) << made;
  }
}

TEST(KqcoreStart, AnUnreadableConfigurationFails) {
  testsupport::TempDir dir;
  // Plain XML, not enciphered by WriteProductConfig, so the start has to end with a non-zero
  // status rather than go on with defaults.
  testsupport::WriteFile(dir / "config.data", "<root/>");
  EXPECT_NE(testsupport::Shell(std::string("timeout 20 ") + KQCORE_PATH + " start --config '" + (dir / "config.data") +
                               "' --doc '" + dir.path() + "' 2>/dev/null"),
            0);
}

}  // namespace
}  // namespace appconfigtest
