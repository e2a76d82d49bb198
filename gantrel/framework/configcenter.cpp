/*
 * Stores settings in two forms, plain network values by key and local values chosen by conditions
 * on client properties, plus named counters. Each of the three has its own lock. An optional JSON
 * file, read during construction, fills both value stores and then freezes them, after which
 * changes are logged and ignored while reads go on. A conditional read asks the current property
 * inquiry for each named property, rebuilds the text the setter stored the value under and looks
 * that up. Typed reads fetch the text and pass it to strict parsers that refuse anything but the
 * full expected form.
 */
#include "gantrel/framework/configcenter.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/charset.h"
#include "gantrel/framework/framelog.h"

namespace {

// The level of the lines that say the override file is in force.
constexpr int kConfigWarningLevel = 3;
// Buffer of a local typed read and of one property value, terminating zero included.
constexpr uint32_t kValueBufferSize = 512;
// Conditions kept per local value of the override file.
constexpr uint32_t kMaxFileConditions = 20;
// Longest text GetBool accepts ("FALSE").
constexpr size_t kMaxBoolText = 5;

const char* OrNull(const char* text) { return text ? text : "(null)"; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "0" or a digit string without a leading zero; returns the end of what it read.
const char* SkipWholeNumber(const char* p) {
  // Reading stops right after a leading zero, so for "007" the caller finds "07" left over and
  // refuses the text.
  if (*p == '0') return p + 1;
  if (*p < '1' || *p > '9') return nullptr;
  while (IsDigit(*p)) ++p;
  return p;
}

bool ParseBool(const std::string& text, bool* out) {
  // Must precede the copy: the buffer holds five characters and a zero. Any letter case is
  // accepted, but "1" or "yes" is not.
  if (text.size() > kMaxBoolText) return false;
  char upper[kMaxBoolText + 1] = {};
  std::memcpy(upper, text.c_str(), text.size());
  WBASELIB::StrToUpper(upper);
  if (std::strcmp(upper, "TRUE") == 0) {
    *out = true;
    return true;
  }
  if (std::strcmp(upper, "FALSE") == 0) {
    *out = false;
    return true;
  }
  return false;
}

bool ParseInt64(const std::string& text, int64_t* out) {
  if (!configcenter::IsIntegerText(text.c_str())) return false;
  // strtoll leaves errno alone on success, so an old ERANGE would otherwise refuse a good number.
  // For 9223372036854775808, one above the maximum, it clamps the result and sets ERANGE.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;  // beyond the 64-bit range
  *out = value;
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  // Whole numbers pass too; "1.", ".5", "1e3" and "inf" are refused before strtod, which would
  // take them.
  if (!configcenter::IsDecimalText(text.c_str())) return false;
  *out = std::strtod(text.c_str(), nullptr);
  return true;
}

// Wrapping arithmetic: a counter never overflows into undefined behaviour.
int64_t WrappingAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
// The lowest value negates to itself, which still gives the right sum modulo 2^64.
int64_t WrappingNegate(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

}  // namespace

namespace configcenter {

// Same language as "^-?([1-9]\d*|0)$", without a regular expression on every read.
bool IsIntegerText(const char* text) {
  if (!text) return false;
  const char* p = text;
  // One minus sign at most, and no plus: "-5" and "-0" pass, "--5" and "+5" do not.
  if (*p == '-') ++p;
  p = SkipWholeNumber(p);
  return p && *p == '\0';
}

// Same language as "^-?([1-9]\d*\.\d+|0\.\d+|[1-9]\d*|0)$".
bool IsDecimalText(const char* text) {
  if (!text) return false;
  const char* p = text;
  if (*p == '-') ++p;
  p = SkipWholeNumber(p);
  if (!p) return false;
  if (*p == '.') {
    ++p;
    if (!IsDigit(*p)) return false;
    while (IsDigit(*p)) ++p;
  }
  return *p == '\0';
}

// Returns a fixed text or the caller's own pointer, so nothing is to be freed and the result lives
// no longer than value. The words match anywhere in the key in any letter case: "AuthToken" is
// masked, and so is "keyboard".
const char* LoggableValue(const char* key, const char* value) {
  if (!value) return OrNull(value);
  if (!key) return "******";  // no key to judge by
  std::string lower(key);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const char* const kSecretWords[] = {"password", "passwd", "pwd", "token", "secret", "key"};
  for (const char* word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return "******";
  }
  return value;
}

}  // namespace configcenter

using configcenter::LoggableValue;

bool CConfigCenter::RelyPropCmp::operator()(const std::vector<std::string>& a,
                                            const std::vector<std::string>& b) const {
  // Longer lists sort first, so a walk in this order meets the most specific conditions before the
  // general ones. Lists of equal length compare name by name, which makes {"a","b"} and {"b","a"}
  // two different entries.
  if (a.size() != b.size()) return a.size() > b.size();
  return a < b;
}

CConfigCenter::CConfigCenter(IUnknown* outer, IComponentFactory* factory, const char* overrideFile)
    : CFrameUnknown("ConfigCenter", outer, factory), m_overrideFile(overrideFile ? overrideFile : "") {
  // Until another inquiry is set, the centre answers for itself and refuses every property, so
  // only local values without conditions can be found.
  SetPropInquiryInterface(static_cast<IGetClientProperty*>(this));
  LoadOverrideFile();
}

HRESULT CConfigCenter::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IConfigCenter)) return FrameGetInterface(static_cast<IConfigCenter*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

void CConfigCenter::LoadOverrideFile() {
  if (m_overrideFile.empty()) return;
  std::ifstream file(m_overrideFile);
  if (!file) return;
  // Lines are joined without separators, leaving out blank lines and "#" comments.
  std::string text;
  for (std::string line; std::getline(file, line);) {
    const size_t first = line.find_first_not_of(" \t");
    // A '#' counts only as the first character after blanks; later in a line it stays part of the
    // JSON.
    if (first == std::string::npos || line[first] == '#') continue;
    text += line;
  }
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  // A file that is not a JSON object carries nothing and freezes nothing.
  if (doc.HasParseError() || !doc.IsObject()) return;

  const auto net = doc.FindMember("net");
  if (net != doc.MemberEnd() && net->value.IsObject()) {
    for (const auto& member : net->value.GetObject()) {
      // Members that are not strings are passed over one by one; the rest of the object still
      // loads.
      if (member.value.IsString()) Set(member.name.GetString(), member.value.GetString());
    }
  }
  const auto local = doc.FindMember("local");
  if (local != doc.MemberEnd() && local->value.IsObject()) {
    // Each key maps to an array of alternatives.
    // {"local":{"size":[{"conditions":{"ver":"2"},"value":"10"}]}} becomes one LocalSet for "size"
    // with the single condition ver = 2 and the value "10".
    for (const auto& key : local->value.GetObject()) {
      if (!key.value.IsArray()) continue;
      for (const auto& entry : key.value.GetArray()) {
        if (!entry.IsObject()) continue;
        const auto conditions = entry.FindMember("conditions");
        const auto value = entry.FindMember("value");
        if (conditions == entry.MemberEnd() || value == entry.MemberEnd()) continue;
        if (!value->value.IsString() || !conditions->value.IsObject()) continue;
        std::vector<ConditionPair> pairs;
        for (const auto& condition : conditions->value.GetObject()) {
          if (!condition.value.IsString()) continue;
          // The pairs only point into doc, which outlives the LocalSet call; LocalSet copies the
          // texts.
          pairs.push_back({condition.name.GetString(), condition.value.GetString()});
          if (pairs.size() == kMaxFileConditions) break;
        }
        LocalSet(key.name.GetString(), pairs.data(), static_cast<uint32_t>(pairs.size()), value->value.GetString());
      }
    }
  }
  // Set only after the loading above, because Set and LocalSet do nothing once it is true. Any
  // JSON object gets here, even one with neither "net" nor "local".
  m_frozen = true;
  // The centre is built before the framework's logger opens: say it on the terminal too.
  std::fprintf(stderr, "WARNING: config override file %s is in force: network and local value changes are ignored.\n",
               m_overrideFile.c_str());
  FrameLog(kConfigWarningLevel, __FILE__, __LINE__,
           "WARNING: config override file %s is in force: network and local value changes are ignored.\n",
           m_overrideFile.c_str());
}

bool CConfigCenter::IgnoredWhileFrozen(const char* operation) const {
  if (!m_frozen) return false;
  FrameLog(kConfigWarningLevel, __FILE__, __LINE__, "WARNING: config override file %s is in force, %s ignored.\n",
           m_overrideFile.c_str(), operation);
  return true;
}

// The result is true on every path, including a null argument or a frozen store, so it does not
// tell whether the value was stored.
bool CConfigCenter::Set(const char* key, const char* value) {
  if (IgnoredWhileFrozen("Set")) return true;
  if (!key || !value) return true;
  WBASELIB::WAutoLock guard(&m_netLock);
  m_netValues[key] = value;
  return true;
}

bool CConfigCenter::NetValue(const char* key, std::string* out) {
  if (!key) return false;
  // The value is copied out under the lock, so the typed reads can parse it afterwards without
  // holding it.
  WBASELIB::WAutoLock guard(&m_netLock);
  const auto it = m_netValues.find(key);
  if (it == m_netValues.end()) return false;
  *out = it->second;
  return true;
}

// On entry *length is the buffer's capacity, on return the value's size without the zero. For
// "abc" a capacity of 3 fails but reports 3, and the caller must come back with at least 4. An
// unknown key leaves *length as it was.
bool CConfigCenter::Get(const char* key, char* buffer, uint32_t* length) {
  if (!key || !buffer || !length) return false;
  WBASELIB::WAutoLock guard(&m_netLock);
  const auto it = m_netValues.find(key);
  if (it == m_netValues.end()) return false;
  const std::string& value = it->second;
  const uint32_t capacity = *length;
  *length = static_cast<uint32_t>(value.size());
  if (value.size() >= capacity) return false;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return true;
}

bool CConfigCenter::Remove(const char* key) {
  if (IgnoredWhileFrozen("Remove")) return true;
  if (!key) return false;
  WBASELIB::WAutoLock guard(&m_netLock);
  return m_netValues.erase(key) != 0;
}

bool CConfigCenter::Clear() {
  if (IgnoredWhileFrozen("Clear")) return true;
  WBASELIB::WAutoLock guard(&m_netLock);
  m_netValues.clear();
  return true;
}

uint32_t CConfigCenter::GetCount() {
  WBASELIB::WAutoLock guard(&m_netLock);
  return static_cast<uint32_t>(m_netValues.size());
}

bool CConfigCenter::LocalRemove(const char* key) {
  if (IgnoredWhileFrozen("LocalRemove")) return true;
  if (!key) return false;
  WBASELIB::WAutoLock guard(&m_localLock);
  // Removes the key with all its condition variants. Both erasures run before the results are
  // combined; inside the && a miss in the first would skip the second.
  const bool hadValues = m_localValues.erase(key) != 0;
  const bool hadLists = m_dependencies.erase(key) != 0;
  return hadValues && hadLists;
}

bool CConfigCenter::LocalClear() {
  if (IgnoredWhileFrozen("LocalClear")) return true;
  WBASELIB::WAutoLock guard(&m_localLock);
  m_localValues.clear();
  m_dependencies.clear();
  return true;
}

uint32_t CConfigCenter::LocalGetCount() {
  WBASELIB::WAutoLock guard(&m_localLock);
  // Counts keys, not the variants stored under them.
  return static_cast<uint32_t>(m_localValues.size());
}

bool CConfigCenter::LocalSet(const char* key, const ConditionPair* conditions, uint32_t count, const char* value) {
  if (IgnoredWhileFrozen("LocalSet")) return true;
  FRAME_LOG("LocalSet key = %s,val = %s", OrNull(key), LoggableValue(key, value));
  // A null condition array is fine as long as the count is 0.
  if (!key || !value || (!conditions && count != 0)) return false;

  std::string conditionText;
  std::vector<std::string> names;
  names.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = conditions[i].name;
    const char* required = conditions[i].value;
    FRAME_LOG("LocalSet listCond[%d],Property = %s,val = %s", static_cast<int>(i), OrNull(name),
              LoggableValue(name, required));
    // A condition with a missing text cannot be stored or ever match.
    if (!name || !required) return false;
    // The conditions ver = 2 and os = win give "ver:2,os:win,". Their order is part of the text,
    // and LocalGet must build it in exactly the same form to find the value.
    conditionText.append(name).append(":").append(required).append(",");
    names.emplace_back(name);
  }
  // The entry without conditions is filed under a lone comma; LocalGet uses the same mark.
  if (count == 0) conditionText = ",";

  // One hold of the lock covers both maps, so no reader sees a value without its list of names.
  // Repeating the same conditions replaces the value.
  WBASELIB::WAutoLock guard(&m_localLock);
  m_localValues[key][conditionText] = value;
  m_dependencies[key].insert(std::move(names));
  return true;
}

bool CConfigCenter::LocalGet(const char* key, char* buffer, uint32_t* length) {
  if (!key || !buffer || !length) return false;
  WBASELIB::WAutoLock guard(&m_localLock);
  // Without an inquiry even values that have no conditions are not served.
  if (!m_pInquiry) return false;
  const auto values = m_localValues.find(key);
  const auto lists = m_dependencies.find(key);
  if (values == m_localValues.end() || lists == m_dependencies.end()) return false;

  // Each list of names is one way the key was conditioned. The properties' present values turn it
  // into a candidate text, and the first candidate that has a stored value decides the result.
  for (const std::vector<std::string>& names : lists->second) {
    std::string candidate;
    bool answered = true;
    for (const std::string& name : names) {
      // One byte beyond the capacity keeps a careless answer terminated.
      char property[kValueBufferSize + 1] = {};
      // Set anew for each property, since the call may change it.
      uint32_t propertyLength = kValueBufferSize;
      if (!m_pInquiry->GetPropertyValue(name.c_str(), property, &propertyLength)) {
        FRAME_LOG("GetPropertyValue failed,key = %s", name.c_str());
        answered = false;
        break;
      }
      FRAME_LOG("GetPropertyValue key = %s,value = %s", name.c_str(), LoggableValue(name.c_str(), property));
      candidate.append(name).append(":").append(property).append(",");
    }
    // An unanswered property rules out this list only; another one, such as the empty list, may
    // still match.
    if (!answered) continue;
    if (names.empty()) candidate = ",";

    const auto found = values->second.find(candidate);
    if (found == values->second.end()) continue;
    const std::string& value = found->second;
    // Kept before *length is overwritten with the value's size. A buffer that is too small ends
    // the search here instead of falling back to a less specific value.
    const uint32_t capacity = *length;
    *length = static_cast<uint32_t>(value.size());
    if (capacity <= value.size()) {
      FRAME_LOG("LocalGet key = %s,valLen = %d is too small", key, static_cast<int>(capacity));
      return false;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    FRAME_LOG("LocalGet key = %s,val = %s", key, LoggableValue(key, value.c_str()));
    return true;
  }
  return false;
}

bool CConfigCenter::SetPropInquiryInterface(IGetClientProperty* inquiry) {
  FRAME_LOG("SetPropInquiryInterface inter = %p", static_cast<void*>(inquiry));
  // Under the lock: once this returns no read is still using the previous inquiry.
  WBASELIB::WAutoLock guard(&m_localLock);
  // A null inquiry is accepted and makes LocalGet fail until another is set.
  m_pInquiry = inquiry;
  return true;
}

bool CConfigCenter::GetPropInquiryInterface(IGetClientProperty** out) {
  if (!out) return false;
  WBASELIB::WAutoLock guard(&m_localLock);
  *out = m_pInquiry;
  return true;
}

bool CConfigCenter::GetPropertyValue(const char* /*name*/, char* /*value*/, uint32_t* /*length*/) { return false; }

bool CConfigCenter::LocalValue(const char* key, std::string* out) {
  char buffer[kValueBufferSize] = {};
  uint32_t length = kValueBufferSize;
  // The buffer limits local typed reads to values of 511 bytes; a longer one counts as not found.
  // Network values have no such limit.
  if (!static_cast<IConfigCenter*>(this)->LocalGet(key, buffer, &length)) return false;
  *out = buffer;
  return true;
}

bool CConfigCenter::GetBool(const char* key, bool* out) {
  std::string value;
  // A null out is refused before the lookup. A missing key and a text that does not parse both
  // give false and leave *out unchanged, so a caller can preset its default.
  return out && NetValue(key, &value) && ParseBool(value, out);
}

bool CConfigCenter::GetInt64(const char* key, int64_t* out) {
  std::string value;
  return out && NetValue(key, &value) && ParseInt64(value, out);
}

bool CConfigCenter::GetDouble(const char* key, double* out) {
  std::string value;
  return out && NetValue(key, &value) && ParseDouble(value, out);
}

bool CConfigCenter::LocalGetBool(const char* key, bool* out) {
  std::string value;
  return out && LocalValue(key, &value) && ParseBool(value, out);
}

bool CConfigCenter::LocalGetInt64(const char* key, int64_t* out) {
  std::string value;
  return out && LocalValue(key, &value) && ParseInt64(value, out);
}

bool CConfigCenter::LocalGetDouble(const char* key, double* out) {
  std::string value;
  return out && LocalValue(key, &value) && ParseDouble(value, out);
}

int64_t CConfigCenter::IncreaseCounter(const char* key, int64_t delta) {
  // This 0 looks the same as a counter standing at 0. Counters are not covered by the freeze.
  if (!key) return 0;
  WBASELIB::WAutoLock guard(&m_counterLock);
  int64_t& counter = m_counters[key];  // a new key starts at 0
  counter = WrappingAdd(counter, delta);
  return counter;
}

int64_t CConfigCenter::DecreaseCounter(const char* key, int64_t delta) {
  if (!key) return 0;
  WBASELIB::WAutoLock guard(&m_counterLock);
  // A new key starts at 0 here too, so a first decrease by 5 returns -5.
  int64_t& counter = m_counters[key];
  counter = WrappingAdd(counter, WrappingNegate(delta));
  return counter;
}
