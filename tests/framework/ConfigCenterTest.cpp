#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/configcenter.h"
#include "tests/framework/FrameLogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// A stand-alone centre reading its override file from `file` ("" for none).
struct Centre {
  explicit Centre(const std::string& file = "")
      : object(new CConfigCenter(nullptr, nullptr, file.c_str())) {
    object->NonDelegatingAddRef();
  }
  ~Centre() { object->NonDelegatingRelease(); }
  IConfigCenter* operator->() { return object; }
  CConfigCenter* object;
};

// Answers the properties of its map; unknown properties fail.
using Props = std::map<std::string, std::string>;

class FakeClient final : public IGetClientProperty {
 public:
  explicit FakeClient(std::map<std::string, std::string> properties) : m_properties(std::move(properties)) {}
  bool GetPropertyValue(const char* name, char* value, uint32_t* length) override {
    const auto it = m_properties.find(name);
    if (it == m_properties.end() || it->second.size() >= *length) return false;
    std::memcpy(value, it->second.c_str(), it->second.size() + 1);
    *length = static_cast<uint32_t>(it->second.size());
    return true;
  }

 private:
  std::map<std::string, std::string> m_properties;
};

std::string NetRead(Centre& c, const char* key, uint32_t capacity = 64) {
  std::vector<char> buffer(capacity + 1, '#');
  uint32_t length = capacity;
  if (!c->Get(key, buffer.data(), &length)) return "<none>";
  return buffer.data();
}

std::string LocalRead(Centre& c, const char* key) {
  char buffer[512] = {};
  uint32_t length = sizeof buffer;
  if (!c->LocalGet(key, buffer, &length)) return "<none>";
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

TEST(ConfigCenter, StoresNetworkValuesAndNeedsRoomForTheTerminatingZero) {
  Centre c;
  EXPECT_FALSE(c.object->IsFrozen());
  EXPECT_TRUE(c->Set("video.maxfps", "30"));
  EXPECT_TRUE(c->Set("video.maxfps", "25"));  // replaces
  EXPECT_TRUE(c->Set(nullptr, "x"));          // true, nothing stored
  EXPECT_TRUE(c->Set("k", nullptr));
  EXPECT_EQ(c->GetCount(), 1u);

  char buffer[8] = "#######";
  uint32_t length = 2;  // equal to the value's length: too small
  EXPECT_FALSE(c->Get("video.maxfps", buffer, &length));
  EXPECT_EQ(length, 2u);
  EXPECT_STREQ(buffer, "#######");
  length = 3;
  EXPECT_TRUE(c->Get("video.maxfps", buffer, &length));
  EXPECT_EQ(length, 2u);
  EXPECT_STREQ(buffer, "25");
  length = 8;
  EXPECT_FALSE(c->Get("absent", buffer, &length));
  EXPECT_FALSE(c->Get(nullptr, buffer, &length));
  EXPECT_FALSE(c->Get("video.maxfps", nullptr, &length));
  EXPECT_FALSE(c->Get("video.maxfps", buffer, nullptr));

  EXPECT_TRUE(c->Remove("video.maxfps"));
  EXPECT_FALSE(c->Remove("video.maxfps"));
  EXPECT_FALSE(c->Remove(nullptr));
  c->Set("a", "1");
  c->Set("b", "2");
  EXPECT_TRUE(c->Clear());
  EXPECT_EQ(c->GetCount(), 0u);
}

TEST(ConfigCenter, TypedReadsAcceptOnlyTheirForms) {
  struct Case {
    const char* text;
    int boolean;     // -1 rejected, else the value
    bool isInteger;  // accepted by GetInt64
    int64_t integer;
    bool isDecimal;  // accepted by GetDouble
    double decimal;
  };
  const Case cases[] = {
      {"true", 1, false, 0, false, 0},    {"True", 1, false, 0, false, 0},   {"TRUE", 1, false, 0, false, 0},
      {"false", 0, false, 0, false, 0},   {"FaLsE", 0, false, 0, false, 0},  {"1", -1, true, 1, true, 1},
      {"yes", -1, false, 0, false, 0},    {"TRUE ", -1, false, 0, false, 0}, {"0", -1, true, 0, true, 0},
      {"-0", -1, true, 0, true, 0},       {"42", -1, true, 42, true, 42},    {"-7", -1, true, -7, true, -7},
      {"007", -1, false, 0, false, 0},    {"+5", -1, false, 0, false, 0},    {"1.0", -1, false, 0, true, 1.0},
      {"", -1, false, 0, false, 0},       {" 5", -1, false, 0, false, 0},    {"0.5", -1, false, 0, true, 0.5},
      {"-12", -1, true, -12, true, -12},  {"3.25", -1, false, 0, true, 3.25}, {".5", -1, false, 0, false, 0},
      {"1.", -1, false, 0, false, 0},     {"1e3", -1, false, 0, false, 0},   {"01.5", -1, false, 0, false, 0},
      {"-0.5", -1, false, 0, true, -0.5}, {"5 ", -1, false, 0, false, 0},    {"-", -1, false, 0, false, 0},
      {"9223372036854775807", -1, true, std::numeric_limits<int64_t>::max(), true, 9223372036854775807.0},
      {"-9223372036854775808", -1, true, std::numeric_limits<int64_t>::min(), true, -9223372036854775808.0},
      // Beyond the 64-bit range: not an integer we can give, still a decimal.
      {"9223372036854775808", -1, false, 0, true, 9223372036854775808.0},
  };
  Centre c;
  for (const Case& k : cases) {
    c->Set("v", k.text);
    const ConditionPair none[1] = {};
    c->LocalSet("v", none, 0, k.text);
    for (const bool local : {false, true}) {
      SCOPED_TRACE(std::string(local ? "local " : "network ") + "'" + k.text + "'");
      bool b = false;
      int64_t i = 99;
      double d = 99;
      const bool okB = local ? c->LocalGetBool("v", &b) : c->GetBool("v", &b);
      const bool okI = local ? c->LocalGetInt64("v", &i) : c->GetInt64("v", &i);
      const bool okD = local ? c->LocalGetDouble("v", &d) : c->GetDouble("v", &d);
      EXPECT_EQ(okB, k.boolean != -1);
      if (okB) {
        EXPECT_EQ(b, k.boolean == 1);
      }
      EXPECT_EQ(okI, k.isInteger);
      EXPECT_EQ(i, k.isInteger ? k.integer : 99);  // untouched on failure
      EXPECT_EQ(okD, k.isDecimal);
      EXPECT_DOUBLE_EQ(d, k.isDecimal ? k.decimal : 99);
    }
  }
  bool b;
  EXPECT_FALSE(c->GetBool("absent", &b));
  EXPECT_FALSE(c->LocalGetBool("absent", &b));
  EXPECT_FALSE(c->GetBool("v", nullptr));
}

// The hand-written tests must take exactly the language of the documented expressions.
TEST(ConfigCenter, NumberTestsMatchTheirRegularExpressions) {
  const std::regex integer("^-?([1-9]\\d*|0)$");
  const std::regex decimal("^-?([1-9]\\d*\\.\\d+|0\\.\\d+|[1-9]\\d*|0)$");
  const std::string alphabet = "-01.9x ";
  std::vector<std::string> texts{""};
  for (size_t begin = 0, length = 0; length < 5; ++length) {
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i) {
      for (char ch : alphabet) texts.push_back(texts[i] + ch);
    }
    begin = end;
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(configcenter::IsIntegerText(text.c_str()), std::regex_match(text, integer)) << "'" << text << "'";
    EXPECT_EQ(configcenter::IsDecimalText(text.c_str()), std::regex_match(text, decimal)) << "'" << text << "'";
  }
}

TEST(ConfigCenter, LocalValueOfTheLongestMatchingConditionListWins) {
  Centre c;
  const ConditionPair cpuA[] = {{"cpuModel", "A"}};
  const ConditionPair cpuAgpuB[] = {{"cpuModel", "A"}, {"gpuModel", "B"}};
  ASSERT_TRUE(c->LocalSet("codec", cpuA, 1, "x"));
  ASSERT_TRUE(c->LocalSet("codec", cpuAgpuB, 2, "y"));
  ASSERT_TRUE(c->LocalSet("codec", nullptr, 0, "z"));
  EXPECT_FALSE(c->LocalSet("codec", nullptr, 1, "w"));
  EXPECT_FALSE(c->LocalSet(nullptr, cpuA, 1, "w"));
  EXPECT_FALSE(c->LocalSet("codec", cpuA, 1, nullptr));

  // Until the user interface registers its inquiry, only the unconditional value is found.
  IGetClientProperty* inquiry = nullptr;
  ASSERT_TRUE(c->GetPropInquiryInterface(&inquiry));
  EXPECT_EQ(inquiry, static_cast<IGetClientProperty*>(c.object));
  EXPECT_EQ(LocalRead(c, "codec"), "z");

  struct {
    std::map<std::string, std::string> client;
    const char* expected;
  } cases[] = {
      {{{"cpuModel", "A"}, {"gpuModel", "B"}}, "y"},
      {{{"cpuModel", "A"}, {"gpuModel", "C"}}, "x"},
      {{{"cpuModel", "D"}, {"gpuModel", "B"}}, "z"},
      {{{"cpuModel", "A"}}, "x"},  // gpuModel cannot be answered
      {{}, "z"},
  };
  for (const auto& k : cases) {
    FakeClient client(k.client);
    c->SetPropInquiryInterface(&client);
    EXPECT_EQ(LocalRead(c, "codec"), k.expected);
  }
  c->SetPropInquiryInterface(nullptr);
  EXPECT_EQ(LocalRead(c, "codec"), "<none>");
}

TEST(ConfigCenter, EqualLengthListsAreTriedInNameOrder) {
  Centre c;
  const ConditionPair gpu[] = {{"gpuModel", "G"}};
  const ConditionPair cpu[] = {{"cpuModel", "C"}};
  c->LocalSet("k", gpu, 1, "from-gpu");
  c->LocalSet("k", cpu, 1, "from-cpu");
  FakeClient client(Props{{"cpuModel", "C"}, {"gpuModel", "G"}});
  c->SetPropInquiryInterface(&client);
  EXPECT_EQ(LocalRead(c, "k"), "from-cpu");
  // The same condition set again replaces its value only.
  c->LocalSet("k", cpu, 1, "cpu-2");
  EXPECT_EQ(LocalRead(c, "k"), "cpu-2");
  EXPECT_EQ(c->LocalGetCount(), 1u);
}

TEST(ConfigCenter, LocalReadNeedsRoomAndRemovalTakesEveryValueOfTheKey) {
  frametest::FrameLogCapture log;
  Centre c;
  c->LocalSet("k", nullptr, 0, "abc");
  const ConditionPair cpu[] = {{"cpuModel", "C"}};
  c->LocalSet("k", cpu, 1, "cpu");
  char buffer[8] = "#######";
  uint32_t length = 3;
  EXPECT_FALSE(c->LocalGet("k", buffer, &length));
  EXPECT_EQ(length, 3u);
  EXPECT_STREQ(buffer, "#######");
  length = 4;
  EXPECT_TRUE(c->LocalGet("k", buffer, &length));
  EXPECT_STREQ(buffer, "abc");
  const std::vector<std::string> lines = log.Texts();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "LocalGet key = k,valLen = 3 is too small"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GetPropertyValue failed,key = cpuModel"), lines.end());

  EXPECT_TRUE(c->LocalRemove("k"));
  EXPECT_FALSE(c->LocalRemove("k"));
  EXPECT_FALSE(c->LocalRemove(nullptr));
  EXPECT_EQ(LocalRead(c, "k"), "<none>");
  c->LocalSet("a", nullptr, 0, "1");
  c->LocalSet("b", nullptr, 0, "2");
  EXPECT_EQ(c->LocalGetCount(), 2u);
  EXPECT_TRUE(c->LocalClear());
  EXPECT_EQ(c->LocalGetCount(), 0u);
}

TEST(ConfigCenter, SecretsAreMaskedInLogLines) {
  frametest::FrameLogCapture log;
  Centre c;
  const ConditionPair conditions[] = {{"accessToken", "tok-123"}, {"cpuModel", "A"}};
  c->LocalSet("proxyPassword", conditions, 2, "hunter2");
  c->LocalSet("serverKey", nullptr, 0, "k-999");
  c->LocalSet("codec", nullptr, 0, "h264");
  c->LocalSet(nullptr, nullptr, 0, "no-key-value");
  FakeClient client(Props{{"accessToken", "tok-123"}, {"cpuModel", "A"}});
  c->SetPropInquiryInterface(&client);
  EXPECT_EQ(LocalRead(c, "proxyPassword"), "hunter2");
  EXPECT_EQ(LocalRead(c, "serverKey"), "k-999");
  EXPECT_EQ(LocalRead(c, "codec"), "h264");

  std::string all;
  for (const std::string& line : log.Texts()) all += line + "\n";
  for (const char* secret : {"hunter2", "tok-123", "k-999", "no-key-value"}) EXPECT_EQ(all.find(secret), std::string::npos) << secret;
  EXPECT_NE(all.find("LocalSet key = proxyPassword,val = ******"), std::string::npos) << all;
  EXPECT_NE(all.find("LocalSet listCond[0],Property = accessToken,val = ******"), std::string::npos);
  EXPECT_NE(all.find("GetPropertyValue key = accessToken,value = ******"), std::string::npos);
  EXPECT_NE(all.find("LocalGet key = serverKey,val = ******"), std::string::npos);
  // Ordinary values stay readable.
  EXPECT_NE(all.find("LocalSet listCond[1],Property = cpuModel,val = A"), std::string::npos);
  EXPECT_NE(all.find("LocalGet key = codec,val = h264"), std::string::npos);
  for (const auto& line : log.Lines()) EXPECT_EQ(line.file, "configcenter.cpp");
}

TEST(ConfigCenter, CountersAreSharedAndExact) {
  Centre c;
  EXPECT_EQ(c->IncreaseCounter("enc", 1), 1);
  EXPECT_EQ(c->IncreaseCounter("enc", 1), 2);
  EXPECT_EQ(c->DecreaseCounter("dec", 1), -1);
  EXPECT_EQ(c->DecreaseCounter("dec", -3), 2);
  EXPECT_EQ(c->IncreaseCounter(nullptr, 5), 0);
  EXPECT_EQ(c->DecreaseCounter(nullptr, 5), 0);
  // Counters and values of one name are unrelated; clearing values keeps counters.
  c->Set("enc", "7");
  c->Clear();
  c->LocalClear();
  EXPECT_EQ(c->IncreaseCounter("enc", 0), 2);
  EXPECT_EQ(c->DecreaseCounter("min", std::numeric_limits<int64_t>::min()), std::numeric_limits<int64_t>::min());

  constexpr int kThreads = 8, kRounds = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        c->IncreaseCounter("shared", 3);
        c->DecreaseCounter("shared", 1);
        c->IncreaseCounter(("own" + std::to_string(t)).c_str(), 1);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(c->IncreaseCounter("shared", 0), int64_t{kThreads} * kRounds * 2);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(c->IncreaseCounter(("own" + std::to_string(t)).c_str(), 0), kRounds);
}

class OverrideFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string path = dir / "__configcentertest.json";
    testsupport::WriteFile(path, text);
    return path;
  }
  static bool HasWarningNaming(frametest::FrameLogCapture& log, const std::string& path, const char* what) {
    for (const auto& line : log.Lines()) {
      if (line.level == 3 && line.text.find("WARNING") != std::string::npos &&
          line.text.find(path) != std::string::npos && line.text.find(what) != std::string::npos)
        return true;
    }
    return false;
  }
  testsupport::TempDir dir;
};

TEST_F(OverrideFile, LoadsValuesFreezesAndWarns) {
  const std::string path = Write(R"(# developer settings
  {
     # network values
	"net": {"video.maxfps": "15", "number": 5, "flag": "TRUE"},
  "local": {
    "codec": [
      {"conditions": {"cpuModel": "A"}, "value": "x"},
      {"conditions": {}, "value": "z"},
      {"conditions": {"cpuModel": "A"}},
      {"conditions": "cpuModel", "value": "bad"},
      {"conditions": {"cpuModel": "B"}, "value": 7}
    ],
    "notArray": {"conditions": {}, "value": "q"}
  }
  }
)");
  frametest::FrameLogCapture log;
  testing::internal::CaptureStderr();
  Centre c(path);
  const std::string terminal = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(c.object->IsFrozen());
  EXPECT_TRUE(HasWarningNaming(log, path, "is in force"));
  EXPECT_NE(terminal.find("WARNING: config override file " + path + " is in force"), std::string::npos);
  EXPECT_EQ(NetRead(c, "video.maxfps"), "15");
  EXPECT_EQ(NetRead(c, "number"), "<none>");
  bool flag = false;
  EXPECT_TRUE(c->GetBool("flag", &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(c->GetCount(), 2u);
  EXPECT_EQ(c->LocalGetCount(), 1u);
  EXPECT_EQ(LocalRead(c, "codec"), "z");
  FakeClient client(Props{{"cpuModel", "A"}});
  c->SetPropInquiryInterface(&client);  // the inquiry registration still works
  EXPECT_EQ(LocalRead(c, "codec"), "x");

  // Changes answer true, change nothing, and say why.
  log.Clear();
  const ConditionPair none[1] = {};
  EXPECT_TRUE(c->Set("video.maxfps", "60"));
  EXPECT_TRUE(c->Remove("video.maxfps"));
  EXPECT_TRUE(c->Clear());
  EXPECT_TRUE(c->LocalSet("codec", none, 0, "changed"));
  EXPECT_TRUE(c->LocalRemove("codec"));
  EXPECT_TRUE(c->LocalClear());
  EXPECT_EQ(NetRead(c, "video.maxfps"), "15");
  EXPECT_EQ(LocalRead(c, "codec"), "x");
  for (const char* op : {"Set", "Remove", "Clear", "LocalSet", "LocalRemove", "LocalClear"})
    EXPECT_TRUE(HasWarningNaming(log, path, op)) << op;
  // Counters are not frozen.
  EXPECT_EQ(c->IncreaseCounter("n", 2), 2);
}

TEST_F(OverrideFile, KeepsTheFirstTwentyStringConditions) {
  std::string conditions;
  for (int i = 0; i < 25; ++i) {
    if (i == 3) conditions += "\"num\": 4, ";  // not a string: does not count
    conditions += "\"p" + std::to_string(i) + "\": \"v\"" + (i < 24 ? ", " : "");
  }
  const std::string path = Write("{\"local\": {\"k\": [{\"conditions\": {" + conditions + "}, \"value\": \"hit\"}]}}");
  Centre c(path);
  ASSERT_TRUE(c.object->IsFrozen());
  std::map<std::string, std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty["p" + std::to_string(i)] = "v";
  FakeClient client(twenty);  // cannot answer p20..p24 nor num
  c->SetPropInquiryInterface(&client);
  EXPECT_EQ(LocalRead(c, "k"), "hit");
  twenty.erase("p19");  // p19 is the twentieth string condition: it was kept
  FakeClient nineteen(twenty);
  c->SetPropInquiryInterface(&nineteen);
  EXPECT_EQ(LocalRead(c, "k"), "<none>");
}

TEST_F(OverrideFile, FilesThatDoNotParseAsAnObjectLeaveTheCentreOpen) {
  struct {
    const char* text;
    bool frozen;
  } cases[] = {
      {"{}", true},
      {"# only a comment\n   \n\t{ }\n", true},
      {"{\"net\": {\"a\": \"1\",}}", false},  // strict JSON: no trailing comma
      {"{\"net\": {\"a\":\n\"1\"}}", true},      // line ends are dropped between tokens
      {"{\"net\": {\"a\": \"1", false},
      {"[1, 2]", false},
      {"", false},
  };
  for (const auto& k : cases) {
    frametest::FrameLogCapture log;
    Centre c(Write(k.text));
    EXPECT_EQ(c.object->IsFrozen(), k.frozen) << k.text;
    EXPECT_EQ(HasWarningNaming(log, dir.path(), "is in force"), k.frozen) << k.text;
    if (!k.frozen) {
      EXPECT_TRUE(c->Set("a", "2"));
      EXPECT_EQ(NetRead(c, "a"), "2");
    }
  }
  Centre missing(dir / "absent.json");
  EXPECT_FALSE(missing.object->IsFrozen());
}

TEST_F(OverrideFile, IsReadFromTheWorkingDirectoryByDefault) {
  Write("{\"net\": {\"from\": \"file\"}}");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  auto* object = new CConfigCenter(nullptr, nullptr);
  object->NonDelegatingAddRef();
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_TRUE(object->IsFrozen());
  char buffer[16];
  uint32_t length = sizeof buffer;
  EXPECT_TRUE(object->Get("from", buffer, &length));
  EXPECT_STREQ(buffer, "file");
  object->NonDelegatingRelease();
}

TEST(ConfigCenter, AnswersItsInterfaceThroughTheOwner) {
  Centre c;
  void* out = nullptr;
  EXPECT_EQ(c->QueryInterface(IID_IConfigCenter, &out), S_OK);
  EXPECT_EQ(out, static_cast<IConfigCenter*>(c.object));
  c->Release();
  EXPECT_EQ(c->QueryInterface(IID_IConfigCenter, nullptr), E_POINTER);
}

}  // namespace
