#pragma once
// Rebuilds layered video frames (samples) from media segments that arrive in any
// order, twice, late, retransmitted or rebuilt by FEC. Samples wait in frame-number
// order; segments attach to a sample strictly in segment-sequence order, and those that
// cannot attach yet wait as orphans. The listener decides whether an offered sample is
// delivered. No lock: the owner calls it under its stream lock or from one thread, and
// the listener runs inside RecvNewSeg.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/RingDeque.h"
#include "Sonvix/avqostransfer/v1famepacker.h"

namespace avqos_transfer {

class V1MediaSample {
 public:
  // A sample opened by a first segment (which it does not attach yet).
  V1MediaSample(const V1MediaSegment& first, uint32_t now);
  // Makes it a fresh sample opened by `first`, keeping the room its segment list has.
  void Open(const V1MediaSegment& first, uint32_t now);

  // Appends the segment when it continues the sample; a duplicate is taken unchanged.
  bool Attach(const std::shared_ptr<V1MediaSegment>& segment);
  bool IsComplete() const { return lastSeen && receivedLength == frameLength; }
  // Copies the frame (segment data back to back); false when it does not fit.
  bool CopyOut(uint8_t* destination, uint32_t capacity) const;
  bool FirstNetSeq(uint16_t* seq) const;
  template <typename Fn>
  void ForEachSegment(Fn&& fn) const {
    for (const auto& segment : segments) fn(*segment);
  }
  const std::shared_ptr<V1MediaSegment>& Newest() const { return segments.back(); }

  std::vector<std::shared_ptr<V1MediaSegment>> segments;
  uint32_t frameLength = 0;
  uint32_t receivedLength = 0;
  uint32_t creationTime = 0;
  uint16_t netSeq = 0;
  uint16_t frameNumber = 0;
  uint16_t refFrameNumber = 0;
  uint16_t firstSegSeq = 0;
  uint8_t sid = 0;
  uint8_t tid = 0;
  uint8_t keyFlag = 0;
  uint8_t lastSeen = 0;
  uint8_t delivered = 0;
};

class IV1SampleBufferListener {
 public:
  // Each returns true when the sample was delivered now.
  virtual bool OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment& segment) = 0;
  virtual bool OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) = 0;

 protected:
  ~IV1SampleBufferListener() = default;
};

class V1SampleBuffer {
 public:
  // Orphans are bounded: the oldest goes first beyond this many, and none stays longer
  // than kOrphanMaxAgeMs, so a stream whose frame starts never arrive cannot grow it.
  static constexpr size_t kMaxOrphans = 1536;
  static constexpr uint32_t kOrphanMaxAgeMs = 3000;
  // Samples that left and that nobody else holds are opened again for later frames.
  static constexpr size_t kMaxSpareSamples = 64;
  static constexpr size_t kSegmentsReserved = 32;

  void SetListener(IV1SampleBufferListener* listener) { m_listener = listener; }
  // recovery: the segment came by retransmission, probing or FEC.
  void RecvNewSeg(const std::shared_ptr<V1MediaSegment>& segment, bool recovery);
  void Clear();

  bool IsFrameDelivered(uint16_t frameNumber) const;
  bool HasNewerDelivered(uint16_t frameNumber) const;
  bool IsNewestFrame(uint16_t frameNumber) const;
  bool GetDeliveredFirstNetSeq(uint16_t frameNumber, uint16_t* seq) const;

  size_t PendingCount() const { return m_samples.size(); }
  size_t OrphanCount() const { return m_orphans.size(); }
  uint8_t CurrentSid() const { return m_curSid; }

 private:
  using SamplePtr = std::shared_ptr<V1MediaSample>;
  struct Orphan {
    std::shared_ptr<V1MediaSegment> segment;
    uint32_t arrival = 0;
  };

  SamplePtr NewSample(const V1MediaSegment& first, uint32_t now);
  // Keeps a sample that leaves for reuse when no one else holds it.
  void Recycle(SamplePtr& sample);

  void RecvFirstSeg(const std::shared_ptr<V1MediaSegment>& segment, bool recovery, uint32_t now);
  void RecvNextSeg(const std::shared_ptr<V1MediaSegment>& segment, uint32_t now);
  void InsertSample(const SamplePtr& sample, uint32_t now);
  void ClearNotSLayer(uint8_t sid);
  // Offers the orphans that continue the sample; true when that delivered it.
  bool TryOrphans(const SamplePtr& sample);
  void ParkOrphan(const std::shared_ptr<V1MediaSegment>& segment, uint32_t now);
  void DropStaleOrphans(uint32_t now);
  void DeliverFollowers(const SamplePtr& delivered);
  void CatchUp();
  void CleanUp(uint32_t now);

  IV1SampleBufferListener* m_listener = nullptr;
  static constexpr uint8_t kNoSid = 255;
  uint8_t m_curSid = kNoSid;
  uint16_t m_lastNetSeq = 0;  // set with the current layer
  RingDeque<SamplePtr> m_samples;  // by frame number, oldest first
  RingDeque<Orphan> m_orphans;     // by segment sequence, oldest first
  std::vector<SamplePtr> m_spare;
};

}  // namespace avqos_transfer
