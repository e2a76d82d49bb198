#pragma once
// What of a push URL may appear in a log line. The stream name (and any query) carries
// the publishing key, and user information a password, so lines show only the scheme,
// host, port and application.
#include <tinyxml.h>

#include <string>

namespace pushurl {

// "rtmp://host:port/app/stream?k" -> "rtmp://host:port/app"; user information dropped.
std::string RtmpUrlForLog(const std::string& url);

// The URL as a log line may show it: RtmpUrlForLog with "/***" in place of whatever
// followed (the stream name and query); "***" for a text without a scheme.
std::string MaskedRtmpUrl(const std::string& url);

// A link command element printed compactly, each OutUrl of its OutUrlList masked.
std::string CommandForLog(const TiXmlElement& cmd);

}  // namespace pushurl
