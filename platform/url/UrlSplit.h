#pragma once
// A URL split into its parts by libcurl's URL parser: the same reading libcurl gives the
// URL when it makes a request, so a check made on the parts holds for the request. Pure
// function; any thread.
#include <string>

namespace platform {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // as written, an IPv6 literal in brackets; numeric IPv4 forms normalised
  std::string port;    // decimal, only when the URL names one
  std::string path;    // "/" at least
  bool userInfo = false;  // a user name (and password) stands before the host
};

enum class UrlScheme {
  kRequired,  // "scheme://..." only
  kOptional,  // a text without a scheme is read as a host, port and path (scheme "https")
};

// False when libcurl does not take the text as a URL (no host, a port that is no number
// or above 65535, a broken IPv6 literal, blanks, ...). Any scheme is accepted.
bool SplitUrl(const std::string& url, UrlParts* parts, UrlScheme scheme = UrlScheme::kRequired);

}  // namespace platform
