#include "platform/foundation/NSUserDefaults.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "platform/paths.h"

namespace {

using Json = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// A data value is an object whose one key is this (no key a caller writes starts with NUL).
const char kDataKey[] = "\0data";
constexpr size_t kDataKeyLength = 5;
// Reading, writing and decoding recurse once per level: a file nested deeper than this
// is refused whole, and a value nested deeper is not stored.
constexpr int kMaxStoredDepth = 64;

bool WithinDepth(const rapidjson::Value& value, int depth) {
  if (depth > kMaxStoredDepth) return false;
  if (value.IsArray())
    for (const auto& item : value.GetArray())
      if (!WithinDepth(item, depth + 1)) return false;
  if (value.IsObject())
    for (const auto& member : value.GetObject())
      if (!WithinDepth(member.value, depth + 1)) return false;
  return true;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Encode(const NSObject* object, Json& out, Allocator& allocator, int depth = 0) {
  if (depth > kMaxStoredDepth) return false;
  if (!object || dynamic_cast<const NSNull*>(object)) {
    out.SetNull();
    return true;
  }
  if (const auto* number = dynamic_cast<const NSNumber*>(object)) {
    switch (number->kind()) {
      case NSNumber::Kind::kBool: out.SetBool(number->boolValue()); break;
      case NSNumber::Kind::kInteger: out.SetInt64(number->integerValue()); break;
      case NSNumber::Kind::kDouble: out.SetDouble(number->doubleValue()); break;
    }
    return true;
  }
  if (const auto* text = dynamic_cast<const NSString*>(object)) {
    const std::string utf8 = text->utf8();
    out.SetString(utf8.data(), rapidjson::SizeType(utf8.size()), allocator);
    return true;
  }
  if (const auto* data = dynamic_cast<const NSData*>(object)) {
    const std::string hex = Hex(data->bytes());
    out.SetObject();
    out.AddMember(Json(kDataKey, kDataKeyLength, allocator), Json(hex.data(), rapidjson::SizeType(hex.size()), allocator),
                  allocator);
    return true;
  }
  if (const auto* array = dynamic_cast<const NSArray*>(object)) {
    out.SetArray();
    for (const Id& item : array->items()) {
      Json value;
      if (!Encode(item.get(), value, allocator, depth + 1)) return false;
      out.PushBack(value, allocator);
    }
    return true;
  }
  if (const auto* dictionary = dynamic_cast<const NSDictionary*>(object)) {
    out.SetObject();
    for (const auto& [key, item] : dictionary->entries()) {
      const auto* name = dynamic_cast<const NSString*>(key.get());
      if (!name) return false;
      const std::string utf8 = name->utf8();
      if (!utf8.empty() && utf8[0] == '\0') return false;
      Json value;
      if (!Encode(item.get(), value, allocator, depth + 1)) return false;
      out.AddMember(Json(utf8.data(), rapidjson::SizeType(utf8.size()), allocator), value, allocator);
    }
    return true;
  }
  return false;
}

Id Decode(const Json& value) {
  if (value.IsNull()) return NSNull::null();
  if (value.IsBool()) return NSNumber::numberWithBool(value.GetBool());
  if (value.IsInt64()) return NSNumber::numberWithInteger(value.GetInt64());
  if (value.IsNumber()) return NSNumber::numberWithDouble(value.GetDouble());
  if (value.IsString()) return NSString::from(std::string_view(value.GetString(), value.GetStringLength()));
  if (value.IsArray()) {
    auto array = NSMutableArray::make();
    for (const auto& item : value.GetArray()) array->addObject(Decode(item));
    return array;
  }
  if (value.MemberCount() == 1) {
    const auto& member = *value.MemberBegin();
    if (member.name.GetStringLength() == kDataKeyLength &&
        std::string_view(member.name.GetString(), kDataKeyLength) == std::string_view(kDataKey, kDataKeyLength) &&
        member.value.IsString() && member.value.GetStringLength() % 2 == 0) {
      std::vector<uint8_t> bytes;
      const char* hex = member.value.GetString();
      for (size_t i = 0; i < member.value.GetStringLength(); i += 2) {
        const int high = Nibble(hex[i]);
        const int low = Nibble(hex[i + 1]);
        if (high < 0 || low < 0) return NSNull::null();
        bytes.push_back(uint8_t(high << 4 | low));
      }
      return std::make_shared<NSData>(std::move(bytes));
    }
  }
  auto dictionary = NSMutableDictionary::make();
  for (const auto& member : value.GetObject())
    dictionary->setObject(Decode(member.value),
                          NSString::from(std::string_view(member.name.GetString(), member.name.GetStringLength())));
  return dictionary;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::mutex g_standardLock;
std::unique_ptr<NSUserDefaults> g_standard;  // guarded by g_standardLock

}  // namespace

struct NSUserDefaults::State {
  std::string path;
  std::mutex lock;
  rapidjson::Document values;  // an object; guarded by lock, as the two flags below
  bool dirty = false;
  bool flushPosted = false;
  // Held across taking a snapshot and writing it, so files are written in the order of
  // their snapshots.
  std::mutex writeLock;

  bool Write() {
    std::lock_guard<std::mutex> writing(writeLock);
    std::string text;
    {
      std::lock_guard<std::mutex> hold(lock);
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      values.Accept(writer);
      text.assign(buffer.GetString(), buffer.GetSize());
      dirty = false;
    }
    if (!platform::EnsureDir(DirOf(path))) return false;
    std::string reason;
    const bool ok = platform::WriteFileAtomic(
        path, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, &reason);
    if (!ok) {
      std::lock_guard<std::mutex> hold(lock);
      dirty = true;
    }
    return ok;
  }
};

NSUserDefaults::NSUserDefaults(std::string path) : m_state(std::make_shared<State>()) {
  m_state->path = std::move(path);
  m_state->values.SetObject();
  std::ifstream in(m_state->path, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  rapidjson::Document parsed;
  // Iterative: a deeply nested file must not exhaust the stack before it is refused.
  parsed.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (!parsed.HasParseError() && parsed.IsObject() && WithinDepth(parsed, 0)) {
    m_state->values.Swap(parsed);
    return;
  }
  // Kept for whoever wants to look at it; the store starts over.
  const std::string bad = m_state->path + ".bad";
  std::rename(m_state->path.c_str(), bad.c_str());
}

NSUserDefaults::~NSUserDefaults() {
  bool dirty;
  {
    std::lock_guard<std::mutex> hold(m_state->lock);
    dirty = m_state->dirty;
  }
  if (dirty) m_state->Write();
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  std::lock_guard<std::mutex> hold(g_standardLock);
  if (!g_standard) g_standard = std::make_unique<NSUserDefaults>(platform::DataDir() + "defaults.json");
  return *g_standard;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard<std::mutex> hold(g_standardLock);
  g_standard.reset();
}

void NSUserDefaults::ScheduleFlush(const std::shared_ptr<State>& state) {
  // Called with state->lock held: one flush per turn however many values change.
  state->dirty = true;
  if (state->flushPosted) return;
  state->flushPosted = true;
  std::weak_ptr<State> weak = state;
  platform::ProcessMainLoop().Post([weak] {
    auto held = weak.lock();
    if (!held) return;
    bool dirty;
    {
      std::lock_guard<std::mutex> hold(held->lock);
      held->flushPosted = false;
      dirty = held->dirty;
    }
    if (dirty) held->Write();
  });
}

Id NSUserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto found = m_state->values.FindMember(Json(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size()))));
  if (found == m_state->values.MemberEnd()) return nullptr;
  return Decode(found->value);
}

void NSUserDefaults::setObject(const Id& value, const std::string& key) {
  if (!value) {
    removeObjectForKey(key);
    return;
  }
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto& allocator = m_state->values.GetAllocator();
  Json encoded;
  if (!Encode(value.get(), encoded, allocator)) return;
  Json name(key.data(), rapidjson::SizeType(key.size()), allocator);
  auto found = m_state->values.FindMember(name);
  if (found != m_state->values.MemberEnd())
    found->value = encoded;
  else
    m_state->values.AddMember(name, encoded, allocator);
  ScheduleFlush(m_state);
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard<std::mutex> hold(m_state->lock);
  auto found = m_state->values.FindMember(Json(rapidjson::StringRef(key.data(), rapidjson::SizeType(key.size()))));
  if (found == m_state->values.MemberEnd()) return;
  m_state->values.RemoveMember(found);
  ScheduleFlush(m_state);
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->boolValue();
  if (auto text = ns_cast<NSString>(value)) {
    const std::string word = text->utf8();
    return word == "YES" || word == "true" || std::atoll(word.c_str()) != 0;
  }
  return false;
}

long long NSUserDefaults::integerForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->integerValue();
  if (auto text = ns_cast<NSString>(value)) return std::atoll(text->utf8().c_str());
  return 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
  auto value = objectForKey(key);
  if (auto number = ns_cast<NSNumber>(value)) return number->doubleValue();
  if (auto text = ns_cast<NSString>(value)) return std::atof(text->utf8().c_str());
  return 0;
}

std::shared_ptr<NSString> NSUserDefaults::stringForKey(const std::string& key) const {
  return ns_cast<NSString>(objectForKey(key));
}

std::shared_ptr<NSData> NSUserDefaults::dataForKey(const std::string& key) const {
  return ns_cast<NSData>(objectForKey(key));
}

std::shared_ptr<NSArray> NSUserDefaults::arrayForKey(const std::string& key) const {
  return ns_cast<NSArray>(objectForKey(key));
}

std::shared_ptr<NSDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const {
  return ns_cast<NSDictionary>(objectForKey(key));
}

void NSUserDefaults::setBool(bool value, const std::string& key) { setObject(NSNumber::numberWithBool(value), key); }

void NSUserDefaults::setInteger(long long value, const std::string& key) {
  setObject(NSNumber::numberWithInteger(value), key);
}

void NSUserDefaults::setDouble(double value, const std::string& key) {
  setObject(NSNumber::numberWithDouble(value), key);
}

bool NSUserDefaults::synchronize() { return m_state->Write(); }

const std::string& NSUserDefaults::path() const { return m_state->path; }
