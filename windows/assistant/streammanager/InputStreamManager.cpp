#include "windows/assistant/streammanager/InputStreamManager.h"

#include <algorithm>
#include <map>

#include "windows/assistant/streammanager/KQProtocol.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace streammanager {

namespace {

constexpr size_t kWarmOwners = 8;

std::mutex g_setsLock;
std::map<uint32_t, std::weak_ptr<ChannelReaders>>& Sets() {  // guarded by g_setsLock
  static auto* sets = new std::map<uint32_t, std::weak_ptr<ChannelReaders>>;
  return *sets;
}

}  // namespace

std::shared_ptr<ChannelReaders> ChannelReaders::ForPort(uint32_t port) {
  std::lock_guard<std::mutex> guard(g_setsLock);
  std::weak_ptr<ChannelReaders>& entry = Sets()[port];
  if (std::shared_ptr<ChannelReaders> existing = entry.lock()) return existing;
  std::shared_ptr<ChannelReaders> made(new ChannelReaders(port));
  entry = made;
  return made;
}

ChannelReaders::ChannelReaders(uint32_t port) {
  for (auto& scratch : m_scratch) scratch.reserve(kWarmOwners);
  m_owners.reserve(kWarmOwners);
  for (size_t i = 0; i < m_readers.size(); ++i) {
    m_readers[i] = std::make_unique<InputStream>(this, i, mediachannel::kChannelTypes[i], port);
    m_readers[i]->StartReceive();
  }
}

ChannelReaders::~ChannelReaders() {
  for (auto& reader : m_readers) reader.reset();
}

void ChannelReaders::Join(IInputStreamOwner* owner) {
  std::lock_guard<std::mutex> guard(m_ownersLock);
  if (std::find(m_owners.begin(), m_owners.end(), owner) == m_owners.end()) m_owners.push_back(owner);
}

void ChannelReaders::Leave(IInputStreamOwner* owner) {
  std::lock_guard<std::mutex> guard(m_ownersLock);
  m_owners.erase(std::remove(m_owners.begin(), m_owners.end(), owner), m_owners.end());
}

void ChannelReaders::OnChannelFrame(size_t reader, const mediachannel::Descriptor& d, const uint8_t* data) {
  std::vector<std::shared_ptr<KQProtocol>>& protocols = m_scratch[reader];
  {
    std::lock_guard<std::mutex> guard(m_ownersLock);
    for (IInputStreamOwner* owner : m_owners) {
      if (std::shared_ptr<KQProtocol> protocol = owner->GetProtocol()) protocols.push_back(std::move(protocol));
    }
  }
  // A protocol whose context has left meanwhile has no bookings any more: the frame is
  // dropped there.
  for (const auto& protocol : protocols) {
    protocol->OnMediaData(d.type, d.mediaId, data, d.length, d.userId, static_cast<uint16_t>(d.sizeWord & 0xFFFF),
                          static_cast<uint16_t>(d.sizeWord >> 16));
  }
  protocols.clear();
}

int32_t InputStreamManager::Init(IInputStreamOwner* owner, uint32_t port) {
  if (m_readers) return 0;
  m_owner = owner;
  m_readers = ChannelReaders::ForPort(port);
  m_readers->Join(owner);
  return 0;
}

void InputStreamManager::Stop() {
  if (!m_readers) return;
  m_readers->Leave(m_owner);
  m_readers.reset();
}

}  // namespace streammanager
