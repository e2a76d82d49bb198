/*
 * Builds the object names that both ends of a port's channels must agree on, keeps the per-port
 * token that goes into them, and copies descriptors to and from their byte form. A name takes the
 * token set at the moment of the call, so the token has to be in place before the port's objects
 * are opened. FreshChannelToken only proposes a token; SetChannelToken puts it to use.
 */
#include "windows/common/mediachannel/ChannelLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "platform/winport/UserShm.h"

namespace mediachannel {

namespace {

constexpr int kTokenTries = 16;

std::mutex g_tokensLock;
// Allocated once and never destroyed, so a lookup during process exit still finds a live map.
std::map<uint32_t, std::string>& Tokens() {  // guarded by g_tokensLock
  static auto* tokens = new std::map<uint32_t, std::string>;
  return *tokens;
}

std::wstring Suffix(const std::string& token) {
  return token.empty() ? std::wstring() : L"_" + std::wstring(token.begin(), token.end());
}

// With the stem "MemStream", type 2, port 7000 and token "ab12" this gives "MemStream2_7000_ab12".
std::wstring Numbered(const wchar_t* stem, uint8_t type, uint32_t port, const std::string& token) {
  return stem + std::to_wstring(type) + L"_" + std::to_wstring(port) + Suffix(token);
}

std::wstring RecordName(const wchar_t* stem, uint32_t port, const std::string& token) {
  return stem + std::to_wstring(port) + Suffix(token);
}

// Every object name of a port's channels under that token, mutexes included.
std::vector<std::wstring> PortNames(uint32_t port, const std::string& token) {
  std::vector<std::wstring> names;
  auto mapping = [&names](const std::wstring& name) {
    names.push_back(name);
    names.push_back(name + L"Mutex");
  };
  // Three names for each of the five types and three for the screen record make 18 in all.
  for (uint8_t type : kChannelTypes) {
    names.push_back(Numbered(L"Global\\SemStream", type, port, token));
    mapping(Numbered(L"MemStream", type, port, token));
  }
  names.push_back(RecordName(L"Global\\SemScreenRecord", port, token));
  mapping(RecordName(L"MemScreenRecord", port, token));
  return names;
}

// Skips the 8-byte header: index 3 starts at 8 + 20 * 3 = 68. The index is not checked here, so
// callers must keep it below kDescriptorCount.
uint8_t* DescriptorAt(void* view, uint32_t index) { return static_cast<uint8_t*>(view) + 8 + kDescriptorSize * index; }

}  // namespace

uint32_t DataAreaSize(uint8_t type) { return type == 1 ? kAudioDataSize : kVideoDataSize; }

std::wstring SemaphoreName(uint8_t type, uint32_t port) {
  return Numbered(L"Global\\SemStream", type, port, ChannelToken(port));
}
std::wstring MappingName(uint8_t type, uint32_t port) { return Numbered(L"MemStream", type, port, ChannelToken(port)); }
std::wstring RecordSemaphoreName(uint32_t port) {
  return RecordName(L"Global\\SemScreenRecord", port, ChannelToken(port));
}
std::wstring RecordMappingName(uint32_t port) { return RecordName(L"MemScreenRecord", port, ChannelToken(port)); }

void SetChannelToken(uint32_t port, const std::string& token) {
  std::lock_guard<std::mutex> guard(g_tokensLock);
  // Removing the entry brings back the names without a suffix.
  if (token.empty()) Tokens().erase(port);
  else Tokens()[port] = token;
}

std::string ChannelToken(uint32_t port) {
  std::lock_guard<std::mutex> guard(g_tokensLock);
  const auto found = Tokens().find(port);
  return found == Tokens().end() ? std::string() : found->second;
}

bool IsChannelToken(const std::string& text) {
  return !text.empty() && text.size() <= 32 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string FreshChannelToken(uint32_t port) {
  std::random_device random;
  for (int attempt = 0; attempt < kTokenTries; ++attempt) {
    char text[17];
    // Two 32-bit draws give eight digits each, which with the terminator fill the 17 bytes.
    std::snprintf(text, sizeof text, "%08x%08x", unsigned(random()), unsigned(random()));
    const std::vector<std::wstring> names = PortNames(port, text);
    // A single name already in use rejects the whole token, and the next attempt draws a new one.
    if (std::none_of(names.begin(), names.end(), [](const std::wstring& n) { return winport::UserObjectExists(n); }))
      return text;
  }
  return {};
}

uint8_t ChannelForFrame(uint8_t typeByte, uint8_t mediaId) {
  // The media id can redirect a frame: type 2 with kEncodedMediaId goes to channel 5 instead of 2,
  // and type 1 with kLocalAudioMediaId goes to none.
  switch (typeByte) {
    case 1:
      return mediaId == kEncodedMediaId || mediaId == kLocalAudioMediaId ? 0 : 1;
    case 2:
      return mediaId == kEncodedMediaId ? 5 : 2;
    case 3:
    case 6:
      return typeByte;
    default:
      return 0;
  }
}

Descriptor LoadDescriptor(const void* view, uint32_t index) {
  // The cast only lets DescriptorAt be shared with the writing side; nothing is written through
  // it.
  const uint8_t* at = DescriptorAt(const_cast<void*>(view), index);
  Descriptor d;
  d.type = at[0];
  d.mediaId = at[1];
  std::memcpy(&d.userId, at + 4, 4);
  std::memcpy(&d.length, at + 8, 4);
  std::memcpy(&d.sizeWord, at + 12, 4);
  std::memcpy(&d.offset, at + 16, 4);
  return d;
}

void StoreDescriptor(void* view, uint32_t index, const Descriptor& d) {
  uint8_t* at = DescriptorAt(view, index);
  // Bytes 2 and 3 are not written and keep what they held; LoadDescriptor does not read them.
  at[0] = d.type;
  at[1] = d.mediaId;
  std::memcpy(at + 4, &d.userId, 4);
  std::memcpy(at + 8, &d.length, 4);
  std::memcpy(at + 12, &d.sizeWord, 4);
  std::memcpy(at + 16, &d.offset, 4);
}

void UnlinkPortNames(uint32_t port) {
  // Reaches only the names under the current token, so it must run before the token is changed if
  // the old names are to go.
  for (const std::wstring& name : PortNames(port, ChannelToken(port))) winport::UnlinkUserObject(name);
}

}  // namespace mediachannel
