// The configuration channel adaptor over the framework's real configuration centre,
// with the client properties answered through the device-property adaptor.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ConfigCentreContainer.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"
#include "ui/bridges/adaptors/DeviceParams.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"
#include "ui/foundation/support/UiLog.h"

namespace configchanneltest {

// Device properties the test changes between reads.
class DeviceParamsTable final : public IDeviceParams {
 public:
  explicit DeviceParamsTable(std::map<std::string, std::string>* values) : m_values(values) {}
  std::map<std::string, std::string> getDeviceParamsDic() override { return *m_values; }

 private:
  std::map<std::string, std::string>* m_values;
};

Id Text(const std::string& text) { return NSString::from(text); }

std::shared_ptr<NSMutableDictionary> Dic(std::vector<std::pair<std::string, Id>> entries) {
  auto dic = NSMutableDictionary::make();
  for (auto& [key, value] : entries) dic->setObject(value, Text(key));
  return dic;
}

std::shared_ptr<NSArray> Conditions(std::vector<std::pair<std::string, std::string>> pairs) {
  std::vector<Id> items;
  for (auto& [property, value] : pairs) {
    auto condition = std::make_shared<FeatureConfigCondition>();
    condition->property->setString(property);
    condition->value->setString(value);
    items.push_back(condition);
  }
  return NSArray::with(std::move(items));
}

std::string Read(const std::shared_ptr<NSMutableString>& text) { return text ? text->utf8() : "<nil>"; }

}  // namespace configchanneltest
using namespace configchanneltest;

struct ConfigChannelAdapterTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(container.ok());
    adaptor = std::make_unique<ConfigChannelAdapter>(container.channel(), std::make_unique<DeviceParamsTable>(&device));
    ASSERT_TRUE(adaptor->SetPropInquiryInterface());
    SetUiLogCallback([this](const std::string& line) { logLines.push_back(line); });
  }
  void TearDown() override {
    SetUiLogCallback(nullptr);
    adaptor.reset();
  }

  testsupport::ConfigCentreContainer container;
  std::map<std::string, std::string> device{{"os", "Linux"}, {"deviceModel", "T14"}};
  std::unique_ptr<ConfigChannelAdapter> adaptor;
  std::vector<std::string> logLines;
};

TEST_F(ConfigChannelAdapterTest, SwitchValuesAreStoredAsTheEnginesReadThem) {
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {{"1", "True"}, {"0", "False"}, {"10", "10"}, {"", ""}, {"True", "True"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(adaptor->set("ui.switch", c.value));
    EXPECT_EQ(Read(adaptor->get("ui.switch")), c.stored);
  }
  EXPECT_FALSE(adaptor->set("", "1"));
}

TEST_F(ConfigChannelAdapterTest, FeatureListKeepsTheHighRateAndStereoSwitchesOff) {
  struct Case {
    const char* name;
    std::shared_ptr<NSMutableDictionary> dic;
    std::map<std::string, std::string> stored;  // "<nil>" for a key left unset
  } cases[] = {
      {"empty list", Dic({}), {{"sonvix.audio.sample.48k", "False"}, {"sonvix.audio.channel.stereo", "<nil>"}}},
      {"server turns both on",
       Dic({{"sonvix.audio.sample.48k", Text("1")}, {"sonvix.audio.channel.stereo", Text("1")}, {"qos.fec", Text("1")}}),
       {{"sonvix.audio.sample.48k", "False"}, {"sonvix.audio.channel.stereo", "False"}, {"qos.fec", "True"}}},
      // Numbers arrive from JSON lists too: a boolean reads as the engines' words, another
      // number as its decimal text.
      {"numbers",
       Dic({{"hw.decode", NSNumber::numberWithBool(true)},
            {"hw.encode", NSNumber::numberWithBool(false)},
            {"hw.count", NSNumber::numberWithInteger(12)},
            {"hw.one", NSNumber::numberWithInteger(1)}}),
       {{"hw.decode", "True"}, {"hw.encode", "False"}, {"hw.count", "12"}, {"hw.one", "True"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(adaptor->clear());
    EXPECT_TRUE(adaptor->setConfigDic(c.dic.get()));
    for (const auto& [key, value] : c.stored) EXPECT_EQ(Read(adaptor->get(key)), value) << key;
  }
  EXPECT_TRUE(adaptor->setConfigDic(nullptr));
  EXPECT_EQ(Read(adaptor->get("sonvix.audio.sample.48k")), "False");
}

TEST_F(ConfigChannelAdapterTest, FeatureListStopsAtTheFirstValueItCannotStore) {
  ASSERT_TRUE(adaptor->clear());
  EXPECT_FALSE(adaptor->setConfigDic(
      Dic({{"a.first", Text("1")}, {"a.list", NSArray::with({Text("x")})}, {"a.after", Text("1")}}).get()));
  EXPECT_EQ(Read(adaptor->get("a.first")), "True");
  EXPECT_EQ(Read(adaptor->get("a.after")), "<nil>");
}

TEST_F(ConfigChannelAdapterTest, ReadsGiveNilForUnsetAndEmptyForEmpty) {
  ASSERT_TRUE(adaptor->set("a.empty", ""));
  ASSERT_TRUE(adaptor->set("a.one", "1"));
  EXPECT_EQ(adaptor->get("a.never"), nullptr);
  EXPECT_EQ(Read(adaptor->get("a.empty")), "");
  const auto found = adaptor->getConfigDicWithKeys(NSArray::with({Text("a.one"), Text("a.never"), Text("a.empty")}).get());
  ASSERT_EQ(found->count(), 2u);
  EXPECT_EQ(Read(std::dynamic_pointer_cast<NSMutableString>(found->objectForKey("a.one"))), "True");
  EXPECT_EQ(Read(std::dynamic_pointer_cast<NSMutableString>(found->objectForKey("a.empty"))), "");
  // A value the 1,024-byte buffer cannot hold with its terminator counts as absent.
  ASSERT_TRUE(adaptor->set("a.long", std::string(1024, 'x')));
  EXPECT_EQ(adaptor->get("a.long"), nullptr);
  ASSERT_TRUE(adaptor->set("a.long", std::string(1023, 'x')));
  EXPECT_EQ(Read(adaptor->get("a.long")).size(), 1023u);
}

TEST_F(ConfigChannelAdapterTest, LocalFeaturesPickTheValueOfThisDevice) {
  auto entry = [](std::vector<std::pair<std::string, Id>> conditions, Id value) {
    return Dic({{"conditions", Dic(std::move(conditions))}, {"value", std::move(value)}});
  };
  auto features = Dic({
      {"ui.any", NSArray::with({entry({}, NSNumber::numberWithBool(true))})},
      {"ui.count", NSArray::with({entry({}, NSNumber::numberWithInteger(5))})},
      {"ui.none", NSArray::with({})},
      {"video.hw",
       NSArray::with({entry({{"os", Text("Linux")}, {"deviceModel", Text("T14")}}, Text("on")),
                      entry({{"os", Text("Linux")}, {"deviceModel", Text("X1")}}, NSNumber::numberWithBool(false))})},
  });
  EXPECT_FALSE(adaptor->localFeatureSetWithDic(Dic({{"features", features}}).get()));
  EXPECT_EQ(Read(adaptor->localGet("ui.any")), "True");
  EXPECT_EQ(Read(adaptor->localGet("ui.count")), "5");
  EXPECT_EQ(adaptor->localGet("ui.none"), nullptr);
  struct Case {
    const char* model;
    const char* value;
  } cases[] = {{"T14", "on"}, {"X1", "False"}, {"T480", "<nil>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    device["deviceModel"] = c.model;
    EXPECT_EQ(Read(adaptor->localGet("video.hw")), c.value);
  }
}

// The centre matches a condition by its whole text: a cut one could equal what another
// client reports and hand it this client's value.
TEST_F(ConfigChannelAdapterTest, RefusesAConditionTooLongForTheChannel) {
  const std::string longest(1023, 'm');
  const std::string tooLong = longest + "X";
  EXPECT_FALSE(adaptor->localSet("video.hw", Conditions({{"deviceModel", tooLong}}).get(), 1, "cut"));
  EXPECT_EQ(adaptor->localGet("video.hw"), nullptr);
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("localSet key = video.hw refused"), std::string::npos) << logLines[0];
  EXPECT_FALSE(adaptor->localSet("video.hw", Conditions({{tooLong, "T14"}}).get(), 1, "cut"));
  // The longest text that fits is taken whole (the centre asks for property values in
  // 512 bytes, so the long text here is the property's name).
  device[longest] = "T14";
  EXPECT_TRUE(adaptor->localSet("video.hw", Conditions({{longest, "T14"}}).get(), 1, "whole"));
  EXPECT_EQ(Read(adaptor->localGet("video.hw")), "whole");
}

TEST_F(ConfigChannelAdapterTest, RemoveLeavesTheKey) {
  ASSERT_TRUE(adaptor->set("a.kept", "1"));
  EXPECT_FALSE(adaptor->remove("a.kept"));
  EXPECT_EQ(Read(adaptor->get("a.kept")), "True");
}

TEST(ConfigChannelAdapterShared, ThreadsArrivingTogetherShareOneAdaptor) {
  std::vector<ConfigChannelAdapter*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &ConfigChannelAdapter::getInstance(); });
  for (auto& thread : threads) thread.join();
  for (auto* adaptor : seen) EXPECT_EQ(adaptor, seen[0]);
}
