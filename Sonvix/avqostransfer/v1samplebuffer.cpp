/*
 * Rebuilds video frames from media segments that may arrive late, twice or out of order. A first
 * segment opens a sample in a list ordered by frame number; a later one joins the sample whose
 * newest segment it directly follows, or is parked as an orphan until it can. After each attached
 * segment the listener is offered the sample and answers whether it counts as delivered, and
 * complete samples it has not taken are offered again as further segments arrive. The list follows
 * one spatial layer at a time, and removed samples are pooled for reuse.
 */
#include "Sonvix/avqostransfer/v1samplebuffer.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

V1MediaSample::V1MediaSample(const V1MediaSegment& first, uint32_t now) { Open(first, now); }

// Resets every field, since a pooled sample still carries its previous frame. The first segment
// only supplies header values here; the caller must still Attach it.
void V1MediaSample::Open(const V1MediaSegment& first, uint32_t now) {
  segments.clear();
  frameLength = first.FrameLength();
  receivedLength = 0;
  creationTime = now;
  netSeq = first.netSeq;
  frameNumber = first.FrameNumber();
  refFrameNumber = first.RefFrameNumber();
  firstSegSeq = first.SegSeq();
  sid = first.sid;
  tid = first.tid;
  keyFlag = first.keyFlag;
  lastSeen = 0;
  delivered = 0;
}

// Segments join strictly in sequence. With 7 and 8 attached, 9 is taken and 10 refused; 8 again
// returns true but adds nothing, so receivedLength counts no byte twice.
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
  // The length announced in the first header and the bytes actually received can differ, so the
  // destination must hold the larger of the two.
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

void V1SampleBuffer::Clear() {
  m_samples.remove_if([this](SamplePtr& sample) {
    Recycle(sample);
    return true;
  });
  m_orphans.clear();
}

V1SampleBuffer::SamplePtr V1SampleBuffer::NewSample(const V1MediaSegment& first, uint32_t now) {
  if (m_spare.empty()) {
    auto sample = std::make_shared<V1MediaSample>(first, now);
    // Room for a key frame's segments, so that reuse seldom has to grow it.
    sample->segments.reserve(kSegmentsReserved);
    return sample;
  }
  SamplePtr sample = std::move(m_spare.back());
  m_spare.pop_back();
  sample->Open(first, now);
  return sample;
}

void V1SampleBuffer::Recycle(SamplePtr& sample) {
  // Only a sample nobody else holds may be pooled, or a listener still keeping it would see it
  // turn into another frame. Pooling leaves the caller's pointer null, so the caller must then
  // remove or overwrite that slot.
  if (!sample || sample.use_count() != 1 || m_spare.size() >= kMaxSpareSamples) return;
  // Its segments go back to their cache now, not when the sample is opened again.
  sample->segments.clear();
  if (m_spare.capacity() == 0) m_spare.reserve(kMaxSpareSamples);
  m_spare.push_back(std::move(sample));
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
  for (size_t i = 0; i < m_samples.size(); ++i) {
    if (m_samples[i]->frameNumber == frameNumber && m_samples[i]->sid == s->sid) return;
  }
  SamplePtr sample = NewSample(*s, now);
  sample->Attach(s);
  // A first segment of another layer switches the stream and drops what is held of the old layer.
  // A repaired one must be newer than the last first segment taken: after 500, a resent 498 is
  // refused, so that a late repair cannot switch the stream back.
  if (s->sid != m_curSid) {
    // Before any layer is current there is no last sequence to be older than: a
    // repaired first segment of the stream's first frame is taken.
    if (recovery && m_curSid != kNoSid && !V1SeqNewer(s->netSeq, m_lastNetSeq)) {
      AVQOS_LOG(2, "RecvNewSeg too old Recovery segSid:%d,  curSid:%d, segNetSeq:%d, curMaxNet:%d", s->sid, m_curSid,
                s->netSeq, m_lastNetSeq);
      Recycle(sample);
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
  for (size_t i = m_samples.size(); i-- > 0;) {
    // A copy, not a reference: CleanUp below may remove this very sample from the list.
    const SamplePtr sample = m_samples[i];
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
  m_samples.remove_if([this, sid](SamplePtr& sample) {
    if (sample->sid == sid) return false;
    Recycle(sample);
    return true;
  });
  m_orphans.remove_if([sid](const Orphan& orphan) { return orphan.segment->sid != sid; });
}

void V1SampleBuffer::InsertSample(const SamplePtr& sample, uint32_t now) {
  m_samples.remove_if([&](SamplePtr& pending) {
    if (now - pending->creationTime <= 2000 && !(sample->keyFlag && pending->sid != sample->sid)) return false;
    Recycle(pending);
    return true;
  });
  // Searches from the newest end, where frames normally belong. With 10, 11 and 13 pending, 12
  // passes 13 and goes in after 11; a frame older than all of them ends up in front.
  for (size_t i = m_samples.size(); i-- > 0;) {
    SamplePtr& pending = m_samples[i];
    if (pending->frameNumber == sample->frameNumber) {
      Recycle(pending);
      pending = sample;
      return;
    }
    if (V1SeqNewer(sample->frameNumber, pending->frameNumber)) {
      m_samples.insert(i + 1, sample);
      return;
    }
  }
  m_samples.push_front(sample);
}

// One pass is enough because orphans lie in sequence order. If the sample ends at 20 and 21, 22
// and 24 are parked, 21 and 22 join and 24 stays. The index stands still after an erase, as the
// next orphan moves into that place.
bool V1SampleBuffer::TryOrphans(const SamplePtr& sample) {
  for (size_t i = 0; i < m_orphans.size();) {
    // Keeps the segment alive past the erase, for the listener call.
    const std::shared_ptr<V1MediaSegment> orphan = m_orphans[i].segment;
    if (!sample->Attach(orphan)) {
      ++i;
      continue;
    }
    m_orphans.erase(i);
    if (m_listener && m_listener->OnSampleSegment(sample, *orphan)) return true;
  }
  return false;
}

// Keeps orphans in sequence order and ignores a duplicate. Beyond kMaxOrphans the oldest in
// sequence go first.
void V1SampleBuffer::ParkOrphan(const std::shared_ptr<V1MediaSegment>& s, uint32_t now) {
  size_t at = m_orphans.size();
  for (; at > 0; --at) {
    const uint16_t before = m_orphans[at - 1].segment->SegSeq();
    if (before == s->SegSeq()) return;
    if (V1SeqNewer(s->SegSeq(), before)) break;
  }
  m_orphans.insert(at, Orphan{s, now});
  while (m_orphans.size() > kMaxOrphans) m_orphans.pop_front();
}

void V1SampleBuffer::DropStaleOrphans(uint32_t now) {
  m_orphans.remove_if([now](const Orphan& orphan) { return now - orphan.arrival > kOrphanMaxAgeMs; });
}

// Offers the unbroken run of complete frames after the delivered one: after 11, complete 12 and 13
// are offered, but with 12 incomplete 13 is not. The first refusal ends the run.
void V1SampleBuffer::DeliverFollowers(const SamplePtr& delivered) {
  uint16_t last = delivered->frameNumber;
  for (size_t i = 0; i < m_samples.size(); ++i) {
    const SamplePtr& sample = m_samples[i];
    if (!sample->IsComplete() || sample->delivered || sample->sid != delivered->sid ||
        sample->frameNumber != static_cast<uint16_t>(last + 1)) {
      continue;
    }
    if (!m_listener || !m_listener->OnSampleReady(sample)) return;
    sample->delivered = 1;
    last = sample->frameNumber;
  }
}

// Unlike DeliverFollowers, this skips gaps and carries on after a refusal. With 10 delivered, 11
// incomplete and 12 complete, 12 is offered and the listener decides. Frames before the newest
// delivered one are not offered again.
void V1SampleBuffer::CatchUp() {
  size_t start = 0;
  for (size_t i = m_samples.size(); i-- > 0;) {
    if (m_samples[i]->delivered) {
      start = i + 1;
      break;
    }
  }
  for (size_t i = start; i < m_samples.size(); ++i) {
    const SamplePtr sample = m_samples[i];
    if (!sample->IsComplete() || sample->delivered) continue;
    if (m_listener && m_listener->OnSampleReady(sample)) sample->delivered = 1;
  }
}

// Removes at most one sample per call, the front one, once it is over 3000 ms old.
void V1SampleBuffer::CleanUp(uint32_t now) {
  if (m_samples.empty()) return;
  SamplePtr& oldest = m_samples.front();
  if (now - oldest->creationTime < 3001) return;
  if (!oldest->segments.empty()) {
    // Must be read before Recycle empties the segments. Orphans older than this sequence belong to
    // the frame being removed or to earlier ones.
    const uint16_t newestSeq = oldest->Newest()->SegSeq();
    m_orphans.remove_if([newestSeq](const Orphan& orphan) { return V1SeqNewer(newestSeq, orphan.segment->SegSeq()); });
  }
  Recycle(oldest);
  m_samples.pop_front();
}

// False also for a frame no longer in the list.
bool V1SampleBuffer::IsFrameDelivered(uint16_t frameNumber) const {
  for (size_t i = 0; i < m_samples.size(); ++i) {
    if (m_samples[i]->frameNumber == frameNumber) return m_samples[i]->delivered != 0;
  }
  return false;
}

bool V1SampleBuffer::HasNewerDelivered(uint16_t frameNumber) const {
  // The list order lets the search stop at the first frame that is not newer.
  for (size_t i = m_samples.size(); i-- > 0 && V1SeqNewer(m_samples[i]->frameNumber, frameNumber);) {
    if (m_samples[i]->delivered) return true;
  }
  return false;
}

bool V1SampleBuffer::IsNewestFrame(uint16_t frameNumber) const {
  return !m_samples.empty() && m_samples.back()->frameNumber == frameNumber;
}

bool V1SampleBuffer::GetDeliveredFirstNetSeq(uint16_t frameNumber, uint16_t* seq) const {
  for (size_t i = 0; i < m_samples.size(); ++i) {
    if (m_samples[i]->frameNumber == frameNumber && m_samples[i]->delivered) return m_samples[i]->FirstNetSeq(seq);
  }
  return false;
}

}  // namespace avqos_transfer
