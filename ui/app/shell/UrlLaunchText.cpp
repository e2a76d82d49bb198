/*
 * Turns a launch link into checked login values in three stages: FormatUrlParam decodes the text
 * and strips the scheme, ParseUrlParams splits it into a key map, and LoginValuesFromParams reads
 * the known keys from that map. A decoding failure rejects the whole text, while a bad single
 * value only leaves its field absent or at a default. The stages share no state; each works on the
 * result passed to it.
 */
#include "ui/app/shell/UrlLaunchText.h"

#include <cctype>
#include <climits>

#include "ui/app/login/LoginInputRules.h"
#include "platform/url/PercentDecode.h"
#include "ui/foundation/support/BLTools.h"

namespace shell {

namespace {

// Checks each sequence by its lead byte, which gives the number of continuation bytes and the
// first payload bits. The bytes E2 82 AC, for example, give extra = 2 and the code 0x20AC, which
// passes.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so it must lie inside the text before the loop
    // below reads it.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Smallest code that needs this many continuation bytes; it rejects overlong forms. C0 AF
    // would give 0x2F, below 0x80, and fails. Surrogates and codes above 0x10FFFF fail too.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// One round; nothing when an escape is malformed or the result is not UTF-8.
std::optional<std::string> DecodeOnce(const std::string& text) {
  std::optional<std::string> out = platform::PercentDecoded(text);
  if (!out || !IsUtf8(*out)) return std::nullopt;
  return out;
}

void SetError(UrlTextError* error, UrlTextError value) {
  if (error) *error = value;
}

}  // namespace

// Repeats the decoding until a round changes nothing. "%2541" becomes "%41", then "A", and the
// third round returns "A" because it stayed the same.
std::optional<std::string> DecodePercentText(const std::string& text, UrlTextError* error) {
  SetError(error, UrlTextError::kNone);
  std::string current = text;
  // Rounds 1..kMaxDecodeRounds may change the text; one more may not.
  for (int round = 0; round <= kMaxDecodeRounds; ++round) {
    std::optional<std::string> next = DecodeOnce(current);
    if (!next) {
      SetError(error, UrlTextError::kMalformedEscape);
      return std::nullopt;
    }
    if (*next == current) return current;
    // This ninth round only tests for stability: a text still changing here has used up its eight
    // permitted changes.
    if (round == kMaxDecodeRounds) break;
    current = std::move(*next);
  }
  SetError(error, UrlTextError::kTooManyRounds);
  return std::nullopt;
}

// Decoding comes first, so a scheme that was itself percent-encoded is still found. An empty
// scheme list is an error, but a list in which no scheme matches returns the decoded text.
std::optional<std::string> FormatUrlParam(const std::string& url, const std::vector<std::string>& schemes,
                                          UrlTextError* error) {
  std::optional<std::string> decoded = DecodePercentText(url, error);
  if (!decoded) return std::nullopt;
  if (schemes.empty()) {
    SetError(error, UrlTextError::kNoSchemes);
    return std::nullopt;
  }
  for (const std::string& scheme : schemes) {
    // List order decides, not position in the text: the first listed scheme that occurs is removed
    // and later ones stay. Empty entries are skipped, since an empty search string matches
    // everywhere and the loop below would never advance.
    if (scheme.empty() || decoded->find(scheme) == std::string::npos) continue;
    std::string result;
    for (size_t start = 0;;) {
      const size_t found = decoded->find(scheme, start);
      // Copies the stretch between two occurrences, or the whole rest after the last one.
      result.append(*decoded, start, found == std::string::npos ? std::string::npos : found - start);
      if (found == std::string::npos) break;
      start = found + scheme.size();
    }
    return result;
  }
  return decoded;
}

std::map<std::string, std::string> ParseUrlParams(const std::string& text) {
  std::map<std::string, std::string> params;
  // Every piece before a ")" is one pair; what follows the last ")" is not.
  for (size_t start = 0;;) {
    const size_t close = text.find(')', start);
    if (close == std::string::npos) break;
    const std::string piece = text.substr(start, close - start);
    start = close + 1;
    // The first "(" ends the key, so a value may itself contain one: "a(b(c)" gives the key "a"
    // with the value "b(c". A value cannot contain ")".
    const size_t open = piece.find('(');
    if (open == std::string::npos) continue;
    params[piece.substr(0, open)] = piece.substr(open + 1);
  }
  return params;
}

std::optional<int32_t> StrictInt32(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // A lone sign has no digits and fails. The limit of ten digits, leading zeros included, keeps
  // the sum well within long long, so the range check below works on an exact value.
  if (i == text.size() || text.size() - i > 10) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // The sign is applied before this check, so -2147483648 is accepted while 2147483648 is not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The number stays text because ten digits can exceed 32 bits, as 9999999999 does. Signs and
// blanks are refused.
bool IsRoomNumber(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Without a comma, find returns npos and substr gives the whole text.
std::string FirstListPart(const std::string& text) { return text.substr(0, text.find(',')); }

namespace {

std::optional<std::string> Text(const std::map<std::string, std::string>& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

// A missing key and an unreadable number both give 0, so callers cannot tell them from a real 0.
int32_t Integer(const std::map<std::string, std::string>& params, const char* key) {
  std::optional<std::string> text = Text(params, key);
  if (!text) return 0;
  return StrictInt32(*text).value_or(0);
}

// The boolean reading of a text: Y, y, T, t or a non-zero number first.
bool BoolText(const std::string& text) {
  // Leading blanks are skipped, then one letter or a digit run decides. "yes" and "007" are true;
  // "0", "-", "no" and an empty text are false.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  const char c = text[i];
  if (c == 'Y' || c == 'y' || c == 'T' || c == 't') return true;
  if (c == '+' || c == '-') ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (text[i] != '0') return true;
  return false;
}

}  // namespace

UrlLoginValues LoginValuesFromParams(const std::map<std::string, std::string>& params) {
  UrlLoginValues values;
  std::optional<std::string> userType = Text(params, "userType");
  std::optional<int32_t> type = userType ? StrictInt32(*userType) : std::nullopt;
  // Only a userType that reads as 1 selects account login (0); a missing, malformed or different
  // value means joining a room (1).
  values.nLoginType = type && *type == 1 ? 0 : 1;
  values.sUserName = Text(params, "userName");
  values.sUserPwd = Text(params, "userPwd");
  values.sRoomPwd = Text(params, "roomPwd");
  values.sNickName = Text(params, "nickName");
  if (std::optional<std::string> room = Text(params, "roomID"); room && IsRoomNumber(*room)) values.sRoomID = room;
  if (std::optional<std::string> server = Text(params, "svrAddress")) {
    // Only the first entry of a comma-separated list is considered: if it fails the check, sSvr
    // stays absent and later entries are not tried.
    std::string first = FirstListPart(*server);
    if (BLTools::validateServer(first)) values.sSvr = std::move(first);
  }
  if (std::optional<std::string> port = Text(params, "svrPort"))
    values.nPort = static_cast<int32_t>(loginrules::PortValue(FirstListPart(*port)));
  values.nAuto = Integer(params, "auto");
  values.sType = Integer(params, "sType");
  if (std::optional<std::string> md5 = Text(params, "umd5pwd")) values.bMD5Pwd = BoolText(*md5);
  return values;
}

}  // namespace shell
