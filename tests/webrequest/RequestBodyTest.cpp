/*
 * Feeds tables of input and expected output to the text helpers behind a web request: encoding a
 * parameter text into URL, body and content type, splitting header items, masking secrets for
 * trace text, and collecting reply header lines. No server is involved; the helpers are called
 * directly and their strings compared. Table rows do not depend on each other, so one can be added
 * freely. The reply header test is different: its object keeps state from line to line, so the
 * order of the lines matters there.
 */
#include <gtest/gtest.h>

#include "clientcommon/WebRequest/HttpTransport.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/RequestBody.h"
#include "clientcommon/WebRequest/WebRequestLog.h"

namespace {

using webrequest::EncodeRequest;

constexpr uint32_t kGet = webrequest::REQUEST_TYPE_GET;
constexpr uint32_t kPost = webrequest::REQUEST_TYPE_POST;
constexpr uint32_t kDelete = webrequest::REQUEST_TYPE_DELETE;
constexpr uint32_t kPut = webrequest::REQUEST_TYPE_PUT;
constexpr char kForm[] = "application/x-www-form-urlencoded";
constexpr char kJson[] = "application/json";

TEST(RequestBody, BodyTextGoesOutAsFormPairsJsonOrNothing) {
  const struct {
    uint32_t type;
    // Here url is the expected result, not the input. With GET the pairs move into the query, so
    // body and contentType are expected empty; the content type is also empty when a POST ends up
    // with no parameters.
    std::string text, url, body, contentType;
  } cases[] = {
      // Form pairs: values decoded then encoded again, keys in ascending order.
      {kPost, "b=x%20y&a=1", "http://h/p", "a=1&b=x%20y", kForm},
      {kGet, "b=x%20y&a=1", "http://h/p?a=1&b=x%20y", "", ""},
      {kGet, "a=1", "http://h/p?a=1", "", ""},
      {kDelete, "a=1", "http://h/p", "a=1", kForm},
      {kPut, "a=1", "http://h/p", "a=1", kForm},
      // k=v=w keeps v; a later key replaces an earlier one; parts without "=" drop out.
      {kPost, "k=v=w", "http://h/p", "k=v", kForm},
      {kPost, "a=1&a=2", "http://h/p", "a=2", kForm},
      {kPost, "a=1&junk", "http://h/p", "a=1", kForm},
      {kPost, "x&y", "http://h/p", "", ""},
      // A value whose bytes are not UTF-8 is sent as those bytes.
      {kPost, "v=%FF", "http://h/p", "v=%FF", kForm},
      // JSON objects and arrays go out as JSON, "=" inside a string included.
      {kPost, "{\"n\":1,\"m\":2}", "http://h/p", "{\"n\":1,\"m\":2}", kJson},
      {kPost, "{\"name\":\"a=b&c\"}", "http://h/p", "{\"name\":\"a=b&c\"}", kJson},
      {kPut, "[1,{\"a\":\"=\"}]", "http://h/p", "[1,{\"a\":\"=\"}]", kJson},
      {kDelete, "{\"id\":7}", "http://h/p", "{\"id\":7}", kJson},
      // With GET a JSON object's members become query pairs.
      {kGet, "{\"b\":\"x y\",\"a\":1,\"c\":true}", "http://h/p?a=1&b=x%20y&c=true", "", ""},
      {kGet, "{\"a\":1}", "http://h/p?z=0&a=1", "", ""},
      // Text that is neither: no parameters.
      {kPost, "plain text", "http://h/p", "", ""},
      {kPost, "", "http://h/p", "", ""},
      {kPost, "42", "http://h/p", "", ""},
  };
  for (const auto& c : cases) {
    // The expected URL also picks the input: a row whose result contains z=0 starts from a URL
    // that already has a query, so the new pair must be joined with & rather than a second
    // question mark.
    const std::string url = c.url.find("z=0") != std::string::npos ? "http://h/p?z=0" : "http://h/p";
    const webrequest::EncodedRequest out = EncodeRequest(c.type, url, c.text);
    EXPECT_EQ(out.url, c.url) << c.type << " " << c.text;
    EXPECT_EQ(out.body, c.body) << c.type << " " << c.text;
    EXPECT_EQ(out.contentType, c.contentType) << c.type << " " << c.text;
  }
}

// The value ends at the second colon, so X-Time:12:30 yields 12, while spaces after the first
// colon are kept. An empty value still counts as a split; an item without a colon does not.
TEST(RequestBody, HeaderItemsSplitAtTheirColons) {
  const struct {
    std::string item;
    bool split;
    std::string name, value;
  } cases[] = {
      {"Accept-Language:en-us", true, "Accept-Language", "en-us"},
      {"X-Time:12:30", true, "X-Time", "12"},
      {"X-Space: a b ", true, "X-Space", " a b "},
      {"X-Empty:", true, "X-Empty", ""},
      {"NoColon", false, "", ""},
  };
  for (const auto& c : cases) {
    // Fresh strings for each row, so the NoColon row also proves that a failed split leaves both
    // outputs empty.
    std::string name, value;
    EXPECT_EQ(webrequest::SplitHeaderItem(c.item, &name, &value), c.split) << c.item;
    EXPECT_EQ(name, c.name) << c.item;
    EXPECT_EQ(value, c.value) << c.item;
  }
}

// The mask replaces just the value and leaves its delimiters, so a quoted value keeps its quotes
// and a bare number becomes a bare ***. A secret word standing as a value, as in
// grant_type=refresh_token, is not a key and stays readable.
TEST(RequestBody, SecretsAreMaskedInTraceText) {
  const struct {
    std::string text, masked;
  } cases[] = {
      {"username=bob&password=hunter2&x=1", "username=bob&password=***&x=1"},
      {"grant_type=refresh_token&refresh_token=abc.def", "grant_type=refresh_token&refresh_token=***"},
      {"{\"userPwd\":\"s3\\\"cr\",\"name\":\"n\"}", "{\"userPwd\":\"***\",\"name\":\"n\"}"},
      {"{\"access_token\": \"t\", \"n\": 1}", "{\"access_token\": \"***\", \"n\": 1}"},
      {"Authorization: Bearer eyJ.x.y\r\nAccept: */*", "Authorization: ***\r\nAccept: */*"},
      {"http://h/p?client_secret=zz&a=1", "http://h/p?client_secret=***&a=1"},
      {"OauthSecret :abc", "OauthSecret :***"},
      {"no secrets here", "no secrets here"},
      {"token", "token"},
      {"{\"inviteCode\":73519046,\"meetingId\":9}", "{\"inviteCode\":***,\"meetingId\":9}"},
      {"roomId=5&inviteCode=88442211", "roomId=5&inviteCode=***"},
      {"token=***.\n", "token=***.\n"},  // masked already: left as it is
      {"{\"appkey\":\"k123\",\"version\":\"5.1\"}", "{\"appkey\":\"***\",\"version\":\"5.1\"}"},
      {"app_key=k1&apiKey=k2&oauthKey=id-1&v=1", "app_key=***&apiKey=***&oauthKey=id-1&v=1"},
      {"{\"signature\":\"ab12\",\"in\":\"x\"}", "{\"signature\":\"***\",\"in\":\"x\"}"},
      // A request's signature: masked as a whole key only.
      {"{\"appkey\":\"k\",\"sign\":\"9f86d0\",\"timestamp\":1}", "{\"appkey\":\"***\",\"sign\":\"***\",\"timestamp\":1}"},
      {"a=1&sign=9f86d0&b=2", "a=1&sign=***&b=2"},
      {"{\"isSignIn\":true,\"design\":\"flat\",\"sign_up\":1}", "{\"isSignIn\":true,\"design\":\"flat\",\"sign_up\":1}"},
  };
  for (const auto& c : cases) EXPECT_EQ(webrequest::MaskSecrets(c.text), c.masked) << c.text;
}

// A status line starts a new set of fields, so nothing of the 100 reply reaches the result. Names
// that differ just in case are joined under the first spelling, and a line without a colon is
// dropped.
TEST(ReplyHeaderFields, CollectsTheLastResponsesFieldsAsJson) {
  webrequest::ReplyHeaderFields fields;
  const char* lines[] = {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n",
                         "Set-Cookie: a=1\r\n", "set-cookie: b=2\r\n", "X-Quote: say \"hi\"\r\n", "garbage\r\n", "\r\n"};
  for (const char* line : lines) fields.AddLine(line, strlen(line));
  EXPECT_EQ(fields.ToJson(),
            "{\"Content-Type\":\"text/plain\",\"Set-Cookie\":\"a=1, b=2\",\"X-Quote\":\"say \\\"hi\\\"\"}");
  // The length 20 is 18 visible characters plus CR and LF. The status line alone empties the set,
  // which is what keeps a redirect's fields apart from those of the final reply.
  fields.AddLine("HTTP/1.1 302 Found\r\n", 20);
  EXPECT_EQ(fields.ToJson(), "{}");
}

}  // namespace
