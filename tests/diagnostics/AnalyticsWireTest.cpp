// The collector posts on the wire: the three bodies read with jq, the sign against
// md5sum, the form characters of a stack text through a form decoder and jq, the
// locally made replies and the reading of replies.
#include <gtest/gtest.h>

#include "tests/diagnostics/AnalyticsFixture.h"
#include "tests/support/FreePort.h"
#include "tests/support/NginxServer.h"
#include "clientcommon/WebRequest/HttpTransport.h"
#include "ui/diagnostics/analytics/CommonReturn.h"
#include "ui/diagnostics/analytics/UMSDao.h"
#include "ui/diagnostics/analytics/network.h"

namespace {

using namespace analyticstest;
using testsupport::ShellOutput;

// Closes the quote, adds an escaped one and opens it again, so it's becomes 'it'\''s' and reaches
// the command as a single word.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// jq's output for the filter over a JSON text.
std::string Jq(const std::string& filter, const std::string& json) {
  // The JSON goes through a file, which spares it the shell's quoting and argument length limit.
  // The trailing newline of jq's output is kept, hence the "\n" in the expected texts.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "body.json", json);
  return ShellOutput("jq -c " + Quoted(filter) + " " + Quoted(dir / "body.json") + " 2>&1");
}

// Cuts off the eight characters of the prefix without decoding the rest, so jq sees the bytes as
// they were posted. The body must be at least that long, since substr throws beyond the end.
std::string JsonOfBody(const std::string& body) {
  EXPECT_EQ(body.rfind("content=", 0), 0u) << body;
  return body.substr(std::string("content=").size());
}

class UmsWire : public ::testing::Test, public AnalyticsFixture {};

TEST_F(UmsWire, TheThreePostsAreContentAndAJsonObjectOfTheirMembers) {
  server.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return Json("{\"flag\":1,\"msg\":\"ok\"}"); });
  auto& ums = Agent();
  ums.startWithAppKey("0123456789abcdef0123456789abcdef", 0, server.Url(""), "3.2.1", false);
  ums.postEvent("launch_Mac");
  ums.setCustomCrashInfo("Get Exception With CrashReporter", "EXC_BAD_ACCESS", "EXC_BAD_ACCESS");
  // The crash body carries both the crash texts and this link, so both are set before the crash
  // post is asked for.
  ums.setLastCrashDownLink("mac/crash/2027-01-01/a.zip");
  ums.postCrashInfoToAnalyze();
  ums.waitIdle();

  // jq's keys sorts by code point, which is why deviceId stands before devicename. The lists
  // therefore check which members are present and not their order on the wire.
  struct Case {
    const char* path;
    const char* keys;
  } cases[] = {
      {"/postEvent", R"(["acc","activity","appkey","deviceId","event_code","label","time","version"])"},
      {"/postClientData",
       R"(["appkey","deviceId","devicename","language","latitude","longitude","mccmnc","modulename","network","os_version","platform","resolution","time","userid","version"])"},
      {"/postCrashInfo", R"(["appkey","crashAddress","crashDesc","crashFile","deviceId","downloadURL","time","version"])"},
  };
  for (const Case& c : cases) {
    const auto posts = Posts(c.path);
    // Stops the test here on a wrong count, because posts[0] is read next.
    ASSERT_EQ(posts.size(), 1u) << c.path;
    EXPECT_EQ(posts[0].method, "POST");
    const std::string json = JsonOfBody(posts[0].body);
    EXPECT_EQ(Jq("keys", json), std::string(c.keys) + "\n") << c.path << ": " << json;
    // Leaves out acc, the one number, and reduces the types of the other members to a set; a
    // single "string" means that none of them is a number or null.
    EXPECT_EQ(Jq("[to_entries[] | select(.key != \"acc\") | .value | type] | unique", json), "[\"string\"]\n") << c.path;
    EXPECT_EQ(Jq(".appkey", json), "\"0123456789abcdef0123456789abcdef\"\n");
  }
  const std::string event = JsonOfBody(Posts("/postEvent")[0].body);
  EXPECT_EQ(Jq(".acc | type", event), "\"number\"\n");
  EXPECT_EQ(Jq("[.event_code, .acc, .label, .version, .deviceId]", event),
            "[\"launch_Mac\",1,\"\",\"3.2.1\",\"" + ums.getUMSUUID() + "\"]\n");
  const std::string client = JsonOfBody(Posts("/postClientData")[0].body);
  EXPECT_EQ(Jq("[.platform, .os_version, .network, .devicename, .longitude, .latitude, .mccmnc, .resolution]", client),
            "[\"Mac\",\"12.0.0\",\"Ethernet\",\"Standard PC (Q35 + ICH9, 2009)\",\"unknow\",\"unknow\",\"\",\"0x0\"]\n");
  // The first argument of setCustomCrashInfo ends up in crashAddress, while the second and third
  // are joined in crashDesc. Here those two are the same text, so it is the form character test
  // below that tells them apart.
  const std::string crash = JsonOfBody(Posts("/postCrashInfo")[0].body);
  EXPECT_EQ(Jq("[.crashFile, .crashDesc, .crashAddress, .downloadURL, .version]", crash),
            "[\"Mac Crash File\",\"reason:EXC_BAD_ACCESS \\nstack information:EXC_BAD_ACCESS\","
            "\"Get Exception With CrashReporter\",\"mac/crash/2027-01-01/a.zip\",\"3.2.1\"]\n");
}

TEST_F(UmsWire, TheSignIsTheUpperCaseMd5OfKeyKeyVersionAndTimeStamp) {
  // The rows include an empty version, where the hashed text is "keykey0", a key of several bytes
  // and a negative stamp that keeps its minus sign.
  struct Case {
    std::string key, version;
    int64_t stamp;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", "1", 5},
      {"0123456789abcdef0123456789abcdef", "3.2.1", 1735689600123},
      {"key", "", 0},
      {"\xE4\xB8\xAD", "v", -7},
  };
  for (const Case& c : cases) {
    const std::string text = c.key + c.key + c.version + std::to_string(c.stamp);
    // printf '%s' adds no newline and leaves percent signs alone, so exactly the text is hashed.
    // The cut drops the file name column that md5sum prints after the digest.
    std::string expected = ShellOutput("printf '%s' " + Quoted(text) + " | md5sum | cut -c1-32 | tr a-f A-F");
    expected.pop_back();
    EXPECT_EQ(ums::UMSCommonUtil::creatSign(c.key, c.version, c.stamp), expected) << text;
  }
}

TEST_F(UmsWire, FormCharactersOfAStackTextReachAFormDecoderAndARawReaderAlike) {
  // Each character is a trap for a form decoder: a raw & would split the pair, a raw + would
  // become a space and a raw %41 would become A.
  const std::string stack = "a&b+c%41\"\xC3\xA9";
  server.OnAnyPath([](const testsupport::HttpRecordedRequest&) { return Json("{\"flag\":1}"); });
  auto& ums = Agent();
  ums.startWithAppKey("k", 0, server.Url(""), "1", false);
  ums.setCustomCrashInfo("name", "reason", stack);
  ums.setLastCrashDownLink("link");
  ums.postCrashInfoToAnalyze();
  ums.waitIdle();
  const auto posts = Posts("/postCrashInfo");
  ASSERT_EQ(posts.size(), 1u);
  const std::string body = posts[0].body;
  for (char c : {'&', '+', '%'})
    EXPECT_EQ(body.find(c), std::string::npos) << "a raw '" << c << "' in " << body;

  // Reads the body without form decoding. As it holds no percent sign and still gives the original
  // text, the special characters must travel as JSON escapes and not as percent codes.
  const std::string raw = Jq(".crashDesc", JsonOfBody(body));
  const auto pairs = testsupport::DecodeFormPairs(body);
  // A single pair shows that the & in the stack text did not end the content value early.
  ASSERT_EQ(pairs.size(), 1u) << body;
  EXPECT_EQ(pairs[0].first, "content");
  const std::string decoded = Jq(".crashDesc", pairs[0].second);
  EXPECT_EQ(raw, "\"reason:reason \\nstack information:a&b+c%41\\\"\xC3\xA9\"\n");
  EXPECT_EQ(decoded, raw);
}

TEST_F(UmsWire, TheConnectionFailureReplyIsJsonWhateverItsText) {
  // The quotes and the backslash would break the JSON if they were put in unescaped; reading the
  // reply back must give the same text.
  const std::string text = ums::network::LocalReply(-9, "refused \"here\" \\ now");
  const auto read = ums::CommonReturn::FromReply(text);
  EXPECT_EQ(read.flag, -9);
  ASSERT_TRUE(read.msg);
  EXPECT_EQ(*read.msg, "refused \"here\" \\ now");

  // Nothing listens at the port: the post's own reply is -9 with the error's text.
  ums::Event event;
  ums::PostSettings settings;
  settings.timeoutMs = 3000;
  const auto outcome = ums::UMSDao::postEvent("k", event, "http://127.0.0.1:" + std::to_string(testsupport::FreePort()), settings);
  EXPECT_EQ(outcome.flag, -9);
  ASSERT_TRUE(outcome.msg);
  // The wording belongs to the transport, so it is enough that there is some.
  EXPECT_FALSE(outcome.msg->empty());
  EXPECT_TRUE(Logged("Connection to server failed."));
}

TEST_F(UmsWire, RepliesAreReadAsJsonFirstAndPercentDecodedOnlyWhenThatFails) {
  // The first row is valid JSON, and decoding it first would turn "%41 stays" into "A stays". The
  // second parses only once decoded, as {"flag":2,"msg":"x"}. The last one decodes to a byte that
  // is not UTF-8 and is refused.
  struct Case {
    const char* text;
    int32_t flag;
    const char* msg;  // null: none
    // Flag 0 alone does not say why; this member tells a text that could not be read from one that
    // was a proper reply.
    bool replied;
  } cases[] = {
      {R"({"flag":1,"msg":"%41 stays"})", 1, "%41 stays", true},
      {"%7B%22flag%22%3A2%2C%22msg%22%3A%22x%22%7D", 2, "x", true},
      {R"({"flag":-1,"msg":"no"})", -1, "no", true},
      {R"({"flag":"3"})", 3, nullptr, true},
      {"<html><body>502</body></html>", 0, nullptr, false},
      {"", 0, nullptr, false},
      {"%ZZ", 0, nullptr, false},
      {"%7B%22flag%22%3A1%2C%22msg%22%3A%22%FF%22%7D", 0, nullptr, false},
  };
  for (const Case& c : cases) {
    const auto read = ums::CommonReturn::FromReply(c.text);
    EXPECT_EQ(read.flag, c.flag) << c.text;
    EXPECT_EQ(read.replied, c.replied) << c.text;
    EXPECT_EQ(read.msg.has_value(), c.msg != nullptr) << c.text;
    // Guards the dereference when the presence check above has already failed.
    if (c.msg && read.msg) {
      EXPECT_EQ(*read.msg, c.msg) << c.text;
    }
  }
}

TEST_F(UmsWire, ARecordThatIsNotUtf8IsNotSent) {
  // A sequence cut short at the end is refused without reading past it (AddressSanitizer
  // sees the read).
  for (const char* text : {"\xFF\xFE", "a\xF0", "a\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"}) {
    // Past the short-string buffer, so that a read beyond the text leaves its allocation.
    const std::string label = std::string(20, 'a') + text;
    ums::JsonMembers members{{"label", label}};
    EXPECT_EQ(ums::network::Body(members), "") << ::testing::PrintToString(label);
  }
  EXPECT_EQ(ums::network::Body({{"label", std::string("\xE4\xB8\xAD\xF0\x9F\x98\x80")}}),
            "content={\"label\":\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"}");
  EXPECT_EQ(ums::network::Body({{"label", std::string("a\0b", 3)}}), "content={\"label\":\"a\\u0000b\"}");
  // The refusal is a local reply, -10 where a failed connection gives -9, and the empty request
  // list below shows that nothing reached the server.
  const std::string reply = ums::network::SendData(server.Url("/postEvent"), {{"label", std::string("\xFF")}}, {});
  EXPECT_EQ(ums::CommonReturn::FromReply(reply).flag, -10);
  EXPECT_EQ(server.Requests().size(), 0u);
}

// TLS peers are verified: nginx's test CA trusted beside the system's (process-wide, or
// the agent's own setting), a self-signed certificate refused as no reply (-9).
TEST_F(UmsWire, TheCollectorsCertificateIsVerified) {
  testsupport::NginxServer nginx;
  ASSERT_TRUE(nginx.Running()) << nginx.ErrorLog();
  ums::Event event;
  ums::PostSettings settings;
  settings.timeoutMs = 5000;
  webrequest::SetExtraCaFile(nginx.CaFile());
  // nginx answers the path with its HTML 404 page: a reply, not JSON.
  const auto trusted = ums::UMSDao::postEvent("k", event, nginx.HttpsUrl(""), settings);
  // Flag 0 without a message means the page was received but could not be read as JSON, so the TLS
  // handshake succeeded. A refused peer gives -9 instead, and that difference carries the whole
  // test.
  EXPECT_EQ(trusted.flag, 0);
  EXPECT_FALSE(trusted.msg);
  const auto selfSigned = ums::UMSDao::postEvent("k", event, nginx.SelfSignedUrl(""), settings);
  EXPECT_EQ(selfSigned.flag, -9);
  // The test CA is still trusted at this point, yet this address must fail just like the
  // self-signed one.
  const auto otherName = ums::UMSDao::postEvent("k", event, nginx.OtherHostUrl(""), settings);
  EXPECT_EQ(otherName.flag, -9);
  // Clearing the process-wide CA must take effect at once: the address that worked above now
  // fails. It also keeps the setting from reaching later tests.
  webrequest::SetExtraCaFile("");
  EXPECT_EQ(ums::UMSDao::postEvent("k", event, nginx.HttpsUrl(""), settings).flag, -9) << "the CA is no longer trusted";
  // The process-wide CA is unset here, so success can come only from the setting passed with the
  // post.
  settings.extraCaFile = nginx.CaFile();
  EXPECT_EQ(ums::UMSDao::postEvent("k", event, nginx.HttpsUrl(""), settings).flag, 0) << "the agent's own CA setting";
}

}  // namespace
