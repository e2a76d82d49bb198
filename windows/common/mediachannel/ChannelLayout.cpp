#include "windows/common/mediachannel/ChannelLayout.h"

#include <cstring>

#include "platform/winport/UserShm.h"

namespace mediachannel {

namespace {

std::wstring Numbered(const wchar_t* stem, uint8_t type, uint32_t port) {
  return stem + std::to_wstring(type) + L"_" + std::to_wstring(port);
}

uint8_t* DescriptorAt(void* view, uint32_t index) { return static_cast<uint8_t*>(view) + 8 + kDescriptorSize * index; }

}  // namespace

uint32_t DataAreaSize(uint8_t type) { return type == 1 ? kAudioDataSize : kVideoDataSize; }

std::wstring SemaphoreName(uint8_t type, uint32_t port) { return Numbered(L"Global\\SemStream", type, port); }
std::wstring MappingName(uint8_t type, uint32_t port) { return Numbered(L"MemStream", type, port); }
std::wstring RecordSemaphoreName(uint32_t port) { return L"Global\\SemScreenRecord" + std::to_wstring(port); }
std::wstring RecordMappingName(uint32_t port) { return L"MemScreenRecord" + std::to_wstring(port); }

uint8_t ChannelForFrame(uint8_t typeByte, uint8_t mediaId) {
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
  at[0] = d.type;
  at[1] = d.mediaId;
  std::memcpy(at + 4, &d.userId, 4);
  std::memcpy(at + 8, &d.length, 4);
  std::memcpy(at + 12, &d.sizeWord, 4);
  std::memcpy(at + 16, &d.offset, 4);
}

void UnlinkPortNames(uint32_t port) {
  auto unlinkMapping = [](const std::wstring& mapping) {
    winport::UnlinkUserObject(mapping);
    winport::UnlinkUserObject(mapping + L"Mutex");
  };
  for (uint8_t type : kChannelTypes) {
    winport::UnlinkUserObject(SemaphoreName(type, port));
    unlinkMapping(MappingName(type, port));
  }
  winport::UnlinkUserObject(RecordSemaphoreName(port));
  unlinkMapping(RecordMappingName(port));
}

}  // namespace mediachannel
