#include "windows/assistant/streammanager/InputStreamManager.h"

#include "windows/common/mediachannel/ChannelLayout.h"

namespace streammanager {

int32_t InputStreamManager::Init(IInputStreamOwner* owner, uint32_t port) {
  for (size_t i = 0; i < m_readers.size(); ++i) {
    if (m_readers[i]) continue;
    m_readers[i] = std::make_unique<InputStream>(owner, mediachannel::kChannelTypes[i], port);
    m_readers[i]->StartReceive();
  }
  return 0;
}

void InputStreamManager::Stop() {
  for (auto& reader : m_readers) reader.reset();
}

}  // namespace streammanager
