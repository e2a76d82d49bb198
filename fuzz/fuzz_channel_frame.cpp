// A frame as the assistant takes it from a media channel the other process filled: a
// 20-byte descriptor, then the data area. What the reader passes goes to an input of its
// kind, first without a sink (the key-frame cache), then to a sink that reads every byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "windows/assistant/streammanager/IInputMediaSink.h"
#include "windows/assistant/streammanager/KQInput.h"
#include "windows/assistant/streammanager/KQProtocol.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ChannelReader.h"

namespace {

uint32_t Tick() { return 1000; }

class ReadingSink : public streammanager::IInputMediaSink {
 public:
  virtual ~ReadingSink() = default;
  int32_t OnMediaData(uint32_t, const streammanager::MediaDataDesc&, const uint8_t* data, uint32_t length) override {
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
    return 0;
  }
  int32_t SetSyncTime(uint32_t, IPlaySyncTime*) override { return 0; }
  uint32_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < mediachannel::kDescriptorSize + 1) return 0;
  // The descriptor sits where descriptor 0 of a mapping would, 8 bytes in.
  std::vector<uint8_t> header(8 + mediachannel::kDescriptorSize);
  std::memcpy(header.data() + 8, data, mediachannel::kDescriptorSize);
  const mediachannel::Descriptor d = mediachannel::LoadDescriptor(header.data(), 0);
  // The area in a buffer of its own size, so a read past it is seen.
  const std::vector<uint8_t> area(data + mediachannel::kDescriptorSize, data + size);
  const uint32_t areaSize = static_cast<uint32_t>(area.size());
  const uint8_t* frame = area.data() + (d.offset < areaSize ? d.offset : 0);
  if (!mediachannel::DescriptorIsSound(d, areaSize, frame)) return 0;

  auto protocol = std::make_shared<streammanager::KQProtocol>(&Tick);
  streammanager::MediaInputDesc wanted;
  wanted.mediaKind = streammanager::MediaKindOf(d.type, d.mediaId);
  streammanager::KQInput input(1, 100, protocol, wanted, &Tick);
  input.OnMediaData(wanted.mediaKind, frame, d.length, static_cast<uint16_t>(d.sizeWord & 0xFFFF),
                    static_cast<uint16_t>(d.sizeWord >> 16));
  ReadingSink sink;
  input.SetSink(&sink);
  input.OnMediaData(wanted.mediaKind, frame, d.length, static_cast<uint16_t>(d.sizeWord & 0xFFFF),
                    static_cast<uint16_t>(d.sizeWord >> 16));
  input.SetSink(nullptr);
  return 0;
}
