#include "ui/bridges/conversions/AudioDataSink.h"

#include <algorithm>

#include "platform/main_loop.h"
#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"

AudioDataSink::AudioDataSink(size_t slots) : m_slots(slots) {
  m_free.reserve(slots);
  m_waiting.reserve(slots);
  m_taking.reserve(slots);
  for (size_t i = slots; i > 0; --i) m_free.push_back(i - 1);
}

void AudioDataSink::OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length,
                                uint32_t userId, uint64_t /*userData*/) {
  size_t index = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_owner) return;
    if (m_free.empty()) {
      m_dropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    index = m_free.back();
    m_free.pop_back();
  }
  Slot& slot = m_slots[index];
  slot.mediaType = mediaType;
  slot.mediaId = mediaId;
  slot.userId = userId;
  slot.hasData = data != nullptr;
  if (data) slot.bytes.assign(data, data + length);
  else slot.bytes.clear();

  bool post = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back(index);
    post = !m_drainPosted;
    m_drainPosted = true;
  }
  // One drain task at a time: the queue of the main loop grows by at most one entry.
  if (post) platform::ProcessMainLoop().Post(&AudioDataSink::Drain, this);
}

void AudioDataSink::SetOwner(SpeakerAudioDataCallBack* owner) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_owner = owner;
  if (owner) return;
  for (size_t index : m_waiting) m_free.push_back(index);
  m_waiting.clear();
}

void AudioDataSink::Drain(void* sink, void*) { static_cast<AudioDataSink*>(sink)->DrainOnMain(); }

void AudioDataSink::DrainOnMain() {
  if (m_draining) {
    // A receiver pumped the main loop from inside its call: the running pass takes
    // what waits once it is done, so the batch it walks stays as it is.
    std::lock_guard<std::mutex> hold(m_lock);
    m_drainPosted = false;
    m_drainAgain = true;
    return;
  }
  m_draining = true;
  do {
    m_drainAgain = false;
    DrainOnce();
  } while (m_drainAgain);
  m_draining = false;
}

void AudioDataSink::DrainOnce() {
  SpeakerAudioDataCallBack* owner = nullptr;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_drainPosted = false;
    owner = m_owner;
    m_taking.swap(m_waiting);  // both keep their reserved capacity
  }
  static const uint8_t kNoBytes = 0;  // a sent pointer with length 0 stays non-null
  for (size_t index : m_taking) {
    const Slot& slot = m_slots[index];
    const uint8_t* data = !slot.hasData ? nullptr : slot.bytes.empty() ? &kNoBytes : slot.bytes.data();
    // The owner detaches only on the main thread, so it outlives this loop unless a
    // receiver releases it from inside its call; the check below sees that.
    if (owner) {
      owner->deliver(slot.mediaType, slot.mediaId, data, static_cast<uint32_t>(slot.bytes.size()), slot.userId);
      std::lock_guard<std::mutex> hold(m_lock);
      if (m_owner != owner) owner = nullptr;
    }
  }
  std::lock_guard<std::mutex> hold(m_lock);
  for (size_t index : m_taking) m_free.push_back(index);
  m_taking.clear();
}
