/*
 * Tests the rfb parameter types, the binding of log channels, key remapping and the text helpers,
 * mostly by comparing exact texts. The fixture binds the channels to one recording logger before a
 * test and unbinds them after it, so a test can take the recorded lines and compare them whole.
 * The logger, the global parameter set and the key map are shared by the whole process. Tests that
 * fill the key map therefore empty it again, and defaults are read from the default text, not from
 * the current value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "rdr/Exception.h"
#include "rfb/Configuration.h"
#include "rfb/KeyRemapper.h"
#include "rfb/LogWriter.h"
#include "rfb/ServerCore.h"
#include "rfb/util.h"
#include "tests/rfb/RecordingLogger.h"

// One logger for the whole process, built on the first call. Channels are bound to it by its name,
// so a call has to come before any SetLogParams that names TestLog; otherwise the name is not
// found and the channel is left unbound.
RecordingLogger& TestLog() {
  static RecordingLogger logger("TestLog");
  return logger;
}

namespace {

// Takes over a text allocated with new[] and frees it, so the argument must not be used afterwards
// and must not be a literal. Null becomes "<null>", which keeps it apart from an empty text in a
// comparison.
std::string Text(char* text) {
  std::unique_ptr<char[]> owned(text);
  return text ? std::string(text) : std::string("<null>");
}

// Built at namespace scope so that the channel is registered before a test looks it up by name.
rfb::LogWriter testChannel("ParamTest");

}  // namespace

class Parameters : public ::testing::Test {
 protected:
  void SetUp() override {
    TestLog();
    // Level 100 also lets debug lines through. Take comes after the binding, so each test starts
    // with no lines left from earlier ones.
    ASSERT_TRUE(rfb::LogWriter::SetLogParams("*:TestLog:100"));
    TestLog().Take();
  }
  void TearDown() override { rfb::LogWriter::SetLogParams("*::0"); }
};

// The cases run in order on one parameter, so a refused text must show the value set before it:
// "maybe" follows "1" and leaves the flag true.
TEST_F(Parameters, BoolWordsInAnyCaseAndTheEmptyTextAreReadOthersRefusedAndLogged) {
  rfb::BoolParameter flag("TestFlag", "a test flag", false);
  struct Case {
    const char* text;
    bool accepted;
    bool value;
  };
  const Case cases[] = {{"", true, true},     {"0", true, false},   {"YES", true, true},  {"Off", true, false},
                        {"tRuE", true, true}, {"no", true, false},  {"On", true, true},   {"FALSE", true, false},
                        {"1", true, true},    {"maybe", false, true}, {"2", false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(flag.setParam(c.text), c.accepted) << c.text;
    EXPECT_EQ(bool(flag), c.value) << c.text;
  }
  const auto lines = TestLog().Take();
  // Only the two refused texts log, one line each, in the form channel|level|message.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Config|0|Bool parameter TestFlag: invalid value 'maybe'");
  EXPECT_EQ(Text(flag.valueText()), "1");
  EXPECT_EQ(Text(flag.defaultText()), "0");
  EXPECT_TRUE(flag.isBoolean());
  // An immutable parameter still answers true to setParam but ignores the text, so the result does
  // not tell whether the value changed.
  flag.makeImmutable();
  EXPECT_TRUE(flag.setParam("0"));
  EXPECT_TRUE(bool(flag));
}

TEST_F(Parameters, IntegersOutsideTheirRangeAreRefusedAndTheValueKept) {
  rfb::IntParameter seconds("TestSeconds", "a test count", 3600, 0, 2147483647);
  EXPECT_FALSE(seconds.setParam("-1"));
  EXPECT_EQ(int(seconds), 3600);
  EXPECT_TRUE(seconds.setParam("15"));
  EXPECT_EQ(int(seconds), 15);
  // A text that is not a number is refused, not read as 0 (no time-out at all).
  for (const char* bad : {"", "abc", "12x", "0x10", " "}) {
    EXPECT_FALSE(seconds.setParam(bad)) << bad;
    EXPECT_EQ(int(seconds), 15) << bad;
  }
  // Blanks around a number are skipped, while the lone blank above has no number and is refused.
  EXPECT_TRUE(seconds.setParam(" 42 "));
  EXPECT_EQ(int(seconds), 42);
  // Far beyond int saturates and is refused by the range of a narrower parameter.
  rfb::IntParameter small("TestSmall", "a small count", 5, 0, 10);
  EXPECT_FALSE(small.setParam("99999999999999999999"));
  // The int overload is held to the same range as the text: 11 is above 10, so 5 stays.
  EXPECT_FALSE(small.setParam(11));
  EXPECT_EQ(int(small), 5);
  EXPECT_EQ(Text(small.valueText()), "5");
}

TEST_F(Parameters, BinaryValuesAreHexadecimalAndARefusedTextKeepsTheValue) {
  rfb::BinaryParameter bytes("TestBytes", "test bytes", nullptr, 0);
  EXPECT_TRUE(bytes.setParam("00ff"));
  void* data = nullptr;
  size_t len = 0;
  // The caller gets a block of its own and has to free it as the uint8_t array it is; delete[] on
  // a void pointer is undefined.
  bytes.getData(&data, &len);
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(static_cast<uint8_t*>(data)[0], 0);
  EXPECT_EQ(static_cast<uint8_t*>(data)[1], 255);
  delete[] static_cast<uint8_t*>(data);
  // The first text has an odd number of digits and the last fails only at its second digit.
  // Neither may leave a half-read value, which the next line checks.
  for (const char* bad : {"0ff", "zz", "0g"}) EXPECT_FALSE(bytes.setParam(bad)) << bad;
  EXPECT_EQ(Text(bytes.valueText()), "00ff");
  EXPECT_TRUE(bytes.setParam("AbCd"));
  // The text is built afresh from the stored bytes, so upper-case digits come back in lower case.
  EXPECT_EQ(Text(bytes.valueText()), "abcd");
  EXPECT_TRUE(bytes.setParam(""));
  EXPECT_EQ(Text(bytes.valueText()), "");
}

TEST_F(Parameters, StringsRefuseNullAndHandOutCopies) {
  EXPECT_THROW(rfb::StringParameter("TestNullDefault", "null default", nullptr), rdr::Exception);
  rfb::StringParameter text("TestText", "a test text", "first");
  try {
    text.setParam(static_cast<const char*>(nullptr));
    FAIL() << "no exception";
  } catch (const rdr::Exception& e) {
    EXPECT_STREQ(e.str(), "setParam(<null>) not allowed");
  }
  // The copy is taken before the change and compared after it, which proves it is separate from
  // the parameter's own storage. The caller frees it.
  char* copy = text.getData();
  text.setParam("second");
  EXPECT_STREQ(copy, "first");
  delete[] copy;
  EXPECT_EQ(Text(text.valueText()), "second");
  EXPECT_EQ(Text(text.defaultText()), "first");
}

// A reader on another thread always sees a whole value.
TEST_F(Parameters, AStringSetWhileAnotherThreadReadsIsAlwaysWhole) {
  // The three possible values differ in length and letters, so a mix of two of them cannot pass
  // for a whole one. The 40 letters are seen only until the writer's first pass.
  rfb::StringParameter text("TestRace", "a raced text", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
  rfb::IntParameter number("TestRaceInt", "a raced int", 0);
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      text.setParam(i % 2 ? "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" : "a");
      number.setParam(i);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    const std::string value = text.getValue();
    // EXPECT rather than ASSERT matters here: ASSERT would return from the test while writer is
    // still joinable, and destroying such a thread ends the process.
    EXPECT_TRUE(value == "a" || value == std::string(40, 'a') || value == std::string(56, 'b')) << value;
    EXPECT_GE(int(number), 0);
  }
  writer.join();
}

// A channel writes on one thread while another rebinds it through "Log".
TEST_F(Parameters, AChannelWritesWhileAnotherThreadRebindsIt) {
  std::thread binder([] {
    // Even passes unbind the channel and odd ones bind it; the last, 299, binds.
    for (int i = 0; i < 300; ++i) rfb::logParams.setParam(i % 2 ? "ParamTest:TestLog:100" : "ParamTest::0");
  });
  for (int i = 0; i < 300; ++i) testChannel.info("line %d", i);
  binder.join();
  // Lines written while the channel is unbound are lost, so their number differs from run to run.
  // Only the start of each one is checked: rfind with position 0 matches at the beginning or not
  // at all.
  for (const std::string& line : TestLog().Take()) EXPECT_EQ(line.rfind("ParamTest|30|line ", 0), 0u) << line;
}

TEST(ServerParameters, AreInTheGlobalSetWithTheirDefaultsAndRanges) {
  struct Case {
    const char* name;
    const char* defaultText;
  };
  const Case cases[] = {{"IdleTimeout", "3600"},       {"ClientWaitTimeMillis", "20000"}, {"CompareFB", "1"},
                        {"Protocol3.3", "0"},          {"AlwaysShared", "0"},             {"NeverShared", "0"},
                        {"DisconnectClients", "1"},    {"AcceptKeyEvents", "1"},          {"AcceptPointerEvents", "1"},
                        {"AcceptCutText", "1"},        {"SendCutText", "1"},              {"QueryConnect", "0"},
                        {"MaxCutText", "262144"},      {"BlacklistThreshold", "5"},       {"BlacklistTimeout", "10"},
                        {"SecurityTypes", "VncAuth"},  {"ReverseSecurityTypes", "None"},  {"PasswordFile", ""},
                        {"Password", ""},              {"Log", ""},                       {"RemapKeys", ""}};
  for (const Case& c : cases) {
    rfb::VoidParameter* found = nullptr;
    for (rfb::VoidParameter* p = rfb::Config::global()->getHead(); p; p = p->getNext())
      if (std::string(p->getName()) == c.name) found = p;
    // ASSERT, because found is dereferenced just below.
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(Text(found->defaultText()), c.defaultText) << c.name;
    EXPECT_NE(std::string(found->getDescription()), "") << c.name;
  }
  EXPECT_STREQ(rfb::Config::global()->getName(), "Global");
  EXPECT_FALSE(rfb::Server::idleTimeout.setParam(-1));
  EXPECT_FALSE(rfb::Server::clientWaitTimeMillis.setParam(-1));
  // Unlike the two time-outs above, maxCutText takes a negative number. The parameter is shared by
  // the process, so the next line puts its default back.
  EXPECT_TRUE(rfb::Server::maxCutText.setParam(-5));
  EXPECT_TRUE(rfb::Server::maxCutText.setParam(262144));
}

TEST_F(Parameters, LogBindsChannelsByItemAndStopsAtTheFirstBadOne) {
  ::testing::internal::CaptureStderr();
  // An item needs three parts, channel:logger:level. This one has two, and the complaint goes to
  // stderr, not to a logger.
  EXPECT_FALSE(rfb::LogWriter::SetLogParams("ParamTest:TestLog"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to parse log params:ParamTest:TestLog\n");

  // Info and error pass at 30, debug does not.
  EXPECT_TRUE(rfb::logParams.setParam("*:TestLog:30"));
  testChannel.info("info %d", 1);
  testChannel.debug("debug %d", 2);
  testChannel.error("error %d", 3);
  EXPECT_EQ(TestLog().Take(), (std::vector<std::string>{"ParamTest|30|info 1", "ParamTest|0|error 3"}));

  // Setting "Log" unbinds everything first; the item before the bad one stays.
  ::testing::internal::CaptureStderr();
  // Items are handled from left to right: ParamTest is bound, NoSuchChannel stops the run, and
  // Config is never reached, so its error below is lost.
  EXPECT_FALSE(rfb::logParams.setParam("ParamTest:TestLog:100,NoSuchChannel:TestLog:100,Config:TestLog:100"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no logwriter found! NoSuchChannel\n");
  testChannel.debug("still bound");
  // Channels are found by name in any case; "config" finds Config.
  rfb::LogWriter::find("config")->error("not bound");
  EXPECT_EQ(TestLog().Take(), std::vector<std::string>{"ParamTest|100|still bound"});
  // The parameter keeps the whole text although setParam returned false.
  EXPECT_EQ(Text(rfb::logParams.valueText()), "ParamTest:TestLog:100,NoSuchChannel:TestLog:100,Config:TestLog:100");

  // An unknown logger unbinds the channel.
  ::testing::internal::CaptureStderr();
  // Only a malformed item or an unknown channel makes the call fail; an unknown logger still gives
  // true. ParamTest was bound until here, so the silence below comes from this call.
  EXPECT_TRUE(rfb::LogWriter::SetLogParams("paramtest:NoSuchLogger:100"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no logger found! NoSuchLogger\n");
  testChannel.error("nowhere");
  EXPECT_TRUE(TestLog().Take().empty());
  EXPECT_EQ(rfb::Logger::find("testlog"), &TestLog());
}

TEST_F(Parameters, RemapKeysMapsBothWaysWithLessThanAndSkipsABadItem) {
  // The bad item is logged and skipped, and the call still returns true. "<>" swaps two keys and
  // "->" maps one way, so 0x62 stays 0x62. The unknown "=>" is read as "->" with a warning.
  EXPECT_TRUE(rfb::remapKeys.setParam("0xffe1<>0xffe2,nonsense,0x61->0x62,0x63=>0x64"));
  const rfb::KeyRemapper& map = rfb::KeyRemapper::defInstance();
  EXPECT_EQ(map.mapKeysym(0xffe1), 0xffe2u);
  EXPECT_EQ(map.mapKeysym(0xffe2), 0xffe1u);
  EXPECT_EQ(map.mapKeysym(0x61), 0x62u);
  EXPECT_EQ(map.mapKeysym(0x62), 0x62u);
  EXPECT_EQ(map.mapKeysym(0x63), 0x64u);
  EXPECT_EQ(map.mapKeysym(0x41), 0x41u);
  EXPECT_EQ(TestLog().Take(), (std::vector<std::string>{"KeyRemapper|0|warning: bad mapping nonsense",
                                                        "KeyRemapper|0|warning: unknown operation =>, assuming ->"}));
  // A new text replaces the whole table, so 0xffe1 maps to itself again. The map reference taken
  // earlier stays valid and shows the change.
  EXPECT_TRUE(rfb::remapKeys.setParam(""));
  EXPECT_EQ(map.mapKeysym(0xffe1), 0xffe1u);
}

// A null text is refused before it empties the key table or unbinds the channels.
TEST_F(Parameters, NullKeyMapAndLogTextsChangeNothing) {
  // One mapping is put in first, so that an emptied table would show after the throw.
  ASSERT_TRUE(rfb::remapKeys.setParam("0x61->0x62"));
  EXPECT_THROW(rfb::remapKeys.setParam(static_cast<const char*>(nullptr)), rdr::Exception);
  EXPECT_EQ(rfb::KeyRemapper::defInstance().mapKeysym(0x61), 0x62u);
  EXPECT_THROW(rfb::logParams.setParam(static_cast<const char*>(nullptr)), rdr::Exception);
  testChannel.error("still bound");
  EXPECT_EQ(TestLog().Take(), std::vector<std::string>{"ParamTest|0|still bound"});
  EXPECT_TRUE(rfb::remapKeys.setParam(""));
}

TEST(TextHelpers, SplitAndHex) {
  char* before = nullptr;
  char* after = nullptr;
  EXPECT_TRUE(rfb::splitAt("a:b:c", ':', &before, &after));
  EXPECT_STREQ(before, "a");
  EXPECT_STREQ(after, "b:c");
  // The last argument makes the split happen at the last separator instead of the first.
  EXPECT_TRUE(rfb::splitAt("a:b:c", ':', &before, &after, true));
  EXPECT_STREQ(before, "a:b");
  EXPECT_STREQ(after, "c");
  // Without a separator the whole text lands in before and after becomes null, so only before is
  // left to free.
  EXPECT_FALSE(rfb::splitAt("abc", ':', &before, &after));
  EXPECT_STREQ(before, "abc");
  EXPECT_EQ(after, nullptr);
  delete[] before;
  EXPECT_EQ(rfb::intToHex(11), 'b');
  EXPECT_THROW(rfb::intToHex(16), rdr::Exception);
  const uint8_t bytes[] = {0x00, 0x9a, 0xff};
  EXPECT_EQ(Text(rfb::bytesToHex(bytes, 3)), "009aff");
  uint8_t* out = nullptr;
  // Starts at 7 so that the zero has to come from the call.
  size_t len = 7;
  EXPECT_TRUE(rfb::hexToBytes("", &out, &len));
  EXPECT_EQ(len, 0u);
  delete[] out;
  // An odd number of digits fails. The call must overwrite out, which still holds the address of
  // the block just freed, with null.
  EXPECT_FALSE(rfb::hexToBytes("abc", &out, &len));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(len, 0u);
}
