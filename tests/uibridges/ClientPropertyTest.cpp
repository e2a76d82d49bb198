// The configuration centre's device questions, answered by the client-property adaptor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/IGetClientPropertyAdaptor.h"

namespace {

// Runs the command through the shell and returns what it printed on standard output, less the
// trailing newlines, so that "Linux\n" from uname can serve as a property value. A pipe that
// cannot be opened gives an empty string, the same as a command that printed nothing.
std::string CommandLine(const char* command) {
  std::string out;
  if (FILE* pipe = popen(command, "r")) {
    // A line longer than 255 bytes comes in several pieces, which the appending joins again.
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class FixedParams final : public IDeviceParams {
 public:
  explicit FixedParams(std::map<std::string, std::string> values) : m_values(std::move(values)) {}
  std::map<std::string, std::string> getDeviceParamsDic() override { return m_values; }

 private:
  std::map<std::string, std::string> m_values;
};

// A value per property that the centre picks only while the property has that value.
std::string PickedFor(ConfigChannel& channel, const char* property, const std::string& value) {
  // The pair only borrows both pointers, so the property name and the value must outlive the two
  // LocalSet calls below. As parameters of this function they do.
  const ConditionPair pair{property, value.c_str()};
  // The counter runs across all tests of the process, so each call works on a key of its own,
  // "ui.device.1", then "ui.device.2". A value set for an earlier condition can therefore never
  // answer a later question.
  static int keys = 0;
  const std::string key = "ui.device." + std::to_string(++keys);
  // This value carries no condition and is what the centre falls back to. Reading "other" thus
  // means that the property did not have the expected value.
  EXPECT_EQ(channel.LocalSet(key.c_str(), nullptr, 0, "other"), 1);
  EXPECT_EQ(channel.LocalSet(key.c_str(), &pair, 1, "this machine"), 1);
  char buffer[32] = {};
  uint32_t length = sizeof buffer;
  EXPECT_EQ(channel.LocalGet(key.c_str(), buffer, &length), 1);
  return buffer;
}

}  // namespace

TEST(ClientProperty, OsAndVersionReachTheConfigurationCentre) {
  testsupport::TempDir home;
  // The variable holds for the whole process, so the test takes it away again at its end.
  setenv("CORVALINK_HOME", home.path().c_str(), 1);
  std::filesystem::create_directories(home / "Documents");
  std::filesystem::create_directories(home / "data");
  testsupport::WriteFile(home / "config.xml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<Version>3.16.0.0</Version>\n"
                         "<ProductID>corvalink-test</ProductID>\n<DefaultServerList><Server>10.0.0.1</Server>"
                         "</DefaultServerList>\n</root>\n");
  auto container = std::make_unique<CConfDataContainer>();
  ASSERT_TRUE(container->InitConfig((home / "config.xml").c_str(), (home / "data").c_str()));
  ASSERT_TRUE(container->Init("", (home / "data").c_str()));
  ConfigChannel& channel = *container->GetConfigChannel();
  ASSERT_TRUE(channel.Init(container.get()));
  // The adaptor is made before the program installs its description, as the channel's
  // adaptor of the process is: it still answers what the installed maker describes.
  IGetClientPropertyAdaptor adaptor;
  // The channel is given a bare pointer to a local. The adaptor is declared after the container
  // and would be destroyed before it, which is why the container is released and reset by hand at
  // the end of the test.
  ASSERT_EQ(channel.SetPropInquiryInterface(&adaptor), 1);
  EXPECT_EQ(PickedFor(channel, "os", "Linux"), "other") << "nothing installed: empty values";
  SetDeviceParamsMaker([] {
    return std::make_unique<FixedParams>(std::map<std::string, std::string>{
        {"os", CommandLine("uname -s")}, {"osVersion", "12.0.0"}, {"deviceName", "Bench 7"}});
  });

  EXPECT_EQ(PickedFor(channel, "os", CommandLine("uname -s")), "this machine");
  EXPECT_EQ(PickedFor(channel, "osVersion", "12.0.0"), "this machine");
  EXPECT_EQ(PickedFor(channel, "deviceName", "Bench 7"), "this machine");
  EXPECT_EQ(PickedFor(channel, "os", "Darwin"), "other");
  SetDeviceParamsMaker(nullptr);

  container->Release();
  container.reset();
  unsetenv("CORVALINK_HOME");
}

// The maker counts its own calls, so the answers "id-1" and "id-2" show that nothing is kept
// between two queries.
TEST(ClientProperty, EachQueryAsksTheInstalledMakerAfresh) {
  IGetClientPropertyAdaptor adaptor;
  auto value = [&adaptor](const char* name) {
    char text[64] = {};
    uint32_t length = sizeof text;
    return adaptor.GetPropertyValue(name, text, &length) ? std::string(text, length) : std::string("<none>");
  };
  EXPECT_EQ(value("deviceId"), "");
  EXPECT_EQ(value("colour"), "<none>");
  int made = 0;
  SetDeviceParamsMaker([&made] {
    return std::make_unique<FixedParams>(
        std::map<std::string, std::string>{{"deviceId", "id-" + std::to_string(++made)}});
  });
  EXPECT_EQ(value("deviceId"), "id-1");
  EXPECT_EQ(value("deviceId"), "id-2");
  // The maker refers to the local counter, so it has to be uninstalled before the test returns.
  SetDeviceParamsMaker(nullptr);
  EXPECT_EQ(value("deviceId"), "");
}

// Capacity in, length out; values cut where a UTF-8 character starts.
TEST(ClientProperty, CopiesWithinCapacityAtCharacterBoundaries) {
  // The device name is 8 bytes long: "ab" and two characters of three bytes. With capacity 8, 7
  // bytes remain beside the terminator; the second character would need bytes 6 to 8, so the cut
  // falls back to 5.
  IGetClientPropertyAdaptor adaptor(std::make_unique<FixedParams>(std::map<std::string, std::string>{
      {"os", "Linux"}, {"deviceName", "ab\xE4\xB8\xAD\xE6\x96\x87"}, {"brand", ""}}));
  const struct {
    const char* name;
    uint32_t capacity;
    bool answer;
    std::string value;
    uint32_t length;
  } cases[] = {
      {"os", 64, true, "Linux", 5},
      {"os", 6, true, "Linux", 5},
      {"os", 5, true, "Linu", 4},                            // capacity - 1 bytes, terminated
      {"os", 1, true, "", 0},
      {"deviceName", 9, true, "ab\xE4\xB8\xAD\xE6\x96\x87", 8},
      {"deviceName", 8, true, "ab\xE4\xB8\xAD", 5},          // never half a character
      {"deviceName", 5, true, "ab", 2},
      {"brand", 8, true, "", 0},
      {"colour", 8, false, "", 0},                           // unknown: the centre skips it
  };
  for (const auto& c : cases) {
    // The buffer is larger than the greatest capacity in the table, 64, so the byte just behind
    // the capacity exists in each case and can serve as a guard.
    char buffer[80];
    std::memset(buffer, 'x', sizeof buffer);
    uint32_t length = c.capacity;
    EXPECT_EQ(adaptor.GetPropertyValue(c.name, buffer, &length), c.answer) << c.name << " " << c.capacity;
    EXPECT_EQ(length, c.length) << c.name << " " << c.capacity;
    // The buffer starts full of 'x', so an empty result proves that a terminator was written, even
    // for the unknown name that is answered with false.
    EXPECT_EQ(std::string(buffer, strnlen(buffer, c.capacity)), c.value) << c.name << " " << c.capacity;
    EXPECT_EQ(buffer[c.capacity], 'x') << "wrote past the capacity: " << c.name;
  }
  // With capacity 0 there is no room even for the terminator: the property still counts as known,
  // but nothing may be written.
  char untouched = 'x';
  uint32_t zero = 0;
  EXPECT_TRUE(adaptor.GetPropertyValue("os", &untouched, &zero));
  EXPECT_EQ(untouched, 'x');
  EXPECT_EQ(zero, 0u);
}
