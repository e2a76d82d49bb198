// "record": a screen recording as the client drives one. It starts Kelpdesk on the given
// X display, asks it to record the rectangle into OUT.mp4 (4096, with the WAV file's
// format), writes the sound into the screen-record audio channel in real time, pauses
// and resumes (4098 with 1 and 2) when asked, asks for the record time (4099) every
// second and stops (4098 with 0) at the end. Then it closes the link.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/aectool/Wav.h"
#include "base/WXmlParser.h"
#include "base/charset.h"
#include "tools/assistantctl/Commands.h"
#include "tools/assistantctl/EndpointLink.h"
#include "tools/assistantctl/LinkDriver.h"
#include "tools/assistantctl/ManagerLink.h"
#include "windows/assistant/streammanager/LinkCommands.h"
#include "windows/common/mediachannel/ChannelLayout.h"
#include "windows/common/mediachannel/ScreenRecordAudioWriter.h"

namespace assistantctl {

namespace {

using namespace streammanager::linkcmd;
constexpr uint32_t kChunkMs = 20;

struct RecordOptions {
  KelpdeskOptions kelpdesk;
  std::string display;
  uint32_t rect[4] = {};
  std::string audio;
  double pauseFrom = -1;
  double pauseTo = -1;
  double seconds = 0;
  std::string out;
  bool endpoint = false;
  // Through the media stream manager, which drives its own endpoint.
  bool manager = false;
  uint32_t mode = 2;  // --manager: 2 through Kelpdesk, 3 a local .wmv, 4 a local .wma
  uint32_t basePort = 0;
};

bool ParseRect(const std::string& text, uint32_t rect[4]) {
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? text.find(',', at) : text.size();
    if (comma == std::string::npos || !ParseNumber(text.substr(at, comma - at).c_str(), &rect[i])) return false;
    at = comma + 1;
  }
  return rect[2] > 0 && rect[3] > 0;
}

bool ParseOptions(int argc, char** argv, RecordOptions* o) {
  o->manager = TakeFlag(&argc, argv, "--manager");
  o->endpoint = TakeFlag(&argc, argv, "--endpoint") || o->manager;
  if (argc % 2 != 1) return false;
  o->out = argv[argc - 1];
  for (int i = 2; i + 1 < argc - 1; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (TakeKelpdeskOption(key, value, &o->kelpdesk)) continue;
    if (key == "--display") {
      o->display = value;
    } else if (key == "--rect") {
      if (!ParseRect(value, o->rect)) return false;
    } else if (key == "--audio") {
      o->audio = value;
    } else if (key == "--pause") {
      const size_t dash = value.find('-');
      if (dash == std::string::npos) return false;
      o->pauseFrom = std::atof(value.substr(0, dash).c_str());
      o->pauseTo = std::atof(value.substr(dash + 1).c_str());
      if (o->pauseTo <= o->pauseFrom) return false;
    } else if (key == "--seconds") {
      if (!ParseSeconds(value.c_str(), &o->seconds)) return false;
    } else if (key == "--mode" && o->manager) {
      if (!ParseNumber(value.c_str(), &o->mode) || o->mode < 2 || o->mode > 4) return false;
    } else if (key == "--base-port" && o->endpoint) {
      if (!ParseNumber(value.c_str(), &o->basePort) || o->basePort == 0 || o->basePort > 65535) return false;
    } else {
      return false;
    }
  }
  return (o->endpoint || !o->kelpdesk.program.empty()) && !o->display.empty() && o->rect[2] > 0 && o->seconds > 0 &&
         !o->out.empty() && o->out.rfind("--", 0) != 0;
}

// The endpoint's record request for these options: the rectangle at 10 frames per
// second into an MP4 file, with the sound's format when there is one.
meetingcore::ScreenRecordParam RecordParam(const RecordOptions& o, const aectool::WavAudio& wav) {
  const bool sound = !wav.samples.empty();
  meetingcore::ScreenRecordParam param;
  param.nSize = 68;
  param.nHasVideo = 1;
  param.nCapLeft = static_cast<int32_t>(o.rect[0]);
  param.nCapTop = static_cast<int32_t>(o.rect[1]);
  param.nCapWidth = static_cast<int32_t>(o.rect[2]);
  param.nCapHeight = static_cast<int32_t>(o.rect[3]);
  param.nVideoFrameRate = 10;
  param.nVideoBitrate = 1000000;
  param.nHasAudio = sound ? 1 : 0;
  param.nAudioSampleRate = sound ? static_cast<int32_t>(wav.sampleRate) : 0;
  param.nAudioChannels = sound ? wav.channels : 0;
  param.nBitsPerSample = sound ? 16 : 0;
  param.nAudioBitrate = !sound ? 0 : wav.sampleRate < 48000 ? 32000 : 64000;
  param.nMP4 = 1;
  return param;
}

// Writes the sound in real time for the recording's seconds, pausing and resuming when
// asked; `operation` sends 4098, `query` asks for the record time once a second.
void Feed(const RecordOptions& o, const aectool::WavAudio& wav,
          const std::function<void(const uint8_t* chunk, uint32_t length)>& write, uint32_t chunkMs,
          const std::function<void(int32_t operation)>& operation, const std::function<void()>& query,
          const std::function<void()>& pass) {
  const bool sound = !wav.samples.empty();
  const uint32_t rate = sound ? wav.sampleRate : 0;
  const uint32_t channels = sound ? wav.channels : 0;
  const auto start = std::chrono::steady_clock::now();
  const size_t chunkBytes = size_t{rate} * channels * 2 * chunkMs / 1000;
  const auto* pcm = reinterpret_cast<const uint8_t*>(wav.samples.data());
  const size_t pcmBytes = wav.samples.size() * 2;
  size_t chunks = 0;
  int lastQuery = 0;
  bool paused = false;
  bool resumed = false;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= o.seconds) break;
    for (; sound && chunkBytes != 0 && chunkBytes <= mediachannel::kRecordChunkMax && pcmBytes >= chunkBytes &&
           static_cast<double>(chunks) < elapsed * 1000 / chunkMs;
         ++chunks) {
      write(pcm + (chunks % (pcmBytes / chunkBytes)) * chunkBytes, static_cast<uint32_t>(chunkBytes));
    }
    if (!paused && o.pauseFrom >= 0 && elapsed >= o.pauseFrom) {
      paused = true;
      operation(1);
    }
    if (paused && !resumed && elapsed >= o.pauseTo) {
      resumed = true;
      operation(2);
    }
    if (static_cast<int>(elapsed) > lastQuery) {
      lastQuery = static_cast<int>(elapsed);
      query();
    }
    pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("wrote %zu sound chunks\n", chunks);
}

// Kelpdesk finishes the file after it answered the stop (it writes a copy beside OUT.mp4
// and moves the finished file in place): the run has recorded only once it is there, and
// ending Kelpdesk before would cut it.
bool RecordingInPlace(const std::string& out) {
  const std::filesystem::path path = std::filesystem::absolute(out);
  if (WaitFor([&] {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
      },
              10'000)) {
    return true;
  }
  std::fprintf(stderr, "assistantctl: no recording in %s\n", path.c_str());
  return false;
}

// Through Corvalink's own endpoint: Kelpdesk is started on the display from this
// program's environment.
int RecordThroughEndpoint(const RecordOptions& o, const aectool::WavAudio& wav) {
  if (::setenv("DISPLAY", o.display.c_str(), 1) != 0) return 1;
  // Declared before the link: its thread calls back into it until it is released.
  std::atomic<int64_t> started{-1};
  meetingcore::ScreenRecordAudioWriter writer;
  EndpointLink link;
  if (!link.Start(o.kelpdesk, o.basePort != 0 ? o.basePort : meetingcore::StreamMsgProcessor::kDefaultBasePort))
    return 1;
  // The channel exists before Kelpdesk opens it.
  if (!o.audio.empty() && !writer.Start(link.port())) {
    std::fprintf(stderr, "assistantctl: the screen-record audio channel cannot be made\n");
    return 1;
  }
  meetingcore::StreamMsgProcessor& endpoint = link.endpoint();
  const std::wstring path = WBASELIB::Utf8ToWideString(std::filesystem::absolute(o.out).string());
  endpoint.SendStartRecordRequest(RecordParam(o, wav), path, [&started](uint32_t result) { started.store(result); });
  if (!WaitFor([&] { return started.load() >= 0; }, 10'000) || started.load() != 0) {
    std::fprintf(stderr, "assistantctl: the recording did not start (%lld)\n", static_cast<long long>(started.load()));
    return 1;
  }
  std::printf("recording started\n");
  // The record time each reply brings, printed as the replies come: the loop never
  // waits for one, so the sound keeps flowing.
  const char* const kTimeReply = "Command:4355.";
  size_t timeReplies = 0;
  Feed(
      o, wav, [&](const uint8_t* chunk, uint32_t length) { writer.Write(chunk, length); }, kChunkMs,
      [&](int32_t operation) { endpoint.SendRecordOperation(operation); },
      [&] {
        TiXmlElement cmd("cmd");
        WXmlParser_SetCommand(&cmd, kRecordTime);
        endpoint.SendCmd(&cmd);
      },
      [&] {
        const size_t replies = link.LogCount(kTimeReply);
        if (replies == timeReplies) return;
        timeReplies = replies;
        std::printf("record time %u\n", endpoint.GetRecordTime());
        std::fflush(stdout);
      });
  const size_t stops = link.LogCount("Operation=0 ");
  endpoint.SendRecordOperation(0);
  bool recorded = false;
  if (!link.WaitForLog("Operation=0 ", stops, 10'000)) {
    std::fprintf(stderr, "assistantctl: no answer to the stop\n");
  } else {
    recorded = RecordingInPlace(o.out);
  }
  link.End();
  writer.Close();
  return recorded ? 0 : 1;
}

// Through Corvalink's media stream manager, in recording mode 2 (or --mode 3 or 4) with
// the rectangle at quality 2 (10 frames per second): the manager names the file in
// OUT's folder, and in mode 2 sends 4096 and feeds the sound it mixes from the fake
// audio device's play chunks of 10 ms into the screen-record channel; in modes 3 and 4
// it records with "ScreenRecorder" itself (a .wmv, or a .wma without video). The
// finished file is moved to OUT.
int RecordThroughManager(const RecordOptions& o, const aectool::WavAudio& wav) {
  if (::setenv("DISPLAY", o.display.c_str(), 1) != 0) return 1;
  const std::filesystem::path out = std::filesystem::absolute(o.out);
  ManagerLink link;
  meetingcore::LocalRecordParam record;
  record.values[0] = static_cast<int32_t>(o.mode);
  record.values[1] = 2;
  record.values[3] = 3;
  for (int i = 0; i < 4; ++i) record.values[4 + i] = static_cast<int32_t>(o.rect[i]);
  record.strRecordFolder = WBASELIB::Utf8ToWideString(out.parent_path().string());
  link.container().config.WriteLocalRecordParam(record);
  meetingcore::RoomInfo room;
  room.strRoomName = L"record";
  link.container().config.WriteRoomInfo(room);
  WAVEFORMATEX format{};
  format.wFormatTag = 1;
  format.nChannels = wav.channels != 0 ? wav.channels : 1;
  format.nSamplesPerSec = wav.sampleRate != 0 ? wav.sampleRate : 16000;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<uint16_t>(format.nChannels * 2);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  if (!link.Start(o.kelpdesk, o.basePort != 0 ? o.basePort : meetingcore::StreamMsgProcessor::kDefaultBasePort,
                  format))
    return 1;
  meetingcore::MediaStreamManager& manager = link.manager();
  const int32_t result = manager.StartRecord();
  if (result != 0 || !WaitFor([&] { return manager.GetActiveFlags() != 0; }, 10'000)) {
    std::fprintf(stderr, "assistantctl: the recording did not start (%d)\n", int(result));
    return 1;
  }
  std::printf("recording started\n");
  Feed(
      o, wav, [&](const uint8_t* chunk, uint32_t length) { link.device().PlayChunk(chunk, length); }, 10,
      [&](int32_t operation) { operation == 1 ? manager.PauseRecord() : manager.RestoreRecord(); },
      [&] {
        std::printf("record time %u\n", manager.GetRecordTime());
        std::fflush(stdout);
      },
      [] {});
  const std::string file = WBASELIB::WideToUtf8String(manager.GetRecordFileName().c_str());
  const size_t stops = link.LogCount("Operation=0 ");
  manager.StopRecord();
  bool recorded = false;
  if (o.mode == 2 && !link.WaitForLog("Operation=0 ", stops, 10'000)) {
    std::fprintf(stderr, "assistantctl: no answer to the stop\n");
  } else if (RecordingInPlace(file)) {
    std::error_code error;
    std::filesystem::rename(file, out, error);
    recorded = !error;
    std::printf("recorded %s\n", file.c_str());
  }
  link.End();
  return recorded ? 0 : 1;
}

// Through the test's end of the link: the requests as this tool writes them.
int RecordThroughFakeClient(const RecordOptions& o, const aectool::WavAudio& wav) {
  LinkDriver link;
  if (!link.Listen()) return 1;
  // The channel exists before Kelpdesk opens it.
  meetingcore::ScreenRecordAudioWriter writer;
  if (!o.audio.empty() && !writer.Start(link.port())) {
    std::fprintf(stderr, "assistantctl: the screen-record audio channel cannot be made\n");
    return 1;
  }
  if (!link.StartKelpdesk(o.kelpdesk.program, o.kelpdesk.dir, {"DISPLAY=" + o.display})) return 1;

  const bool sound = !wav.samples.empty();
  const uint32_t rate = sound ? wav.sampleRate : 0;
  const uint32_t channels = sound ? wav.channels : 0;
  const Fields request = {{"Size", "68"},
                          {"HasVideo", "1"},
                          {"Profile", "0"},
                          {"ClipUponWnd", "0"},
                          {"CapWnd", "0"},
                          {"CapLeft", std::to_string(o.rect[0])},
                          {"CapTop", std::to_string(o.rect[1])},
                          {"CapWidth", std::to_string(o.rect[2])},
                          {"CapHeight", std::to_string(o.rect[3])},
                          {"VideoFrameRate", "10"},
                          {"VideoBitrate", "1000000"},
                          {"HasAudio", sound ? "1" : "0"},
                          {"AudioSampleRate", std::to_string(rate)},
                          {"AudioChannels", std::to_string(channels)},
                          {"BitsPerSample", sound ? "16" : "0"},
                          {"AudioBitrate", !sound ? "0" : rate < 48000 ? "32000" : "64000"},
                          {"MP4", "1"},
                          {"RecordPath", std::filesystem::absolute(o.out).string()}};
  if (link.Ask(kScreenRecord, request, ReplyTo(kScreenRecord), "Result", -1) != 0) {
    link.End();
    return 1;
  }

  Feed(
      o, wav, [&](const uint8_t* chunk, uint32_t length) { writer.Write(chunk, length); }, kChunkMs,
      [&](int32_t operation) { link.Send(kRecordOperation, {{"Operation", std::to_string(operation)}}); },
      [&] { link.Send(kRecordTime, {}); },
      [&] {
        link.Heartbeat();
        link.PrintReplies();
      });
  const bool recorded = link.Ask(kRecordOperation, {{"Operation", "0"}}, ReplyTo(kRecordOperation), "Result", -1) == 0 &&
                        RecordingInPlace(o.out);
  link.End();
  writer.Close();
  return recorded ? 0 : 1;
}

}  // namespace

int RunRecord(int argc, char** argv) {
  RecordOptions o;
  if (!ParseOptions(argc, argv, &o)) return Usage();
  aectool::WavAudio wav;
  if (!ReadSound(o.audio, &wav)) return 1;
  if (o.manager) return RecordThroughManager(o, wav);
  return o.endpoint ? RecordThroughEndpoint(o, wav) : RecordThroughFakeClient(o, wav);
}

}  // namespace assistantctl
