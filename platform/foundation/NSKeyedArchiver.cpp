/*
 * Writes a tree of objects as JSON bytes and builds it again. Plain values become one-member
 * objects whose key tells the kind, while coding objects become two-member objects with a class
 * name and the values they put into a coder. Reading tells the two apart by member count and hands
 * a filled coder to the maker registered under the class name, so classes must be registered
 * before their archives are read. Both directions count depth alike from 0 at the root. A failure
 * below the root gives null for the whole archive when reading; writing may leave out single
 * values of a coding object.
 */
#include "platform/foundation/NSKeyedArchiver.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

namespace {

using Json = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

constexpr int kMaxArchiveDepth = jsonvalues::kMaxStoredDepth;
constexpr char kRootKey[] = "root";
constexpr char kFormatKey[] = "archive";

struct Registry {
  std::mutex mutex;
  std::map<std::string, NSKeyedUnarchiver::Maker> makers;  // guarded by mutex
};

// A function-local static is built at first use, so registrations that run during static
// initialisation find it ready.
Registry& Classes() {
  static Registry registry;
  return registry;
}

// Returns a copy of the maker so that it runs after the lock is released; a maker that itself
// registers or unarchives would otherwise lock the same mutex again.
NSKeyedUnarchiver::Maker FindMaker(const std::string& name) {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto found = registry.makers.find(name);
  return found == registry.makers.end() ? NSKeyedUnarchiver::Maker() : found->second;
}

// The text is copied into the document's allocator with its length, so it outlives the source
// string and keeps embedded zero characters.
Json JsonText(const std::string& text, Allocator& alloc) {
  Json value;
  value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), alloc);
  return value;
}

// The text abc becomes {"s":"abc"}. The single member matters: two members mark a coding object to
// the reader.
Json Tagged(const char* tag, Json inner, Allocator& alloc) {
  Json out(rapidjson::kObjectType);
  out.AddMember(Json(tag, alloc), inner, alloc);
  return out;
}

}  // namespace

struct NSCoder::Values {
  std::vector<std::pair<std::string, Id>> entries;  // in the order written

  const Id* find(const std::string& key) const {
    for (const auto& entry : entries)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  // Writing a key twice replaces the value but keeps its first position, so keys stay unique in
  // the archive.
  void set(const std::string& key, Id value) {
    for (auto& entry : entries)
      if (entry.first == key) {
        entry.second = std::move(value);
        return;
      }
    entries.emplace_back(key, std::move(value));
  }
};

namespace {

// Left out: nil, or no kind an archive holds (its container leaves it out too). Too
// deep: the whole archive is refused, as a cut tree would read back as a smaller one.
enum class Archived { kWritten, kLeftOut, kTooDeep };

Archived ArchiveValue(const Id& object, Json& out, Allocator& alloc, int depth);

// A value left out here costs only its own key, which later decodes as absent; arrays and
// dictionaries are stricter and drop out as a whole.
Archived ArchiveValues(const NSCoder::Values& values, Json& out, Allocator& alloc, int depth) {
  out.SetObject();
  for (const auto& [key, value] : values.entries) {
    Json encoded;
    const Archived archived = ArchiveValue(value, encoded, alloc, depth + 1);
    if (archived == Archived::kTooDeep) return archived;
    if (archived == Archived::kLeftOut) continue;  // as the coder says
    out.AddMember(JsonText(key, alloc), encoded, alloc);
  }
  return Archived::kWritten;
}

Archived ArchiveValue(const Id& object, Json& out, Allocator& alloc, int depth) {
  // Tested before the depth, so nil below the deepest level is left out rather than refusing the
  // archive.
  if (!object) return Archived::kLeftOut;
  if (depth > kMaxArchiveDepth) return Archived::kTooDeep;
  if (auto text = ns_cast<NSString>(object)) {
    out = Tagged("s", JsonText(text->utf8(), alloc), alloc);
    return Archived::kWritten;
  }
  // The tag keeps the kind apart: true, 1 and 1.0 are written under "b", "i" and "d" and read back
  // as a bool, an integer and a double.
  if (auto number = ns_cast<NSNumber>(object)) {
    switch (number->kind()) {
      case NSNumber::Kind::kBool: out = Tagged("b", Json(number->boolValue()), alloc); break;
      case NSNumber::Kind::kInteger: out = Tagged("i", Json(static_cast<int64_t>(number->integerValue())), alloc); break;
      case NSNumber::Kind::kDouble: out = Tagged("d", Json(number->doubleValue()), alloc); break;
    }
    return Archived::kWritten;
  }
  if (auto data = ns_cast<NSData>(object)) {
    out = Tagged("x", JsonText(jsonvalues::Hex(data->bytes()), alloc), alloc);
    return Archived::kWritten;
  }
  if (auto array = ns_cast<NSArray>(object)) {
    Json items(rapidjson::kArrayType);
    for (const Id& item : array->items()) {
      Json encoded;
      // Skipping one item would shift the indexes after it, so an array of a text and an
      // unsupported object is left out entirely.
      if (const Archived archived = ArchiveValue(item, encoded, alloc, depth + 1); archived != Archived::kWritten)
        return archived;
      items.PushBack(encoded, alloc);
    }
    out = Tagged("a", std::move(items), alloc);
    return Archived::kWritten;
  }
  if (auto dictionary = ns_cast<NSDictionary>(object)) {
    Json members(rapidjson::kObjectType);
    for (const auto& [key, value] : dictionary->entries()) {
      auto textKey = ns_cast<NSString>(key);
      // JSON member names are text, so one key of another kind leaves out the whole dictionary.
      if (!textKey) return Archived::kLeftOut;
      Json encoded;
      if (const Archived archived = ArchiveValue(value, encoded, alloc, depth + 1); archived != Archived::kWritten)
        return archived;
      members.AddMember(JsonText(textKey->utf8(), alloc), encoded, alloc);
    }
    out = Tagged("m", std::move(members), alloc);
    return Archived::kWritten;
  }
  auto* coding = dynamic_cast<const NSCoding*>(object.get());
  if (!coding) return Archived::kLeftOut;
  // An object needs a level below it for its values, on both sides of the archive.
  if (depth >= kMaxArchiveDepth) return Archived::kTooDeep;
  NSCoder coder;
  coding->encodeWithCoder(coder);
  Json values;
  // ArchiveValues adds the level itself, so depth is passed unchanged: an object at 63 puts its
  // values at 64, the deepest level allowed.
  if (ArchiveValues(coder.values(), values, alloc, depth) == Archived::kTooDeep) return Archived::kTooDeep;
  out.SetObject();
  out.AddMember("c", JsonText(coding->codingClassName(), alloc), alloc);
  out.AddMember("v", values, alloc);
  return Archived::kWritten;
}

Id UnarchiveValue(const Json& value, int depth);

Id UnarchiveObject(const Json& value, int depth) {
  // Refused as the archiver refuses it: a class may make values it was not given (an
  // empty list of children), which could not be archived again at the deepest level.
  if (depth >= kMaxArchiveDepth) return nullptr;
  auto name = value.FindMember("c");
  auto values = value.FindMember("v");
  if (name == value.MemberEnd() || !name->value.IsString() || values == value.MemberEnd() || !values->value.IsObject())
    return nullptr;
  // An unregistered class name makes this value null, and the callers above pass that up, so the
  // whole archive is refused.
  NSKeyedUnarchiver::Maker maker = FindMaker(name->value.GetString());
  if (!maker) return nullptr;
  NSCoder coder;
  for (const auto& member : values->value.GetObject()) {
    Id decoded = UnarchiveValue(member.value, depth + 1);
    // Stored values are never nil, so null here can only mean a failure, and the object is not
    // built from part of its values.
    if (!decoded) return nullptr;
    coder.values().set(member.name.GetString(), std::move(decoded));
  }
  return maker(coder);
}

// The member count picks the form: two for a coding object, one for a tagged value. A tag whose
// content has the wrong type falls through to the final null.
Id UnarchiveValue(const Json& value, int depth) {
  if (depth > kMaxArchiveDepth || !value.IsObject()) return nullptr;
  if (value.MemberCount() == 2) return UnarchiveObject(value, depth);
  if (value.MemberCount() != 1) return nullptr;
  const auto& member = *value.MemberBegin();
  const std::string_view tag(member.name.GetString(), member.name.GetStringLength());
  const Json& inner = member.value;
  // Texts come back mutable, and so do the arrays and dictionaries below, whatever was archived.
  if (tag == "s" && inner.IsString()) return NSMutableString::make({inner.GetString(), inner.GetStringLength()});
  if (tag == "b" && inner.IsBool()) return NSNumber::numberWithBool(inner.GetBool());
  if (tag == "i" && inner.IsInt64()) return NSNumber::numberWithInteger(inner.GetInt64());
  if (tag == "d" && inner.IsNumber()) return NSNumber::numberWithDouble(inner.GetDouble());
  if (tag == "x" && inner.IsString()) {
    std::vector<uint8_t> bytes;
    if (!jsonvalues::Unhex({inner.GetString(), inner.GetStringLength()}, bytes)) return nullptr;
    return std::make_shared<NSData>(std::move(bytes));
  }
  if (tag == "a" && inner.IsArray()) {
    auto array = NSMutableArray::make();
    for (const auto& item : inner.GetArray()) {
      Id decoded = UnarchiveValue(item, depth + 1);
      if (!decoded) return nullptr;
      array->addObject(std::move(decoded));
    }
    return array;
  }
  if (tag == "m" && inner.IsObject()) {
    auto dictionary = NSMutableDictionary::make();
    for (const auto& entry : inner.GetObject()) {
      Id decoded = UnarchiveValue(entry.value, depth + 1);
      if (!decoded) return nullptr;
      dictionary->setObject(std::move(decoded), NSString::from({entry.name.GetString(), entry.name.GetStringLength()}));
    }
    return dictionary;
  }
  return nullptr;
}

}  // namespace

NSCoder::NSCoder() : m_values(std::make_unique<Values>()) {}
// Values is complete from its definition above, which destroying the unique_ptr needs.
NSCoder::~NSCoder() = default;

void NSCoder::encodeObject(const Id& object, const std::string& key) {
  // Nil is not stored, so the key tests as absent and decodes as nil again.
  if (object) m_values->set(key, object);
}
void NSCoder::encodeInteger(long long value, const std::string& key) {
  m_values->set(key, NSNumber::numberWithInteger(value));
}
void NSCoder::encodeBool(bool value, const std::string& key) { m_values->set(key, NSNumber::numberWithBool(value)); }

Id NSCoder::decodeObjectForKey(const std::string& key) const {
  const Id* value = m_values->find(key);
  return value ? *value : nullptr;
}
// An absent key and a value that is no number both give 0; containsValueForKey tells an absent key
// from a stored 0.
long long NSCoder::decodeIntegerForKey(const std::string& key) const {
  auto number = ns_cast<NSNumber>(decodeObjectForKey(key));
  return number ? number->integerValue() : 0;
}
bool NSCoder::decodeBoolForKey(const std::string& key) const {
  auto number = ns_cast<NSNumber>(decodeObjectForKey(key));
  return number && number->boolValue();
}
bool NSCoder::containsValueForKey(const std::string& key) const { return m_values->find(key) != nullptr; }

// The integer 5 as root gives {"archive":1,"root":{"i":5}}. A nil root, or one of a kind that
// cannot be written, gives null rather than an empty archive.
std::shared_ptr<NSData> NSKeyedArchiver::archivedDataWithRootObject(const Id& root) {
  rapidjson::Document document(rapidjson::kObjectType);
  Allocator& alloc = document.GetAllocator();
  Json encoded;
  if (ArchiveValue(root, encoded, alloc, 0) != Archived::kWritten) return nullptr;
  document.AddMember(kFormatKey, 1, alloc);
  document.AddMember(kRootKey, encoded, alloc);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  return NSData::dataWithBytes(buffer.GetString(), buffer.GetSize());
}

bool NSKeyedUnarchiver::registerClass(const std::string& className, Maker maker) {
  Registry& registry = Classes();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // emplace keeps the first maker under a name; a later one for the same name is dropped, and the
  // result is still true.
  registry.makers.emplace(className, std::move(maker));
  return true;
}

Id NSKeyedUnarchiver::unarchiveObjectWithData(const NSData& data) {
  rapidjson::Document document;
  const auto& bytes = data.bytes();
  // The iterative parser does not recurse, so deeply nested input cannot exhaust the call stack
  // before UnarchiveValue applies the depth limit.
  document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (document.HasParseError() || !document.IsObject()) return nullptr;
  auto format = document.FindMember(kFormatKey);
  auto root = document.FindMember(kRootKey);
  // Only format number 1 is accepted, so a change to the tags or layout needs a new number here
  // and in the archiver.
  if (format == document.MemberEnd() || !format->value.IsInt() || format->value.GetInt() != 1 ||
      root == document.MemberEnd())
    return nullptr;
  return UnarchiveValue(root->value, 0);
}
