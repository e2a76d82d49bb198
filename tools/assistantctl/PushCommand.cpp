// "push": a live push as the client drives one. It starts Kelpdesk, asks for a context
// (4100, with the WAV file's format), adds one input per clip (4101: a camera clip as
// media type 2, the share picture as type 3, the sound as user 0's type 1), lays them
// out (4103: the first input on the left half of the canvas, the others stacked on the
// right half) and writes the media into the channels in real time, looping the clips.
// --relayout AT sends the layout again at AT seconds with the inputs' order reversed.
// At the end it closes the link, which ends Kelpdesk.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/WClock.h"
#include "tools/aectool/Wav.h"
#include "tools/assistantctl/Commands.h"
#include "tools/assistantctl/EndpointLink.h"
#include "tools/assistantctl/LinkDriver.h"
#include "tools/assistantctl/ManagerLink.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "tools/common/CodedFrames.h"
#include "windows/common/mediachannel/OutputStream.h"

namespace assistantctl {

namespace {

using namespace streammanager::linkcmd;
constexpr uint32_t kAudioChunkMs = 20;
constexpr uint32_t kShareFps = 5;

struct Clip {
  std::string path;
  uint32_t user = 0;
  uint32_t mediaId = 0;
  std::vector<std::vector<uint8_t>> frames;
  int32_t handle = -1;
};

struct Share {
  std::string path;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pictures;  // one or more I420 pictures, back to back
  int32_t handle = -1;
};

struct PushOptions {
  KelpdeskOptions kelpdesk;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::string> urls;
  std::vector<Clip> clips;
  Share share;
  std::string audio;
  double seconds = 0;
  double fps = 25;
  uint32_t outFps = 25;  // the request's OutPutFrameRate
  double relayoutAt = -1;
  bool endpoint = false;
  // Through the media stream manager, which drives its own endpoint.
  bool manager = false;
  // Each URL in a context of its own, every context with the same inputs and layout.
  bool contextPerUrl = false;
  uint32_t basePort = 0;
  // Pushes one after another on the same link (with --endpoint), each followed by a
  // second's pause.
  uint32_t pushes = 1;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// "IN.h264[:user:mediaid]".
bool ParseClip(const std::string& text, uint32_t index, Clip* clip) {
  clip->user = index + 1;
  const size_t colon = text.find(':');
  clip->path = text.substr(0, colon);
  if (colon != std::string::npos && !ParsePair(text.substr(colon + 1), ':', &clip->user, &clip->mediaId)) return false;
  return clip->mediaId <= 0xFF;
}

bool ParseOptions(int argc, char** argv, PushOptions* o) {
  o->manager = TakeFlag(&argc, argv, "--manager");
  o->endpoint = TakeFlag(&argc, argv, "--endpoint") || o->manager;
  o->contextPerUrl = TakeFlag(&argc, argv, "--context-per-url");
  if (o->endpoint && o->contextPerUrl) return false;
  if (argc % 2 != 0) return false;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (TakeKelpdeskOption(key, value, &o->kelpdesk)) continue;
    if (key == "--canvas") {
      if (!ParsePair(value, 'x', &o->width, &o->height)) return false;
    } else if (key == "--url") {
      o->urls.push_back(value);
    } else if (key == "--video") {
      Clip clip;
      if (!ParseClip(value, static_cast<uint32_t>(o->clips.size()), &clip)) return false;
      o->clips.push_back(clip);
    } else if (key == "--share") {
      const size_t colon = value.rfind(':');
      if (colon == std::string::npos || !ParsePair(value.substr(colon + 1), 'x', &o->share.width, &o->share.height)) {
        return false;
      }
      o->share.path = value.substr(0, colon);
    } else if (key == "--audio") {
      o->audio = value;
    } else if (key == "--seconds") {
      if (!ParseSeconds(value.c_str(), &o->seconds)) return false;
    } else if (key == "--fps") {
      o->fps = std::atof(value.c_str());
    } else if (key == "--out-fps") {
      if (!ParseNumber(value.c_str(), &o->outFps) || o->outFps == 0 || o->outFps > 60) return false;
    } else if (key == "--relayout") {
      o->relayoutAt = std::atof(value.c_str());
    } else if (key == "--pushes" && o->endpoint) {
      if (!ParseNumber(value.c_str(), &o->pushes) || o->pushes == 0 || o->pushes > 10) return false;
    } else if (key == "--base-port" && o->endpoint) {
      if (!ParseNumber(value.c_str(), &o->basePort) || o->basePort == 0 || o->basePort > 65535) return false;
    } else {
      return false;
    }
  }
  // The endpoint pushes to the one address of the meeting's live settings.
  const bool urls = o->endpoint ? o->urls.size() == 1 : !o->urls.empty();
  return (o->endpoint || !o->kelpdesk.program.empty()) && o->width > 0 && o->height > 0 && urls &&
         (!o->clips.empty() || !o->share.path.empty()) && o->seconds > 0 && o->fps > 0 && o->fps <= 120;
}

std::string Int(const char* name, int64_t value) {
  return "<" + std::string(name) + " val=\"" + std::to_string(value) + "\" />";
}

// One context of the push: its inputs and the URLs it pushes to.
struct PushContext {
  int32_t id = -1;
  std::vector<std::string> urls;
  std::vector<int32_t> video;  // in layout order
  int32_t share = -1;
  int32_t audio = -1;
};

// The output request of a context for its video inputs in this order.
std::string OutputBody(const PushContext& c, const PushOptions& o, const std::vector<int32_t>& video) {
  const int32_t audio = c.audio;
  std::string body = "<cmd id=\"4103\">" + Int("ContextID", c.id) + Int("OutPutFrameRate", o.outFps) +
                     Int("VideoQualityLevel", 2) + "<OutUrlList>";
  for (const std::string& url : c.urls) body += "<OutUrl val=\"" + url + "\" />";
  body += "</OutUrlList><CanvasSize>" + Int("Width", o.width) + Int("Height", o.height) + "</CanvasSize>" +
          Int("IsHaveAudioStream", audio >= 0 ? 1 : 0) + "<AudioInputList>";
  if (audio >= 0) body += Int("Input", audio);
  body += "</AudioInputList><VideoInputList>";
  const uint32_t half = o.width / 2;
  const uint32_t rest = video.size() > 1 ? static_cast<uint32_t>(video.size() - 1) : 1;
  for (size_t i = 0; i < video.size(); ++i) {
    const bool first = i == 0;
    const uint32_t x = first || video.size() == 1 ? 0 : half;
    const uint32_t w = video.size() == 1 ? o.width : half;
    const uint32_t h = first ? o.height : o.height / rest;
    const uint32_t y = first ? 0 : static_cast<uint32_t>(i - 1) * h;
    const bool share = video[i] == c.share;
    body += "<Input val=\"" + std::to_string(video[i]) + "\">" + Int("CropMode", share ? 3 : 2) +
            Int("BorderWidth", 1) + "<BorderColor>" + Int("Red", 57) + Int("Green", 62) + Int("Blue", 68) +
            "</BorderColor><BackgroundColor>" + Int("Red", 0) + Int("Green", 0) + Int("Blue", 0) +
            "</BackgroundColor><Layout>" + Int("X", x) + Int("Y", y) + Int("Width", w) + Int("Height", h) +
            "</Layout></Input>";
  }
  return body + "</VideoInputList></cmd>";
}

int32_t AddInput(LinkDriver& link, int32_t context, uint32_t user, uint32_t type, uint32_t mediaId) {
  return link.Ask(kCreateInput,
                  {{"ContextID", std::to_string(context)},
                   {"UserID", std::to_string(user)},
                   {"MediaType", std::to_string(type)},
                   {"MediaID", std::to_string(mediaId)}},
                  ReplyTo(kCreateInput), "InputHandle", -1);
}

using ChannelOf = std::function<meetingcore::OutputStream&(uint8_t type)>;
// One frame as a channel writer takes it: type byte, media id, data, length, user, size.
using FrameWriter = std::function<void(uint8_t, uint8_t, const uint8_t*, uint32_t, uint32_t, uint32_t)>;

// Writes the media in real time for the push's seconds, looping the clips, in sound
// chunks of chunkMs, and calls `pass` at every pass with the seconds elapsed.
void Feed(const PushOptions& o, const aectool::WavAudio& wav, const FrameWriter& write, uint32_t chunkMs,
          const std::function<void(double elapsed)>& pass) {
  const uint16_t channels = wav.channels != 0 ? wav.channels : 1;
  const uint32_t rate = wav.sampleRate != 0 ? wav.sampleRate : 16000;
  const size_t pictureBytes = size_t{o.share.width} * o.share.height * 3 / 2;
  // Real time from here on: each stream writes what is due at each pass.
  const auto start = std::chrono::steady_clock::now();
  // Whole sample frames only, as a device plays them: 10 ms of 22,050 Hz mono would be
  // 441 bytes, and half a sample lost once shifts every sample after it by a byte. Chunk
  // k holds frames k x rate x chunkMs / 1000 up to the next chunk's (220 or 221 of
  // them), so the sound keeps the rate's pace; the sound loops frame by frame.
  const size_t frameBytes = size_t{channels} * 2;
  const std::vector<uint8_t> pcm(reinterpret_cast<const uint8_t*>(wav.samples.data()),
                                 reinterpret_cast<const uint8_t*>(wav.samples.data() + wav.samples.size()));
  const size_t soundFrames = pcm.size() / frameBytes;
  std::vector<uint8_t> chunk;
  size_t videoFrames = 0;
  size_t sharePictures = 0;
  size_t audioChunks = 0;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= o.seconds) break;
    const uint32_t tick = WBASELIB::WGetTickCount();
    for (; static_cast<double>(videoFrames) < elapsed * o.fps; ++videoFrames) {
      for (const Clip& clip : o.clips) {
        const std::vector<uint8_t> frame = tools::WithTick(clip.frames[videoFrames % clip.frames.size()], tick);
        const CodedFrameHeader header = CodedFrameHeader::Read(frame.data());
        const uint32_t size = (header.Width8() * 8) | (header.Height8() * 8) << 16;
        write(2, static_cast<uint8_t>(clip.mediaId), frame.data(), static_cast<uint32_t>(frame.size()), clip.user,
              size);
      }
    }
    for (; !o.share.path.empty() && static_cast<double>(sharePictures) < elapsed * kShareFps; ++sharePictures) {
      const size_t count = o.share.pictures.size() / pictureBytes;
      const uint8_t* picture = o.share.pictures.data() + (sharePictures % count) * pictureBytes;
      write(3, 0, picture, static_cast<uint32_t>(pictureBytes), 0, o.share.width | o.share.height << 16);
    }
    for (; soundFrames != 0 && static_cast<double>(audioChunks) < elapsed * 1000 / chunkMs; ++audioChunks) {
      const uint64_t from = uint64_t{audioChunks} * rate * chunkMs / 1000;
      const uint64_t to = (uint64_t{audioChunks} + 1) * rate * chunkMs / 1000;
      chunk.clear();
      for (uint64_t f = from; f < to; ++f) {
        const auto at = pcm.begin() + static_cast<ptrdiff_t>((f % soundFrames) * frameBytes);
        chunk.insert(chunk.end(), at, at + static_cast<ptrdiff_t>(frameBytes));
      }
      if (!chunk.empty()) write(1, 0, chunk.data(), static_cast<uint32_t>(chunk.size()), 0, 0);
    }
    pass(elapsed);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("wrote %zu video frames per clip, %zu share pictures, %zu sound chunks\n", videoFrames, sharePictures,
              audioChunks);
}

FrameWriter ToChannels(ChannelOf channel) {
  return [channel](uint8_t type, uint8_t id, const uint8_t* data, uint32_t length, uint32_t user, uint32_t size) {
    channel(type).Write(type, id, data, length, user, size);
  };
}

WAVEFORMATEX FormatOf(const aectool::WavAudio& wav) {
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = wav.channels != 0 ? wav.channels : 1;
  format.nSamplesPerSec = wav.sampleRate != 0 ? wav.sampleRate : 16000;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<uint16_t>(format.nChannels * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

// Through the test's end of the link: the requests as this tool writes them.
int PushThroughFakeClient(PushOptions& o, const aectool::WavAudio& wav) {
  LinkDriver link;
  if (!link.Listen()) return 1;
  // The channels exist before Kelpdesk opens them: a writer that came later would make
  // new objects under the same names.
  for (uint8_t type : {1, 2, 3}) link.client().Channel(type).Reset();
  if (!link.StartKelpdesk(o.kelpdesk.program, o.kelpdesk.dir, {})) return 1;

  const WAVEFORMATEX format = FormatOf(wav);
  std::vector<PushContext> contexts;
  for (size_t n = 0; n < (o.contextPerUrl ? o.urls.size() : 1); ++n) {
    PushContext c;
    c.urls = o.contextPerUrl ? std::vector<std::string>{o.urls[n]} : o.urls;
    c.id = link.Ask(kCreateContext,
                    {{"WaveFormatTag", "1"},
                     {"WaveChannels", std::to_string(format.nChannels)},
                     {"WaveSamplesPerSec", std::to_string(format.nSamplesPerSec)},
                     {"WaveBitsPerSample", "16"},
                     {"WaveSize", "0"},
                     {"WaveBlockAlign", std::to_string(format.nBlockAlign)},
                     {"WaveAvgBytesPerSec", std::to_string(format.nAvgBytesPerSec)}},
                    ReplyTo(kCreateContext), "ContextID", -1);
    if (c.id < 0) {
      link.End();
      return 1;
    }
    if (!o.share.path.empty()) {
      c.share = AddInput(link, c.id, 0, 3, 0);
      c.video.push_back(c.share);
    }
    for (Clip& clip : o.clips) {
      clip.handle = AddInput(link, c.id, clip.user, 2, clip.mediaId);
      c.video.push_back(clip.handle);
    }
    c.audio = o.audio.empty() ? -1 : AddInput(link, c.id, 0, 1, 0);
    link.AskBody(OutputBody(c, o, c.video), ReplyTo(kSetOutParam), "Result", -1);
    contexts.push_back(std::move(c));
  }

  bool relaidOut = false;
  Feed(o, wav, ToChannels([&](uint8_t type) -> meetingcore::OutputStream& { return link.client().Channel(type); }),
       kAudioChunkMs, [&](double elapsed) {
         if (!relaidOut && o.relayoutAt >= 0 && elapsed >= o.relayoutAt) {
           relaidOut = true;
           for (const PushContext& c : contexts) {
             link.AskBody(OutputBody(c, o, std::vector<int32_t>(c.video.rbegin(), c.video.rend())),
                          ReplyTo(kSetOutParam), "Result", -1);
           }
         }
         link.Heartbeat();
         link.PrintReplies();
       });
  link.End();
  return 0;
}

// The cameras' place in the meeting's video order: the clips' order, or its reverse.
void WriteCameraOrder(testsupport::MeetingContainerStandIn& meeting, const PushOptions& o, bool reversed) {
  meetingcore::VideoOrderList order;
  for (size_t i = 0; i < o.clips.size(); ++i) {
    const uint32_t position = static_cast<uint32_t>(reversed ? o.clips.size() - 1 - i : i);
    order.push_back({2, static_cast<uint8_t>(o.clips[i].mediaId), o.clips[i].user, position});
  }
  meeting.config.WriteVideoOrderList(order);
}

// The meeting as the endpoint reads it: the canvas and the address, a grid of cameras
// (the share in front of them in the share layout), every clip's camera sending, in
// the clips' order.
void FillMeeting(testsupport::MeetingContainerStandIn& meeting, const PushOptions& o) {
  meetingcore::LiveOutputSettings live;
  live.nCanvasWidth = static_cast<int32_t>(o.width);
  live.nCanvasHeight = static_cast<int32_t>(o.height);
  live.strOutputAddr = o.urls.front();
  live.nShareKind = o.share.path.empty() ? 0 : 2;
  live.normalLayout = {0, 3, 0};
  live.shareLayout = {1, 2, 1};
  meeting.config.WriteLiveOutputParam(live);
  std::map<uint32_t, meetingcore::RoomUserInfo> users;
  for (const Clip& clip : o.clips) {
    users[clip.user].dwUserID = clip.user;
    users[clip.user].mapVideoChannel[clip.mediaId].bState = 2;
  }
  for (const auto& [id, user] : users) meeting.users.AddUser(user);
  WriteCameraOrder(meeting, o, false);
}

// Through Corvalink's own endpoint: it asks for the context, books the audio input and
// writes every layout request itself.
int PushThroughEndpoint(PushOptions& o, const aectool::WavAudio& wav) {
  // Declared before the link: its thread calls back into them until it is released.
  std::atomic<int64_t> created{-1};
  std::atomic<size_t> booked{0};
  std::map<uint8_t, std::unique_ptr<meetingcore::OutputStream>> streams;
  EndpointLink link;
  FillMeeting(link.container(), o);
  if (!link.Start(o.kelpdesk, o.basePort != 0 ? o.basePort : meetingcore::StreamMsgProcessor::kDefaultBasePort))
    return 1;
  for (uint8_t type : {1, 2, 3}) {
    auto& stream = streams[type];
    stream = std::make_unique<meetingcore::OutputStream>();
    if (stream->Open(type, link.port()) != 0) {
      std::fprintf(stderr, "assistantctl: media channel %u cannot be made\n", type);
      return 1;
    }
    stream->Reset();
  }
  meetingcore::StreamMsgProcessor& endpoint = link.endpoint();
  endpoint.SetHasAudio(!o.audio.empty());
  for (uint32_t push = 0; push < o.pushes; ++push) {
    created.store(-1);
    booked.store(0);
    endpoint.StartPushLive(
        FormatOf(wav),
        [&booked](uint32_t user, uint8_t type, uint8_t mediaId, int32_t added) {
          std::printf("input %s user %u type %u id %u\n", added ? "added" : "removed", user, type, mediaId);
          std::fflush(stdout);
          if (added && type != 1) booked.fetch_add(1);
        },
        [&created](uint32_t result) { created.store(result); });
    const size_t wanted = o.clips.size() + (o.share.path.empty() ? 0 : 1);
    // A refused context is only logged; an accepted one is told to the callback just after.
    if (!link.WaitForLog("OnStartPushLiveResponse", push, 10'000) ||
        !WaitFor([&] { return created.load() == 0; }, 1000)) {
      std::fprintf(stderr, "assistantctl: no push context\n");
      return 1;
    }
    if (!o.share.path.empty()) endpoint.AddInput(0, 3, 0);
    for (const Clip& clip : o.clips) endpoint.AddInput(clip.user, 2, static_cast<uint8_t>(clip.mediaId));
    if (!WaitFor([&] { return booked.load() >= wanted; }, 10'000)) {
      std::fprintf(stderr, "assistantctl: Kelpdesk booked %zu of %zu inputs\n", booked.load(), wanted);
      return 1;
    }
    bool relaidOut = false;
    Feed(
        o, wav, ToChannels([&](uint8_t type) -> meetingcore::OutputStream& { return *streams[type]; }), kAudioChunkMs,
        [&](double elapsed) {
          if (relaidOut || o.relayoutAt < 0 || elapsed < o.relayoutAt) return;
          relaidOut = true;
          WriteCameraOrder(link.container(), o, true);
          endpoint.SendOutputParam();
        });
    endpoint.StopPushLive();
    std::printf("push %u ended\n", push + 1);
    std::fflush(stdout);
    if (o.pushes > 1) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  link.End();
  return 0;
}

// Through Corvalink's media stream manager: it asks for the context, the inputs and the
// layouts, and starts the push again whenever Kelpdesk comes back. The camera frames go
// through the kit's media processor to the data sinks the manager sets, the sound as the
// audio device's play chunks of 10 ms (the mix advances only on chunks of at most 2048
// bytes).
int PushThroughManager(PushOptions& o, const aectool::WavAudio& wav) {
  ManagerLink link;
  FillMeeting(link.container(), o);
  const WAVEFORMATEX format = FormatOf(wav);
  if (!link.Start(o.kelpdesk, o.basePort != 0 ? o.basePort : meetingcore::StreamMsgProcessor::kDefaultBasePort,
                  format))
    return 1;
  meetingcore::MediaStreamManager& manager = link.manager();
  for (const Clip& clip : o.clips) manager.SetInputMedia(clip.user, 2, static_cast<uint8_t>(clip.mediaId), true, 0);
  if (!o.share.path.empty()) manager.SetInputMedia(0, 3, 0, true, 0);
  for (uint32_t push = 0; push < o.pushes; ++push) {
    if (!manager.StartPushLive(nullptr, nullptr) ||
        !WaitFor([&] { return (manager.GetActiveFlags() & meetingcore::MediaStreamManager::kPushBit) != 0; },
                 10'000)) {
      std::fprintf(stderr, "assistantctl: no push context\n");
      return 1;
    }
    std::printf("push %u started\n", push + 1);
    std::fflush(stdout);
    Feed(
        o, wav,
        [&](uint8_t type, uint8_t id, const uint8_t* data, uint32_t length, uint32_t user, uint32_t size) {
          if (type == 1) {
            link.device().PlayChunk(data, length);
          } else if (type == 3) {
            manager.WriteVideoFrame(3, id, size & 0xFFFF, size >> 16, length, data);
          } else {
            // As the media processor's receive threads: only to the sinks the manager set.
            link.media().Deliver(user, type, id, data, length, size);
          }
        },
        10, [](double) {});
    manager.StopPushLive();
    std::printf("push %u ended\n", push + 1);
    std::fflush(stdout);
    if (o.pushes > 1) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  link.End();
  return 0;
}

}  // namespace

int RunPush(int argc, char** argv) {
  PushOptions o;
  if (!ParseOptions(argc, argv, &o)) return Usage();
  for (Clip& clip : o.clips) {
    clip.frames = tools::CutCodedFrames(ReadBytes(clip.path));
    if (clip.frames.empty()) {
      std::fprintf(stderr, "assistantctl: no H.264 frames in %s\n", clip.path.c_str());
      return 1;
    }
  }
  const size_t pictureBytes = size_t{o.share.width} * o.share.height * 3 / 2;
  if (!o.share.path.empty()) {
    o.share.pictures = ReadBytes(o.share.path);
    if (pictureBytes == 0 || o.share.pictures.size() < pictureBytes) {
      std::fprintf(stderr, "assistantctl: %s holds no %ux%u I420 picture\n", o.share.path.c_str(), o.share.width,
                   o.share.height);
      return 1;
    }
  }
  aectool::WavAudio wav;
  if (!ReadSound(o.audio, &wav)) return 1;
  if (o.manager) return PushThroughManager(o, wav);
  return o.endpoint ? PushThroughEndpoint(o, wav) : PushThroughFakeClient(o, wav);
}

}  // namespace assistantctl
