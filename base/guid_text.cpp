/*
 * Turns GUIDs into braced text and back, and makes new ones. Formatting is done once in bytes and
 * widened from there; parsing checks the length first, then the separators and digits at fixed
 * positions. The only shared state is an atomic counter used for new GUIDs.
 */
#include "base/guid_text.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "base/charset.h"
#include "platform/random.h"

namespace WBASELIB {
namespace {

// 32 hex digits, 4 dashes and 2 braces, without the terminating zero.
constexpr int kGuidTextLength = 38;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on any other character.
bool ReadHex(const wchar_t* text, int pos, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int h = HexValue(text[pos + i]);
    if (h < 0) return false;
    // Each digit moves the earlier ones up by 4 bits: "1f" gives 1, then 16 + 15 = 31. Eight
    // digits just fill the 32 bits.
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  *value = v;
  return true;
}

// Needs a text of 38 characters, as index 37 is read unchecked. On failure *g may be partly
// filled, so the caller has to discard it.
bool ParseGuidText(const wchar_t* t, GUID* g) {
  if (t[0] != L'{' || t[9] != L'-' || t[14] != L'-' || t[19] != L'-' || t[24] != L'-' || t[37] != L'}')
    return false;
  uint32_t v = 0;
  if (!ReadHex(t, 1, 8, &v)) return false;
  g->Data1 = v;
  if (!ReadHex(t, 10, 4, &v)) return false;
  g->Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(t, 15, 4, &v)) return false;
  g->Data3 = static_cast<uint16_t>(v);
  // The pairs step over the dash at 24, and the last one ends right before the brace at 37.
  static constexpr int kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t, kBytePos[i], 2, &v)) return false;
    g->Data4[i] = static_cast<uint8_t>(v);
  }
  return true;
}

}  // namespace

int GuidToString(const GUID* guid, char* buffer, int size) {
  if (!guid || !buffer || size <= kGuidTextLength) return 0;
  const uint8_t* b = guid->Data4;
  std::snprintf(buffer, static_cast<size_t>(size), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                guid->Data1, guid->Data2, guid->Data3, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  return kGuidTextLength;
}

int GuidToWideString(const GUID* guid, wchar_t* buffer, int size) {
  char text[kGuidTextLength + 1];
  if (!buffer || size <= kGuidTextLength || GuidToString(guid, text, sizeof text) == 0) return 0;
  // The text is plain ASCII, so widening each character is a full conversion; the loop includes
  // the terminating zero.
  for (int i = 0; i <= kGuidTextLength; ++i) buffer[i] = static_cast<wchar_t>(text[i]);
  return kGuidTextLength;
}

HRESULT WideStringToGuid(wchar_t* text, GUID* out) {
  if (!text || !out) return E_INVALIDARG;
  // S_FALSE passes a SUCCEEDED test, yet *out has not been written.
  if (std::wcslen(text) != kGuidTextLength) return S_FALSE;
  // Changes the caller's own text, which therefore has to be writable.
  WideToLowerInPlace(text);
  GUID g{};
  // Bad digits or separators still end in S_OK, with an all-zero GUID.
  if (!ParseGuidText(text, &g)) g = GUID{};
  *out = g;
  return S_OK;
}

HRESULT CreateGuid(GUID* out) {
  if (!out) return E_POINTER;
  static std::atomic<uint32_t> counter{1};
  // Each call in the process takes a different number until the 32 bits wrap; other processes also
  // start at 1 and differ by the remaining fields.
  const uint32_t serial = counter.fetch_add(1, std::memory_order_relaxed);
  uint8_t random[6] = {};
  // Drawn before *out is touched, so a failure leaves it unchanged.
  if (!platform::RandomBytes(random, sizeof random)) return E_FAIL;

  out->Data1 = static_cast<uint32_t>(std::time(nullptr));
  out->Data2 = static_cast<uint16_t>(getpid() & 0xFFFF);
  out->Data3 = static_cast<uint16_t>(random[0] | (random[1] << 8));
  std::memcpy(out->Data4, &serial, sizeof serial);
  std::memcpy(out->Data4 + 4, random + 2, 4);
  return S_OK;
}

}  // namespace WBASELIB
