/*
 * Drives frames through a sender half and a receiver half that sit in one object per spatial
 * layer, joined by a lossy packet channel, and tallies each frame's fate under the second it was
 * written in. Control runs by callbacks: writing a frame makes the packer emit segments, the
 * packet writer turns them into packets for the channel, and pumping the channel makes the reader
 * feed the FEC decoder and the sample buffer. The receiver's loss figure goes back to the FEC
 * adjuster at each second's end. Both objects write into one shared result, each at its own layer
 * index. Finishing must come after the last write and before the totals are summed.
 */
#include "tools/qostool/V1Sim.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unordered_set>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1FecAdjust.h"
#include "Sonvix/avqostransfer/V1FecDecoder.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/avqostransfer/v1samplebuffer.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/support/LayeredVideoSource.h"

namespace qostool {

namespace {

using avqos_transfer::CAVQosMsgParser;
using avqos_transfer::CFramePackerV1;
using avqos_transfer::IAVQosMsgProcessor;
using avqos_transfer::IFramePacketCallbackV1;
using avqos_transfer::IV1FecAdjustListener;
using avqos_transfer::IV1FecDecoderListener;
using avqos_transfer::IV1SampleBufferListener;
using avqos_transfer::QosDelayMsg;
using avqos_transfer::V1FecAdjust;
using avqos_transfer::V1FecDecoder;
using avqos_transfer::V1FecEncoder;
using avqos_transfer::V1FecPacketSet;
using avqos_transfer::V1MediaSample;
using avqos_transfer::V1MediaSegment;
using avqos_transfer::V1SampleBuffer;

// The sender's own record of a frame, against which deliveries are checked. The two flags go from
// false to true, so a frame offered several times counts as arrived once, and a second delivery
// shows up as a mismatch.
struct WrittenFrame {
  int second = 0;
  uint16_t ref = 0;
  bool key = false;
  std::vector<uint8_t> bytes;
  bool arrived = false;
  bool delivered = false;
};

// The seeded channel: loses, duplicates and reorders whole packets.
class SimChannel {
 public:
  SimChannel(const V1SimOptions& options, uint32_t seed) : m_options(options), m_random(seed) {}
  // Time here is counted in packets sent, not milliseconds. The clock ticks for a lost packet too,
  // so a loss still brings the waiting packets closer to their turn. A duplicate draws its own
  // delay and may overtake the first copy.
  void Send(const uint8_t* packet, uint32_t length) {
    ++m_clock;
    if (Chance(m_options.loss)) return;
    Queue(packet, length);
    if (Chance(m_options.dup)) Queue(packet, length);
  }
  // Packets whose time has come, in order; all of them when flushing.
  template <typename Fn>
  void Deliver(bool flush, Fn&& fn) {
    while (!m_inFlight.empty() && (flush || m_inFlight.begin()->first.first <= m_clock)) {
      // The node leaves the map before the callback sees it, so the packet stays valid for the
      // call and is handed out once.
      auto node = m_inFlight.extract(m_inFlight.begin());
      fn(node.mapped());
    }
  }

 private:
  // Zero chance draws no random number, so a feature that is switched off does not shift the
  // random sequence of the others.
  bool Chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
  void Queue(const uint8_t* packet, uint32_t length) {
    const uint64_t delay = m_options.reorder > 0 ? std::uniform_int_distribution<int>(0, m_options.reorder)(m_random) : 0;
    // The key is the due time and then the serial, so packets due together leave in send order.
    // With reorder 3, a packet sent at clock 10 with delay 2 is due at 12: one sent at 11 with
    // delay 0 overtakes it, one sent at 12 with delay 0 follows it.
    m_inFlight.emplace(std::make_pair(m_clock + delay, m_serial++), std::vector<uint8_t>(packet, packet + length));
  }

  const V1SimOptions& m_options;
  std::mt19937 m_random;
  uint64_t m_clock = 0;
  uint64_t m_serial = 0;
  std::map<std::pair<uint64_t, uint64_t>, std::vector<uint8_t>> m_inFlight;
};

// The stream of one spatial layer, sender and receiver.
class SimPath final : public IFramePacketCallbackV1,
                      public IV1FecAdjustListener,
                      public AVQosPacketSink,
                      public IAVQosMsgProcessor,
                      public IV1FecDecoderListener,
                      public IV1SampleBufferListener {
 public:
  // The seed differs by layer, so the two paths lose different packets: seed 1 gives 7919 for
  // layer 0 and 7920 for layer 1. The members keep a pointer to this object through their
  // listeners, so it must stay at its address.
  SimPath(const V1SimOptions& options, int sid, V1SimResult* result)
      : m_options(options), m_sid(sid), m_result(result), m_channel(options, options.seed * 7919u + sid) {
    m_packer.SetCallback(this);
    m_encoder.SetHeaderReserve(m_writer.GetFecPacketHeaderLen());
    m_writer.m_pMsgCallback = this;
    m_reader.SetMsgProcessor(this);
    m_decoder.SetListener(this);
    m_buffer.SetListener(this);
    // Set before the adjuster starts, so that a frame length it reports through OnFECParamChanged
    // replaces this one. Without FEC the adjuster is never started, this length stays and the
    // temporal layer is reported as -1.
    m_packer.SetFrameLen(V1FecAdjust::kFrameLength);
    if (options.fec) {
      m_adjust.Init(this, 1);
      m_adjust.SetLayers(0, 2);
      m_adjust.SetStartTime(WBASELIB::WGetTickCount());
    }
  }

  // A frame the packer refuses uses up its number but gets no record and is not counted as
  // written.
  void Write(const corvatest::LayerFrame& frame, int second) {
    m_second = second;
    const uint16_t number = m_nextFrame++;
    if (!m_packer.WriteSample(nullptr, 0, frame.bytes.data(), static_cast<uint32_t>(frame.bytes.size()), number,
                              frame.key ? 1 : 0, static_cast<int8_t>(m_sid), static_cast<int8_t>(frame.tid))) {
      return;
    }
    WrittenFrame& written = m_frames[number];
    written.second = second;
    written.key = frame.key;
    written.bytes = frame.bytes;
    // The packer's callbacks set m_lastRef during WriteSample, so it is read only afterwards.
    written.ref = m_lastRef;
    Counts(second).written++;
    // Comes after the record is filled: the pump can deliver this very frame, and TryPush would
    // count one without a record as a mismatch.
    Pump(false);
  }

  void EndSecond(int second, uint16_t reportCounter) {
    // The receiver's state report: loss of media packets before FEC in this second.
    const int expected = static_cast<int>(m_sentMediaSecond);
    // 200 segments sent and 190 received give 5 percent; 199 received give 0, as the division
    // drops the fraction. Packets held back over the second's end count in the next one, which can
    // then receive more than it sent, hence the floor at 0.
    const int loss = expected > 0 ? std::max(0, (expected - m_receivedMediaSecond) * 100 / expected) : 0;
    if (m_options.fec) m_adjust.OnLossRtt(reportCounter, m_options.rttMs, loss);
    m_sentMediaSecond = 0;
    m_receivedMediaSecond = 0;
    // Filled after OnLossRtt, so a new shape that reaches the encoder during that call shows in
    // the second whose loss caused it.
    V1SimSecond& row = Row(second);
    row.k[m_sid] = m_encoder.K();
    row.r[m_sid] = m_encoder.R();
    row.tlayer[m_sid] = m_tlayer;
  }

  // The flush comes first, because packets still in flight may complete frames. What is
  // undelivered after it counts as dropped, including frames that arrived whole but were refused.
  // Call it once, as a second call would count the drops again.
  void Finish() {
    Pump(true);
    for (auto& [number, frame] : m_frames) {
      if (!frame.delivered) Counts(frame.second).dropped++;
    }
  }

  std::vector<uint8_t> annexB;

  // ---- sender ----
  void OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t keyFlag, int8_t sid, int8_t tid) override {
    // When the low bit of the first byte is set, bytes 9 and 10 hold the reference frame number,
    // low byte first: 0x34, 0x12 gives 0x1234.
    if (segment[0] & 1) m_lastRef = static_cast<uint16_t>(segment[9] | segment[10] << 8);
    // The packet and the FEC encoder get the same number, so the receiver can match arrived
    // segments to the group a repair packet names. Repair packets take no number from this
    // counter.
    const uint16_t seq = m_netSeq++;
    m_writer.WriteDataUnitV1MediaSeg(segment, length, 2, keyFlag, static_cast<uint8_t>(sid),
                                     static_cast<uint8_t>(tid), seq, 0, 0);
    ++m_sentMediaSecond;
    auto kept = V1MediaSegment::Make(segment, length, keyFlag, static_cast<uint8_t>(sid), static_cast<uint8_t>(tid));
    V1FecPacketSet results[2];
    const int produced = m_encoder.AddSegment(kept, seq, results);
    for (int i = 0; i < produced; ++i) SendFec(results[i]);
  }
  void SendFec(const V1FecPacketSet& set) {
    for (int j = 0; j < set.repairCount; ++j) {
      m_writer.WriteDataUnitV1FecPacket(set.buffers[j], set.length, 2, set.firstSeq, set.memberMask,
                                        static_cast<uint8_t>(j), 0, 0);
    }
  }
  void OnFECParamChanged(int k, int r, int layer, int frameLength) override {
    m_tlayer = layer;
    m_encoder.AdjustFecParam(m_sid, k, r, static_cast<int8_t>(layer));
    m_packer.SetFrameLen(frameLength);
  }
  // Packets from either sink callback enter the same channel, so repair packets are lost, doubled
  // and delayed like media.
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    m_channel.Send(packet, length);
    return S_OK;
  }
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) override {
    m_channel.Send(packet, length);
    return S_OK;
  }

  // ---- receiver ----
  void Pump(bool flush) {
    m_channel.Deliver(flush, [this](const std::vector<uint8_t>& packet) {
      m_reader.Parse(packet.data(), static_cast<uint32_t>(packet.size()), 0, 0);
    });
  }
  // The owner's duplicate filter: a sequence seen lately is dropped.
  bool FirstTime(uint16_t seq) {
    // Media packets and FEC rebuilds share this filter, so whichever brings a sequence first wins.
    // It remembers the newest 4096 sequences; being far fewer than 65536, they let a 16-bit number
    // be used again after it wraps.
    if (!m_seen.insert(seq).second) return false;
    m_seenOrder.push_back(seq);
    if (m_seenOrder.size() > 4096) {
      m_seen.erase(m_seenOrder.front());
      m_seenOrder.pop_front();
    }
    return true;
  }
  void OnDataUnitV1MediaSeg(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t keyFlag, uint8_t sid,
                            uint8_t tid, uint32_t, uint32_t) override {
    // Loss is measured on the media packets themselves, before FEC.
    if (m_mediaSeen.insert(seq).second) ++m_receivedMediaSecond;
    // The loss count is taken before this filter, since a sequence FEC has already rebuilt stops
    // here although its own packet did come through.
    if (!FirstTime(seq)) return;
    auto segment = V1MediaSegment::Make(payload, length, keyFlag, sid, tid);
    if (!segment) return;
    segment->netSeq = seq;
    // The buffer gets the segment before the decoder does, because AddSeg may complete a group and
    // bring rebuilt segments through OnFecSegment.
    m_buffer.RecvNewSeg(segment, false);
    m_decoder.AddSeg(seq, segment);
  }
  void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t first, uint32_t mask, uint8_t j,
                             uint32_t, uint32_t) override {
    m_decoder.AddFec(payload, length, first, mask, j);
  }
  void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                    uint8_t tid) override {
    if (!FirstTime(seq)) return;
    auto segment = V1MediaSegment::Make(data, length, keyFlag, sid, tid);
    if (!segment) return;
    segment->netSeq = seq;
    ++m_result->rebuilt;
    // Booked under the second being written now, which can be later than the second of the frame
    // the segment belongs to.
    Row(m_second).rebuilt[m_sid]++;
    m_buffer.RecvNewSeg(segment, true);
  }
  void OnFecGroupLoss(const std::vector<uint16_t>&, int) override {}

  bool OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment&) override {
    return sample->IsComplete() && TryPush(sample);
  }
  bool OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) override { return TryPush(sample); }

  // The receive client's delivery rule.
  bool TryPush(const std::shared_ptr<V1MediaSample>& sample) {
    // Returns false when the frame is refused for now or for good, and true when it is done with,
    // even if it could not be copied or did not match. Arrival is noted before the delivery
    // checks, so a whole frame that is refused still counts as arrived.
    auto it = m_frames.find(sample->frameNumber);
    if (it != m_frames.end() && !it->second.arrived) {
      it->second.arrived = true;
      Counts(it->second.second).arrived++;
    }
    if (m_buffer.HasNewerDelivered(sample->frameNumber)) return false;
    if (!sample->keyFlag) {
      if (!m_buffer.IsFrameDelivered(sample->refFrameNumber)) return false;
      // A frame whose third predecessor is undelivered is held while it is the newest: frame 20
      // without 17 waits until a later frame is in the buffer. The cast keeps the subtraction
      // within 16 bits, so frame 1 looks back to 65534.
      if (!m_buffer.IsFrameDelivered(static_cast<uint16_t>(sample->frameNumber - 3)) &&
          m_buffer.IsNewestFrame(sample->frameNumber) && sample->sid == m_curSid) {
        return false;
      }
    }
    m_curSid = sample->sid;
    std::vector<uint8_t> frame(sample->frameLength);
    // A failed copy leaves the record undelivered, so Finish counts the frame as dropped.
    if (!sample->CopyOut(frame.data(), static_cast<uint32_t>(frame.size()))) return true;
    // A mismatch is a number never written, a second delivery or differing bytes. The end check
    // must stay first, as the other two read through the iterator.
    if (it == m_frames.end() || it->second.delivered || frame != it->second.bytes) {
      ++m_result->mismatches;
      return true;
    }
    if (!it->second.key) {
      // Checks the buffer's answer against the sender's records: the reference must have been
      // delivered here and be the one the packer announced when the frame was written.
      auto ref = m_frames.find(sample->refFrameNumber);
      if (ref == m_frames.end() || !ref->second.delivered || sample->refFrameNumber != it->second.ref) {
        ++m_result->beforeReference;
      }
    }
    it->second.delivered = true;
    Counts(it->second.second).delivered++;
    annexB.insert(annexB.end(), frame.begin(), frame.end());
    return true;
  }

  // This and the empty overrides below satisfy the reader's interface; the sender half writes only
  // media segments and FEC packets.
  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return false;
  }
  void OnState(const QosState&, uint16_t, uint32_t, uint32_t, uint8_t) override {}
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnWndInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                              uint32_t) override {}
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnNackReqV1(const std::vector<uint16_t>&, uint32_t, uint32_t) override {}
  void OnV1RecvInfoFeedback(const uint8_t*, uint32_t, uint32_t) override {}

 private:
  V1SimSecond& Row(int second) {
    // Adds rows until the index equals the second: with two rows, asking for second 4 appends 2, 3
    // and 4. Growth can move the rows, so a returned reference must not be kept across a call for
    // a later second.
    while (static_cast<int>(m_result->seconds.size()) <= second) {
      m_result->seconds.push_back({});
      m_result->seconds.back().second = static_cast<int>(m_result->seconds.size()) - 1;
    }
    return m_result->seconds[second];
  }
  V1SimLayerCounts& Counts(int second) { return Row(second).layers[m_sid]; }

  // Held by reference, so the options must outlive the path.
  const V1SimOptions& m_options;
  const int m_sid;
  V1SimResult* m_result;
  SimChannel m_channel;
  CFramePackerV1 m_packer;
  V1FecAdjust m_adjust;
  V1FecEncoder m_encoder;
  CAVQosMsgParser m_writer;
  CAVQosMsgParser m_reader;
  V1FecDecoder m_decoder;
  V1SampleBuffer m_buffer;
  std::map<uint16_t, WrittenFrame> m_frames;
  std::unordered_set<uint16_t> m_seen;
  std::unordered_set<uint16_t> m_mediaSeen;
  std::deque<uint16_t> m_seenOrder;
  uint16_t m_nextFrame = 0;
  uint16_t m_lastRef = 0;
  uint16_t m_netSeq = 0;
  size_t m_sentMediaSecond = 0;
  int m_receivedMediaSecond = 0;
  int m_second = 0;
  int m_tlayer = -1;
  uint8_t m_curSid = 255;
};

}  // namespace

V1SimResult RunV1Sim(const V1SimOptions& options) {
  V1SimResult result;
  corvatest::LayeredVideoSource source;
  corvatest::LayeredVideoSource::Options sourceOptions;
  sourceOptions.fps = options.fps;
  // Opened before the clock is frozen, so this early return leaves the process clock alone.
  if (!source.Open(sourceOptions)) {
    result.error = source.Error();
    return result;
  }
  platform::FreezeClockForTest();
  {
    // The paths are built in place, which keeps the listener pointers set in the constructor
    // valid. They need the clock frozen already, since the constructor reads the start time, and
    // the enclosing block destroys them before the clock is reset.
    SimPath paths[2] = {SimPath(options, 0, &result), SimPath(options, 1, &result)};
    std::vector<corvatest::LayerFrame> frames;
    const int pictures = options.seconds * options.fps;
    for (int picture = 0; picture < pictures; ++picture) {
      const int second = picture / options.fps;
      if (!source.Next(&frames)) {
        result.error = source.Error();
        // Leaves the loop rather than the function, so the frames so far are still flushed and
        // counted and the clock is reset. A second cut short gets no EndSecond, so its shape stays
        // 0.
        break;
      }
      for (const corvatest::LayerFrame& frame : frames) {
        if (frame.sid >= 0 && frame.sid < 2) paths[frame.sid].Write(frame, second);
      }
      // One picture's time in microseconds, 33333 at 30 fps.
      platform::AdvanceClockForTest(1000000 / options.fps);
      // At 30 fps, picture 29 closes second 0.
      if ((picture + 1) % options.fps == 0) {
        for (SimPath& path : paths) path.EndSecond(second, static_cast<uint16_t>(second));
      }
    }
    for (SimPath& path : paths) path.Finish();
    if (!options.baseAnnexB.empty()) {
      if (FILE* file = std::fopen(options.baseAnnexB.c_str(), "wb")) {
        std::fwrite(paths[0].annexB.data(), 1, paths[0].annexB.size(), file);
        std::fclose(file);
      } else {
        result.error = "cannot write " + options.baseAnnexB;
      }
    }
  }
  platform::ResetClockForTest();
  // Summed only now, because late packets and the final flush change rows of earlier seconds.
  for (const V1SimSecond& row : result.seconds) {
    for (int sid = 0; sid < 2; ++sid) {
      result.total[sid].written += row.layers[sid].written;
      result.total[sid].arrived += row.layers[sid].arrived;
      result.total[sid].delivered += row.layers[sid].delivered;
      result.total[sid].dropped += row.layers[sid].dropped;
    }
  }
  result.ok = result.error.empty();
  return result;
}

void PrintV1Sim(const V1SimResult& result, const std::function<void(const std::string&)>& out) {
  char line[512];
  auto layerText = [](const V1SimLayerCounts& c) {
    char text[128];
    std::snprintf(text, sizeof(text), "written %3d arrived %3d delivered %3d dropped %3d", c.written, c.arrived,
                  c.delivered, c.dropped);
    return std::string(text);
  };
  for (const V1SimSecond& row : result.seconds) {
    // The temporary strings live until the end of the full expression, so their pointers hold
    // throughout the call.
    std::snprintf(line, sizeof(line), "second %2d | L0 %s | L1 %s | fec rebuilt %d/%d | shape L0 k%d r%d t%d, L1 k%d r%d t%d",
                  row.second, layerText(row.layers[0]).c_str(), layerText(row.layers[1]).c_str(), row.rebuilt[0],
                  row.rebuilt[1], row.k[0], row.r[0], row.tlayer[0], row.k[1], row.r[1], row.tlayer[1]);
    out(line);
  }
  std::snprintf(line, sizeof(line), "total | L0 %s | L1 %s | fec rebuilt %d | mismatches %d | before reference %d",
                layerText(result.total[0]).c_str(), layerText(result.total[1]).c_str(), result.rebuilt,
                result.mismatches, result.beforeReference);
  out(line);
}

}  // namespace qostool
