#pragma once
// The shared-memory media channels between Corvalink (the only writer) and Kelpdesk (the
// only reader): names, sizes and the byte layout both programs agree on. A media channel
// is an 8-byte header (reader's cursor at 0, writer's count at 4), 1000 descriptors of 20
// bytes and a data ring; the screen-record audio channel is the same header and 2000
// slots of a length word and up to 2048 bytes. Integers are little-endian. The header
// words are read and written as atomics: the other process touches them at any time.
#include <atomic>
#include <cstdint>
#include <string>

namespace mediachannel {

inline constexpr uint32_t kDescriptorCount = 1000;
inline constexpr uint32_t kDescriptorSize = 20;
inline constexpr uint32_t kCursorOffset = 0;
inline constexpr uint32_t kCountOffset = 4;
inline constexpr uint32_t kDataOffset = 8 + kDescriptorSize * kDescriptorCount;  // 20,008
inline constexpr uint32_t kAudioDataSize = 2'048'000;
inline constexpr uint32_t kVideoDataSize = 67'108'864;

inline constexpr uint32_t kRecordSlotCount = 2000;
inline constexpr uint32_t kRecordChunkMax = 2048;
inline constexpr uint32_t kRecordSlotSize = 4 + kRecordChunkMax;
inline constexpr uint32_t kRecordTotalSize = 8 + kRecordSlotSize * kRecordSlotCount;  // 4,104,008

// The channels there are, by logical media type.
inline constexpr uint8_t kChannelTypes[] = {1, 2, 3, 5, 6};
inline constexpr uint8_t kEncodedMediaId = 0xF0;
inline constexpr uint8_t kLocalAudioMediaId = 0xFD;

struct Descriptor {
  uint8_t type = 0;
  uint8_t mediaId = 0;
  uint32_t userId = 0;
  uint32_t length = 0;
  uint32_t sizeWord = 0;
  uint32_t offset = 0;
};

// Data-area size of a channel: 2,048,000 bytes for type 1, 67,108,864 for any other.
uint32_t DataAreaSize(uint8_t type);
inline uint32_t TotalSize(uint8_t type) { return kDataOffset + DataAreaSize(type); }

// The random part of the channel names of a link port. The client chooses one for each
// link and hands it to Kelpdesk on its command line ("-channels"), so that another
// account cannot make the names first for every port it might use. Until one is set
// for a port its names have none. Per process; any thread.
void SetChannelToken(uint32_t port, const std::string& token);
std::string ChannelToken(uint32_t port);
// 1 to 32 lowercase hex digits.
bool IsChannelToken(const std::string& text);
// A new token of 16 hex digits none of whose names exists yet: a token one of whose
// names another account made first is passed over. "" when none was found.
std::string FreshChannelToken(uint32_t port);

// "Global\SemStream<type>_<port>", "MemStream<type>_<port>", each followed by "_" and
// the port's token when it has one; the mutex is the mapping's name followed by "Mutex".
std::wstring SemaphoreName(uint8_t type, uint32_t port);
std::wstring MappingName(uint8_t type, uint32_t port);
std::wstring RecordSemaphoreName(uint32_t port);
std::wstring RecordMappingName(uint32_t port);

// The channel a frame of that type byte and media id goes to, or 0 for none (logical
// types 4 and 7, and any type without a channel).
uint8_t ChannelForFrame(uint8_t typeByte, uint8_t mediaId);

// A header word of a mapped channel, shared with the other process.
inline std::atomic_ref<uint32_t> HeaderWord(void* view, uint32_t offset) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(view) + offset));
}
// A stored index of `limit` or more counts as 0.
inline uint32_t RingIndex(uint32_t stored, uint32_t limit) { return stored >= limit ? 0 : stored; }

Descriptor LoadDescriptor(const void* view, uint32_t index);
void StoreDescriptor(void* view, uint32_t index, const Descriptor& descriptor);

// The names of all five media channels and the screen-record channel of a port, each
// with its mutex: a writer removes what an earlier run left before making its own.
void UnlinkPortNames(uint32_t port);

}  // namespace mediachannel
