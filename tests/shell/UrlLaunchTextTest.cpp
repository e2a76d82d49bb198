// Launch links as the application reads them: decoding, scheme removal, the key(value)
// pairs and the checked values the login window receives.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "ui/app/shell/UrlLaunchText.h"

namespace {

using shell::UrlTextError;

const std::vector<std::string> kSchemes = {"corvalink://", "launcher.tovra://"};

// Escapes the percent sign and both brackets once per round, each round working on the last one's
// output. "(" becomes "%28", then "%2528", so undoing it takes as many decoding rounds as were
// applied.
std::string EncodeTimes(std::string text, int times) {
  for (int i = 0; i < times; ++i) {
    std::string out;
    for (char c : text) {
      if (c == '%' || c == '(' || c == ')')
        out += c == '%' ? "%25" : (c == '(' ? "%28" : "%29");
      else
        out += c;
    }
    text = out;
  }
  return text;
}

TEST(UrlLaunchText, FormatsTheParameterTextOrIgnoresTheLink) {
  // Decoding repeats on its own output: "%2528" gives "%28", then "(". This is also why
  // "userPwd(50%25)" is refused: it turns into "userPwd(50%)", where the percent sign is read as
  // the start of a broken escape. Eight rounds are accepted and nine are not. A refused link has
  // no text and carries the reason in error.
  struct Case {
    const char* what;
    std::string url;
    std::optional<std::string> text;
    UrlTextError error;
  } cases[] = {
      {"plain", "corvalink://userName(alice)roomID(100200)auto(1)", "userName(alice)roomID(100200)auto(1)",
       UrlTextError::kNone},
      {"the second scheme", "launcher.tovra://roomID(1)", "roomID(1)", UrlTextError::kNone},
      {"every occurrence removed", "corvalink://a(corvalink://b)", "a(b)", UrlTextError::kNone},
      {"double encoding decoded fully", "corvalink://userName%2528u%2529", "userName(u)", UrlTextError::kNone},
      {"UTF-8 escapes", "corvalink://nickName(%E5%BC%A0)", "nickName(\xE5\xBC\xA0)", UrlTextError::kNone},
      {"no scheme: the decoded text", "other://x(1)", "other://x(1)", UrlTextError::kNone},
      {"8 rounds of encoding", "corvalink://" + EncodeTimes("userName(u)", 8), "userName(u)", UrlTextError::kNone},
      {"9 rounds of encoding", "corvalink://" + EncodeTimes("userName(u)", 9), std::nullopt,
       UrlTextError::kTooManyRounds},
      {"malformed escape", "corvalink://userName(%G1)", std::nullopt, UrlTextError::kMalformedEscape},
      {"escape cut at the end", "corvalink://userName(u)%2", std::nullopt, UrlTextError::kMalformedEscape},
      {"a literal % after decoding", "corvalink://userPwd(50%25)", std::nullopt, UrlTextError::kMalformedEscape},
      {"not UTF-8", "corvalink://nickName(%FF)", std::nullopt, UrlTextError::kMalformedEscape},
      {"overlong UTF-8", "corvalink://nickName(%C0%AF)", std::nullopt, UrlTextError::kMalformedEscape},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set afresh for each case, so an error left by one link can't be taken for the result of the
    // next.
    UrlTextError error = UrlTextError::kNone;
    EXPECT_EQ(shell::FormatUrlParam(c.url, kSchemes, &error), c.text);
    EXPECT_EQ(error, c.error);
  }
  UrlTextError error = UrlTextError::kNone;
  // Without schemes even a well-formed link is refused, with an error of its own. That differs
  // from a link whose scheme isn't in the list, which comes back as decoded text.
  EXPECT_EQ(shell::FormatUrlParam("corvalink://a(1)", {}, &error), std::nullopt);
  EXPECT_EQ(error, UrlTextError::kNoSchemes);
}

TEST(UrlLaunchText, ReadsKeyValuePairs) {
  using Map = std::map<std::string, std::string>;
  // The expected pairs follow from ending a piece at ")" and splitting it at its first "(".
  // "nickName(a(b)roomID(7)" gives the pieces "nickName(a(b" and "roomID(7", so the value "a(b"
  // keeps its bracket. Text after the last ")" is dropped, and a repeated key keeps its last
  // value.
  struct Case {
    const char* text;
    Map pairs;
  } cases[] = {
      {"userName(alice)roomID(100200)auto(1)", {{"userName", "alice"}, {"roomID", "100200"}, {"auto", "1"}}},
      {"userName(alice)", {{"userName", "alice"}}},
      {"userName(alice", {}},                                      // no ")": nothing
      {"nickName(a(b)roomID(7)", {{"nickName", "a(b"}, {"roomID", "7"}}},  // "(" inside a value
      {"junk)roomID(7)", {{"roomID", "7"}}},                       // a piece without "(" is skipped
      {"roomID(1)roomID(2)", {{"roomID", "2"}}},
      {"roomID(7)trailing", {{"roomID", "7"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shell::ParseUrlParams(c.text), c.pairs);
  }
}

TEST(UrlLaunchText, ChecksTheValuesTheLoginWindowReceives) {
  // The account login of the examples: the first server and port of each list.
  auto account = shell::LoginValuesFromParams(
      shell::ParseUrlParams("userName(u)userPwd(p)userType(1)svrAddress(a,b)svrPort(1089,1090)"));
  // nLoginType is one less than the userType in the link: 1 gives 0, the account login, and 2
  // gives 1, the room join.
  EXPECT_EQ(account.nLoginType, 0u);
  EXPECT_EQ(account.sUserName, "u");
  EXPECT_EQ(account.sUserPwd, "p");
  EXPECT_EQ(account.sSvr, "a");
  EXPECT_EQ(account.nPort, 1089);
  // A key missing from the link leaves the optional empty, which the login window can tell apart
  // from an empty string.
  EXPECT_EQ(account.sRoomID, std::nullopt);

  auto room = shell::LoginValuesFromParams(shell::ParseUrlParams("userType(2)roomID(100200)roomPwd(x)nickName(n)"));
  EXPECT_EQ(room.nLoginType, 1u);
  EXPECT_EQ(room.sRoomID, "100200");
  EXPECT_EQ(room.sRoomPwd, "x");
  EXPECT_EQ(room.sNickName, "n");

  // A value that fails its check counts as absent.
  struct Bad {
    // Each row holds one key, so the other columns show the defaults: port 0, no room, no server,
    // login type 1 and no automatic login. The rows sit around the limits: port 65535 passes and
    // 70000 does not, a room number of ten digits passes and one of eleven does not. The
    // eleven-digit auto value doesn't fit in 32 bits and falls back to 0.
    const char* text;
    int32_t port;
    bool room, server;
    unsigned loginType;
    int32_t autoLogin;
  } bad[] = {
      {"svrPort(70000)", 0, false, false, 1, 0},
      {"svrPort(0)", 0, false, false, 1, 0},
      {"svrPort(65535)", 65535, false, false, 1, 0},
      {"roomID(12ab)", 0, false, false, 1, 0},
      {"roomID(12345678901)", 0, false, false, 1, 0},
      {"roomID(1234567890)", 0, true, false, 1, 0},
      {"svrAddress(evil host;rm)", 0, false, false, 1, 0},
      {"svrAddress(meet.example.com)", 0, false, true, 1, 0},
      {"userType(1x)", 0, false, false, 1, 0},  // not an integer: absent, a room join
      {"auto(1)", 0, false, false, 1, 1},
      {"auto(99999999999)", 0, false, false, 1, 0},
      {"auto(yes)", 0, false, false, 1, 0},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    auto values = shell::LoginValuesFromParams(shell::ParseUrlParams(c.text));
    EXPECT_EQ(values.nPort, c.port);
    EXPECT_EQ(values.sRoomID.has_value(), c.room);
    EXPECT_EQ(values.sSvr.has_value(), c.server);
    EXPECT_EQ(values.nLoginType, c.loginType);
    EXPECT_EQ(values.nAuto, c.autoLogin);
  }
  // These maps are built directly, without the parser, to check how the flag's text is read: "YES"
  // and "1" turn it on, "0" and "no" leave it off.
  EXPECT_TRUE(shell::LoginValuesFromParams({{"umd5pwd", "YES"}}).bMD5Pwd);
  EXPECT_TRUE(shell::LoginValuesFromParams({{"umd5pwd", "1"}}).bMD5Pwd);
  EXPECT_FALSE(shell::LoginValuesFromParams({{"umd5pwd", "0"}}).bMD5Pwd);
  EXPECT_FALSE(shell::LoginValuesFromParams({{"umd5pwd", "no"}}).bMD5Pwd);
}

}  // namespace
