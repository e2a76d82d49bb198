/*
 * Checks the message helpers on fixed strings, with no connection or server: JSON and XML are
 * parsed or built in memory and compared with exact text or values. The cases cover reading
 * members with fallbacks, mapping results to codes, the byte order of login requests, masking of
 * secrets, limits on received payloads and request id counters. Each test builds its own input and
 * shares no state with the others, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"

namespace jwp_port {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value: a failed parse is
// reported with its text, and the caller still gets the document.
rapidjson::Document Parse(const std::string& text) {
  rapidjson::Document document;
  EXPECT_TRUE(ParseJsonObject(text.data(), text.size(), &document)) << text;
  return document;
}

TEST(JwpMessagesTest, MapsServerResultsToErrorCodes) {
  // Results without a code of their own fall to 301. That includes 4097, which ReadResult gives
  // when the result is missing or not an integer, so such a reply counts as a failure rather than
  // as 0.
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {0, 0},         {1000000, 32}, {1000001, 33}, {1000002, 33}, {1000003, 301}, {1000004, 71},
      {1000005, 72},  {1000006, 1},  {1000007, 70}, {1000008, 34}, {1000009, 301}, {1000010, 36},
      {4097, 301},    {-1, 301},     {1, 301}};
  for (const auto& [result, code] : cases) EXPECT_EQ(MapServerResult(result), code) << result;
}

TEST(JwpMessagesTest, ReadsMembersByTheSharedRules) {
  const rapidjson::Document d = Parse(
      R"({"s":"x","n":5,"big":4294967295,"neg":-7,"f":1.5,"b":true,"str5":"5","result":"0",)"
      R"("seq_id":4000000000,"msg_id":-1})");
  EXPECT_STREQ(ReadString(d, "s"), "x");
  EXPECT_EQ(ReadString(d, "n"), nullptr);
  EXPECT_EQ(ReadString(d, "absent"), nullptr);
  struct IntCase {
    const char* name;
    int32_t expected;
  };
  // 99 appears nowhere in the document, so getting it proves the fallback was used. 4294967295 is
  // an integer but exceeds int32_t, so it falls back too.
  for (const IntCase& c : std::vector<IntCase>{
           {"n", 5}, {"neg", -7}, {"big", 99}, {"f", 99}, {"b", 99}, {"str5", 99}, {"absent", 99}})
    EXPECT_EQ(ReadInt(d, c.name, 99), c.expected) << c.name;
  EXPECT_EQ(ReadResult(d), 4097);  // a string is not an integer
  EXPECT_EQ(ReadResult(Parse(R"({"a":1})")), 4097);
  EXPECT_EQ(ReadResult(Parse(R"({"result":1000008})")), 1000008);
  // 4000000000 is above the int32_t maximum of 2147483647, so the sequence id has to be read as
  // unsigned.
  EXPECT_EQ(ReadSeqId(d), 4000000000u);
  EXPECT_EQ(ReadSeqId(Parse(R"({"seq_id":"1"})")), 4097u);
  // A negative message id falls back to 0, whereas an unusable sequence id falls back to 4097.
  EXPECT_EQ(ReadMsgId(d), 0u);
  EXPECT_EQ(ReadMsgId(Parse(R"({"msg_id":12})")), 12u);
}

TEST(JwpMessagesTest, LoginRequestIsCompactJsonWithMembersInOrder) {
  // The fields are filled by position, and the distinct letters reveal a swap: D is the seventh
  // value but is written last, as client_guid.
  LoginRequest login{"A", "T", "U", "C", "M", "E", "D", 1, 0};
  rapidjson::Document document;
  BuildLoginRequest(login, &document);
  EXPECT_EQ(WriteJson(document),
            R"({"business":"BASE","id":10000,"app_id":"A","token":"T","user_id":"U","protocol_version":"0.0.2",)"
            R"("company_id":"C","mutex_type":"M","extend_info":"E","force_login":1,"registered_user":0,)"
            R"("os_type":"mac","client_guid":"D"})");
}

TEST(JwpMessagesTest, GatewayLoginCarriesItsFieldsAsValAttributes) {
  TiXmlElement element("cmd");
  // The check code is written as a signed 32-bit number: 4000000000 - 4294967296 = -294967296.
  BuildGatewayLogin("{0a1b2c3d-0000-1111-2222-33334444abcd}", "u1", 4000000000u, &element);
  EXPECT_EQ(PrintXml(element),
            R"(<cmd id="8701"><Guid val="{0a1b2c3d-0000-1111-2222-33334444abcd}" /><FrontUserID val="u1" />)"
            R"(<CheckCode val="-294967296" /><ClientVersion val="gwcp" /></cmd>)");
}

TEST(JwpMessagesTest, MasksEveryTokenAndCheckCode) {
  // Names must match whole, so tokens, my_token and CheckCodeX keep their values. An escaped quote
  // does not end a value, and an unterminated value is masked to the end of the text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"token":"abc","user_id":"u"})", R"({"token":"***","user_id":"u"})"},
      {R"({"token" : "a\"b","x":1})", R"({"token" : "***","x":1})"},
      {R"({"publish_token":"p","subscribe_token":"s"})", R"({"publish_token":"***","subscribe_token":"***"})"},
      {R"({"PublishToken":"p","SubscribeToken":"s","CheckCode":12})",
       R"({"PublishToken":"***","SubscribeToken":"***","CheckCode":***})"},
      {R"(<cmd id="8701"><CheckCode val="987"/><CheckCodeX val="1"/></cmd>)",
       R"(<cmd id="8701"><CheckCode val="***"/><CheckCodeX val="1"/></cmd>)"},
      {R"(<cmd><PublishToken val='t'/><SubscribeToken val="s" /></cmd>)",
       R"(<cmd><PublishToken val='***'/><SubscribeToken val="***" /></cmd>)"},
      {R"(<CheckCode interval="5" xval="6" val="987"/>)", R"(<CheckCode interval="5" xval="6" val="***"/>)"},
      {R"({"tokens":"keep","my_token":"keep"})", R"({"tokens":"keep","my_token":"keep"})"},
      {R"({"token":"unterminated)", R"({"token":"***)"},
      {R"(<CheckCode val=")", R"(<CheckCode val="***)"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
  // Masking stops at the next ampersand, so the os parameter stays readable.
  EXPECT_EQ(MaskUrlToken("https://h/server/address?appId=A&token=a+b%2F&os=mac"),
            "https://h/server/address?appId=A&token=***&os=mac");
  EXPECT_EQ(MaskUrlToken("https://h/p?token=T"), "https://h/p?token=***");
  EXPECT_EQ(MaskUrlToken("https://h/p?mytoken=T"), "https://h/p?mytoken=T");
}

TEST(JwpMessagesTest, BoundsNestingOfReceivedPayloads) {
  // The iterative parser takes any depth without recursion.
  const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  rapidjson::Document document;
  EXPECT_TRUE(ParseJsonObject(deep.data(), deep.size(), &document));

  // The cmd element counts as the first level, so depth 3 gives cmd with two nested a elements.
  auto nested = [](int depth) {
    std::string text = "<cmd id=\"1\">";
    for (int i = 1; i < depth; ++i) text += "<a>";
    for (int i = 1; i < depth; ++i) text += "</a>";
    return text + "</cmd>";
  };
  TiXmlElement ok("");
  const std::string within = nested(kMaxXmlNesting);
  EXPECT_TRUE(ParseXmlCommand(within.data(), within.size(), &ok));
  TiXmlElement refused("");
  // One level more than the accepted text pins the limit exactly.
  const std::string beyond = nested(kMaxXmlNesting + 1);
  EXPECT_FALSE(ParseXmlCommand(beyond.data(), beyond.size(), &refused));
}

TEST(JwpMessagesTest, RefusesPayloadsThatAreNotAnObjectOrCommand) {
  // A complete object followed by other text is refused as well, as is empty input.
  for (const std::string text : {"[1]", "\"x\"", "{", "{\"a\":1} x", ""}) {
    rapidjson::Document document;
    EXPECT_FALSE(ParseJsonObject(text.data(), text.size(), &document)) << text;
  }
  // The first text is well-formed XML and fails only because its root is not cmd.
  for (const std::string text : {"<other/>", "<cmd", "not xml", "<"}) {
    TiXmlElement element("");
    EXPECT_FALSE(ParseXmlCommand(text.data(), text.size(), &element)) << text;
  }
}

TEST(JwpMessagesTest, RequestIdGeneratorsCountIndependently) {
  RequestIdGens gens;
  EXPECT_EQ(gens.Generate(0), 1u);
  EXPECT_EQ(gens.Generate(0), 2u);
  EXPECT_EQ(gens.Generate(1), 1u);
  EXPECT_EQ(gens.Generate(63), 1u);
  // Ids start at 1, so 0 cannot be mistaken for an id; index 63 still works and 64 does not.
  EXPECT_EQ(gens.Generate(64), 0u);
  EXPECT_TRUE(gens.IsOutstanding(0, 2));
  // Withdrawing id 2 leaves id 1 of the same counter outstanding.
  gens.Withdraw(0, 2);
  EXPECT_FALSE(gens.IsOutstanding(0, 2));
  EXPECT_TRUE(gens.IsOutstanding(0, 1));
  EXPECT_EQ(gens.Generate(0), 3u);  // a withdrawn id is not handed out again
}

}  // namespace
}  // namespace jwp_port
