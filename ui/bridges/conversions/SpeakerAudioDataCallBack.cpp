#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"

#include <mutex>
#include <vector>

#include "ui/bridges/conversions/AudioDataSink.h"

namespace {
// Every sink ever made, so that none is freed while the media processor may call it
// (and none counts as leaked).
AudioDataSink* NewProcessLifetimeSink() {
  static std::mutex lock;
  static std::vector<std::unique_ptr<AudioDataSink>> sinks;
  std::lock_guard<std::mutex> hold(lock);
  sinks.push_back(std::make_unique<AudioDataSink>(SpeakerAudioDataCallBack::kMaxWaiting));
  return sinks.back().get();
}
}  // namespace

SpeakerAudioDataCallBack::SpeakerAudioDataCallBack() : m_sink(NewProcessLifetimeSink()) { m_sink->SetOwner(this); }

SpeakerAudioDataCallBack::~SpeakerAudioDataCallBack() { m_sink->SetOwner(nullptr); }

uint64_t SpeakerAudioDataCallBack::droppedCount() const { return m_sink->Dropped(); }

void SpeakerAudioDataCallBack::deliver(uint8_t mediaType, uint8_t mediaID, const uint8_t* data, uint32_t dataLen,
                                       uint32_t userID) {
  if (auto receiver = m_receiver.lock()) receiver->OnMediaData(mediaType, mediaID, data, dataLen, userID, 0);
}
