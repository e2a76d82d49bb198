// Configuration conditions: the texts, their limit, and the pair the configuration
// centre takes through the meeting core's channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/ConfigCentreContainer.h"
#include "ui/bridges/conversions/ConfigCondition.h"
#include "ui/bridges/objects/FeatureConfigCondition.h"

namespace {

std::shared_ptr<FeatureConfigCondition> Condition(const std::string& property, const std::string& value) {
  auto object = std::make_shared<FeatureConfigCondition>();
  object->property->setString(property);
  object->value->setString(value);
  return object;
}

void Dirty(ConfigCondition& condition) {
  std::strcpy(condition.property(), "stale");
  std::strcpy(condition.value(), "stale");
}

}  // namespace

TEST(ConfigConditionTest, CopiesTextsUpToTheirBuffers) {
  const std::string fits(ConfigCondition::kBufferBytes - 1, 'p');
  const std::string tooLong(ConfigCondition::kBufferBytes, 'v');
  std::string cjkTooLong;  // 342 characters, 1,026 bytes
  for (int i = 0; i < 342; ++i) cjkTooLong += "\xE4\xB8\xAD";
  const std::string withNul("linux\0-beta", 11);  // read up to the NUL it would say "linux"
  struct Case {
    const char* name;
    std::shared_ptr<FeatureConfigCondition> object;
    bool answer;
    std::string property, value;
  } cases[] = {
      {"plain", Condition("os", "linux"), true, "os", "linux"},
      {"utf8", Condition("lang", "\xE4\xB8\xAD\xE6\x96\x87"), true, "lang", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"nil object", nullptr, true, "", ""},
      {"1,023 bytes", Condition(fits, fits), true, fits, fits},
      {"1,024 bytes of value", Condition("os", tooLong), false, "", ""},
      {"1,024 bytes of name", Condition(tooLong, "linux"), false, "", ""},
      {"long in bytes, not in characters", Condition("os", cjkTooLong), false, "", ""},
      {"a NUL in the value", Condition("os", withNul), false, "", ""},
      {"a NUL in the name", Condition(withNul, "linux"), false, "", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigCondition condition;
    Dirty(condition);
    EXPECT_EQ(ConfigConditionObjToConfigCondition(c.object.get(), condition), c.answer);
    EXPECT_EQ(std::string(condition.property()), c.property);
    EXPECT_EQ(std::string(condition.value()), c.value);
    EXPECT_EQ(condition.pair().name, condition.property());
    EXPECT_EQ(condition.pair().value, condition.value());
  }
  auto nilTexts = Condition("os", "linux");
  nilTexts->property = nullptr;
  nilTexts->value = nullptr;
  ConfigCondition condition;
  Dirty(condition);
  EXPECT_TRUE(ConfigConditionObjToConfigCondition(nilTexts.get(), condition));
  EXPECT_STREQ(condition.property(), "");
  EXPECT_STREQ(condition.value(), "");
}

namespace {

class Properties final : public IGetClientProperty {
 public:
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override {
    const std::string answer = std::strcmp(name, "os") == 0 ? os : std::strcmp(name, "edition") == 0 ? edition : "";
    if (answer.empty() || *length <= answer.size()) return false;
    std::memcpy(value, answer.c_str(), answer.size() + 1);
    *length = uint32_t(answer.size());
    return true;
  }
  std::string os = "linux", edition = "pro";
};

}  // namespace

// Two conditions converted from the interface's objects select a local value of the
// framework's configuration centre exactly while both properties hold.
TEST(ConfigConditionTest, PairsReachTheConfigurationCentre) {
  testsupport::ConfigCentreContainer container;
  ASSERT_TRUE(container.ok());
  ConfigChannel& channel = *container.channel();
  Properties properties;
  ASSERT_EQ(channel.SetPropInquiryInterface(&properties), 1);

  ConfigCondition conditions[2];
  ASSERT_TRUE(ConfigConditionObjToConfigCondition(Condition("os", "linux").get(), conditions[0]));
  ASSERT_TRUE(ConfigConditionObjToConfigCondition(Condition("edition", "pro").get(), conditions[1]));
  const ConditionPair pairs[2] = {conditions[0].pair(), conditions[1].pair()};
  ASSERT_EQ(channel.LocalSet("ui.feature", nullptr, 0, "off"), 1);
  ASSERT_EQ(channel.LocalSet("ui.feature", pairs, 2, "on"), 1);

  char buffer[16] = {};
  uint32_t length = sizeof buffer;
  EXPECT_EQ(channel.LocalGet("ui.feature", buffer, &length), 1);
  EXPECT_STREQ(buffer, "on");
  properties.edition = "basic";
  length = sizeof buffer;
  EXPECT_EQ(channel.LocalGet("ui.feature", buffer, &length), 1);
  EXPECT_STREQ(buffer, "off");
}
