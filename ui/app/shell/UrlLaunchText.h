#pragma once
// The text of a launch link: percent escapes decoded, the scheme removed, the
// key(value) pairs read, and the values the login window takes checked. A link is
// outside input: a malformed escape or one encoded more than kMaxDecodeRounds times
// makes the whole link ignored, and a value that fails its check counts as absent.
// Pure functions; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shell {

inline constexpr int kMaxDecodeRounds = 8;

// Why a link text was not taken.
enum class UrlTextError { kNone, kMalformedEscape, kTooManyRounds, kNoSchemes };

// Decodes percent escapes as UTF-8 until the text no longer changes. Nothing when an
// escape is malformed, the bytes are not UTF-8, or it still changes after the last round.
std::optional<std::string> DecodePercentText(const std::string& text, UrlTextError* error = nullptr);

// formatUrlParam: the decoded text with every occurrence of the first scheme ("x://")
// that occurs removed; the decoded text when none occurs. Nothing when the text cannot
// be decoded or no scheme is known.
std::optional<std::string> FormatUrlParam(const std::string& url, const std::vector<std::string>& schemes,
                                          UrlTextError* error = nullptr);

// GetOperateWithUrlText: key(value) pairs, nothing between them. A text without ")"
// gives none; a piece without "(" is skipped; a later key replaces an earlier one.
std::map<std::string, std::string> ParseUrlParams(const std::string& text);

// The values the login window receives, checked. Texts are absent (nothing) when the
// key is missing or its value fails its check.
struct UrlLoginValues {
  unsigned nLoginType = 1;  // 0 account login, 1 join a room by number
  std::optional<std::string> sUserName, sRoomID, sRoomPwd, sUserPwd, sSvr, sNickName;
  int32_t nPort = 0;
  int32_t nAuto = 0;
  int32_t sType = 0;
  bool bMD5Pwd = false;
};
UrlLoginValues LoginValuesFromParams(const std::map<std::string, std::string>& params);

// A decimal integer within 32 bits, an optional sign before it; nothing otherwise.
std::optional<int32_t> StrictInt32(const std::string& text);
// A room number: 1 to 10 decimal digits.
bool IsRoomNumber(const std::string& text);
// The text before the first ",".
std::string FirstListPart(const std::string& text);

}  // namespace shell
