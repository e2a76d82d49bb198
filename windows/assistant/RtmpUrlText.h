#pragma once
// What of a push URL may appear in a log line. The stream name (and any query) carries
// the publishing key, and user information a password, so lines show only the scheme,
// host, port and application.
#include <string>

namespace streammanager {

// "rtmp://host:port/app/stream?k" -> "rtmp://host:port/app"; user information dropped.
std::string RtmpUrlForLog(const std::string& url);

// The URL as a log line may show it: RtmpUrlForLog with "/***" in place of whatever
// followed (the stream name and query); "***" for a text without a scheme.
std::string MaskedRtmpUrl(const std::string& url);

// The label of the CDN the URL points at, for log lines only.
const char* CdnLabelOf(const char* url);

}  // namespace streammanager
