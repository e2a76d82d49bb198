#include "clientcommon/WebRequest/jwutil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

namespace jwutil {

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out.push_back(char(c));
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  return out;
}

std::string UrlDecode(const std::string& text) {
  enum class State { kNormal, kFirstDigit, kSecondDigit };
  State state = State::kNormal;
  int high = 0;
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (state) {
      case State::kNormal:
        if (c == '%')
          state = State::kFirstDigit;
        else
          out.push_back(char(c));
        break;
      case State::kFirstDigit:
        high = HexValue(c);
        state = State::kSecondDigit;
        break;
      case State::kSecondDigit:
        out.push_back(char(high * 16 + HexValue(c)));
        state = State::kNormal;
        break;
    }
  }
  return out;
}

int ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

void GuidToString(const GUID& guid, std::string& out) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  out = text;
}

int Split(const std::string& text, const std::string& delimiter, std::vector<std::string>* out) {
  if (!out || text.empty()) return 0;
  out->clear();
  if (delimiter.empty()) {
    out->push_back(text);
    return 1;
  }
  size_t begin = 0;
  for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, begin)) {
    out->push_back(text.substr(begin, at - begin));
    begin = at + delimiter.size();
  }
  out->push_back(text.substr(begin));
  return int(out->size());
}

std::string& IntToString(int value, std::string& out) {
  out = std::to_string(value);
  return out;
}

std::string& IntToString(unsigned int value, std::string& out) {
  out = std::to_string(value);
  return out;
}

std::wstring& IntToWString(unsigned int value, std::wstring& out) {
  out = std::to_wstring(value);
  return out;
}

int StringToInt(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return int(value);
}

}  // namespace jwutil

namespace PaasStatusUtil {

namespace {

std::string StatusText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%u", value);
  return text;
}

}  // namespace

bool ExistWithCustomInfo(const std::string& info, uint32_t status) {
  if (info.empty()) return false;
  const int value = jwutil::StringToInt(info);
  return value >= 0 && (uint32_t(value) & status) != 0;
}

bool MakeWithStatus(uint32_t status, std::string* info) {
  if (!info) return false;
  const uint32_t value = info->empty() ? 0u : uint32_t(jwutil::StringToInt(*info));
  *info = StatusText(value | status);
  return true;
}

bool MakeForPrivateWithStatus(uint32_t /*status*/, std::string* /*info*/) { return false; }

bool RemoveWithStatus(uint32_t status, std::string* info) {
  if (!info) return false;
  const uint32_t value = uint32_t(jwutil::StringToInt(*info)) & ~status;
  *info = value ? StatusText(value) : std::string();
  return true;
}

bool RemoveForPrivateWithStatus(uint32_t /*status*/, std::string* info) {
  if (!info) return false;
  info->clear();
  return true;
}

}  // namespace PaasStatusUtil
