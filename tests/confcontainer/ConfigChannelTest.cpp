// The config channel against the framework's configuration centre.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clientcommon/meetingcore/CoreLog.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/TextLogRecorder.h"

namespace containertest {
namespace {

class ChannelProperty final : public IGetClientProperty {
 public:
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override {
    if (std::strcmp(name, "os") != 0 || *length < 6) return false;
    std::strcpy(value, "linux");
    *length = 5;
    return true;
  }
};

class ConfigChannelTest : public ContainerFixture {
 protected:
  void SetUp() override {
    ContainerFixture::SetUp();
    // With a logger set, the container keeps it and makes none of its own.
    meetingcore::SetCoreLog(&m_log);
  }
  void TearDown() override {
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
  }
  ConfigChannel& Channel() { return *m_container->GetConfigChannel(); }

  testsupport::TextLogRecorder m_log;
};

TEST_F(ConfigChannelTest, EveryOperationBeforeInitAnswersZeroAndLogsNothing) {
  Start();
  char buffer[16] = {};
  uint32_t length = sizeof buffer;
  bool value = false;
  ChannelProperty property;
  const ConditionPair condition{"os", "linux"};
  m_log.Clear();
  EXPECT_EQ(Channel().Clear(), 0);
  EXPECT_EQ(Channel().Set("k", "v"), 0);
  EXPECT_EQ(Channel().Get("k", buffer, &length), 0);
  EXPECT_EQ(Channel().GetBool("k", &value), 0);
  EXPECT_EQ(Channel().LocalSet("k", &condition, 1, "v"), 0);
  EXPECT_EQ(Channel().LocalGet("k", buffer, &length), 0);
  EXPECT_EQ(Channel().SetPropInquiryInterface(&property), 0);
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ConfigChannelTest, InitNeedsAContainerWithAFrameworkAndHoldsOneCentre) {
  EXPECT_FALSE(Channel().Init(nullptr));
  EXPECT_FALSE(Channel().Init(m_container.get()));  // no framework yet
  Start();
  ASSERT_TRUE(Channel().Init(m_container.get()));
  ASSERT_EQ(Channel().Set("first", "1"), 1);
  EXPECT_TRUE(Channel().Init(m_container.get()));  // the same centre, not queried again
  char buffer[8] = {};
  uint32_t length = sizeof buffer;
  EXPECT_EQ(Channel().Get("first", buffer, &length), 1);
  EXPECT_STREQ(buffer, "1");
}

TEST_F(ConfigChannelTest, EdgeCasesAgainstTheCentre) {
  Start();
  ASSERT_TRUE(Channel().Init(m_container.get()));
  m_log.Clear();
  EXPECT_EQ(Channel().Set("", "v"), 0);
  EXPECT_EQ(Channel().Set(nullptr, "v"), 0);
  EXPECT_TRUE(m_log.Lines().empty());
  EXPECT_EQ(Channel().Set("k", nullptr), 0);
  EXPECT_EQ(Channel().Set("k", "v"), 1);
  EXPECT_EQ(m_log.Count("ConfigChannel::Set k,v.\n"), 1u);

  struct BoolCase {
    const char* text;
    int32_t result;
    bool value;
  };
  for (const BoolCase& c : {BoolCase{"true", 1, true}, BoolCase{"FALSE", 1, false}, BoolCase{"yes", 0, true}}) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Channel().Set("b", c.text), 1);
    bool value = true;  // "yes" leaves it as it was
    EXPECT_EQ(Channel().GetBool("b", &value), c.result);
    EXPECT_EQ(value, c.value);
  }
  bool value = false;
  EXPECT_EQ(Channel().GetBool("", &value), 0);
  EXPECT_EQ(Channel().GetBool("b", nullptr), 0);

  char small[2] = {};
  uint32_t length = sizeof small;
  EXPECT_EQ(Channel().Get("k", nullptr, &length), 0);
  ASSERT_EQ(Channel().Set("long", "value"), 1);
  EXPECT_EQ(Channel().Get("long", small, &length), 0);  // does not fit
  EXPECT_EQ(length, 5u);

  ChannelProperty property;
  EXPECT_EQ(Channel().SetPropInquiryInterface(nullptr), 0);
  EXPECT_EQ(Channel().SetPropInquiryInterface(&property), 1);
  const ConditionPair linux{"os", "linux"};
  const ConditionPair other{"os", "other"};
  EXPECT_EQ(Channel().LocalSet("", &linux, 1, "x"), 0);
  EXPECT_EQ(Channel().LocalSet("local", &linux, 1, nullptr), 0);
  EXPECT_EQ(Channel().LocalSet("local", &other, 1, "other"), 1);
  EXPECT_EQ(Channel().LocalSet("local", &linux, 1, "mine"), 1);
  char buffer[16] = {};
  length = sizeof buffer;
  EXPECT_EQ(Channel().LocalGet("local", buffer, &length), 1);
  EXPECT_STREQ(buffer, "mine");

  m_log.Clear();
  EXPECT_EQ(Channel().Clear(), 1);
  EXPECT_EQ(m_log.Count("ConfigChannel::Clear.\n"), 1u);
  length = sizeof buffer;
  EXPECT_EQ(Channel().Get("k", buffer, &length), 0);
}

// The feature check reads the centre through the channel and falls back to the default.
TEST_F(ConfigChannelTest, FeatureCheckReadsTheCentreWithADefault) {
  Start();
  ASSERT_TRUE(Channel().Init(m_container.get()));
  EXPECT_FALSE(m_container->CheckNewFeatureSupported(2, false));  // absent: the default
  EXPECT_TRUE(m_container->CheckNewFeatureSupported(2, true));
  EXPECT_FALSE(m_container->CheckNewFeatureSupported(7, false));
  ASSERT_EQ(Channel().Set("sonvix.video.svc2.onoff", "FALSE"), 1);
  ASSERT_EQ(Channel().Set("howlingcheck.enable", "maybe"), 1);
  EXPECT_FALSE(m_container->CheckNewFeatureSupported(2, true));
  EXPECT_TRUE(m_container->CheckNewFeatureSupported(1, false));  // not a boolean: true

  // The configuration's svc2 switch comes from the same centre.
  RoomConfig room;
  room.dwVideoWidth = 4096;
  ClientConfig client;
  m_container->GetClientConfig(&client);
  const uint32_t own = client.config.dwVideoWidth;
  ASSERT_LT(own, room.dwVideoWidth);
  m_container->MergeRoomConfig(room);
  m_container->GetClientConfig(&client);
  EXPECT_EQ(client.config.dwVideoWidth, own);
  ASSERT_EQ(Channel().Set("sonvix.video.svc2.onoff", "TRUE"), 1);
  m_container->MergeRoomConfig(room);
  m_container->GetClientConfig(&client);
  EXPECT_EQ(client.config.dwVideoWidth, room.dwVideoWidth);
}

}  // namespace
}  // namespace containertest
