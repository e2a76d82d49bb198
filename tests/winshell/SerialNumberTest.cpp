// The terminal's serial number over a fake sysfs folder, a substitution table file and
// a firmware command the test chooses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"
#include "windows/client/shell/DeviceSerialNumber.h"

namespace shelltest {
namespace {

// A sysfs folder of the test's own, restored to the real sources at the end.
class FakeSysfs {
 public:
  // Every source is pointed into the temporary folder and the firmware command to a path that does
  // not exist, so nothing of the real machine can leak into a result. Apply comes last, when the
  // paths are complete.
  FakeSysfs() {
    m_sources.sysfsRoot = m_dir / "sys";
    m_sources.firmwareCommand = {"/nonexistent/dmidecode"};
    m_sources.tableFile = m_dir / "table.txt";
    std::filesystem::create_directories(m_dir / "sys/class/dmi/id");
    std::filesystem::create_directories(m_dir / "sys/class/net");
    Apply();
  }
  // The sources are global, so default ones are set again; otherwise later tests would read a
  // deleted folder.
  ~FakeSysfs() { SetSerialSources(SerialSources{}); }

  // Rewriting the file is enough, without Apply, because the next query reads it again. A test
  // that does not call this has no serial in sysfs.
  void Firmware(const std::string& text) { testsupport::WriteFile(m_dir / "sys/class/dmi/id/product_serial", text); }
  // kind: "wired", "bluetooth", "wireless" or "virtual".
  void Adapter(const std::string& name, int index, const std::string& address, const std::string& kind) {
    const std::string dir = m_dir / ("sys/class/net/" + name);
    std::filesystem::create_directories(dir);
    // The index decides which adapter counts as the first, not the name or the order of creation.
    testsupport::WriteFile(dir + "/ifindex", std::to_string(index) + "\n");
    testsupport::WriteFile(dir + "/type", "1\n");
    testsupport::WriteFile(dir + "/address", address + "\n");
    // Each kind differs from "wired" in one mark: bluetooth by its DEVTYPE line, wireless by a
    // "wireless" folder, virtual by the missing "device" folder.
    testsupport::WriteFile(dir + "/uevent", kind == "bluetooth" ? "DEVTYPE=bluetooth\nINTERFACE=" + name + "\n"
                                                                : "INTERFACE=" + name + "\n");
    if (kind != "virtual") std::filesystem::create_directories(dir + "/device");
    if (kind == "wireless") std::filesystem::create_directories(dir + "/wireless");
  }
  void Table(const std::string& text) { testsupport::WriteFile(m_sources.tableFile, text); }
  // Changes made through this reference take effect after Apply, which hands the whole set over.
  SerialSources& sources() { return m_sources; }
  void Apply() { SetSerialSources(m_sources); }
  std::string path(const std::string& name) const { return m_dir / name; }

 private:
  testsupport::TempDir m_dir;
  SerialSources m_sources;
};

// The table writes addresses in capitals with dashes while sysfs gives small letters with colons,
// so a hit also proves that both are brought to one form.
constexpr const char* kTable =
    "# address           serial\n"
    "00-1A-2B-3C-4D-5E  HQV100000000001\n"
    "00-1A-2B-3C-4D-5F  HQV100000000002\n"
    "00-1A-2B-3C-4D-60  HQV100000000002\n"
    "AA-BB-CC-00-00-01  HQV999999999999\n";

// A serial is cleaned of white space first and judged afterwards. A well-formed one stays even
// when the table knows the adapter, as in the first case; a malformed one is replaced if the first
// wired adapter's address is in the table, and stays as it is otherwise.
TEST(SerialNumber, FirmwareTextAndSubstitution) {
  struct Case {
    const char* what;
    std::string firmware;
    std::string adapterAddress;  // of the one wired adapter, "" for none
    std::string expected;
  };
  const Case cases[] = {
      {"spaces and CR LF are removed", " HQV 1234 5678\r\n9012 \r\n", "00:1a:2b:3c:4d:5e", "HQV123456789012"},
      {"12 characters from H are malformed; a table hit replaces them", "H12345678901\n", "00:1a:2b:3c:4d:5e",
       "HQV100000000001"},
      {"15 characters from another letter are malformed", "X12345678901234\n", "00:1a:2b:3c:4d:5f", "HQV100000000002"},
      {"two addresses share one serial", "bad\n", "00:1a:2b:3c:4d:60", "HQV100000000002"},
      {"a malformed serial without a table entry stays", "To be filled by O.E.M.\n", "12:34:56:78:9a:bc",
       "TobefilledbyO.E.M."},
      {"without a wired adapter nothing is substituted", "H1\n", "", "H1"},
      {"32 characters from H are well formed", "H" + std::string(31, '7') + "\n", "aa:bb:cc:00:00:01",
       "H" + std::string(31, '7')},
      {"33 are not", "H" + std::string(32, '7') + "\n", "aa:bb:cc:00:00:01", "HQV999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so no adapter or firmware text of the case before remains.
    FakeSysfs sysfs;
    sysfs.Table(kTable);
    sysfs.Firmware(c.firmware);
    if (!c.adapterAddress.empty()) sysfs.Adapter("eth0", 2, c.adapterAddress, "wired");
    EXPECT_EQ(GetSerialNumber(), c.expected);
  }
}

// The unsuitable adapters have the lowest indexes, 2 to 4, so a search by index alone would pick
// one of them. Of the wired ones 5 wins over 9 although 9 was created first.
TEST(SerialNumber, FirstWiredAdapterSkipsBluetoothWirelessAndVirtualOnes) {
  FakeSysfs sysfs;
  sysfs.Adapter("bnep0", 2, "00:00:00:00:00:b1", "bluetooth");
  sysfs.Adapter("wlan0", 3, "00:00:00:00:00:c1", "wireless");
  sysfs.Adapter("br0", 4, "00:00:00:00:00:d1", "virtual");
  sysfs.Adapter("enp2s0", 9, "00:00:00:00:00:f1", "wired");
  sysfs.Adapter("enp1s0", 5, "de:ad:be:ef:00:e1", "wired");
  EXPECT_EQ(GetFirstEthernetMac(), "DE-AD-BE-EF-00-E1") << "the lowest index among wired ones";
  // Four bytes instead of six: the search goes on to the next wired adapter, index 9.
  testsupport::WriteFile(sysfs.path("sys/class/net/enp1s0/address"), "de:ad:be:ef\n");
  EXPECT_EQ(GetFirstEthernetMac(), "00-00-00-00-00-F1") << "an address of another length is skipped";
}

TEST(SerialNumber, TheFirmwareCommandIsAskedWhenSysfsHasNothing) {
  FakeSysfs sysfs;
  // The command's output is cleaned like the sysfs text: " HQV 555555 555555 " loses its four
  // spaces.
  sysfs.sources().firmwareCommand = {"/bin/echo", " HQV 555555 555555 "};
  sysfs.Apply();
  EXPECT_EQ(GetHardwareSerialNumber(), "HQV555555555555");
  // The serial is printed at once, but the command does not end. exec makes the sleep take the
  // shell's place, so killing the command's process ends the sleep too.
  sysfs.sources().firmwareCommand = {"/bin/sh", "-c", "echo HQV111111111111; exec sleep 30"};
  sysfs.Apply();
  EXPECT_EQ(GetHardwareSerialNumber(), "") << "a command still running after 1 s is killed and not believed";
  sysfs.sources().firmwareCommand = {"/bin/sh", "-c", "echo HQV222222222222; exit 1"};
  sysfs.Apply();
  EXPECT_EQ(GetHardwareSerialNumber(), "") << "nor one that failed";
}

TEST(SerialNumber, NothingReadableGivesAnEmptyResult) {
  FakeSysfs sysfs;
  EXPECT_EQ(GetHardwareSerialNumber(), "");
  EXPECT_EQ(GetFirstEthernetMac(), "");
  EXPECT_EQ(GetSerialNumber(), "");
}

// The test file is the last step of a substitution: it takes effect if its path is set and the
// table has replaced a malformed serial. A well-formed serial does not get that far.
TEST(SerialNumber, TheTestFileReplacesOnlyASubstitutedSerialAndOnlyWhenSet) {
  FakeSysfs sysfs;
  sysfs.Table(kTable);
  sysfs.Firmware("bad\n");
  sysfs.Adapter("eth0", 2, "00:1a:2b:3c:4d:5e", "wired");
  testsupport::WriteFile(sysfs.path("sn_test.txt"), "HQVTEST00000001");
  EXPECT_EQ(GetSerialNumber(), "HQV100000000001") << "the program has no test file";
  // The file has been there all along; setting its path and applying is what changes the result.
  sysfs.sources().testFile = sysfs.path("sn_test.txt");
  sysfs.Apply();
  EXPECT_EQ(GetSerialNumber(), "HQVTEST00000001");
  sysfs.Firmware("HQV123456789012\n");
  EXPECT_EQ(GetSerialNumber(), "HQV123456789012") << "no substitution, no test file";
}

}  // namespace
}  // namespace shelltest
