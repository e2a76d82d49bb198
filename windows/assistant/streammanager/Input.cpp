#include "windows/assistant/streammanager/Input.h"

#include "windows/assistant/AssistantLog.h"

namespace streammanager {

Input::~Input() {
  WBASELIB::WAutoLock guard(&m_lock);
  EmptyCache();
}

int32_t Input::SetSink(IInputMediaSink* sink) {
  kelpdesk::AssistantLog("SetSink-->input_handle=%d. %s \n", m_inputHandle, sink != nullptr ? "not null" : "is null");
  WBASELIB::WAutoLock guard(&m_lock);
  m_sink = sink;
  if (m_sink != nullptr) m_sink->SetSyncTime(m_inputHandle, GetSyncTimer());
  return 0;
}

size_t Input::CachedFrames() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_cache.size();
}

void Input::EmptyCache() {
  for (const auto& cached : m_cache) m_pool.Free(cached->buffer);
  m_cache.clear();
}

void Input::DeliverMediaData(const MediaDataDesc& desc, const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_sink != nullptr) {
    for (const auto& cached : m_cache) {
      m_sink->OnMediaData(m_inputHandle, *cached->desc, cached->buffer->GetBuffer(), cached->buffer->GetDataLen());
    }
    EmptyCache();
    m_sink->OnMediaData(m_inputHandle, desc, data, length);
    return;
  }
  if (desc.mediaType != 2 && desc.mediaType != 5) return;
  if (m_cache.empty() && desc.key == 0) return;
  WBASELIB::WFlexBuffer* buffer = m_pool.Alloc();
  if (buffer == nullptr) return;
  if (!buffer->SetData(data, length)) {
    m_pool.Free(buffer);
    return;
  }
  auto cached = std::make_shared<CachedVideoData>();
  cached->buffer = buffer;
  cached->desc = std::make_shared<MediaDataDesc>(desc);
  cached->desc->format = 0;
  if (desc.key != 0) EmptyCache();
  m_cache.push_back(std::move(cached));
}

}  // namespace streammanager
