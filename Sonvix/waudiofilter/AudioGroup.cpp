/*
 * Keeps audio sources by id and mixes what they deliver into one 16-bit PCM stream. The per-source
 * calls take the group lock, look the id up and forward to the source; an unknown id changes
 * nothing. Create has to come before AddSource, because a new source is initialised with the
 * group's format and buffer pool. Mix reads the sources, adds their samples in 32-bit accumulators
 * and scales the sum back to 16 bits with a gain kept from read to read. While still holding the
 * lock it then lets some sources prepare data early, so that decoding is spread over the reads.
 */
#include "Sonvix/waudiofilter/AudioGroup.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/waudiofilter/EncodedAudioSource.h"
#include "Sonvix/waudiofilter/RawAudioSource.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"

namespace audio_filter {

CAudioGroup::CAudioGroup(bool offline) : m_offline(offline) {}

CAudioGroup::~CAudioGroup() {
  // The sources were given a pointer to the pool, so they go first and the pool's buffers are
  // freed after them.
  Destroy();
  m_pool.FreeAll();
}

bool CAudioGroup::Create(const WAVEFORMATEX& format) {
  if (format.wFormatTag != 1 || format.wBitsPerSample != 16) return false;
  WBASELIB::WAutoLock guard(&m_lock);
  m_format = format;
  NormalizePcmFormat(&m_format);
  m_opened = true;
  return true;
}

void CAudioGroup::Destroy() {
  WBASELIB::WAutoLock guard(&m_lock);
  m_opened = false;
  m_measure = false;
  m_meter.reset();
  // The selection holds bare pointers into the map, so it is emptied before the sources are
  // destroyed.
  m_selectedCount = 0;
  m_sources.clear();
}

// Hands out ids in rising order and wraps from 0xFFFFFFFF to 1, since 0 is AddSource's failure
// result. Ids still in the map are passed over. The counter moves on under the lock, so two
// threads adding at once get different ids although neither source is in the map yet.
uint32_t CAudioGroup::NewId() {
  WBASELIB::WAutoLock guard(&m_lock);
  uint32_t candidate = 0;
  do {
    candidate = m_nextId;
    m_nextId = m_nextId == 0xFFFFFFFFu ? 1 : m_nextId + 1;
  } while (m_sources.count(candidate) != 0);
  return candidate;
}

uint32_t CAudioGroup::AddSource(uint32_t kind, const void* parameter, uint32_t streamId) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (!m_opened) return 0;
  }
  // Kind and parameter are checked before an id is taken, so a refused call uses none up.
  if (kind == AUDIO_SOURCE_RAW &&
      (!parameter || !RawAudioSource::AcceptsInputFormat(*static_cast<const WAVEFORMATEX*>(parameter))))
    return 0;
  if (kind != AUDIO_SOURCE_ENCODED && kind != AUDIO_SOURCE_RAW) return 0;
  const uint32_t id = NewId();
  WAUDIOFILTER_LOG("AddSource type=%d, stmid=%d, sourceid=%d", int(kind), int(streamId), int(id));
  std::unique_ptr<AudioSource> source;
  if (kind == AUDIO_SOURCE_ENCODED) {
    source = std::make_unique<EncodedAudioSource>(id, m_offline, streamId);
  } else {
    source = std::make_unique<RawAudioSource>(id, m_offline);
    source->SetInputFormat(*static_cast<const WAVEFORMATEX*>(parameter));
  }
  // Construction and Init run without the group lock, so a mix does not wait for them; the lock is
  // taken again for the insertion.
  source->Init(&m_pool, m_format);
  WBASELIB::WAutoLock guard(&m_lock);
  m_sources[id] = std::move(source);
  return id;
}

// The caller holds m_lock and uses the result under it: another thread could otherwise remove the
// source in between.
AudioSource* CAudioGroup::Find(uint32_t id) {
  auto it = m_sources.find(id);
  return it == m_sources.end() ? nullptr : it->second.get();
}

bool CAudioGroup::RemoveSource(uint32_t id) {
  WAUDIOFILTER_LOG("RemoveSource sourceid=%d", int(id));
  std::unique_ptr<AudioSource> removed;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto it = m_sources.find(id);
    if (it == m_sources.end()) return false;
    // The selection is rebuilt by every selective read; none of it outlives the source.
    m_selectedCount = 0;
    removed = std::move(it->second);
    m_sources.erase(it);
  }
  // Its decoder and queue are freed after the lock: the playout thread's mix waits on it.
  return true;
}

bool CAudioGroup::SetSyncTime(uint32_t id, IPlaySyncTime* clock) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  if (!source) return false;
  source->SetSyncTime(clock);
  return true;
}

bool CAudioGroup::SourceIsExist(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  return Find(id) != nullptr;
}

// True means that the source exists; what Write made of the data is not reported.
bool CAudioGroup::WriteSourceData(uint32_t id, const uint8_t* data, uint32_t len) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  if (!source) return false;
  source->Write(data, len);
  return true;
}

void CAudioGroup::SetSourceVolume(uint32_t id, uint32_t volume) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (AudioSource* source = Find(id)) source->SetVolume(volume);
}

uint32_t CAudioGroup::GetSourceVolume(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->GetVolume() : 0;
}

void CAudioGroup::EnableSourceCalEnergy(uint32_t id, bool enable) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (AudioSource* source = Find(id)) source->EnableCalEnergy(enable);
}

uint32_t CAudioGroup::GetSourceEnergy(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->GetEnergy() : 0;
}

// At most one source is left with the flag: setting it clears it on all sources first, while
// clearing it touches the target alone. An unknown id returns before that loop, so the present
// holder keeps its place.
void CAudioGroup::SetSourceForceMix(uint32_t id, bool force) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* target = Find(id);
  if (!target) return;
  if (force) {
    for (auto& entry : m_sources) entry.second->SetForceMix(false);
  }
  target->SetForceMix(force);
}

bool CAudioGroup::SetReversedDataCallback(uint32_t id, IReversedDataCb* callback) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  if (!source) return false;
  source->SetReversedDataCallback(callback);
  return true;
}

bool CAudioGroup::GetSourceCodecInfo(uint32_t id, uint32_t* rate, uint32_t* channels) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  if (!source) return false;
  source->GetCodecInfo(rate, channels);
  return true;
}

int32_t CAudioGroup::StartSourceStatistic(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->StartStatistic() : kFail;
}

int32_t CAudioGroup::StopSourceStatistic(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->StopStatistic() : kFail;
}

int32_t CAudioGroup::GetSourceStatistic(uint32_t id, uint32_t* rate, uint32_t* delay, uint32_t* decodeMs,
                                        uint32_t* reserved) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->GetStatistic(rate, delay, decodeMs, reserved) : kFail;
}

int32_t CAudioGroup::SetSourceReportInterval(uint32_t id, int32_t ms, uint32_t /*unused*/) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->SetReportInterval(ms) : kFail;
}

int32_t CAudioGroup::ClearSourceReportInterval(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->ClearReportInterval() : kFail;
}

int32_t CAudioGroup::StartSourceTrace(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->StartTrace() : kFail;
}

int32_t CAudioGroup::StopSourceTrace(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->StopTrace() : kFail;
}

int32_t CAudioGroup::GetSourceTrace(uint32_t id, const char* key, ICartonStatsSink* sink) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source ? source->GetTrace(key, sink) : kFail;
}

// Repeating the current setting keeps the running meter; switching on after off starts with a new
// one. Only plain mixes feed it.
void CAudioGroup::EnableCalEnergy(bool enable) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (enable == m_measure) return;
  m_measure = enable;
  if (enable) {
    m_meter = std::make_unique<CEnergyFilter>();
    m_meter->Init();
  } else {
    m_meter.reset();
  }
}

uint32_t CAudioGroup::GetEnergy() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_meter ? uint32_t(m_meter->GetEnergy()) : 0;
}

bool CAudioGroup::SourceIsActive(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  AudioSource* source = Find(id);
  return source && source->IsActive();
}

AudioSource* CAudioGroup::FindSourceForTest(uint32_t id) {
  WBASELIB::WAutoLock guard(&m_lock);
  return Find(id);
}

uint32_t CAudioGroup::Mix(bool selective, uint8_t* out, uint32_t len) {
  if (!out) return 0;
  // Samples are two bytes, so an odd length is rounded down: 7 bytes asked for gives 6 filled and
  // returned.
  len &= ~1u;
  WBASELIB::WAutoLock guard(&m_lock);
  if (selective) {
    SelectiveMix(out, len);
    SpreadFills(len);
    return len;
  }
  PlainMix(out, len);
  if (m_measure && m_meter) m_meter->CalcEnergy(out, len);
  SpreadFills(len);
  return len;
}

void CAudioGroup::SpreadFills(uint32_t len) {
  uint32_t fills = 0;
  // What the read itself made sources do counts against the share, so a busy read leaves little or
  // nothing to offer.
  for (auto& entry : m_sources) fills += entry.second->TakeFillCount();
  // The mean is rounded up to whole fills: 384, which is 1.5, gives (384 + 255) >> 8 = 2, and 0
  // gives 0.
  const uint32_t share = (m_meanFillsQ8 + 255) >> 8;
  // With ids 1, 4 and 7 and the last fill taken by 4, m_fillFrom is 5 and the order is 7, 1, 4.
  // This position is fixed before the offers move m_fillFrom, so no source is asked twice in one
  // read.
  const auto from = m_sources.lower_bound(m_fillFrom);
  auto offer = [&](auto begin, auto end) {
    for (auto it = begin; it != end && fills < share; ++it) {
      if (!it->second->FillAhead(len)) continue;
      ++fills;
      m_fillFrom = it->first + 1;
    }
  };
  offer(from, m_sources.end());
  offer(m_sources.begin(), from);
  m_lastFills = fills;
  // Over 16 reads: long enough to see a packet's blocks and the reads between them.
  const int32_t step = (int32_t(fills << 8) - int32_t(m_meanFillsQ8)) / 16;
  m_meanFillsQ8 = uint32_t(int32_t(m_meanFillsQ8) + step);
}

uint32_t CAudioGroup::FillsInLastMix() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_lastFills;
}

void CAudioGroup::PlainMix(uint8_t* out, uint32_t len) {
  const uint32_t samples = len / 2;
  if (m_accumulator.size() < samples) m_accumulator.resize(samples);
  std::memset(out, 0, len);
  if (m_sources.empty()) return;
  // A lone source is read straight into the output, without accumulator or gain; bytes it does not
  // write stay zero from the memset above.
  if (m_sources.size() == 1) {
    m_sources.begin()->second->Read(out, len);
    return;
  }
  const auto* pcm = reinterpret_cast<const int16_t*>(out);
  bool first = true;
  for (auto& entry : m_sources) {
    // The output buffer doubles as scratch for each source in turn. A source that delivers less
    // than len is left out of this read as a whole.
    if (entry.second->Read(out, len) != len) continue;
    if (first) {
      for (uint32_t i = 0; i < samples; ++i) m_accumulator[i] = pcm[i];
      first = false;
    } else {
      WAudio_MixAccumulate(m_accumulator.data(), pcm, m_accumulator.data(), samples);
    }
  }
  // No source delivered in full, and a partial read may have left samples in the buffer, so it is
  // cleared again.
  if (first) {
    std::memset(out, 0, len);
    return;
  }
  WAudio_MixToPcm16(m_accumulator.data(), reinterpret_cast<int16_t*>(out), samples, &m_plainGain);
}

// Equal entries compare false both ways, so the insertion sort leaves them in place and ends.
bool CAudioGroup::Before(const Selected& a, const Selected& b) {
  if (a.source->IsForceMix() != b.source->IsForceMix()) return !a.source->IsForceMix();
  return a.level < b.level;
}

// Works in three passes: read each source into its own scratch buffer and choose up to three, mark
// the chosen ones, then add up the sources that are active. Sources that were not chosen are still
// read, so their queues keep moving.
void CAudioGroup::SelectiveMix(uint8_t* out, uint32_t len) {
  const uint32_t samples = len / 2;
  if (m_selectiveAccumulator.size() < samples) m_selectiveAccumulator.resize(samples);
  m_selectedCount = 0;
  // Levels are taken once per read and kept beside the selection, which stays ordered
  // (force-mix last, then by rising level) with the lowest candidate in front.
  auto keepSorted = [this]() {
    for (uint32_t i = 1; i < m_selectedCount; ++i) {
      const Selected moving = m_selection[i];
      uint32_t j = i;
      for (; j > 0 && Before(moving, m_selection[j - 1]); --j) m_selection[j] = m_selection[j - 1];
      m_selection[j] = moving;
    }
  };
  for (auto& entry : m_sources) {
    AudioSource* source = entry.second.get();
    WBASELIB::WFlexBuffer& scratch = source->MixScratch();
    if (!scratch.Reserve(len)) continue;
    // Read's result is not checked here, so zeroing first makes a short read count as silence at
    // its end.
    std::memset(scratch.GetBuffer(), 0, len);
    source->Read(scratch.GetBuffer(), len);
    scratch.SetDataLen(len);
    const uint32_t level = source->GetEnergy();
    if (level <= kCandidateLevel && !source->IsForceMix()) {
      source->AgeSelection();
      continue;
    }
    if (m_selectedCount < kMaxSelected) {
      m_selection[m_selectedCount++] = {source, level};
    } else {
      // With levels 50, 60 and 70 held, a source at 65 replaces the 50 and sorting gives 60, 65,
      // 70; one at 50 or less is turned away. A force-mix source replaces the front entry at any
      // level.
      Selected& lowest = m_selection[0];
      if (source->IsForceMix() || level > lowest.level) {
        lowest.source->AgeSelection();
        lowest = {source, level};
      } else {
        source->AgeSelection();
      }
    }
    keepSorted();
  }
  // Marking waits until all sources were seen, because an early choice can still be pushed out by
  // a later one.
  for (uint32_t i = 0; i < m_selectedCount; ++i) m_selection[i].source->MarkSelected();

  std::fill(m_selectiveAccumulator.begin(), m_selectiveAccumulator.begin() + samples, 0);
  // With one or two sources there is nothing to choose between, so even quiet ones are mixed.
  const bool all = m_sources.size() < kMaxSelected;
  for (auto& entry : m_sources) {
    AudioSource* source = entry.second.get();
    // Being active outlasts being chosen, so a source that just lost its place is still heard for
    // a while instead of being cut off.
    if (!all && !source->IsActive()) continue;
    const auto* pcm = reinterpret_cast<const int16_t*>(source->MixScratch().GetBuffer());
    if (!pcm || source->MixScratch().GetDataLen() < len) continue;
    WAudio_MixAccumulate(m_selectiveAccumulator.data(), pcm, m_selectiveAccumulator.data(), samples);
  }
  // The selective mix has its own gain, so switching between the two kinds of mix does not carry
  // one's gain into the other.
  WAudio_MixToPcm16(m_selectiveAccumulator.data(), reinterpret_cast<int16_t*>(out), samples, &m_selectiveGain);
}

}  // namespace audio_filter
