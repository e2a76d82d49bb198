#pragma once
// The address a recording plays at in the browser: the server's playback path with the
// account token and the recording's id added as the query parameter "jwToken=<token>-<id>"
// (after "&" when the path has a query already, percent-encoded, before any fragment).
// Only http and https addresses of the front server's host, or of a host the
// "RecordPlaybackHosts" setting lists (a list of names, empty by default), are made: the
// token must not go to whatever address a list entry names. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace recordplayback {

constexpr const char* kPlaybackHostsKey = "RecordPlaybackHosts";

// The front server's host (from its home page address) and the setting's hosts, lower case.
std::vector<std::string> allowedHosts();
// Nothing (logged, without the token) when the path is no web address of an allowed host.
std::optional<std::string> playbackUrl(const std::string& rescPath, const std::string& token, int64_t rescId,
                                       const std::vector<std::string>& hosts);
// Makes the address for the signed-in account and hands it to the browser.
bool openRecording(const std::string& rescPath, int64_t rescId);

}  // namespace recordplayback
