#include "Sonvix/avqostransfer/v1samplebuffer.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

V1MediaSample::V1MediaSample(const V1MediaSegment& first, uint32_t now)
    : frameLength(first.FrameLength()),
      creationTime(now),
      netSeq(first.netSeq),
      frameNumber(first.FrameNumber()),
      refFrameNumber(first.RefFrameNumber()),
      firstSegSeq(first.SegSeq()),
      sid(first.sid),
      tid(first.tid),
      keyFlag(first.keyFlag) {}

bool V1MediaSample::Attach(const std::shared_ptr<V1MediaSegment>& segment) {
  if (IsComplete()) return false;
  if (segments.empty()) {
    if (!segment->IsFirst()) return false;
  } else {
    const V1MediaSegment& newest = *segments.back();
    if (newest.IsLast() || segment->sid != newest.sid) return false;
    for (const auto& attached : segments) {
      if (attached->SegSeq() == segment->SegSeq()) return true;
    }
    if (!V1SeqIsNext(segment->SegSeq(), newest.SegSeq())) return false;
  }
  segments.push_back(segment);
  receivedLength += segment->DataLength();
  if (segment->IsLast()) lastSeen = 1;
  return true;
}

bool V1MediaSample::CopyOut(uint8_t* destination, uint32_t capacity) const {
  if (capacity < frameLength || capacity < receivedLength) return false;
  for (const auto& segment : segments) {
    if (segment->DataLength() == 0) continue;
    std::memcpy(destination, segment->Data() + segment->HeaderLength(), segment->DataLength());
    destination += segment->DataLength();
  }
  return true;
}

bool V1MediaSample::FirstNetSeq(uint16_t* seq) const {
  if (segments.empty()) return false;
  *seq = segments.front()->netSeq;
  return true;
}

void V1MediaSample::ForEachSegment(const std::function<void(const V1MediaSegment&)>& fn) const {
  for (const auto& segment : segments) fn(*segment);
}

void V1SampleBuffer::Clear() {
  m_samples.clear();
  m_orphans.clear();
}

void V1SampleBuffer::RecvNewSeg(const std::shared_ptr<V1MediaSegment>& segment, bool recovery) {
  if (!segment) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  DropStaleOrphans(now);
  if (segment->IsFirst()) {
    RecvFirstSeg(segment, recovery, now);
  } else {
    RecvNextSeg(segment, now);
  }
}

void V1SampleBuffer::RecvFirstSeg(const std::shared_ptr<V1MediaSegment>& s, bool recovery, uint32_t now) {
  const uint16_t frameNumber = s->FrameNumber();
  for (const SamplePtr& pending : m_samples) {
    if (pending->frameNumber == frameNumber && pending->sid == s->sid) return;
  }
  auto sample = std::make_shared<V1MediaSample>(*s, now);
  sample->Attach(s);
  if (s->sid != m_curSid) {
    // Before any layer is current there is no last sequence to be older than: a
    // repaired first segment of the stream's first frame is taken.
    if (recovery && m_curSid != kNoSid && !V1SeqNewer(s->netSeq, m_lastNetSeq)) {
      AVQOS_LOG(2, "RecvNewSeg too old Recovery segSid:%d,  curSid:%d, segNetSeq:%d, curMaxNet:%d", s->sid, m_curSid,
                s->netSeq, m_lastNetSeq);
      return;
    }
    ClearNotSLayer(s->sid);
  }
  m_curSid = sample->sid;
  m_lastNetSeq = s->netSeq;
  InsertSample(sample, now);

  if (m_listener) sample->delivered = m_listener->OnSampleSegment(sample, *s) ? 1 : 0;
  if (!sample->delivered && TryOrphans(sample)) sample->delivered = 1;
  if (sample->delivered) {
    DeliverFollowers(sample);
    CleanUp(now);
    return;
  }
  CatchUp();
  if (s->keyFlag) CleanUp(now);
}

void V1SampleBuffer::RecvNextSeg(const std::shared_ptr<V1MediaSegment>& s, uint32_t now) {
  for (auto it = m_samples.rbegin(); it != m_samples.rend(); ++it) {
    const SamplePtr sample = *it;
    if (!sample->Attach(s)) continue;
    bool delivered = m_listener && m_listener->OnSampleSegment(sample, *s);
    if (!delivered) delivered = TryOrphans(sample);
    if (delivered) {
      sample->delivered = 1;
      DeliverFollowers(sample);
      CleanUp(now);
      return;
    }
    CatchUp();
    if (s->keyFlag) CleanUp(now);
    return;
  }
  ParkOrphan(s, now);
  CatchUp();
  if (s->keyFlag) CleanUp(now);
}

void V1SampleBuffer::ClearNotSLayer(uint8_t sid) {
  AVQOS_LOG(2, "ClearSampleListNotSLayer %d", sid);
  m_samples.remove_if([sid](const SamplePtr& sample) { return sample->sid != sid; });
  m_orphans.remove_if([sid](const Orphan& orphan) { return orphan.segment->sid != sid; });
}

void V1SampleBuffer::InsertSample(const SamplePtr& sample, uint32_t now) {
  m_samples.remove_if([&](const SamplePtr& pending) {
    return now - pending->creationTime > 2000 || (sample->keyFlag && pending->sid != sample->sid);
  });
  for (auto it = m_samples.end(); it != m_samples.begin();) {
    --it;
    if ((*it)->frameNumber == sample->frameNumber) {
      *it = sample;
      return;
    }
    if (V1SeqNewer(sample->frameNumber, (*it)->frameNumber)) {
      m_samples.insert(std::next(it), sample);
      return;
    }
  }
  m_samples.push_front(sample);
}

bool V1SampleBuffer::TryOrphans(const SamplePtr& sample) {
  for (auto it = m_orphans.begin(); it != m_orphans.end();) {
    const std::shared_ptr<V1MediaSegment> orphan = it->segment;
    if (!sample->Attach(orphan)) {
      ++it;
      continue;
    }
    it = m_orphans.erase(it);
    if (m_listener && m_listener->OnSampleSegment(sample, *orphan)) return true;
  }
  return false;
}

void V1SampleBuffer::ParkOrphan(const std::shared_ptr<V1MediaSegment>& s, uint32_t now) {
  auto it = m_orphans.end();
  while (it != m_orphans.begin()) {
    auto before = std::prev(it);
    if (before->segment->SegSeq() == s->SegSeq()) return;
    if (V1SeqNewer(s->SegSeq(), before->segment->SegSeq())) break;
    it = before;
  }
  m_orphans.insert(it, Orphan{s, now});
  while (m_orphans.size() > kMaxOrphans) m_orphans.pop_front();
}

void V1SampleBuffer::DropStaleOrphans(uint32_t now) {
  m_orphans.remove_if([now](const Orphan& orphan) { return now - orphan.arrival > kOrphanMaxAgeMs; });
}

void V1SampleBuffer::DeliverFollowers(const SamplePtr& delivered) {
  uint16_t last = delivered->frameNumber;
  for (const SamplePtr& sample : m_samples) {
    if (!sample->IsComplete() || sample->delivered || sample->sid != delivered->sid ||
        sample->frameNumber != static_cast<uint16_t>(last + 1)) {
      continue;
    }
    if (!m_listener || !m_listener->OnSampleReady(sample)) return;
    sample->delivered = 1;
    last = sample->frameNumber;
  }
}

void V1SampleBuffer::CatchUp() {
  auto start = m_samples.begin();
  for (auto it = m_samples.end(); it != m_samples.begin();) {
    --it;
    if ((*it)->delivered) {
      start = std::next(it);
      break;
    }
  }
  for (auto it = start; it != m_samples.end(); ++it) {
    const SamplePtr sample = *it;
    if (!sample->IsComplete() || sample->delivered) continue;
    if (m_listener && m_listener->OnSampleReady(sample)) sample->delivered = 1;
  }
}

void V1SampleBuffer::CleanUp(uint32_t now) {
  if (m_samples.empty()) return;
  const SamplePtr oldest = m_samples.front();
  if (now - oldest->creationTime < 3001) return;
  if (!oldest->segments.empty()) {
    const uint16_t newestSeq = oldest->Newest()->SegSeq();
    m_orphans.remove_if([newestSeq](const Orphan& orphan) { return V1SeqNewer(newestSeq, orphan.segment->SegSeq()); });
  }
  m_samples.pop_front();
}

bool V1SampleBuffer::IsFrameDelivered(uint16_t frameNumber) const {
  for (const SamplePtr& sample : m_samples) {
    if (sample->frameNumber == frameNumber) return sample->delivered != 0;
  }
  return false;
}

bool V1SampleBuffer::HasNewerDelivered(uint16_t frameNumber) const {
  for (auto it = m_samples.rbegin(); it != m_samples.rend() && V1SeqNewer((*it)->frameNumber, frameNumber); ++it) {
    if ((*it)->delivered) return true;
  }
  return false;
}

bool V1SampleBuffer::IsNewestFrame(uint16_t frameNumber) const {
  return !m_samples.empty() && m_samples.back()->frameNumber == frameNumber;
}

bool V1SampleBuffer::GetDeliveredFirstNetSeq(uint16_t frameNumber, uint16_t* seq) const {
  for (const SamplePtr& sample : m_samples) {
    if (sample->frameNumber == frameNumber && sample->delivered) return sample->FirstNetSeq(seq);
  }
  return false;
}

}  // namespace avqos_transfer
