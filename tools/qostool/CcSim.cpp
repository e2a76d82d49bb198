/*
 * Runs the send-side congestion controller against a simulated bottleneck link and samples how its
 * target follows the capacity. Packets leave at the controller's current target, cross the link
 * and reach a small receiver model. That model sends back transport feedback and a periodic loss
 * report, each delayed by half the round trip, and these drive the controller to its next target.
 * The simulation advances step by step with the clock callback, and the queues between the two
 * ends hold whatever is still travelling.
 */
#include "tools/qostool/CcSim.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "Sonvix/congestionController/JWSendSideCongestionController.h"
#include "Sonvix/congestionController/QosStateObserver.h"
#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "Sonvix/congestionController/TransportFeedbackProxy.h"

namespace qostool {

namespace {

using bitrate_controller::JWNetworkChangedObserver;
using bitrate_controller::JWSendSideCongestionController;
using bitrate_controller::PacedPacketInfo;
using bitrate_controller::TransportFeedback;
using bitrate_controller::TransportFeedbackProxy;

constexpr int kPacketBytes = 1200;
constexpr int64_t kFeedbackPeriodMs = 100;
constexpr int64_t kStatePeriodMs = 1000;
constexpr int64_t kSamplePeriodMs = 100;
constexpr int64_t kAckedWindowMs = 500;
// The remb the media sender puts into every state report it passes on.
constexpr uint32_t kSenderRembKbps = 10000;

class TargetRecorder : public JWNetworkChangedObserver {
 public:
  // Keeps just the latest target; Send() paces by it and Sample() reports it. It reads 0 until the
  // controller first calls back, and nothing is sent while it is 0.
  void OnNetworkChanged(uint32_t target, uint32_t /*second*/, uint8_t /*loss*/, int32_t /*rtt*/) override {
    m_target = target;
  }
  uint32_t target() const { return m_target; }

 private:
  uint32_t m_target = 0;
};

struct InFlight {
  int64_t arrivalMs;
  uint16_t sequence;
};

// An item on its way back to the sender, handed over in the first step at or after atMs. The delay
// is the same for every item of a queue, so checking the front is enough.
template <typename T>
struct Delayed {
  int64_t atMs;
  T item;
};

class Simulation {
 public:
  Simulation(const CcSimOptions& options, int64_t startMs)
      : m_options(options),
        m_link(options.rttMs, options.lossPercent, options.seed),
        m_controller(&m_target, nullptr),
        m_startMs(startMs) {
    m_controller.SetBweBitrates(options.minBps, options.startBps, options.maxBps);
  }

  // The order matters: reports due now reach the controller before Send() reads the target, and
  // arrivals are recorded before the feedback that should cover them is built. A packet sent in
  // this step is handed over in a later one at the earliest. The periods are tested by exact
  // remainder, so now has to land on their multiples.
  void Step(int64_t now, uint32_t capacityKbps) {
    DeliverToSender(now);
    DeliverToReceiver(now);
    Send(now, capacityKbps);
    if ((now - m_startMs) % kFeedbackPeriodMs == 0 && now > m_startMs) SendFeedback(now);
    if ((now - m_startMs) % kStatePeriodMs == 0 && now > m_startMs) SendState(now);
  }

  CcSimSample Sample(int64_t now, uint32_t capacityKbps) {
    CcSimSample sample;
    sample.timeMs = now - m_startMs;
    sample.capacityKbps = capacityKbps;
    sample.targetBps = m_target.target();
    while (!m_received.empty() && m_received.front().first <= now - kAckedWindowMs) m_received.pop_front();
    uint64_t bytes = 0;
    for (const auto& r : m_received) bytes += r.second;
    // Ten packets in the window are 12000 bytes, or 192000 bps. The divisor is fixed, so the rate
    // reads low until the first 500 ms have passed.
    sample.ackedBps = static_cast<uint32_t>(bytes * 8 * 1000 / kAckedWindowMs);
    sample.detectorState = m_controller.DetectorState();
    uint32_t lossBased = 0;
    m_controller.GetBitrateController()->AvailableBandwidth(&lossBased);
    sample.lossBasedBps = lossBased;
    sample.queueDelayMs = m_link.QueueDelayMs(now);
    sample.reportedLossPercent = m_reportedLoss;
    return sample;
  }

 private:
  void Send(int64_t now, uint32_t capacityKbps) {
    // Bits per second over 8000 are bytes per millisecond, so this relies on one Step() per
    // millisecond. At 2400000 bps each step adds 300 bytes and a packet leaves every fourth step.
    m_budgetBytes += m_target.target() / 8000.0;
    // At most a few packets of budget, so a pause never turns into a burst.
    m_budgetBytes = std::min(m_budgetBytes, 4.0 * kPacketBytes);
    while (m_budgetBytes >= kPacketBytes) {
      m_budgetBytes -= kPacketBytes;
      const uint16_t sequence = m_nextSequence++;
      m_controller.AddPacket(0, sequence, kPacketBytes, PacedPacketInfo());
      const int64_t arrival = m_link.Send(now, kPacketBytes, capacityKbps);
      // A negative arrival is a lost packet. The controller has already been told of it and its
      // sequence number is used up, which leaves the gap the receiver counts as loss.
      if (arrival < 0) continue;
      m_toReceiver.push_back({arrival, sequence});
    }
  }

  void DeliverToReceiver(int64_t now) {
    while (!m_toReceiver.empty() && m_toReceiver.front().arrivalMs <= now) {
      const InFlight packet = m_toReceiver.front();
      m_toReceiver.pop_front();
      m_proxy.OnPacketArrival(packet.sequence, now);
      m_received.emplace_back(now, kPacketBytes);
      // The 16-bit sequence wraps after 65535; the loss count needs a number that keeps rising.
      const int64_t s = m_unwrapper.Unwrap(packet.sequence);
      m_highest = std::max(m_highest, s);
      ++m_receivedInPeriod;
    }
  }

  void SendFeedback(int64_t now) {
    std::vector<uint8_t> body(TransportFeedback::kMaxSizeBytes + 16);
    uint32_t position = 0;
    // With no feedback built, this period is skipped.
    if (!m_proxy.BuildFeedbackPacket(body.data(), &position, static_cast<uint32_t>(body.size()))) return;
    body.resize(position);
    m_feedbacks.push_back({now + m_options.rttMs / 2, std::move(body)});
  }

  void SendState(int64_t now) {
    const int64_t expected = m_highest - m_highestAtLastState;
    int64_t lossPercent = 0;
    // If the highest sequence moves from 99 to 199 and 97 packets arrived, 100 were expected and
    // the loss is 3 percent. Fractions are cut off, and a period without a new highest sequence
    // reports 0.
    if (expected > 0) lossPercent = std::max<int64_t>(0, (expected - m_receivedInPeriod) * 100 / expected);
    m_highestAtLastState = m_highest;
    m_receivedInPeriod = 0;
    QosState state;
    state.bfplr = static_cast<uint32_t>(lossPercent);
    state.rtt = m_options.rttMs;
    state.remb = kSenderRembKbps;
    m_states.push_back({now + m_options.rttMs / 2, state});
  }

  void DeliverToSender(int64_t now) {
    while (!m_feedbacks.empty() && m_feedbacks.front().atMs <= now) {
      const auto feedback = TransportFeedback::ParseFrom(m_feedbacks.front().item.data(),
                                                         static_cast<uint32_t>(m_feedbacks.front().item.size()));
      m_feedbacks.pop_front();
      if (feedback) m_controller.OnTransportFeedback(*feedback);
    }
    while (!m_states.empty() && m_states.front().atMs <= now) {
      // The controller gets a pointer into the queue, so the entry is popped only after its last
      // use.
      m_controller.GetBitrateController()->OnQosState(&m_states.front().item);
      m_reportedLoss = m_states.front().item.bfplr;
      m_controller.OnRttUpdate(m_states.front().item.rtt);
      m_states.pop_front();
    }
  }

  // Held by reference, so the options must outlive the simulation.
  const CcSimOptions& m_options;
  SimBottleneck m_link;
  // Declared before the controller, which takes its address on construction and so must be
  // destroyed first.
  TargetRecorder m_target;
  JWSendSideCongestionController m_controller;
  TransportFeedbackProxy m_proxy;
  int64_t m_startMs;
  double m_budgetBytes = 0;
  uint16_t m_nextSequence = 0;
  std::deque<InFlight> m_toReceiver;
  std::deque<std::pair<int64_t, uint32_t>> m_received;
  std::deque<Delayed<std::vector<uint8_t>>> m_feedbacks;
  std::deque<Delayed<QosState>> m_states;
  bitrate_controller::SequenceNumberUnwrapper m_unwrapper;  // the receiver's, for its loss count
  int64_t m_highest = -1;
  int64_t m_highestAtLastState = -1;
  int64_t m_receivedInPeriod = 0;
  // Set on delivery rather than when the report is made, so samples show the loss the controller
  // has been told about.
  uint32_t m_reportedLoss = 0;
};

}  // namespace

bool RunCcSim(const CcSimOptions& options, const std::function<void(const CcSimSample&)>& onSample) {
  // The negated comparison also rejects NaN, which a plain lossPercent < 0 would let through.
  if (options.capacity.empty() || options.rttMs > 10000 || !(options.lossPercent >= 0) || options.lossPercent > 100) {
    return false;
  }
  CapacitySchedule schedule(options.capacity, options.seconds);
  std::unique_ptr<Simulation> simulation;
  RunOnFrozenClock(schedule.TotalMs(), [&](int64_t now, int64_t t) {
    // Created in the first callback because the start time is that callback's now.
    if (!simulation) simulation = std::make_unique<Simulation>(options, now);
    const uint32_t capacity = schedule.KbpsAt(t);
    simulation->Step(now, capacity);
    if (t % kSamplePeriodMs == 0) onSample(simulation->Sample(now, capacity));
  });
  return true;
}

// The header line is printed even when the options are rejected; only the return value of 1 tells.
// Rates are cut to whole kbps.
int RunCcSimCommand(const CcSimOptions& options, FILE* out) {
  std::fprintf(out, "time_ms capacity_kbps target_kbps acked_kbps state loss_based_kbps queue_ms loss_percent\n");
  const bool ok = RunCcSim(options, [out](const CcSimSample& s) {
    std::fprintf(out, "%lld %u %u %u %d %u %lld %u\n", static_cast<long long>(s.timeMs), s.capacityKbps,
                 s.targetBps / 1000, s.ackedBps / 1000, s.detectorState, s.lossBasedBps / 1000,
                 static_cast<long long>(s.queueDelayMs), s.reportedLossPercent);
  });
  return ok ? 0 : 1;
}

}  // namespace qostool
