// "channel": prints a media channel's header and the descriptors its reader has not taken
// yet, without taking any: it opens only a channel that exists, and never removes its
// names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/winport/SharedMemory.h"
#include "tools/assistantctl/Commands.h"
#include "platform/winport/UserShm.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace assistantctl {

namespace {

// Returns 1 with a message when the channel is absent or cannot be opened, and 0 once its lines
// are printed, also when nothing is unread.
int PrintChannel(uint32_t port, uint8_t type) {
  const std::wstring mapping = mediachannel::MappingName(type, port);
  const std::string object = "/dev/shm" + winport::UserObjectName(mapping);
  // Checked before Create is reached, so a mistyped port or type ends here.
  if (!std::filesystem::exists(object)) {
    std::fprintf(stderr, "assistantctl: no channel %u on port %u (%s)\n", type, port, object.c_str());
    return 1;
  }
  winport::SharedMemoryPtr channel(new winport::SharedMemory);
  channel->KeepNames(true);
  // The size is compared as well: the offsets used below belong to a channel of this type, so an
  // object of another size is refused before a word of it is read.
  if (channel->Create(mapping.c_str(), mediachannel::TotalSize(type)) != 1 ||
      channel->GetSize() != mediachannel::TotalSize(type)) {
    std::fprintf(stderr, "assistantctl: channel %u on port %u cannot be opened\n", type, port);
    return 1;
  }
  void* view = channel->GetView();
  // One load for each word: the header line and the loop both work from these two values, whatever
  // is written to the channel meanwhile.
  const uint32_t cursor = mediachannel::HeaderWord(view, mediachannel::kCursorOffset).load();
  const uint32_t count = mediachannel::HeaderWord(view, mediachannel::kCountOffset).load();
  const uint32_t from = mediachannel::RingIndex(cursor, mediachannel::kDescriptorCount);
  const uint32_t to = mediachannel::RingIndex(count, mediachannel::kDescriptorCount);
  // The count is added before the subtraction so that the unsigned value does not wrap below zero.
  // In a ring of 8, from 6 and to 1 give (1 + 8 - 6) % 8 = 3: slots 6, 7 and 0. Equal indices give
  // 0.
  const uint32_t unread = (to + mediachannel::kDescriptorCount - from) % mediachannel::kDescriptorCount;
  std::printf("channel %u port %u data %u cursor %u count %u unread %u\n", type, port, mediachannel::DataAreaSize(type), cursor,
              count, unread);
  for (uint32_t i = 0; i < unread; ++i) {
    const uint32_t index = (from + i) % mediachannel::kDescriptorCount;
    const mediachannel::Descriptor d = mediachannel::LoadDescriptor(view, index);
    // The size word holds the width in its low half and the height in its high half: 0x02D00500
    // prints as 1280x720.
    std::printf("%u type %u id %u user %u length %u size %ux%u offset %u\n", index, d.type, d.mediaId, d.userId,
                d.length, d.sizeWord & 0xFFFF, d.sizeWord >> 16, d.offset);
  }
  return 0;
}

}  // namespace

int RunChannel(int argc, char** argv) {
  uint32_t port = 0;
  uint32_t type = 0;
  bool havePort = false;
  bool haveType = false;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      havePort = ParseNumber(argv[i + 1], &port);
    } else if (std::strcmp(argv[i], "--type") == 0) {
      haveType = ParseNumber(argv[i + 1], &type);
    } else {
      return Usage();
    }
  }
  // The loop steps over a last option that has no value, so the parity catches it: two names and
  // whole pairs make argc even, as in "channel --port 5000 --type 2" with 6.
  if (!havePort || !haveType || argc % 2 != 0) return Usage();
  bool known = false;
  // Compared at 32 bits, before the cast below: 258 would turn into 2 as a byte, but matches no
  // type here.
  for (uint8_t t : mediachannel::kChannelTypes) known = known || t == type;
  if (!known) return Usage();
  return PrintChannel(port, static_cast<uint8_t>(type));
}

}  // namespace assistantctl
