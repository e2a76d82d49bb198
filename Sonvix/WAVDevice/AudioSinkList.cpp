/*
 * Keeps sinks and their values in step with an atomic count, and calls them in list order while
 * the lock is held, so a Remove on another thread returns only after a running delivery ends.
 */
#include "Sonvix/WAVDevice/AudioSinkList.h"

#include <algorithm>

namespace av_device {

bool AudioSinkList::Add(IAudioDataSink* sink, uint64_t value) {
  WBASELIB::WAutoLock hold(&lock);
  const bool listed = std::any_of(entries.begin(), entries.end(), [sink](const Entry& e) { return e.sink == sink; });
  // Adding a sink with 5 and again with 9 keeps 5 and returns false.
  if (!listed) entries.push_back({sink, value});
  count.store(uint32_t(entries.size()));
  return !listed;
}

bool AudioSinkList::Remove(IAudioDataSink* sink) {
  WBASELIB::WAutoLock hold(&lock);
  auto it = std::find_if(entries.begin(), entries.end(), [sink](const Entry& e) { return e.sink == sink; });
  const bool found = it != entries.end();
  if (found) entries.erase(it);
  count.store(uint32_t(entries.size()));
  return found;
}

void AudioSinkList::Deliver(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock hold(&lock);
  DeliverHeld(data, length);
}

void AudioSinkList::DeliverHeld(const uint8_t* data, uint32_t length) {
  // The list must not change during this loop: push_back or erase would invalidate its iterators.
  for (const Entry& entry : entries) entry.sink->OnAudioData(data, length, entry.value);
}

}  // namespace av_device
