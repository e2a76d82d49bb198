// The host description read from a fixture tree in place of the root directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Sonvix/WAVDevice/HardWareManager.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class HostFixture : public ::testing::Test {
 protected:
  void Write(const std::string& path, const std::string& text) {
    fs::path file = fs::path(m_root.path()) / path;
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before Probe
    // reads it. An existing file is replaced, not extended.
    std::ofstream(file) << text;
  }
  void Card(const std::string& card, const std::string& driver, const std::string& vendor,
            const std::string& device) {
    const std::string dir = "sys/class/drm/" + card + "/device/";
    Write(dir + "vendor", vendor + "\n");
    Write(dir + "device", device + "\n");
    // The driver's name is the last part of the link's target, which need not exist in the tree.
    // The two writes above create the directory that holds the link, so they come first. A second
    // call for the same card would throw, as the link is already there.
    fs::create_directory_symlink("../../../bus/pci/drivers/" + driver, fs::path(m_root.path()) / dir / "driver");
  }
  HardwareInfo Probe() {
    HardwareInfo info;
    // Every byte is set to a non-zero value, so a field that Probe leaves unwritten shows up as
    // garbage and cannot pass for an empty one.
    std::memset(&info, 0x55, sizeof info);
    jwutil::CHardWareManager(m_root.path()).Probe(&info);
    return info;
  }

  testsupport::TempDir m_root;
};

TEST_F(HostFixture, DescribesTheMachineFromItsFiles) {
  Write("proc/cpuinfo",
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-1260P\n\n"
        "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-1260P\n");
  // 16329248 kB divided by 1048576 is about 15.6, which is reported as "16 GB".
  Write("proc/meminfo", "MemTotal:       16329248 kB\nMemFree:         1000000 kB\n");
  Card("card0", "i915", "0x8086", "0x46a6");
  Card("card1", "nvidia", "0x10de", "0x2206");
  // This connector and the render node below sit beside the cards but are not cards, and must add
  // nothing to gpuInfo.
  Write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
  Write("sys/class/drm/renderD128/dev", "226:128\n");
  Write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
  Write("sys/class/dmi/id/product_name", "21AH00FGUS\n");
  Write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");

  const HardwareInfo info = Probe();
  struct Field {
    const char* name;
    const char* value;
    const char* expected;
  };
  // In gpuInfo each card gives its driver, then vendor and device without their "0x", then a
  // space. That space also follows the last card.
  const Field fields[] = {
      {"cpuInfo", info.cpuInfo, "Intel(R) Core(TM) i7-1260P"},
      {"memInfo", info.memInfo, "16 GB"},
      {"gpuInfo", info.gpuInfo, "i915 8086:46a6 nvidia 10de:2206 "},
      {"vendor", info.vendor, "LENOVO"},
      {"osType", info.osType, "Linux"},
      {"osVer", info.osVer, "Debian GNU/Linux 12 (bookworm)"},
      {"model", info.model, "21AH00FGUS"},
  };
  for (const Field& field : fields) EXPECT_STREQ(field.value, field.expected) << field.name;
}

TEST_F(HostFixture, MissingFilesLeaveEmptyFieldsAndLongValuesAreCut) {
  HardwareInfo info = Probe();
  // osType is left out of this list because it is "Linux" even when the tree holds no files.
  for (const char* empty : {info.cpuInfo, info.memInfo, info.gpuInfo, info.vendor, info.osVer, info.model})
    EXPECT_STREQ(empty, "");
  EXPECT_STREQ(info.osType, "Linux");

  const std::string longName(200, 'x');
  Write("proc/cpuinfo", "model name\t: " + longName + "\n");
  Write("sys/class/dmi/id/product_name", longName + "\n");
  // One entry, "amdgpu 1002:73bf ", takes 17 characters, so twelve need 204 and the text is cut at
  // 127, in the middle of an entry.
  for (int card = 0; card < 12; ++card) Card("card" + std::to_string(card), "amdgpu", "0x1002", "0x73bf");
  info = Probe();
  // 63 characters remain of the 200, with the terminator after them.
  EXPECT_EQ(std::string(info.cpuInfo), longName.substr(0, 63));
  EXPECT_EQ(std::string(info.model), longName.substr(0, 63));
  EXPECT_EQ(std::strlen(info.gpuInfo), 127u);
  EXPECT_EQ(std::string(info.gpuInfo).substr(0, 19), "amdgpu 1002:73bf am");
}

// The operating system's name is read as os-release defines its values: quotes of
// either kind removed, escapes inside double quotes resolved, a longer key not taken.
TEST_F(HostFixture, OsVersionIsReadAsOsReleaseQuotesIt) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"PRETTY_NAME_EXTRA=\"wrong\"\nPRETTY_NAME=\"Corva \\\"Edge\\\" 1\"\n", "Corva \"Edge\" 1"},
      {"PRETTY_NAME='Single Quoted'\n", "Single Quoted"},
      {"PRETTY_NAME=Plain\n", "Plain"},
      {"NAME=Only\n", ""},
  };
  for (const auto& c : cases) {
    // The file is overwritten for each case, so no line from an earlier case can supply the name.
    Write("etc/os-release", c.text);
    EXPECT_STREQ(Probe().osVer, c.expected) << c.text;
  }
}

TEST_F(HostFixture, TheToolPrintsTheRecordOfATree) {
  Write("proc/cpuinfo", "model name\t: Test CPU 3000\n");
  Card("card0", "i915", "0x8086", "0x46a6");
  const std::string out = m_root.path() + "/out.txt";
  ASSERT_EQ(testsupport::Shell(std::string(AVENV_PATH) + " info --root " + m_root.path() + " > " + out), 0);
  std::ifstream printed(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(printed, line);)
    if (line.find(": ") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"cpuInfo: Test CPU 3000", "memInfo: ", "gpuInfo: i915 8086:46a6 ",
                                             "vendor: ", "osType: Linux", "osVer: ", "model: "}));
  // This option makes the tool exit with 2 instead of being ignored.
  EXPECT_EQ(testsupport::Shell(std::string(AVENV_PATH) + " info --watch 2>/dev/null"), 2);
}

}  // namespace
