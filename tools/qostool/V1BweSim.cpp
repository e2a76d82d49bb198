#include "tools/qostool/V1BweSim.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <random>

#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/V1NackReq.h"
#include "Sonvix/avqostransfer/v1bwe2.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"

namespace qostool {

namespace {

using avqos_transfer::QosNackReqV1Entry;
using avqos_transfer::V1MediaSegment;

constexpr int kFps = 30;
constexpr uint32_t kSegmentBytes = 1000;
constexpr uint32_t kTopTemporalLayer = 2;
constexpr int64_t kSampleMs = 100;
constexpr int64_t kFeedbackMs = 100;
constexpr int64_t kTimerMs = 10;
constexpr size_t kRecvInfoBytes = 30;

enum class Kind { kMedia, kResend, kProbe };

struct Packet {
  Kind kind;
  uint16_t seq;
  uint32_t bytes;
  int64_t sentMs;
};

uint8_t TemporalLayerOf(int frame) { return frame % 2 ? 2 : (frame % 4 == 2 ? 1 : 0); }

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }

// The receiving end: the NACK requester, the loss state and the receive-info report.
class Receiver {
 public:
  Receiver(const V1BweSimOptions& options, V1BweTrace* trace, int64_t startMs)
      : m_options(options), m_trace(trace), m_startMs(startMs) {}

  // The segment number of a network sequence, given the newest number the sender used.
  std::function<size_t(uint16_t)> numberOf;
  // Rows of NACK requests, and receive-info records, for the way back.
  std::function<void(std::vector<uint16_t>)> sendRequest;
  std::function<void(std::array<uint8_t, kRecvInfoBytes>)> sendRecvInfo;

  void OnArrival(int64_t now, const Packet& packet, uint32_t queueMs) {
    const auto t = static_cast<uint32_t>(now);
    m_rtt = m_options.rttMs + queueMs;
    // Probes are kind 3 in the loss state.
    uint32_t kind = 3;
    if (packet.kind == Kind::kMedia) kind = avqos_transfer::V1PacketLostState::kAsSent;
    if (packet.kind == Kind::kResend) kind = avqos_transfer::V1PacketLostState::kRetransmitted;
    if (packet.kind == Kind::kProbe) m_probeRate.Update(now, static_cast<int>(packet.bytes));
    if (packet.kind != Kind::kResend && (m_noHighest || avqos_transfer::V1SeqNewer(packet.seq, m_highest))) {
      m_highest = packet.seq;
      m_noHighest = false;
    }
    if (packet.kind == Kind::kProbe) AddEntry(now, m_highest, packet.bytes);
    if (m_lossState.InsertItem(t, packet.seq, packet.bytes, kind)) return;
    if (packet.kind != Kind::kProbe) AddEntry(now, packet.kind == Kind::kMedia ? m_highest : packet.seq, packet.bytes);
    V1BweTrace::Segment& fate = m_trace->segments[numberOf(packet.seq)];
    if (fate.arrivedMs < 0) fate.arrivedMs = now - m_startMs;
    m_requester.ReceivedPacket(t, packet.seq, 0, packet.kind != Kind::kMedia);
    if (packet.kind != Kind::kProbe) Request(now);
  }

  void Step(int64_t now) {
    const auto t = static_cast<uint32_t>(now);
    // Periods count from the start of the run, whatever the clock read then.
    const int64_t sinceStart = now - m_startMs;
    if (sinceStart % kTimerMs == 0) {
      m_requester.UpdateRtt(m_rtt, m_state.lossRate);
      Request(now);
      m_probeRate.Update(now, 0);
    }
    if (sinceStart % kFeedbackMs == 0) SendRecvInfo(t);
  }

  uint32_t requests = 0;

 private:
  struct Entry {
    uint16_t seq;
    uint32_t bytes;
  };

  void AddEntry(int64_t now, uint16_t seq, uint32_t bytes) {
    m_entries.push_back({seq, bytes});
    m_recvRate.Update(now, static_cast<int>(bytes));
  }

  void Request(int64_t now) {
    QosNackReqV1Entry rows[avqos_transfer::V1NackReq::kMaxRows];
    const int n = m_requester.BuildRequests(static_cast<uint32_t>(now), rows);
    std::vector<uint16_t> seqs;
    for (int i = 0; i < n; ++i) {
      for (uint32_t bit = 0; bit < 32; ++bit) {
        if (rows[i].bitmap & (1u << bit)) seqs.push_back(static_cast<uint16_t>(rows[i].base + bit));
      }
    }
    if (seqs.empty()) return;
    for (uint16_t s : seqs) ++m_trace->segments[numberOf(s)].requested;
    requests += static_cast<uint32_t>(seqs.size());
    sendRequest(std::move(seqs));
  }

  void SendRecvInfo(uint32_t now) {
    std::array<uint8_t, kRecvInfoBytes> record{};
    if (!m_entries.empty()) {
      uint32_t low = 0xFFFFFFFF, high = 0;
      for (const Entry& e : m_entries) {
        low = std::min<uint32_t>(low, e.seq);
        high = std::max<uint32_t>(high, e.seq);
      }
      if (high - low > 0x7FFF) {  // the entries span the wrap
        low = 0xFFFFFFFF;
        high = 0;
        for (const Entry& e : m_entries) {
          const uint32_t s = e.seq < 0x7FFF ? e.seq + 0x10000u : e.seq;
          low = std::min(low, s);
          high = std::max(high, s);
        }
      }
      uint32_t bytes = 0;
      for (const Entry& e : m_entries) bytes += e.bytes;
      Put16(&record[0], low);
      Put16(&record[2], high);
      Put16(&record[4], static_cast<uint32_t>(m_entries.size()));
      Put32(&record[6], bytes);
      Put32(&record[10], m_recvRate.BitrateEstimate() / 8);
      Put32(&record[14], m_probeRate.BitrateEstimate() >> 3);
    }
    m_lossState.GetLossStatistic(now, &m_state, m_rtt);
    record[22] = static_cast<uint8_t>(m_state.lossRate);
    record[23] = static_cast<uint8_t>(m_state.fecLossRate);
    Put16(&record[24], m_rtt);
    Put16(&record[26], m_state.reserved[0]);
    Put16(&record[28], m_fbSeq++);
    m_entries.clear();
    sendRecvInfo(record);
  }

  const V1BweSimOptions& m_options;
  V1BweTrace* m_trace;
  int64_t m_startMs;
  avqos_transfer::V1NackReq m_requester;
  avqos_transfer::V1PacketLostState m_lossState;
  QosState m_state{};
  bitrate_controller::JWBitrateEstimator m_recvRate;
  bitrate_controller::JWBitrateEstimator m_probeRate;
  std::vector<Entry> m_entries;
  uint16_t m_highest = 0;
  bool m_noHighest = true;
  uint16_t m_fbSeq = 0;
  uint32_t m_rtt = 0;
};

class Simulation final : public avqos_transfer::IV1NackBufferListener, public avqos_transfer::IV1BweListener {
 public:
  Simulation(const V1BweSimOptions& options, V1BweTrace* trace, int64_t startMs)
      : m_options(options),
        m_trace(trace),
        m_link(options.rttMs, options.lossPercent, options.seed),
        m_feedbackLoss(options.seed * 2 + 1),
        m_frameSizes(options.seed * 2 + 2),
        m_receiver(options, trace, startMs),
        m_startMs(startMs) {
    m_buffer.SetListener(this);
    m_bwe.SetListener(this);
    m_receiver.numberOf = [this](uint16_t seq) { return NumberOf(seq); };
    m_receiver.sendRequest = [this](std::vector<uint16_t> seqs) {
      m_requestsBack.push_back({m_now + m_link.OneWayMs(), std::move(seqs)});
    };
    m_receiver.sendRecvInfo = [this](std::array<uint8_t, kRecvInfoBytes> record) {
      if (std::uniform_real_distribution<double>(0, 100)(m_feedbackLoss) < m_options.feedbackLossPercent) return;
      m_recvInfoBack.push_back({m_now + m_link.OneWayMs(), record});
    };
    if (options.probe) m_bwe.SetIsProbe(true);
  }

  void Step(int64_t now, uint32_t capacityKbps) {
    m_now = now;
    m_capacity = capacityKbps;
    Deliver(now);
    m_receiver.Step(now);
    const int64_t t = now - m_startMs;
    if (t * kFps / 1000 != m_frame || t == 0) {
      if (t != 0) ++m_frame;
      SendFrame(now);
    }
    if (t % kTimerMs == 0) ProcessBwe(now);
  }

  V1BweSample Sample(int64_t now) {
    V1BweSample s;
    s.timeMs = now - m_startMs;
    s.capacityKbps = m_capacity;
    s.state = m_bwe.State();
    const avqos_transfer::V1BweHistory& h = m_bwe.LastHistory();
    s.status[0] = h.status1;
    s.status[1] = h.status2;
    s.status[2] = h.status3;
    s.status[3] = h.status4;
    s.sendKbps = m_bwe.SendKbps();
    s.probeKbps = m_bwe.ProbeTargetKbps();
    s.resends = m_resendsInSample;
    s.requests = m_receiver.requests;
    s.temporalLayers = m_maxTemporalLayer + 1;
    s.queueMs = m_link.QueueDelayMs(now);
    s.fbLoss = m_bwe.FbLoss();
    m_resendsInSample = 0;
    m_receiver.requests = 0;
    return s;
  }

  // IV1NackBufferListener
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override {
    ++m_resendsInSample;
    ++m_copies[seq];
    const bool sent = Send(Kind::kResend, seq, segment->Length());
    V1BweTrace::Segment& fate = m_trace->segments[NumberOf(seq)];
    if (m_firstCopy[seq]) {
      m_firstCopy[seq] = false;
      if (++fate.resendRounds == 1) fate.firstResendLost = !sent;
    }
  }
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override {
    Send(Kind::kProbe, seq, segment->Length());
    m_bwe.OnPacketSent(static_cast<uint32_t>(m_now), segment->Length(), seq);
    if (m_trace->probes.empty()) return;
    V1BweTrace::Probe& probe = m_trace->probes.back();
    probe.bytes += segment->Length();
    if (probe.endMs >= 0) return;
    const auto allowed = static_cast<int64_t>(probe.targetKbps) * (m_now - m_startMs - probe.startMs) / 8;
    probe.worstOverBudget = std::max(probe.worstOverBudget, static_cast<int64_t>(probe.bytes) - allowed);
  }

  // IV1BweListener
  void OnV1BweOverUseed() override {
    m_trace->overuses.push_back(m_now - m_startMs);
    if (m_maxTemporalLayer < kTopTemporalLayer) return;
    --m_maxTemporalLayer;
    m_trace->layerDrops.push_back(m_now - m_startMs);
    m_bwe.ResetThresholds();
    m_bwe.SetIsProbe(true);
  }
  int32_t OnV1BweSendProbe(uint32_t bytes) override {
    return static_cast<int32_t>(m_buffer.ProbeSend(static_cast<uint32_t>(m_now), bytes));
  }
  bool OnV1BweProbeBrChange(uint32_t kbps, uint32_t probeSuccTimes) override {
    if (!m_trace->probes.empty()) {
      V1BweTrace::Probe& probe = m_trace->probes.back();
      probe.clean = true;
      probe.resultKbps = kbps;
      probe.succTimes = probeSuccTimes;
    }
    if (m_maxTemporalLayer >= kTopTemporalLayer || kbps < m_options.streamKbps) return false;
    m_maxTemporalLayer = kTopTemporalLayer;
    m_trace->layerRestores.push_back(m_now - m_startMs);
    m_bwe.ResetThresholds();
    return true;
  }
  void OnV1BweFbLoss(uint32_t percent) override {
    m_trace->fbLosses.emplace_back(m_now - m_startMs, percent);
    m_buffer.SetExtraFactor(static_cast<int>(percent));
    m_extraFactor = percent;
  }

 private:
  template <typename T>
  struct Back {
    int64_t atMs;
    T item;
  };

  size_t NumberOf(uint16_t seq) const {
    return m_trace->segments.size() - 1 - static_cast<uint16_t>(static_cast<uint16_t>(m_trace->segments.size() - 1) - seq);
  }

  // False when the path lost it.
  bool Send(Kind kind, uint16_t seq, uint32_t bytes) {
    const int64_t arrival = m_link.Send(m_now, bytes, m_capacity);
    if (arrival < 0) return false;
    m_toReceiver.emplace(arrival, Packet{kind, seq, bytes, m_now});
    return true;
  }

  void SendFrame(int64_t now) {
    // Frames vary by a quarter either way around the stream's mean size.
    const double scale = std::uniform_real_distribution<double>(0.75, 1.25)(m_frameSizes);
    if (TemporalLayerOf(m_frame) > m_maxTemporalLayer) return;
    const auto frameBytes = static_cast<uint32_t>(m_options.streamKbps * 1000 / 8 / kFps * scale);
    for (uint32_t done = 0; done < frameBytes;) {
      const uint32_t length = std::min(kSegmentBytes, frameBytes - done);
      done += length;
      std::vector<uint8_t> bytes(std::max<uint32_t>(length, avqos_transfer::kV1NextHeaderBytes), 0);
      auto segment = V1MediaSegment::Make(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                          TemporalLayerOf(m_frame));
      const auto seq = static_cast<uint16_t>(m_trace->segments.size());
      V1BweTrace::Segment fate;
      fate.dueMs = now - m_startMs + m_link.OneWayMs();
      m_trace->segments.push_back(fate);
      m_buffer.Add(static_cast<uint32_t>(now), segment, seq);
      m_trace->segments.back().lost = !Send(Kind::kMedia, seq, segment->Length());
      m_bwe.OnPacketSent(static_cast<uint32_t>(now), segment->Length(), seq);
    }
    ProcessBwe(now);
  }

  void ProcessBwe(int64_t now) {
    const bool wasActive = m_bwe.ProbeActive();
    m_bwe.Process(static_cast<uint32_t>(now));
    if (wasActive && !m_bwe.ProbeActive() && !m_trace->probes.empty()) m_trace->probes.back().endMs = now - m_startMs;
    if (!wasActive && m_bwe.ProbeActive()) {
      V1BweTrace::Probe probe;
      probe.startMs = now - m_startMs;
      probe.targetKbps = m_bwe.ProbeTargetKbps();
      probe.normalTimeAtStart = m_bwe.NormalTime();
      m_trace->probes.push_back(probe);
      // What Process sent right away counts against the new probe.
    }
  }

  void Deliver(int64_t now) {
    while (!m_toReceiver.empty() && m_toReceiver.begin()->first <= now) {
      const Packet packet = m_toReceiver.begin()->second;
      m_toReceiver.erase(m_toReceiver.begin());
      const int64_t queue = now - packet.sentMs - m_link.OneWayMs();
      m_receiver.OnArrival(now, packet, static_cast<uint32_t>(std::max<int64_t>(0, queue)));
    }
    while (!m_requestsBack.empty() && m_requestsBack.front().atMs <= now) {
      const std::vector<uint16_t> seqs = std::move(m_requestsBack.front().item);
      m_requestsBack.pop_front();
      m_copies.clear();
      for (uint16_t s : seqs) m_firstCopy[s] = true;
      m_buffer.OnNackReq(static_cast<uint32_t>(now), seqs);
      for (const auto& [seq, copies] : m_copies) {
        m_trace->resends.push_back(
            {now - m_startMs, m_trace->segments[NumberOf(seq)].resendRounds, copies, m_extraFactor});
      }
      m_firstCopy.clear();
    }
    while (!m_recvInfoBack.empty() && m_recvInfoBack.front().atMs <= now) {
      const uint8_t* r = m_recvInfoBack.front().item.data();
      m_bwe.OnRecvInfoFeedback(Get16(r), Get16(r + 2), Get16(r + 4), Get32(r + 6), Get16(r + 28), Get32(r + 10),
                               Get32(r + 14), Get16(r + 24), r[22], r[23], Get16(r + 26));
      if (++m_reportsSinceState == 10) {  // the receiver's state report, once a second
        m_reportsSinceState = 0;
        m_buffer.UpdateState(r[22], r[23], Get16(r + 24));
      }
      m_recvInfoBack.pop_front();
    }
  }

  const V1BweSimOptions& m_options;
  V1BweTrace* m_trace;
  SimBottleneck m_link;
  std::mt19937_64 m_feedbackLoss;
  std::mt19937_64 m_frameSizes;
  Receiver m_receiver;
  avqos_transfer::V1NackBuffer m_buffer;
  avqos_transfer::V1Bwe2 m_bwe{1, 1};
  int64_t m_startMs;
  int64_t m_now = 0;
  uint32_t m_capacity = 0;
  int m_frame = 0;
  uint32_t m_maxTemporalLayer = kTopTemporalLayer;
  std::multimap<int64_t, Packet> m_toReceiver;
  std::deque<Back<std::vector<uint16_t>>> m_requestsBack;
  std::deque<Back<std::array<uint8_t, kRecvInfoBytes>>> m_recvInfoBack;
  std::map<uint16_t, int> m_copies;
  std::map<uint16_t, bool> m_firstCopy;
  uint32_t m_resendsInSample = 0;
  uint32_t m_extraFactor = 0;
  int m_reportsSinceState = 0;
};

}  // namespace

bool RunV1BweSim(const V1BweSimOptions& options, const std::function<void(const V1BweSample&)>& onSample,
                 V1BweTrace* trace) {
  if (options.capacity.empty() || options.rttMs > 10000 || !(options.lossPercent >= 0) || options.lossPercent > 100 ||
      !(options.feedbackLossPercent >= 0) || options.feedbackLossPercent > 100 || options.streamKbps == 0 ||
      options.streamKbps > 100000) {
    return false;
  }
  V1BweTrace own;
  if (!trace) trace = &own;
  *trace = V1BweTrace{};
  CapacitySchedule schedule(options.capacity, options.seconds);
  std::unique_ptr<Simulation> simulation;
  RunOnFrozenClock(schedule.TotalMs(), [&](int64_t now, int64_t t) {
    if (!simulation) simulation = std::make_unique<Simulation>(options, trace, now);
    simulation->Step(now, schedule.KbpsAt(t));
    if (t % kSampleMs == 0) onSample(simulation->Sample(now));
  });
  return true;
}

int RunV1BweCommand(const V1BweSimOptions& options, FILE* out) {
  std::fprintf(out,
               "time_ms capacity_kbps state status1 status2 status3 status4 send_kbps probe_kbps resends requests "
               "tlayers queue_ms fbloss\n");
  const bool ok = RunV1BweSim(
      options,
      [out](const V1BweSample& s) {
        std::fprintf(out, "%lld %u %u %u %u %u %u %u %u %u %u %u %lld %u\n", static_cast<long long>(s.timeMs),
                     s.capacityKbps, s.state, s.status[0], s.status[1], s.status[2], s.status[3], s.sendKbps,
                     s.probeKbps, s.resends, s.requests, s.temporalLayers, static_cast<long long>(s.queueMs), s.fbLoss);
      },
      nullptr);
  return ok ? 0 : 1;
}

}  // namespace qostool
