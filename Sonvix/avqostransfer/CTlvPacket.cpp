/*
 * Keeps tagged values in a map and turns them into one flat byte buffer and back. The Add calls
 * wrap a value in an Item, as a copy or as a borrowed pointer, and meet in AddItem, which also
 * keeps the running wire size. Serialize walks the map and writes that many bytes into a buffer
 * the packet owns, so GetData is current only after a Serialize that follows the last change.
 * Parse goes the other way, filling the map with items that point into the caller's buffer, and
 * the Get calls read from the map whichever way it was filled.
 */
#include "Sonvix/avqostransfer/CTlvPacket.h"

#include <cstring>

namespace avqos_transfer {

namespace {
// One tag byte and four length bytes precede the value, so a two-byte value takes 7 bytes on the
// wire.
constexpr uint32_t kItemHeaderBytes = 5;
}  // namespace

// A borrowed value leaves owned empty and only keeps the caller's pointer. Null bytes give length
// 0 in both modes, so a length above 0 implies a usable value pointer.
std::unique_ptr<CTlvPacket::Item> CTlvPacket::Item::Make(uint8_t tag, const uint8_t* bytes, uint32_t length,
                                                        bool reference) {
  auto item = std::make_unique<Item>();
  item->tag = tag;
  item->reference = reference;
  if (reference) {
    item->value = bytes;
    item->length = bytes ? length : 0;
    return item;
  }
  // An empty copy allocates nothing and keeps value null, so readers must check the length or the
  // pointer before they use it.
  if (bytes != nullptr && length > 0) {
    item->owned = std::make_unique<uint8_t[]>(length);
    std::memcpy(item->owned.get(), bytes, length);
    item->value = item->owned.get();
    item->length = length;
    item->capacity = length;
  }
  return item;
}

// The address is that of a parameter that dies on return, so this value has to be copied; a
// reference would dangle.
bool CTlvPacket::AddUInt8(uint8_t tag, uint8_t value) { return AddBytes(tag, &value, 1, false); }

// High byte first, to match GetUInt16: 0x1234 is stored as 12 34 whatever the byte order of the
// host.
bool CTlvPacket::AddUInt16(uint8_t tag, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return AddBytes(tag, bytes, 2, false);
}

bool CTlvPacket::AddString(uint8_t tag, const std::string& text) {
  // The characters and their terminating zero.
  return AddBytes(tag, reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<uint32_t>(text.size() + 1), false);
}

bool CTlvPacket::AddBytes(uint8_t tag, const uint8_t* bytes, uint32_t length, bool reference) {
  return AddItem(Item::Make(tag, bytes, length, reference));
}

// Takes ownership and replaces an item of the same tag. m_totalLength must stay equal to the sum
// of header and value lengths in the map, because Serialize sizes its buffer from it.
bool CTlvPacket::AddItem(std::unique_ptr<Item> item) {
  if (!item) return false;
  auto& slot = m_items[item->tag];
  // The old item's share goes out before the new one is added: replacing a 2-byte value by a
  // 4-byte one moves the total from 7 to 9.
  if (slot) m_totalLength -= kItemHeaderBytes + slot->length;
  m_totalLength += kItemHeaderBytes + item->length;
  // The old item, with the bytes it owned, is freed here. The new item has made its copy by then,
  // so a copied value may come from the item it replaces.
  slot = std::move(item);
  return true;
}

// Never creates an item and never switches between copy and reference; either case returns false
// and leaves the packet as it was.
bool CTlvPacket::SetBytes(uint8_t tag, const uint8_t* bytes, uint32_t length, bool reference) {
  auto it = m_items.find(tag);
  if (it == m_items.end() || it->second->reference != reference) return false;
  return AddItem(Item::Make(tag, bytes, length, reference));
}

// Writes the items in map order, which is ascending by tag. Tag 3 holding 0x1234 becomes 03 00 00
// 00 02 12 34. With no items nothing is written, and GetData stays null if no buffer was made
// before.
bool CTlvPacket::Serialize() {
  // The buffer only grows. A larger one replaces the old without copying, since the contents are
  // rewritten in full, and pointers from an earlier GetData then become invalid.
  if (m_capacity < m_totalLength) {
    m_buffer = std::make_unique<uint8_t[]>(m_totalLength);
    m_capacity = m_totalLength;
  }
  uint8_t* p = m_buffer.get();
  for (const auto& [tag, item] : m_items) {
    p[0] = tag;
    p[1] = static_cast<uint8_t>(item->length >> 24);
    p[2] = static_cast<uint8_t>(item->length >> 16);
    p[3] = static_cast<uint8_t>(item->length >> 8);
    p[4] = static_cast<uint8_t>(item->length);
    p += kItemHeaderBytes;
    // Borrowed bytes are read only now, so they must still be alive and hold the wanted contents
    // at this call.
    if (item->length > 0) std::memcpy(p, item->value, item->length);
    p += item->length;
  }
  return true;
}

bool CTlvPacket::Parse(const uint8_t* data, uint32_t length) {
  if (data == nullptr) return false;
  uint64_t p = 0;
  while (p < length) {
    // An item must hold its header and its whole value inside the buffer; counted in
    // 64 bits, so a length near 2^32 cannot wrap the position back into it.
    if (p + kItemHeaderBytes > length) {
      m_items.clear();
      m_totalLength = 0;
      return false;
    }
    const uint8_t tag = data[p];
    const uint32_t itemLength = (uint32_t(data[p + 1]) << 24) | (uint32_t(data[p + 2]) << 16) |
                                (uint32_t(data[p + 3]) << 8) | uint32_t(data[p + 4]);
    // With 7 bytes in the buffer, an item claiming 3 value bytes needs 5 + 3 = 8 and is refused,
    // along with the items before it.
    if (p + kItemHeaderBytes + itemLength > length) {
      m_items.clear();
      m_totalLength = 0;
      return false;
    }
    const uint8_t* value = data + p + kItemHeaderBytes;
    // A repeated tag replaces the earlier reference, so the last one wins. GetLength then counts
    // only the surviving item and can be smaller than the parsed buffer.
    auto it = m_items.find(tag);
    if (it == m_items.end()) {
      AddItem(Item::Make(tag, value, itemLength, true));
    } else {
      SetBytes(tag, value, itemLength, true);
    }
    p += kItemHeaderBytes + itemLength;
  }
  return true;
}

const CTlvPacket::Item* CTlvPacket::Find(uint8_t tag) const {
  auto it = m_items.find(tag);
  return it == m_items.end() ? nullptr : it->second.get();
}

bool CTlvPacket::GetUInt8(uint8_t tag, uint8_t* value) const {
  const Item* item = Find(tag);
  // Only a minimum length is asked for: a longer item is accepted and its first byte used. The
  // output is left untouched on failure.
  if (item == nullptr || value == nullptr || item->length < 1) return false;
  *value = item->value[0];
  return true;
}

bool CTlvPacket::GetUInt16(uint8_t tag, uint16_t* value) const {
  const Item* item = Find(tag);
  if (item == nullptr || value == nullptr || item->length < 2) return false;
  *value = static_cast<uint16_t>((item->value[0] << 8) | item->value[1]);
  return true;
}

bool CTlvPacket::GetString(uint8_t tag, std::string* text) const {
  const Item* item = Find(tag);
  if (item == nullptr || text == nullptr) return false;
  const char* chars = reinterpret_cast<const char*>(item->value);
  // The search for the zero stops at the item's length, so text without a terminator is still read
  // within bounds. "ab" is stored as 3 bytes and comes back as 2 characters.
  text->assign(chars, chars ? strnlen(chars, item->length) : 0);
  return true;
}

// Hands out the item's own pointer, not a copy. It lasts until the item is replaced or the packet
// destroyed and, for a reference, no longer than the borrowed buffer.
bool CTlvPacket::GetBytes(uint8_t tag, const uint8_t** bytes, uint32_t* length) const {
  const Item* item = Find(tag);
  if (item == nullptr || bytes == nullptr || length == nullptr) return false;
  *bytes = item->value;
  *length = item->length;
  return true;
}

}  // namespace avqos_transfer
