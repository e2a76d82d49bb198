/*
 * Runs one source, one relay and several receivers per stream inside one process and gathers what
 * each of them saw. A source's packets cross the source link into the relay's parser, and the
 * relay's sink then picks the source link or a receiver link by channel id; feedback takes the
 * same links the other way. Link callbacks, a ticker thread and the final collection share the
 * relays and receivers, and enter their clients and parsers under each party's own lock. Run
 * builds the parties before it opens the links, and closes the links before it reads the results.
 */
#include "tools/qostool/RelayLoop.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "Sonvix/avqostransfer/AVQosPacketSink.h"
#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/CAVQosServer.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "tools/qostool/LoopEndpoints.h"
#include "tools/qostool/V0Loop.h"
#include "tools/qostool/V0LoopLink.h"

namespace qostool {

namespace relayloop {

using Clock = std::chrono::steady_clock;
constexpr int kStreams = 2;  // video, audio
// Indexed by stream: the video clients and relay are built with 2, the audio ones with 1.
constexpr int32_t kMedia[kStreams] = {2, 1};
constexpr uint32_t kSourceChannel = 7;
constexpr uint32_t kSourceSession = 9;
// Receiver i uses this plus i as both channel and session id, so receiver 3 is 53. The source's
// channel 7 lies outside that range, which lets the relay's carrier tell the source from a
// receiver.
constexpr uint32_t kReceiverBase = 50;
constexpr uint32_t kSessionTimeoutMs = 20000;
constexpr auto kTick = std::chrono::milliseconds(10);
constexpr auto kAudioFrameTime = std::chrono::milliseconds(20);
// A sample's last byte waits in the packer for the next sample: a bare delimiter after
// the last frame sends it on.
constexpr uint8_t kTrailingDelimiter[] = {0, 0, 0, 1, 9, 0xf0};

// (packet, length, destination channel id): false when it could not be sent.
using Carrier = std::function<bool(const uint8_t*, uint32_t, uint32_t)>;

// Sends both kinds of outgoing packet, QoS messages and data units, through one carrier. The
// carrier's verdict goes no further: the writer gets S_OK even when the link refuses the packet.
class CarrierSink final : public AVQosPacketSink {
 public:
  explicit CarrierSink(Carrier carry) : m_carry(std::move(carry)) {}
  virtual ~CarrierSink() = default;
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t) override {
    m_carry(packet, length, channelId);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t) override {
    m_carry(packet, length, channelId);
    return S_OK;
  }

 private:
  Carrier m_carry;
};

// Notes the States and NACKs among the packets it is shown.
class Watch final : public avqos_transfer::AVQosV1Ignored {
 public:
  Watch() { m_reader.SetMsgProcessor(this); }
  virtual ~Watch() = default;
  // Channel and session are given as 0 because no handler here looks at them. Media packets may be
  // shown too; they end in OnDataUnit, which does nothing.
  void Show(const uint8_t* packet, uint32_t length) { m_reader.Parse(packet, length, 0, 0); }
  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return true;
  }
  // Runs inside Show, so on the thread that is writing the packet and under the locks it holds.
  void OnState(const QosState& state, uint16_t, uint32_t, uint32_t, uint8_t) override {
    states.push_back(state);
    if (onState) onState(state);
  }
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override { ++nackPackets; }
  void OnRttMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const avqos_transfer::QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}

  std::vector<QosState> states;
  uint32_t nackPackets = 0;
  // May be empty, as it is for receivers; a relay sets it to pair each State with its inputs.
  std::function<void(const QosState&)> onState;

 private:
  avqos_transfer::CAVQosMsgParser m_reader;
};

using Delivered = DeliveredSamples;
using SenderEvents = SilentSenderEvents;

// One receive client, under its own lock (the wrapper's role).
struct Receiver {
  // The watch sees a packet before the link does, so its counts tell what the client wrote, not
  // what arrived. The client takes the sink's address, so the sink is declared first and is
  // destroyed after it.
  Receiver(int32_t media, uint32_t id, Carrier carry)
      : sink([this, carry = std::move(carry)](const uint8_t* p, uint32_t n, uint32_t channel) {
          watch.Show(p, n);
          return carry(p, n, channel);
        }),
        client(media, id, id, &sink) {
    // Parser, client and sink hold plain pointers to one another within this object, so a Receiver
    // must stay at one address; Run keeps each in a unique_ptr.
    parser.SetMsgProcessor(&client);
    parser.m_pMsgCallback = &sink;
    client.m_pParser = &parser;
    client.SetNackParam(true);
    client.SetCallback(nullptr, &delivered);
  }
  std::mutex lock;
  Watch watch;
  Delivered delivered;
  CarrierSink sink;
  avqos_transfer::CAVQosClientR client;
  avqos_transfer::CAVQosMsgParser parser;
  // The relay's m_r for this receiver, written by the ticker and read after it has been joined. A
  // firstR of 0 means none noted yet.
  int firstR = 0, lastR = 0, maxR = 0;
};

// The relay of one stream, under its own lock (the server wrapper's role).
struct Relay {
  // Shows the watch just the packets bound for the source, so what the relay forwards to receivers
  // stays out of the upstream counts.
  Relay(int32_t media, Carrier carry)
      : sink([this, carry = std::move(carry)](const uint8_t* p, uint32_t n, uint32_t channel) {
          if (channel == kSourceChannel) upstream.Show(p, n);
          return carry(p, n, channel);
        }),
        server(media) {
    parser.SetMsgProcessor(&server);
    parser.m_pMsgCallback = &sink;
    server.m_pParser = &parser;
    server.SetCallback(&sink, nullptr);
    // The list is copied as it stood before the running tick. OnTimer must therefore not be called
    // until fresh has been refilled.
    upstream.onState = [this](const QosState& state) { states.push_back({state, fresh}); };
  }
  std::mutex lock;
  Watch upstream;
  CarrierSink sink;
  avqos_transfer::CAVQosServer server;
  avqos_transfer::CAVQosMsgParser parser;
  std::vector<QosState> fresh;  // taken before each tick
  std::vector<RelayUpstreamState> states;
};

// The sending end of one stream. The link's callback hands it feedback as raw packets through
// WriteQosData, while a writer thread feeds it samples. Its client gets the sink later, in Run,
// once the links are open.
struct Source {
  Source(int32_t media, Carrier carry) : sink(std::move(carry)), client(media, kSourceChannel, kSourceSession) {
    client.SetNackParam(true);
  }
  CarrierSink sink;
  SenderEvents events;
  avqos_transfer::CAVQosClientS client;
};

}  // namespace relayloop

namespace relayloop {

// Returns with ok false when a link does not open. That happens before any thread starts, so an
// early return has nothing to join.
RelayLoopResult Run(IUnknown* framework, const RelayLoopOptions& options) {
  // Done before any client or relay is built, so all of them start under the default parameters.
  avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  RelayLoopResult result;
  const size_t count = options.receiverLoss.size();
  std::unique_ptr<Source> sources[kStreams];
  std::unique_ptr<Relay> relays[kStreams];
  std::vector<std::unique_ptr<Receiver>> receivers[kStreams];
  // The links go after the parties, so they close (and no event arrives) first.
  std::unique_ptr<V0LoopLink> sourceLink;
  std::vector<std::unique_ptr<V0LoopLink>> receiverLinks(count);

  // The first callback gets what reaches the client end, the source; the second what reaches the
  // server end, the relay. Both index arrays that are still empty here, so these must be filled
  // before Open.
  sourceLink = std::make_unique<V0LoopLink>(
      kStreams,
      [&](int s, const uint8_t* p, uint32_t n) {
        sources[s]->client.WriteQosData(p, n, kSourceChannel, kSourceSession);
      },
      [&](int s, const uint8_t* p, uint32_t n) {
        std::lock_guard<std::mutex> hold(relays[s]->lock);
        relays[s]->parser.Parse(p, n, kSourceChannel, kSourceSession);
      });
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = kReceiverBase + uint32_t(i);
    // On a receiver's link the relay is the client end and the receiver the server end. The id and
    // i are captured by value because they end with each pass of the loop.
    receiverLinks[i] = std::make_unique<V0LoopLink>(
        kStreams,
        [&, id](int s, const uint8_t* p, uint32_t n) {
          std::lock_guard<std::mutex> hold(relays[s]->lock);
          relays[s]->parser.Parse(p, n, id, id);
        },
        [&, i](int s, const uint8_t* p, uint32_t n) {
          std::lock_guard<std::mutex> hold(receivers[s][i]->lock);
          receivers[s][i]->parser.Parse(p, n, kReceiverBase + uint32_t(i), kReceiverBase + uint32_t(i));
        });
  }
  for (int s = 0; s < kStreams; ++s) {
    sources[s] = std::make_unique<Source>(kMedia[s], [&, s](const uint8_t* p, uint32_t n, uint32_t) {
      return sourceLink->Send(V0LoopLink::kClient, s, p, n);
    });
    relays[s] = std::make_unique<Relay>(kMedia[s], [&, s](const uint8_t* p, uint32_t n, uint32_t channel) {
      if (channel == kSourceChannel) return sourceLink->Send(V0LoopLink::kServer, s, p, n);
      // The subtraction is unsigned, so one comparison checks both bounds: channel 51 gives index
      // 1, while 49 wraps to 4294967295 and is refused.
      const uint32_t i = channel - kReceiverBase;
      return i < count && receiverLinks[i]->Send(V0LoopLink::kClient, s, p, n);
    });
    for (size_t i = 0; i < count; ++i) {
      receivers[s].push_back(std::make_unique<Receiver>(
          kMedia[s], kReceiverBase + uint32_t(i), [&, s, i](const uint8_t* p, uint32_t n, uint32_t) {
            return receiverLinks[i]->Send(V0LoopLink::kServer, s, p, n);
          }));
    }
  }

  testsupport::ImpairmentConfig clean;
  // Ten minutes. The whole run, drain included, has to fit within it, on this path and on the
  // receivers' paths below.
  clean.lifetimeMs = 600000;
  if (!sourceLink->Open(framework, clean, kSessionTimeoutMs, &result.error)) return result;
  for (size_t i = 0; i < count; ++i) {
    testsupport::ImpairmentConfig path;
    path.loss = options.receiverLoss[i];
    path.delayMs = options.delayMs;
    // Gives each path a random sequence of its own: with seed 5 the receivers get 5, 6, 7 and so
    // on, so equal loss rates still drop different packets.
    path.seed = options.seed + i;
    path.lifetimeMs = 600000;
    if (!receiverLinks[i]->Open(framework, path, kSessionTimeoutMs, &result.error)) return result;
  }
  for (int s = 0; s < kStreams; ++s) {
    std::lock_guard<std::mutex> hold(relays[s]->lock);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t id = kReceiverBase + uint32_t(i);
      // The ticker looks these ids up and uses the result without a null check, so every receiver
      // must be added before that thread starts.
      relays[s]->server.AddReceiver(id, id, 0, 0);
    }
  }

  std::atomic<bool> stop{false};
  // The manager's tick: the relays and the receive clients.
  std::thread ticker([&] {
    auto next = Clock::now();
    while (!stop.load()) {
      // Ticks are due at fixed times, so the work of a tick does not add to the period. After a
      // late tick the next ones follow at once until the schedule is caught up.
      next += kTick;
      std::this_thread::sleep_until(next);
      for (int s = 0; s < kStreams; ++s) {
        Relay& relay = *relays[s];
        std::lock_guard<std::mutex> hold(relay.lock);
        relay.fresh.clear();
        for (size_t i = 0; i < count; ++i) {
          const auto* item = relay.server.Receiver(kReceiverBase + uint32_t(i));
          // Differing sequences mark a State the relay has not summed up yet. This must run before
          // OnTimer, since a State written during that call copies the list.
          if (item->m_lastStateSequence != item->m_aggregatedSequence) relay.fresh.push_back(item->m_state);
        }
        relay.server.OnTimer();
        for (size_t i = 0; i < count; ++i) {
          const int r = relay.server.Receiver(kReceiverBase + uint32_t(i))->m_r;
          Receiver& receiver = *receivers[s][i];
          // Waits until the relay has data for this receiver, so values from before the first
          // packet are not taken as the first. If r is 0 at that moment, the next tick tries
          // again.
          if (receiver.firstR == 0 && relay.server.Receiver(kReceiverBase + uint32_t(i))->m_dataSequence > 0) {
            receiver.firstR = r;
          }
          receiver.lastR = r;
          if (r > receiver.maxR) receiver.maxR = r;
        }
      }
      for (auto& list : receivers) {
        for (auto& receiver : list) {
          // Taken after the relay's lock is released; the ticker holds one party's lock at a time.
          std::lock_guard<std::mutex> hold(receiver->lock);
          receiver->client.OnTimer();
        }
      }
    }
  });

  if (!options.video.empty()) {
    VideoEncLayerParam layers;
    layers.snum = 1;
    layers.tlnum[0] = 1;
    layers.fr[0] = options.fps;
    layers.br[0][0] = int32_t(options.videoBitrate);
    // Tells the send client the frame rate and bitrate before the first sample.
    sources[0]->client.ChangeVideoEncParam(&layers, false);
  }
  for (auto& source : sources) source->client.SetCallback(&source->sink, &source->events);
  const auto start = Clock::now();
  std::atomic<uint32_t> sent[kStreams] = {0, 0};
  std::thread video([&] {
    // At 25 fps this is 40000 microseconds; zero or a negative rate falls back to 25, which also
    // avoids a division by zero.
    const auto frameTime = std::chrono::microseconds(1000000 / (options.fps > 0 ? options.fps : 25));
    for (size_t i = 0; i < options.video.size(); ++i) {
      // Due times count from the common start, not from the previous frame, so one slow write does
      // not shift the rest. At 25 fps frame 50 is due after 2 s.
      std::this_thread::sleep_until(start + frameTime * i);
      const AnnexBFrame& frame = options.video[i];
      sources[0]->client.WriteVideoSample(frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key);
      sent[0].fetch_add(1);
    }
    std::this_thread::sleep_until(start + frameTime * options.video.size());
    if (!options.video.empty()) {
      // Not counted in sent, which holds real frames alone.
      sources[0]->client.WriteVideoSample(kTrailingDelimiter, sizeof(kTrailingDelimiter), false);
    }
  });
  std::thread audio([&] {
    for (uint32_t n = 0; n < options.audioFrames; ++n) {
      std::this_thread::sleep_until(start + kAudioFrameTime * n);
      const std::vector<uint8_t> frame = V0LoopAudioFrame(n);
      sources[1]->client.WriteAudioSample(frame.data(), uint32_t(frame.size()), 20);
      sent[1].fetch_add(1);
    }
  });
  video.join();
  audio.join();
  // The ticker and links keep running here, so resends asked for near the end can still arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(options.drainMs));
  stop.store(true);
  // The ticker uses the relays, receivers and stop by reference, so it is joined before the links
  // close and the results are read.
  ticker.join();
  sourceLink->Close();
  for (auto& link : receiverLinks) link->Close();

  for (int s = 0; s < kStreams; ++s) {
    result.sent[s] = sent[s].load();
    Relay& relay = *relays[s];
    std::lock_guard<std::mutex> hold(relay.lock);
    result.upstream[s] = relay.states;
    result.upstreamNacks[s] = relay.upstream.nackPackets;
    for (size_t i = 0; i < count; ++i) {
      Receiver& receiver = *receivers[s][i];
      std::lock_guard<std::mutex> holdReceiver(receiver.lock);
      RelayReceiverStream out;
      out.delivered = receiver.delivered.samples;
      out.nackPackets = receiver.watch.nackPackets;
      out.states = receiver.watch.states;
      // Comes from the relay's record of this receiver, whereas the NACK count above comes from
      // the receiver's own watch.
      out.resentFrames = relay.server.Receiver(kReceiverBase + uint32_t(i))->m_resentFrames;
      out.firstR = receiver.firstR;
      out.lastR = receiver.lastR;
      out.maxR = receiver.maxR;
      result.receivers[s].push_back(std::move(out));
    }
  }
  // Set last, so every earlier return leaves it false.
  result.ok = true;
  return result;
}

}  // namespace relayloop

RelayLoopResult RunRelayLoop(IUnknown* framework, const RelayLoopOptions& options) {
  return relayloop::Run(framework, options);
}

}  // namespace qostool
