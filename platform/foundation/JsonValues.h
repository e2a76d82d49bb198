#pragma once
// The stand-in's plain values as JSON: numbers (their kind kept), strings, data (an
// object whose one key is "\0data", holding hex), arrays, dictionaries with text keys
// and NSNull as null. Values nested deeper than 64 levels are refused. The defaults file
// and the cache's list columns are written in this form.
// Threads: any; nothing is shared between calls.
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSObject.h"

namespace jsonvalues {

using Json = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

constexpr int kMaxStoredDepth = 64;

bool WithinDepth(const Json& value, int depth);
// False when the object (or a value inside) is of another kind, or nested too deep.
bool Encode(const NSObject* object, Json& out, Allocator& allocator, int depth = 0);
// Mutable arrays and dictionaries; a malformed data value reads as NSNull.
Id Decode(const Json& value);
// The whole value as JSON text; empty when it cannot be encoded.
std::string EncodeText(const NSObject* object);
// nil when the text is not JSON or is nested too deep.
Id DecodeText(std::string_view text);

std::string Hex(const std::vector<uint8_t>& bytes);
// False when the text is not lower-case hex of whole bytes.
bool Unhex(std::string_view text, std::vector<uint8_t>& out);

}  // namespace jsonvalues
