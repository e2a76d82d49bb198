// avmptool publish and subscribe: one media sender or receiver over a stream server,
// with the fake engines of the test support standing in for capture and playback.
#include "tools/avmptool/MediaCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/mediareceiver.h"
#include "Sonvix/wmultiavmp/mediasender.h"
#include "gantrel/framework/configcenter.h"
#include "base/WClock.h"
#include "platform/clock.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/LayeredVideoSource.h"
#include "tools/avmptool/VirtualAudioDevice.h"
#include "tools/qostool/AnnexB.h"

namespace avmptool {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kRenderId = 1;

std::string Option(const Options& options, const std::string& name, const std::string& fallback = "") {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

int MediaType(const std::string& type) {
  if (type == "audio") return wmultiavmp::kMediaAudio;
  if (type == "video") return wmultiavmp::kMediaVideo;
  if (type == "vnc") return wmultiavmp::kMediaVnc;
  if (type == "tsp") return wmultiavmp::kMediaTransparent;
  return -1;
}

int SessionType(const std::string& transport) {
  if (transport == "tcp") return 0;
  if (transport == "kcp") return 2;
  return 1;
}

// Everything one end needs: the engines, the services and the stream's settings.
struct MediaEnd {
  // device: the real audio device in place of the fake one, or null.
  MediaEnd(IUnknown* framework, const Options& given, IAudioDevice* device = nullptr) : options(given) {
    config->NonDelegatingAddRef();
    const bool layered = Option(options, "video") == "layered";
    config->Set("sonvix.video.svc2.onoff", layered ? "true" : "false");
    config->Set("sonvix.trans.audioheader.v1", "true");
    avqos_transfer::CAVQosManager::Init(framework, nullptr, 1);
    wmultiavmp::CSessionExecutorCenter::GetInstance().Start(Manager(framework));
    result = global.Initialize(framework, device ? device : static_cast<IAudioDevice*>(&audio), video.Unknown(),
                               vnc.Unknown(),
                               framework, nullptr);
    audio.AddSource(kRenderId, 1);
    video.AddTarget(kRenderId, 2);
    vnc.AddTarget(kRenderId, 3);
    video.SetWndRect(kRenderId, 0, 0, 640, 360);
  }
  ~MediaEnd() {
    global.Release();
    wmultiavmp::CSessionExecutorCenter::GetInstance().Shutdown();
    avqos_transfer::CAVQosManager::Release();
    config->NonDelegatingRelease();
  }
  static ISessionManager2* Manager(IUnknown* framework) {
    ISessionManager2* manager = nullptr;
    if (SUCCEEDED(framework->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&manager))))
      manager->Release();  // the framework keeps it
    return manager;
  }
  // Identity, framing and services of a session of this stream.
  bool Configure(wmultiavmp::CMediaSession* session, int type, bool send) {
    session->SetStreamKey("1001", uint8_t(type), Option(options, "media-id", "0"), send ? 1 : 2);
    if (options.count("stream")) {
      session->SetAccessPointMode(true);
      if (!session->SetStreamInfo(Option(options, "stream").c_str(), Option(options, "token").c_str(), "avmptool",
                                  Option(options, "server"), send))
        return false;
    } else {
      session->SetChannel(uint32_t(std::strtoul(Option(options, "channel", "0").c_str(), nullptr, 10)),
                          uint32_t(std::strtoul(Option(options, "check", "0").c_str(), nullptr, 10)));
    }
    session->SetGlobalInterface(&global, config);
    return true;
  }

  const Options& options;
  CConfigCenter* config = new CConfigCenter(nullptr, nullptr, "");
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video{testsupport::FakeRenderManager::kVideo};
  testsupport::FakeRenderManager vnc{testsupport::FakeRenderManager::kVnc};
  wmultiavmp::CGlobalInterface global;
  HRESULT result = E_FAIL;
};

// Counts a device's packets and keeps them as length-prefixed records.
class PacketRecorder final : public IAudioDataSink {
 public:
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    for (int i = 0; i < 4; ++i) records.push_back(uint8_t(length >> (8 * i)));
    records.insert(records.end(), data, data + length);
    ++count;
  }
  bool Save(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    return out.good();
  }
  std::mutex mutex;
  Bytes records;
  size_t count = 0;
};

// Collects the stall records of a playout source. A stall still running when the
// records are taken comes in parts: Print joins them.
class StallPrinter final : public IJwpMds {
 public:
  HRESULT Init(sonvix::IJwpConnection*, IMultiAVMP*, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override {
    return E_FAIL;
  }
  HRESULT Uninit() override { return E_FAIL; }
  HRESULT SetUserInfo(const char*, const char*) override { return E_FAIL; }
  HRESULT GetMonitor(IMonitor**) override { return E_FAIL; }
  HRESULT AddSendMedia(uint8_t, const char*, IVideoDevice*) override { return E_FAIL; }
  HRESULT AddRecvMedia(uint8_t, const char*, uint32_t, const char*) override { return E_FAIL; }
  HRESULT RemoveMedia(uint8_t, const char*, bool) override { return E_FAIL; }
  HRESULT OnFirstViewStats(const char*, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return E_FAIL;
  }
  HRESULT OnCartonStats(const char*, uint8_t, uint32_t startTick, uint32_t durationMs) override {
    if (!stalls.empty() && startTick - (stalls.back().first + stalls.back().second) <= 2)
      stalls.back().second = startTick + durationMs - stalls.back().first;
    else
      stalls.emplace_back(startTick, durationMs);
    return S_OK;
  }
  // Each stall that ended before `endTick` (a later one is the stream's end).
  void Print(uint32_t endTick) const {
    for (const auto& [start, duration] : stalls)
      if (int32_t(endTick - (start + duration)) > 0) std::printf("stall %u ms\n", duration);
  }
  std::vector<std::pair<uint32_t, uint32_t>> stalls;  // start tick, duration
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint32_t, uint8_t, const uint16_t*, const char*, uint32_t) override {
    return E_FAIL;
  }
  HRESULT AddMonitorItem(int32_t, const char*, int32_t, const char*, int32_t, int32_t, IVideoDevice*) override {
    return E_FAIL;
  }
  HRESULT RemoveMonitorItem(int32_t) override { return E_FAIL; }
  HRESULT RemoveMonitorItems(int32_t) override { return E_FAIL; }
};

bool WaitUntil(const volatile std::sig_atomic_t* stop, uint64_t endUs, const std::function<bool()>& done) {
  while (!*stop && platform::MonotonicUs() < endUs) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

void Pace(uint64_t startUs, uint32_t index, uint32_t periodMs) {
  const uint64_t due = startUs + uint64_t(index + 1) * periodMs * 1000u;
  const uint64_t now = platform::MonotonicUs();
  if (due > now) std::this_thread::sleep_for(std::chrono::microseconds(due - now));
}

// Sends the video frames of an Annex-B file (cut at its access-unit delimiters).
bool SendAnnexB(wmultiavmp::CMediaSender* sender, const std::string& path, const volatile std::sig_atomic_t* stop) {
  Bytes bytes;
  if (!qostool::ReadFileBytes(path, &bytes)) return false;
  const auto frames = qostool::CutAtAccessUnitDelimiters(bytes);
  const uint64_t start = platform::MonotonicUs();
  for (uint32_t i = 0; i < frames.size() && !*stop; ++i) {
    VideoEncodedFrame frame{};
    frame.outputTag = 1;
    frame.captureTime = i * 40;
    frame.layerCount = 1;
    frame.layers[0].data = frames[i].bytes.data();
    frame.layers[0].length = uint32_t(frames[i].bytes.size());
    frame.layers[0].width = 320;
    frame.layers[0].height = 240;
    frame.layers[0].keyFrame = frames[i].key ? 1 : 0;
    sender->OnVideoEncFrame(&frame);
    Pace(start, i, 40);
  }
  std::printf("sent %zu frames\n", frames.size());
  return true;
}

// Sends pictures of the layered source: its base spatial layer with three temporal layers.
bool SendLayered(wmultiavmp::CMediaSender* sender, uint32_t pictures, const volatile std::sig_atomic_t* stop) {
  corvatest::LayeredVideoSource source;
  if (!source.Open({}) || !source.SetTopLayer(false)) {
    std::printf("FAIL layered source: %s\n", source.Error().c_str());
    return false;
  }
  VideoEncLayerParam param;
  param.snum = 1;
  param.width[0] = 176;
  param.height[0] = 144;
  param.tlnum[0] = 3;
  param.fr[0] = 30;
  param.br[0][0] = 60000;
  param.br[0][1] = 30000;
  param.br[0][2] = 30000;
  sender->OnEncParamChanged(&param, 0);
  std::vector<corvatest::LayerFrame> layers;
  const uint64_t start = platform::MonotonicUs();
  uint32_t sent = 0;
  for (uint32_t picture = 0; picture < pictures && !*stop; ++picture) {
    if (!source.Next(&layers)) return false;
    VideoEncodedFrame frame{};
    frame.outputTag = 1;
    frame.captureTime = picture * 33;
    frame.layerCount = uint32_t(std::min<size_t>(layers.size(), kVideoEncodedLayers));
    for (uint32_t i = 0; i < frame.layerCount; ++i) {
      frame.layers[i].data = layers[i].bytes.data();
      frame.layers[i].length = uint32_t(layers[i].bytes.size());
      frame.layers[i].width = 176;
      frame.layers[i].height = 144;
      frame.layers[i].spatialId = uint8_t(layers[i].sid);
      frame.layers[i].temporalId = uint8_t(layers[i].tid);
      frame.layers[i].keyFrame = layers[i].key ? 1 : 0;
      ++sent;
    }
    sender->OnVideoEncFrame(&frame);
    Pace(start, picture, 33);
  }
  std::printf("sent %u frames\n", sent);
  return true;
}

}  // namespace

int RunPublish(IUnknown* framework, const Options& options, const volatile std::sig_atomic_t* stop) {
  const int type = MediaType(Option(options, "type"));
  if (type < 0 || !options.count("server") || !options.count("media-id")) return 2;
  const uint32_t frames = uint32_t(std::strtoul(Option(options, "frames", "250").c_str(), nullptr, 10));
  const uint64_t end = platform::MonotonicUs() + uint64_t(std::atoi(Option(options, "seconds", "30").c_str())) * 1000000u;
  std::unique_ptr<VirtualAudioDevice> virtualDevice;
  if (options.count("device")) {
    if (type != wmultiavmp::kMediaAudio) return 2;
    virtualDevice = std::make_unique<VirtualAudioDevice>(framework, Option(options, "device"));
    if (!virtualDevice->Device()) return 1;
  }
  IAudioDevice* device = virtualDevice ? virtualDevice->Device() : nullptr;
  MediaEnd media(framework, options, device);
  if (FAILED(media.result)) {
    std::printf("FAIL services\n");
    return 1;
  }
  testsupport::FakeAudioEncSource audioSource;
  PacketRecorder packets;
  testsupport::FakeVideoEncSource videoSource;
  testsupport::FakeVncSource vncSource;
  int result = 0;
  {
    wmultiavmp::CMediaSender sender(SessionType(Option(options, "transport", "udp")));
    if (!media.Configure(&sender, type, true)) return 2;
    if (type == wmultiavmp::kMediaAudio)
      sender.InitAudio(device ? static_cast<IAudioEncSource*>(static_cast<av_device::CAudioDevice*>(device))
                              : static_cast<IAudioEncSource*>(&audioSource));
    if (type == wmultiavmp::kMediaVideo) sender.InitVideo(&videoSource);
    if (type == wmultiavmp::kMediaVnc) sender.InitVnc(&vncSource);
    const uint16_t app = uint16_t(std::atoi(Option(options, "app", "3").c_str()));
    if (!sender.Connect(app, Option(options, "server").c_str(), 0) ||
        !WaitUntil(stop, end, [&] { return sender.IsLoggedIn(); })) {
      std::printf("FAIL login\n");
      return 1;
    }
    std::printf("logged in version %d\n", int(sender.GetMediaVersion()));
    // The subscriber may come a moment later: give it the time a real meeting would.
    const uint32_t leadMs = uint32_t(std::atoi(Option(options, "lead-ms", "500").c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(leadMs));
    const uint64_t start = platform::MonotonicUs();
    if (device) {
      // The microphone plays its file in real time; the device's packets go to the sender.
      device->AddCapDataSink(&packets, 0);
      if (device->StartCapture(0) != S_OK) {
        std::printf("FAIL capture\n");
        return 1;
      }
      std::printf("capture started\n");
      // --content TONE.wav: a local sound both this loudspeaker and the other end hear.
      if (options.count("content")) {
        if (!virtualDevice->StartContent(Option(options, "content"))) {
          device->StopCapture();
          device->RemoveCapDataSink(&packets);
          return 1;
        }
        std::printf("content started\n");
      }
      // The microphone's file counts from the capture start, the loudspeaker's recording
      // from the playout start: their monotonic times give the mouth-to-ear delay.
      std::printf("microphone clock %llu\n", static_cast<unsigned long long>(platform::MonotonicUs()));
      // --gap AT:MS keeps the packets from the sender for MS milliseconds from AT on.
      const std::string gap = Option(options, "gap");
      const uint32_t gapAt = uint32_t(std::strtoul(gap.c_str(), nullptr, 10));
      const size_t colon = gap.find(':');
      const uint32_t gapMs = colon == std::string::npos ? 0 : uint32_t(std::strtoul(gap.c_str() + colon + 1, nullptr, 10));
      if (gapMs > 0) {
        WaitUntil(stop, start + uint64_t(gapAt) * 1000u, [] { return false; });
        auto* source = static_cast<IAudioEncSource*>(static_cast<av_device::CAudioDevice*>(device));
        source->SetSourceType(0);
        WaitUntil(stop, start + uint64_t(gapAt + gapMs) * 1000u, [] { return false; });
        source->SetSourceType(1);
        std::printf("gap %u ms\n", gapMs);
      }
      WaitUntil(stop, start + uint64_t(virtualDevice->MicrophoneMs() + 500) * 1000u, [] { return false; });
      device->StopCapture();
      device->RemoveCapDataSink(&packets);
      if (options.count("content")) {
        virtualDevice->StopContent();
        // What this end's loudspeaker played: the content.
        if (options.count("out") && !virtualDevice->WriteLoudspeaker(Option(options, "out"))) result = 1;
      }
      if (options.count("packets") && !packets.Save(Option(options, "packets"))) result = 1;
      std::printf("sent %zu packets\n", packets.count);
    } else if (type == wmultiavmp::kMediaAudio) {
      for (uint32_t n = 0; n < frames && !*stop; ++n) {
        audioSource.Replay({testsupport::MakeAudioFrame(n, 2, 1, Bytes(100, uint8_t(n)))});
        Pace(start, n, 20);
      }
      std::printf("sent %u frames\n", frames);
    } else if (type == wmultiavmp::kMediaVideo) {
      const std::string input = Option(options, "video");
      const bool ok = input == "layered" ? SendLayered(&sender, frames, stop) : SendAnnexB(&sender, input, stop);
      if (!ok) result = 1;
    } else {
      for (uint32_t n = 0; n < frames && !*stop; ++n) {
        const std::string text = "message " + std::to_string(n) + "\n";
        const Bytes data(text.begin(), text.end());
        if (type == wmultiavmp::kMediaVnc) {
          vncSource.Share(data);
        } else {
          sender.SendTspData(data.data(), uint32_t(data.size()), true);
        }
        Pace(start, n, 20);
      }
      std::printf("sent %u messages\n", frames);
    }
    // What is still queued or being repaired gets a moment to leave.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const Bytes& data : vncSource.WrittenTo(0x1004))
      std::printf("viewer data %.*s\n", int(data.size()), reinterpret_cast<const char*>(data.data()));
    sender.Stop();
  }
  return result;
}

int RunSubscribe(IUnknown* framework, const Options& options, const volatile std::sig_atomic_t* stop) {
  const int type = MediaType(Option(options, "type"));
  if (type < 0 || type == wmultiavmp::kMediaTransparent || !options.count("server") || !options.count("out") ||
      !options.count("media-id"))
    return 2;
  const uint64_t end = platform::MonotonicUs() + uint64_t(std::atoi(Option(options, "seconds", "30").c_str())) * 1000000u;
  std::unique_ptr<VirtualAudioDevice> virtualDevice;
  if (options.count("device")) {
    if (type != wmultiavmp::kMediaAudio) return 2;
    virtualDevice = std::make_unique<VirtualAudioDevice>(framework, Option(options, "device"));
    if (!virtualDevice->Device()) return 1;
  }
  IAudioDevice* device = virtualDevice ? virtualDevice->Device() : nullptr;
  MediaEnd media(framework, options, device);
  if (FAILED(media.result)) {
    std::printf("FAIL services\n");
    return 1;
  }
  uint32_t sourceId = kRenderId;
  PacketRecorder arrived;
  if (device) {
    // The receiver writes into a playout source of the device; the loudspeaker plays it.
    sourceId = device->AddSource(1, nullptr);
    if (sourceId == 0 || device->StartPlay(0) != S_OK) {
      std::printf("FAIL playout\n");
      return 1;
    }
    std::printf("loudspeaker clock %llu\n", static_cast<unsigned long long>(platform::MonotonicUs()));
    device->AddRemoteEncodedDataSink(sourceId, &arrived, 0);

  }
  const uint32_t expect = uint32_t(std::strtoul(Option(options, "frames", "0").c_str(), nullptr, 10));
  std::vector<Bytes> got;
  {
    wmultiavmp::CMediaReceiver receiver(SessionType(Option(options, "transport", "udp")));
    if (!media.Configure(&receiver, type, false)) return 2;
    receiver.SetRenderId(sourceId);
    const uint16_t app = uint16_t(std::atoi(Option(options, "app", "3").c_str()));
    receiver.StartConnectCheck();
    if (!receiver.Connect(app, Option(options, "server").c_str(), 0) ||
        !receiver.SetRecvChannel(uint32_t(std::strtoul(Option(options, "channel", "0").c_str(), nullptr, 10)),
                                 uint32_t(std::strtoul(Option(options, "check", "0").c_str(), nullptr, 10))) ||
        !WaitUntil(stop, end, [&] { return receiver.IsLoggedIn(); })) {
      std::printf("FAIL login\n");
      return 1;
    }
    std::printf("logged in version %d\n", int(receiver.GetMediaVersion()));
    auto written = [&] {
      if (type == wmultiavmp::kMediaAudio) return media.audio.WrittenTo(kRenderId);
      if (type == wmultiavmp::kMediaVnc) return media.vnc.WrittenTo(kRenderId);
      return media.video.WrittenTo(kRenderId);
    };
    if (device) {
      // Plays until the time is up; then the loudspeaker's audio is the output. Stalls
      // count from a second after the first packet (the source's first fill is none) until
      // the last packet: the silence after the sender ends is no stall of the stream.
      StallPrinter stalls;
      size_t seen = 0;
      uint64_t firstArrival = 0;
      uint32_t lastArrivalTick = 0;
      bool tracing = false;
      WaitUntil(stop, end, [&] {
        size_t count;
        {
          std::lock_guard<std::mutex> hold(arrived.mutex);
          count = arrived.count;
        }
        const uint64_t now = platform::MonotonicUs();
        if (count != seen) {
          seen = count;
          lastArrivalTick = WBASELIB::WGetTickCount();
          if (firstArrival == 0) firstArrival = now;
        }
        if (!tracing && firstArrival != 0 && now - firstArrival >= 1000000)
          tracing = device->StartSourceTrace(sourceId) == S_OK;
        return false;
      });
      if (tracing) device->GetSourceTrace(sourceId, "recv", &stalls);
      stalls.Print(lastArrivalTick);
      receiver.Stop();
      device->RemoveRemoteEncodedDataSink(&arrived);
      device->StopPlay();
      // The line comes once the file is whole.
      const bool saved = virtualDevice->WriteLoudspeaker(Option(options, "out"));
      std::printf("received %zu packets\n", arrived.count);
      // A call in which nothing arrived is no success, whatever the file holds.
      return saved && arrived.count > 0 ? 0 : 1;
    }
    WaitUntil(stop, end, [&] { return expect > 0 && written().size() >= expect; });
    got = written();
    if (type == wmultiavmp::kMediaVnc) {
      const std::string reply = "viewer says hello";
      media.vnc.FireCommonData(kRenderId, Bytes(reply.begin(), reply.end()));
    }
    receiver.Stop();
  }
  std::ofstream out(Option(options, "out"), std::ios::binary);
  for (const Bytes& sample : got) {
    // Video samples lose their 8-byte header: what remains is the Annex-B stream.
    const size_t skip = type == wmultiavmp::kMediaVideo && sample.size() >= 8 ? 8 : 0;
    out.write(reinterpret_cast<const char*>(sample.data() + skip), std::streamsize(sample.size() - skip));
  }
  std::printf("received %zu\n", got.size());
  return out.good() ? 0 : 1;
}

}  // namespace avmptool
