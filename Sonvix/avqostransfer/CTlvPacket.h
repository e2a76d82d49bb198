#pragma once
// A small container of tagged values with a flat wire form: items of (u8 tag, u32
// big-endian length L, L value bytes) in ascending tag order, each tag at most once.
// Parsed items refer into the parsed bytes, which must outlive the reads. One thread
// at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace avqos_transfer {

class CTlvPacket {
 public:
  struct Item {
    uint8_t tag = 0;
    uint32_t length = 0;
    const uint8_t* value = nullptr;
    bool reference = false;
    std::unique_ptr<uint8_t[]> owned;  // the copy when not a reference
    uint32_t capacity = 0;

    // A copy of the bytes, or a reference to them when `reference` is set.
    static std::unique_ptr<Item> Make(uint8_t tag, const uint8_t* bytes, uint32_t length, bool reference);
  };

  CTlvPacket() = default;
  virtual ~CTlvPacket() = default;
  CTlvPacket(const CTlvPacket&) = delete;
  CTlvPacket& operator=(const CTlvPacket&) = delete;

  bool AddUInt8(uint8_t tag, uint8_t value);
  bool AddUInt16(uint8_t tag, uint16_t value);
  bool AddString(uint8_t tag, const std::string& text);
  bool AddBytes(uint8_t tag, const uint8_t* bytes, uint32_t length, bool reference);
  bool AddItem(std::unique_ptr<Item> item);
  // Replaces the value of an existing item whose reference flag matches.
  bool SetBytes(uint8_t tag, const uint8_t* bytes, uint32_t length, bool reference);

  bool Serialize();
  const uint8_t* GetData() const { return m_buffer.get(); }
  uint32_t GetLength() const { return m_totalLength; }

  // Reads the items of a buffer as references into it. False for a null buffer and,
  // leaving the packet empty, for a buffer whose last item runs past its end.
  bool Parse(const uint8_t* data, uint32_t length);

  bool GetUInt8(uint8_t tag, uint8_t* value) const;
  bool GetUInt16(uint8_t tag, uint16_t* value) const;
  // The value up to its first zero byte, never beyond the item.
  bool GetString(uint8_t tag, std::string* text) const;
  bool GetBytes(uint8_t tag, const uint8_t** bytes, uint32_t* length) const;

 private:
  const Item* Find(uint8_t tag) const;

  std::map<uint8_t, std::unique_ptr<Item>> m_items;
  std::unique_ptr<uint8_t[]> m_buffer;
  uint32_t m_capacity = 0;
  uint32_t m_totalLength = 0;
};

}  // namespace avqos_transfer
