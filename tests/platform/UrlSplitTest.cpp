// URLs read by libcurl's parser: odd forms (user parts, IPv6 literals, no scheme, upper
// case) give the host libcurl would reach, and what it refuses is no URL.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/UrlSplit.h"

namespace {

TEST(UrlSplit, OddUrlsGiveTheHostLibcurlReaches) {
  using platform::UrlScheme;
  const struct {
    const char* url;
    UrlScheme scheme;
    // When false, the columns after it are not compared and stay empty.
    bool ok;
    const char* splitScheme;
    const char* host;
    // Filled only when the URL names a port: an explicit 80 is kept for http, and a missing one
    // stays empty instead of becoming the scheme's default.
    const char* port;
    // Without query and fragment, so "/x/y?q=1#f" gives "/x/y"; a URL with no path gives "/".
    const char* path;
    bool userInfo;
  } cases[] = {
      {"https://a.example:8443/x/y?q=1#f", UrlScheme::kRequired, true, "https", "a.example", "8443", "/x/y", false},
      {"HTTP://A.Example/x", UrlScheme::kRequired, true, "http", "A.Example", "", "/x", false},
      {"http://user:pw@127.0.0.1:80/x", UrlScheme::kRequired, true, "http", "127.0.0.1", "80", "/x", true},
      {"http://127.0.0.1:80@evil.example/x", UrlScheme::kRequired, true, "http", "evil.example", "", "/x", true},
      {"http://@evil.example/", UrlScheme::kRequired, true, "http", "evil.example", "", "/", true},
      {"http://[::1]:8080/x", UrlScheme::kRequired, true, "http", "[::1]", "8080", "/x", false},
      {"ftp://[fe80::1%25eth0]/in", UrlScheme::kRequired, true, "ftp", "[fe80::1]", "", "/in", false},
      {"http://127.1/", UrlScheme::kRequired, true, "http", "127.0.0.1", "", "/", false},
      {"tcp://10.0.0.5:1089/x", UrlScheme::kRequired, true, "tcp", "10.0.0.5", "1089", "/x", false},
      {"10.0.0.5:1089", UrlScheme::kOptional, true, "https", "10.0.0.5", "1089", "/", false},
      {"meet.example.org", UrlScheme::kOptional, true, "https", "meet.example.org", "", "/", false},
      // Refused.
      {"10.0.0.5:1089", UrlScheme::kRequired, false, "", "", "", "", false},
      {"meet.example.org", UrlScheme::kRequired, false, "", "", "", "", false},
      {"http://[::1/x", UrlScheme::kRequired, false, "", "", "", "", false},
      {"http://host:65536/", UrlScheme::kRequired, false, "", "", "", "", false},
      {"tcp://host:12a/x", UrlScheme::kOptional, false, "", "", "", "", false},
      {"http://a b/", UrlScheme::kRequired, false, "", "", "", "", false},
      {"tcp://", UrlScheme::kOptional, false, "", "", "", "", false},
      {"", UrlScheme::kOptional, false, "", "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    platform::UrlParts parts;
    // A marker that an accepted URL must overwrite and a refused one must leave alone.
    parts.host = "untouched";
    ASSERT_EQ(platform::SplitUrl(c.url, &parts, c.scheme), c.ok);
    if (!c.ok) {
      EXPECT_EQ(parts.host, "untouched") << "a refused URL leaves the parts as they were";
      continue;
    }
    EXPECT_EQ(parts.scheme, c.splitScheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.userInfo, c.userInfo);
  }
}

}  // namespace
