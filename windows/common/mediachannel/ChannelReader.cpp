#include "windows/common/mediachannel/ChannelReader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "windows/common/mediachannel/ChannelLog.h"

namespace mediachannel {

namespace {

// Objects a reader made itself, held for the rest of the link: a name given up at the end
// of a push (the names are in the world-readable /dev/shm and the link keeps them for its
// next push, and for the next assistant after a restart) could be taken by another
// account and stop that push. Never destroyed, so an exit (a restart) does not give the
// names up; they go when the link is gone (DropHeldChannelObjects) or with the client's
// release of the link.
struct HeldObjects {
  std::mutex lock;
  std::vector<std::unique_ptr<winport::NamedSemaphore>> semaphores;  // guarded by lock
  std::vector<winport::SharedMemoryPtr> mappings;                    // guarded by lock
};
HeldObjects& Held() {
  static auto* held = new HeldObjects;
  return *held;
}

}  // namespace

void DropHeldChannelObjects() {
  std::vector<std::unique_ptr<winport::NamedSemaphore>> semaphores;
  std::vector<winport::SharedMemoryPtr> mappings;
  {
    HeldObjects& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    semaphores.swap(held.semaphores);
    mappings.swap(held.mappings);
  }
  // Each removes its name on the way, when the name still names it.
}

bool DescriptorIsSound(const Descriptor& d, uint32_t dataSize, const uint8_t* data) {
  if (d.length == 0 || uint64_t{d.offset} + d.length > dataSize) return false;
  if (d.type != 2) return true;
  if (d.length < 8) return false;
  uint32_t word1 = 0;
  std::memcpy(&word1, data + 4, 4);
  return d.length >= 8 + (word1 >> 29);
}

bool ChannelReader::Open(uint8_t type, uint32_t port) {
  m_type = type;
  if (!m_semaphore) {
    auto semaphore = std::make_unique<winport::NamedSemaphore>();
    semaphore->KeepName(true);
    if (semaphore->Open(SemaphoreName(type, port))) {
      m_semaphore = std::move(semaphore);
    } else {
      ChannelLog("InputStream: semaphore of channel %u failed: %s\n", type, semaphore->error().c_str());
    }
  }
  if (!m_shared) {
    m_dataSize = DataAreaSize(type);
    winport::SharedMemoryPtr shared(new winport::SharedMemory);
    shared->KeepNames(true);
    const std::wstring name = MappingName(type, port);
    if (shared->Create(name.c_str(), kDataOffset + m_dataSize) == 1 && shared->GetSize() == kDataOffset + m_dataSize) {
      m_base = static_cast<uint8_t*>(shared->GetView());
      m_shared = std::move(shared);
    } else {
      ChannelLog("InputStream: mapping of channel %u failed: %s\n", type,
                 shared->IsMapped() ? "the mapping there has another size" : shared->error().c_str());
    }
  }
  return IsOpen();
}

void ChannelReader::Close() {
  HeldObjects& held = Held();
  std::lock_guard<std::mutex> guard(held.lock);
  // One whose name a writer has taken over since is of no use to anybody.
  if (m_semaphore && m_semaphore->OwnsName()) held.semaphores.push_back(std::move(m_semaphore));
  if (m_shared && m_shared->OwnsName()) held.mappings.push_back(std::move(m_shared));
  m_semaphore.reset();
  m_shared.reset();
  m_base = nullptr;
}

ChannelReader::Next ChannelReader::Take(int waitMs, Descriptor* descriptor, const uint8_t** data) {
  if (!IsOpen() || !m_semaphore->Wait(waitMs)) return Next::kNone;
  // Pairs with the writer's store of its count, which follows the descriptor and data.
  (void)HeaderWord(m_base, kCountOffset).load(std::memory_order_acquire);
  m_cursor = RingIndex(HeaderWord(m_base, kCursorOffset).load(std::memory_order_relaxed), kDescriptorCount);
  const Descriptor d = LoadDescriptor(m_base, m_cursor);
  // The pointer stays inside the mapping even for an offset the check below refuses.
  const uint8_t* at = m_base + kDataOffset + (d.offset < m_dataSize ? d.offset : 0);
  if (!DescriptorIsSound(d, m_dataSize, at)) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "descriptor %u skipped, offset %u, length %u", m_cursor, d.offset, d.length);
    m_skips.Drop(m_type, reason);
    Advance(m_cursor);
    return Next::kSkipped;
  }
  *descriptor = d;
  *data = at;
  return Next::kFrame;
}

void ChannelReader::Done() { Advance(m_cursor); }

void ChannelReader::Advance(uint32_t cursor) {
  HeaderWord(m_base, kCursorOffset).store(cursor + 1, std::memory_order_release);
}

}  // namespace mediachannel
