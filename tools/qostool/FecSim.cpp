/*
 * Steps a frozen clock and passes generated frames through an encoder, a lossy delay queue and a
 * decoder. Each step delivers what is due, then may send a frame, retry NACKs and report, in that
 * order. The reports close the loop: the decoder's loss figures go to the adjuster, whose
 * OnFECParam callback sets the encoder for later frames. One queue, keyed by arrival time, carries
 * packets and NACK messages in their two directions.
 */
#include "tools/qostool/FecSim.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Sonvix/avqostransfer/CFECAdjust.h"
#include "Sonvix/avqostransfer/WFecDecoder.h"
#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tools/qostool/GilbertElliott.h"

namespace qostool {

namespace {

constexpr int kFrameMs = 20;
constexpr int kTimerMs = 10;

// A packet on its way: to the receiver (an item of a data unit with its k and r), or
// NACK entries to the sender.
struct InFlight {
  bool toReceiver = true;
  int k = 0;
  int r = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> nacks;
};

// Run does not reset the counters or the coder state, so each simulation takes a new object.
class Simulation final : public avqos_transfer::IFECAdjustNotify, public avqos_transfer::IFecDecoderCallback {
 public:
  explicit Simulation(const FecSimOptions& options)
      : m_options(options), m_channel(options.lossPercent / 100, options.burst, options.seed) {}

  void Run(FILE* out) {
    // From here to the reset, time moves by the advance at the end of each loop step, so the ms
    // counter and the tick count stay in step.
    platform::FreezeClockForTest();
    m_adjust.Init(this, avqos_transfer::CFECAdjust::kAudio);
    m_adjust.SetNackMode(m_options.nack);
    m_decoder.SetCallback(this);
    m_decoder.SetNackParam(m_options.nack, 1);
    m_decoder.SetRtt(m_options.rttMs);
    std::vector<uint8_t> frame(m_options.frameBytes);
    for (int ms = 0; ms < m_options.seconds * 1000; ++ms) {
      const uint32_t now = WBASELIB::WGetTickCount();
      // Delivery comes before sending, so with an RTT of 0 a frame sent in this step arrives in
      // the next one.
      Deliver(now);
      if (ms % kFrameMs == 0) SendFrame(frame, now);
      // Above 249 ms of RTT the timed retries are off, and NACKs leave only when a packet arrives.
      if (m_options.nack && ms % kTimerMs == 0 && m_options.rttMs <= 249) {
        m_decoder.CheckNackRetry(m_options.rttMs);
        SendNacks(now);
      }
      // Fires on the last step of a second: ms 999 reports second 1, after the 50 frames of steps
      // 0 to 980.
      if (ms % 1000 == 999) Report(ms / 1000 + 1, out);
      platform::AdvanceClockForTest(1000);
    }
    platform::ResetClockForTest();
  }

  // Takes effect for frames encoded from now on. Packets in flight carry the k and r noted when
  // they were sent.
  void OnFECParam(int8_t, int k, int r, int framelen) override {
    m_encoder.AdjustFECParam(k, r, framelen, k);
  }
  // The rebuilt audio is not needed, since the report reads the decoder's counters.
  void OnFecFrame(const uint8_t*, int, int, int) override {}

 private:
  // The loss channel applies to packets for the receiver, while NACK messages always arrive. A
  // lost packet is left out of m_bytes, which therefore measures what gets through.
  void ToChannel(InFlight packet, uint32_t now) {
    if (packet.toReceiver) {
      if (m_channel.Lost()) {
        ++m_run;
        m_longestRun = std::max(m_longestRun, m_run);
        return;
      }
      m_run = 0;
      m_bytes += packet.bytes.size();
    }
    // Half the RTT in whole milliseconds: 75 gives 37. A multimap keeps equal keys in insertion
    // order, so packets due at the same tick arrive as sent.
    m_inFlight.emplace(now + m_options.rttMs / 2, std::move(packet));
  }

  void SendFrame(std::vector<uint8_t>& frame, uint32_t now) {
    for (size_t b = 0; b < frame.size(); ++b) frame[b] = static_cast<uint8_t>(m_frames + b);
    ++m_frames;
    m_adjust.OnSample(static_cast<int>(frame.size()), kFrameMs);
    // The adjuster has seen the frame size by now, but without parameters in the encoder the frame
    // is not sent.
    if (m_encoder.K() == 0) return;
    // Room for two packets of a frame plus 2 bytes each, 324 bytes for a 160-byte frame. They lie
    // back to back, and lengths tells where each ends.
    std::vector<uint8_t> out(2 * (frame.size() + 2));
    int count = 0;
    int lengths[2] = {};
    m_encoder.Encode(frame.data(), static_cast<int>(frame.size()), out.data(), &count, lengths);
    size_t offset = 0;
    for (int p = 0; p < count; ++p) {
      InFlight packet;
      packet.k = m_encoder.K();
      packet.r = m_encoder.R();
      packet.bytes.assign(out.begin() + offset, out.begin() + offset + lengths[p]);
      offset += lengths[p];
      ToChannel(std::move(packet), now);
    }
  }

  void SendNacks(uint32_t now) {
    uint32_t entries[avqos_transfer::WFecDecoder::kNackListMax];
    int count = 0;
    if (!m_decoder.GetNackList(entries, &count)) return;
    InFlight message;
    message.toReceiver = false;
    message.nacks.assign(entries, entries + count);
    ToChannel(std::move(message), now);
  }

  void Deliver(uint32_t now) {
    while (!m_inFlight.empty() && m_inFlight.begin()->first <= now) {
      // Taken out of the queue before it is handled, because handling can add answers or NACKs to
      // the same map.
      InFlight packet = std::move(m_inFlight.begin()->second);
      m_inFlight.erase(m_inFlight.begin());
      if (!packet.toReceiver) {
        Answer(packet.nacks, now);
        continue;
      }
      const int length = static_cast<int>(packet.bytes.size());
      // Set for each packet, since k and r may differ from those of the packet before. The 2 bytes
      // beyond the frame are not part of the frame length.
      if (!m_decoder.SetFECParam(packet.k, packet.r, packet.k, length - 2)) continue;
      m_decoder.Write(packet.bytes.data(), length, now);
      if (m_options.nack) SendNacks(now);
    }
  }

  // The sender answers each requested data packet it still holds.
  void Answer(const std::vector<uint32_t>& entries, uint32_t now) {
    for (uint32_t entry : entries) {
      // The low half is the group and the high half a mask of wanted packets. Entry 0x00050003 is
      // group 3 with bits 0 and 2, so sequences 96 and 98 are looked up.
      const uint16_t group = entry & 0xFFFF;
      const uint16_t mask = static_cast<uint16_t>(entry >> 16);
      for (int i = 0; i < 16; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const uint8_t* data = nullptr;
        int length = 0;
        m_encoder.GetFrame(static_cast<uint16_t>(group * 32 + i), &data, &length);
        if (data == nullptr) continue;
        InFlight packet;
        packet.k = m_encoder.K();
        packet.r = m_encoder.R();
        packet.bytes.assign(data, data + length);
        // An answer passes through the loss channel like a first transmission, so it can be lost
        // too and counts in the bitrate.
        ToChannel(std::move(packet), now);
      }
    }
  }

  void Report(int second, FILE* out) {
    const uint32_t rebuilt = m_decoder.RebuiltCount();
    uint32_t lost = 0, before = 0, after = 0;
    m_decoder.GetStatistic(&lost, &before, &after);
    QosState state;
    // Bytes of one second to kilobits: 50 packets of 162 bytes are 8100 bytes, which gives 64.
    state.recvBitrate = static_cast<uint32_t>(m_bytes * 8 / 1000);
    state.lossRate = before;
    state.fecLossRate = after;
    state.lossBurst = m_longestRun;
    state.rtt = m_options.rttMs;
    m_adjust.OnQosState(&state, ++m_reports);
    // Printed after the adjuster has taken the report, so the losses describe the past second and
    // k, r and framelen are read after it.
    std::fprintf(out, "t=%d before=%u%% after=%u%% rebuilt=%u k=%d r=%d framelen=%d\n", second, before, after,
                 rebuilt, m_adjust.K(), m_adjust.R(), m_adjust.FrameLength());
    m_bytes = 0;
    // m_run is kept, so a loss run that crosses into the next second counts there with its full
    // length.
    m_longestRun = 0;
  }

  FecSimOptions m_options;
  GilbertElliott m_channel;
  avqos_transfer::CFECAdjust m_adjust;
  avqos_transfer::WFecEncoder m_encoder;
  avqos_transfer::WFecDecoder m_decoder;
  std::multimap<uint32_t, InFlight> m_inFlight;
  uint32_t m_frames = 0;
  uint64_t m_bytes = 0;
  uint32_t m_run = 0;
  uint32_t m_longestRun = 0;
  uint16_t m_reports = 0;
};

}  // namespace

int RunFecSim(const FecSimOptions& options, FILE* out) {
  // These limits keep the channel's formulas valid: loss / (1 - loss) stays finite and 1 / burst
  // is at most 1. The longest run, 86400000 ms, still fits the int step counter.
  if (options.lossPercent < 0 || options.lossPercent >= 100 || options.burst < 1 || options.seconds < 1 ||
      options.seconds > 86400 || options.rttMs > 10000 || options.frameBytes < 1 || options.frameBytes > 1400) {
    std::fprintf(stderr, "qostool fecsim: --loss 0..99, --burst >= 1, --seconds 1..86400, --rtt up to 10000\n");
    return 1;
  }
  Simulation simulation(options);
  simulation.Run(out);
  return 0;
}

}  // namespace qostool
