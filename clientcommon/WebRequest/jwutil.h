#pragma once
// Text helpers of the web modules. Byte strings throughout (no character-set
// conversion); letters and digits are ASCII only. Stateless, any thread.
#include <cstdint>
#include <string>
#include <vector>

#include "base/wtypes.h"

namespace jwutil {

// Keeps ASCII letters, digits, "-", "." and "_"; every other byte becomes "%XX".
std::string UrlEncode(const std::string& text);
// "%XX" escapes (either case) become their byte, a bad digit counts as 0, an escape cut
// short at the end is dropped; "+" stays.
std::string UrlDecode(const std::string& text);
// Replaces every occurrence of `from` (not empty); inserted text is not searched again.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower case.
void GuidToString(const GUID& guid, std::string& out);
// The pieces between one-character delimiters, empty ones included; 0 and out untouched
// for a null out or an empty text.
int Split(const std::string& text, const std::string& delimiter, std::vector<std::string>* out);
std::string& IntToString(int value, std::string& out);
std::string& IntToString(unsigned int value, std::string& out);
std::wstring& IntToWString(unsigned int value, std::wstring& out);
// Base 10 after leading white space, optional sign, up to the first other character;
// 0 for text without a leading number or outside the signed 32-bit range.
int StringToInt(const std::string& text);

}  // namespace jwutil

// The online-presence status bits kept as decimal text in a custom-information field.
namespace PaasStatusUtil {

bool ExistWithCustomInfo(const std::string& info, uint32_t status);
// ORs status into info ("%u"); false for a null info.
bool MakeWithStatus(uint32_t status, std::string* info);
// Private statuses are not kept in the field: does nothing, false.
bool MakeForPrivateWithStatus(uint32_t status, std::string* info);
// Clears the given bits; empty text when none is left. False for a null info.
bool RemoveWithStatus(uint32_t status, std::string* info);
// Empties info; false for a null info.
bool RemoveForPrivateWithStatus(uint32_t status, std::string* info);

}  // namespace PaasStatusUtil
