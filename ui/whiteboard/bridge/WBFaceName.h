#pragma once
// Texts that cross between the whiteboard core's byte strings and the interface's
// strings. The core's texts are UTF-8; a face name that is not valid UTF-8 is read as
// GB18030 (names a peer wrote in the Chinese code page). Threads: any.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSString.h"

// Nil for null or for bytes that are not valid UTF-8.
std::shared_ptr<NSString> WBTextFromCore(const char* text);
std::shared_ptr<NSString> WBTextFromCore(std::string_view bytes);
// The bytes of a fixed field up to its NUL or the field's end, never past it.
std::string_view WBFieldBytes(const char* field, size_t size);
// UTF-8 as it is; otherwise GB18030 through ICU; nil when neither decodes.
std::shared_ptr<NSString> WBFaceNameFromCore(std::string_view bytes);
// The name's UTF-8 cut at a character boundary to at most `capacity` - 1 bytes and
// NUL-terminated; the rest of the field is zeroed. Answers the bytes written.
size_t WBFaceNameToCore(const std::string& utf8, char* field, size_t capacity);
