// The feature configuration channel over the framework's real configuration centre.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gantrel/framework/configcenter.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "windows/client/meetingcore/AppConfig.h"
#include "windows/client/meetingcore/ConfigChannel.h"

namespace appconfigtest {
namespace {

using meetingcore::AppDeviceInfo;
using meetingcore::ConfigChannel;

// A channel initialised over a stand-alone centre (no override file).
struct ChannelKit {
  ChannelKit() : center(new CConfigCenter(nullptr, nullptr, "")) {
    center->NonDelegatingAddRef();
    channel = std::make_unique<ConfigChannel>(&config);
    EXPECT_EQ(channel->Init(static_cast<IConfigCenter*>(center)), 1);
  }
  ~ChannelKit() {
    channel.reset();
    center->NonDelegatingRelease();
  }
  std::string Net(const char* key) {
    char buffer[512] = {};
    uint32_t length = sizeof buffer;
    return center->Get(key, buffer, &length) ? buffer : "<none>";
  }
  std::string Local(const char* key) {
    char buffer[512] = {};
    uint32_t length = sizeof buffer;
    return center->LocalGet(key, buffer, &length) ? buffer : "<none>";
  }
  void Devices(const std::wstring& cpu, const std::wstring& cameras = L"") {
    AppDeviceInfo info;
    info.cpuModel = cpu;
    info.camaraModel = cameras;
    info.os = L"Debian";
    info.brand = L"Lenovo";
    channel->SetDeviceProperties(info);
  }

  meetingcore::AppConfig config;
  CConfigCenter* center;
  std::unique_ptr<ConfigChannel> channel;
};

TEST(ConfigChannel, LocalFeatureTexts) {
  const struct {
    const char* behaviour;
    const wchar_t* text;
    const char* key;
    const char* expected;
  } rows[] = {
      {"true with empty conditions", LR"({"a":[{"value":true,"conditions":{}}]})", "a", "true"},
      {"2.5 with six decimals", LR"({"a":[{"value":2.5,"conditions":{}}]})", "a", "2.500000"},
      {"integer in decimal", LR"({"a":[{"value":-7,"conditions":{}}]})", "a", "-7"},
      {"string unchanged", LR"({"a":[{"value":"x y","conditions":{}}]})", "a", "x y"},
      {"an array of conditions ends that key", LR"({"a":[{"value":1,"conditions":[]},{"value":2,"conditions":{}}],
          "b":[{"value":3,"conditions":{}}]})", "a", "<none>"},
      {"the next key still loads", LR"({"a":[{"value":1,"conditions":[]}],"b":[{"value":3,"conditions":{}}]})", "b",
       "3"},
      {"missing conditions end the key", LR"({"a":[{"value":1},{"value":2,"conditions":{}}]})", "a", "<none>"},
      {"an empty value is skipped", LR"({"a":[{"value":"","conditions":{}},{"value":"v","conditions":{}}]})", "a",
       "v"},
      {"an object value is skipped", LR"({"a":[{"value":{},"conditions":{}},{"value":4,"conditions":{}}]})", "a",
       "4"},
      {"a met condition wins over none", LR"({"a":[{"value":"any","conditions":{}},
          {"value":"deb","conditions":{"os":"Debian"}}]})", "a", "deb"},
      {"a condition that is not a text drops its alternative",
       LR"({"a":[{"value":"n","conditions":{"os":5}},{"value":"y","conditions":{}}]})", "a", "y"},
      {"not JSON", LR"({"a":[)", "a", "<none>"},
      {"not an object", LR"([{"value":1}])", "a", "<none>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.behaviour);
    ChannelKit kit;
    kit.Devices(L"Intel(R) Core(TM) i5-8250U");
    kit.channel->LoadLocalFeature(row.text, int(std::wcslen(row.text)) + 8);
    EXPECT_EQ(kit.Local(row.key), row.expected);
  }
}

TEST(ConfigChannel, NetFeatureTexts) {
  const struct {
    const wchar_t* text;
    const char* key;
    const char* expected;
  } rows[] = {
      {LR"([{"code":"k","value":7}])", "k", "7"},
      {LR"([{"code":"k","value":false}])", "k", "false"},
      {LR"([{"code":"k","value":"on"}])", "k", "on"},
      {LR"([{"code":7,"value":"on"},{"code":"7","value":"x"}])", "7", "x"},
      {LR"([{"code":"k","value":2.5}])", "k", "<none>"},
      {LR"([1,{"code":"k","value":1}])", "k", "1"},
      {LR"({"code":"k","value":1})", "k", "<none>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::string(row.text, row.text + std::wcslen(row.text)));
    ChannelKit kit;
    kit.channel->LoadNetFeature(row.text, int(std::wcslen(row.text)) + 8);
    EXPECT_EQ(kit.Net(row.key), row.expected);
  }
}

TEST(ConfigChannel, ATextThatDoesNotFitItsSizeLoadsNothing) {
  ChannelKit kit;
  const wchar_t* text = LR"([{"code":"k","value":1}])";
  const int length = int(std::wcslen(text));
  kit.channel->LoadNetFeature(text, length + 1);
  EXPECT_EQ(kit.Net("k"), "<none>");
  kit.channel->LoadNetFeature(text, 0);
  EXPECT_EQ(kit.Net("k"), "<none>");
  kit.channel->LoadNetFeature(text, length + 2);
  EXPECT_EQ(kit.Net("k"), "1");
}

TEST(ConfigChannel, DeeplyNestedTextIsRefusedWithoutExhaustingTheStack) {
  ChannelKit kit;
  std::wstring deep(200000, L'[');
  kit.channel->LoadNetFeature(deep.c_str(), int(deep.size()) + 8);
  kit.channel->LoadLocalFeature(deep.c_str(), int(deep.size()) + 8);
  EXPECT_EQ(kit.center->GetCount(), 0u);
}

TEST(ConfigChannel, Svc2IsForcedOffOnATerminalWithoutTheDongleCode) {
  const struct {
    int terminalType;
    const wchar_t* productId;
    const char* key;
    const char* expected;
  } rows[] = {
      {12, L"KQT200", "sonvix.video.svc2.onoff", "false"},
      {12, L"AKQSD1", "sonvix.video.svc2.onoff", "true"},
      {13, L"KQT200", "sonvix.video.svc2.onoff", "true"},
      {12, L"KQT200", "sonvix.video.svc2.onoff.x", "true"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.terminalType);
    ChannelKit kit;
    meetingcore::ProductInfo info;
    info.nTerminalType2 = row.terminalType;
    info.strProductID = row.productId;
    kit.config.SetProductInfo(info);
    EXPECT_EQ(kit.channel->Set(row.key, "true"), 1);
    EXPECT_EQ(kit.Net(row.key), row.expected);
  }
}

TEST(ConfigChannel, GetPropertyValueFillsTheBufferAndReportsTheFullLength) {
  ChannelKit kit;
  kit.Devices(L"ABCDEFGHIJ");
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  uint32_t length = 4;
  ASSERT_TRUE(kit.channel->GetPropertyValue("cpuModel", buffer, &length));
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(std::string(buffer, 5), "ABCD#") << "no terminator, nothing past the given length";
  length = 8;
  ASSERT_TRUE(kit.channel->GetPropertyValue("os", buffer, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(buffer, 8), std::string("Debian\0\0", 8));
  EXPECT_FALSE(kit.channel->GetPropertyValue("unknown", buffer, &length));

  AppDeviceInfo info;
  info.brand = std::wstring(510, L'b');
  info.gpuModel = std::wstring(511, L'g');
  kit.channel->SetDeviceProperties(info);
  char big[600];
  length = sizeof big;
  ASSERT_TRUE(kit.channel->GetPropertyValue("brand", big, &length));
  EXPECT_EQ(length, 510u);
  length = sizeof big;
  ASSERT_TRUE(kit.channel->GetPropertyValue("gpuModel", big, &length));
  EXPECT_EQ(length, 0u) << "a longer entry is stored empty";
}

// A condition naming part of a checked property holds; the property keeps its whole
// value, so a second feature naming another part of it holds too.
TEST(ConfigChannel, SubstringConditionsHoldAndLeaveThePropertyWhole) {
  ChannelKit kit;
  kit.Devices(L"Intel(R) Core(TM) i5-8250U", L"USB Cam A;HD Cam B;");
  kit.channel->LoadLocalFeature(LR"({"first":[{"value":"on","conditions":{"cpuModel":"i5-8250U"}}],
                                    "second":[{"value":"on","conditions":{"cpuModel":"Intel"}}],
                                    "cam":[{"value":"hd","conditions":{"camaraModel":"HD Cam"}}],
                                    "miss":[{"value":"on","conditions":{"cpuModel":"AMD"}}]})",
                                4096);
  EXPECT_EQ(kit.Local("first"), "on");
  EXPECT_EQ(kit.Local("second"), "on");
  EXPECT_EQ(kit.Local("cam"), "hd");
  EXPECT_EQ(kit.Local("miss"), "<none>");
  char value[64] = {};
  uint32_t length = sizeof value;
  ASSERT_TRUE(kit.channel->GetPropertyValue("cpuModel", value, &length));
  EXPECT_STREQ(value, "Intel(R) Core(TM) i5-8250U");

  // Unchecked properties go to the centre as they are: a whole-value match only.
  kit.channel->LoadLocalFeature(LR"({"brandv":[{"value":"on","conditions":{"brand":"Len"}}]})", 4096);
  EXPECT_EQ(kit.Local("brandv"), "<none>");
}

TEST(ConfigChannel, WithoutACentreEveryOperationAnswersZero) {
  wincoretest::ClientLogRecorder log;
  meetingcore::AppConfig config;
  ConfigChannel channel(&config);
  EXPECT_EQ(channel.Init(nullptr), 0);
  EXPECT_EQ(log.CountContaining("ConfigChannel::Init failed,hr = 80004003"), 1u);
  char buffer[8];
  EXPECT_EQ(channel.Set("k", "v"), 0);
  EXPECT_EQ(channel.Get("k", buffer, 8), 0);
  EXPECT_EQ(channel.LocalSet("k", nullptr, 0, "v"), 0);
  EXPECT_EQ(channel.LocalGet("k", buffer, 8), 0);
  EXPECT_EQ(channel.Clear(true, true), 0);
}

TEST(ConfigChannel, ClearAndReleaseEmptyTheCentre) {
  ChannelKit kit;
  kit.channel->LoadNetFeature(LR"([{"code":"n","value":1}])", 64);
  kit.channel->LoadLocalFeature(LR"({"l":[{"value":1,"conditions":{}}]})", 64);
  EXPECT_EQ(kit.channel->Clear(true, false), 1);
  EXPECT_EQ(kit.Local("l"), "<none>");
  EXPECT_EQ(kit.Net("n"), "1");
  kit.channel.reset();
  EXPECT_EQ(kit.Net("n"), "<none>");
  IGetClientProperty* inquiry = reinterpret_cast<IGetClientProperty*>(1);
  ASSERT_TRUE(kit.center->GetPropInquiryInterface(&inquiry));
  EXPECT_EQ(inquiry, nullptr);
}

TEST(ConfigChannel, SecretValuesStayOutOfTheLog) {
  wincoretest::ClientLogRecorder log;
  ChannelKit kit;
  kit.channel->LoadNetFeature(LR"([{"code":"upload.password","value":"hunter2"},{"code":"api.token","value":"t0k3n"}])",
                              256);
  EXPECT_EQ(kit.Net("upload.password"), "hunter2");
  EXPECT_EQ(log.CountContaining("hunter2"), 0u);
  EXPECT_EQ(log.CountContaining("t0k3n"), 0u);
  EXPECT_EQ(log.CountContaining("ConfigChannel::Set upload.password,******. Result:Ok."), 1u);
}

}  // namespace
}  // namespace appconfigtest
