/*
 * Converts object trees to JSON text and back. EncodeText builds a rapidjson tree through Encode
 * and writes it out; DecodeText parses, checks the nesting with WithinDepth and only then calls
 * Decode, which recurses with no limit of its own. NSData has no JSON form, so it travels as a
 * one-member object holding hex text. Failure is an empty string or a null pointer, while a JSON
 * null becomes an NSNull object.
 */
#include "platform/foundation/JsonValues.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

namespace jsonvalues {
namespace {

// A data value is an object whose one key is this (no key a caller writes starts with NUL).
const char kDataKey[] = "\0data";
// Stated by hand because strlen would stop at the leading NUL and give 0.
constexpr size_t kDataKeyLength = 5;

}  // namespace

// The limit is tested before going down, so the recursion itself stops one level past it, however
// deep the tree is.
bool WithinDepth(const Json& value, int depth) {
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

// Takes lowercase digits only, as Hex writes them: "4f" gives 4 << 4 | 15 = 79. Bytes are appended
// to out, and those read before a bad digit stay there on failure.
bool Unhex(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 2) return false;
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = nibble(text[i]);
    const int low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(uint8_t(high << 4 | low));
  }
  return true;
}

// One unsupported item, non-string key or level too many fails the whole tree, and out may then be
// partly filled.
bool Encode(const NSObject* object, Json& out, Allocator& allocator, int depth) {
  if (depth > kMaxStoredDepth) return false;
  if (!object || dynamic_cast<const NSNull*>(object)) {
    out.SetNull();
    return true;
  }
  if (const auto* number = dynamic_cast<const NSNumber*>(object)) {
    switch (number->kind()) {
      case NSNumber::Kind::kBool: out.SetBool(number->boolValue()); break;
      case NSNumber::Kind::kInteger:
        // Unsigned values keep their own form, since those above the signed 64-bit maximum would
        // turn negative as Int64.
        if (number->isUnsigned()) out.SetUint64(number->unsignedLongLongValue());
        else out.SetInt64(number->integerValue());
        break;
      case NSNumber::Kind::kDouble: out.SetDouble(number->doubleValue()); break;
    }
    return true;
  }
  if (const auto* text = dynamic_cast<const NSString*>(object)) {
    const std::string utf8 = text->utf8();
    // Passing the allocator makes rapidjson copy the bytes; utf8 is gone once this block ends.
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
      // Refusing such keys keeps a caller's dictionary from being read back as data.
      if (!utf8.empty() && utf8[0] == '\0') return false;
      Json value;
      if (!Encode(item.get(), value, allocator, depth + 1)) return false;
      out.AddMember(Json(utf8.data(), rapidjson::SizeType(utf8.size()), allocator), value, allocator);
    }
    return true;
  }
  return false;
}

// The caller must have bounded the depth first, as DecodeText does.
Id Decode(const Json& value) {
  if (value.IsNull()) return NSNull::null();
  if (value.IsBool()) return NSNumber::numberWithBool(value.GetBool());
  // Asked before IsNumber, which is true for integers too; as a double, 2^53 + 1 would lose its
  // last digit.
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
    // A lone data key with a non-string or odd-length value falls through and becomes an ordinary
    // dictionary, whereas a bad hex digit gives NSNull.
    if (member.name.GetStringLength() == kDataKeyLength &&
        std::string_view(member.name.GetString(), kDataKeyLength) == std::string_view(kDataKey, kDataKeyLength) &&
        member.value.IsString() && member.value.GetStringLength() % 2 == 0) {
      std::vector<uint8_t> bytes;
      if (!Unhex({member.value.GetString(), member.value.GetStringLength()}, bytes)) return NSNull::null();
      return std::make_shared<NSData>(std::move(bytes));
    }
  }
  // The keys through an index, so that an object of a million members (a server's reply)
  // is read in one walk. A repeated key keeps its first place and takes the last value.
  std::vector<std::pair<std::shared_ptr<NSString>, const Json*>> members;
  std::unordered_map<std::u16string_view, size_t> places;
  members.reserve(value.MemberCount());
  for (const auto& member : value.GetObject()) {
    auto name = NSString::from(std::string_view(member.name.GetString(), member.name.GetStringLength()));
    // For keys a, b, a the third emplace adds nothing and returns place 0, so members[0] is
    // pointed at the third value and the order stays a, b.
    const auto [place, added] = places.emplace(std::u16string_view(name->utf16()), members.size());
    if (added)
      members.emplace_back(std::move(name), &member.value);
    else
      members[place->second].second = &member.value;
  }
  auto dictionary = NSMutableDictionary::make();
  // Keys are unique by now, and only the value that won for each key is decoded.
  for (auto& [name, item] : members) dictionary->appendEntryOfNewKey(Decode(*item), std::move(name));
  return dictionary;
}

std::string EncodeText(const NSObject* object) {
  // Supplies the allocator behind value, so it is declared first and destroyed last.
  rapidjson::Document document;
  Json value;
  if (!Encode(object, value, document.GetAllocator())) return {};
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

Id DecodeText(std::string_view text) {
  rapidjson::Document document;
  // The iterative parser does not recurse on nested input, so very deep text reaches the depth
  // check without using up the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (document.HasParseError() || !WithinDepth(document, 0)) return nullptr;
  return Decode(document);
}

}  // namespace jsonvalues
