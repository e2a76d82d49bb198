/*
 * Checks what the user typed for an account, phone, room or server sign-in, along with the
 * computer's clock and the server's version. The text and clock checks return an empty string to
 * pass, or the message key of the first rule broken, so the order of the tests decides which
 * message appears. No state is kept here; the account and room checks also add the accepted name
 * to the history list the caller passes in.
 */
#include "ui/app/login/LoginInputRules.h"

#include <cstdlib>
#include <ctime>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/BLTools.h"

namespace loginrules {
namespace {

constexpr unsigned long kUserNameMax = 32;
constexpr unsigned long kPasswordMin = 4, kPasswordMax = 32;
constexpr unsigned long kRoomIdMax = 10;
constexpr unsigned long long kRoomNumberMax = 0xFFFFFFFFull;
constexpr unsigned long kNickNameMax = 64;
constexpr unsigned kPortMax = 65535;
constexpr const char* kLowestPrivateVersion = "4.9";

// Counts UTF-16 units, not bytes: a Chinese character counts as one although it takes three bytes
// in UTF-8, and most emoji count as two.
unsigned long Units(const std::string& text) { return NSString::from(text)->length(); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Empty text passes, so callers must rule it out themselves.
bool AllDigits(const std::string& text, bool allowLineFeed) {
  for (char c : text)
    if (!(c >= '0' && c <= '9') && !(allowLineFeed && c == '\n')) return false;
  return true;
}

}  // namespace

// Blanks inside the text stay, which lets callers refuse them afterwards; text of blanks alone
// becomes empty.
std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// A name already present keeps its place. Otherwise entries are dropped from index 0, the oldest,
// until there is room, and the new name goes last.
void RememberName(NSMutableArray& history, const std::string& name) {
  for (const auto& item : history.items())
    if (item && item->description() == name) return;
  while (history.count() >= kHistoryLimit) history.removeObjectAtIndex(0);
  history.addObject(NSString::from(name));
}

std::string CheckAccount(const std::string& userName, const std::string& password, NSMutableArray& history) {
  if (userName.empty()) return "loginWnd_errorMsg_InputUserName";
  const std::string name = TrimBlanks(userName);
  if (name.find(' ') != std::string::npos) return "loginWnd_errorMsg_UserNameHasSpace";
  if (Units(name) > kUserNameMax) return "loginWnd_errorMsg_UserNameLimit";
  // Stored before the password is looked at, so a refused password still leaves the name in the
  // history.
  RememberName(history, name);
  if (password.empty()) return "loginWnd_errorMsg_InputUserPsd";
  const unsigned long length = Units(password);
  if (length < kPasswordMin || length > kPasswordMax) return "loginWnd_errorMsg_UserPsdLimit";
  return {};
}

std::string CheckPhone(const std::string& phone, const std::string& code) {
  if (!BLTools::validateMobilePhoneNum(phone)) return "me_errMobile";
  if (!BLTools::validatePhoneVerificationCode(code)) return "VerificationCodeIncorrect";
  return {};
}

std::string CheckRoomNumber(const std::string& roomId) {
  if (roomId.empty()) return "loginWnd_errorMsg_InputRoomID";
  // This bound also keeps the number parsed below within 64 bits: ten digits reach 9999999999 at
  // most. 4294967295 is then accepted and 4294967296 refused.
  if (Units(roomId) > kRoomIdMax) return "loginWnd_errorMsg_RoomIDLimit";
  const std::string trimmed = TrimBlanks(roomId);
  if (trimmed.find(' ') != std::string::npos) return "loginWnd_errorMsg_RoomIDHasSpace";
  // Blanks at the ends were trimmed away, so they do not count against the digits.
  if (!AllDigits(trimmed, true)) return "loginWnd_errorMsg_RoomIDLimit";
  // Blanks or line feeds alone name no room (they would read as room 0).
  if (trimmed.find_first_of("0123456789") == std::string::npos) return "loginWnd_errorMsg_InputRoomID";
  // The core keeps room numbers in 32 bits: a larger one would wrap into another room.
  if (std::strtoull(trimmed.c_str(), nullptr, 10) > kRoomNumberMax) return "loginWnd_errorMsg_RoomIDLimit";
  return {};
}

std::string CheckRoom(const std::string& roomId, const std::string& nickName, NSMutableArray& nickHistory) {
  if (std::string refused = CheckRoomNumber(roomId); !refused.empty()) return refused;
  if (nickName.empty()) return "loginWnd_errorMsg_InputNickName";
  if (Units(nickName) > kNickNameMax) return "loginWnd_errorMsg_NickNameLimit";
  RememberName(nickHistory, nickName);
  return {};
}

std::string CheckHttpsTime(std::chrono::system_clock::time_point now) {
  std::tm first{};
  // tm_year counts from 1900 and tm_mon from 0, so month 7 is August: the earliest accepted date
  // is 1 August 2017.
  first.tm_year = 2017 - 1900;
  first.tm_mon = 7;
  first.tm_mday = 1;
  // Midnight of the user's own calendar day, as the platform's date comparison.
  const std::time_t earliest = std::mktime(&first);
  return std::chrono::system_clock::to_time_t(now) < earliest ? "loginWnd_HTTPSInvalidError" : "";
}

std::string CheckServer(const std::string& address, const std::string& port) {
  if (address.empty()) return "loginWnd_errorMsg_InputSrvAddres";
  if (port.empty()) return "loginWnd_errorMsg_InputSrvPort";
  if (!BLTools::validateServer(address)) return "loginWnd_errorMsg_SrvAddresNotFormat";
  if (PortValue(port) == 0) return "loginWnd_errorMsg_SrvPortNotFormat";
  return {};
}

// Returns 0 for anything that is not a port from 1 to 65535. The five-character cap comes before
// stoul, so the conversion cannot overflow or throw: "00080" gives 80, "65536" gives 0.
unsigned PortValue(const std::string& port) {
  if (port.empty() || port.size() > 5 || !AllDigits(port, false)) return 0;
  const unsigned long value = std::stoul(port);
  return value >= 1 && value <= kPortMax ? static_cast<unsigned>(value) : 0;
}

bool ServerVersionSupported(const std::string& version, bool publicLogin) {
  if (publicLogin) return true;
  // The lowest version is the left operand, so only a descending result, lowest above the
  // server's, refuses: an equal "4.9" passes.
  return BLTools::compareWithVersion1(kLowestPrivateVersion, TrimBlanks(version)) != NSComparisonResult::kOrderedDescending;
}

}  // namespace loginrules
