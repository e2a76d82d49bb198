// Feeds arbitrary bytes to the conference packer's unpacking: whatever it accepts comes
// back zero-terminated and no longer than 65,535 bytes; a stored body comes back as it
// went in.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "clientcommon/meetingcore/XmlMsgPacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static XmlMsgPacker* packer = [] {
    auto* p = new XmlMsgPacker;
    p->InitReceiver();
    return p;
  }();
  const char* text = nullptr;
  uint32_t length = 0;
  if (!packer->Unpack(data, uint32_t(size), &text, &length)) return 0;
  if (length > XmlMsgPacker::kMaxText || text[length] != '\0') __builtin_trap();
  if (data[0] == 0 && (length != size - 1 || std::memcmp(text, data + 1, length) != 0)) __builtin_trap();
  return 0;
}
