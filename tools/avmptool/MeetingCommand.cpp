/*
 * Runs one meeting client from login to logout on the calling thread. Once both components exist,
 * a loop that turns about every 20 ms polls the connection's status, joins the group, then
 * publishes and subscribes once, and from there feeds the sources and watches the targets. The
 * fakes, the sink and the HTTP client are locals passed by pointer, so both components are
 * released before the function returns and destroys them. Reception turns what the fakes kept into
 * the printed counts and the video file.
 */
#include "tools/avmptool/MeetingCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/WVideo/VideoBitstream.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "platform/clock.h"
#include "tests/support/CurlHttpClient.h"
#include "tests/support/FakeMediaEngines.h"
#include "tools/avmptool/VirtualAudioDevice.h"
#include "tools/qostool/AnnexB.h"

namespace avmptool {

namespace {

// The video codec id of H.264 in the frame headers, which a receiving render decodes by.
constexpr uint8_t kH264Codec = 3;

// A missing option reads the same as an empty one, so atoi on the result gives 0 for both.
std::string Get(const std::map<std::string, std::string>& options, const std::string& key) {
  auto it = options.find(key);
  return it == options.end() ? std::string() : it->second;
}

// Empty pieces are dropped: "audio,,video" gives two parts and an empty text none.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Lives on RunMeeting's stack, so it is removed from the monitor before the function ends.
class PrintingSink final : public IMonitorDataSink {
 public:
  void OnMonitorData(const char* json, const char* key, void*) override { std::printf("monitor %s %s\n", key, json); }
};

// Whether an Annex-B access unit holds an IDR slice or a sequence parameter set.
bool StartsDecoding(const testsupport::Bytes& data, size_t from) {
  // Looks for the three-byte start code 00 00 01, which also matches the tail of the four-byte
  // form. The low five bits of the next byte are the unit type: 00 00 00 01 67 matches at its
  // second byte, and 0x67 & 0x1F is 7, a sequence parameter set. The bound keeps data[at + 3]
  // inside the data.
  for (size_t at = from; at + 3 < data.size(); ++at) {
    if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1) continue;
    const uint8_t unit = data[at + 3] & 0x1F;
    if (unit == 5 || unit == 7) return true;
  }
  return false;
}

// What arrived for the subscriptions: audio frames by the number the fake microphone put
// after their 6-byte header, and video samples (an 8-byte header, then Annex-B).
struct Reception {
  // Keeps nothing between calls: each one counts again from what the fakes return, and rewrites
  // the whole video file.
  void Print(testsupport::FakeAudioDevice& audio, testsupport::FakeRenderManager& video,
             const std::vector<uint32_t>& audioIds, const std::vector<uint32_t>& videoIds,
             const std::string& videoOut) {
    // A set, so that a frame number arriving twice counts once and the order of arrival does not
    // matter.
    std::set<uint32_t> numbers;
    size_t frames = 0;
    for (uint32_t id : audioIds) {
      for (const testsupport::Bytes& frame : audio.WrittenTo(id)) {
        ++frames;
        // A frame too short to hold the 6-byte header and the 4-byte little-endian number still
        // counts as a frame, but not towards first, last or missing.
        if (frame.size() < 10) continue;
        numbers.insert(uint32_t(frame[6]) | uint32_t(frame[7]) << 8 | uint32_t(frame[8]) << 16 |
                       uint32_t(frame[9]) << 24);
      }
    }
    const uint32_t first = numbers.empty() ? 0 : *numbers.begin();
    const uint32_t last = numbers.empty() ? 0 : *numbers.rbegin();
    // Gaps between the lowest and highest number seen: 5, 6 and 9 span five numbers, three
    // arrived, so two are missing. Losses before the first or after the last frame do not show.
    const size_t missing = numbers.empty() ? 0 : size_t(last - first + 1) - numbers.size();
    std::string stream;
    size_t samples = 0;
    for (uint32_t id : videoIds) {
      // Starts anew for each target, whose samples are skipped until one lets a decoder begin.
      // With several targets their streams follow one another in the file.
      bool decoding = false;
      for (const testsupport::Bytes& sample : video.WrittenTo(id)) {
        ++samples;
        if (sample.size() <= 8) continue;
        if (!decoding) decoding = StartsDecoding(sample, 8);
        if (decoding) stream.append(sample.begin() + 8, sample.end());
      }
    }
    if (!videoOut.empty() && !stream.empty()) {
      // The temporary stream is closed at the end of this statement, so the rename moves a
      // complete file and a reader of videoOut does not meet a half-written one.
      std::ofstream(videoOut + ".part", std::ios::binary | std::ios::trunc) << stream;
      std::rename((videoOut + ".part").c_str(), videoOut.c_str());
    }
    std::printf("recv audio %zu first %u last %u missing %zu video %zu\n", frames, first, last, missing, samples);
  }
};

}  // namespace

int RunMeeting(IComponentFactory* factory, const std::map<std::string, std::string>& options,
               const volatile std::sig_atomic_t* stop) {
  const std::string query = Get(options, "jwp");
  const std::string user = Get(options, "user");
  // main answers result 2 with the usage text.
  if (query.empty() || user.empty()) return 2;
  void* object = nullptr;
  if (factory->CreateComponent(CLSID_JwpConnection, sonvix::IID_IJwpConnection, nullptr, &object) != S_OK) {
    std::printf("FAIL create connection\n");
    return 1;
  }
  auto* connection = static_cast<sonvix::IJwpConnection*>(object);
  object = nullptr;
  if (factory->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &object) != S_OK) {
    std::printf("FAIL create MultiAVMP\n");
    connection->Release();
    return 1;
  }
  auto* avmp = static_cast<IMultiAVMP*>(object);
  testsupport::FakeAudioDevice audio;
  testsupport::FakeRenderManager video(testsupport::FakeRenderManager::kVideo);
  testsupport::FakeRenderManager vnc(testsupport::FakeRenderManager::kVnc);
  testsupport::FakeAudioEncSource microphone;
  // --audio IN.wav: the real audio device on the virtual backend, its microphone playing
  // the file round and round, stands in for the fake microphone.
  std::unique_ptr<VirtualAudioDevice> speaking;
  // AddSource takes an IUnknown, so voice holds whichever source is to speak, the fake or the real
  // device.
  IUnknown* voice = static_cast<IUnknown*>(&microphone);
  if (const std::string file = Get(options, "audio"); !file.empty()) {
    speaking = std::make_unique<VirtualAudioDevice>(factory, "virtual:" + file);
    if (!speaking->Device()) {
      avmp->Release();
      connection->Release();
      return 1;
    }
    speaking->LoopMicrophone();
    // The static casts do no check: they hold because CLSID_AudioDevice makes a CAudioDevice,
    // which is also the encoder source.
    voice = static_cast<IAudioEncSource*>(static_cast<av_device::CAudioDevice*>(speaking->Device()));
  }
  PrintingSink sink;
  std::vector<qostool::AnnexBFrame> clip;
  // The camera's size is the clip's own (its first SPS), 320x240 without one.
  int width = 320, height = 240;
  if (const std::string file = Get(options, "video"); !file.empty()) {
    std::vector<uint8_t> bytes;
    if (qostool::ReadFileBytes(file, &bytes)) clip = qostool::CutAtAccessUnitDelimiters(bytes);
    if (!bytes.empty()) H264_ParseSpsSize(bytes.data(), int(bytes.size()), &width, &height);
    std::printf("video clip %zu frames %dx%d\n", clip.size(), width, height);
  }
  testsupport::FakeVideoDevice cameraDevice;
  // Slots 2, 3 and 6 carry width, height and codec; they agree with what each replayed layer
  // states below.
  cameraDevice.encInfo[2] = width;
  cameraDevice.encInfo[3] = height;
  cameraDevice.encInfo[6] = kH264Codec;
  testsupport::FakeVideoEncSource camera;
  camera.device = &cameraDevice;
  std::vector<uint32_t> audioIds, videoIds;
  // Targets whose first-frame events have been fired.
  std::set<uint32_t> drawn;
  Reception reception;
  uint64_t nextPrint = platform::MonotonicUs() + 1000000u;
  std::printf("initialize 0x%x\n", unsigned(avmp->Initialize(connection, &audio, video.Unknown(), vnc.Unknown(),
                                                              nullptr)));
  testsupport::CurlHttpClientSettings httpSettings;
  httpSettings.caFile = Get(options, "ca");
  testsupport::CurlHttpClient http(httpSettings);
  // Set before Login, which is what receives the query URL.
  jwp_port::JwpConnectionSettings::SetAllowPlainHttpQuery(Get(options, "plain-http") == "1");
  // Each process is a device of its own.
  const std::string device = "avmptool-" + user;
  HRESULT hr = connection->Login(query.c_str(), &http, Get(options, "app").c_str(), Get(options, "token").c_str(),
                                 device.c_str(), "", user.c_str(), "", "", false, false);
  std::printf("login 0x%x\n", unsigned(hr));
  const std::string group = Get(options, "group");
  const int seconds = std::atoi(Get(options, "seconds").c_str());
  // Without --seconds the value is 0, and the loop then ignores this end and runs until stop is
  // set.
  const uint64_t end = platform::MonotonicUs() + uint64_t(seconds) * 1000000u;
  bool joined = false;
  bool started = false;
  uint32_t renderId = 1;
  uint32_t frame = 0;
  // Video frames per second (--fps, 25 unless 1 to 60).
  const int fpsOption = std::atoi(Get(options, "fps").c_str());
  const int fps = fpsOption >= 1 && fpsOption <= 60 ? fpsOption : 25;
  uint64_t videoStartUs = 0;
  uint32_t videoFrames = 0;
  // Needed for Mds(), called below to reach the monitor.
  auto* impl = static_cast<wmultiavmp::CMultiAVMPImpl*>(avmp);
  // A failed Login skips the loop altogether and goes straight to the teardown.
  while (SUCCEEDED(hr) && !*stop && (seconds <= 0 || platform::MonotonicUs() < end)) {
    const int32_t status = connection->GetStatus();
    if (status == 2 && !group.empty() && !joined) {
      // Set before the call, so a join that fails is printed once and not tried again each turn.
      joined = true;
      std::printf("joingroup %d\n", connection->JoinGroup(group.c_str()));
    }
    // Without a group, status 2 is enough to start; with one, the start waits for 3, which follows
    // the join. The flag makes this block run once although the status is read every turn.
    if (!started && status == (group.empty() ? 2 : 3)) {
      started = true;
      for (const std::string& kind : Split(Get(options, "publish"), ',')) {
        const uint8_t type = kind == "audio" ? 1 : kind == "video" ? 2 : 0;
        IUnknown* source = type == 1 ? voice : static_cast<IUnknown*>(&camera);
        std::printf("publish %s 0x%x\n", kind.c_str(), unsigned(avmp->AddSource(type, "0", source, 0)));
        if (type == 1 && speaking) std::printf("capture 0x%x\n", unsigned(speaking->Device()->StartCapture(0)));
      }
      for (const std::string& item : Split(Get(options, "subscribe"), ',')) {
        const auto parts = Split(item, ':');
        // USER:TYPE:ID needs all three parts; as Split drops empty ones, "bob::0" has two and is
        // passed over.
        if (parts.size() != 3) continue;
        const auto type = uint8_t(std::atoi(parts[1].c_str()));
        // One counter serves all types, so an id names one subscription: "bob:1:0,bob:2:0" gives
        // audio id 1 and video id 2. The fake learns the id before StartRecvMedia is called with
        // it.
        const uint32_t id = renderId++;
        if (type == 1) {
          audio.AddSource(id, 100 + id);
          audioIds.push_back(id);
        }
        if (type == 2) {
          video.AddTarget(id, 200 + id);
          videoIds.push_back(id);
        }
        std::printf("subscribe %s 0x%x\n", item.c_str(),
                    unsigned(avmp->StartRecvMedia(parts[0].c_str(), type, parts[2].c_str(), id, 0)));
      }
      if (IJwpMds* mds = impl->Mds()) {
        IMonitor* monitor = nullptr;
        if (mds->GetMonitor(&monitor) == S_OK) monitor->AddMonitorDataSink(&sink, nullptr);
      }
    }
    // The fake microphone speaks one 20 ms frame each turn.
    if (started && !speaking) microphone.Replay({testsupport::MakeAudioFrame(frame, 1, 1, testsupport::Bytes(40, 0x5A))});
    // The camera gives the clip's access units round and round at the frame rate, those
    // due since the last turn.
    if (started && videoStartUs == 0) videoStartUs = platform::MonotonicUs();
    // Frame n is due n / fps seconds after the start: at 25 fps frame 3 is due at 120000 us.
    // Counting from the start avoids drift, and a late turn sends several frames to catch up. The
    // test for an empty clip also guards the modulo below.
    while (started && !clip.empty() &&
           uint64_t(videoFrames) * 1000000u / uint64_t(fps) <= platform::MonotonicUs() - videoStartUs) {
      const qostool::AnnexBFrame& unit = clip[videoFrames % clip.size()];
      testsupport::FakeVideoLayer layer;
      layer.data = unit.bytes;
      layer.key = unit.key;
      layer.width = uint16_t(width);
      layer.height = uint16_t(height);
      // The time is worked out from the frame count, not by adding up the rounded interval: at 30
      // fps the interval is 33 ms, yet frame 30 is stamped 1000 and not 990.
      camera.ReplayLayered({{layer}}, kH264Codec, uint32_t(1000 / fps),
                           uint32_t(uint64_t(videoFrames) * 1000u / uint64_t(fps)));
      ++videoFrames;
    }
    // Rises once a turn, so a gap in the received numbers means lost audio frames.
    if (started) ++frame;
    // The fake renderer draws a target's first frame as soon as one is written to it.
    for (uint32_t id : videoIds) {
      if (drawn.count(id) != 0 || video.WrittenTo(id).empty()) continue;
      drawn.insert(id);
      video.FireRenderEvent(id, 0, 1);
      video.FireRenderEvent(id, 1, 1);
    }
    if (started && platform::MonotonicUs() >= nextPrint) {
      // Steps from the planned time, not from now. It was first set before the login, so a start
      // 3.5 seconds later prints three times in successive turns before settling to one a second.
      nextPrint += 1000000u;
      reception.Print(audio, video, audioIds, videoIds, Get(options, "video-out"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The sink must be gone from the monitor before it goes out of scope.
  if (IJwpMds* mds = impl->Mds()) {
    IMonitor* monitor = nullptr;
    if (mds->GetMonitor(&monitor) == S_OK) monitor->RemoveMonitorDataSink(&sink);
  }
  // Capture stops first, then the session ends, and avmp goes before the connection it was
  // initialized with. The virtual device itself is destroyed on return, after both.
  if (speaking) speaking->Device()->StopCapture();
  connection->Logout();
  avmp->Release();
  connection->Release();
  // Results of joining, publishing and subscribing are printed but do not change the exit code.
  return SUCCEEDED(hr) ? 0 : 1;
}

}  // namespace avmptool
